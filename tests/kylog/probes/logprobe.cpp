// Starts logging the way the client does and then exercises it.
//   kylog_logprobe init [version]        start logging only
//   kylog_logprobe records               the message table (sites printed on stdout)
//   kylog_logprobe threads <n> <count>   n threads logging count records each
//   kylog_logprobe identity [length]     start logging, log in and choose a lesson
//                                        (names of that many characters when given)
//   kylog_logprobe published <file> <n>  n threads log (up to 400000 records each, for
//                                        at most two minutes); after each call
//                                        returns, thread t stores its record number
//                                        in the t-th 64-bit slot of the shared file
//   kylog_logprobe crash <file> <n>      the same, and the process crashes once
//                                        every thread has logged 2000 records
//   kylog_logprobe http                  exchange lines and one telemetry line
//   kylog_logprobe atexit <n>            a holder made after the log (as the client's
//                                        media holders are) logs n records of growing
//                                        length from its destructor at process exit
#include <kylog.h>

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

// One line per logged message on stdout: where it was logged.
void site(const char *level, int line, const char *function, const QString &text, const char *file = __FILE__)
{
    const QJsonObject o{{QStringLiteral("level"), QLatin1String(level)},
                        {QStringLiteral("file"), QLatin1String(file)},
                        {QStringLiteral("line"), line},
                        {QStringLiteral("function"), QLatin1String(function)},
                        {QStringLiteral("text"), text}};
    fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

#define LOG_SITE(macro, level, text) do { macro().noquote() << (text); site(level, __LINE__, Q_FUNC_INFO, text); } while (0)

void logTable()
{
    LOG_SITE(qDebug, "debug", QStringLiteral("a debug message"));
    LOG_SITE(qInfo, "info", QStringLiteral("an info message"));
    LOG_SITE(qWarning, "warning", QStringLiteral("a warning message"));
    LOG_SITE(qCritical, "critical", QStringLiteral("a critical message"));
    LOG_SITE(qDebug, "debug", QStringLiteral("中文日志：课堂已连接"));
    // Dropped by the filters.
    LOG_SITE(qWarning, "warning", QStringLiteral("libpng warning: iCCP: known incorrect sRGB profile"));
    LOG_SITE(qWarning, "warning", QStringLiteral("QBackingStore::endPaint() called with active painter"));
    LOG_SITE(qInfo, "info", QStringLiteral("QPainter::setRenderHint: Painter must be active"));
    LOG_SITE(qCritical, "critical", QStringLiteral("x QPainter::setRenderHint y"));
    // Kept: the filters look at the level too.
    LOG_SITE(qDebug, "debug", QStringLiteral("libpng debug line"));
    LOG_SITE(qInfo, "info", QStringLiteral("libpng info line"));
    LOG_SITE(qCritical, "critical", QStringLiteral("QBackingStore::endPaint() critical"));
    // Report lines of the in-house SDK.
    LOG_SITE(qDebug, "debug", QStringLiteral("pm_log plain failure"));
    LOG_SITE(qWarning, "warning", QStringLiteral("pm_log $$1$$ @@3@@ link lost"));
    LOG_SITE(qDebug, "debug", QStringLiteral("pm_log $#$120$#$ #$#80#$#"));
    LOG_SITE(qInfo, "info", QStringLiteral("pm_log$$2$$@@1@@ media\\n back\\slash"));
    LOG_SITE(qCritical, "critical", QStringLiteral("pm_log $$7$$ other"));
    // A message without any context.
    QMessageLogger(nullptr, 0, nullptr).debug("no context here");
    site("debug", 0, "", QStringLiteral("no context here"), "");
}

// Made on first use after the log, so destroyed before it at exit, after this
// thread's own thread-local objects are gone.
struct ExitLogger
{
    int records = 0;
    ~ExitLogger()
    {
        for (int i = 0; i < records; ++i)
            qDebug().noquote() << QStringLiteral("at exit %1 ").arg(i) + QString(i * 7, QLatin1Char('x'));
        qDebug("last record at exit");
    }
};

ExitLogger &exitLogger()
{
    static ExitLogger logger;
    return logger;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("init");
    KyLog *log = KyLog::instance();
    log->initializeLog(mode == QLatin1String("init") && argc > 2 ? QString::fromLocal8Bit(argv[2])
                                                                 : QStringLiteral("3.2.0"));

    if (mode == QLatin1String("records")) {
        logTable();
    } else if (mode == QLatin1String("threads") && argc > 3) {
        log->setShowLog(false);
        const int threads = atoi(argv[2]);
        const int count = atoi(argv[3]);
        std::vector<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(QThread::create([t, count] {
                for (int i = 0; i < count; ++i)
                    qDebug("thread %d record %d %s", t, i, "padding padding padding padding padding");
            }));
            workers.back()->start();
        }
        for (QThread *w : workers) {
            w->wait();
            delete w;
        }
    } else if (mode == QLatin1String("identity")) {
        const int length = argc > 2 ? atoi(argv[2]) : 0;
        auto name = [length](const QString &normal) { return length > 0 ? QString(length, QLatin1Char('n')) : normal; };
        log->setUserInfo(QStringLiteral("u-1"), name(QStringLiteral("login-1")), 2, name(QStringLiteral("Nick")));
        log->setRoomInfo(name(QStringLiteral("42")), name(QStringLiteral("数学 Room")), QStringLiteral("1700000000000"),
                         QStringLiteral("Teacher T"), QStringLiteral("Student S"), QStringLiteral("s-9"));
    } else if (mode == QLatin1String("rooms")) {
        // The lessons chosen in this run, one after the other.
        log->setUserInfo(QStringLiteral("u-1"), QStringLiteral("login-1"), 2, QStringLiteral("Nick"));
        for (int i = 2; i < argc; ++i)
            log->setRoomInfo(QString::fromLocal8Bit(argv[i]), QStringLiteral("Room ") + QString::fromLocal8Bit(argv[i]),
                             QStringLiteral("1700000000000"), QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("s-9"));
    } else if ((mode == QLatin1String("published") || mode == QLatin1String("crash")) && argc > 3) {
        // Never outlive the test that runs it, and never log without bound: a
        // probe left behind would fill the disk.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(120);
        log->setShowLog(false);
        const int threads = atoi(argv[3]);
        const int fd = ::open(argv[2], O_RDWR);
        if (fd < 0 || threads < 1)
            return 2;
        auto *lastReturned = static_cast<std::atomic<qint64> *>(
            mmap(nullptr, size_t(threads) * sizeof(qint64), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (lastReturned == MAP_FAILED)
            return 2;
        for (int t = 0; t < threads; ++t) {
            QThread *worker = QThread::create([t, lastReturned] {
                for (qint64 i = 0; i < 400000; ++i) {
                    qDebug("thread %d record %lld %s", t, i, "padding padding padding padding padding");
                    lastReturned[t].store(i, std::memory_order_release);
                }
            });
            worker->start();
        }
        if (mode == QLatin1String("crash")) {
            for (;;) {
                bool all = true;
                for (int t = 0; t < threads; ++t)
                    all = all && lastReturned[t].load(std::memory_order_acquire) >= 2000;
                if (all)
                    break;
                usleep(1000);
            }
            volatile int *nowhere = nullptr;
            *nowhere = 1;
        }
        for (;;)
            pause();
    } else if (mode == QLatin1String("long")) {
        // Outsized texts: a name from outside and messages far above a record's size.
        log->setUserInfo(QStringLiteral("u-7"), QString(100000, QLatin1Char('l')), 1, QString(100000, QLatin1Char('n')));
        qDebug().noquote() << QString(300000, QChar(0xe9));
        qWarning().noquote() << QStringLiteral("pm_log ") + QString(300000, QLatin1Char('p'));
        log->httpLog(QString(), QStringLiteral("GET"), QStringLiteral("/long"), QString(), 1, 2, 200);
        // An answer, an address and an id far above a line's size, escaped in JSON
        // as well; SDK log lines as long.
        log->httpLog(QString(300000, QLatin1Char('"')), QStringLiteral("POST"), QStringLiteral("/") + QString(100000, QLatin1Char('u')),
                     QString(2000000, QLatin1Char('a')), 3, 4, 200, QString(70000, QChar(0x4e2d)));
        log->sdkLog(QString(300000, QLatin1Char('s')));
        log->sdkErrorLog(QString(300000, QChar(0xe9)));
        qDebug("after the long ones");
    } else if (mode == QLatin1String("atexit") && argc > 2) {
        qDebug("before exit");
        exitLogger().records = atoi(argv[2]);
    } else if (mode == QLatin1String("http")) {
        log->setUserInfo(QStringLiteral("u-7"), QStringLiteral("login-7"), 1, QStringLiteral("Teacher Nick"));
        log->setRoomInfo(QStringLiteral("77"), QStringLiteral("room"), QStringLiteral("1"), QStringLiteral("T"),
                         QStringLiteral("S"), QStringLiteral("s-1"));
        log->setServerOffsetTime(-3000);
        log->httpLog(QStringLiteral("{\"a\":1}"), QStringLiteral("POST"), QStringLiteral("https://h/x"),
                     QStringLiteral("{\"Code\":0}"), 100, 200, 200, QStringLiteral("OK"));
        log->httpLog(QString(), QStringLiteral("GET"), QStringLiteral("/bare"), QString(), 300, 301, 0);
        log->onRtcpStatus(9, 1, 11, 2, true);
        log->onRtcpStatus(10, 1, 12, 2, true);
        log->onRtcpStatus(9, 1, 13, 2, false); // replaces the entry of stream 9
        for (int i = 0; i < 13; ++i)
            log->onBandWidthChanged(100 + i, 200 + i);
        // One telemetry line, then stop.
        QTimer::singleShot(5600, &app, &QCoreApplication::quit);
        return app.exec();
    }
    return 0;
}
