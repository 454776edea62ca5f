// The demo as a user runs it: scripts/run-demo.sh from the build folder, with a
// launch link, against its own service double, as whatever user runs the tests
// (root included). The client is driven through the test driver loaded into it.
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <unistd.h>

#include "driverclient.h"
#include "kytest.h"

namespace {

// A port nobody listens on now.
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QStringList filesBelow(const QString &folder, const QString &pattern)
{
    QStringList out;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

    QString m_root;
    QProcessEnvironment m_env;
    QString m_link;

    QString script() const { return QStringLiteral(KY_SOURCE_DIR "/scripts/run-demo.sh"); }
    QString build() const
    {
        const QString b = qEnvironmentVariable("KY_BUILD_DIR");
        return b.isEmpty() ? QStringLiteral(KY_BUILD_DIR) : b;
    }
    QString socketPath() const { return m_root + QStringLiteral("/driver.sock"); }
    // The folder that lasts for the teacher: beside the logs folder.
    QString kept() const { return m_root + QStringLiteral("/demo-home/teacher"); }

    // One demo run of the teacher by the launch link, up to its classroom.
    struct Run
    {
        QProcess process;
        QByteArray out;
        DriverClient driver;
        QByteArray output()
        {
            out += process.readAll();
            return out;
        }
        bool running() { return process.state() != QProcess::NotRunning; }
        ~Run()
        {
            if (running()) {
                ::kill(pid_t(process.processId()), SIGINT);
                process.waitForFinished(60000);
            }
        }
    };
    bool start(Run &run)
    {
        run.process.setProcessEnvironment(m_env);
        run.process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&run.process, &QProcess::readyReadStandardOutput, &run.process, [&run] { run.output(); });
        run.process.start(QStringLiteral("bash"), {script(), build(), QStringLiteral("--"), m_link});
        if (!run.process.waitForStarted() || !run.driver.connectTo(socketPath(), 120000))
            return false;
        return run.driver.enterClassroom([&run] { return run.running(); }, 120000);
    }
    // Ends the run the way Ctrl-C in its terminal does.
    bool stop(Run &run)
    {
        if (run.running()) {
            ::kill(pid_t(run.process.processId()), SIGINT);
            run.process.waitForFinished(60000);
        }
        run.output();
        return !run.running();
    }

private slots:
    void initTestCase()
    {
        m_root = KyTest::tempDir() + QStringLiteral("/demo");
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/tmp")));
        m_env = QProcessEnvironment::systemEnvironment();
        // What the demo does for root, it does itself.
        m_env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        m_env.insert(QStringLiteral("TMPDIR"), m_root + QStringLiteral("/tmp"));
        m_env.insert(QStringLiteral("KY_DEMO_LOGS"), m_root + QStringLiteral("/logs"));
        m_env.insert(QStringLiteral("KY_DEMO_HTTP_PORT"), QString::number(freePort()));
        m_env.insert(QStringLiteral("KY_DEMO_HTTPS_PORT"), QString::number(freePort()));
        m_env.insert(QStringLiteral("KY_DEMO_SIGNAL_PORT"), QString::number(freePort()));
        m_env = DriverClient::environment(m_env, socketPath());
        QProcess links;
        links.setProcessEnvironment(m_env);
        links.start(QStringLiteral("bash"), {script(), QStringLiteral("--links")});
        QVERIFY(links.waitForFinished(30000));
        for (const QByteArray &line : links.readAllStandardOutput().split('\n'))
            if (line.startsWith("teacher: "))
                m_link = QString::fromUtf8(line.mid(9));
        QVERIFY(m_link.startsWith(QStringLiteral("tekoclient://")));
    }

    // A screenshot, a note and a camera chosen in one run are there after it, and the
    // camera is the one of the next run; run as root, the demo reaches the classroom.
    void savedThingsLastBetweenRuns()
    {
        Run first;
        QVERIFY2(start(first), first.output().constData());
        if (::getuid() == 0)
            QCOMPARE(first.output().count("QTWEBENGINE_DISABLE_SANDBOX=1"), 1);
        DriverClient &d = first.driver;

        // The screenshot tool: a click takes the whole screen, the tick saves it.
        QVERIFY(d.click({{"name", "btnCut"}, {"top", "KyMainWindow"}, {"visible", true}}));
        QVERIFY(d.waitForWidget({{"class", "ScreenShot"}, {"visible", true}}));
        QVERIFY(d.click({{"class", "ScreenShot"}, {"visible", true}}));
        QVERIFY(d.waitForWidget({{"name", "btnConfirm"}, {"visible", true}}));
        QVERIFY(d.click({{"name", "btnConfirm"}, {"visible", true}}));
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(kept() + QStringLiteral("/home"), QStringLiteral("*.png")).size(), 1, 30000);

        // A note, saved where the save dialog proposes it.
        // (the panel's tab row, where 记笔记 sits, does not show in the classroom: the
        // tab is opened as its button would)
        QVERIFY(d.invoke({{"class", "KyChatWidget"}, {"top", "KyMainWindow"}}, QStringLiteral("onButtonToggled"), 2));
        const QJsonObject noteText{{"name", "textEdit"}, {"under", "widgetNote"}, {"top", "KyMainWindow"}, {"visible", true}};
        QVERIFY(d.waitForWidget(noteText));
        QVERIFY(d.type(noteText, QStringLiteral("demo note")));
        QVERIFY(d.click({{"name", "pushButtonSave"}, {"top", "KyMainWindow"}, {"visible", true}}));
        const QJsonObject fileName{{"name", "fileNameEdit"}, {"top", "QFileDialog"}, {"visible", true}};
        QVERIFY(d.waitForWidget(fileName));
        QVERIFY(d.key(fileName, QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(kept() + QStringLiteral("/home"), QStringLiteral("*.txt")).size(), 1, 30000);

        // A camera, chosen in the device settings.
        QVERIFY(d.click({{"name", "btnSysSet"}, {"top", "KyMainWindow"}, {"visible", true}}));
        QVERIFY(d.waitForWidget({{"name", "btOK"}, {"top", "KyDeviceSettingWindow"}, {"visible", true}}));
        QVERIFY(d.click({{"name", "btOK"}, {"top", "KyDeviceSettingWindow"}, {"visible", true}}));
        QTRY_VERIFY_WITH_TIMEOUT(d.find({{"class", "KyDeviceSettingWindow"}, {"visible", true}}).isEmpty(), 30000);

        QVERIFY(stop(first));
        const QStringList pictures = filesBelow(kept() + QStringLiteral("/home"), QStringLiteral("*.png"));
        const QStringList notes = filesBelow(kept() + QStringLiteral("/home"), QStringLiteral("*.txt"));
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(notes.size(), 1);
        QVERIFY2(pictures.first().startsWith(kept() + QStringLiteral("/home/Desktop/")), qPrintable(pictures.first()));
        QVERIFY2(notes.first().startsWith(kept() + QStringLiteral("/home/Desktop/")), qPrintable(notes.first()));
        QCOMPARE(KyTest::readFile(notes.first()), QByteArray("demo note"));
        const QString camera = QSettings(kept() + QStringLiteral("/config/video.ini"), QSettings::IniFormat)
                                   .value(QStringLiteral("device/cameraid")).toString();
        QVERIFY2(!camera.isEmpty() && camera != QLatin1String("-1"), qPrintable(camera));

        // The next run starts with that camera, and with the saved things in its home.
        Run second;
        QVERIFY2(start(second), second.output().constData());
        const QStringList copies = filesBelow(m_root + QStringLiteral("/tmp"), QStringLiteral("video.ini"));
        QCOMPARE(copies.size(), 1);
        QCOMPARE(QSettings(copies.first(), QSettings::IniFormat).value(QStringLiteral("device/cameraid")).toString(), camera);
        QVERIFY(stop(second));
        QCOMPARE(filesBelow(kept() + QStringLiteral("/home"), QStringLiteral("*.png")), pictures);
        QCOMPARE(filesBelow(kept() + QStringLiteral("/home"), QStringLiteral("*.txt")), notes);
    }
};

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
