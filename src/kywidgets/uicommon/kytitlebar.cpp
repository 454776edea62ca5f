/*
 * Builds the title bar from its form, adds a two-entry popup menu and turns button clicks into the
 * bar's own signals. Apart from opening the menu, the bar acts on no click itself, so its owner
 * has to connect to the signals. The accessors pass straight through to the form's widgets, which
 * hold the state.
 */
#include "kytitlebar.h"
#include "kycompositing.h"
#include "basestylewidget.h"
#include "kytitlebar_form.h"

#include <QAction>
#include <QMenu>

KyTitleBar::KyTitleBar(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_KyTitleBar)
{
    // Must run first: the form's pointers have no value until setupUi has created the widgets that
    // the calls and connections below use.
    form->setupUi(this);
    form->pushButtonRefresh->hide();
    // The bar is the menu's parent and the menu is the parent of both actions, so Qt deletes them
    // with the bar.
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_Hover);
    m_menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    KyCompositing::setTranslucentWindow(m_menu);
    m_detectAction = new QAction(tr("Check"), m_menu);
    m_settingAction = new QAction(tr("Set"), m_menu);
    m_menu->addAction(m_detectAction);
    m_menu->addSeparator();
    m_menu->addAction(m_settingAction);

    connect(form->btnHelp, &QPushButton::clicked, this, &KyTitleBar::help);
    connect(form->btnMenu, &QPushButton::clicked, this, &KyTitleBar::onMenuBtnClicked);
    connect(form->pushButtonSysSetting, &QPushButton::clicked, this, &KyTitleBar::settingBtnClicked);
    connect(form->pushButtonSysDetect, &QPushButton::clicked, this, &KyTitleBar::detectBtnClicked);
    connect(form->pushButtonSysClose, &QPushButton::clicked, this, &KyTitleBar::closeBtnClicked);
    connect(form->pushButtonSysMinimize, &QPushButton::clicked, this, &KyTitleBar::minimizeBtnClicked);
    // The menu entries emit the same signals as the detect and setting buttons, so one connection
    // in the owner serves both ways in.
    connect(m_detectAction, &QAction::triggered, this, &KyTitleBar::detectBtnClicked);
    connect(m_settingAction, &QAction::triggered, this, &KyTitleBar::settingBtnClicked);
}

KyTitleBar::~KyTitleBar()
{
    // Frees only the struct of pointers; the widgets it points to are children of the bar and go
    // with it.
    delete form;
}

QString KyTitleBar::title() const { return form->labelTitle->text(); }
void KyTitleBar::setTitle(const QString &title) { form->labelTitle->setText(title); }
QPixmap KyTitleBar::icon() const { return form->labelIcon->pixmap(Qt::ReturnByValue); }
void KyTitleBar::setIcon(const QPixmap &icon) { form->labelIcon->setPixmap(icon); }
// isVisible() also depends on the ancestors, so this and the getters like it return false while
// the bar's window is hidden, even after a setter was given true.
bool KyTitleBar::closeBtnVisible() const { return form->pushButtonSysClose->isVisible(); }
void KyTitleBar::setCloseBtnVisible(bool visible) { form->pushButtonSysClose->setVisible(visible); }
bool KyTitleBar::minimizeBtnVisible() const { return form->pushButtonSysMinimize->isVisible(); }
void KyTitleBar::setMinimizeBtnVisible(bool visible) { form->pushButtonSysMinimize->setVisible(visible); }
bool KyTitleBar::detectBtnVisible() const { return form->pushButtonSysDetect->isVisible(); }
void KyTitleBar::setDetectBtnVisible(bool visible) { form->pushButtonSysDetect->setVisible(visible); }
bool KyTitleBar::settingBtnVisible() const { return form->pushButtonSysSetting->isVisible(); }
void KyTitleBar::setSettingBtnVisible(bool visible) { form->pushButtonSysSetting->setVisible(visible); }
bool KyTitleBar::helpBtnVisible() const { return form->btnHelp->isVisible(); }
void KyTitleBar::setHelpBtnVisible(bool visible) { form->btnHelp->setVisible(visible); }
bool KyTitleBar::menuBtnVisible() const { return form->btnMenu->isVisible(); }
void KyTitleBar::setMenuBtnVisible(bool visible) { form->btnMenu->setVisible(visible); }
bool KyTitleBar::titleIconVisible() const { return form->labelIcon->isVisible(); }
void KyTitleBar::setTitleIconVisible(bool visible) { form->labelIcon->setVisible(visible); }
void KyTitleBar::setRefreshIconVisible(bool visible) { form->pushButtonRefresh->setVisible(visible); }
QPushButton *KyTitleBar::getRefreshButton() const { return form->pushButtonRefresh; }

void KyTitleBar::onMenuBtnClicked()
{
    // Opens the menu 7 pixels under the button's lower edge, left edges aligned. exec() returns
    // only once the menu has closed; a chosen entry reports through its triggered connection.
    m_menu->exec(form->btnMenu->mapToGlobal(QPoint(0, form->btnMenu->height() + 7)));
}

void KyTitleBar::paintEvent(QPaintEvent *)
{
    // Qt does not draw a style sheet background for a QWidget subclass on its own, so the painting
    // is handed to this helper.
    BaseStyleWidget::paintStyleSheet(this);
}
