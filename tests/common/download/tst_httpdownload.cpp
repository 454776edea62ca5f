// Downloads from the service double: into a folder, into a file, into memory, aborted.
#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <kyhttpdownload.h>

#include "kytest.h"
#include "servicedouble.h"

namespace {

// The body the service is expected to send. The period 251 is prime, so a lost or doubled chunk
// shifts the values: byte 16384 is 69, whereas a period of 256 would give 0 again.
QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i % 251);
    return b;
}

// Records every signal in order of arrival, so a test can check how often finished came as well as
// what it carried.
struct Outcome
{
    QList<QPair<qint64, qint64>> progress;
    QList<QPair<QByteArray, QString>> finished;
};

// Call this before start_task, which can emit finished before it returns. The lambdas hold o by
// reference, so it must live as long as d can still emit.
void watch(KyHTTPDownload &d, Outcome &o)
{
    QObject::connect(&d, &KyHTTPDownload::downloadProgress, &d,
                     [&o](qint64 got, qint64 total) { o.progress.append({got, total}); });
    QObject::connect(&d, &KyHTTPDownload::finished, &d,
                     [&o](const QByteArray &data, const QString &error) { o.finished.append({data, error}); });
}

} // namespace

class TstHttpDownload : public QObject
{
    Q_OBJECT

    KyTest::ServiceDouble svc;

private slots:
    void initTestCase()
    {
        // One service serves all slots, so scripted answers use paths of their own.
        QVERIFY(svc.start());
        svc.trustCa();
    }

    void toTarget_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("folderMode");
        QTest::addColumn<QString>("query");
        QTest::addRow("folder, http") << false << true << QString();
        QTest::addRow("file, http") << false << false << QString();
        QTest::addRow("folder, https") << true << true << QString();
        // The slash inside the query is the point: taking the text after the last slash of the
        // whole address would name the file "b".
        QTest::addRow("folder, address with a query") << false << true << QStringLiteral("?v=3.3.0&sig=a/b");
    }
    // The body lands in the file, a missing folder is made, an older file replaced; in
    // a folder the file takes the name of the address's path, never of its query.
    void toTarget()
    {
        QFETCH(bool, https);
        QFETCH(bool, folderMode);
        QFETCH(QString, query);
        const int size = 700 * 1024;
        const QString folder = KyTest::tempDir() + QStringLiteral("/dl/%1/new/sub").arg(QTest::currentDataTag());
        const QString target = folder + QStringLiteral("/app.zip");
        // The older file is twice as long, so writing over it without cutting it off would leave a
        // tail of 'x'. The folder rows skip this and start without the folder.
        if (!folderMode)
            QVERIFY(KyTest::writeFile(target, QByteArray(size * 2, 'x')));   // older, longer file
        KyHTTPDownload d;
        Outcome o;
        watch(d, o);
        const QString url = (https ? svc.httpsUrl() : svc.httpUrl()) + QStringLiteral("/download/%1/40/app.zip").arg(size) + query;
        // The last argument says how the path is read: as a folder that receives app.zip, or as
        // the file itself.
        d.start_task(url, folderMode ? folder : target, folderMode);
        QTRY_COMPARE_WITH_TIMEOUT(o.finished.size(), 1, 20000);
        QCOMPARE(o.finished.first().second, QString());
        // A body that went to disk is not handed over in the signal as well.
        QVERIFY(o.finished.first().first.isEmpty());
        QCOMPARE(KyTest::readFile(target), pattern(size));
        // Hidden entries are listed too, so a temporary file left behind under a dot name would be
        // noticed.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("app.zip")});
        QVERIFY(o.progress.size() >= 2);
        QCOMPARE(o.progress.last(), qMakePair(qint64(size), qint64(size)));
        for (int i = 1; i < o.progress.size(); ++i)
            QVERIFY(o.progress.at(i).first >= o.progress.at(i - 1).first);
    }

    void toMemory()
    {
        // The extra 7 bytes keep the size off a multiple of 1024, so the tail of the body is
        // tested too.
        const int size = 300 * 1024 + 7;
        KyHTTPDownload d;
        Outcome o;
        watch(d, o);
        d.start_task(svc.httpUrl() + QStringLiteral("/download/%1/blob.bin").arg(size), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(o.finished.size(), 1, 20000);
        QCOMPARE(o.finished.first().first, pattern(size));
        // With an empty path the body arrives in the signal together with this text, so a receiver
        // cannot take every non-empty error as a failed download.
        QCOMPARE(o.finished.first().second, QStringLiteral("local file is empty"));
        QCOMPARE(o.progress.last(), qMakePair(qint64(size), qint64(size)));
    }

    void unwritableTarget_data()
    {
        QTest::addColumn<bool>("folderMode");
        QTest::addRow("file") << false;
        QTest::addRow("folder") << true;
    }
    // A target below a regular file cannot be written (holds for root too).
    void unwritableTarget()
    {
        QFETCH(bool, folderMode);
        const QString blocker = KyTest::tempDir() + QStringLiteral("/blocker-%1").arg(QTest::currentDataTag());
        QVERIFY(KyTest::writeFile(blocker, "not a folder"));
        // In folder mode the path names the folder, in file mode the file in it. The error quotes
        // the path as it was passed, without adding app.zip.
        const QString path = blocker + (folderMode ? QStringLiteral("/sub") : QStringLiteral("/sub/app.zip"));
        KyHTTPDownload d;
        Outcome o;
        watch(d, o);
        d.start_task(svc.httpUrl() + QStringLiteral("/download/100000/app.zip"), path, folderMode);
        // Checked without running the event loop: an unwritable target must be reported before
        // start_task returns.
        QCOMPARE(o.finished.size(), 1);
        QVERIFY(o.finished.first().first.isEmpty());
        QCOMPARE(o.finished.first().second, QStringLiteral("write %1 file failed").arg(path));
        // Gives a late second report or a transfer that was started anyway the time to show up.
        QTest::qWait(500);
        QCOMPARE(o.finished.size(), 1);
        QVERIFY(o.progress.isEmpty());
    }

    // A chunked body that the server ends cleanly is complete; one that only the
    // closing of the connection ends is not (a reset would look the same): the older
    // file stays.
    void bodyWithoutLength_data()
    {
        QTest::addColumn<QString>("length");
        QTest::addColumn<bool>("complete");
        QTest::addRow("chunked") << QStringLiteral("chunked") << true;
        QTest::addRow("ended by closing") << QStringLiteral("close") << false;
    }
    void bodyWithoutLength()
    {
        QFETCH(QString, length);
        QFETCH(bool, complete);
        const int size = 700 * 1024 + 3;
        const QString folder = KyTest::tempDir() + QStringLiteral("/nolength/") + QTest::currentDataTag();
        const QString target = folder + QStringLiteral("/app.zip");
        QVERIFY(KyTest::writeFile(target, "older"));
        KyHTTPDownload d;
        Outcome o;
        watch(d, o);
        d.start_task(svc.httpUrl() + QStringLiteral("/download/%1/10/app.zip?length=%2").arg(size).arg(length), target, false);
        QTRY_COMPARE_WITH_TIMEOUT(o.finished.size(), 1, 20000);
        // All 716803 bytes arrive in both rows, so only the way the body ended decides whether the
        // older file is replaced. The total is not compared, since the reply announces no length.
        QCOMPARE(o.progress.last().first, qint64(size));
        QCOMPARE(o.finished.first().second.isEmpty(), complete);
        QCOMPARE(KyTest::readFile(target), complete ? pattern(size) : QByteArray("older"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("app.zip")});
    }

    void stopAndFailures()
    {
        // Before any start: nothing happens.
        KyHTTPDownload idle;
        Outcome none;
        watch(idle, none);
        idle.stopTask();
        // Runs the event loop, so a queued signal would be delivered and counted.
        QTest::qWait(100);
        QVERIFY(none.finished.isEmpty());

        // Aborted while the service holds the answer back.
        svc.script("GET /download/slow.bin", QJsonObject{{"delayMs", 5000}, {"body", "late"}});
        KyHTTPDownload d;
        Outcome o;
        watch(d, o);
        d.start_task(svc.httpUrl() + QStringLiteral("/download/slow.bin"), QString(), false);
        // Stops only once the service has the request; the 5 s delay then keeps the answer
        // outstanding, so a running transfer is what gets aborted.
        QVERIFY(svc.waitForRequests("/download/slow.bin"));
        d.stopTask();
        QTRY_COMPARE(o.finished.size(), 1);
        QVERIFY(o.finished.first().first.isEmpty());
        QVERIFY(!o.finished.first().second.isEmpty());
        // That text goes with a completed download into memory, so an abort must be
        // distinguishable from it.
        QVERIFY(o.finished.first().second != QLatin1String("local file is empty"));
        QTest::qWait(200);
        QCOMPARE(o.finished.size(), 1);

        // An HTTP error is reported with the reply's own text.
        svc.script("GET /download/missing.zip", QJsonObject{{"status", 404}, {"body", "no"}});
        KyHTTPDownload e;
        Outcome eo;
        watch(e, eo);
        e.start_task(svc.httpUrl() + QStringLiteral("/download/missing.zip"), KyTest::tempDir() + "/missing.zip", false);
        QTRY_COMPARE(eo.finished.size(), 1);
        // Either the status number or the reason phrase will do, so the test does not depend on
        // the exact wording.
        QVERIFY(eo.finished.first().second.contains(QLatin1String("404"))
                || eo.finished.first().second.contains(QLatin1String("Not Found")));
        // The body of an error answer must not end up in the target file.
        QVERIFY(!QFile::exists(KyTest::tempDir() + "/missing.zip"));
    }

    // A transfer that breaks off midway: one failure, the file that was at the target
    // path untouched and no temporary file left beside it; a stalled one ends by itself.
    void brokenTransfers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        // An empty error column means that any non-empty text is accepted; only the stalled rows
        // fix the wording.
        QTest::addRow("dropped") << QStringLiteral("/download/2000000/20/app.zip?dropAfter=300000") << QString();
        QTest::addRow("stalled") << QStringLiteral("/download/2000000/20/app.zip?stallAfter=300000")
                                 << QStringLiteral("no data received for 1.5 s");
        QTest::addRow("stopped") << QStringLiteral("/download/2000000/300/app.zip") << QString();
        // Without a length only the server's clean end completes a body; a reset does not.
        QTest::addRow("chunked, reset") << QStringLiteral("/download/2000000/20/app.zip?length=chunked&dropAfter=300000&reset=1")
                                        << QString();
        QTest::addRow("chunked, dropped") << QStringLiteral("/download/2000000/20/app.zip?length=chunked&dropAfter=300000")
                                          << QString();
        QTest::addRow("no length, reset") << QStringLiteral("/download/2000000/20/app.zip?length=close&dropAfter=300000&reset=1")
                                          << QString();
        QTest::addRow("no length, stalled") << QStringLiteral("/download/2000000/20/app.zip?length=close&stallAfter=300000")
                                            << QStringLiteral("no data received for 1.5 s");
    }
    void brokenTransfers()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        const QString folder = KyTest::tempDir() + QStringLiteral("/broken/") + QTest::currentDataTag();
        const QString target = folder + QStringLiteral("/app.zip");
        QVERIFY(KyTest::writeFile(target, "older"));
        KyHTTPDownload d;
        // The rows expect this value in the error as "1.5 s", so change both together.
        d.setStallTimeoutMs(1500);
        Outcome o;
        watch(d, o);
        d.start_task(svc.httpUrl() + path, target, false);
        // Waits for the first bytes, so that the stop below hits a transfer already under way.
        QTRY_VERIFY_WITH_TIMEOUT(!o.progress.isEmpty() && o.progress.last().first > 0, 20000);
        // The row's name selects the stop; renaming that row would let the download run to its
        // end.
        if (QByteArray(QTest::currentDataTag()) == "stopped")
            d.stopTask();
        QTRY_COMPARE_WITH_TIMEOUT(o.finished.size(), 1, 20000);
        QVERIFY(o.finished.first().first.isEmpty());
        QVERIFY(!o.finished.first().second.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(o.finished.first().second, error);
        // Fewer bytes than the full 2000000 proves that the transfer really broke off midway.
        QVERIFY(o.progress.last().first < 2000000);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("app.zip")});
        QCOMPARE(KyTest::readFile(target), QByteArray("older"));
    }
};

QTEST_GUILESS_MAIN(TstHttpDownload)

#include "tst_httpdownload.moc"
