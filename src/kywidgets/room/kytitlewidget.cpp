/*
 * Fills the form with texts, tips and connections, and passes clicks on as signals while the owner
 * sets button states, lesson page and clock from outside. Most clicks are forwarded signal to
 * signal; maximize, settings and help go through slots that do some work first. An event filter on
 * the refresh and help buttons runs the refresh tip and brings back the help button's hover look.
 * The version text starts as a template in the form, is shrunk in the constructor if asked, and is
 * completed by setVersion.
 */
#include "kytitlewidget.h"
#include "kytitlewidget_form.h"

#include "uicommon/kyownwindow.h"
#include "uicommon/messagetip.h"

#include <QEvent>

namespace {
// Used to centre the refresh tip under its button, and also in placing the guide tip, so changing
// it moves both.
const int kRefreshTipWidth = 290;
const char kTipTextStyle[] = "font-size: 16px; color: #757575;";
// Kept apart from the form's style sheet and set on the button itself, so that onHelp can take it
// away alone.
const char kHelpButtonStyle[] =
    "#btnSysHelp:hover, #btnSysHelp:pressed { background-color: #2a2a2a;"
    " background-image: url(:/res/btn_problem2.png); background-position: center;"
    " background-repeat: no-repeat; }";

MessageTip *makeTip(QWidget *parent, const QSize &size, const QString &text, const QString &picture)
{
    auto *tip = new MessageTip(parent);
    tip->setFixedSize(size);
    tip->setTipLabelFont(QString::fromLatin1(kTipTextStyle));
    tip->setTipLabelWidth(240);
    tip->setBackgroundPixmap(QPixmap(picture));
    tip->setTipsLabelText(text);
    tip->hide();
    return tip;
}
// The logo column is at least 100 pixels wide, and never narrower than the logo with
// the product name and version beside it: on a narrow window the name is not cut.
void keepRoomForProductName(Ui_KyTitleWidget *ui)
{
    // Polishing applies the style first, so that the layout measures the label with its final
    // font. The outer spacers can shrink to nothing, which leaves 48 for the logo, 10 for the gap,
    // the label and the margins: a label 60 wide already needs more than 100.
    ui->versionLabel->ensurePolished();
    ui->widgetLogo->setMinimumWidth(qMax(100, ui->horizontalLayout_4->minimumSize().width()));
}
} // namespace

KyTitleWidget::KyTitleWidget(bool layout1280, const QString &courseName, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KyTitleWidget)
{
    ui->setupUi(this);
    // Checked stands for a maximized window, which is why the first tooltip is "Restore".
    ui->btnSysMax->setChecked(true);
    ui->labelClassName->setTextFormat(Qt::PlainText); // the lesson's name from the service
    ui->labelClassName->setText(courseName);

    ui->btnSysClose->setToolTip(tr("Close"));
    ui->btnSysMin->setToolTip(tr("Minimize"));
    ui->btnSysMax->setToolTip(tr("Restore"));
    ui->btnSysCheck->setToolTip(tr("Detect"));
    ui->btnSysSet->setToolTip(tr("Settings"));
    ui->btnSysHelp->setToolTip(tr("Help"));
    ui->UpLoadBtn->setToolTip(tr("Log report"));

    ui->btnRefresh->installEventFilter(this);
    m_refreshTip = makeTip(this, QSize(kRefreshTipWidth, 82),
                           tr("Please inform the other party before refreshing to avoid confusion"),
                           QStringLiteral(":/room/resources/title/refresh_hover_tip.png"));
    m_guideTip = makeTip(this, QSize(276, 70), tr("Novice guide here, you can watch it again"),
                         QStringLiteral(":/room/resources/title/userGuideTip.png"));

    connect(ui->btnSysClose, &QPushButton::clicked, this, &KyTitleWidget::sig_close);
    connect(ui->btnSysMin, &QPushButton::clicked, this, &KyTitleWidget::sig_showMin);
    connect(ui->btnSysMax, &QPushButton::clicked, this, &KyTitleWidget::onDealShowMax);
    connect(ui->btnSysSet, &QPushButton::clicked, this, &KyTitleWidget::onSettingsButtonClicked);
    connect(ui->btnSysCheck, &QPushButton::clicked, this, &KyTitleWidget::detectBtnClicked);
    connect(ui->btnSysHelp, &QPushButton::clicked, this, &KyTitleWidget::onHelp);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &KyTitleWidget::refresh);
    connect(ui->pushButtonStart, &QPushButton::clicked, this, &KyTitleWidget::startClicked);
    connect(ui->pushButtonStop, &QPushButton::clicked, this, &KyTitleWidget::stopClicked);
    connect(ui->pushButtonRecover, &QPushButton::clicked, this, &KyTitleWidget::RecoverClicked);
    connect(ui->UpLoadBtn, &QPushButton::clicked, this, &KyTitleWidget::signaluploadlog);
    connect(ui->widgetNet, &KyTaskBarWidget::networkStatusAction, this, &KyTitleWidget::networkStatusAction);

    if (layout1280) {
        // Smaller product name and version on narrow screens: 16 -> 14 and 14 -> 12.
        QString text = ui->versionLabel->text();
        // The order matters: with 16 replaced first, the name would go 16 to 14 to 12 and lose its
        // larger size. This must also run before setVersion, while the text still holds the
        // placeholder, or a version number containing 14 or 16 would be changed too.
        text.replace(QLatin1String("14"), QLatin1String("12"));
        text.replace(QLatin1String("16"), QLatin1String("14"));
        ui->versionLabel->setText(text);
    }
    // Measured after the sizes are settled; setVersion measures again because the version changes
    // the width.
    keepRoomForProductName(ui);

    ui->btnSysHelp->installEventFilter(this);
    setStyleSheetOnHelpButton();
}

KyTitleWidget::~KyTitleWidget()
{
    // Frees only the struct of pointers; the widgets belong to the Qt parent tree. It has to be
    // here, where the form type is complete.
    delete ui;
}

void KyTitleWidget::setVersion(const QString &version)
{
    QString text = ui->versionLabel->text();
    // The placeholder is used up by the first call; a later call finds nothing to replace and
    // leaves the text as it is.
    text.replace(QLatin1String("%1"), version);
    ui->versionLabel->setText(text);
    keepRoomForProductName(ui);
}

void KyTitleWidget::setUploadBtnEnabled(bool enabled) { ui->UpLoadBtn->setEnabled(enabled); }
void KyTitleWidget::setCheckBtnVisible(bool visible) { ui->btnSysCheck->setVisible(visible); }
// isHidden() reports the button's own setting, so the answer is right even while the whole bar is
// not on screen, when isVisible() would be false. The other two getters work the same way.
bool KyTitleWidget::checkBtnVisible() const { return !ui->btnSysCheck->isHidden(); }
void KyTitleWidget::setSettingBtnVisible(bool visible) { ui->btnSysSet->setVisible(visible); }
bool KyTitleWidget::settingBtnVisible() const { return !ui->btnSysSet->isHidden(); }
void KyTitleWidget::setMaximumBtnVisible(bool visible) { ui->btnSysMax->setVisible(visible); }
bool KyTitleWidget::maximumBtnVisible() const { return !ui->btnSysMax->isHidden(); }

// These three choose a page but do not show the stack: after hideTime or hideStacked it stays
// hidden until showTime.
void KyTitleWidget::setStackedToStart() { ui->beginStackedWidget->setCurrentWidget(ui->pushButtonStart); }
void KyTitleWidget::setStackedToStop() { ui->beginStackedWidget->setCurrentWidget(ui->pushButtonStop); }
void KyTitleWidget::setStackedToRecover() { ui->beginStackedWidget->setCurrentWidget(ui->pushButtonRecover); }

void KyTitleWidget::showTime()
{
    ui->beginStackedWidget->show();
    ui->beginStackedWidget->setCurrentWidget(ui->timeLabel);
}

// The lesson clock changes every second: from its first text on, the bar holding it
// is a window of its own.
void KyTitleWidget::setTimeText(const QString &text)
{
    kyUseOwnWindow(ui->TitleWidgetBg);
    ui->timeLabel->setText(text);
}
void KyTitleWidget::hideTime() { ui->beginStackedWidget->hide(); }
void KyTitleWidget::hideStacked() { ui->beginStackedWidget->hide(); }

void KyTitleWidget::addVendorSelectBt(QWidget *button)
{
    ui->hLayout_vendorSelectBt->addWidget(button);
}

QPoint KyTitleWidget::getVendorSelectBtPos(QWidget *child) const
{
    if (!child)
        return QPoint();
    // The button's pos() is relative to its parent, so this holds for a direct child of
    // TitleWidgetBg, which addVendorSelectBt makes of it by adding it to that widget's layout.
    return ui->TitleWidgetBg->mapTo(this, child->pos());
}

QPoint KyTitleWidget::inBar(const QWidget *child) const
{
    // The child must be a descendant of this bar, as mapTo requires. The result is the child's top
    // left corner in bar coordinates, not on the screen.
    return child->mapTo(this, QPoint(0, 0));
}

QPoint KyTitleWidget::getStackedWidgetPos() const { return inBar(ui->beginStackedWidget); }
QSize KyTitleWidget::getStackedWidgetSize() const { return ui->beginStackedWidget->size(); }
QPoint KyTitleWidget::getSetPos() const { return inBar(ui->btnSysSet); }
QSize KyTitleWidget::getSetSize() const { return ui->btnSysSet->size(); }
QPoint KyTitleWidget::getNetPos() const { return inBar(ui->widgetNet); }
QSize KyTitleWidget::getNetSize() const { return ui->widgetNet->size(); }

void KyTitleWidget::updateNetworkState(int state) { ui->widgetNet->updateNetworkState(state); }
void KyTitleWidget::updateUpSpeed(long speed) { ui->widgetNet->updateUpSpeed(speed); }
void KyTitleWidget::updateDownSpeed(long speed) { ui->widgetNet->updateDownSpeed(speed); }

void KyTitleWidget::setUserGuideVisable(bool visible)
{
    if (!visible) {
        m_guideTip->hide();
        return;
    }
    const QPoint g = ui->btnSysHelp->mapToGlobal(QPoint(0, 0));
    const int w = ui->btnSysHelp->width();
    const int h = ui->btnSysHelp->height();
    // With the 36 by 36 help button the left edge lands at 18 - 145 + 100, so 27 pixels left of
    // the button, and the top 5 pixels below it. It is worked out at each show; nothing here moves
    // the tip along with the window.
    m_guideTip->move(g.x() + w / 2 - kRefreshTipWidth / 2 + 100, g.y() + h + 5);
    m_guideTip->show();
}

void KyTitleWidget::setCloseBtnEnable(bool enabled) { ui->btnSysClose->setEnabled(enabled); }
void KyTitleWidget::setStartEnabled(bool enabled) { ui->pushButtonStart->setEnabled(enabled); }
void KyTitleWidget::setStopEnabled(bool enabled) { ui->pushButtonStop->setEnabled(enabled); }
void KyTitleWidget::setSettingBtnEnable(bool enable) { ui->btnSysSet->setEnabled(enable); }
void KyTitleWidget::setRefreshBtnEnable(bool enable) { ui->btnRefresh->setEnabled(enable); }
void KyTitleWidget::setCheckBtnEnable(bool enable) { ui->btnSysCheck->setEnabled(enable); }
void KyTitleWidget::setStopText(QString text)
{
    kyUseOwnWindow(ui->TitleWidgetBg);
    ui->pushButtonStop->setText(text);
}

void KyTitleWidget::onDealShowMax()
{
    // A checkable button has already toggled when clicked() arrives, so the check state is the new
    // one: checked means maximized, and the next click restores.
    ui->btnSysMax->setToolTip(ui->btnSysMax->isChecked() ? tr("Restore") : tr("Maximize"));
    emit sig_showMax();
}

void KyTitleWidget::onSettingsButtonClicked()
{
    emit settingsButtonClicked(ui->btnSysSet->mapToGlobal(QPoint(0, 0)));
}

void KyTitleWidget::onHelp()
{
    // No dark hover look until the pointer comes back to the button.
    ui->btnSysHelp->setStyleSheet(QString());
    // HoverEnter is sent only to widgets with this attribute, and eventFilter waits for that event
    // to put the style back, so it is set again after the sheet is removed.
    ui->btnSysHelp->setAttribute(Qt::WA_Hover);
    emit help();
}

void KyTitleWidget::setStyleSheetOnHelpButton()
{
    ui->btnSysHelp->setStyleSheet(QString::fromLatin1(kHelpButtonStyle));
}

bool KyTitleWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->btnRefresh) {
        if (event->type() == QEvent::Enter) {
            const QPoint g = ui->btnRefresh->mapToGlobal(QPoint(0, 0));
            const int w = ui->btnRefresh->width();
            const int h = ui->btnRefresh->height();
            // For the 36 pixel button the offset is 18 - 145 - 7 = -134, which puts the middle of
            // the 290 pixel tip 7 pixels left of the button's middle.
            m_refreshTip->move(g.x() + w / 2 - kRefreshTipWidth / 2 - 7, g.y() + h + 5);
            m_refreshTip->show();
        } else if (event->type() == QEvent::Leave) {
            m_refreshTip->hide();
        }
    } else if (watched == ui->btnSysHelp && event->type() == QEvent::HoverEnter) {
        setStyleSheetOnHelpButton();
    }
    // The base returns false, so the buttons still receive the events looked at here.
    return QWidget::eventFilter(watched, event);
}

void KyTitleWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
