/*
 * Builds the fixed-size login window and moves it between two business lines and their login
 * modes. Saved logins are held in one table per line, keyed by mode; m_iloginType names the line
 * shown, and each line keeps its own current mode. setCurrentMode changes these together and
 * refills the fields. A login copies the fields into the current row and emits sigRequestLogin;
 * the outcome comes back through showErrorMess, retryLogin or requestLoginFinished. The last one
 * saves the row, plays a closing picture and then emits sigLoginFinished once.
 */
#include "kyloginwindow.h"

#include "uicommon/kyanimationbutton.h"

#include <kyoption.h>
#include <kyserveraddress.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

namespace {

constexpr int kWidth = 386;
constexpr int kHeight = 517;
// Distance in pixels that the input fields slide when the mode changes.
constexpr int kPaneShift = 30;

const char kTabStyle[] =
    "QPushButton{border:1px solid #E0E0E0;background:transparent;font-size:16px;color:#494949;}"
    "QPushButton:hover,QPushButton:checked{color:#02C386;}"
    "QPushButton:checked{border-bottom:2px solid #02C386;}";
const char kRadioStyle[] = "QRadioButton{font-size:12px;color:#494949;}";
const char kFieldStyle[] =
    "QLineEdit{border:1px solid #BDBDBD;border-radius:2px;padding-left:40px;padding-right:40px;"
    "font-size:16px;color:#757575;background:#FFFFFF;}"
    "QLineEdit:focus{border:1px solid #02C386;}";
const char kPeekStyle[] =
    "QPushButton{border:none;background:transparent;background-image:url(:/image/peek_disabled.png);"
    "background-repeat:no-repeat;background-position:center;}"
    "QPushButton:hover,QPushButton:checked{background-image:url(:/image/peek_enabled.png);}";
const char kRememberStyle[] =
    "QCheckBox{font-size:14px;color:#494949;spacing:5px;}QCheckBox:hover{color:#02C386;}"
    "QCheckBox::indicator{width:15px;height:15px;border:1px solid #02C386;border-radius:2px;background:#FFFFFF;}"
    "QCheckBox::indicator:checked{background:#02C386;image:url(:/image/check.png);}";
const char kLinkStyle[] =
    "QPushButton{border:none;background:transparent;font-size:14px;color:#494949;text-align:right;}"
    "QPushButton:hover{color:#02C386;}";

QString lineName(int line)
{
    return line == 2 ? QStringLiteral("line 2") : QStringLiteral("line 1");
}

} // namespace

KyLoginWindow::KyLoginWindow(QWidget *parent)
    : KyBaseWindow(kWidth, kHeight, parent, true)
{
    setWindowModality(Qt::NonModal);
    setWindowTitle(tr("Login window"));
    // The widgets must exist first: initialize fills the fields and switches panes through them.
    buildWidgets();
    initialize();
}

KyLoginWindow::~KyLoginWindow() = default;

void KyLoginWindow::buildWidgets()
{
    m_helpButton = new QPushButton(m_titleWidget);
    m_helpButton->setObjectName(QStringLiteral("loginHelpButton"));
    // Placed from the minimize button leftwards: a 10 pixel gap, then the button's own 21 pixels.
    m_helpButton->setGeometry(m_minimizeButton->x() - 10 - 21, 15, 21, 21);
    m_helpButton->setStyleSheet(m_buttonStyle.arg(QStringLiteral(":/image/help.png")));
    m_helpButton->setCursor(Qt::PointingHandCursor);
    connect(m_helpButton, &QPushButton::clicked, this, &KyLoginWindow::onHelpClicked);

    QWidget *centre = m_centreWidget;
    const int w = centre->width();

    m_tabPane = new QWidget(centre);
    m_tabPane->setObjectName(QStringLiteral("loginTabPane"));
    m_tabPane->setGeometry(0, 25, w, 40);
    m_lineOneTab = new QPushButton(tr("Study abroadfor kaiyo"), m_tabPane);
    m_lineOneTab->setObjectName(QStringLiteral("lineOneTab"));
    m_lineOneTab->setGeometry(60, 0, 120, 40);
    m_lineTwoTab = new QPushButton(tr("Postgraduate entrance examination for Kaiyo"), m_tabPane);
    m_lineTwoTab->setObjectName(QStringLiteral("lineTwoTab"));
    m_lineTwoTab->setGeometry(200, 0, 120, 40);
    for (QPushButton *tab : {m_lineOneTab, m_lineTwoTab}) {
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setStyleSheet(QString::fromLatin1(kTabStyle));
        tab->setFocusPolicy(Qt::NoFocus);
    }
    // The tabs are checkable but belong to no exclusive group, so the code itself has to keep
    // exactly one of them checked.
    m_lineOneTab->setChecked(true);
    connect(m_lineOneTab, &QPushButton::clicked, this, &KyLoginWindow::OnLiuxue);
    connect(m_lineTwoTab, &QPushButton::clicked, this, &KyLoginWindow::OnKaoyan);

    m_studentKindPane = new QWidget(centre);
    m_studentKindPane->setObjectName(QStringLiteral("studentKindPane"));
    m_studentKindPane->setGeometry(0, 80, w, 18);
    m_oneStopRadio = new QRadioButton(tr("One-stop login for kaiyo"), m_studentKindPane);
    m_oneStopRadio->setObjectName(QStringLiteral("oneStopRadio"));
    m_oneStopRadio->setGeometry(40, 0, 140, 18);
    m_vipRadio = new QRadioButton(tr("Kaiyo VIP login"), m_studentKindPane);
    m_vipRadio->setObjectName(QStringLiteral("vipRadio"));
    m_vipRadio->setGeometry(200, 0, 120, 18);
    m_radioGroup = new QButtonGroup(this);
    m_radioGroup->setExclusive(true);
    for (QRadioButton *radio : {m_oneStopRadio, m_vipRadio}) {
        radio->setStyleSheet(QString::fromLatin1(kRadioStyle));
        radio->setCursor(Qt::PointingHandCursor);
        radio->setFocusPolicy(Qt::NoFocus);
        m_radioGroup->addButton(radio);
    }
    m_oneStopRadio->setChecked(true);
    // clicked fires for the user's clicks but not for setChecked, so setCurrentMode can select a
    // radio button without being called again.
    connect(m_oneStopRadio, &QRadioButton::clicked, this, &KyLoginWindow::onCommonLoginClicked);
    connect(m_vipRadio, &QRadioButton::clicked, this, &KyLoginWindow::onVIPLoginClicked);

    m_errorLabel = new QLabel(centre);
    m_errorLabel->setObjectName(QStringLiteral("loginErrorLabel"));
    m_errorLabel->setGeometry(32, 95, 321, 20);
    m_errorLabel->setTextFormat(Qt::PlainText); // the service's message, never markup
    m_errorLabel->setStyleSheet(QStringLiteral("QLabel{font-size:14px;color:red;background:transparent;}"));
    m_errorLabel->hide();

    m_inputPane = new QWidget(centre);
    m_inputPane->setObjectName(QStringLiteral("inputPane"));
    m_inputPane->setGeometry(0, 120, w, 120);
    // The resting place is recorded once, because the pane's own geometry is in motion while an
    // animation runs.
    m_inputRestGeometry = m_inputPane->geometry();
    m_accountEdit = new QLineEdit(m_inputPane);
    m_accountEdit->setObjectName(QStringLiteral("accountEdit"));
    m_accountEdit->setGeometry(32, 0, 321, 50);
    m_accountEdit->setPlaceholderText(tr("Please enter kaiyo VIP account"));
    m_passwordEdit = new QLineEdit(m_inputPane);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setGeometry(32, 70, 321, 50);
    m_passwordEdit->setPlaceholderText(tr("Please input a password"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    const QStringList icons{QStringLiteral(":/image/user.png"), QStringLiteral(":/image/lock.png")};
    int i = 0;
    // The order of the fields must match the order of the icons, since i walks both lists
    // together.
    for (QLineEdit *edit : {m_accountEdit, m_passwordEdit}) {
        edit->setStyleSheet(QString::fromLatin1(kFieldStyle));
        auto *icon = new QLabel(edit);
        icon->setGeometry(15, 15, 15, 20);
        icon->setStyleSheet(QStringLiteral("QLabel{border:none;background:transparent;}"));
        icon->setPixmap(QPixmap(icons.at(i++)));
    }
    // Connected before initialize shows the first row, so filling the fields there already runs
    // these slots and updates the login button.
    connect(m_accountEdit, &QLineEdit::textChanged, this, &KyLoginWindow::onEditUserTextChanged);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &KyLoginWindow::onEditPasswordTextChanged);

    m_peekButton = new QPushButton(m_passwordEdit);
    m_peekButton->setObjectName(QStringLiteral("peekButton"));
    // With the field at 321 by 50 this gives x 285 and y 13. The button ends at 306, inside the 40
    // pixels of right padding that keep the text clear of it.
    m_peekButton->setGeometry(m_passwordEdit->width() - 36, m_passwordEdit->height() / 2 - 12, 21, 24);
    m_peekButton->setCheckable(true);
    m_peekButton->setStyleSheet(QString::fromLatin1(kPeekStyle));
    m_peekButton->setCursor(Qt::PointingHandCursor);
    m_peekButton->setFocusPolicy(Qt::NoFocus);
    connect(m_peekButton, &QPushButton::clicked, this, &KyLoginWindow::onPeekClicked);

    m_loginButton = new KyAnimationButton(centre, false);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setGeometry(32, 260, 321, 50);
    m_loginButton->setText(tr("Login"));
    connect(m_loginButton, &QPushButton::clicked, this, &KyLoginWindow::onLoginBtClicked);

    m_loadingPane = new QWidget(centre);
    m_loadingPane->setObjectName(QStringLiteral("loadingPane"));
    // Same rectangle as the login button: the two take each other's place while a request is
    // running.
    m_loadingPane->setGeometry(32, 260, 321, 50);
    m_loadingPane->setAttribute(Qt::WA_StyledBackground);
    m_loadingPane->setStyleSheet(QStringLiteral("QWidget#loadingPane{background:#02C386;border-radius:3px;}"));
    m_loadingLabel = new QLabel(m_loadingPane);
    // The label is taller than its 50 pixel pane, so the pane cuts off 5 pixels above and 6 below.
    m_loadingLabel->setGeometry(125, -5, 70, 61);
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    m_loadingLabel->setStyleSheet(QStringLiteral("QLabel{background:transparent;}"));
    m_movie = new QMovie(QStringLiteral(":image/loading_1.gif"), QByteArray(), this);
    m_loadingLabel->setMovie(m_movie);
    m_loadingPane->hide();

    m_rememberBox = new QCheckBox(tr("Keep passwords in mind"), centre);
    m_rememberBox->setObjectName(QStringLiteral("rememberBox"));
    m_rememberBox->setGeometry(32, 320, 100, 20);
    m_rememberBox->setStyleSheet(QString::fromLatin1(kRememberStyle));
    m_rememberBox->setCursor(Qt::PointingHandCursor);
    m_rememberBox->setFocusPolicy(Qt::NoFocus);
    connect(m_rememberBox, &QCheckBox::clicked, this, &KyLoginWindow::onRememberClicked);

    m_forgetButton = new QPushButton(tr("Forget the password?"), centre);
    m_forgetButton->setObjectName(QStringLiteral("forgetButton"));
    m_forgetButton->setGeometry(274, 320, 80, 20);
    m_forgetButton->setStyleSheet(QString::fromLatin1(kLinkStyle));
    m_forgetButton->setCursor(Qt::PointingHandCursor);
    m_forgetButton->setFocusPolicy(Qt::NoFocus);
    connect(m_forgetButton, &QPushButton::clicked, this, &KyLoginWindow::onForgetPasswordClicked);

    m_headTeacherLabel = new QLabel(tr("Forget the password, please find the head teacher"), centre);
    m_headTeacherLabel->setObjectName(QStringLiteral("headTeacherLabel"));
    // Shares its row and its right edge, at 354, with the forgotten-password button;
    // updatePasswordHelp keeps just one of the two visible.
    m_headTeacherLabel->setGeometry(154, 320, 200, 20);
    m_headTeacherLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_headTeacherLabel->setStyleSheet(QStringLiteral("QLabel{font-size:14px;color:#494949;background:transparent;}"));
    m_headTeacherLabel->hide();

    m_switchButton = new KyAnimationButton(centre, true);
    m_switchButton->setObjectName(QStringLiteral("switchButton"));
    m_switchButton->setGeometry(128, 417, 130, 25);
    m_switchButton->setText(tr("Teacher login"));
    connect(m_switchButton, &QPushButton::clicked, this, &KyLoginWindow::onSwitchBtClicked);

    m_paneAnimation = new QPropertyAnimation(m_inputPane, "geometry", this);
    m_paneAnimation->setDuration(200);

    // Both fields are still empty here, so the login button starts disabled.
    updateLoginButton();
}

void KyLoginWindow::initialize()
{
    const QString version =
        KyOption::settings()->getOption(QStringLiteral("version"), QStringLiteral("version"), QStringLiteral("3.0.0"))
            .toString();
    setTitle(tr("Class Platform") + QStringLiteral(" V") + version);

    KyOption *user = KyOption::userInfo();
    const int line = user->getOption(QStringLiteral("UserInfo"), QStringLiteral("liuxueOrkaoyan"), 1).toInt();
    for (int mode : {OneStopStudent, VipStudent, Teacher}) {
        LoginInfo info;
        // The result is ignored on purpose of filling the table: a row without a password still
        // carries its account and remember flag.
        getUserLoginInfo(LoginMode(mode), info);
        m_lineOneLogins.insert(mode, info);
    }
    const int lineOneMode = user->getOption(QStringLiteral("UserInfo"), QStringLiteral("LoginMode"), 1).toInt();
    for (int mode : {VipStudent, Teacher}) {
        LoginInfo info;
        getUserLoginInfo_2(LoginMode(mode), info);
        m_lineTwoLogins.insert(mode, info);
    }
    const int lineTwoMode = user->getOption(QStringLiteral("kaoyanUserInfo"), QStringLiteral("LoginMode"), 1).toInt();
    qDebug() << "login window: business line" << line << "modes" << lineOneMode << lineTwoMode;
    setCurrentMode(LoginMode(line == 1 ? lineOneMode : lineTwoMode), line);
}

void KyLoginWindow::setCurrentMode(LoginMode mode, int line)
{
    // Any other line leaves the window as it is.
    if (line != 1 && line != 2)
        return;
    if (line == 1) {
        m_lineOneTab->setChecked(true);
        m_lineTwoTab->setChecked(false);
        if (mode == Teacher) {
            // Coming back from line 2 the switch still names line 2's other mode.
            if (m_curLoginMode != Teacher || m_iloginType != 1) {
                runPaneAnimation(-kPaneShift);
                m_studentKindPane->hide();
                m_switchButton->setText(tr("Student login"));
            }
            m_curLoginMode = Teacher;
        } else if (mode == OneStopStudent || mode == VipStudent) {
            if (m_curLoginMode == Teacher || m_iloginType != 1) {
                runPaneAnimation(kPaneShift);
                m_studentKindPane->show();
                m_switchButton->setText(tr("Teacher login"));
            }
            (mode == VipStudent ? m_vipRadio : m_oneStopRadio)->setChecked(true);
            m_curLoginMode = mode;
        }
        // Set after the comparisons above, which need the old value. A mode outside 1 to 3, such
        // as 0, reaches this point with m_curLoginMode unchanged, so that mode's row is shown.
        m_iloginType = 1;
        showRow(m_lineOneLogins.value(m_curLoginMode));
    } else {
        m_lineTwoTab->setChecked(true);
        m_lineOneTab->setChecked(false);
        m_studentKindPane->hide();
        if (mode == VipStudent) {
            m_switchButton->setText(tr("Teacher login"));
            m_curLoginMode_2 = VipStudent;
        } else {
            m_switchButton->setText(tr("Student login"));
            m_curLoginMode_2 = Teacher;
        }
        runPaneAnimation(-kPaneShift);
        m_iloginType = 2;
        showRow(m_lineTwoLogins.value(m_curLoginMode_2));
    }
    // Comes last because it reads the line and mode set above.
    updatePasswordHelp();
}

void KyLoginWindow::runPaneAnimation(int fromOffsetY)
{
    // A running slide is cut short and the next one measured from the resting place, so quick
    // switches do not add up. With the pane resting at y 120, an offset of -30 slides it down from
    // 90 and +30 slides it up from 150.
    m_paneAnimation->stop();
    m_paneAnimation->setStartValue(m_inputRestGeometry.translated(0, fromOffsetY));
    m_paneAnimation->setEndValue(m_inputRestGeometry);
    m_paneAnimation->start();
}

void KyLoginWindow::updatePasswordHelp()
{
    const bool vipOfLineOne = m_iloginType == 1 && m_curLoginMode == VipStudent;
    m_headTeacherLabel->setVisible(vipOfLineOne);
    m_forgetButton->setVisible(!vipOfLineOne);
}

// Replaces whatever was typed. Fields are copied into a row only on login or saving, so text typed
// before a switch of mode is lost.
void KyLoginWindow::showRow(const LoginInfo &info)
{
    // The account first: changing it clears the password field.
    m_accountEdit->setText(info.account);
    m_passwordEdit->setText(info.password);
    m_rememberBox->setChecked(info.remember);
    // A remembered login without a password has either no stored entry or no working store; only
    // the second case unticks the box. The store is asked last because the question can block.
    if (info.remember && info.password.isEmpty() && !credentialStoreUsable())
        refuseRemember();
}

bool KyLoginWindow::credentialStoreUsable()
{
    // Negative means not asked yet. The answer is kept as 0 or 1, so the store is queried once at
    // most, and saveLoginToSettings sets 0 when a write is refused.
    if (m_storeUsable < 0) {
        bool ok = false;
        // Which key is read does not matter, since a missing entry also sets ok; only a store that
        // fails leaves it false.
        KyLoginStore::readSecret(KyLoginStore::groupOfLine(1), QStringLiteral("stuCommonPasswd"), &ok);
        m_storeUsable = ok ? 1 : 0;
    }
    return m_storeUsable == 1;
}

void KyLoginWindow::refuseRemember()
{
    m_rememberBox->setChecked(false);
    // The box is unticked every time, but the message appears only once per window.
    if (m_storeWarned)
        return;
    m_storeWarned = true;
    qWarning() << "login window: no secure credential store, the password cannot be remembered";
    m_errorLabel->setText(tr("The password cannot be kept on this computer"));
    m_errorLabel->show();
}

void KyLoginWindow::onRememberClicked(bool checked)
{
    // Unticking needs no store, so it is asked only when the box is being ticked.
    if (checked && !credentialStoreUsable())
        refuseRemember();
}

int KyLoginWindow::currentLine() const
{
    return m_iloginType == 2 ? 2 : 1;
}

int KyLoginWindow::currentMode() const
{
    return currentLine() == 1 ? m_curLoginMode : m_curLoginMode_2;
}

LoginInfo &KyLoginWindow::currentRow()
{
    QMap<int, LoginInfo> &table = currentLine() == 1 ? m_lineOneLogins : m_lineTwoLogins;
    // Adds an empty row if the mode has none yet. Its mode would be 0, so it is set below. The
    // returned reference points into the table, and changes made through it stay there.
    LoginInfo &row = table[currentMode()];
    row.mode = currentMode();
    return row;
}

void KyLoginWindow::refreshRowFromFields()
{
    LoginInfo &row = currentRow();
    // The trimming applies to the row only; the text on screen keeps its outer spaces.
    row.account = m_accountEdit->text().trimmed();
    row.password = m_passwordEdit->text().trimmed();
    row.remember = m_rememberBox->isChecked();
}

void KyLoginWindow::updateLoginButton()
{
    const bool ready = !m_accountEdit->text().isEmpty() && !m_passwordEdit->text().isEmpty();
    m_loginButton->setDisabled(!ready);
}

void KyLoginWindow::onEditUserTextChanged(QString text)
{
    Q_UNUSED(text)
    m_passwordEdit->clear();
    // Clearing a filled password field already updates the button through its own signal; this
    // call covers the case where it was empty and no signal came.
    updateLoginButton();
}

void KyLoginWindow::onEditPasswordTextChanged(QString text)
{
    // setText below calls this slot again; the flag ends that inner call at once, and the outer
    // one updates the button.
    if (m_cleaningPassword)
        return;
    // Spaces are removed wherever they stand, so pasting "ab c" leaves "abc".
    const QString cleaned = QString(text).remove(QLatin1Char(' '));
    if (cleaned != text) {
        m_cleaningPassword = true;
        m_passwordEdit->setText(cleaned);
        m_cleaningPassword = false;
    }
    updateLoginButton();
}

void KyLoginWindow::onPeekClicked()
{
    // The button has already toggled when clicked arrives, so isChecked gives the new state.
    m_passwordEdit->setEchoMode(m_peekButton->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void KyLoginWindow::OnLiuxue()
{
    // Clicking the tab that is already active would uncheck it, so both states are set again.
    m_lineOneTab->setChecked(true);
    m_lineTwoTab->setChecked(false);
    // Each line returns to the mode it last showed.
    setCurrentMode(LoginMode(m_curLoginMode), 1);
}

void KyLoginWindow::OnKaoyan()
{
    m_lineTwoTab->setChecked(true);
    m_lineOneTab->setChecked(false);
    setCurrentMode(LoginMode(m_curLoginMode_2), 2);
}

void KyLoginWindow::onCommonLoginClicked()
{
    // A click on the radio button already in use does nothing, which keeps the text typed so far.
    if (m_curLoginMode == VipStudent)
        setCurrentMode(OneStopStudent, 1);
}

void KyLoginWindow::onVIPLoginClicked()
{
    if (m_curLoginMode == OneStopStudent)
        setCurrentMode(VipStudent, 1);
}

void KyLoginWindow::onSwitchBtClicked()
{
    if (m_iloginType == 1)
        setCurrentMode(m_curLoginMode == Teacher ? VipStudent : Teacher, 1);
    else
        setCurrentMode(m_curLoginMode_2 == Teacher ? VipStudent : Teacher, m_iloginType);
}

void KyLoginWindow::onLoginBtClicked()
{
    m_errorLabel->hide();
    m_loginButton->hide();
    m_loadingPane->show();
    m_movie->start();
    // The request is sent from the row, so the fields must be copied first. Nothing is saved to
    // settings until requestLoginFinished.
    refreshRowFromFields();
    const LoginInfo &row = currentRow();
    qDebug() << "login window: login requested," << lineName(currentLine()) << "mode" << row.mode;
    emit sigRequestLogin(row.account, row.password, row.mode, currentLine());
}

void KyLoginWindow::retryLogin(LoginMode mode)
{
    // Repeats the request with the row as last copied, not with the fields. The given mode goes
    // only into the signal: the row and the window keep theirs, and a later save uses those.
    const LoginInfo &row = currentRow();
    qDebug() << "login window: login retried," << lineName(currentLine()) << "mode" << int(mode);
    emit sigRequestLogin(row.account, row.password, int(mode), currentLine());
}

void KyLoginWindow::showErrorMess(const QString &text)
{
    // An empty text becomes the general connection message. The steps below bring the login button
    // back so the user can try again.
    m_errorLabel->setText(text.isEmpty() ? tr("Error connecting server, please try again") : text);
    m_errorLabel->show();
    m_movie->stop();
    m_loadingPane->hide();
    m_loginButton->show();
}

void KyLoginWindow::requestLoginFinished()
{
    // Saved before the closing picture, so the login is stored by the time sigLoginFinished is
    // emitted. The fields are read again here.
    saveLoginToSettings();
    m_movie->stop();
    // The same movie object shows both pictures, so it is stopped before its file is changed.
    m_movie->setFileName(QStringLiteral(":image/loading_2.gif"));
    m_closing = true;
    // The unique connection keeps a repeated call from attaching the slot twice.
    connect(m_movie, &QMovie::frameChanged, this, &KyLoginWindow::onClosingFrame, Qt::UniqueConnection);
    if (!m_movie->isValid()) {
        // Without the picture there is no last frame to wait for.
        onClosingFrame(-1);
        return;
    }
    m_movie->start();
}

void KyLoginWindow::onClosingFrame(int frame)
{
    // Frames count only after a successful login, and the finished signal goes out once.
    if (!m_closing || m_finishedEmitted)
        return;
    // With 20 frames, 0 to 18 return here and 19 goes on. The -1 from requestLoginFinished passes
    // straight through.
    if (frame >= 0 && frame != m_movie->frameCount() - 1)
        return;
    m_movie->stop();
    m_finishedEmitted = true;
    emit sigLoginFinished();
}

void KyLoginWindow::saveLoginToSettings()
{
    refreshRowFromFields();
    LoginInfo &row = currentRow();
    // A false result matters only for a remembered login, where it means the password was not
    // stored.
    if (!KyLoginStore::saveEntry(currentLine(), row.mode, row) && row.remember) {
        // The store refused the password: nothing is remembered, and the box says so.
        m_storeUsable = 0;
        refuseRemember();
        row.remember = false;
        // Saves again with the flag off, which turns the store write into a removal and keeps the
        // settings from claiming a remembered password.
        KyLoginStore::saveEntry(currentLine(), row.mode, row);
    }
}

void KyLoginWindow::SetBtnstatus(bool line1)
{
    // Changes only how the tabs look; line, mode and fields stay as they are.
    m_lineOneTab->setChecked(line1);
    m_lineTwoTab->setChecked(!line1);
}

void KyLoginWindow::onHelpClicked()
{
    const QString help = KyServerAddress::instance()->help;
    if (!help.isEmpty())
        QDesktopServices::openUrl(QUrl(help));
}

void KyLoginWindow::onForgetPasswordClicked()
{
    const QString address =
        KyOption::settings()->getOption(QStringLiteral("Url"), QStringLiteral("ResetPasswordUrl"), QString()).toString();
    if (address.isEmpty()) {
        qWarning() << "login window: no password-reset page is configured (Url/ResetPasswordUrl)";
        return;
    }
    QDesktopServices::openUrl(QUrl(address));
}

void KyLoginWindow::onCloseWindow()
{
    // Only reports the wish to quit; what follows is up to the receiver.
    emit sigQuit();
}
