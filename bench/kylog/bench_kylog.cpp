// The message handler against spdlog's file sink: 4 threads logging 1,000,000
// records in all into a real file. The handler runs as the client configures it
// (every record echoed to standard error, here redirected to a file) and with the
// echo off; spdlog buffered and flushed per record log the same records. The four
// take turns over several rounds (the order rotated); medians and ratios printed.
// At the end the main log and the echo file are checked to hold every record of
// every run exactly once (and spdlog's files theirs): the bench fails (exit code 1)
// on a missing or doubled record.
// Then the peak resident size of a process that logs 1,000,000 and 10,000,000
// records into one main log (a process each, the echo on into /dev/null), and its
// ratio: the mapped log keeps only a bounded part of its file resident. The files
// are checked to hold every record.
//   bench_kylog [folder] [records] [threads] [rounds]
#include <kylog.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <stdio.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef HAVE_SPDLOG
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {

template <typename F>
double recordsPerSecond(int threads, int perThread, F &&work)
{
    std::vector<std::thread> workers;
    QElapsedTimer timer;
    timer.start();
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&work, t, perThread] { work(t, perThread); });
    for (std::thread &w : workers)
        w.join();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return double(threads) * perThread / seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the records "run R thread T record I: ... <end>" of a file by (R, T, I)
// (end: how the line ends before its newline); returns
// the number of records seen, or -1 when the file cannot be read.
qint64 countRecords(const QString &path, const char *end, int runs, int threads, int perThread,
                    std::vector<uint8_t> &seen)
{
    seen.assign(size_t(runs) * threads * perThread, 0);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = f.readAll();
    const QByteArray tail(end);
    qint64 n = 0;
    for (int at = all.indexOf("run "); at >= 0; at = all.indexOf("run ", at + 4)) {
        // (No sscanf: it measures the whole rest of the buffer first.)
        const char *p = all.constData() + at + 4;
        auto number = [&p](const char *after) {
            int v = 0;
            const char *start = p;
            while (*p >= '0' && *p <= '9')
                v = v * 10 + (*p++ - '0');
            if (p == start || std::strncmp(p, after, std::strlen(after)) != 0)
                return -1;
            p += std::strlen(after);
            return v;
        };
        const int run = number(" thread ");
        const int thread = run < 0 ? -1 : number(" record ");
        const int record = thread < 0 ? -1 : number(":");
        const int stop = all.indexOf('\n', at);
        if (stop < 0 || run < 0 || run >= runs || thread < 0 || thread >= threads || record < 0 || record >= perThread)
            continue;
        if (!all.mid(at, stop - at).endsWith(tail))
            continue;
        uint8_t &c = seen[(size_t(run) * threads + thread) * perThread + record];
        c = uint8_t(std::min(c + 1, 255));
        ++n;
    }
    return n;
}

// Runs whose records must all be in a file once: prints what is wrong, false then.
bool checkRecords(const char *what, const QString &path, const char *end, const std::vector<int> &runs, int runCount,
                  int threads, int perThread)
{
    std::vector<uint8_t> seen;
    const qint64 total = countRecords(path, end, runCount, threads, perThread, seen);
    if (total < 0) {
        printf("FAIL: %s: cannot read %s\n", what, qPrintable(path));
        return false;
    }
    qint64 missing = 0, doubled = 0;
    int firstRun = -1, firstThread = -1, firstRecord = -1;
    for (int run : runs)
        for (int t = 0; t < threads; ++t)
            for (int i = 0; i < perThread; ++i) {
                const uint8_t c = seen[(size_t(run) * threads + t) * perThread + i];
                if (c == 0 && missing++ == 0) {
                    firstRun = run;
                    firstThread = t;
                    firstRecord = i;
                }
                if (c > 1)
                    ++doubled;
            }
    const qint64 expected = qint64(runs.size()) * threads * perThread;
    printf("%-26s holds %lld of %lld records%s\n", what, total, expected,
           missing || doubled || total != expected ? "" : ", each once");
    if (missing)
        printf("FAIL: %s misses %lld records (the first: run %d thread %d record %d)\n", what, missing, firstRun,
               firstThread, firstRecord);
    if (doubled || total != expected)
        printf("FAIL: %s holds %lld records more than once and %lld in all\n", what, doubled, total);
    return !missing && !doubled && total == expected;
}

// The peak resident size of this process in KiB (VmHWM).
long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The records of a file, read in pieces (a file of 10M records is gigabytes).
qint64 countLines(const QString &path, const QByteArray &marker)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 n = 0;
    QByteArray carry;
    for (;;) {
        QByteArray piece = f.read(16 << 20);
        if (piece.isEmpty())
            break;
        piece.prepend(carry);
        const int last = piece.lastIndexOf('\n');
        carry = last < 0 ? piece : piece.mid(last + 1);
        for (int at = piece.indexOf(marker); at >= 0 && at < last; at = piece.indexOf(marker, at + marker.size()))
            ++n;
    }
    return n;
}

// Child: logs `records` records on `threads` threads into a main log in dir and
// prints its peak resident size and the log's path.
int rssChild(const QString &dir, int records, int threads)
{
    KyLog *log = KyLog::instance();
    log->install_log(dir);
    log->setShowLog(true);
    const int perThread = records / threads;
    recordsPerSecond(threads, perThread, [](int t, int n) {
        for (int i = 0; i < n; ++i)
            qDebug("rss thread %d record %d: the lesson signal is fine, rtt %d ms", t, i, 42);
    });
    const long peak = peakRssKiB();
    const QString path = log->getFilePath();
    log->closeFile();
    qInstallMessageHandler(nullptr);
    printf("%ld %s\n", peak, qPrintable(path));
    return 0;
}

// Peak resident size at 1M and 10M records, each in a process of its own.
bool measurePeakRss(const QString &dir, int threads)
{
    std::vector<std::pair<int, long>> peaks;
    bool ok = true;
    for (const int records : {1000000, 10000000}) {
        const QString folder = dir + QStringLiteral("/rss_%1").arg(records);
        QProcess p;
        p.setStandardErrorFile(QStringLiteral("/dev/null"));
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--rss"), folder, QString::number(records), QString::number(threads)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            printf("FAIL: the process logging %d records did not end well\n", records);
            return false;
        }
        const QList<QByteArray> answer = p.readAllStandardOutput().trimmed().split(' ');
        const long peak = answer.value(0).toLong();
        const qint64 held = countLines(QString::fromLocal8Bit(answer.value(1)), QByteArrayLiteral("rtt 42 ms\r\n"));
        const qint64 expected = qint64(records / threads) * threads;
        printf("%-9d records: peak RSS %8.1f MiB, main log holds %lld of %lld records\n", records, peak / 1024.0, held,
               expected);
        if (held != expected) {
            printf("FAIL: the main log of %d records misses records\n", records);
            ok = false;
        }
        peaks.emplace_back(records, peak);
        QDir(folder).removeRecursively();
    }
    printf("ratio peak RSS 10M / 1M records: %.2fx (goal <= 1.2)\n", double(peaks[1].second) / double(peaks[0].second));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 4 && qstrcmp(argv[1], "--rss") == 0)
        return rssChild(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), std::max(1, atoi(argv[4])));
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int total = argc > 2 ? atoi(argv[2]) : 1000000;
    const int threads = argc > 3 ? atoi(argv[3]) : 4;
    const int rounds = argc > 4 ? std::max(1, atoi(argv[4])) : 3;
    const int perThread = total / threads;
    QDir().mkpath(dir);

    // Standard error to a file, as when the client's output is captured.
    const QString echoPath = dir + QStringLiteral("/stderr.txt");
    const int echoFd = ::open(QFile::encodeName(echoPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (echoFd < 0 || dup2(echoFd, 2) < 0) {
        printf("cannot redirect standard error\n");
        return 1;
    }

    KyLog *log = KyLog::instance();
    log->install_log(dir + QStringLiteral("/kylog"));
    const QString mainLog = log->getFilePath();
    // Each run logs its own records: run number, thread, record number.
    int runs = 0;
    std::vector<int> ownRuns, echoedRuns;
    std::map<std::string, std::vector<int>> spdlogRuns;
    auto runKyLog = [&](bool echo) {
        log->setShowLog(echo);
        const int run = runs++;
        const double rate = recordsPerSecond(threads, perThread, [run](int t, int n) {
            for (int i = 0; i < n; ++i)
                qDebug("run %d thread %d record %d: the lesson signal is fine, rtt %d ms", run, t, i, 42);
        });
        ownRuns.push_back(run);
        if (echo)
            echoedRuns.push_back(run);
        return rate;
    };

    std::map<std::string, std::function<double()>> methods;
    methods["KyLog, echo on (as the client runs it)"] = [&] { return runKyLog(true); };
    methods["KyLog, echo off"] = [&] { return runKyLog(false); };
#ifdef HAVE_SPDLOG
    auto runSpdlog = [&](const char *name, bool flushEach) {
        const int run = runs++;
        const bool first = spdlogRuns[name].empty();
        spdlogRuns[name].push_back(run);
        // One file per method, emptied at its first run.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
            QString(dir + QStringLiteral("/spdlog_%1.log")).arg(QLatin1String(name)).toStdString(), first);
        auto logger = std::make_shared<spdlog::logger>(name, sink);
        logger->set_pattern("[%l][%Y-%m-%d %H:%M:%S-%e][%s][%#][%!]%v");
        logger->set_level(spdlog::level::trace);
        if (flushEach)
            logger->flush_on(spdlog::level::trace);
        const double rate = recordsPerSecond(threads, perThread, [&logger, run](int t, int n) {
            for (int i = 0; i < n; ++i)
                logger->log(spdlog::source_loc{__FILE__, __LINE__, static_cast<const char *>(__FUNCTION__)},
                            spdlog::level::debug, "run {} thread {} record {}: the lesson signal is fine, rtt {} ms",
                            run, t, i, 42);
        });
        logger->flush();
        return rate;
    };
    methods["spdlog buffered"] = [&] { return runSpdlog("buffered", false); };
    methods["spdlog flushed per record"] = [&] { return runSpdlog("flushed", true); };
#endif

    std::vector<std::string> order;
    for (const auto &m : methods)
        order.push_back(m.first);
    std::map<std::string, std::vector<double>> rates;
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < order.size(); ++k) {
            const std::string &name = order[(k + size_t(round)) % order.size()];
            rates[name].push_back(methods[name]());
        }
    }
    // Closing cuts the main log to its records; the echo writer has drained by then.
    log->closeFile();
    qInstallMessageHandler(nullptr);
    QThread::msleep(200);

    printf("%d threads, %d records per run, median of %d rounds\n", threads, perThread * threads, rounds);
    for (const std::string &name : order)
        printf("%-40s %12.0f records/s\n", name.c_str(), median(rates[name]));
    bool ok = checkRecords("main log", mainLog, "rtt 42 ms\r", ownRuns, runs, threads, perThread);
    ok = checkRecords("echo (standard error)", echoPath, "rtt 42 ms\r", echoedRuns, runs, threads, perThread) && ok;
#ifdef HAVE_SPDLOG
    for (const auto &s : spdlogRuns)
        ok = checkRecords(("spdlog " + s.first).c_str(),
                          QString(dir + QStringLiteral("/spdlog_%1.log")).arg(QString::fromStdString(s.first)),
                          "rtt 42 ms", s.second, runs, threads, perThread)
            && ok;
    const double buffered = median(rates["spdlog buffered"]);
    const double flushed = median(rates["spdlog flushed per record"]);
    printf("ratio KyLog echo on  / spdlog buffered          : %.2fx (goal >= 1.5)\n",
           median(rates["KyLog, echo on (as the client runs it)"]) / buffered);
    printf("ratio KyLog echo off / spdlog buffered          : %.2fx\n", median(rates["KyLog, echo off"]) / buffered);
    printf("ratio KyLog echo off / spdlog flushed per record: %.2fx\n", median(rates["KyLog, echo off"]) / flushed);
#else
    printf("spdlog not found: no reference\n");
#endif
    ok = measurePeakRss(dir, threads) && ok;
    if (!ok) {
        printf("FAIL: records are missing (see above)\n");
        return 1;
    }
    return 0;
}
