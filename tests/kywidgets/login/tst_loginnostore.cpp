// The login window on a machine without a secure credential store: "remember
// password" is refused visibly, once, and nothing is remembered.
#include "login/kylogininfo.h"
#include "login/kyloginwindow.h"

#include "kytest.h"

#include <kylog.h>
#include <kyoption.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <cstdlib>

// Runs the login window with the session bus address pointing nowhere, so that reading a stored
// secret fails. main sets that address before the application starts, and initTestCase confirms
// the failure before any window is built. One test clicks the remember box, the other ticks it by
// code and goes through a login, then looks at the user info file and at a second window.
class TestLoginNoStore : public QObject
{
    Q_OBJECT
    template<typename T> static T *child(KyLoginWindow &w, const char *name)
    {
        // A missing child aborts the whole run with its name, so callers can use the result
        // without a null check.
        T *found = w.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(KyTest::writeFile(KyOption::getSettingFile(), "[version]\nversion=3.4.1\n"));
        KyLog::instance()->initializeLog(QStringLiteral("3.4.1"));
        bool ok = true;
        // ok starts as true, so the check passes only if readSecret itself reports the failure.
        KyLoginStore::readSecret(QStringLiteral("UserInfo"), QStringLiteral("stuCommonPasswd"), &ok);
        QVERIFY2(!ok, "a credential store answered: the test needs a session without one");
    }

    void tickingIsRefusedOnce()
    {
        KyLoginWindow w;
        auto *box = child<QCheckBox>(w, "rememberBox");
        auto *error = child<QLabel>(w, "loginErrorLabel");
        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), QStringLiteral("The password cannot be kept on this computer"));
        // The label is hidden by hand so that a second message would show up as a visible label.
        error->hide();
        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(error->isHidden()); // told once
    }

    // A ticked box that reaches the save (a remembered flag from an earlier run, say)
    // ends unticked, with nothing remembered.
    void savingWithTheBoxTickedRemembersNothing()
    {
        KyLoginWindow w;
        child<QLineEdit>(w, "accountEdit")->setText(QStringLiteral("student.wang"));
        child<QLineEdit>(w, "passwordEdit")->setText(QStringLiteral("Pw-no-store-1"));
        // setChecked() emits toggled but not clicked, so the tick does not pass through a handler
        // of clicked.
        child<QCheckBox>(w, "rememberBox")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(w, "loginButton"), Qt::LeftButton);
        // The end of the login is called directly, so the save runs without a server's answer.
        w.requestLoginFinished();
        QVERIFY(!child<QCheckBox>(w, "rememberBox")->isChecked());
        QVERIFY(!child<QLabel>(w, "loginErrorLabel")->isHidden());
        QSettings ini(KyOption::getUserInfoFile(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("UserInfo/stuCommonAccount")).toString(), QStringLiteral("student.wang"));
        QCOMPARE(ini.value(QStringLiteral("UserInfo/stuCommonRemember")).toBool(), false);
        // The raw file is searched for the password, which would find it in plain text under any
        // key. The account name is still kept.
        QVERIFY(!KyTest::readFile(KyOption::getUserInfoFile()).contains("Pw-no-store-1"));

        // A second window starts from what was saved: the account is filled in and the box is
        // unticked.
        KyLoginWindow again;
        QVERIFY(!child<QCheckBox>(again, "rememberBox")->isChecked());
        QCOMPARE(child<QLineEdit>(again, "accountEdit")->text(), QStringLiteral("student.wang"));
    }
};

int main(int argc, char **argv)
{
    // A session bus that does not exist: no Secret Service answers.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ky-no-bus", 1);
    // The address is replaced before this line because a session bus connection, once opened,
    // would not follow a later change.
    QApplication app(argc, argv);
    TestLoginNoStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_loginnostore.moc"
