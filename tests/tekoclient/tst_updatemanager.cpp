// The update check in-process against the service double: which answers make an
// offer, what the user's answer reports, and the checked package download.
#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include "kyupdatemanager.h"
#include "kyuserinfo.h"
#include "kytest.h"
#include "servicedouble.h"
#include "update/kyupdatedialog.h"

// Receives what the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by QDesktopServices through its name, so it has to remain a slot named "open" that
    // takes a QUrl.
    void open(const QUrl &url) { opened << url; }
};

// The tests share one service double and one URL catcher, both emptied before each test and each
// data row. Each test that needs a manager makes its own, so no dialog or offer is carried from
// one to the next.
class TestUpdateManager : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;
    UrlCatcher catcher;
    const QString route = QStringLiteral("GET /teko_pc/teko_client/online/config/packages.cfg");

    // Builds a complete, acceptable offer that is not forced. Overrides act on the "default"
    // object only and replace the field of the same name, so a row can spoil a single field and
    // leave the rest valid.
    static QJsonObject offer(const QString &latest, const QJsonObject &overrides = {})
    {
        QJsonObject def{{QStringLiteral("forcedToUpdate"), false},
                        {QStringLiteral("updateContent"), QStringLiteral("New things.")},
                        {QStringLiteral("macSetupPackage"), QStringLiteral("https://www.teko.example.invalid/TekoClient.pkg")},
                        {QStringLiteral("packageHash"), QStringLiteral("00ff")},
                        {QStringLiteral("packageSize"), 1024}};
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            def.insert(it.key(), it.value());
        return QJsonObject{{QStringLiteral("latestVersion"), latest}, {QStringLiteral("default"), def}};
    }

    // Runs one check; the first result and the manager for a closer look.
    QPair<bool, bool> check(KYUpdateManager &manager, int timeoutMs = 8000)
    {
        QSignalSpy spy(&manager, &KYUpdateManager::sigCheckUpdateFinished);
        manager.startCheckUpdate();
        if (!spy.wait(timeoutMs))
            return {false, false};
        return {spy.first().at(0).toBool(), spy.first().at(1).toBool()};
    }

    // Looks through all top-level windows, since the dialog is not a child of anything the test
    // holds. Hidden buttons are skipped; null means that no visible one has this text.
    QPushButton *button(const QString &text)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QPushButton *b : top->findChildren<QPushButton *>())
                if (b->text() == text && b->isVisible())
                    return b;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(svc.start());
        QString ini = QString::fromUtf8(KyTest::readFile(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini")));
        // Sends each service address in the settings to the double. This must be done before the
        // first manager is used, and works on the file because the addresses are read from there.
        ini.replace(QRegularExpression(QStringLiteral("https://[a-z]+\\.teko\\.example\\.invalid")), svc.httpUrl());
        QVERIFY(KyTest::writeFile(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini"), ini.toUtf8()));
        KyUserInfo::instance()->clientVersion = QStringLiteral("3.2.0");
        // Both schemes are caught, so no test starts a real browser and the opened addresses can
        // be counted.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    }

    void init()
    {
        QVERIFY(svc.reset());
        catcher.opened.clear();
        // Set again for each row, because the outcome of a check depends on this version.
        KyUserInfo::instance()->clientVersion = QStringLiteral("3.2.0");
    }

    void versions_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("newer");
        QTest::addRow("patch") << "3.2.0" << "3.2.1" << true;
        // Parts compare as numbers: 10 is above 2, although as text "10" would sort before "2".
        QTest::addRow("numeric parts") << "3.2.0" << "3.10.0" << true;
        QTest::addRow("equal") << "3.2.0" << "3.2.0" << false;
        QTest::addRow("shorter latest") << "3.2.0" << "3.2" << false;
        QTest::addRow("longer latest") << "3.2.0" << "3.2.0.1" << true;
        // A further part makes a version newer even when it is zero, so "3.2.0" beats "3.2", while
        // the row with the two exchanged gives no update.
        QTest::addRow("longer latest, short current") << "3.2" << "3.2.0" << true;
        QTest::addRow("text part") << "3.2.0" << "3.2.0b" << true;
        // With a letter before the digits of the current version no update is seen, although 3.3.0
        // would beat a plain 3.2.0.
        QTest::addRow("text before digits") << "V3.2.0" << "3.3.0" << false;
        QTest::addRow("empty part") << "3.1.2" << "3..2" << false;
        // The first differing part decides: 1 is below 2, and the 9 after it no longer counts.
        QTest::addRow("older") << "3.2.0" << "3.1.9" << false;
    }
    void versions()
    {
        QFETCH(QString, current);
        QFETCH(QString, latest);
        QFETCH(bool, newer);
        QCOMPARE(KYUpdateManager::isNeedUpdate(current, latest), newer);
    }

    // Which answers make an offer.
    void answers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("offered");
        QTest::addRow("newer") << QJsonObject{{QStringLiteral("json"), offer(QStringLiteral("3.2.1"))}} << true;
        QTest::addRow("same version") << QJsonObject{{QStringLiteral("json"), offer(QStringLiteral("3.2.0"))}} << false;
        QTest::addRow("no default") << QJsonObject{{QStringLiteral("json"), QJsonObject{{QStringLiteral("latestVersion"), QStringLiteral("4.0")}}}} << false;
        // From here on the version is 4.0, clearly newer, so that only the spoiled field can be
        // the reason for refusing.
        QTest::addRow("empty package address")
            << QJsonObject{{QStringLiteral("json"), offer(QStringLiteral("4.0"), {{QStringLiteral("macSetupPackage"), QString()}})}} << false;
        // An accepted offer has its address opened by the desktop, as userAnswer shows, so an
        // address naming a local file must not become an offer.
        QTest::addRow("package address is a local file")
            << QJsonObject{{QStringLiteral("json"), offer(QStringLiteral("4.0"), {{QStringLiteral("macSetupPackage"), QStringLiteral("file:///usr/bin/xterm")}})}} << false;
        QTest::addRow("not JSON") << QJsonObject{{QStringLiteral("body"), QStringLiteral("<html>oops</html>")}} << false;
        // The HTTP status is not looked at: what counts is the text of the answer.
        QTest::addRow("server error") << QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("json"), offer(QStringLiteral("4.0"))}} << true;
    }
    void answers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, offered);
        QVERIFY(svc.script(route, answer));
        KYUpdateManager manager;
        const QPair<bool, bool> result = check(manager);
        QCOMPARE(result.first, offered);
        // The first signal never asks to quit, offer or not; that can only come with the user's
        // answer.
        QCOMPARE(result.second, false);
        // The dialog exists exactly when there is an offer.
        QCOMPARE(manager.updateDialog() != nullptr, offered);
        if (offered) {
            QCOMPARE(manager.updateInfo().latestVersion,
                     answer.value(QStringLiteral("json")).toObject().value(QStringLiteral("latestVersion")).toString());
            QCOMPARE(manager.updateInfo().currentVersion, QStringLiteral("3.2.0"));
            QCOMPARE(manager.updateInfo().packageSize, 1024);
            QCOMPARE(manager.updateInfo().packageHash, QStringLiteral("00ff"));
        }
    }

    // What the user's answer in the dialog reports.
    void userAnswer_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("press");   // a button text, or empty for the close request
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("quit");
        // The last two columns are the two values of the second signal. Updating means quitting as
        // well; declining quits only when the update is forced.
        QTest::addRow("update now") << false << "立即升级" << true << true;
        QTest::addRow("do not update") << false << "暂不升级" << false << false;
        QTest::addRow("closed") << false << QString() << false << false;
        QTest::addRow("forced, closed") << true << QString() << false << true;
        QTest::addRow("forced, update now") << true << "立即升级" << true << true;
    }
    void userAnswer()
    {
        QFETCH(bool, forced);
        QFETCH(QString, press);
        QFETCH(bool, update);
        QFETCH(bool, quit);
        QVERIFY(svc.script(route, QJsonObject{{QStringLiteral("json"), offer(QStringLiteral("3.3.0"), {{QStringLiteral("forcedToUpdate"), forced}})}}));
        KYUpdateManager manager;
        QSignalSpy spy(&manager, &KYUpdateManager::sigCheckUpdateFinished);
        manager.startCheckUpdate();
        QVERIFY(spy.wait(8000));
        // The first signal announces the offer. Taking it out leaves the spy empty, so that the
        // one signal counted further down is the user's answer.
        QCOMPARE(spy.takeFirst(), (QVariantList{true, false}));
        QVERIFY(manager.updateDialog());
        QTRY_VERIFY(manager.updateDialog()->isVisible());
        if (press.isEmpty()) {
            manager.updateDialog()->close();
        } else {
            QPushButton *b = button(press);
            QVERIFY2(b, qPrintable(press));
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.first(), (QVariantList{update, quit}));
        // The address is opened once on acceptance and not at all on any way of declining.
        QCOMPARE(catcher.opened.size(), update ? 1 : 0);
        if (update)
            QCOMPARE(catcher.opened.first(), QUrl(QStringLiteral("https://www.teko.example.invalid/TekoClient.pkg")));
    }

    // No answer in time: no offer; the late answer changes nothing.
    void timeOut()
    {
        // The answer comes after 11.5 s. The wait below ends at 11 s, so a signal seen by then can
        // only come from the manager's own limit.
        QVERIFY(svc.script(route, QJsonObject{{QStringLiteral("json"), offer(QStringLiteral("9.0"))}, {QStringLiteral("delayMs"), 11500}}));
        KYUpdateManager manager;
        QSignalSpy spy(&manager, &KYUpdateManager::sigCheckUpdateFinished);
        manager.startCheckUpdate();
        QVERIFY(spy.wait(11000));
        QCOMPARE(spy.takeFirst(), (QVariantList{false, false}));
        // Counted from the 10 s limit this reaches about 12 s, past the late answer at 11.5 s; the
        // emptied spy would show a second signal.
        QTest::qWait(2000);
        QCOMPARE(spy.size(), 0);
        QVERIFY(!manager.updateDialog());
    }

    // The in-app download stores into a folder of this user only, under a name of
    // its own whatever the offer calls the package.
    void downloadStaysPrivate()
    {
        KYUpdateManager manager;
        QByteArray bytes(4096, '\0');
        // The pattern repeats every 251 bytes, which does not divide 4096: byte 250 is 250, byte
        // 251 is 0 again. Lost or exchanged blocks would therefore change the content. It has to
        // equal what the double serves for this download.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % 251);
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        // parseUpdateInfo takes the inner "default" object, not the whole answer. The download
        // uses setupPackage; the macSetupPackage left in the offer has a host name that cannot
        // resolve.
        QVERIFY(manager.parseUpdateInfo(offer(QStringLiteral("9.0.0"), QJsonObject
            {{QStringLiteral("setupPackage"), QString(svc.httpUrl() + QStringLiteral("/download/4096/x.pkg"))},
             {QStringLiteral("packageName"), QStringLiteral("../../shared/evil.pkg")},
             {QStringLiteral("packageHash"), hash}}).value(QStringLiteral("default")).toObject()));
        // The end of a download is reported by the same signal as the end of a check.
        QSignalSpy finished(&manager, &KYUpdateManager::sigCheckUpdateFinished);
        manager.startDownload();
        QVERIFY(finished.wait(20000));
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/update");
        // The package name in the offer climbs out of the folder with "../"; the file must still
        // be here, under the fixed name and with all its bytes.
        QCOMPARE(KyTest::readFile(dir + QStringLiteral("/TekoClient-update.pkg")), bytes);
        // The mask keeps just the listed bits, and the comparison with an empty set holds when
        // none of them is on. The owner's rights play no part.
        QCOMPARE(QFileInfo(dir).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                 | QFileDevice::ExeOther | QFileDevice::ExeGroup),
                 QFileDevice::Permissions());
        // Nothing may be left in the temporary folder, which other users can share.
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + QStringLiteral("/tekoclient")));
    }

    void md5AndClear()
    {
        const QString dir = KyTest::tempDir() + QStringLiteral("/clear");
        QVERIFY(KyTest::writeFile(dir + QStringLiteral("/a.bin"), "abc"));
        QVERIFY(KyTest::writeFile(dir + QStringLiteral("/sub/deeper/b.bin"), "x"));
        // The known MD5 of "abc", in lower-case hex, the same form as the packageHash used in the
        // download test.
        QCOMPARE(GetMD5(dir + QStringLiteral("/a.bin")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        // A file that cannot be read gives an empty string and no digest, so callers can tell it
        // from an empty file, which has one.
        QCOMPARE(GetMD5(dir + QStringLiteral("/missing")), QString());
        // Clearing goes down through nested folders and removes them too, but keeps the folder it
        // was given. A folder that does not exist is reported as false.
        QVERIFY(ClearDirectory(dir));
        QVERIFY(QDir(dir).exists());
        QVERIFY(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!ClearDirectory(dir + QStringLiteral("/none")));
    }
};

QTEST_MAIN(TestUpdateManager)
#include "tst_updatemanager.moc"
