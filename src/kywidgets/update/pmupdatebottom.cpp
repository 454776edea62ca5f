/*
 * Builds the lower pane as a stack of four pages, 0 up to date, 1 checking, 2 offer and 3
 * download, with a version label lying over them. checkUpdate, noUpdate, findUpdate and downUpdate
 * switch the stack by these numbers, which follow from the order in which initUI adds the pages.
 * Button clicks are only passed on as the pane's own signals; the page stays until the owner calls
 * one of those slots. Progress figures reach page 3 through onProgress, whether or not it is
 * showing.
 */
#include "pmupdatebottom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QWidget *page(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setAttribute(Qt::WA_TranslucentBackground);
    return w;
}

// A centred message over a button at the bottom right (the up-to-date and checking pages).
QWidget *messagePage(QWidget *parent, QLabel *message, QPushButton *button)
{
    QWidget *w = page(parent);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 20, 20, 20);
    // Label and button come in without a parent; adding them to the page's layouts makes them its
    // children, and the page then deletes them.
    layout->addWidget(message, 0, Qt::AlignHCenter);
    layout->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    layout->addLayout(row);
    return w;
}

} // namespace

PmUpdateBottom::PmUpdateBottom(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateBottom"));
    // initConnects needs the buttons that initUI creates, so this order must stay: connecting a
    // null button would only print a warning.
    initUI();
    initConnects();
}

void PmUpdateBottom::initUI()
{
    m_stack = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(createNoUpdate());
    m_stack->addWidget(createCheckUpdate());
    m_stack->addWidget(createFindUpdate());
    m_stack->addWidget(createDownUpdate());
    createFinishedUpdate();

    // The version label belongs to the pane, not to a page or a layout, so it stays through page
    // changes; resizeEvent places it and setVersionInfo sizes it.
    m_currentVersion = new QLabel(this);
    m_currentVersion->setObjectName(QStringLiteral("versionLabel"));
    m_currentVersion->setMinimumWidth(200);
}

QWidget *PmUpdateBottom::createNoUpdate()
{
    auto *label = new QLabel(tr("The current is the latest version"));
    label->setObjectName(QStringLiteral("noLabel"));
    label->setAlignment(Qt::AlignCenter);
    m_noUpdateOk = new QPushButton(tr("OK"));
    m_noUpdateOk->setObjectName(QStringLiteral("updateOkButton"));
    return messagePage(m_stack, label, m_noUpdateOk);
}

QWidget *PmUpdateBottom::createCheckUpdate()
{
    auto *label = new QLabel(tr("Getting new version..."));
    label->setObjectName(QStringLiteral("noLabel"));
    label->setAlignment(Qt::AlignCenter);
    m_checkCancel = new QPushButton(tr("Cancel"));
    m_checkCancel->setObjectName(QStringLiteral("updateCancelButton"));
    return messagePage(m_stack, label, m_checkCancel);
}

QWidget *PmUpdateBottom::createFindUpdate()
{
    QWidget *w = page(m_stack);
    auto *frame = new QFrame(w);
    frame->setObjectName(QStringLiteral("updateLabel"));
    frame->setFixedSize(548, 84);
    m_versionLabel = new QLabel(frame);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_sizeLabel = new QLabel(frame);
    m_sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    m_mustLabel = new QLabel(frame);
    m_mustLabel->setObjectName(QStringLiteral("mustUpdateLabel"));
    // The mandatory sentence takes the rest of the row and wraps there.
    m_mustLabel->setWordWrap(true);
    // With its width hint ignored, a long sentence cannot widen the row; through its stretch of 1
    // the label gets what the version and size labels leave.
    m_mustLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_contentLabel = new QTextBrowser(frame);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setReadOnly(true);
    m_contentLabel->setFixedWidth(540);
    // Update texts come from the network: links are shown, never followed.
    m_contentLabel->setOpenLinks(false);
    m_contentLabel->setOpenExternalLinks(false);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_versionLabel);
    row->addSpacing(10);
    row->addWidget(m_sizeLabel);
    row->addSpacing(10);
    row->addWidget(m_mustLabel, 1);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 9, 9, 4);
    frameLayout->setSpacing(0);
    frameLayout->addLayout(row);
    frameLayout->addSpacing(2);
    frameLayout->addWidget(m_contentLabel);

    m_updateNow = new QPushButton(tr("Update now"), w);
    m_updateNow->setObjectName(QStringLiteral("updateOkButton"));
    m_doNotUpdate = new QPushButton(tr("Do not update"), w);
    m_doNotUpdate->setObjectName(QStringLiteral("updateCancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_updateNow);
    buttons->addSpacing(20);
    buttons->addWidget(m_doNotUpdate);

    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addLayout(buttons);
    return w;
}

QWidget *PmUpdateBottom::createDownUpdate()
{
    QWidget *w = page(m_stack);
    m_progressLabel = new QLabel(w);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    m_progress = new QProgressBar(w);
    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setFixedSize(550, 10);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    m_downCancel = new QPushButton(tr("Cancel"), w);
    m_downCancel->setObjectName(QStringLiteral("updateCancelButton"));
    // Hidden explicitly, so showing the page does not bring the button up with it; it takes a
    // show() of its own.
    m_downCancel->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_downCancel);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_progressLabel);
    layout->addWidget(m_progress);
    layout->addSpacing(10);
    layout->addStretch();
    layout->addLayout(buttons);
    return w;
}

QWidget *PmUpdateBottom::createFinishedUpdate()
{
    return nullptr;
}

// OK and "Do not update" both come out as closeWidget, so the signal does not tell the receiver
// which of them was pressed.
void PmUpdateBottom::initConnects()
{
    connect(m_noUpdateOk, &QPushButton::clicked, this, &PmUpdateBottom::closeWidget);
    connect(m_checkCancel, &QPushButton::clicked, this, &PmUpdateBottom::cancelCheck);
    connect(m_updateNow, &QPushButton::clicked, this, &PmUpdateBottom::startDown);
    connect(m_doNotUpdate, &QPushButton::clicked, this, &PmUpdateBottom::closeWidget);
    connect(m_downCancel, &QPushButton::clicked, this, &PmUpdateBottom::cancelDown);
}

int PmUpdateBottom::currentPage() const
{
    return m_stack->currentIndex();
}

void PmUpdateBottom::setVersionInfo(const QString &version)
{
    m_currentVersion->setText(tr("Current version:%1").arg(version));
    m_currentVersion->adjustSize();
    m_currentVersion->resize(qMax(200, m_currentVersion->width()), m_currentVersion->height());
    m_currentVersion->raise();
}

void PmUpdateBottom::checkUpdate()
{
    m_stack->setCurrentIndex(1);
}

void PmUpdateBottom::noUpdate()
{
    m_stack->setCurrentIndex(0);
}

// Fills the offer page, then shows it. A mandatory offer gets the sentence in brackets and loses
// its "Do not update" button; a packageSize of 0 sets no size text.
void PmUpdateBottom::findUpdate(QString versionName, QString versionContent, bool must, uint packageSize)
{
    m_versionLabel->setText(tr("Version:%1").arg(versionName));
    if (packageSize != 0) {
        // Whole kilobytes first, the rest is cut off. From 102400 bytes on the size is given in
        // MB: 5242880 bytes are 5120 KB and read "5.00MB", 102400 bytes read "0.10MB", while
        // 102399 bytes are 99 KB and read "99.00KB".
        const uint kilobytes = packageSize / 1024;
        QString value;
        QString unit;
        if (packageSize > 102399) {
            value = QString::number(double(kilobytes) / 1024.0, 'f', 2);
            unit = QStringLiteral("MB");
        } else {
            value = QString::number(double(kilobytes), 'f', 2);
            unit = QStringLiteral("KB");
        }
        m_sizeLabel->setText(tr("size:") + value + unit);
    }
    if (must)
        m_mustLabel->setText(QLatin1Char('(')
                             + tr("This version is mandatory. You must update to continue using the software")
                             + QLatin1Char(')'));
    // Text that looks like markup is rendered as HTML; other text goes in as plain text, since
    // HTML would fold its line breaks into blanks.
    if (Qt::mightBeRichText(versionContent))
        m_contentLabel->setHtml(versionContent);
    else
        m_contentLabel->setPlainText(versionContent);
    m_stack->setCurrentIndex(2);
    m_doNotUpdate->setVisible(!must);
}

void PmUpdateBottom::downUpdate(bool must)
{
    if (must)
        m_downCancel->setEnabled(false);
    m_stack->setCurrentIndex(3);
}

void PmUpdateBottom::finishedDownUpdate()
{
}

// A total of 0 or less becomes the range 0 to 0, which QProgressBar shows as a busy bar, and the
// label keeps its last text. Otherwise the percentage is cut to a whole number: 3 of 8 bytes give
// 300 / 8 = 37%.
void PmUpdateBottom::onProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // The bar counts in int, so larger byte counts are held at INT_MAX. The range goes first,
    // because setValue ignores a value outside the current range.
    m_progress->setRange(0, int(qBound<qlonglong>(0, bytesTotal, INT_MAX)));
    m_progress->setValue(int(qBound<qlonglong>(0, bytesReceived, INT_MAX)));
    if (bytesTotal > 0)
        m_progressLabel->setText(tr("Downloading the latest version... %1%").arg(bytesReceived * 100 / bytesTotal));
}

// A QWidget subclass draws no style sheet background by itself; asking the style for PE_Widget
// does it.
void PmUpdateBottom::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void PmUpdateBottom::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A fixed place in the pane, as no layout holds the label; raise() keeps it above the stack,
    // which fills the pane.
    m_currentVersion->move(20, 115);
    m_currentVersion->raise();
}
