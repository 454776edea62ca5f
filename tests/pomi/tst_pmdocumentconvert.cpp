/*
 * Uploads files with PmDocumentConvert to a local service double and checks the request on the
 * wire, the reported outcome and the converter's state. A typical test scripts the double's
 * answer, starts the upload, runs the event loop until one of the outcome signals arrives and
 * compares its arguments. The double is started once and reset before each test function, and
 * marks into its request log separate the running test's requests from earlier ones. A few tests
 * need no transfer: they check the picture test, the form parameters and the page order.
 */
#include <pmdocumentconvert.h>

#include <kytest.h>
#include <servicedouble.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The body test compares every byte, so the converter's fixed boundary has to be repeated here
// exactly.
const QByteArray kBoundary = "--------GI3Ef1ei4KM7KM7ae0ei4ei4ei4ae0";
// One text serves several failures: an answer that is not the expected JSON, a result code other
// than "SUCCESS" and a timeout.
const QString kFormatError = QStringLiteral("Upload the return data format error");

// A complete good answer. The five body fields come back as arguments 0, 2, 3, 4 and 5 of the
// result signal, and the three links match the page count of 3.
QJsonObject successAnswer()
{
    return QJsonObject{{"json", QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}},
                                            {"body", QJsonObject{{"htmlHref", "http://127.0.0.1/docs/d1/index.html"},
                                                                 {"docId", "d1"},
                                                                 {"pageSize", 3},
                                                                 {"docLinks", QJsonArray{"p1", "p2", "p3"}},
                                                                 {"docName", "lesson"}}}}}};
}

// The five signals of one converter.
struct Spies
{
    // Create this before startUpload(), because some failures are emitted inside that call and
    // would be missed by a later spy.
    explicit Spies(PmDocumentConvert *c)
        : progress(c, &PmDocumentConvert::uploadProgress)
        , uploadFailed(c, &PmDocumentConvert::uploadFailed)
        , uploadFinished(c, &PmDocumentConvert::uploadFinished)
        , convertFailed(c, &PmDocumentConvert::convertFailed)
        , result(c, &PmDocumentConvert::convertRestult)
    {
    }
    // Counts the signals that end a conversion. Progress and uploadFinished are left out, and a
    // value above 1 means that one conversion was reported twice.
    int outcomes() const { return uploadFailed.size() + convertFailed.size() + result.size(); }
    // QSignalSpy::wait() watches a single signal, but any of three may end the conversion, so the
    // total is polled while the event loop runs. The spies are never emptied here: once an outcome
    // is recorded, a further call returns true at once and does not wait for a later upload.
    bool waitForOutcome(int timeoutMs = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (outcomes() == 0 && t.elapsed() < timeoutMs)
            QTest::qWait(20);
        return outcomes() > 0;
    }
    QSignalSpy progress, uploadFailed, uploadFinished, convertFailed, result;
};
} // namespace

class TestPmDocumentConvert : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void multipartBody_data();
    void multipartBody();
    void answers_data();
    void answers();
    void lateAnswerAfterTimeout();
    void cancelStopsTheTransfer();
    void failsBeforeSending_data();
    void failsBeforeSending();
    void serviceRefusesTooLargeFile();
    void pagedFlag_data();
    void pagedFlag();
    void pictureTest_data();
    void pictureTest();
    void formCall();
    void pageOrder_data();
    void pageOrder();

private:
    QString makeFile(const QString &name, const QByteArray &content);
    QJsonArray httpRequests() const;
    QString convertUrl() const { return m_svc.httpUrl() + QStringLiteral("/convert"); }

    KyTest::ServiceDouble m_svc;
    int m_fileCount = 0;
    int m_logMark = 0;     // log entries before the running test
    int m_convertMark = 0; // "/convert" requests before the running test
};

void TestPmDocumentConvert::initTestCase()
{
    QVERIFY(m_svc.start());
}

void TestPmDocumentConvert::init()
{
    QVERIFY(m_svc.reset());
    // Both marks are read after the reset, so they are right whether or not it empties the log.
    // They count different lists: the first covers all entries and the second only the "/convert"
    // requests.
    m_logMark = m_svc.requests().size();
    m_convertMark = m_svc.requests(QStringLiteral("/convert")).size();
}

QString TestPmDocumentConvert::makeFile(const QString &name, const QByteArray &content)
{
    // Each file gets a numbered folder of its own. Tests can reuse a name, and the name itself
    // stays exactly as given, which matters because it is sent in the part header.
    const QString dir = KyTest::tempDir() + QStringLiteral("/docs/") + QString::number(++m_fileCount);
    const QString path = dir + QLatin1Char('/') + name;
    // An empty path tells the caller that the file could not be written.
    if (!KyTest::writeFile(path, content))
        return QString();
    return path;
}

QJsonArray TestPmDocumentConvert::httpRequests() const
{
    const QJsonArray all = m_svc.requests(QStringLiteral("/convert"));
    QJsonArray out;
    // The double returns its whole list for this path, so the entries before the mark are skipped
    // and index 0 is the running test's first request.
    for (int i = m_convertMark; i < all.size(); ++i)
        out.append(all.at(i));
    return out;
}

void TestPmDocumentConvert::multipartBody_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("headerName");

    // The file part is typed "image/png" whatever the document is: the conversion
    // service takes every type under that one header.
    QTest::addRow("plain") << QStringLiteral("lesson.PPTX") << QByteArray("lesson.PPTX");
    // The quote becomes %22 and the line break %0D%0A, so the name stays within its quotes on one
    // header line. The other characters, the space and colon among them, are not changed.
    QTest::addRow("quote and line break") << QStringLiteral("a\"b\r\nX-Injected: 1.ppt")
                                          << QByteArray("a%22b%0D%0AX-Injected: 1.ppt");
    // Characters outside ASCII are sent as plain UTF-8 bytes and are not percent-encoded.
    QTest::addRow("utf-8") << QString::fromUtf8("课件 1.pdf") << QByteArray("课件 1.pdf");
    QTest::addRow("picture") << QStringLiteral("photo.jpg") << QByteArray("photo.jpg");
    QTest::addRow("word") << QStringLiteral("letter.docx") << QByteArray("letter.docx");
    QTest::addRow("no suffix") << QStringLiteral("scan") << QByteArray("scan");
}

// The exact bytes on the wire, and a real multipart parser on the other side
// finding the two parts in order.
void TestPmDocumentConvert::multipartBody()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, headerName);

    QByteArray content;
    // Each byte value occurs 16 times, so zero bytes and line breaks are shown to pass through
    // unchanged.
    for (int i = 0; i < 4096; ++i)
        content += char(i % 256);
    // A delimiter has to follow a line break. Here the byte before it is 255, so the parser must
    // take this as file content.
    content += "--" + kBoundary + "\r\n"; // boundary-like bytes inside the file
    const QString path = makeFile(fileName, content);
    QVERIFY(!path.isEmpty());

    PmDocumentConvert convert;
    Spies spies(&convert);
    convert.setConvertUrl(convertUrl());
    convert.startUpload(path, true);
    // The state changes within startUpload() itself, before the event loop has run.
    QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateUploading));
    QVERIFY(spies.waitForOutcome());
    QCOMPARE(spies.result.size(), 1);
    QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateConverted));
    QVERIFY(!spies.progress.isEmpty());

    const QJsonArray http = httpRequests();
    QCOMPARE(http.size(), 1);
    const QJsonObject request = http.at(0).toObject();
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    const QString contentType = request.value("headers").toObject().value("content-type").toString();
    QVERIFY2(contentType.startsWith(QLatin1String("multipart/form-data;")), qPrintable(contentType));
    QVERIFY2(contentType.contains(QString::fromLatin1(kBoundary)), qPrintable(contentType));

    const QByteArray expected = "--" + kBoundary + "\r\n"
                                "Content-Disposition: form-data; name=\"outputFormat\"\r\n"
                                "\r\n"
                                "OUTPUT_FORMAT_HTML\r\n"
                                "--" + kBoundary + "\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\"" + headerName + "\"\r\n"
                                "Content-Type: image/png\r\n"
                                "\r\n" + content + "\r\n"
                                "--" + kBoundary + "--\r\n";
    // The double logs the body as base64 because JSON text cannot hold arbitrary bytes.
    const QByteArray body = QByteArray::fromBase64(request.value("bodyBase64").toString().toLatin1());
    QCOMPARE(body, expected);

    QJsonObject parsed;
    const QJsonArray log = m_svc.requests();
    // Walks the full log from its own mark and keeps the last multipart entry. If there is none,
    // the object stays empty and the part count below fails with 0.
    for (int i = m_logMark; i < log.size(); ++i)
        if (log.at(i).toObject().value("kind").toString() == QLatin1String("multipart"))
            parsed = log.at(i).toObject();
    const QJsonArray parts = parsed.value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).toObject().value("name").toString(), QStringLiteral("outputFormat"));
    QCOMPARE(parts.at(0).toObject().value("text").toString(), QStringLiteral("OUTPUT_FORMAT_HTML"));
    QCOMPARE(parts.at(1).toObject().value("name").toString(), QStringLiteral("file"));
    // The parser leaves the percent codes alone, so the name is compared in its encoded form.
    QCOMPARE(parts.at(1).toObject().value("filename").toString(), QString::fromUtf8(headerName));
    QCOMPARE(parts.at(1).toObject().value("contentType").toString(), QStringLiteral("image/png"));
    // 4096 bytes plus the 42 bytes of the boundary line, 4138 in all. A parser that had stopped at
    // that line would report fewer.
    QCOMPARE(parts.at(1).toObject().value("size").toInt(), content.size());
}

void TestPmDocumentConvert::answers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("outcome"); // result, uploadFailed, convertFailed
    QTest::addColumn<QString>("text");    // "*": any non-empty text

    const auto json = [](const QJsonObject &root) { return QJsonObject{{"json", root}}; };
    QTest::addRow("SUCCESS") << successAnswer() << QStringLiteral("result") << QString();
    // The body is the one of the good answer, so the lower-case code alone causes the failure: the
    // comparison is case-sensitive.
    QTest::addRow("lower-case success")
        << json(QJsonObject{{"head", QJsonObject{{"resCode", "success"}}},
                            {"body", successAnswer().value("json").toObject().value("body")}})
        << QStringLiteral("uploadFailed") << kFormatError;
    QTest::addRow("empty answer") << QJsonObject{{"body", ""}} << QStringLiteral("uploadFailed") << kFormatError;
    QTest::addRow("not JSON") << QJsonObject{{"body", "<html>busy</html>"}} << QStringLiteral("uploadFailed") << kFormatError;
    // The code is accepted here, so the missing address counts as a failed conversion and not as a
    // failed upload.
    QTest::addRow("without htmlHref")
        << json(QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}}, {"body", QJsonObject{{"docId", "d2"}}}})
        << QStringLiteral("convertFailed") << QStringLiteral("convert file return error");
    QTest::addRow("SUCCESS without body") << json(QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}}})
                                          << QStringLiteral("convertFailed") << QStringLiteral("convert file return error");
    // For a broken connection or an HTTP error the exact wording is left open, and only a
    // non-empty text is required.
    QTest::addRow("network error") << QJsonObject{{"destroy", true}, {"sticky", true}} << QStringLiteral("uploadFailed") << QStringLiteral("*");
    QTest::addRow("server error") << QJsonObject{{"status", 500}, {"body", "{}"}} << QStringLiteral("uploadFailed") << QStringLiteral("*");
}

void TestPmDocumentConvert::answers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, outcome);
    QFETCH(QString, text);

    QVERIFY(m_svc.script(QStringLiteral("POST /convert"), answer));
    const QString path = makeFile(QStringLiteral("slides.ppt"), QByteArray(1000, 'x'));
    PmDocumentConvert convert;
    Spies spies(&convert);
    convert.setConvertUrl(convertUrl());
    convert.startUpload(path, true);
    QVERIFY(spies.waitForOutcome());
    // Leaves time for a second outcome to show up before the count is compared.
    QTest::qWait(50);
    QCOMPARE(spies.outcomes(), 1);
    QCOMPARE(spies.uploadFinished.size(), 0);

    if (outcome == QLatin1String("result")) {
        QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateConverted));
        const QList<QVariant> args = spies.result.at(0);
        QCOMPARE(args.at(0).toString(), QStringLiteral("http://127.0.0.1/docs/d1/index.html"));
        // The answer has no such field: the flag follows from the type of the uploaded file, as
        // pagedFlag() shows.
        QCOMPARE(args.at(1).toBool(), true);
        QCOMPARE(args.at(2).toString(), QStringLiteral("d1"));
        // The inner parentheses keep the commas of the list from being read as separate macro
        // arguments.
        QCOMPARE(args.at(3).toList(), (QVariantList{"p1", "p2", "p3"}));
        QCOMPARE(args.at(4).toInt(), 3);
        QCOMPARE(args.at(5).toString(), QStringLiteral("lesson"));
        return;
    }
    QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateFailed));
    // Together with the single outcome checked above, one entry in this spy shows that the other
    // failure signal was not sent.
    QSignalSpy &spy = outcome == QLatin1String("uploadFailed") ? spies.uploadFailed : spies.convertFailed;
    QCOMPARE(spy.size(), 1);
    const QString got = spy.at(0).at(0).toString();
    if (text == QLatin1String("*"))
        QVERIFY(!got.isEmpty());
    else
        QCOMPARE(got, text);
}

void TestPmDocumentConvert::lateAnswerAfterTimeout()
{
    const int delayMs = 1500;
    QJsonObject late = successAnswer();
    late.insert("delayMs", delayMs);
    QVERIFY(m_svc.script(QStringLiteral("POST /convert"), late));

    PmDocumentConvert convert;
    // The default is ten minutes in milliseconds.
    QCOMPARE(convert.uploadTimeout(), 600000);
    // Set before the upload starts and far below the 1500 ms delay, so the timeout is sure to come
    // before the answer.
    convert.setUploadTimeout(200);
    Spies spies(&convert);
    convert.setConvertUrl(convertUrl());
    convert.startUpload(makeFile(QStringLiteral("late.pdf"), QByteArray(100, 'p')), true);
    QVERIFY(spies.waitForOutcome());
    QCOMPARE(spies.uploadFailed.size(), 1);
    QCOMPARE(spies.uploadFailed.at(0).at(0).toString(), kFormatError);
    QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateFailed));

    // Past the moment the double answers: nothing more is reported.
    QTest::qWait(delayMs + 700);
    QCOMPARE(spies.outcomes(), 1);
    QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateFailed));
}

void TestPmDocumentConvert::cancelStopsTheTransfer()
{
    const int delayMs = 1500;
    QJsonObject slow = successAnswer();
    slow.insert("delayMs", delayMs);
    QVERIFY(m_svc.script(QStringLiteral("POST /convert"), slow));

    PmDocumentConvert convert;
    Spies spies(&convert);
    convert.setConvertUrl(convertUrl());
    convert.startUpload(makeFile(QStringLiteral("cancel.docx"), QByteArray(100, 'd')), true);
    // Cancelling only after the request has reached the double makes this a test of a transfer
    // under way and not of one that never began.
    QVERIFY(m_svc.waitForRequests(QStringLiteral("/convert"), m_convertMark + 1));
    convert.cancelConvert();
    QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateCancelled));
    // Remembered so that the later comparison shows that progress stops as well.
    const int progressAtCancel = spies.progress.size();

    QTest::qWait(delayMs + 700);
    // A cancel is not reported as a failure: no outcome signal comes, and only the state tells of
    // it.
    QCOMPARE(spies.outcomes(), 0);
    QCOMPARE(spies.progress.size(), progressAtCancel);
    QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateCancelled));

    // The converter stays usable.
    QVERIFY(m_svc.script(QStringLiteral("POST /convert"), successAnswer()));
    convert.startUpload(makeFile(QStringLiteral("again.docx"), QByteArray(100, 'd')), true);
    QVERIFY(spies.waitForOutcome());
    QCOMPARE(spies.result.size(), 1);
}

// The conversion service takes files of up to 40 MiB: a larger one is refused (the
// document library does not send one; this is the service's own guard).
void TestPmDocumentConvert::serviceRefusesTooLargeFile()
{
    // The file is created empty and then enlarged in place, so the test never holds the 41 MiB in
    // memory.
    const QString path = makeFile(QStringLiteral("huge.pdf"), QByteArray());
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.resize(41 * 1024 * 1024)); // sparse: no disk space taken
    file.close();

    PmDocumentConvert convert;
    Spies spies(&convert);
    convert.setConvertUrl(convertUrl());
    convert.startUpload(path, true);
    // Sending this much takes longer than the other uploads, hence a minute instead of the default
    // 15 seconds.
    QVERIFY(spies.waitForOutcome(60000));
    QCOMPARE(spies.uploadFailed.size(), 1);
    QCOMPARE(spies.result.size(), 0);
    // Only the core of the HTTP status text is looked for, in any case, because its full wording
    // differs between servers.
    QVERIFY2(spies.uploadFailed.at(0).at(0).toString().contains(QLatin1String("Too Large"), Qt::CaseInsensitive),
             qPrintable(spies.uploadFailed.at(0).at(0).toString()));
    const QJsonArray http = httpRequests();
    QCOMPARE(http.size(), 1);
    QVERIFY(http.at(0).toObject().value(QStringLiteral("tooLarge")).toBool());
    // Strictly greater, because the part headers and boundaries come on top of the 41 MiB of the
    // file.
    QVERIFY(http.at(0).toObject().value(QStringLiteral("bodySize")).toDouble() > 41 * 1024 * 1024);
}

void TestPmDocumentConvert::failsBeforeSending_data()
{
    QTest::addColumn<bool>("withUrl");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("text");

    // Each row breaks exactly one condition, so the signal and text can be traced to it: a missing
    // address is a conversion failure and a missing file an upload failure.
    QTest::addRow("empty address") << false << true << QStringLiteral("convertFailed") << QStringLiteral("convert url is empty!");
    QTest::addRow("missing file") << true << false << QStringLiteral("uploadFailed")
                                  << QStringLiteral("The upload file cannot be opened");
}

void TestPmDocumentConvert::failsBeforeSending()
{
    QFETCH(bool, withUrl);
    QFETCH(bool, fileExists);
    QFETCH(QString, outcome);
    QFETCH(QString, text);

    const QString path = fileExists ? makeFile(QStringLiteral("a.ppt"), "ppt")
                                    : KyTest::tempDir() + QStringLiteral("/no/such/file.ppt");
    PmDocumentConvert convert;
    Spies spies(&convert);
    if (withUrl)
        convert.setConvertUrl(convertUrl());
    convert.startUpload(path, true);
    // Checked directly after the call: these failures are reported inside startUpload(), without
    // the event loop.
    QCOMPARE(convert.getConvertState(), int(PmDocumentConvert::StateFailed));
    QCOMPARE(spies.outcomes(), 1);
    QSignalSpy &spy = outcome == QLatin1String("uploadFailed") ? spies.uploadFailed : spies.convertFailed;
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), text);
    // Gives a wrongly sent request time to reach the double before the empty log is taken as
    // proof.
    QTest::qWait(100);
    QCOMPARE(httpRequests().size(), 0);
}

void TestPmDocumentConvert::pagedFlag_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("paged");

    // The flag depends on the file's suffix, whatever its case: spreadsheets and pictures have no
    // pages, while slides, PDF and word files do.
    QTest::addRow("slides") << QStringLiteral("lesson.PPTX") << true;
    QTest::addRow("spreadsheet") << QStringLiteral("data.xlsx") << false;
    QTest::addRow("picture") << QStringLiteral("photo.jpeg") << false;
    QTest::addRow("pdf") << QStringLiteral("report.pdf") << true;
    QTest::addRow("word") << QStringLiteral("notes.doc") << true;
}

// Against the double's own conversion route: the answer names the uploaded file.
void TestPmDocumentConvert::pagedFlag()
{
    QFETCH(QString, fileName);
    QFETCH(bool, paged);

    PmDocumentConvert convert;
    Spies spies(&convert);
    convert.setConvertUrl(convertUrl());
    // No answer is scripted, so the double's own route replies. The name is used as file content
    // too, since only the suffix matters.
    convert.startUpload(makeFile(fileName, fileName.toUtf8()), true);
    QVERIFY(spies.waitForOutcome());
    QCOMPARE(spies.result.size(), 1);
    QCOMPARE(spies.result.at(0).at(1).toBool(), paged);
    QCOMPARE(spies.result.at(0).at(5).toString(), fileName);
    // The double's own route reports two pages, unlike the scripted answer with its three.
    QCOMPARE(spies.result.at(0).at(4).toInt(), 2);
}

void TestPmDocumentConvert::pictureTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picture");

    QTest::addRow("upper-case path") << QStringLiteral("/docs/a.JPG") << true;
    QTest::addRow("png") << QStringLiteral("/docs/b.png") << true;
    QTest::addRow("jpeg") << QStringLiteral("photo.jpeg") << true;
    // A name without a dot is compared as a whole, so "jpg" alone counts as a picture.
    QTest::addRow("bare suffix") << QStringLiteral("jpg") << true;
    QTest::addRow("gif") << QStringLiteral("/docs/a.gif") << false;
    // Only the last suffix decides, so an earlier ".jpg" in the name has no effect.
    QTest::addRow("picture suffix inside") << QStringLiteral("/tmp/x.jpg.txt") << false;
    QTest::addRow("empty") << QStringLiteral("") << false;
    QTest::addRow("part of a suffix") << QStringLiteral("pn") << false;
    // The dot belongs to a folder, so it must not be taken for the start of the file's suffix.
    QTest::addRow("dotted folder") << QStringLiteral("/tmp/pics.jpg/readme") << false;
    QTest::addRow("slides") << QStringLiteral("lesson.pptx") << false;
}

void TestPmDocumentConvert::pictureTest()
{
    QFETCH(QString, name);
    QFETCH(bool, picture);
    PmDocumentConvert convert;
    QCOMPARE(convert.isPicture(name), picture);
}

// The form-encoded call: sorted keys, nothing encoded, posted to the same address.
void TestPmDocumentConvert::formCall()
{
    // The order goes by character code, so "C" comes before "a". The space and the ampersand in
    // the value stay as they are.
    QCOMPARE(PmDocumentConvert().getParams({{"b", "1"}, {"a", "x y&z"}, {"C", "3"}}), QByteArray("C=3&a=x y&z&b=1"));

    PmDocumentConvert convert;
    Spies spies(&convert);
    convert.setConvertUrl(convertUrl());
    // This upload is the test's first request, so the two form calls are found at indexes 1 and 2
    // and the waits ask for two and three requests.
    convert.startUpload(makeFile(QStringLiteral("deck.ppt"), "deck"), true);
    QVERIFY(spies.waitForOutcome());

    convert.convertDocument(QStringLiteral("http://127.0.0.1/deck.ppt"), QStringLiteral("abc"));
    QVERIFY(m_svc.waitForRequests(QStringLiteral("/convert"), m_convertMark + 2));
    QJsonObject form = httpRequests().at(1).toObject();
    QCOMPARE(form.value("headers").toObject().value("content-type").toString(),
             QStringLiteral("application/x-www-form-urlencoded"));
    // The first two values are the arguments of the call, and the keys again stand in sorted
    // order.
    QCOMPARE(form.value("body").toString(),
             QStringLiteral("download_url=http://127.0.0.1/deck.ppt&md5=abc&priority=5&source_type=ppt&syn=2"
                            "&target_type=html&task_type=1&transform_type=2"));

    convert.convertById(42);
    QVERIFY(m_svc.waitForRequests(QStringLiteral("/convert"), m_convertMark + 3));
    form = httpRequests().at(2).toObject();
    QCOMPARE(form.value("body").toString(), QStringLiteral("id=42"));
    // Still the single outcome of the upload: neither form call has added one by this point.
    QCOMPARE(spies.outcomes(), 1);
}

void TestPmDocumentConvert::pageOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("less");

    // Compared as numbers, 9 comes before 10. As text, "10.png" would come first and the pages
    // would be out of order.
    QTest::addRow("numbers") << QStringLiteral("9.png") << QStringLiteral("10.png") << true;
    QTest::addRow("reverse") << QStringLiteral("10.jpg") << QStringLiteral("2.jpg") << false;
    // A name that does not start with a number sorts ahead of page 1.
    QTest::addRow("not a number") << QStringLiteral("abc") << QStringLiteral("1.png") << true;
    // Only the number counts and not the suffix. Equal pages are not less than each other, which a
    // sort needs from its comparison.
    QTest::addRow("equal") << QStringLiteral("3.png") << QStringLiteral("3.jpg") << false;
}

void TestPmDocumentConvert::pageOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, less);
    QCOMPARE(casePPTInsensitiveLessThan(first, second), less);
}

QTEST_GUILESS_MAIN(TestPmDocumentConvert)
#include "tst_pmdocumentconvert.moc"
