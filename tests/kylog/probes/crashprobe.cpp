// Crashes in a chosen way after logging has been started the way the client starts
// it (which also arms the crash capture).
//   kylog_crashprobe <null|abort|fpe|trap|overflow|thread|twothreads|lockheld>
//   kylog_crashprobe hang <folder>   the bare handler with a callback that never returns
//   kylog_crashprobe bare|filtered <folder>   the bare handler, its filter letting the dump through or not
#include <kylog.h>

#include <exception_handler.h>

#include <QCoreApplication>
#include <QDebug>

#include <atomic>
#include <stdio.h>
#include <string>
#include <signal.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> g_ready{0};

void nullWrite()
{
    volatile int *p = nullptr;
    *p = 42;
}

__attribute__((noinline)) int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    return recurse(depth + 1) + frame[0];
}

int divide(volatile int a, volatile int b)
{
    return a / b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("null");
    if (mode == QLatin1String("hang") && argc > 2) {
        // The bare exception handler with a callback that never returns.
        static google_breakpad::ExceptionHandler handler(
            argv[2], nullptr,
            [](const char *, const char *, void *, bool) {
                for (;;)
                    pause();
                return true;
            },
            nullptr, true, nullptr);
        google_breakpad::ExceptionHandler::set_callback_timeout_ms(2000);
        nullWrite();
        return 3;
    }
    if ((mode == QLatin1String("bare") || mode == QLatin1String("filtered")) && argc > 2) {
        // The bare handler: the callback writes what it was given next to the dumps.
        static int contextValue = 1234;
        static const bool dump = mode == QLatin1String("bare");
        static google_breakpad::ExceptionHandler handler(
            argv[2], [](void *context) { return dump && context == &contextValue; },
            [](const char *dir, const char *id, void *context, bool succeeded) {
                FILE *f = fopen((std::string(dir) + "/callback.txt").c_str(), "w");
                if (f) {
                    fprintf(f, "%s|%s|%d|%d\n", dir, id, context == &contextValue ? *static_cast<int *>(context) : -1,
                            succeeded ? 1 : 0);
                    fclose(f);
                }
                return succeeded;
            },
            &contextValue, true, nullptr);
        nullWrite();
        return 3;
    }
    KyLog::instance()->initializeLog(QStringLiteral("3.2.0"));
    qDebug() << "crash probe ready" << mode;

    if (mode == QLatin1String("null")) {
        nullWrite();
    } else if (mode == QLatin1String("abort")) {
        abort();
    } else if (mode == QLatin1String("fpe")) {
        qDebug() << divide(1, 0);
    } else if (mode == QLatin1String("trap")) {
        __asm__ volatile("int3");
    } else if (mode == QLatin1String("overflow")) {
        qDebug() << recurse(0);
    } else if (mode == QLatin1String("thread")) {
        std::thread worker([] { nullWrite(); });
        worker.join();
    } else if (mode == QLatin1String("twothreads")) {
        // Both threads crash at the same moment.
        auto crash = [] {
            ++g_ready;
            while (g_ready.load() < 2) {
            }
            nullWrite();
        };
        std::thread a(crash);
        std::thread b(crash);
        a.join();
        b.join();
    } else if (mode == QLatin1String("lockheld")) {
        // Standard error is a pipe nobody reads: the echo's writer blocks on it
        // (holding the echo's output lock) and the echo fills up while another
        // thread crashes.
        int fds[2];
        if (pipe(fds) != 0)
            return 2;
        dup2(fds[1], 2);
        std::thread writer([] {
            const QString big(4096, QLatin1Char('x'));
            for (int i = 0; i < 3000; ++i)
                qDebug().noquote() << big;
            ++g_ready;
            for (;;)
                pause();
        });
        writer.detach();
        while (g_ready.load() == 0)
            usleep(10 * 1000);
        usleep(100 * 1000);
        nullWrite();
    }
    return 3;
}
