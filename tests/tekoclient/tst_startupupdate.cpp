// The update check as the start-up lives it: an offer hides the splash and holds
// the start-up until the user answers; declining goes on, declining a forced
// update quits; no answer in time counts as no update.
#include <QtTest>

#include "clientprocess.h"

namespace {
// Builds the body the service double gives for packages.cfg: the version sits at the top level,
// everything about the package under "default". The running client reports 3.2.0, so "3.2.1" is
// enough for an offer, and `forced` decides what declining does.
QJsonObject packages(const QString &latest, bool forced)
{
    return QJsonObject{
        {QStringLiteral("latestVersion"), latest},
        {QStringLiteral("default"), QJsonObject{
             {QStringLiteral("forcedToUpdate"), forced},
             {QStringLiteral("updateContent"), QStringLiteral("A newer client.")},
             {QStringLiteral("macSetupPackage"), QStringLiteral("https://www.teko.example.invalid/TekoClient.pkg")},
             {QStringLiteral("packageSize"), 52428800}}}};
}
} // namespace

// One service double serves all the tests. The client's settings are pointed at it once, so it has
// to keep running between tests; each test resets it before scripting its own answer.
class TestStartupUpdate : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;

private slots:
    void initTestCase()
    {
        QVERIFY(svc.start());
        QVERIFY(ClientSetup::pointSettingsAt(svc));
    }

    void offer_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addRow("optional, declined: go on") << false;
        QTest::addRow("forced, declined: quit") << true;
    }

    void offer()
    {
        QFETCH(bool, forced);
        QVERIFY(svc.reset());
        QVERIFY(svc.script(QStringLiteral("GET /teko_pc/teko_client/online/config/packages.cfg"),
                           QJsonObject{{QStringLiteral("json"), packages(QStringLiteral("3.2.1"), forced)}}));
        // Counted after the reset and before the client starts, so that the forced case can show
        // that the run added no analytics event.
        const int before = svc.requests(QStringLiteral("/sa")).size();
        ClientProcess client;
        client.start();
        QVERIFY(client.waitForStarted());
        QVERIFY2(client.waitFor("launch percentage  50"), client.output().constData());
        const X11Windows::Window dialog = client.waitForWindow();
        QVERIFY(dialog.id);
        QTest::qWait(400);
        // The splash is hidden: the dialog is the only window on screen.
        QCOMPARE(X11Windows::mappedOf(client.pid()).size(), 1);
        QVERIFY(X11Windows::grab(dialog.geometry).save(ClientSetup::grabDir() + (forced ? QStringLiteral("/update-forced.png")
                                                                                           : QStringLiteral("/update-offer.png"))));
        // The start-up stands at 50 while the dialog is open. Reaching 60 here would mean that it
        // had not waited for the answer.
        QVERIFY(!client.output().contains("launch percentage  60"));

        // Closing the dialog is how the user declines in both rows; only the forced flag makes the
        // outcome differ.
        QVERIFY(X11Windows::requestClose(dialog.id));
        if (forced) {
            QVERIFY(client.waitForExit());
            QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(client.process().exitCode(), 0);
            QVERIFY(!client.output().contains("launch percentage  60"));
            QCOMPARE(svc.requests(QStringLiteral("/sa")).size(), before);
        } else {
            QVERIFY2(client.waitFor("launch percentage  98"), client.output().constData());
            QVERIFY(client.waitFor("tekoclient_app_start"));
            // 50 is logged twice when an offer was shown and declined, against once in a start
            // without an offer.
            QCOMPARE(client.progressValues(), (QList<int>{5, 10, 30, 40, 50, 50, 60, 80, 86, 92, 98}));
        }
    }

    // No answer within 10 s: the start-up goes on as without an update, and the
    // late answer opens nothing.
    void noAnswerInTime()
    {
        QVERIFY(svc.reset());
        // The answer takes 12 s, longer than the 10 s the client waits. It is a forced offer of a
        // much higher version, so taking it into account would show.
        QVERIFY(svc.script(QStringLiteral("GET /teko_pc/teko_client/online/config/packages.cfg"),
                           QJsonObject{{QStringLiteral("json"), packages(QStringLiteral("9.0.0"), true)},
                                       {QStringLiteral("delayMs"), 12000}}));
        ClientProcess client;
        client.start();
        QVERIFY(client.waitForStarted());
        // 15 s leaves room for the client's own 10 s limit plus the time it needs to get as far as
        // the check.
        QVERIFY2(client.waitFor("get app config timeout.", 15000), client.output().constData());
        QVERIFY2(client.waitFor("launch percentage  98"), client.output().constData());
        QTest::qWait(1500);
        QVERIFY(!client.output().contains("packages config :"));
        QCOMPARE(client.process().state(), QProcess::Running);
    }
};

// No GUI application is needed in the test itself: the windows belong to the client process and
// are reached through X11.
QTEST_GUILESS_MAIN(TestStartupUpdate)
#include "tst_startupupdate.moc"
