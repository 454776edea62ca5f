// The message handler against spdlog's synchronous file sink: 4 threads logging
// 1,000,000 records in all into a real file, records per second and the ratio.
//   bench_kylog [folder] [records] [threads]
#include <kylog.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdio.h>
#include <thread>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int total = argc > 2 ? atoi(argv[2]) : 1000000;
    const int threads = argc > 3 ? atoi(argv[3]) : 4;
    const int perThread = total / threads;
    QDir().mkpath(dir);

    KyLog *log = KyLog::instance();
    log->install_log(dir + QStringLiteral("/kylog"));
    log->setShowLog(false); // the file only, no echo to standard error
    const double ours = recordsPerSecond(threads, perThread, [](int t, int n) {
        for (int i = 0; i < n; ++i)
            qDebug("thread %d record %d: the lesson signal is fine, rtt %d ms", t, i, 42);
    });
    const qint64 ourBytes = QFileInfo(log->getFilePath()).size();
    qInstallMessageHandler(nullptr);
    printf("KyLog message handler  : %10.0f records/s (%d threads, %d records, %lld bytes, flushed per record)\n",
           ours, threads, perThread * threads, ourBytes);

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
    const double flushed = runSpdlog("flushed", true);
    const double buffered = runSpdlog("buffered", false);
    printf("spdlog file sink (flush per record): %10.0f records/s\n", flushed);
    printf("spdlog file sink (buffered)        : %10.0f records/s\n", buffered);
    printf("ratio KyLog / spdlog (flush per record, same durability): %.2fx\n", ours / flushed);
    printf("ratio KyLog / spdlog (buffered)                         : %.2fx\n", ours / buffered);
#else
    printf("spdlog not found: no reference\n");
#endif
    return 0;
}
