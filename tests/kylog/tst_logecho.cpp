// The standard-error echo of the main log, on a pipe read by the test: a reader that
// is slower than the loggers gets every record, whole and in each thread's order; a
// reader that takes nothing at all makes the echo give records up instead of
// stalling the loggers for good.
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "kylogecho_p.h"

namespace {

const int kThreads = 4;
const int kRecords = 40000; // 4 x 40000 x ~110 bytes: far beyond what the echo gathers

QByteArray record(int thread, int n)
{
    return QByteArray("[Debug][2026-12-27 10:00:00-000][probe.cpp][1][f]thread ") + QByteArray::number(thread)
        + " record " + QByteArray::number(n) + " padding padding padding padding\r\n\n";
}

std::vector<std::thread> logAll(KyLogEcho &echo, std::atomic<int> &finished)
{
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; ++t)
        loggers.emplace_back([&echo, &finished, t] {
            for (int i = 0; i < kRecords; ++i) {
                const QByteArray r = record(t, i);
                echo.write(r.constData(), size_t(r.size()));
            }
            finished.fetch_add(1);
        });
    return loggers;
}

// Records read back: per thread, the record numbers in the order they came.
QString checkRecords(const QByteArray &all, QVector<QVector<int>> &perThread)
{
    perThread = QVector<QVector<int>>(kThreads);
    int at = 0;
    while (at < all.size()) {
        const int end = all.indexOf("\r\n\n", at);
        if (end < 0)
            return QStringLiteral("a record cut short at byte %1").arg(at);
        const QByteArray line = all.mid(at, end - at + 3);
        const int t = line.indexOf("thread "), r = line.indexOf(" record ");
        if (t < 0 || r < 0)
            return QStringLiteral("not a record: %1").arg(QString::fromLatin1(line));
        const int thread = line.mid(t + 7, r - t - 7).toInt();
        const int n = line.mid(r + 8, line.indexOf(' ', r + 8) - r - 8).toInt();
        if (thread < 0 || thread >= kThreads || line != record(thread, n))
            return QStringLiteral("a broken record: %1").arg(QString::fromLatin1(line));
        if (!perThread[thread].isEmpty() && perThread[thread].last() >= n)
            return QStringLiteral("thread %1: record %2 after %3").arg(thread).arg(n).arg(perThread[thread].last());
        perThread[thread].append(n);
        at = end + 3;
    }
    return QString();
}

QByteArray readToEnd(int fd)
{
    QByteArray all;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        all.append(buf, int(n));
    }
    return all;
}

} // namespace

class TestLogEcho : public QObject
{
    Q_OBJECT
private slots:
    void slowReaderGetsEveryRecord()
    {
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        // A stuck output is only assumed after a minute here: the reader below
        // starts late on purpose.
        auto *echo = new KyLogEcho(fds[1], 60000);
        std::atomic<int> finished{0};
        std::vector<std::thread> loggers = logAll(*echo, finished);
        // The reader starts only once the loggers are done or waiting for room:
        // the echo has then gathered all it may.
        QTRY_VERIFY_WITH_TIMEOUT(finished.load() == kThreads || echo->waitingForRoom() > 0, 60000);
        QByteArray all;
        std::thread reader([&all, fd = fds[0]] { all = readToEnd(fd); });
        QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kThreads, 60000);
        for (std::thread &l : loggers)
            l.join();
        echo->flush();
        QCOMPARE(echo->dropped(), quint64(0));
        ::close(fds[1]); // the writer thread of this echo writes nothing more
        reader.join();
        ::close(fds[0]);
        QVector<QVector<int>> perThread;
        const QString fault = checkRecords(all, perThread);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(perThread[t].size(), kRecords);
        // The echo's state stays for its detached writer thread.
        delete echo;
    }

    void stuckOutputIsGivenUp()
    {
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        auto *echo = new KyLogEcho(fds[1], 300);
        std::atomic<int> finished{0};
        std::vector<std::thread> loggers = logAll(*echo, finished);
        // Nobody reads: the loggers give the echo up and finish.
        QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kThreads, 60000);
        for (std::thread &l : loggers)
            l.join();
        QVERIFY(echo->dropped() > 0);
        // What did go out is whole records, in each thread's order; once the
        // output takes data again, the echo does too.
        QByteArray all;
        std::thread reader([&all, fd = fds[0]] { all = readToEnd(fd); });
        const quint64 dropped = echo->dropped();
        echo->flush(); // after the writer thread got its data out
        const QByteArray last = record(0, kRecords);
        echo->write(last.constData(), size_t(last.size()));
        echo->flush();
        QCOMPARE(echo->dropped(), dropped);
        ::close(fds[1]);
        reader.join();
        ::close(fds[0]);
        QVERIFY(all.endsWith(last));
        all.chop(last.size());
        QVector<QVector<int>> perThread;
        const QString fault = checkRecords(all, perThread);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        int got = 0;
        for (const QVector<int> &p : perThread)
            got += p.size();
        QCOMPARE(quint64(got) + dropped, quint64(kThreads) * kRecords);
        delete echo;
    }
};

QTEST_GUILESS_MAIN(TestLogEcho)
#include "tst_logecho.moc"
