#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "tekoresult.h"

class KYAppraiseWithMask;
class KyCourseListWidget;
class KyDetectionWindow;
class KyEnterRoomWaitWindow;
class KyLoginWindow;
class KyMainWindow;
class KySignalHandle;
class QTimer;

// Upload type handed to the log upload tool.
enum ReportLogType {
    ReportLogEnterRoom = 0,
    ReportLogUserUpload = 1,
    ReportLogQuit = 2,
};

// The flow of the lobby: login, course list, detection, the evaluation before and
// after class, the class information, the classroom and the way out. It alone
// creates and deletes the top-level windows of that road.
class KYMainControl : public QObject
{
    Q_OBJECT
public:
    explicit KYMainControl(QObject *parent = nullptr);
    ~KYMainControl() override;

    void initialize();
    void execute(const QString &url);
    bool checkFirstInstall();
    void setNotDumped();
    void showLoginWindow();
    void parseAndStart(const QString &url);
    void enterClassroom();
    bool webPagesCanShow();
    void verifySignalLogin();
    void initializeSignal();
    void initializeVendor();
    void startParamMain();
    void reportLog(ReportLogType type);

    // The ten arguments of the log upload tool for an upload type.
    static QStringList logUploadArguments(ReportLogType type);

    KyLoginWindow *loginWindow() const { return m_loginWindow; }
    KyMainWindow *mainWindow() const { return m_mainWindow; }
    KyCourseListWidget *courseList() const { return m_courseList; }
    KyDetectionWindow *detectionWindow() const { return m_detectionWindow; }
    KyEnterRoomWaitWindow *waitWindow() const { return m_waitWindow; }

signals:
    void signalServiceInitialized();
    void quit();

public slots:
    void activeWindows();
    void startNormalMain(bool signalLogin = true);
    void startDumpMain();
    void onQuitApp();
    void onEnterRoom();
    void onRoomListReturnLogin();
    void onLoginConflict();
    void onLoginFinished(const TekoResult &result, const QVariantMap &info, int loginMode);
    void onShowStudentAppraise();
    void onCloseAfterClassAppraise();
    void callBeforeClassAppraiseOrStart();
    void showBeforeClassAppraiseOrStart(bool showAppraise = false, const QVariantMap &lastInfo = QVariantMap());
    void start();
    void leavingMainWindow();
    void onWaitLogoutTimeout();
    void onBeforeClassAppraiseTimeout();
    void onShowDetectionWindows(int type = 2);
    void onCloseDetectionWindows(bool bQuit = false);
    void onHelp();
    void onShowEnterRoomWindow();
    void onRoomVerifyResult(bool bResult, const QString &errorInfo);
    void onRoomVerifyFailed();
    void onRoomVerifyRetry();
    void OnUploadlog();
    void OnInitClassResult(bool bRet);

private:
    void requestClassInfo();
    void showWaitWindow();
    void leaveSequence();

    bool m_normalStart = false;
    bool m_crashStart = false;
    KyMainWindow *m_mainWindow = nullptr;
    bool m_leaving = false;
    KYAppraiseWithMask *m_beforeClassAppraise = nullptr;
    KYAppraiseWithMask *m_afterClassAppraise = nullptr;
    KyCourseListWidget *m_courseList = nullptr;
    KySignalHandle *m_signal = nullptr;
    QTimer *m_loginWaitTimer = nullptr;
    QTimer *m_appraiseGuardTimer = nullptr;
    int m_loginWaitTicks = 0;
    bool m_appraiseTimedOut = false;
    KyLoginWindow *m_loginWindow = nullptr;
    bool m_loginRetryArmed = true;
    KyDetectionWindow *m_detectionWindow = nullptr;
    KyEnterRoomWaitWindow *m_waitWindow = nullptr;
    bool m_classInfoAnswered = false;
    // From the class-information request until the user gives the entry up or leaves
    // the classroom.
    bool m_enteringRoom = false;
};
