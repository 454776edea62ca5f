// The login window: what it shows for the remembered logins, its input rules, the
// request it emits (also through the real API client to the service double), the
// save after a successful login and its closing animation.
#include "login/kylogininfo.h"
#include "login/kyloginwindow.h"

#include "keyringsession.h"
#include "kytest.h"
#include "servicedouble.h"

#include <kylog.h>
#include <kynetworkrequest.h>
#include <kyoption.h>
#include <kyuserinfo.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>

namespace {
const char kSecret[] = "Vq3-window-Pw99";

QString switchText(KyLoginWindow &w)
{
    // The white animation button keeps its text in a child label.
    const auto labels = w.findChild<QPushButton *>(QStringLiteral("switchButton"))->findChildren<QLabel *>();
    // Takes the first label that has text. With none it returns an empty string, which fails the
    // comparisons in the tests.
    for (QLabel *label : labels)
        if (!label->text().isEmpty())
            return label->text();
    return QString();
}
} // namespace

// Drives a real KyLoginWindow through its child widgets, found by object name, and watches its
// signals. The window reads the remembered login while it is constructed, so a test stores its
// settings first and creates the window afterwards.
class TestLoginWindow : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this by name through the meta-object system, so it has to remain a
    // slot that takes one QUrl. It records the address, and no browser starts.
    void openUrl(const QUrl &url) { m_opened << url; }

private:
    KyTest::ServiceDouble m_svc;
    // Addresses in the order they were opened; init() empties the list so that tests do not see
    // each other's pages.
    QList<QUrl> m_opened;

    // Never returns null: a missing name ends the whole run through qFatal(), so callers use the
    // result directly. The widget still belongs to the window.
    template<typename T> static T *child(KyLoginWindow &w, const char *name)
    {
        T *found = w.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    static bool loginEnabled(KyLoginWindow &w) { return child<QPushButton>(w, "loginButton")->isEnabled(); }

private slots:
    void initTestCase()
    {
        // The service double has to run first, because its address is written into the settings
        // below.
        QVERIFY(m_svc.start());
        const QString b = m_svc.httpUrl();
        QString ini;
        QTextStream s(&ini);
        // These values come back in later tests: the version in the window title, the help and
        // reset addresses in browserPages(), and the "/login" path in throughTheApiClient().
        s << "[version]\nversion=3.4.1\n\n[Url]\nERMUrl=" << b << "\nkyUserCenterUrl=" << b << "/login\n"
          << "help=" << b << "/help.html\nResetPasswordUrl=" << b << "/Resetpwd/index.html\n"
          << "\n[Crypto]\naesKey=0123456789abcdef\naesIv=fedcba9876543210\n";
        // QTextStream may still hold text in its buffer, so it is flushed before the string is
        // read.
        s.flush();
        QVERIFY(KyTest::writeFile(KyOption::getSettingFile(), ini.toUtf8()));
        KyLog::instance()->initializeLog(QStringLiteral("3.4.1"));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }

    // Without this, a login saved by one test would be filled in by the next window and change its
    // starting line, mode and fields. The QSettings destructor writes the removals when the
    // function returns.
    void init()
    {
        m_opened.clear();
        for (const QString &group : {QStringLiteral("UserInfo"), QStringLiteral("kaoyanUserInfo")})
            for (const QString &key : {QStringLiteral("stuCommonPasswd"), QStringLiteral("stuVipPasswd"),
                                       QStringLiteral("teaPasswd")})
                KyLoginStore::removeSecret(group, key);
        QSettings ini(KyOption::getUserInfoFile(), QSettings::IniFormat);
        ini.remove(QStringLiteral("UserInfo"));
        ini.remove(QStringLiteral("kaoyanUserInfo"));
    }

    void firstStart()
    {
        KyLoginWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Login window"));
        QCOMPARE(w.windowModality(), Qt::NonModal);
        QCOMPARE(w.size(), QSize(386, 517));
        QVERIFY(child<QPushButton>(w, "lineOneTab")->isChecked());
        QVERIFY(!child<QPushButton>(w, "lineTwoTab")->isChecked());
        QVERIFY(child<QRadioButton>(w, "oneStopRadio")->isChecked());
        // The window is never shown in this test, so isVisible() would be false for all its
        // children. isHidden() tells whether the widget itself was hidden, and that also works
        // before show().
        QVERIFY(!child<QWidget>(w, "studentKindPane")->isHidden());
        QCOMPARE(child<QLineEdit>(w, "accountEdit")->text(), QString());
        QCOMPARE(child<QLineEdit>(w, "passwordEdit")->text(), QString());
        QVERIFY(!loginEnabled(w));
        QVERIFY(!child<QWidget>(w, "forgetButton")->isHidden());
        QVERIFY(child<QWidget>(w, "headTeacherLabel")->isHidden());
        QCOMPARE(switchText(w), QStringLiteral("Teacher login"));
        // The version label is not looked up by name. The lambda runs at once and collects the
        // text of all labels, and on failure the joined list is printed.
        const QStringList titles = [&] {
            QStringList t;
            for (QLabel *l : w.findChildren<QLabel *>())
                t << l->text();
            return t;
        }();
        QVERIFY2(titles.contains(QStringLiteral("Class Platform V3.4.1")), qPrintable(titles.join('|')));
    }

    void rememberedLineTwoTeacher()
    {
        QVERIFY(KyLoginStore::saveEntry(2, 3, LoginInfo{3, QStringLiteral("kao.teacher"),
                                                        QString::fromLatin1(kSecret), true}));
        KyLoginWindow w;
        QVERIFY(child<QPushButton>(w, "lineTwoTab")->isChecked());
        QVERIFY(!child<QPushButton>(w, "lineOneTab")->isChecked());
        QVERIFY(child<QWidget>(w, "studentKindPane")->isHidden());
        QCOMPARE(switchText(w), QStringLiteral("Student login"));
        QCOMPARE(child<QLineEdit>(w, "accountEdit")->text(), QStringLiteral("kao.teacher"));
        QCOMPARE(child<QLineEdit>(w, "passwordEdit")->text(), QString::fromLatin1(kSecret));
        QVERIFY(child<QCheckBox>(w, "rememberBox")->isChecked());
        // Filling in the remembered values enables the button without a key being pressed.
        QVERIFY(loginEnabled(w));
        QCOMPARE(child<QLineEdit>(w, "passwordEdit")->echoMode(), QLineEdit::Password);
        // One click on this button turns the masked password into readable text.
        QTest::mouseClick(child<QPushButton>(w, "peekButton"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(w, "passwordEdit")->echoMode(), QLineEdit::Normal);
    }

    void lineTwoOpensInTeacherModeWithoutAStudentMode_data()
    {
        QTest::addColumn<QVariant>("storedMode");
        QTest::addRow("stored 1") << QVariant(1);
        QTest::addRow("missing") << QVariant();
        QTest::addRow("not a number") << QVariant(QStringLiteral("x"));
    }
    void lineTwoOpensInTeacherModeWithoutAStudentMode()
    {
        QFETCH(QVariant, storedMode);
        // Written by hand because saveEntry() would store a mode along with the line.
        KyOption::userInfo()->setOption(QStringLiteral("UserInfo"), QStringLiteral("liuxueOrkaoyan"), 2);
        // An invalid value is not written. init() has removed the group, so the key is then really
        // missing.
        if (storedMode.isValid())
            KyOption::userInfo()->setOption(QStringLiteral("kaoyanUserInfo"), QStringLiteral("LoginMode"), storedMode);
        KyLoginWindow w;
        QVERIFY(child<QPushButton>(w, "lineTwoTab")->isChecked());
        QCOMPARE(switchText(w), QStringLiteral("Student login"));
        QSignalSpy requests(&w, &KyLoginWindow::sigRequestLogin);
        child<QLineEdit>(w, "accountEdit")->setText(QStringLiteral("someone"));
        child<QLineEdit>(w, "passwordEdit")->setText(QStringLiteral("pw"));
        QTest::mouseClick(child<QPushButton>(w, "loginButton"), Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().at(2).toInt(), 3);
        QCOMPARE(requests.first().at(3).toInt(), 2);
    }

    // Spaces are taken out of the password both when it is typed and when it is set from code: "a
    // b" gives "ab", and " a b c " gives "abc". The login button needs both an account and a
    // password.
    void inputRules()
    {
        KyLoginWindow w;
        auto *account = child<QLineEdit>(w, "accountEdit");
        auto *password = child<QLineEdit>(w, "passwordEdit");
        QTest::keyClicks(account, QStringLiteral("li"));
        QVERIFY(!loginEnabled(w));
        QTest::keyClicks(password, QStringLiteral("a b"));
        QCOMPARE(password->text(), QStringLiteral("ab"));
        password->setText(QStringLiteral(" a b c "));
        QCOMPARE(password->text(), QStringLiteral("abc"));
        QVERIFY(loginEnabled(w));
        // Changing the account from "li" to "liu" empties the password, so a password entered or
        // remembered for one account is not sent with another.
        QTest::keyClicks(account, QStringLiteral("u"));
        QCOMPARE(password->text(), QString());
        QVERIFY(!loginEnabled(w));
        // Only spaces leave nothing behind, so this counts as an empty password and the button
        // stays disabled.
        password->setText(QStringLiteral("   "));
        QCOMPARE(password->text(), QString());
        QVERIFY(!loginEnabled(w));
    }

    void modeSwitches()
    {
        KyLoginWindow w;
        auto *sw = child<QPushButton>(w, "switchButton");
        QTest::mouseClick(sw, Qt::LeftButton);
        QCOMPARE(switchText(w), QStringLiteral("Student login"));
        QVERIFY(child<QWidget>(w, "studentKindPane")->isHidden());
        QVERIFY(!child<QWidget>(w, "forgetButton")->isHidden());
        // Leaving teacher mode gives the VIP student, who asks the head teacher.
        QTest::mouseClick(sw, Qt::LeftButton);
        QCOMPARE(switchText(w), QStringLiteral("Teacher login"));
        QVERIFY(!child<QWidget>(w, "studentKindPane")->isHidden());
        QVERIFY(child<QRadioButton>(w, "vipRadio")->isChecked());
        QVERIFY(!child<QWidget>(w, "headTeacherLabel")->isHidden());
        QVERIFY(child<QWidget>(w, "forgetButton")->isHidden());
        QTest::mouseClick(child<QRadioButton>(w, "oneStopRadio"), Qt::LeftButton);
        QVERIFY(child<QWidget>(w, "headTeacherLabel")->isHidden());
        QVERIFY(!child<QWidget>(w, "forgetButton")->isHidden());
        QTest::mouseClick(sw, Qt::LeftButton);
        QCOMPARE(switchText(w), QStringLiteral("Student login"));
        // Line 2 offers its student mode and the teacher; the forget button stays.
        QTest::mouseClick(child<QPushButton>(w, "lineTwoTab"), Qt::LeftButton);
        QCOMPARE(switchText(w), QStringLiteral("Teacher login"));
        QVERIFY(!child<QWidget>(w, "forgetButton")->isHidden());
        QVERIFY(child<QWidget>(w, "studentKindPane")->isHidden());
        // Back in line 1 as a teacher: the switch offers the student again.
        QTest::mouseClick(child<QPushButton>(w, "lineOneTab"), Qt::LeftButton);
        QCOMPARE(switchText(w), QStringLiteral("Student login"));
        QVERIFY(child<QWidget>(w, "studentKindPane")->isHidden());
        // The input pane comes back to its resting place after each change.
        QTRY_COMPARE(child<QWidget>(w, "inputPane")->geometry(), QRect(0, 120, 386, 120));
    }

    void requestRetryAndError()
    {
        KyLoginWindow w;
        QSignalSpy requests(&w, &KyLoginWindow::sigRequestLogin);
        // The account is trimmed when the request is made, so "  student.wang " goes out as
        // "student.wang".
        child<QLineEdit>(w, "accountEdit")->setText(QStringLiteral("  student.wang "));
        child<QLineEdit>(w, "passwordEdit")->setText(QString::fromLatin1(kSecret));
        QTest::mouseClick(child<QPushButton>(w, "loginButton"), Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0), (QVariantList{QStringLiteral("student.wang"), QString::fromLatin1(kSecret), 1, 1}));
        // While a request is running the loading pane takes the place of the button, so a second
        // click cannot send another one.
        QVERIFY(child<QWidget>(w, "loginButton")->isHidden());
        QVERIFY(!child<QWidget>(w, "loadingPane")->isHidden());

        // Sends the same account and password again with only the mode changed, from 1 to 2. The
        // window stays in its loading state because the login is still going on.
        w.retryLogin(VipStudent);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1), (QVariantList{QStringLiteral("student.wang"), QString::fromLatin1(kSecret), 2, 1}));
        QVERIFY(!child<QWidget>(w, "loadingPane")->isHidden());

        auto *error = child<QLabel>(w, "loginErrorLabel");
        // An empty message is replaced by the general connection text, so the user does not get a
        // blank error line. Showing an error also brings the button back for another attempt.
        w.showErrorMess(QString());
        QCOMPARE(error->text(), QStringLiteral("Error connecting server, please try again"));
        QVERIFY(!error->isHidden());
        QVERIFY(!child<QWidget>(w, "loginButton")->isHidden());
        QVERIFY(child<QWidget>(w, "loadingPane")->isHidden());
        // The message can come from the server. As plain text its tags are displayed as characters
        // and not interpreted as formatting.
        w.showErrorMess(QStringLiteral("<b>Wrong</b> password"));
        QCOMPARE(error->textFormat(), Qt::PlainText);
        // A new attempt clears the error of the last one.
        QTest::mouseClick(child<QPushButton>(w, "loginButton"), Qt::LeftButton);
        QVERIFY(error->isHidden());
    }

    // A one-stop login that succeeds only on the retry as VIP is saved as the mode the
    // window shows; the closing animation ends with exactly one sigLoginFinished.
    void successSavesAndFinishesOnce()
    {
        KyLoginWindow w;
        QSignalSpy finished(&w, &KyLoginWindow::sigLoginFinished);
        child<QLineEdit>(w, "accountEdit")->setText(QStringLiteral("student.wang"));
        child<QLineEdit>(w, "passwordEdit")->setText(QString::fromLatin1(kSecret));
        child<QCheckBox>(w, "rememberBox")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(w, "loginButton"), Qt::LeftButton);
        w.retryLogin(VipStudent);
        w.requestLoginFinished();
        // Read straight after requestLoginFinished() without waiting, so the login must be saved
        // before the closing animation has run.
        QSettings ini(KyOption::getUserInfoFile(), QSettings::IniFormat);
        // The last request used mode 2, but the one-stop button is still selected, so mode 1 and
        // the stuCommon keys are written.
        QCOMPARE(ini.value(QStringLiteral("UserInfo/LoginMode")).toInt(), 1);
        QCOMPARE(ini.value(QStringLiteral("UserInfo/liuxueOrkaoyan")).toInt(), 1);
        QCOMPARE(ini.value(QStringLiteral("UserInfo/stuCommonAccount")).toString(), QStringLiteral("student.wang"));
        QCOMPARE(ini.value(QStringLiteral("UserInfo/stuCommonPasswd")).toString(), QString());
        QVERIFY(!KyTest::readFile(KyOption::getUserInfoFile()).contains(kSecret));
        LoginInfo saved;
        // The password field in the file is empty, so getting the password back here shows that it
        // went into the Secret Service.
        QVERIFY(hasLoginInfo(saved));
        QCOMPARE(saved.password, QString::fromLatin1(kSecret));

        // The signal comes only when the animation ends, so the test polls for it.
        QTRY_COMPARE(finished.size(), 1);
        // Waits on after the first signal, since a second one sent later would otherwise go
        // unnoticed.
        QTest::qWait(1500);
        QCOMPARE(finished.size(), 1);
    }

    void browserPages()
    {
        KyLoginWindow w;
        QTest::mouseClick(child<QPushButton>(w, "loginHelpButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(w, "forgetButton"), Qt::LeftButton);
        // The handler runs within the click, so both addresses are already there, in click order.
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(m_svc.httpUrl() + "/help.html"),
                                        QUrl(m_svc.httpUrl() + "/Resetpwd/index.html")}));
    }

    void closeButtonAsksToQuit()
    {
        KyLoginWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy quit(&w, &KyLoginWindow::sigQuit);
        // The button is found by the image path in its style sheet, so renaming that image makes
        // this test fail.
        QPushButton *close = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->styleSheet().contains(QLatin1String(":/image/close.png")))
                close = b;
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(quit.size(), 1);
        // The click only emits sigQuit and leaves the window open; whether to quit is up to the
        // receiver. The window was shown first because this check would fail on a window that was
        // never visible.
        QVERIFY(w.isVisible());
    }

    // The flow controller's wiring by signature text, against the service double:
    // a line-2 student login goes to the user centre, the answer closes the window.
    void throughTheApiClient()
    {
        KyLoginWindow w;
        KyNetworkRequest *api = KyNetworkRequest::instance();
        // A connection by signature text is checked only at run time. Changing the parameters of
        // the signal or the slot still compiles, and this check is what reports it.
        QVERIFY(connect(&w, SIGNAL(sigRequestLogin(QString,QString,int,int)), api,
                        SLOT(login(QString,QString,int,int))));
        QSignalSpy finished(&w, &KyLoginWindow::sigLoginFinished);
        // Plays the part of the flow controller: a good answer finishes the login and a bad one
        // shows its message. With w as context object the connection cannot outlive the window
        // that the lambda refers to, although the API object is shared.
        QMetaObject::Connection answer = connect(
            api, &KyNetworkRequest::loginFinished, &w, [&w](const TekoResult &result, const QVariantMap &, int) {
                if (result.result)
                    w.requestLoginFinished();
                else
                    w.showErrorMess(result.message);
            });
        QTest::mouseClick(child<QPushButton>(w, "lineTwoTab"), Qt::LeftButton); // line 2 opens as student
        child<QLineEdit>(w, "accountEdit")->setText(QStringLiteral("13800000000"));
        child<QLineEdit>(w, "passwordEdit")->setText(QString::fromLatin1(kSecret));
        QTest::mouseClick(child<QPushButton>(w, "loginButton"), Qt::LeftButton);
        // Shows that the request really reached the service and that the later success was not
        // produced locally.
        QVERIFY(m_svc.waitForRequests(QStringLiteral("/login")));
        // Allows more time than the default because both the network answer and the closing
        // animation have to finish.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        QSettings ini(KyOption::getUserInfoFile(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("UserInfo/liuxueOrkaoyan")).toInt(), 2);
        QCOMPARE(ini.value(QStringLiteral("kaoyanUserInfo/LoginMode")).toInt(), 2);
        QCOMPARE(ini.value(QStringLiteral("kaoyanUserInfo/stuVipAccount")).toString(), QStringLiteral("13800000000"));
        disconnect(answer);
    }

    // Runs after the login through the API client, so what that client logs about its request is
    // searched too.
    void cleanupTestCase()
    {
        const QString logs = KyOption::getDataPath() + QStringLiteral("/logs");
        QCOMPARE(KyTest::filesContaining(logs, kSecret), QStringList());
    }
};

KY_KEYRING_TEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
