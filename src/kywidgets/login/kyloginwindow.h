#pragma once

#include "kylogininfo.h"
#include "kywidgets_export.h"
#include "uicommon/kybasewindow.h"

#include <QMap>
#include <QRect>

class KyAnimationButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMovie;
class QPropertyAnimation;
class QPushButton;
class QRadioButton;

// The login window: business line tabs, the student kind, account and password with
// a remember box. It never talks to the server itself: a login goes out as
// sigRequestLogin and the answer comes back through showErrorMess, retryLogin or
// requestLoginFinished.
class KYWIDGETS_EXPORT KyLoginWindow : public KyBaseWindow
{
    Q_OBJECT
public:
    explicit KyLoginWindow(QWidget *parent = nullptr);
    ~KyLoginWindow() override;

    void setCurrentMode(LoginMode mode, int line);
    void showErrorMess(const QString &text);
    void retryLogin(LoginMode mode);
    void requestLoginFinished();
    void SetBtnstatus(bool line1);

signals:
    void sigQuit();
    void sigRequestLogin(QString account, QString password, int loginMode, int loginType);
    void sigLoginFinished();

protected slots:
    void onHelpClicked();
    void onCloseWindow() override;
    void onPeekClicked();
    void onForgetPasswordClicked();
    void onCommonLoginClicked();
    void onVIPLoginClicked();
    void onSwitchBtClicked();
    void onLoginBtClicked();
    void onEditUserTextChanged(QString text);
    void onEditPasswordTextChanged(QString text);
    void OnLiuxue();
    void OnKaoyan();

private:
    void initialize();
    void saveLoginToSettings();
    void buildWidgets();
    // Line 1 or 2 for the tables and the request: a window without a chosen line
    // acts as the line-1 view it shows.
    int currentLine() const;
    int currentMode() const;
    LoginInfo &currentRow();
    void refreshRowFromFields();
    void showRow(const LoginInfo &info);
    void runPaneAnimation(int fromOffsetY);
    void updatePasswordHelp();
    void updateLoginButton();
    void onClosingFrame(int frame);
    void onRememberClicked(bool checked);
    // Whether the secure credential store answers; asked once per window.
    bool credentialStoreUsable();
    // Unticks the remember box, telling the user once that no password can be kept.
    void refuseRemember();

    int m_iloginType = 0;
    int m_curLoginMode = OneStopStudent;
    int m_curLoginMode_2 = VipStudent;
    QMap<int, LoginInfo> m_lineOneLogins;
    QMap<int, LoginInfo> m_lineTwoLogins;
    QRect m_inputRestGeometry;
    QPropertyAnimation *m_paneAnimation = nullptr;
    QMovie *m_movie = nullptr;
    bool m_cleaningPassword = false;
    bool m_finishedEmitted = false;
    bool m_closing = false;
    int m_storeUsable = -1; // -1 not asked yet, 0 no, 1 yes
    bool m_storeWarned = false;

    QPushButton *m_helpButton = nullptr;
    QWidget *m_tabPane = nullptr;
    QPushButton *m_lineOneTab = nullptr;
    QPushButton *m_lineTwoTab = nullptr;
    QWidget *m_studentKindPane = nullptr;
    QRadioButton *m_oneStopRadio = nullptr;
    QRadioButton *m_vipRadio = nullptr;
    QButtonGroup *m_radioGroup = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_inputPane = nullptr;
    QLineEdit *m_accountEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QPushButton *m_peekButton = nullptr;
    KyAnimationButton *m_loginButton = nullptr;
    QWidget *m_loadingPane = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QCheckBox *m_rememberBox = nullptr;
    QPushButton *m_forgetButton = nullptr;
    QLabel *m_headTeacherLabel = nullptr;
    KyAnimationButton *m_switchButton = nullptr;
};
