/*
 * Drives the client from login or an open address through the device check, the evaluation before
 * class and the class information request into the classroom, and back out again. Most steps end
 * in a signal whose slot starts the next one. Window pointers are set to null when a window is
 * given up, so a null pointer means that step has no window. m_normalStart decides whether leaving
 * returns to the client's own windows or quits, and a few flags filter answers that arrive too
 * late. initialize must run before execute, which relies on the crash flag read there.
 */
#include "kymaincontrol.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "kymainwindow.h"
#include "kyreportpoint.h"

#include "kylog.h"
#include "kymediamanager.h"
#include "kynetworkrequest.h"
#include "kyoption.h"
#include "kyserveraddress.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "kyvendormanager.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/pmmessagebox.h"
#include "vendoragora.h"
#include "webview/kywebview.h"

#include "login/kylogininfo.h"
#include "login/kyloginwindow.h"
#include "roomlist/kycourselistwidget.h"
#include "roomlist/kyenterroomwaitwindow.h"
#include "room/devicesetting/kydetectionwindow.h"
#include "room/appraise/kyappraisewithmask.h"

namespace {
// Together these limit the wait for the signal handle after a login to 50 x 200 ms, which is 10
// seconds.
const int kLoginWaitMs = 200;
const int kLoginWaitTicks = 50;
const int kAppraiseGuardMs = 8000;
const int kClassInfoRepeatMs = 3000;
const int kLeaveDelayMs = 1000;
// The wait for the signal login is at most 41 x 100 ms, about 4.1 seconds.
const int kSignalLoginWaitMs = 100;
const int kSignalLoginWaits = 41;

void report(ENUM_REPORT_SC_TYPE type, const ST_REPORT_SC &args = ST_REPORT_SC())
{
    kyReportPoint::instance()->ReportSC(type, args);
}

const char *boolText(bool b)
{
    return b ? "true" : "false";
}
} // namespace

KYMainControl::KYMainControl(QObject *parent)
    : QObject(parent)
{
}

KYMainControl::~KYMainControl()
{
    delete m_beforeClassAppraise;
    delete m_afterClassAppraise;
    m_beforeClassAppraise = nullptr;
    m_afterClassAppraise = nullptr;
    delete m_courseList;
    m_courseList = nullptr;
    delete m_loginWindow;
    m_loginWindow = nullptr;
}

void KYMainControl::initialize()
{
    m_beforeClassAppraise = new KYAppraiseWithMask(nullptr);
    // Closing the evaluation before class is what continues the entry: start() requests the class
    // information.
    connect(m_beforeClassAppraise, SIGNAL(closeAppraise()), this, SLOT(start()));
    m_beforeClassAppraise->hide();
    m_afterClassAppraise = new KYAppraiseWithMask(nullptr);
    connect(m_afterClassAppraise, SIGNAL(closeAppraise()), this, SLOT(onCloseAfterClassAppraise()));
    m_afterClassAppraise->hide();
    // Read before initializeSignal, which uses it to decide whether to end the signal session
    // first.
    m_crashStart = KyOption::settings()->getOption(QStringLiteral("DumpRecord"), QStringLiteral("IsDump"), false).toBool();

    KyNetworkRequest *network = KyNetworkRequest::instance();
    connect(network, &KyNetworkRequest::loginFinished, this, &KYMainControl::onLoginFinished);
    connect(network, &KyNetworkRequest::beforeClassAppraiseReady, this, &KYMainControl::showBeforeClassAppraiseOrStart);
    connect(network, &KyNetworkRequest::SigInitClassReturn, this, &KYMainControl::OnInitClassResult);

    initializeSignal();
    initializeVendor();
}

void KYMainControl::initializeSignal()
{
    m_signal = KySignalHandle::instance();
    connect(m_signal, &KySignalHandle::loginConflict, this, &KYMainControl::onLoginConflict);
    if (m_crashStart)
        m_signal->quit();
}

void KYMainControl::initializeVendor()
{
    KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
}

// An empty address means a normal start through the login window; otherwise the address carries
// the user and the lesson. After a crash without an address, the device check comes first.
void KYMainControl::execute(const QString &url)
{
    m_normalStart = url.isEmpty();
    if (m_crashStart) {
        report(REPORT_SC_APP_CRASHES);
        // Clears the stored mark so that the next start counts as normal. m_crashStart itself
        // stays true for this run, and onLoginFinished still depends on it.
        setNotDumped();
        if (url.isEmpty())
            onShowDetectionWindows(3);
        else
            parseAndStart(url);
    } else if (url.isEmpty()) {
        showLoginWindow();
    } else {
        parseAndStart(url);
    }
    report(REPORT_SC_APP_START);
}

void KYMainControl::setNotDumped()
{
    KyOption::settings()->setOption(QStringLiteral("DumpRecord"), QStringLiteral("IsDump"), false);
}

// Answers true once per user: the call that finds no stored true value writes one, so a second
// call returns false. Callers must keep the result if they need it again.
bool KYMainControl::checkFirstInstall()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TekoClient"), QStringLiteral("KaiYo"));
    store.beginGroup(QStringLiteral("system"));
    const bool exists = store.contains(QStringLiteral("test"));
    const bool stored = exists && store.value(QStringLiteral("test")).toBool();
    const bool firstRun = !stored;
    if (!stored) {
        store.setValue(QStringLiteral("test"), true);
        store.sync();
    }
    store.endGroup();
    return firstRun;
}

// The window and its connections are made once and reused until startNormalMain gives the window
// up; a repeated call just shows it.
void KYMainControl::showLoginWindow()
{
    if (!m_loginWindow) {
        m_loginWindow = new KyLoginWindow(nullptr);
        connect(m_loginWindow, &KyLoginWindow::sigLoginFinished, this, [this]() { startNormalMain(); });
        connect(m_loginWindow, &KyLoginWindow::sigQuit, this, &KYMainControl::onQuitApp);
        connect(m_loginWindow, &KyLoginWindow::sigRequestLogin, KyNetworkRequest::instance(),
                [](const QString &account, const QString &password, int mode, int line) {
                    KyNetworkRequest::instance()->login(account, password, mode, line);
                });
    }
    m_loginWindow->show();
}

// Fills the user and course data from the address and goes straight to the device check, with no
// login window or course list. An address that can't be parsed ends the program after a message.
void KYMainControl::parseAndStart(const QString &url)
{
    KyUserInfo *info = KyUserInfo::instance();
    if (!info->analysisParam(url)) {
        PmMessageBox::critical(nullptr, tr("error"), tr("Parameter error"), tr("OK"), QString());
        onQuitApp();
        return;
    }
    const KyLoginIfo &login = info->loginInfo;
    const KyCourseInfo &course = info->courseInfo;
    KyLog::instance()->setUserInfo(login.userId, login.userName, login.userRole, login.userNickName);
    KyLog::instance()->setRoomInfo(QString::number(course.lessonId), course.roomName,
                                   QString::number(course.startTime.isValid() ? course.startTime.toMSecsSinceEpoch() : 0),
                                   course.teacherRealName, course.studentName, course.studentGuid);
    info->loginInfo.isShowUserGuide = checkFirstInstall();
    KySignalHandle::instance()->connectServer();
    onShowDetectionWindows(1);
}

void KYMainControl::startParamMain()
{
    KySignalHandle::instance()->connectServer();
    onShowDetectionWindows(1);
}

void KYMainControl::activeWindows()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        if (!w->isVisible())
            continue;
        const QString name = QLatin1String(w->metaObject()->className());
        if (name == QLatin1String("CKYLoginDlg") || name == QLatin1String("RoomListWidget") || name == QLatin1String("MainWindow")) {
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            w->raise();
            w->activateWindow();
        }
    }
}

// Handles the answer to a login request, whether it came from the login window or from
// startDumpMain. On success it fills the user data and needs a usable id and role before going on;
// a refused answer leaves the login window open with a message.
void KYMainControl::onLoginFinished(const TekoResult &result, const QVariantMap &info, int loginMode)
{
    qDebug() << "KYMainControl::onLoginFinished result:" << boolText(result.result);
    if (!result.result) {
        if (!m_loginWindow)
            return;
        if (loginMode == 1 || loginMode == 2) {
            // In modes 1 and 2 the first failure triggers one retry without a message. That
            // disarms the flag, so a second failure shows the message and arms it again for the
            // next attempt.
            if (m_loginRetryArmed) {
                m_loginRetryArmed = false;
                m_loginWindow->retryLogin(loginMode == 1 ? VipStudent : OneStopStudent);
                return;
            }
            m_loginRetryArmed = true;
        }
        m_loginWindow->showErrorMess(result.message);
        return;
    }
    m_loginRetryArmed = true;
    KyUserInfo *user = KyUserInfo::instance();
    KyLoginIfo &login = user->loginInfo;
    // Decides which set of field names the answer uses: LoginId, LoginName and RealName, or ppid,
    // name, nickname and username.
    const bool mainApiUser = loginMode == 3 || user->businessLine != 2;
    const QString userId = info.value(mainApiUser ? QStringLiteral("LoginId") : QStringLiteral("ppid")).toString();
    if (KyUserInfo::idTooLong(userId)) {
        // An id is never cut (it names the user to the room and the service): the
        // answer is refused like a launch link with a wrong parameter.
        qWarning() << "KYMainControl::onLoginFinished user id of" << userId.size() << "characters refused";
        if (m_loginWindow)
            m_loginWindow->showErrorMess(tr("Parameter error"));
        return;
    }
    bool goOn = true;
    if (mainApiUser) {
        login.userId = userId;
        login.userName = KyUserInfo::cutName(info.value(QStringLiteral("LoginName")).toString());
        login.userNickName = KyUserInfo::cutName(info.value(QStringLiteral("RealName")).toString());
        qDebug() << "userInfo->loginInfo.userId:" << login.userId;
        qDebug() << "userInfo->loginInfo.userName:" << login.userName;
        qDebug() << "userInfo->loginInfo.userNickName:" << login.userNickName;
        // A list of role numbers; the main API sends a single number as well, which
        // counts as a list of one.
        const QVariant roleValue = info.value(QStringLiteral("LoginRole"));
        QVariantList roles;
        // A string is kept out of the list conversion and handled below as one value, so both "2"
        // and 2 become a list of one.
        if (roleValue.canConvert<QVariantList>() && roleValue.userType() != QMetaType::QString)
            roles = roleValue.toList();
        // An empty list is not wrapped as a value; it stays empty and is refused below.
        if (roles.isEmpty() && roleValue.isValid() && !roleValue.isNull()
            && roleValue.userType() != QMetaType::QVariantList)
            roles << roleValue;
        bool roleNumber = false;
        // Several roles are refused rather than the first being picked: a list of 1 and 2 leaves
        // roleNumber false. Text that isn't a number fails the same way.
        const int role = roles.size() == 1 ? roles.first().toInt(&roleNumber) : 0;
        if (roleNumber && (role == Global::Teacher || role == Global::Student || role == Global::Assistant))
            login.userRole = role;
        else
            goOn = false;
    } else {
        login.userId = userId;
        const QString name = KyUserInfo::cutName(info.value(QStringLiteral("name")).toString());
        const QString nick = KyUserInfo::cutName(info.value(QStringLiteral("nickname")).toString());
        const QString account = KyUserInfo::cutName(info.value(QStringLiteral("username")).toString());
        // Returns the first text that isn't empty, and the user id when they all are, so neither
        // name is left blank unless the id is. With username "a1", no name and nickname "Bo",
        // userNickName becomes "a1" and userName becomes "Bo".
        auto firstOf = [&login](std::initializer_list<QString> texts) {
            for (const QString &t : texts)
                if (!t.isEmpty())
                    return t;
            return login.userId;
        };
        login.userNickName = firstOf({account, name, nick});
        login.userName = firstOf({name, nick, account});
        // This kind of answer has no role lookup; 2 is the role that the evaluation steps below
        // test for.
        login.userRole = 2;
        qDebug() << (QStringList{login.userId, login.userName, login.userNickName, QString::number(login.userRole)}.join(QLatin1Char(':')));
    }
    if (goOn) {
        KyLog::instance()->setUserInfo(login.userId, login.userName, login.userRole, login.userNickName);
        ST_REPORT_SC args;
        args.loginType = 1;
        report(REPORT_SC_USER_LOGIN, args);
        // After a crash start the login may have been sent without a login window, so the course
        // list is opened directly instead of through that window's signal.
        if (m_crashStart) {
            startNormalMain(false);
        } else if (!m_signal) {
            qDebug() << "KYMainControl::onLoginFinished signal Destorying:";
            if (!m_loginWaitTimer) {
                m_loginWaitTimer = new QTimer(this);
                m_loginWaitTimer->setInterval(kLoginWaitMs);
                connect(m_loginWaitTimer, &QTimer::timeout, this, &KYMainControl::onWaitLogoutTimeout);
            }
            // Restarting from zero gives each login the full waiting time, as the timer object is
            // reused.
            m_loginWaitTicks = 0;
            m_loginWaitTimer->start();
        } else {
            // The login window finishes its own part first; startNormalMain follows when it emits
            // sigLoginFinished.
            if (m_loginWindow)
                m_loginWindow->requestLoginFinished();
        }
    } else {
        // Without exactly one known role the account cannot enter any lesson.
        qWarning() << "KYMainControl::onLoginFinished no usable LoginRole";
        if (m_loginWindow)
            m_loginWindow->showErrorMess(tr("This account has no usable role, please contact the head teacher"));
    }
}

// Polls for the signal handle and goes on at tick 50 even without one, so the user isn't held at
// the login forever.
void KYMainControl::onWaitLogoutTimeout()
{
    ++m_loginWaitTicks;
    if (m_loginWaitTicks < kLoginWaitTicks && !m_signal)
        return;
    qDebug() << "KYMainControl::onWaitLogoutTimeout count:" << m_loginWaitTicks;
    m_loginWaitTimer->stop();
    if (m_loginWindow)
        m_loginWindow->requestLoginFinished();
}

// Replaces the login window with a new course list. The parameter has no effect.
void KYMainControl::startNormalMain(bool signalLogin)
{
    Q_UNUSED(signalLogin)
    if (m_loginWindow) {
        // This can run inside a signal of the login window, so the window must outlive the current
        // call.
        m_loginWindow->deleteLater();
        m_loginWindow = nullptr;
    }
    const KyUserInfo *user = KyUserInfo::instance();
    m_courseList = new KyCourseListWidget(user->loginInfo.userRole == 1, nullptr);
    m_courseList->setTitleVersion(user->clientVersion);
    m_courseList->getPageRoomList(1);
    connect(m_courseList, &KyCourseListWidget::help, this, &KYMainControl::onHelp);
    connect(m_courseList, &QDialog::accepted, this, &KYMainControl::onEnterRoom);
    connect(m_courseList, &QDialog::rejected, this, &KYMainControl::onRoomListReturnLogin);
    connect(m_courseList, &KyCourseListWidget::detectionClicked, this, [this]() { onShowDetectionWindows(2); });
    KyUserInfo::instance()->loginInfo.isShowUserGuide = checkFirstInstall();
    // On a first run the list is created but stays hidden; closing the device check shows it.
    if (KyUserInfo::instance()->loginInfo.isShowUserGuide) {
        onShowDetectionWindows(0);
    } else {
        m_courseList->show();
    }
}

// Logs in again with the remembered account, if there is one, without showing a login window. The
// answer arrives in onLoginFinished.
void KYMainControl::startDumpMain()
{
    LoginInfo remembered;
    if (hasLoginInfo(remembered)) {
        KyNetworkRequest::instance()->login(remembered.account, remembered.password, remembered.mode, 1);
        return;
    }
    showLoginWindow();
}

void KYMainControl::onShowDetectionWindows(int type)
{
    // One check window exists at a time. While it is open, a new request brings back that window
    // and its original type stays in force, whatever type was asked for.
    if (m_detectionWindow) {
        m_detectionWindow->show();
        return;
    }
    QWidget *parent = nullptr;
    // A check asked for by the user belongs to the course list or, without one, to the classroom.
    // The other types are steps of the flow and have no parent.
    if (type == DetectionOnRequest) {
        parent = m_courseList;
        if (!parent)
            parent = m_mainWindow;
    }
    // The camera is part of the check for room type 1 alone.
    const bool withCamera = KyUserInfo::instance()->courseInfo.roomType == 1;
    m_detectionWindow = new KyDetectionWindow(DetectionType(type), withCamera, parent);
    connect(m_detectionWindow, &KyDetectionWindow::sigCloseWindows, this, &KYMainControl::onCloseDetectionWindows);
    m_detectionWindow->show();
}

// The type the window was opened with selects the next step, so this is where the flow resumes
// after a device check. A call with no window open does nothing, which lets the classroom ask for
// closing at will.
void KYMainControl::onCloseDetectionWindows(bool bQuit)
{
    if (!m_detectionWindow)
        return;
    // Read while the pointer is still set; the member is cleared before the next step so that step
    // can open a new window.
    const int type = m_detectionWindow->detectionType();
    // The window may be the sender of the closing signal.
    m_detectionWindow->deleteLater();
    m_detectionWindow = nullptr;
    if (bQuit) {
        onQuitApp();
        return;
    }
    switch (type) {
    case DetectionAfterCrash: startDumpMain(); break;
    case DetectionBeforeClass: callBeforeClassAppraiseOrStart(); break;
    case DetectionFirstRun:
        if (m_courseList)
            m_courseList->show();
        break;
    // For other types the user simply returns to the window underneath.
    default: break;
    }
}

void KYMainControl::onEnterRoom()
{
    if (m_courseList) {
        // The list is the sender of accepted().
        m_courseList->deleteLater();
        m_courseList = nullptr;
    }
    // Started before the device check, so the login to the signal service can proceed while the
    // user tests devices; verifySignalLogin checks it later.
    KySignalHandle::instance()->connectServer();
    onShowDetectionWindows(1);
}

// Roles other than 2 skip the evaluation. For role 2, the server's answer and an 8 second timer
// race, and whichever comes first moves the entry on.
void KYMainControl::callBeforeClassAppraiseOrStart()
{
    KyUserInfo *user = KyUserInfo::instance();
    if (user->loginInfo.userRole != 2) {
        requestClassInfo();
        return;
    }
    KyOption *settings = KyOption::settings();
    // The stored submission counts only for the room it was made in: a mark saved for room 7 is
    // ignored when entering room 8.
    if (settings->isExistKey(QStringLiteral("StudentAppraise"), QStringLiteral("isSubmit"))
        && settings->getOption(QStringLiteral("StudentAppraise"), QStringLiteral("roomId")).toInt() == user->courseInfo.roomId) {
        user->courseInfo.isStudentHasAppraise = settings->getOption(QStringLiteral("StudentAppraise"), QStringLiteral("isSubmit")).toBool();
    }
    if (!m_appraiseGuardTimer) {
        m_appraiseGuardTimer = new QTimer(this);
        m_appraiseGuardTimer->setSingleShot(true);
        m_appraiseGuardTimer->setInterval(kAppraiseGuardMs);
        connect(m_appraiseGuardTimer, &QTimer::timeout, this, &KYMainControl::onBeforeClassAppraiseTimeout);
    }
    // Must be reset for each entry; a time-out from an earlier one would otherwise make
    // showBeforeClassAppraiseOrStart drop the new answer.
    m_appraiseTimedOut = false;
    m_appraiseGuardTimer->start();
    KyNetworkRequest::instance()->getErpParameter();
}

void KYMainControl::onBeforeClassAppraiseTimeout()
{
    // Marks a later answer as stale. Without this the evaluation could still open, or the class
    // information be requested a second time.
    m_appraiseTimedOut = true;
    requestClassInfo();
}

void KYMainControl::showBeforeClassAppraiseOrStart(bool showAppraise, const QVariantMap &lastInfo)
{
    if (m_appraiseTimedOut)
        return;
    // Stopped before the evaluation opens, so the user may take longer than 8 seconds over it.
    if (m_appraiseGuardTimer)
        m_appraiseGuardTimer->stop();
    if (!showAppraise) {
        requestClassInfo();
        return;
    }
    if (!webPagesCanShow())
        return;
    m_beforeClassAppraise->addAppraiseView(false, lastInfo.value(QStringLiteral("AppraiseUrl")).toString(),
                                           lastInfo.value(QStringLiteral("LessonType")).toInt());
    m_beforeClassAppraise->show();
}

void KYMainControl::start()
{
    requestClassInfo();
}

// Opens the period in which class information answers are accepted. m_enteringRoom stays true
// until the user gives up or leaves the classroom.
void KYMainControl::requestClassInfo()
{
    KyNetworkRequest::instance()->InitClassInfo();
    m_classInfoAnswered = false;
    m_enteringRoom = true;
    // If nothing has arrived after 3 seconds, the request is sent once more and the wait window
    // appears. A quick answer, good or bad, cancels both.
    QTimer::singleShot(kClassInfoRepeatMs, this, [this]() {
        if (m_classInfoAnswered)
            return;
        KyNetworkRequest::instance()->InitClassInfo();
        showWaitWindow();
    });
}

void KYMainControl::showWaitWindow()
{
    if (!m_waitWindow) {
        m_waitWindow = new KyEnterRoomWaitWindow(nullptr);
        // Queued, because onRoomVerifyFailed deletes this window, which is the sender.
        connect(m_waitWindow, &KyEnterRoomWaitWindow::sigRoomVerifyFailed, this, &KYMainControl::onRoomVerifyFailed,
                Qt::QueuedConnection);
        connect(m_waitWindow, &KyEnterRoomWaitWindow::sigRoomVerifyRetry, this, &KYMainControl::onRoomVerifyRetry,
                Qt::QueuedConnection);
    }
    m_waitWindow->show();
}

void KYMainControl::OnInitClassResult(bool bRet)
{
    // Every class-information request ends, answered or failed by its time-out, so a
    // request of an entry the user gave up, or a repeated one whose twin already let
    // the user in, still reports: that changes nothing.
    if (!m_enteringRoom || (!bRet && m_mainWindow)) {
        qDebug() << "class information" << (bRet ? "answer" : "failure") << "after the entry ended: ignored";
        return;
    }
    // Set for failures too, so the pending 3 second check doesn't repeat the request.
    m_classInfoAnswered = true;
    if (bRet) {
        if (m_waitWindow)
            m_waitWindow->hide();
        enterClassroom();
        return;
    }
    // Called first because it creates the window when needed; the pointer may still be null here.
    showWaitWindow();
    m_waitWindow->showMess(tr("There is something unexpected about connecting to the server. Please quit and re enter the classroom"));
    m_waitWindow->show();
    qDebug() << "OnInitClassResult error!";
}

void KYMainControl::onRoomVerifyRetry()
{
    KyNetworkRequest::instance()->InitClassInfo();
}

// Ends an entry the user gave up. A start by address quits the program, while a normal start goes
// back to a fresh course list.
void KYMainControl::onRoomVerifyFailed()
{
    // From here on, answers to requests still under way are ignored by OnInitClassResult.
    m_enteringRoom = false;
    delete m_waitWindow;
    m_waitWindow = nullptr;
    if (!m_normalStart) {
        onQuitApp();
        return;
    }
    // With a login window present the user already has a place to continue, so no list is built.
    if (m_loginWindow)
        return;
    delete m_courseList;
    m_courseList = nullptr;
    if (m_mainWindow) {
        m_mainWindow->disConnects();
        m_mainWindow->deleteLater();
    }
    m_mainWindow = nullptr;
    startNormalMain(false);
}

void KYMainControl::onShowEnterRoomWindow()
{
    delete m_waitWindow;
    m_waitWindow = nullptr;
    enterClassroom();
}

void KYMainControl::onRoomVerifyResult(bool bResult, const QString &errorInfo)
{
    Q_UNUSED(bResult)
    Q_UNUSED(errorInfo)
    onShowEnterRoomWindow();
}

// The classroom and the evaluation pages are web pages: a program whose embedded
// browser cannot start says so and ends instead of vanishing at the first page.
bool KYMainControl::webPagesCanShow()
{
    // An empty text means the engine can start; otherwise the text is the message shown to the
    // user.
    const QString problem = KyWebView::engineStartProblem();
    if (problem.isEmpty())
        return true;
    qCritical().noquote() << "web engine cannot start:" << problem;
    PmMessageBox::critical(nullptr, tr("error"), problem, tr("OK"), QString());
    onQuitApp();
    return false;
}

// Creates the classroom window on first entry, then shows it, starts its device check and joins
// the signal group. If the window already exists it is shown again and not connected twice.
void KYMainControl::enterClassroom()
{
    if (!m_mainWindow && !webPagesCanShow())
        return;
    if (m_mainWindow) {
        qDebug() << "Main Window start a second time, should be avoided.";
    } else {
        // Allows the way out to run again; it was left true by the previous lesson, and
        // leavingMainWindow would otherwise return at once.
        m_leaving = false;
        m_mainWindow = new KyMainWindow(m_signal, KyUserInfo::instance()->clientVersion, nullptr);
        KyMainWindow *w = m_mainWindow;
        connect(w, &KyMainWindow::detectButtonClicked, this, [this] { onShowDetectionWindows(); });
        connect(w, &KyMainWindow::help, this, &KYMainControl::onHelp);
        connect(w, &KyMainWindow::showStudentAppraise, this, &KYMainControl::onShowStudentAppraise);
        connect(w, &KyMainWindow::leaving, this, &KYMainControl::leavingMainWindow);
        connect(w, &KyMainWindow::sigCloseDetectionWindows, this, [this] { onCloseDetectionWindows(); });
        connect(w, &KyMainWindow::signaluploadlog, this, &KYMainControl::OnUploadlog);
    }
    m_mainWindow->showAndActivate();
    m_mainWindow->onCheckDevice();
    // Comes after the window is shown, since it can take several seconds and may need the window
    // to report a failure.
    verifySignalLogin();
    report(REPORT_SC_ENTER_ROOM);
    reportLog(ReportLogEnterRoom);
}

// Waits in a loop for the login begun by connectServer and stops as soon as it succeeds. The state
// is tested again after the loop, so a login during the last pause still counts.
void KYMainControl::verifySignalLogin()
{
    KySignalHandle *signal = KySignalHandle::instance();
    for (int i = 0; i < kSignalLoginWaits && !signal->isLogin(); ++i)
        KyOption::mSleep(kSignalLoginWaitMs);
    if (signal->isLogin())
        signal->joinGroup(QString());
    else if (m_mainWindow)
        m_mainWindow->signalNotLogin();
}

// ---- leaving, quitting, help and the log upload tool ------------------------------

void KYMainControl::leavingMainWindow()
{
    // The window may ask more than once (a stop road and a box button); the way out
    // runs once.
    if (m_leaving)
        return;
    // Stays true until enterClassroom creates the next window.
    m_leaving = true;
    if (m_mainWindow)
        m_mainWindow->disConnects();
    // The rest of the way out runs a second later from the event loop, outside the window's own
    // signal.
    QTimer::singleShot(kLeaveDelayMs, this, &KYMainControl::leaveSequence);
}

void KYMainControl::leaveSequence()
{
    // Deleted later: a slot of the window may still be on the stack below us.
    if (m_mainWindow)
        m_mainWindow->deleteLater();
    m_mainWindow = nullptr;
    // Late class information must not open the classroom again once the user has left.
    m_enteringRoom = false;
    KySignalHandle *signal = KySignalHandle::instance();
    signal->clearUserList();
    // The group is left before the signal session itself is ended.
    signal->exiGroup(QString(), KyUserInfo::instance()->loginInfo.userId);
    signal->quit();
    // The evaluation runs as a modal dialog, so the login window or the quit below waits until the
    // user closes it.
    if (KyUserInfo::instance()->loginInfo.userRole == 2)
        onShowStudentAppraise();
    if (m_normalStart) {
        showLoginWindow();
        report(REPORT_SC_USER_QUIT);
        report(REPORT_SC_LEAVE_ROOM);
    } else {
        onQuitApp();
    }
}

// Shows the evaluation after class if the dialog allows it for the lesson's end time, none was
// submitted yet and there is an address to load. Otherwise it just logs which condition failed.
void KYMainControl::onShowStudentAppraise()
{
    const KyCourseInfo &course = KyUserInfo::instance()->courseInfo;
    qDebug() << "m_afterClassAppraise" << m_afterClassAppraise;
    qDebug() << "userInfo->courseInfo.isStudentHasAppraise:" << boolText(course.isStudentHasAppraise);
    qDebug() << "userInfo->courseInfo.studentAppraiseUrl:" << course.studentAppraiseUrl;
    const bool canShow = m_afterClassAppraise && m_afterClassAppraise->canShow(course.endTime);
    if (canShow && !course.isStudentHasAppraise && !course.studentAppraiseUrl.isEmpty()) {
        m_afterClassAppraise->addAppraiseView(true, course.studentAppraiseUrl, 0);
        m_afterClassAppraise->raise();
        // Blocks until onCloseAfterClassAppraise accepts the dialog or it is closed in another
        // way.
        m_afterClassAppraise->exec();
        return;
    }
    qDebug() << "test appraise after class:" << boolText(canShow) << boolText(course.isStudentHasAppraise)
             << boolText(course.studentAppraiseUrl.isEmpty());
}

// Records the evaluation as submitted, in memory for this run and in the settings together with
// the room, where callBeforeClassAppraiseOrStart reads it on the next entry.
void KYMainControl::onCloseAfterClassAppraise()
{
    KyUserInfo *user = KyUserInfo::instance();
    user->courseInfo.isStudentHasAppraise = true;
    KyOption::settings()->setOption(QStringLiteral("StudentAppraise"), QStringLiteral("isSubmit"), true);
    KyOption::settings()->setOption(QStringLiteral("StudentAppraise"), QStringLiteral("roomId"), user->courseInfo.roomId);
    // Ends the exec() in onShowStudentAppraise, which lets the way out continue.
    if (m_afterClassAppraise)
        m_afterClassAppraise->accept();
}

// The classroom handles the conflict itself unless it is already leaving. Otherwise, a user at the
// course list gets a message and returns to the login; with a login window present nothing needs
// doing.
void KYMainControl::onLoginConflict()
{
    qDebug() << "******PmMainControl::onLoginConflict";
    if (m_mainWindow && !m_mainWindow->isleaving()) {
        m_mainWindow->handleLoginConflict();
        return;
    }
    bool loginShown = false;
    loginShown = m_loginWindow != nullptr;
    if (m_courseList && !loginShown) {
        KYSelectMsgBox *box = new KYSelectMsgBox(m_courseList);
        box->setMessage(tr("Your account is being used"));
        box->setLeftBtText(tr("OK"));
        // One button and no close box leave the way through OK, which leads to the login window.
        box->showLeftBtOnly();
        box->hideCloseBt();
        connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KYMainControl::onRoomListReturnLogin);
        box->exec();
    }
}

void KYMainControl::onRoomListReturnLogin()
{
    if (m_courseList) {
        // The list (or the box inside it) may be the sender.
        m_courseList->deleteLater();
        m_courseList = nullptr;
    }
    showLoginWindow();
}

// Releases the media first, then asks for the end of the program. The quit signal leads to
// QCoreApplication::exit, which only tells the event loop to stop, so the log upload and the
// report after it still run.
void KYMainControl::onQuitApp()
{
    Vendor *vendor = KyVendorManager::instance()->curVendor;
    if (vendor && vendor->mediaManager())
        vendor->mediaManager()->releaseMedia();
    emit quit();
    reportLog(ReportLogQuit);
    report(REPORT_SC_APP_QUIT);
}

void KYMainControl::OnUploadlog()
{
    reportLog(ReportLogUserUpload);
}

// Builds the upload tool's arguments, which are identified by position: inserting or moving one
// changes what the tool receives, and reportLog also relies on the address being at index 8. Four
// logs are passed as bare file names, while the vendor log is passed as the log object returns it.
QStringList KYMainControl::logUploadArguments(ReportLogType type)
{
    const KyUserInfo *user = KyUserInfo::instance();
    KyLog *log = KyLog::instance();
    // Stays empty without a vendor or with one that is neither 1 nor 2; the argument is still
    // passed, so the count doesn't change.
    QString vendorLog;
    Vendor *vendor = KyVendorManager::instance()->curVendor;
    if (vendor) {
        const int name = vendor->vendorName();
        if (name == 2)
            vendorLog = log->GetAgoraLogFilePath();
        else if (name == 1)
            vendorLog = log->GetUcloudLogFilePath();
    }
    return {
        QString::number(int(type)),
        QString::number(user->courseInfo.roomId),
        QString::number(user->courseInfo.lessonId),
        QString::number(user->loginInfo.userRole),
        QFileInfo(log->getFilePath()).fileName(),
        QFileInfo(log->getSdkFilePath()).fileName(),
        QFileInfo(log->getSdkErrorPath()).fileName(),
        QFileInfo(log->getHttpPath()).fileName(),
        KyServerAddress::instance()->TekoUplogUrl,
        vendorLog,
    };
}

void KYMainControl::reportLog(ReportLogType type)
{
    qDebug() << "===================reportLog====================:" << int(type);
    const QStringList args = logUploadArguments(type);
    // A copy for the log, numbered from 1, so the address at index 8 appears as "9:". The tool
    // itself gets the unchanged arguments.
    QStringList labelled;
    for (int i = 0; i < args.size(); ++i) {
        // The upload address is logged without any user information it may carry.
        const QString shown = i == 8 ? QUrl(args.at(i)).toString(QUrl::RemoveUserInfo) : args.at(i);
        labelled << QStringLiteral("%1:%2").arg(i + 1).arg(shown);
    }
    qDebug() << labelled.join(QLatin1Char(' '));
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/KyLogUpLoad");
    qDebug() << "strExecPath:" << program;
    // Detached, so the upload can outlive the client when it is started while quitting.
    const bool started = QProcess::startDetached(program, args);
    qDebug() << "QProcess::startDetached(KyLogUpLoad):" << boolText(started);
}

void KYMainControl::onHelp()
{
    // Tolerant parsing lets Qt correct common mistakes in the configured address, such as
    // unescaped spaces.
    QDesktopServices::openUrl(QUrl(KyServerAddress::instance()->help, QUrl::TolerantMode));
}
