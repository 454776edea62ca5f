// Remembered logins: the settings entries, the password in a real Secret Service,
// and the older encoded form of the settings file.
#include "login/kylogininfo.h"

#include "keyringsession.h"
#include "kytest.h"

#include <kylog.h>
#include <kyoption.h>

#include <QApplication>
#include <QSettings>
#include <QtTest>

namespace {
// An unusual text, so that finding it in the settings file or in a log means that a saved password
// has got there.
const char kSecret[] = "Lq8-remembered-Zx41";

// Opens the user file directly instead of going through KyOption, so the tests see the stored keys
// themselves. QSettings cannot be copied, so returning it by value relies on the object being
// built in place in the caller.
QSettings iniFile()
{
    return QSettings(KyOption::getUserInfoFile(), QSettings::IniFormat);
}

// What the Secret Service itself holds for the entry, asked through its own tool.
QString storeHolds(const QString &group, const QString &key)
{
    // Stays empty when the tool prints nothing. An empty string equals QString(), and the tests
    // use that to mean that the store has no entry.
    QByteArray out;
    // The entry is looked up by two attributes. The user attribute is the settings path of the
    // key, for example "UserInfo/stuCommonPasswd", so the same key in the two groups gives two
    // separate entries.
    KyTest::run(QStringLiteral("secret-tool"),
                {QStringLiteral("lookup"), QStringLiteral("user"), group + QLatin1Char('/') + key,
                 QStringLiteral("server"), QStringLiteral("TekoClient")},
                &out, 10000);
    return QString::fromUtf8(out);
}

// Builds a stored value as hex of hex, then Base64. "abc" becomes "616263", then "363136323633",
// then "MzQgUPA2BdMfGlZf". decodeOlderPassword() has to undo these steps in reverse order.
QString olderForm(const QByteArray &password)
{
    return QString::fromLatin1(password.toHex().toHex().toBase64());
}
} // namespace

// Checks KyLoginStore and the functions that read logins back by comparing three views of one
// save: the settings keys, the entry in the Secret Service and the LoginInfo returned. init()
// empties both places before a test, and cleanupTestCase() searches the logs once all tests have
// written to them.
class TestLoginStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Logging starts before the tests so that the search in cleanupTestCase() covers what they
        // log.
        KyLog::instance()->initializeLog(QStringLiteral("3.2.0"));
        // Later tests use this pointer without checking it. A failure here makes Qt Test skip them
        // instead of letting them crash.
        QVERIFY(KyOption::userInfo());
    }

    // Qt Test calls this before every test function and again before every data row. Secrets are
    // removed separately because clearing the settings groups does not touch the Secret Service.
    void init()
    {
        for (const QString &group : {QStringLiteral("UserInfo"), QStringLiteral("kaoyanUserInfo")})
            for (const QString &key : {QStringLiteral("stuCommonPasswd"), QStringLiteral("stuVipPasswd"),
                                       QStringLiteral("teaPasswd")})
                KyLoginStore::removeSecret(group, key);
        QSettings ini = iniFile();
        ini.remove(QStringLiteral("UserInfo"));
        ini.remove(QStringLiteral("kaoyanUserInfo"));
        ini.sync();
    }

    void savedPasswordLivesInTheStore_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("prefix");
        QTest::addRow("line 1 one-stop") << 1 << 1 << "UserInfo" << "stuCommon";
        QTest::addRow("line 1 VIP") << 1 << 2 << "UserInfo" << "stuVip";
        QTest::addRow("line 1 teacher") << 1 << 3 << "UserInfo" << "tea";
        QTest::addRow("line 2 teacher") << 2 << 3 << "kaoyanUserInfo" << "tea";
    }
    void savedPasswordLivesInTheStore()
    {
        QFETCH(int, line);
        QFETCH(int, mode);
        QFETCH(QString, group);
        QFETCH(QString, prefix);
        LoginInfo in;
        in.account = QStringLiteral("account.%1").arg(mode);
        in.password = QString::fromLatin1(kSecret);
        in.remember = true;
        QVERIFY(KyLoginStore::saveEntry(line, mode, in));

        QSettings ini = iniFile();
        QCOMPARE(ini.value(QStringLiteral("UserInfo/liuxueOrkaoyan")).toInt(), line);
        QCOMPARE(ini.value(group + QStringLiteral("/LoginMode")).toInt(), mode);
        QCOMPARE(ini.value(group + QLatin1Char('/') + prefix + QStringLiteral("Account")).toString(), in.account);
        // The key must exist and be empty. The comparison below cannot tell the two cases apart,
        // since a missing key also reads as an empty string.
        QVERIFY(ini.contains(group + QLatin1Char('/') + prefix + QStringLiteral("Passwd")));
        QCOMPARE(ini.value(group + QLatin1Char('/') + prefix + QStringLiteral("Passwd")).toString(), QString());
        QCOMPARE(ini.value(group + QLatin1Char('/') + prefix + QStringLiteral("Remember")).toBool(), true);
        // Searches the raw file, so the plain password is also noticed under a key that this test
        // does not read.
        QVERIFY(!KyTest::readFile(KyOption::getUserInfoFile()).contains(kSecret));
        QCOMPARE(storeHolds(group, prefix + QStringLiteral("Passwd")), QString::fromLatin1(kSecret));

        LoginInfo out;
        // Each line has its own reader. Both return true here because the account, the password
        // and the remember flag were all stored.
        const bool complete = line == 1 ? getUserLoginInfo(LoginMode(mode), out)
                                        : getUserLoginInfo_2(LoginMode(mode), out);
        QVERIFY(complete);
        QCOMPARE(out.mode, mode);
        QCOMPARE(out.account, in.account);
        QCOMPARE(out.password, in.password);
        QVERIFY(out.remember);

        // Saved again without remembering: the store forgets the password.
        in.remember = false;
        KyLoginStore::saveEntry(line, mode, in);
        QCOMPARE(storeHolds(group, prefix + QStringLiteral("Passwd")), QString());
        LoginInfo again;
        // The reader returns false without a password but still fills in the account, so a login
        // form can offer the name again.
        QVERIFY(!(line == 1 ? getUserLoginInfo(LoginMode(mode), again) : getUserLoginInfo_2(LoginMode(mode), again)));
        QCOMPARE(again.account, in.account);
        QCOMPARE(again.password, QString());
        QVERIFY(!again.remember);
    }

    void modesOutsideALineLeaveTheRecord_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("mode");
        QTest::addRow("line 1 mode 4") << 1 << 4;
        QTest::addRow("line 1 mode -1") << 1 << -1;
        QTest::addRow("line 2 mode 1") << 2 << 1;
        QTest::addRow("line 2 mode 0") << 2 << 0;
    }
    void modesOutsideALineLeaveTheRecord()
    {
        QFETCH(int, line);
        QFETCH(int, mode);
        KyOption::userInfo()->setOption(QStringLiteral("kaoyanUserInfo"), QStringLiteral("stuCommonAccount"), "x");
        LoginInfo info;
        // Values that no reader would produce here, so finding them unchanged shows that a refused
        // mode leaves the caller's record alone.
        info.mode = 7;
        info.account = QStringLiteral("kept");
        QVERIFY(!(line == 1 ? getUserLoginInfo(LoginMode(mode), info) : getUserLoginInfo_2(LoginMode(mode), info)));
        QCOMPARE(info.mode, 7);
        QCOMPARE(info.account, QStringLiteral("kept"));
    }

    // Mode 0 reads the entry that was saved under mode 1, but the returned record carries the mode
    // that was asked for, 0.
    void modeZeroUsesTheOneStopKeys()
    {
        LoginInfo in{1, QStringLiteral("one.stop"), QString::fromLatin1(kSecret), true};
        QVERIFY(KyLoginStore::saveEntry(1, 1, in));
        LoginInfo out;
        QVERIFY(getUserLoginInfo(LoginMode(0), out));
        QCOMPARE(out.mode, 0);
        QCOMPARE(out.account, QStringLiteral("one.stop"));
        QCOMPARE(out.password, in.password);
    }

    void hasLoginInfoReadsLineOneOnly()
    {
        LoginInfo none;
        QVERIFY(!hasLoginInfo(none));
        // Only a line-2 teacher is remembered, but line 1 names mode 3: its (empty)
        // line-1 entry is what counts.
        QVERIFY(KyLoginStore::saveEntry(2, 3, LoginInfo{3, QStringLiteral("kao.teacher"),
                                                        QString::fromLatin1(kSecret), true}));
        KyOption::userInfo()->setOption(QStringLiteral("UserInfo"), QStringLiteral("LoginMode"), 3);
        LoginInfo info;
        QVERIFY(!hasLoginInfo(info));
        QCOMPARE(info.mode, 3);
        QCOMPARE(info.account, QString());
        QVERIFY(KyLoginStore::saveEntry(1, 3, LoginInfo{3, QStringLiteral("teacher.li"),
                                                        QString::fromLatin1(kSecret), true}));
        QVERIFY(hasLoginInfo(info));
        QCOMPARE(info.account, QStringLiteral("teacher.li"));
        QCOMPARE(info.password, QString::fromLatin1(kSecret));
    }

    void olderFormDecodes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::addRow("abc") << olderForm("abc") << "abc";
        // The byte 0xE4 alone is not valid UTF-8, so this row passes only if the decoded bytes are
        // read as Latin-1.
        QTest::addRow("Latin-1 text") << olderForm("p\xe4ss") << QString::fromLatin1("p\xe4ss");
        // The length 5 is given because QByteArray would otherwise stop at the zero byte itself,
        // and the decoder would never see "cd".
        QTest::addRow("ends at a zero byte") << olderForm(QByteArray("ab\0cd", 5)) << "ab";
        // The percent sign is not in the Base64 alphabet. Such input gives an empty password, not
        // an error.
        QTest::addRow("not the older form") << "%%%" << "";
    }
    void olderFormDecodes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QCOMPARE(KyLoginStore::decodeOlderPassword(stored), password);
    }

    // An installation of an earlier version keeps the password in the settings file:
    // it is read, and the next save moves every such password into the store.
    void olderFormMovesIntoTheStore()
    {
        {
            // The block ends the life of this QSettings, and its destructor writes the values out
            // before the readers below run.
            QSettings ini = iniFile();
            ini.setValue(QStringLiteral("UserInfo/LoginMode"), 1);
            ini.setValue(QStringLiteral("UserInfo/stuCommonAccount"), QStringLiteral("old.student"));
            ini.setValue(QStringLiteral("UserInfo/stuCommonPasswd"), olderForm("abc"));
            ini.setValue(QStringLiteral("UserInfo/stuCommonRemember"), true);
            ini.setValue(QStringLiteral("kaoyanUserInfo/teaAccount"), QStringLiteral("old.teacher"));
            ini.setValue(QStringLiteral("kaoyanUserInfo/teaPasswd"), olderForm(kSecret));
            ini.setValue(QStringLiteral("kaoyanUserInfo/teaRemember"), true);
            // An old password whose remember flag is off. The save below must clear it from the
            // file without putting it into the store.
            ini.setValue(QStringLiteral("UserInfo/stuVipPasswd"), olderForm("forgotten"));
            ini.setValue(QStringLiteral("UserInfo/stuVipRemember"), false);
        }
        LoginInfo info;
        QVERIFY(hasLoginInfo(info));
        QCOMPARE(info.account, QStringLiteral("old.student"));
        QCOMPARE(info.password, QStringLiteral("abc"));
        LoginInfo teacher;
        QVERIFY(getUserLoginInfo_2(Teacher, teacher));
        QCOMPARE(teacher.password, QString::fromLatin1(kSecret));

        QVERIFY(KyLoginStore::saveEntry(1, 1, info));
        QSettings ini = iniFile();
        QCOMPARE(ini.value(QStringLiteral("UserInfo/stuCommonPasswd")).toString(), QString());
        QCOMPARE(ini.value(QStringLiteral("kaoyanUserInfo/teaPasswd")).toString(), QString());
        QCOMPARE(ini.value(QStringLiteral("UserInfo/stuVipPasswd")).toString(), QString());
        QCOMPARE(storeHolds(QStringLiteral("UserInfo"), QStringLiteral("stuCommonPasswd")), QStringLiteral("abc"));
        QCOMPARE(storeHolds(QStringLiteral("kaoyanUserInfo"), QStringLiteral("teaPasswd")),
                 QString::fromLatin1(kSecret));
        QCOMPARE(storeHolds(QStringLiteral("UserInfo"), QStringLiteral("stuVipPasswd")), QString());
        LoginInfo after;
        // The settings value is empty by now, so this password can only come from the store.
        QVERIFY(getUserLoginInfo_2(Teacher, after));
        QCOMPARE(after.password, QString::fromLatin1(kSecret));
    }

    // Runs once after the last test. An empty list means that no log file contains the text; the
    // account name is searched for as well as the password.
    void cleanupTestCase()
    {
        const QString logs = KyOption::getDataPath() + QStringLiteral("/logs");
        QCOMPARE(KyTest::filesContaining(logs, kSecret), QStringList());
        QCOMPARE(KyTest::filesContaining(logs, "old.student"), QStringList());
    }
};

KY_KEYRING_TEST_MAIN(TestLoginStore)
#include "tst_loginstore.moc"
