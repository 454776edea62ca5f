/*
 * Shows a picture for each update state under a title row with the close button. The state methods
 * are called from outside; each switches the stack to one of the pages that initUI adds in a fixed
 * order, 0 scan, 1 OK picture, 2 new version, 3 download, and starts or stops the animations that
 * go with it. The close button only emits closeWidget, so closing is left to the receiver.
 */
#include "pmupdatetop.h"

#include "dynamicwidget.h"
#include "uicommon/mtoolbutton.h"
#include "uicommon/rotatewidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOption>
#include <QVBoxLayout>

PmUpdateTop::PmUpdateTop(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateTop"));
    initUI();
    initConnects();
}

void PmUpdateTop::initUI()
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(20, 0, 0, 0);
    titleRow->setSpacing(5);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("updateLogo"));
    const QPixmap logoPixmap(QStringLiteral(":/update/update_logo"));
    logo->setPixmap(logoPixmap);
    logo->setFixedSize(logoPixmap.size());
    auto *title = new QLabel(tr("Teko teaching platform"), this);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->hide();
    m_closeButton = new MToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("updateCloseButton"));
    m_closeButton->setPixmap(QPixmap(QStringLiteral(":/update/btn_close")), 4);
    titleRow->addWidget(logo);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(m_closeButton);

    const QPixmap scanBackground(QStringLiteral(":/update/update_scan_bg"));
    m_stack = new QStackedWidget(this);
    // The stack has the size of the scan background on every page. A pixmap that did not load is 0
    // x 0 and would leave the pages no room, hence the fallback to 205 x 205.
    m_stack->setFixedSize(scanBackground.isNull() ? QSize(205, 205) : scanBackground.size());

    m_scan = new RotateWidget(m_stack);
    m_scan->setBackgroundPixmap(scanBackground);
    m_stack->addWidget(m_scan);

    auto *ok = new QLabel(m_stack);
    ok->setPixmap(QPixmap(QStringLiteral(":/update/update_ok")));
    m_stack->addWidget(ok);

    auto *found = new QLabel(m_stack);
    found->setPixmap(scanBackground);
    // The text lies in a layout on the picture label itself, so it is drawn centred over the scan
    // background.
    auto *foundLayout = new QVBoxLayout(found);
    foundLayout->setContentsMargins(0, 0, 0, 0);
    auto *findText = new QLabel(tr("Find new version"), found);
    findText->setObjectName(QStringLiteral("findText"));
    findText->setAlignment(Qt::AlignCenter);
    foundLayout->addWidget(findText);
    m_stack->addWidget(found);

    m_download = new DynamicWidget(m_stack);
    m_download->setInfo(QPixmap(QStringLiteral(":/update/update_download")), true, 25, 50);
    m_stack->addWidget(m_download);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(titleRow);
    layout->addWidget(m_stack, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void PmUpdateTop::initConnects()
{
    connect(m_closeButton, &QToolButton::clicked, this, &PmUpdateTop::closeWidget);
}

int PmUpdateTop::currentPage() const
{
    return m_stack->currentIndex();
}

// The scan animation starts before its page is shown; noUpdate, findUpdate and finishedDownUpdate
// stop it.
void PmUpdateTop::checkUpdate()
{
    m_scan->startAnimation(QPixmap(QStringLiteral(":/update/update_scan")), 10, 5);
    m_stack->setCurrentIndex(0);
}

void PmUpdateTop::noUpdate()
{
    m_scan->stop();
    m_stack->setCurrentIndex(1);
}

void PmUpdateTop::findUpdate(bool)
{
    m_scan->stop();
    m_stack->setCurrentIndex(2);
}

void PmUpdateTop::downUpdate(bool)
{
    m_download->startClockwise();
    m_stack->setCurrentIndex(3);
}

// Stops both animations and ends on the same page as noUpdate, so currentPage does not tell the
// two apart.
void PmUpdateTop::finishedDownUpdate()
{
    m_scan->stop();
    m_download->stopAnim();
    m_stack->setCurrentIndex(1);
}

// Lets the style sheet paint this pane's background, which a plain QWidget subclass does not do by
// itself.
void PmUpdateTop::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
