// The dump uploader against the local service double.
#include "kytest.h"
#include "servicedouble.h"

#include <QBreakpadHttpUploader.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

// Drives QBreakpadHttpUploader against a local HTTP double and checks both ends of an upload: the
// text its finished signal carries and whether the dump stays on disk, then the multipart request
// the double recorded. One service, started in initTestCase, is shared by all tests, so each
// compares the recorded requests with a count taken beforehand. The upload test runs once per data
// row, with an empty answer leaving the route unscripted.
class TestDumpUploader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void upload_data();
    void upload();
    void missingFileSendsNothing();

private:
    KyTest::ServiceDouble m_service;
};

void TestDumpUploader::initTestCase()
{
    // These two values come back in the upload test as the user agent "TekoClient/3.2.0" and as
    // the prod and ver form fields, so a change here must be matched there.
    QCoreApplication::setApplicationName(QStringLiteral("TekoClient"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.0"));
    QVERIFY(m_service.start());
}

void TestDumpUploader::upload_data()
{
    QTest::addColumn<QJsonObject>("answer"); // empty: the route's own answer
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("expected");
    QTest::addRow("accepted") << QJsonObject() << false << "CrashID=bp-1";
    QTest::addRow("server error")
        << QJsonObject{{"status", 500}, {"body", "broken"}} << true << "broken";
    // The explicit 7 (2 + 1 + 4 bytes) carries the literal past its zero byte; without it the
    // array would end at "ok" and the row would test nothing. The dump still goes, as the status
    // is 200.
    QTest::addRow("answer cut at a zero byte")
        << QJsonObject{{"status", 200}, {"bodyBase64", QString::fromLatin1(QByteArray("ok\0tail", 7).toBase64())}}
        << false << "ok";
}

void TestDumpUploader::upload()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, kept);
    QFETCH(QString, expected);

    QVERIFY(m_service.reset());
    if (!answer.isEmpty())
        QVERIFY(m_service.script(QStringLiteral("POST /crash/upload"), answer));
    const int before = m_service.requests(QStringLiteral("/crash/upload")).size();

    // Written anew for each row, since an accepted upload removes it.
    const QString dump = KyTest::tempDir() + QStringLiteral("/0123-abcd.dmp");
    // Size 8 keeps the two trailing zero bytes. With those and bytes above 0x7f among the 3008,
    // treating the dump as text on the way would show in the last comparison.
    const QByteArray content = QByteArray("MDMP\x93\xa7\0\0", 8) + QByteArray(3000, '\x5a');
    QVERIFY(KyTest::writeFile(dump, content));

    QBreakpadHttpUploader uploader(QUrl(m_service.httpUrl() + QStringLiteral("/crash/upload")));
    QCOMPARE(uploader.remoteUrl(), m_service.httpUrl() + QStringLiteral("/crash/upload"));
    QSignalSpy finished(&uploader, &QBreakpadHttpUploader::finished);
    uploader.uploadDump(dump);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toString(), expected);
    QCOMPARE(QFile::exists(dump), kept);

    const QJsonArray got = m_service.requests(QStringLiteral("/crash/upload"));
    QCOMPARE(got.size(), before + 1);
    const QJsonObject request = got.last().toObject();
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    QCOMPARE(headers.value(QStringLiteral("user-agent")).toString(), QStringLiteral("TekoClient/3.2.0"));
    const QString type = headers.value(QStringLiteral("content-type")).toString();
    QVERIFY(type.startsWith(QStringLiteral("multipart/form-data; boundary=")));
    const QByteArray boundary = "--" + type.section(QStringLiteral("boundary="), 1).remove(QLatin1Char('"')).toLatin1();
    const QByteArray body = QByteArray::fromBase64(request.value(QStringLiteral("bodyBase64")).toString().toLatin1());

    // Three parts in order: prod, ver, the file with its name and type.
    QList<QByteArray> parts;
    // Each part lies between two delimiters, and the search resumes at the second because it also
    // opens the next part. The closing delimiter starts with the same bytes, so it ends the last
    // part, and then no further one is found.
    int from = 0;
    for (;;) {
        const int at = body.indexOf(boundary, from);
        if (at < 0)
            break;
        const int next = body.indexOf(boundary, at + boundary.size());
        if (next < 0)
            break;
        // Drops the line break after the delimiter and the one before the next: with a 10-byte
        // delimiter at 0 and the next at 50, bytes 12 to 47 remain.
        parts << body.mid(at + boundary.size() + 2, next - at - boundary.size() - 4);
        from = next;
    }
    QCOMPARE(parts.size(), 3);
    auto split = [](const QByteArray &part) {
        const int gap = part.indexOf("\r\n\r\n");
        return qMakePair(part.left(gap), part.mid(gap + 4));
    };
    QVERIFY(split(parts[0]).first.contains("Content-Disposition: form-data; name=\"prod\""));
    QCOMPARE(split(parts[0]).second, QByteArray("TekoClient"));
    QVERIFY(split(parts[1]).first.contains("Content-Disposition: form-data; name=\"ver\""));
    QCOMPARE(split(parts[1]).second, QByteArray("3.2.0"));
    const QByteArray fileHead = split(parts[2]).first;
    QVERIFY2(fileHead.contains("Content-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"0123-abcd.dmp\""),
             fileHead.constData());
    QVERIFY(fileHead.contains("Content-Type: application/octet-stream"));
    QCOMPARE(split(parts[2]).second, content);
}

void TestDumpUploader::missingFileSendsNothing()
{
    const int before = m_service.requests(QStringLiteral("/crash/upload")).size();
    QBreakpadHttpUploader uploader(QUrl(m_service.httpUrl() + QStringLiteral("/crash/upload")));
    QSignalSpy finished(&uploader, &QBreakpadHttpUploader::finished);
    uploader.uploadDump(KyTest::tempDir() + QStringLiteral("/none.dmp"));
    // A pass takes the full second, during which the event loop runs, so a request wrongly queued
    // could still reach the service before the count is compared.
    QVERIFY(!finished.wait(1000));
    QCOMPARE(m_service.requests(QStringLiteral("/crash/upload")).size(), before);
}

QTEST_GUILESS_MAIN(TestDumpUploader)
#include "tst_dumpuploader.moc"
