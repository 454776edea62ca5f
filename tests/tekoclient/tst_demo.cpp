// The demo as a user runs it: scripts/run-demo.sh from the build folder, with a
// launch link, against its own service double, as whatever user runs the tests
// (root included), on a display without a session bus. The client is driven
// through the test driver loaded into it. The user has a home and configuration,
// data, cache and runtime folders of its own, which the demo leaves as they are.
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QUrlQuery>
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

// Every entry below a folder, hidden ones included, with its size and time of change.
QStringList folderState(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        out << QStringLiteral("%1 %2 %3").arg(info.filePath().mid(folder.size()), QString::number(info.size()),
                                               QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    out.sort();
    return out;
}

// The processes of the given names (as /proc shows them) whose environment holds the
// entry: those started by a run with that environment.
QStringList processesWith(const QStringList &names, const QByteArray &entry)
{
    QStringList out;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        const QString name = QString::fromLatin1(KyTest::readFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed());
        if (!names.contains(name))
            continue;
        if (KyTest::readFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(entry))
            out << pid + QLatin1Char(' ') + name;
    }
    return out;
}

bool privateFolder(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo(path).isDir() && !(QFileInfo(path).permissions() & others);
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

    QString m_root;
    QProcessEnvironment m_env;
    QString m_link;
    QString m_studentLink;
    // The user's own home, configuration, data, cache and runtime folders.
    QString m_user;
    QStringList m_userState;

    // What marks the processes of this test's demo runs.
    QByteArray runMark() const { return "KY_DEMO_LOGS=" + m_root.toUtf8() + "/logs"; }
    QStringList busProcesses() const
    {
        return processesWith({QStringLiteral("dbus-daemon"), QStringLiteral("dbus-launch")}, runMark());
    }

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
    // A run of the teacher's link, or of another link driven through a socket of its own.
    bool start(Run &run, const QString &link = QString(), const QString &driverSocket = QString())
    {
        const QString socket = driverSocket.isEmpty() ? socketPath() : driverSocket;
        run.process.setProcessEnvironment(DriverClient::environment(m_env, socket));
        run.process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&run.process, &QProcess::readyReadStandardOutput, &run.process, [&run] { run.output(); });
        run.process.start(QStringLiteral("bash"), {script(), build(), QStringLiteral("--"), link.isEmpty() ? m_link : link});
        if (!run.process.waitForStarted() || !run.driver.connectTo(socket, 120000))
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
        m_user = m_root + QStringLiteral("/user");
        const QList<QPair<const char *, const char *>> folders{{"HOME", "/home"}, {"XDG_CONFIG_HOME", "/config"},
                                                               {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/cache"},
                                                               {"XDG_RUNTIME_DIR", "/runtime"}};
        for (const auto &f : folders) {
            const QString path = m_user + QLatin1String(f.second);
            QVERIFY(KyTest::writeFile(path + QStringLiteral("/own.txt"), "the user's own"));
            m_env.insert(QLatin1String(f.first), path);
        }
        QVERIFY(QFile::setPermissions(m_user + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        m_userState = folderState(m_user);
        // No session bus, as on a plain X display (root's, or one over ssh).
        m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess links;
        links.setProcessEnvironment(m_env);
        links.start(QStringLiteral("bash"), {script(), QStringLiteral("--links")});
        QVERIFY(links.waitForFinished(30000));
        for (const QByteArray &line : links.readAllStandardOutput().split('\n'))
            if (line.startsWith("teacher: "))
                m_link = QString::fromUtf8(line.mid(9));
            else if (line.startsWith("student: "))
                m_studentLink = QString::fromUtf8(line.mid(9));
        QVERIFY(m_link.startsWith(QStringLiteral("tekoclient://")));
        QVERIFY(m_studentLink.startsWith(QStringLiteral("tekoclient://")));
    }

    // A screenshot, a note and a camera chosen in one run are there after it, and the
    // camera is the one of the next run; run as root, the demo reaches the classroom.
    // What the client keeps for itself lies in the role's folder, the user's own
    // folders stay as they were, the client's session bus ends with it, and the
    // double's kept request log, private like the role's folder, holds no secret.
    void savedThingsLastBetweenRuns()
    {
        Run first;
        QVERIFY2(start(first), first.output().constData());
        if (::getuid() == 0)
            QCOMPARE(first.output().count("QTWEBENGINE_DISABLE_SANDBOX=1"), 1);
        DriverClient &d = first.driver;
        QVERIFY(!busProcesses().isEmpty());
        QString clientSecret;
        for (const QString &f : filesBelow(m_root + QStringLiteral("/tmp"), QStringLiteral("setting.ini")))
            if (f.endsWith(QLatin1String("/Contents/Resources/config/setting.ini")))
                clientSecret = QSettings(f, QSettings::IniFormat).value(QStringLiteral("OAuth/clientSecret")).toString();
        QVERIFY(!clientSecret.isEmpty());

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
        QTRY_COMPARE_WITH_TIMEOUT(busProcesses(), QStringList(), 10000);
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
        QTRY_COMPARE_WITH_TIMEOUT(busProcesses(), QStringList(), 10000);
        QCOMPARE(filesBelow(kept() + QStringLiteral("/home"), QStringLiteral("*.png")), pictures);
        QCOMPARE(filesBelow(kept() + QStringLiteral("/home"), QStringLiteral("*.txt")), notes);

        // The first-run marker and the embedded browser's profile are the role's, not
        // the user's.
        QCOMPARE(folderState(m_user), m_userState);
        QVERIFY(QFileInfo::exists(kept() + QStringLiteral("/home/.config/TekoClient/KaiYo.conf")));
        QVERIFY(QFileInfo(kept() + QStringLiteral("/home/.local/share/KaiYo/TekoClient/QtWebEngine")).isDir());

        // Each run keeps the double's requests: the ones that carried the client secret
        // and the link's tokens are there, without them.
        QVERIFY(privateFolder(m_root + QStringLiteral("/demo-home")));
        QUrlQuery link(QString::fromUtf8(QByteArray::fromBase64(
            m_link.mid(m_link.indexOf(QLatin1Char('?')) + 1).toLatin1().replace('-', '+').replace('_', '/').replace('.', '='))));
        const QStringList secrets{clientSecret, link.queryItemValue(QStringLiteral("token")),
                                  link.queryItemValue(QStringLiteral("token2")), QStringLiteral("demo-access-token")};
        const QStringList logs = filesBelow(m_root + QStringLiteral("/logs"), QStringLiteral("requests.jsonl"));
        QCOMPARE(logs.size(), 2);
        for (const QString &log : logs) {
            QVERIFY2(privateFolder(QFileInfo(log).absolutePath()), qPrintable(log));
            const QByteArray text = KyTest::readFile(log);
            int tokens = 0, handshakes = 0;
            for (const QByteArray &line : text.split('\n')) {
                const QJsonObject e = QJsonDocument::fromJson(line).object();
                const QString path = e.value(QStringLiteral("path")).toString();
                tokens += path == QLatin1String("/token") && e.value(QStringLiteral("body")).toString().contains(QLatin1String("client_secret="));
                handshakes += path == QLatin1String("/signal/handshake") && e.value(QStringLiteral("query")).toObject().contains(QStringLiteral("token"));
            }
            QVERIFY2(tokens > 0 && handshakes > 0, qPrintable(log));
            for (const QString &secret : secrets) {
                QVERIFY(!secret.isEmpty());
                QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(secret + QStringLiteral(" in ") + log));
            }
        }
    }

    // The teacher and the student at once, each run with a runtime folder of its own:
    // in the lesson, their simulated media engines, which find each other (and hear
    // and see each other) through the folder where each announces itself in the
    // lesson's channel, announce themselves in one.
    void teacherAndStudentMeetInOneChannel()
    {
        Run teacher, student;
        QVERIFY2(start(teacher), teacher.output().constData());
        QVERIFY2(start(student, m_studentLink, m_root + QStringLiteral("/driver-student.sock")), student.output().constData());
        // The lesson starts: the teacher publishes, the student follows.
        const QJsonObject startButton{{"name", "pushButtonStart"}, {"top", "KyMainWindow"}, {"visible", true}};
        QVERIFY2(teacher.driver.waitFor(startButton, [](const QJsonObject &w) { return w.value(QStringLiteral("enabled")).toBool(); }),
                 teacher.output().right(3000).constData());
        QVERIFY(teacher.driver.click(startButton));
        QVERIFY(student.driver.waitForWidget({{"name", "timeLabel"}, {"top", "KyMainWindow"}, {"visible", true}}));
        auto channels = [this] {
            QMap<QString, QStringList> members;
            for (const QString &f : filesBelow(m_root + QStringLiteral("/tmp"), QStringLiteral("*"))) {
                const QFileInfo info(f);
                if (info.dir().dirName() == QLatin1String("880001"))
                    members[info.absolutePath()] << info.fileName();
            }
            QStringList out;
            for (auto it = members.begin(); it != members.end(); ++it) {
                it.value().sort();
                out << it.value().join(QLatin1Char(','));
            }
            out.sort();
            return out;
        };
        QTRY_COMPARE_WITH_TIMEOUT(channels(), QStringList{QStringLiteral("1,2")}, 30000);
        QVERIFY(stop(student));
        QVERIFY(stop(teacher));
    }
};

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
