// Start-up with a used upload registry: the time from starting a process until the
// client's logging start-up (the last step before the splash that touches the log
// folder and the registry) has run ("logging started"), and until the registry,
// which start-up records on a thread of its own, is written ("registry written"),
// with the registry entries of 0, 100, 1000 and 3000 earlier runs, as an earlier
// version left them (it never dropped an entry). The log folder is as the client
// leaves it: the four logs of every earlier run went through the client's own
// retention (the last two runs are recent, the others months old). The first start
// after them drops the dead entries; the start after that finds the registry as
// this version leaves it. The counts take turns over several rounds; medians and
// the ratios to the start without earlier runs are printed.
//
// The real client cannot be started here: right after its splash it ends every
// other process of the user with its name, tests of other work included. This
// program therefore copies itself into a bundle of its own and starts that copy,
// which initialises logging exactly as the client does and reports at once.
//   bench_startup [rounds]
#include <kylog.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <stdio.h>
#include <vector>

namespace {

// The registry of `runs` earlier runs, one second apart (the last two of them a
// few minutes ago), written the way the client writes it, and their logs in the
// folder as the client's retention leaves them.
void seedRegistry(const QString &path, const QString &logs, const QString &folder, int runs)
{
    QFile::remove(path);
    QSettings reg(path, QSettings::IniFormat);
    reg.setIniCodec("UTF-8");
    QStringList files;
    const QDateTime first = QDateTime::currentDateTime().addMonths(-3);
    const QDateTime recent = QDateTime::currentDateTime().addSecs(-300);
    for (int run = 0; run < runs; ++run) {
        const QDateTime opened = run >= runs - 2 ? recent.addSecs(run - runs) : first.addSecs(run);
        const QString stamp = opened.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
        const QStringList names{stamp, QStringLiteral("sdk_") + stamp, QStringLiteral("sdk-error_") + stamp,
                                QStringLiteral("http_") + stamp};
        for (const QString &name : names) {
            const QString file = logs + QLatin1Char('/') + name + QStringLiteral(".log");
            if (!name.startsWith(QLatin1String("http_")))
                files << file;
            reg.beginGroup(name);
            reg.setValue(QStringLiteral("path"), file);
            reg.setValue(QStringLiteral("namespace"), QString());
            reg.setValue(QStringLiteral("version"), QStringLiteral("3.2.0"));
            reg.setValue(QStringLiteral("nickname"), QStringLiteral("Nick %1").arg(run));
            reg.setValue(QStringLiteral("loginName"), QStringLiteral("login-%1").arg(run));
            reg.endGroup();
            QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".log"));
            if (f.open(QIODevice::WriteOnly))
                f.write("[Debug][2026-01-01 08:00:00-1][a.cpp][1][f]earlier run\r\n\n");
        }
        reg.setValue(QStringLiteral("room/%1").arg(1000 + run), QStringLiteral("Room %1").arg(run));
    }
    reg.setValue(QStringLiteral("system/logfiles"), files);
    reg.setValue(QStringLiteral("system/httppath"), QString(logs + QStringLiteral("/http_x.log")));
    reg.sync();
    // The client's own retention ran today.
    KyLog::instance()->removeLogs(folder);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        // The client's first steps: the application object, then logging.
        QCoreApplication app(argc, argv);
        KyLog::instance()->initializeLog(QStringLiteral("3.2.0"));
        fputs("logging started\n", stdout);
        fflush(stdout);
        KyLog::instance()->waitForRegistry();
        fputs("registry written\n", stdout);
        fflush(stdout);
        return 0;
    }

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir stage;
    const QString contents = stage.path() + QStringLiteral("/TekoClient.app/Contents");
    const QString resources = contents + QStringLiteral("/Resources");
    const QString logs = resources + QStringLiteral("/logs");
    // The form the client writes its paths in.
    const QString loggedLogs = contents + QStringLiteral("/MacOS/../Resources/logs");
    const QString registry = resources + QStringLiteral("/config/upload.ini");
    const QString child = contents + QStringLiteral("/MacOS/bench_startup");
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    QDir().mkpath(resources + QStringLiteral("/config"));
    QDir().mkpath(logs);
    if (!QFile::copy(QCoreApplication::applicationFilePath(), child)) {
        printf("cannot stage the bundle\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), stage.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), stage.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), stage.path() + QStringLiteral("/config"));

    const std::vector<int> counts{0, 100, 1000, 3000};
    std::map<int, QByteArray> seeds;
    for (int runs : counts) {
        QDir(logs).removeRecursively();
        QDir().mkpath(logs);
        seedRegistry(registry, loggedLogs, logs, runs);
        QFile f(registry);
        f.open(QIODevice::ReadOnly);
        seeds[runs] = f.readAll();
    }

    std::map<int, std::vector<double>> times;
    std::map<int, std::vector<double>> nextTimes;
    std::map<int, std::vector<double>> writtenTimes;
    std::map<int, std::vector<double>> nextWrittenTimes;
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < counts.size(); ++k) {
            const int runs = counts[(k + size_t(round)) % counts.size()];
            // The log folder and the registry as that many runs left them.
            QDir(logs).removeRecursively();
            QDir().mkpath(logs);
            seedRegistry(registry, loggedLogs, logs, runs);
            // The first start after those runs cleans the registry; the next one
            // finds it as this client leaves it.
            for (int start = 0; start < 2; ++start) {
                QProcess p;
                p.setProcessEnvironment(env);
                QElapsedTimer timer;
                timer.start();
                p.start(child, {QStringLiteral("--child")});
                double started = -1;
                double written = -1;
                while (written < 0 && p.waitForReadyRead(60000)) {
                    while (p.canReadLine()) {
                        const QByteArray line = p.readLine();
                        const double ms = timer.nsecsElapsed() / 1e6;
                        if (line.startsWith("logging started"))
                            started = ms;
                        else if (line.startsWith("registry written"))
                            written = ms;
                    }
                }
                if (started < 0 || written < 0) {
                    printf("the start-up did not report\n");
                    return 1;
                }
                (start == 0 ? times : nextTimes)[runs].push_back(started);
                (start == 0 ? writtenTimes : nextWrittenTimes)[runs].push_back(written);
                p.waitForFinished(10000);
            }
        }
    }

    printf("process start until logging has started, and until the registry is written; median of %d rounds\n",
           rounds);
    for (const auto &kind : {std::make_pair("logging started", std::make_pair(&times, &nextTimes)),
                             std::make_pair("registry written", std::make_pair(&writtenTimes, &nextWrittenTimes))}) {
        printf("%s:\n", kind.first);
        printf("%-14s %12s %14s %10s %16s %10s\n", "earlier runs", "registry KiB", "first start ms", "ratio",
               "next start ms", "ratio");
        auto &first = *kind.second.first;
        auto &next = *kind.second.second;
        const double base = median(first[counts.front()]);
        for (int runs : counts) {
            const double t = median(first[runs]);
            const double n = median(next[runs]);
            printf("%-14d %12.0f %14.1f %10.2f %16.1f %10.2f\n", runs, seeds[runs].size() / 1024.0, t, t / base, n,
                   n / base);
        }
    }
    printf("target: every ratio of \"logging started\" <= 1.10\n");
    return 0;
}
