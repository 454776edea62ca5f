#pragma once

#include <QObject>
#include <QString>

class KYMainControl;
class KYUpdateManager;
class KySplashScreen;
class QtSingleApplication;
class QTimer;

// Start-up of the client: logging, translations, style sheet, identity, the splash
// screen, the other running copies, the token and the update check, then the hand
// over to the flow controller.
class KYLaunch : public QObject
{
    Q_OBJECT
public:
    KYLaunch(QtSingleApplication *application, const QString &openUrl);
    ~KYLaunch() override;

    void setProgress(int value);
    void startApplication();
    void getToken();

    // The application style sheet for a first screen of the given available width.
    static QString styleSheetText(int availableWidth);

private slots:
    void quitApplication();
    void onWaitTimeout();
    void onCheckUpdateFinished(bool bUpdate, bool bQuit);

private:
    void initializeLog();
    void initializeTranslator();
    void initializeStyleSheet();
    void initializeApp();
    void closeOtherApp();

    KySplashScreen *m_splash = nullptr;
    QtSingleApplication *m_application = nullptr;
    KYMainControl *m_mainControl = nullptr;
    QString m_openUrl;
    QTimer *m_waitTimer = nullptr;
    int m_tickCount = 0;
    KYUpdateManager *m_updateManager = nullptr;
};
