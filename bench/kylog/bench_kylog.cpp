// The message handler against spdlog's file sink: 4 threads logging 1,000,000
// records in all into a real file. The handler runs as the client configures it
// (every record echoed to standard error, here redirected to a file) and with the
// echo off; spdlog buffered and flushed per record log the same records. The four
// take turns over several rounds (the order rotated); medians and ratios printed.
// At the end the main log and the echo file are checked to hold every record.
//   bench_kylog [folder] [records] [threads] [rounds]
#include <kylog.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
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

qint64 countOf(const QString &path, const QByteArray &needle)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = f.readAll();
    qint64 n = 0;
    for (int at = all.indexOf(needle); at >= 0; at = all.indexOf(needle, at + needle.size()))
        ++n;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
    int ownRecords = 0;
    int echoedRecords = 0;
    auto runKyLog = [&](bool echo) {
        log->setShowLog(echo);
        const double rate = recordsPerSecond(threads, perThread, [](int t, int n) {
            for (int i = 0; i < n; ++i)
                qDebug("thread %d record %d: the lesson signal is fine, rtt %d ms", t, i, 42);
        });
        ownRecords += threads * perThread;
        if (echo)
            echoedRecords += threads * perThread;
        return rate;
    };

    std::map<std::string, std::function<double()>> methods;
    methods["KyLog, echo on (as the client runs it)"] = [&] { return runKyLog(true); };
    methods["KyLog, echo off"] = [&] { return runKyLog(false); };
#ifdef HAVE_SPDLOG
    auto runSpdlog = [&](const char *name, bool flushEach) {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
            QString(dir + QStringLiteral("/spdlog_%1.log")).arg(QLatin1String(name)).toStdString(), true);
        auto logger = std::make_shared<spdlog::logger>(name, sink);
        logger->set_pattern("[%l][%Y-%m-%d %H:%M:%S-%e][%s][%#][%!]%v");
        logger->set_level(spdlog::level::trace);
        if (flushEach)
            logger->flush_on(spdlog::level::trace);
        const double rate = recordsPerSecond(threads, perThread, [&logger](int t, int n) {
            for (int i = 0; i < n; ++i)
                logger->log(spdlog::source_loc{__FILE__, __LINE__, static_cast<const char *>(__FUNCTION__)},
                            spdlog::level::debug, "thread {} record {}: the lesson signal is fine, rtt {} ms", t, i, 42);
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
    const qint64 inLog = countOf(mainLog, "rtt 42 ms\r\n\n");
    const qint64 inEcho = countOf(echoPath, "rtt 42 ms\r\n\n");
    printf("main log holds %lld of %d records; the echo file %lld of %d\n", inLog, ownRecords, inEcho, echoedRecords);
#ifdef HAVE_SPDLOG
    const double buffered = median(rates["spdlog buffered"]);
    const double flushed = median(rates["spdlog flushed per record"]);
    printf("ratio KyLog echo on  / spdlog buffered          : %.2fx (target >= 1)\n",
           median(rates["KyLog, echo on (as the client runs it)"]) / buffered);
    printf("ratio KyLog echo off / spdlog buffered          : %.2fx\n", median(rates["KyLog, echo off"]) / buffered);
    printf("ratio KyLog echo off / spdlog flushed per record: %.2fx\n", median(rates["KyLog, echo off"]) / flushed);
#else
    printf("spdlog not found: no reference\n");
#endif
    return 0;
}
