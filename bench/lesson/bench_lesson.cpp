// CPU of two real clients in a lesson, nobody typing, against the same clients idle
// in the classroom before the lesson, measured in the same run.
//
// Two sessions, each a teacher (login window, course list) and a student (launch
// link) from their own bundle copies under one X server, over the service double
// and the simulated media loopback, the teacher driven through the test driver:
//   1. no camera chosen: the classroom before the lesson, then in class (sound only)
//   2. both cameras chosen: the classroom before the lesson, then in class with video
// In each phase nothing is sent to the clients; every process's CPU (the client and
// its web engine helpers) is read from /proc over the phase and printed as percent
// of one core, beside its ratio to the same process before the lesson.
// The clients switch on software OpenGL as their start-up does, so the window's
// composition runs on llvmpipe threads inside the client process.
//   bench/lesson/run.sh [build folder] [SECONDS]
// KY_BENCH_OUTPUT_DIR=folder keeps each client's output there.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "driverclient.h"
#include "kytest.h"
#include "servicedouble.h"

namespace {

const QByteArray kTeacherPassword = "pw-bench-teacher-3318";

// CPU seconds (user and system) of a process so far, 0 when it is gone.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The descendants of a process (the web engine's helpers), depth first.
QList<qint64> descendants(qint64 root)
{
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        if (s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() == root)
            out << pid << descendants(pid);
    }
    return out;
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(qMin<qint64>(200, ms - t.elapsed() + 1));
}

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

class Side
{
public:
    QString name;
    QString root;
    DriverClient driver;
    QProcess process;
    QByteArray out;

    QString contents() const { return root + QStringLiteral("/TekoClient.app/Contents"); }
    QString resources() const { return contents() + QStringLiteral("/Resources"); }
    QString socketPath() const { return root + QStringLiteral("/driver.sock"); }

    bool stage(const QString &side, const KyTest::ServiceDouble &svc, bool camera)
    {
        name = side;
        root = KyTest::tempDir() + QLatin1Char('/') + side;
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        if (KyTest::run(QStringLiteral("cp"), {QStringLiteral("-a"), QDir::cleanPath(KyTest::bundleDir() + QStringLiteral("/..")),
                                               root + QStringLiteral("/")}) != 0)
            return false;
        QFile::remove(resources() + QStringLiteral("/translations/teko.qm"));
        const QString ini = resources() + QStringLiteral("/config/setting.ini");
        QString text = QString::fromUtf8(KyTest::readFile(ini));
        text.replace(QRegularExpression(QStringLiteral("https://[a-z]+\\.teko\\.example\\.invalid")), svc.httpUrl());
        text.replace(QRegularExpression(QStringLiteral("(?m)^kYsignalUrl=.*$")),
                     QStringLiteral("kYsignalUrl=") + svc.info().value(QStringLiteral("signal")).toString());
        text.replace(QRegularExpression(QStringLiteral("(?m)^clientId=.*$")), QStringLiteral("clientId=bench-client"));
        text.replace(QRegularExpression(QStringLiteral("(?m)^clientSecret=.*$")), QStringLiteral("clientSecret=bench-secret-2291"));
        text.replace(QRegularExpression(QStringLiteral("(?m)^ipLookupUrl=.*$")), QStringLiteral("ipLookupUrl=") + svc.httpUrl());
        for (const char *dir : {"home", "config", "data", "cache", "runtime"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(dir));
        QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSettings video(resources() + QStringLiteral("/config/video.ini"), QSettings::IniFormat);
        video.setValue(QStringLiteral("device/cameraid"), camera ? QStringLiteral("sim-camera-1") : QString());
        video.setValue(QStringLiteral("device/microphoneid"), QStringLiteral("sim-mic-1"));
        video.setValue(QStringLiteral("device/loudspeakerid"), QStringLiteral("sim-speaker-1"));
        video.sync();
        QSettings marker(root + QStringLiteral("/config/TekoClient/KaiYo.conf"), QSettings::IniFormat);
        marker.setValue(QStringLiteral("system/test"), true);
        marker.sync();
        return KyTest::writeFile(ini, text.toUtf8());
    }

    void start(const QStringList &args, const QString &loopbackDir)
    {
        out.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("AGORA_SIM_LOOPBACK_DIR"), loopbackDir);
        process.setProcessEnvironment(DriverClient::environment(env, socketPath()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::disconnect(&process, &QProcess::readyReadStandardOutput, nullptr, nullptr);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] { out += process.readAll(); });
        process.setWorkingDirectory(contents() + QStringLiteral("/MacOS"));
        process.start(contents() + QStringLiteral("/MacOS/TekoClient"), args);
    }
    bool waitFor(const QByteArray &text, int timeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!out.contains(text) && t.elapsed() < timeoutMs && process.state() != QProcess::NotRunning)
            QTest::qWait(50);
        return out.contains(text);
    }
    void kill()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void fail(const char *what) const
    {
        std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(name), what, out.right(3000).constData());
    }
};

// Past the pre-class check into the classroom.
bool enter(Side &side)
{
    if (side.driver.enterClassroom([&side] { return side.process.state() == QProcess::Running; }))
        return true;
    side.fail("did not reach the classroom");
    return false;
}

// Per process of a side: the client and its helpers together, and the client alone.
struct Usage
{
    double clientPercent = 0;
    double helpersPercent = 0;
};

// Every process of both sides over one phase, as percent of one core.
QList<Usage> measure(const QList<Side *> &sides, int seconds)
{
    QList<QList<qint64>> helpers;
    QList<double> client0, helpers0;
    for (Side *s : sides) {
        const qint64 pid = s->process.processId();
        helpers << descendants(pid);
        client0 << cpuSeconds(pid);
        double h = 0;
        for (qint64 p : helpers.last())
            h += cpuSeconds(p);
        helpers0 << h;
    }
    QElapsedTimer clock;
    clock.start();
    spin(seconds * 1000);
    const double wall = clock.nsecsElapsed() / 1e9;
    QList<Usage> out;
    for (int i = 0; i < sides.size(); ++i) {
        Usage u;
        u.clientPercent = (cpuSeconds(sides.at(i)->process.processId()) - client0.at(i)) * 100 / wall;
        double h = 0;
        for (qint64 p : helpers.at(i))
            h += cpuSeconds(p);
        u.helpersPercent = (h - helpers0.at(i)) * 100 / wall;
        out << u;
    }
    return out;
}

struct Session
{
    QList<Usage> before;
    QList<Usage> inClass;
};

bool runSession(KyTest::ServiceDouble &svc, bool camera, int seconds, Session &result)
{
    Side teacher, student;
    const QString loopback = KyTest::tempDir() + (camera ? QStringLiteral("/loopback-video") : QStringLiteral("/loopback"));
    QDir(loopback).removeRecursively();
    QDir().mkpath(loopback);
    svc.control(QStringLiteral("signal/config"), {{"relay", true}, {"resetRooms", true}});
    if (!teacher.stage(QStringLiteral("teacher"), svc, camera) || !student.stage(QStringLiteral("student"), svc, camera)) {
        std::fprintf(stderr, "cannot stage the bundles\n");
        return false;
    }
    // Each client's output is kept when KY_BENCH_OUTPUT_DIR names a folder.
    struct Ender
    {
        Side &a, &b;
        QString suffix;
        ~Ender()
        {
            a.kill();
            b.kill();
            const QString dir = qEnvironmentVariable("KY_BENCH_OUTPUT_DIR");
            if (!dir.isEmpty())
                for (Side *s : {&a, &b})
                    KyTest::writeFile(dir + QLatin1Char('/') + s->name + suffix + QStringLiteral(".log"), s->out);
        }
    } ender{teacher, student, camera ? QStringLiteral("-video") : QString()};

    teacher.start({}, loopback);
    DriverClient &t = teacher.driver;
    if (!teacher.process.waitForStarted(10000) || !t.connectTo(teacher.socketPath())
        || !t.waitForWidget({{"class", "KyLoginWindow"}, {"visible", true}}, 60000)) {
        teacher.fail("no login window");
        return false;
    }
    t.click({{"name", "switchButton"}, {"top", "KyLoginWindow"}});
    t.waitForWidget({{"class", "QLabel"}, {"under", "switchButton"}, {"text", "Student login"}, {"visible", true}});
    t.type({{"name", "accountEdit"}, {"top", "KyLoginWindow"}}, QStringLiteral("teacher.wu"));
    t.type({{"name", "passwordEdit"}, {"top", "KyLoginWindow"}}, QString::fromLatin1(kTeacherPassword));
    t.click({{"name", "loginButton"}, {"top", "KyLoginWindow"}});
    const QJsonObject course{{"class", "QPushButton"}, {"name", "pushButton"}, {"under", "listWidget"},
                             {"top", "KyCourseListWidget"}, {"visible", true}};
    if (!t.waitFor(course, [](const QJsonObject &w) { return w.value(QStringLiteral("enabled")).toBool(); }, 60000)) {
        teacher.fail("no course to enter");
        return false;
    }
    t.click(course);
    if (!enter(teacher))
        return false;

    const QDateTime now = QDateTime::currentDateTime();
    // The student's room token, as the double hands it out for its link.
    const QString token = svc.roomToken(QStringLiteral("20001"), 7, QStringLiteral("880001"));
    const QString link = QStringLiteral("userId=20001&nickName=DemoStudent&userRole=7&roomId=880001&token=%1"
                                        "&token2=%1&lessonid=5500&roomType=1&ContractHours=1&StartTime=%2&EndTime=%3")
                             .arg(token, stamp(now.addSecs(-300)), stamp(now.addSecs(3000)));
    QString b64 = QString::fromLatin1(link.toUtf8().toBase64());
    b64.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('='), QLatin1Char('.'));
    student.start({QStringLiteral("tekoclient://?") + b64}, loopback);
    if (!student.process.waitForStarted(10000) || !student.driver.connectTo(student.socketPath()) || !enter(student))
        return false;
    // Both in the room, each seeing the other.
    const QJsonObject list{{"class", "KyUserListView"}, {"top", "KyMainWindow"}};
    QElapsedTimer wait;
    wait.start();
    while ((t.modelRows(list).size() != 2 || student.driver.modelRows(list).size() != 2) && wait.elapsed() < 60000)
        QTest::qWait(200);
    if (t.modelRows(list).size() != 2) {
        teacher.fail("the user list never showed both");
        return false;
    }
    // Start-up work (web pages, the line hint) settles first.
    spin(8000);
    result.before = measure({&teacher, &student}, seconds);

    const QJsonObject start{{"name", "pushButtonStart"}, {"top", "KyMainWindow"}, {"visible", true}};
    if (!t.waitFor(start, [](const QJsonObject &w) { return w.value(QStringLiteral("enabled")).toBool(); }) || !t.click(start)
        || !t.waitForWidget({{"name", "pushButtonStop"}, {"top", "KyMainWindow"}, {"visible", true}})
        || !student.waitFor("lesson status 1 line 2")) {
        teacher.fail("the lesson did not start");
        return false;
    }
    spin(8000);
    // The window lost nothing on the way: both still run.
    result.inClass = measure({&teacher, &student}, seconds);
    if (teacher.process.state() != QProcess::Running || student.process.state() != QProcess::Running) {
        std::fprintf(stderr, "a client ended during the lesson\n");
        return false;
    }
    return true;
}

void print(const char *phase, const Session &s)
{
    const char *names[] = {"teacher", "student"};
    for (int i = 0; i < 2; ++i) {
        const Usage &b = s.before.at(i);
        const Usage &c = s.inClass.at(i);
        std::printf("%-28s %-8s %9.1f%% %9.1f%% %9.1f%% %9.1f%% %8.2fx\n", phase, names[i], b.clientPercent,
                    c.clientPercent, b.helpersPercent, c.helpersPercent,
                    b.clientPercent > 0 ? c.clientPercent / b.clientPercent : 0.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 60;
    if (KyTest::bundleDir().isEmpty()) {
        std::fprintf(stderr, "KY_TEST_BUNDLE is not set: run bench/lesson/run.sh\n");
        return 1;
    }
    KyTest::ServiceDouble svc;
    // The double's packet log stays off: it would cost the service, not the clients.
    if (!svc.start({QStringLiteral("--signal-no-packet-log")})) {
        std::fprintf(stderr, "service double did not start\n");
        return 1;
    }
    svc.trustCa();

    Session audio, video;
    if (!runSession(svc, false, seconds, audio) || !runSession(svc, true, seconds, video))
        return 1;
    std::printf("CPU of each client process over %d s, percent of one core (%d cores here)\n", seconds,
                QThread::idealThreadCount());
    std::printf("%-28s %-8s %10s %10s %10s %10s %9s\n", "phase", "side", "before", "in class", "helpers",
                "helpers", "ratio");
    std::printf("%-28s %-8s %10s %10s %10s %10s %9s\n", "", "", "lesson", "", "before", "in class", "client");
    print("in class, sound, no video", audio);
    print("in class, sound and video", video);
    std::printf("goal: at most 6%% per client in class without video, at most 60%% with video\n");
    // Each figure comes from a process that ran through the phase.
    for (const Session *s : {&audio, &video})
        for (const Usage &u : s->before + s->inClass)
            if (!(u.clientPercent > 0)) {
                std::fprintf(stderr, "a process used no CPU at all: not measured\n");
                return 1;
            }
    return 0;
}
