/*
 * Runs the client's start-up in two parts: the constructor does the synchronous steps and starts
 * the update check, and the rest follows from signals. When the check reports nothing to install,
 * the flow controller is created and a short timer fills the splash bar. The last tick removes the
 * splash and hands the open address to the controller. The log step comes first because it also
 * sets the client version that the update request sends.
 */
#include "kylaunch.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>

#include "kyclientlanguage.h"
#include "kymaincontrol.h"
#include "kyotherinstances.h"
#include "kyupdatemanager.h"
#include "qtsingleapplication.h"

#include "kylog.h"
#include "kynetworkrequest.h"
#include "kyoption.h"
#include "kyuserinfo.h"
#include "uicommon/kysplashscreen.h"
#include "webview/kywebview.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

namespace {
// Ticks of the one-second timer before the hand-over, so the splash stays about three seconds
// after the controller is ready.
const int kWaitTicks = 3;

// Returns an empty string and sets *ok to false when the resource can't be opened. The text ends
// at the first zero byte, if there is one.
QString readUtf8Resource(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return QString();
    QByteArray data = file.readAll();
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    return QString::fromUtf8(data);
}
} // namespace

KYLaunch::KYLaunch(QtSingleApplication *application, const QString &openUrl)
    : m_application(application)
    , m_openUrl(openUrl)
{
    initializeLog();
    initializeTranslator();
    initializeStyleSheet();
    initializeApp();

    m_splash = new KySplashScreen;
    m_splash->show();

    KyNetworkRequest::instance()->getAppConfig();
    setProgress(5);
    closeOtherApp();
    setProgress(10);
    getToken();
    setProgress(30);

    m_updateManager = new KYUpdateManager;
    // Queued, because the slot deletes the update manager that sends this signal; by then the
    // emitting call has returned.
    connect(m_updateManager, &KYUpdateManager::sigCheckUpdateFinished, this, &KYLaunch::onCheckUpdateFinished,
            Qt::QueuedConnection);
    m_updateManager->startCheckUpdate();
    KyNetworkRequest::instance()->checkUpdate(KyUserInfo::instance()->clientVersion);
    setProgress(40);
}

KYLaunch::~KYLaunch()
{
    qDebug() << "~KYLaunch#########begin#########";
    delete m_splash;
    m_splash = nullptr;
    delete m_mainControl;
    m_mainControl = nullptr;
    delete m_waitTimer;
    m_waitTimer = nullptr;
    delete m_updateManager;
    m_updateManager = nullptr;
    releaseBrowserView();
    qDebug() << "~KYLaunch#########end#########";
}

// Uses the version from the settings when the key exists and the built-in one otherwise.
void KYLaunch::initializeLog()
{
    KyOption *settings = KyOption::settings();
    QString version = QStringLiteral("3.2.0");
    if (settings->isExistKey(QStringLiteral("version"), QStringLiteral("version")))
        version = settings->getOption(QStringLiteral("version"), QStringLiteral("version")).toString();
    KyUserInfo::instance()->clientVersion = version;
    KyLog::instance()->initializeLog(version);
    qDebug() << "client version " << version;
}

void KYLaunch::initializeTranslator()
{
    kyInstallClientLanguage(m_application,
                            QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/translations"));
}

// The small-screen rules are appended rather than replacing the normal ones, so on equal
// specificity they win. A width of exactly 1280 still gets them.
QString KYLaunch::styleSheetText(int availableWidth)
{
    bool ok = false;
    QString text = readUtf8Resource(QStringLiteral(":/qss/kyclient.qss"), &ok);
    if (!ok)
        qDebug() << "normal style sheet!Open Failed.";
    if (availableWidth <= 1280) {
        const QString small = readUtf8Resource(QStringLiteral(":/qss/kyclient_1280.qss"), &ok);
        if (!ok)
            qDebug() << "1280 style sheet!Open Failed.";
        text += small;
    }
    return text;
}

void KYLaunch::initializeStyleSheet()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Without a screen the width is 0, which also selects the small-screen rules.
    const int width = screens.isEmpty() ? 0 : screens.first()->availableGeometry().width();
    m_application->setStyleSheet(styleSheetText(width));
}

void KYLaunch::initializeApp()
{
    QCoreApplication::setOrganizationName(QStringLiteral("KaiYo"));
    QCoreApplication::setOrganizationDomain(KyOption::settings()->getOption(
        QStringLiteral("version"), QStringLiteral("organizationDomain"), QStringLiteral("teko.example.invalid")).toString());
    QCoreApplication::setApplicationName(QStringLiteral("TekoClient"));
    // Start-up and the flow between windows have moments with no visible window; Qt would
    // otherwise end the program there. Quitting goes through quitApplication instead.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    const QString appDir = QCoreApplication::applicationDirPath();
    QDir::setCurrent(appDir);
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    // Removing and adding the path again moves Qt's plugin folder to the front; the application
    // folder is then put before it, so plugins beside the program are found first.
    QCoreApplication::removeLibraryPath(plugins);
    QCoreApplication::addLibraryPath(plugins);
    QStringList paths = QCoreApplication::libraryPaths();
    paths.removeAll(appDir);
    paths.prepend(appDir);
    QCoreApplication::setLibraryPaths(paths);
}

void KYLaunch::closeOtherApp()
{
    const qint64 ownPid = qint64(::getpid());
    const QList<qint64> others = otherInstances(ownPid);
    qDebug() << "mac exit process" << others << ownPid;
    for (const qint64 pid : others) {
        // kill() with 0 or a negative number addresses process groups, not one process, so such
        // values must not get through.
        if (pid == ownPid || pid <= 0)
            continue;
        // SIGKILL can't be caught: the other copy ends without saving or cleaning up.
        if (::kill(pid_t(pid), SIGKILL) == 0)
            qDebug() << "kill process Success" << pid;
        else
            qDebug() << "kill process failed" << pid << errno;
    }
}

void KYLaunch::getToken()
{
    KyNetworkRequest::instance()->getToken();
}

void KYLaunch::setProgress(int value)
{
    qDebug() << "launch percentage " << value;
    if (m_splash)
        m_splash->setProgressValue(value);
}

void KYLaunch::quitApplication()
{
    qDebug() << "quitApplication";
    QCoreApplication::exit(0);
}

// Has three outcomes: quit, stay with the splash hidden while the update manager lives on, or drop
// the manager and go on to the controller and the waiting timer.
void KYLaunch::onCheckUpdateFinished(bool bUpdate, bool bQuit)
{
    setProgress(50);
    if (bQuit) {
        quitApplication();
        return;
    }
    if (bUpdate) {
        if (m_splash)
            m_splash->hide();
        return;
    }
    delete m_updateManager;
    m_updateManager = nullptr;
    if (m_splash)
        m_splash->show();
    setProgress(60);
    if (!m_mainControl) {
        m_mainControl = new KYMainControl(nullptr);
        connect(m_mainControl, &KYMainControl::quit, this, &KYLaunch::quitApplication);
        m_mainControl->initialize();
    }
    setProgress(80);
    if (!m_waitTimer) {
        m_waitTimer = new QTimer;
        m_waitTimer->setInterval(1000);
        connect(m_waitTimer, &QTimer::timeout, this, &KYLaunch::onWaitTimeout);
    }
    m_tickCount = 0;
    m_waitTimer->start();
}

void KYLaunch::onWaitTimeout()
{
    ++m_tickCount;
    // Gives 86, 92 and 98 for the three ticks.
    setProgress(80 + 6 * m_tickCount);
    if (m_tickCount < kWaitTicks)
        return;
    delete m_splash;
    m_splash = nullptr;
    m_waitTimer->stop();
    // The timer is the sender of the running slot, so it is deleted later, not here.
    m_waitTimer->deleteLater();
    m_waitTimer = nullptr;
    startApplication();
}

void KYLaunch::startApplication()
{
    // Asks the application again, so the address it holds now replaces the one passed to the
    // constructor.
    if (m_application)
        m_openUrl = m_application->getOpenUrl();
    if (m_mainControl)
        m_mainControl->execute(m_openUrl);
}
