// The client program started for real in a staged bundle, against the service
// double, under a real X server: what it asks of the service and in which order,
// what its splash shows, the windows it opens and how it ends.
#include <QSettings>
#include <QtTest>

#include "clientprocess.h"

class TestStartup : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;

    static QSettings *firstRunStore()
    {
        return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TekoClient"), QStringLiteral("KaiYo"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!KyTest::bundleDir().isEmpty());
        QVERIFY(svc.start());
    }

    void init()
    {
        QVERIFY(svc.reset());
        QVERIFY(ClientSetup::pointSettingsAt(svc));
        QScopedPointer<QSettings> store(firstRunStore());
        store->clear();
        store->sync();
    }

    // A normal start: configuration, the killing of other copies, token and update
    // check in this order with the splash counting up, then the login window; an
    // argument that is no launch link is no launch link.
    void normalStart()
    {
        ClientProcess client;
        client.start({QStringLiteral("--not-a-link")});
        QVERIFY(client.waitForStarted());
        QVERIFY2(client.waitFor("launch percentage  40"), client.output().constData());
        const X11Windows::Window splash = client.waitForWindow();
        QVERIFY(splash.id);
        QTest::qWait(300);
        const QImage splashPicture = X11Windows::grab(splash.geometry);
        QVERIFY(splashPicture.save(ClientSetup::grabDir() + QStringLiteral("/splash.png")));

        QVERIFY2(client.waitFor("tekoclient_app_start"), client.output().constData());
        QCOMPARE(client.progressValues(), (QList<int>{5, 10, 30, 40, 50, 60, 80, 86, 92, 98}));
        const X11Windows::Window first = client.waitForWindow({splash.id});
        QVERIFY(first.id);
        QTest::qWait(500);
        QVERIFY(X11Windows::grab(first.geometry).save(ClientSetup::grabDir() + QStringLiteral("/first-window.png")));

        const QByteArray out = client.output();
        QVERIFY(out.indexOf("mac exit process") < out.indexOf("launch percentage  10"));
        QVERIFY(out.contains("client version  \"3.2.0\""));
        QVERIFY(!out.contains("start by params are"));

        QVERIFY(svc.waitForRequests(QStringLiteral("/sa")));
        const QStringList order = ClientSetup::requestOrder(svc);
        const int config = order.indexOf(QStringLiteral("GET /teko_pc/teko_client/online/config/appconfig.cfg"));
        const int token = order.indexOf(QStringLiteral("POST /token"));
        const int packages = order.indexOf(QStringLiteral("GET /teko_pc/teko_client/online/config/packages.cfg"));
        const int check = order.indexOf(QStringLiteral("POST /Pomi/CheckPoMiUpdate"));
        const int appStart = order.indexOf(QStringLiteral("GET /sa"));
        // Requests of separate connections overtake each other on the way (the
        // order of sending is the order of the progress values above): each must
        // have come before the app-start event, which follows the hand-over.
        QVERIFY2(config >= 0 && token >= 0 && packages >= 0 && check >= 0 && appStart > qMax(qMax(config, token), qMax(packages, check)),
                 qPrintable(order.join(QLatin1Char('\n'))));
        const QJsonObject query = svc.requests(QStringLiteral("/teko_pc/teko_client/online/config/packages.cfg"))
                                      .first().toObject().value(QStringLiteral("query")).toObject();
        QVERIFY(qAbs(query.value(QStringLiteral("requesttime")).toString().toLongLong() - QDateTime::currentSecsSinceEpoch()) < 120);

        const QList<QJsonObject> events = ClientSetup::analyticsEvents(svc);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value(QStringLiteral("event")).toString(), QStringLiteral("tekoclient_app_start"));
        QCOMPARE(events.first().value(QStringLiteral("distinct_id")).toString(), QStringLiteral("0"));
        // Only the road past the login writes the first-run marker.
        QScopedPointer<QSettings> store(firstRunStore());
        QVERIFY(!store->contains(QStringLiteral("system/test")));
    }

    // A launch link fills the shared state, marks the first run and opens the
    // pre-class detection; the link's tokens never reach the log.
    void launchLinkStart()
    {
        const QString link = ClientSetup::launchUrl(QStringLiteral(
            "userId=u-77&nickName=Lin&userRole=7&roomId=4242&token=tk-secret-1&token2=tk-secret-2&lessonid=9&roomType=1"
            "&ContractHours=2&StartTime=2026/12/21 10:00:00&EndTime=2026/12/21 11:00:00"));
        ClientProcess client;
        client.start({link});
        QVERIFY(client.waitForStarted());
        QVERIFY2(client.waitFor("tekoclient_app_start"), client.output().constData());
        QVERIFY(client.output().contains("start by params are"));
        QVERIFY(client.waitForWindow().id);
        QScopedPointer<QSettings> store(firstRunStore());
        store->sync();
        QCOMPARE(store->value(QStringLiteral("system/test")).toBool(), true);
        client.stop();
        QVERIFY(!client.output().contains("tk-secret"));
        QVERIFY(KyTest::filesContaining(KyTest::resourcesDir() + QStringLiteral("/logs"), "tk-secret").isEmpty());
    }

    // A link that does not parse: "Parameter error", then the program quits with
    // code 0, starting the log upload tool with its ten arguments and sending the
    // app-quit event before it ends.
    void badLaunchLink()
    {
        const int before = svc.requests(QStringLiteral("/sa")).size();
        ClientProcess client;
        client.start({QStringLiteral("tekoclient://no-parameters-here")});
        QVERIFY(client.waitForStarted());
        QVERIFY2(client.waitFor("launch percentage  98"), client.output().constData());
        const X11Windows::Window box = client.waitForWindow();
        QVERIFY(box.id);
        QTest::qWait(500);
        QVERIFY(X11Windows::grab(box.geometry).save(ClientSetup::grabDir() + QStringLiteral("/parameter-error.png")));
        QVERIFY(!client.output().contains("reportLog"));
        QVERIFY(X11Windows::requestClose(box.id));
        QVERIFY(client.waitForExit());
        QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.process().exitCode(), 0);

        const QString out = QString::fromUtf8(client.output());
        const QRegularExpression args(QStringLiteral("1:2 2:-1 3:-1 4:2 5:(\\S+\\.log) 6:(sdk_\\S+) 7:(sdk-error_\\S+) 8:(http_\\S+) 9:(\\S+) 10:"));
        const QRegularExpressionMatch m = args.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out.right(3000)));
        QCOMPARE(m.captured(5), svc.httpUrl() + QStringLiteral("/classLog/upload/log"));
        QVERIFY(out.contains(QStringLiteral("QProcess::startDetached(KyLogUpLoad): true")));
        QVERIFY(out.indexOf(QStringLiteral("quitApplication")) < out.indexOf(QStringLiteral("reportLog")));

        QVERIFY(svc.waitForRequests(QStringLiteral("/sa"), before + 2));
        QMap<QString, QString> ids;
        for (const QJsonObject &e : ClientSetup::analyticsEvents(svc).mid(before))
            ids.insert(e.value(QStringLiteral("event")).toString(), e.value(QStringLiteral("distinct_id")).toString());
        QCOMPARE(ids.value(QStringLiteral("tekoclient_app_quit")), QStringLiteral("00"));
        QCOMPARE(ids.value(QStringLiteral("tekoclient_app_start")), QStringLiteral("0"));
        QVERIFY(out.indexOf(QStringLiteral("tekoclient_app_quit")) < out.indexOf(QStringLiteral("tekoclient_app_start")));
    }

    // The crash marker of the previous run: the crash event first, the marker
    // cleared, the detection window in its crash mode.
    void crashMarker()
    {
        QVERIFY(ClientSetup::pointSettingsAt(svc));
        QSettings ini(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DumpRecord/IsDump"), true);
        ini.sync();
        const int before = svc.requests(QStringLiteral("/sa")).size();
        ClientProcess client;
        client.start();
        QVERIFY(client.waitForStarted());
        QVERIFY2(client.waitFor("tekoclient_app_start"), client.output().constData());
        QVERIFY(client.waitForWindow().id);
        QVERIFY(svc.waitForRequests(QStringLiteral("/sa"), before + 2));
        QStringList names;
        for (const QJsonObject &e : ClientSetup::analyticsEvents(svc).mid(before))
            names << e.value(QStringLiteral("event")).toString();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("tekoclient_app_crashes"), QStringLiteral("tekoclient_app_start")}));
        const QByteArray out = client.output();
        QVERIFY(out.indexOf("tekoclient_app_crashes") < out.indexOf("tekoclient_app_start"));
        QSettings after(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini"), QSettings::IniFormat);
        QCOMPARE(after.value(QStringLiteral("DumpRecord/IsDump")).toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
