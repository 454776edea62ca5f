// The test runner (cmake/run-test.sh) on a program that records its folder and
// waits: however the run ends (the program ends, an interrupt or a termination of
// the runner, or the runner and its processes killed outright the way ctest ends a
// test past its time-out), the test's folder goes away and no process of the run
// stays behind; a run under the virtual X server has a session bus of its own, any
// other run none. Runs under the X server started side by side have a server each.
#include "kytest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {

QString proc(const QString &pid, const char *file)
{
    return QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(file));
}

// Living processes whose environment holds the entry ("name pid" each).
QStringList processesWith(const QByteArray &entry)
{
    QStringList out;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs))
        if (KyTest::readFile(proc(pid, "environ")).split('\0').contains(entry))
            out << QString::fromLatin1(KyTest::readFile(proc(pid, "comm")).trimmed()) + QLatin1Char(' ') + pid;
    return out;
}

// A process and every process below it.
QList<pid_t> tree(pid_t root)
{
    QMultiHash<pid_t, pid_t> children;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        const QByteArray stat = KyTest::readFile(proc(pid, "stat"));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(pid_t(fields.at(1).toInt()), pid_t(pid.toInt()));
    }
    QList<pid_t> out{root};
    for (int i = 0; i < out.size(); ++i)
        out += children.values(out.at(i));
    return out;
}

} // namespace

class TestTestRunner : public QObject
{
    Q_OBJECT

private slots:
    void runLeavesNothing_data();
    void runLeavesNothing();
    void runsStartedTogetherHaveAnXServerEach();
};

void TestTestRunner::runLeavesNothing_data()
{
    QTest::addColumn<bool>("xvfb");
    QTest::addColumn<QString>("end");
    QTest::addRow("ends by itself") << false << "exit";
    QTest::addRow("interrupted") << false << "INT";
    QTest::addRow("terminated") << false << "TERM";
    QTest::addRow("killed with its processes") << false << "KILL";
    QTest::addRow("ends by itself, X server") << true << "exit";
    QTest::addRow("terminated, X server") << true << "TERM";
    QTest::addRow("killed with its processes, X server") << true << "KILL";
}

void TestTestRunner::runLeavesNothing()
{
    QFETCH(bool, xvfb);
    QFETCH(QString, end);
    const QString root = KyTest::tempDir() + QStringLiteral("/runs/") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    QVERIFY(QDir().mkpath(root));
    const QString record = root + QStringLiteral("/record");
    const QString stop = root + QStringLiteral("/stop");
    const QByteArray mark = "KY_RUNNER_CHECK=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), root);
    env.insert(QString::fromLatin1(mark.left(mark.indexOf('='))), QString::fromLatin1(mark.mid(mark.indexOf('=') + 1)));
    env.remove(QStringLiteral("KY_KEEP_TEST_DIR"));
    // The program notes its folder and its bus, then waits until it is told to end.
    const QString program = QStringLiteral(
        "printf '%s\\n%s\\n' \"$KY_TEST_TMP\" \"${DBUS_SESSION_BUS_ADDRESS:-}\" > \"$0.part\" && mv \"$0.part\" \"$0\";"
        "while [ ! -e \"$1\" ]; do sleep 0.05; done; exit 3");
    QStringList args{KyTest::sourceDir() + QStringLiteral("/cmake/run-test.sh")};
    if (xvfb)
        args << QStringLiteral("--xvfb");
    args << QStringLiteral("--") << QStringLiteral("/bin/sh") << QStringLiteral("-c") << program << record << stop;
    QProcess runner;
    runner.setProcessEnvironment(env);
    runner.setProcessChannelMode(QProcess::ForwardedChannels);
    runner.start(QStringLiteral("bash"), args);
    QVERIFY(runner.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 30000);
    const QList<QByteArray> noted = KyTest::readFile(record).split('\n');
    QVERIFY(noted.size() >= 2);
    const QString folder = QString::fromLocal8Bit(noted.at(0));
    QVERIFY2(folder.startsWith(root + QStringLiteral("/kytest.")) && QFileInfo(folder).isDir(), qPrintable(folder));
    const QByteArray bus = noted.at(1);
    if (xvfb) {
        // Its socket lies in the test's folder, which goes with the test, not in /tmp.
        QVERIFY2(bus.startsWith("unix:path="), bus.constData());
        const QByteArray socket = QByteArray::fromPercentEncoding(bus.mid(10, bus.indexOf(',') - 10));
        QVERIFY2(socket.startsWith(QFile::encodeName(folder) + "/bus/"), bus.constData());
        QVERIFY2(processesWith(mark).filter(QStringLiteral("dbus-daemon ")).size() == 1, qPrintable(processesWith(mark).join(QLatin1Char(','))));
    } else {
        QCOMPARE(bus, QByteArray("disabled:"));
    }

    if (end == QLatin1String("exit")) {
        QVERIFY(KyTest::writeFile(stop, ""));
        QVERIFY(runner.waitForFinished(30000));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), 3);
    } else if (end == QLatin1String("KILL")) {
        for (pid_t pid : tree(pid_t(runner.processId())))
            ::kill(pid, SIGKILL);
        QVERIFY(runner.waitForFinished(30000));
    } else {
        ::kill(pid_t(runner.processId()), end == QLatin1String("INT") ? SIGINT : SIGTERM);
        QVERIFY(runner.waitForFinished(30000));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), 128 + (end == QLatin1String("INT") ? SIGINT : SIGTERM));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(processesWith(mark), QStringList(), 30000);
}

// Many runs under the virtual X server started at the same moment, as ctest -j starts
// them: each one's program reaches an X server that lets it in (its own: another run's
// server refuses its cookie), and no two share a display.
void TestTestRunner::runsStartedTogetherHaveAnXServerEach()
{
    const int runs = 24;
    const QString root = KyTest::tempDir() + QStringLiteral("/together");
    QVERIFY(QDir().mkpath(root));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), root);
    env.insert(QStringLiteral("KY_XVFB_SCREEN"), QStringLiteral("320x240x24"));
    env.remove(QStringLiteral("KY_KEEP_TEST_DIR"));
    // The program draws nothing: it reads the screen, which needs a server that admits
    // it, notes its display, and stays until every run has noted one (so that all the
    // servers are up at once and none could take another's number after it ended),
    // then reads the screen once more: the server is still its own.
    const QString go = root + QStringLiteral("/go");
    const QString program = QStringLiteral(
        "xwd -root -silent > /dev/null && printf '%s' \"$DISPLAY\" > \"$0.part\" && mv \"$0.part\" \"$0\" || exit 1;"
        "while [ ! -e \"$1\" ]; do sleep 0.05; done; xwd -root -silent > /dev/null");
    std::vector<std::unique_ptr<QProcess>> runners;
    for (int i = 0; i < runs; ++i) {
        auto runner = std::make_unique<QProcess>();
        runner->setProcessEnvironment(env);
        runner->setProcessChannelMode(QProcess::MergedChannels);
        runner->start(QStringLiteral("bash"), {KyTest::sourceDir() + QStringLiteral("/cmake/run-test.sh"),
                                               QStringLiteral("--xvfb"), QStringLiteral("--"), QStringLiteral("/bin/sh"),
                                               QStringLiteral("-c"), program,
                                               root + QStringLiteral("/display-%1").arg(i), go});
        runners.push_back(std::move(runner));
    }
    auto ended = [&runners](int i) {
        QProcess &runner = *runners[size_t(i)];
        return QStringLiteral("run %1 ended: %2").arg(i).arg(QString::fromLocal8Bit(runner.readAll()));
    };
    QSet<QByteArray> displays;
    for (int i = 0; i < runs; ++i) {
        const QString file = root + QStringLiteral("/display-%1").arg(i);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file) || runners[size_t(i)]->state() == QProcess::NotRunning, 120000);
        QVERIFY2(QFileInfo::exists(file), qPrintable(ended(i)));
        const QByteArray display = KyTest::readFile(file);
        QVERIFY2(display.startsWith(':'), display.constData());
        displays.insert(display);
    }
    // Every run is still up, each on a server of its own.
    for (int i = 0; i < runs; ++i)
        QVERIFY2(runners[size_t(i)]->state() != QProcess::NotRunning, qPrintable(ended(i)));
    QCOMPARE(displays.size(), runs);
    QVERIFY(KyTest::writeFile(go, QByteArray()));
    for (int i = 0; i < runs; ++i) {
        QProcess &runner = *runners[size_t(i)];
        QVERIFY(runner.waitForFinished(120000));
        QVERIFY2(runner.exitStatus() == QProcess::NormalExit && runner.exitCode() == 0, qPrintable(ended(i)));
    }
}

QTEST_GUILESS_MAIN(TestTestRunner)
#include "tst_testrunner.moc"
