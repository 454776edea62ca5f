// Problem, equipment, error and reconnect reports against the local service double,
// in a process that started logging the way the client does.
#include "kytest.h"
#include "servicedouble.h"

#include <QBreakpadHandler.h>
#include <QBreakpadHttpUploader.h>
#include <kylog.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QSettings>
#include <QtTest>

namespace {

// Takes the newest recorded request for the path and parses its body, which the double keeps as
// text. With no request, or a body that is not a JSON object, the result is an empty object, so a
// comparison fails instead of reading past the end of the array.
QJsonObject lastBody(const KyTest::ServiceDouble &svc, const QString &path)
{
    const QJsonArray got = svc.requests(path);
    if (got.isEmpty())
        return {};
    return QJsonDocument::fromJson(got.last().toObject().value(QStringLiteral("body")).toString().toUtf8()).object();
}

// Reads the exchange log from disk again at each call, one JSON object per line, so that a polling
// QTRY_VERIFY sees lines added since the last try. A line that does not parse still counts, as an
// empty object.
QList<QJsonObject> httpLines()
{
    QList<QJsonObject> lines;
    for (const QByteArray &l : KyTest::readFile(KyLog::instance()->getHttpPath()).split('\n')) {
        // A file ending in a newline gives one empty piece at the end of the split, which must not
        // count as a line.
        if (!l.isEmpty())
            lines << QJsonDocument::fromJson(l).object();
    }
    return lines;
}

// Picks among the exchange lines with log_type 0 whose URL ends in urlEnd, so callers can leave
// out the base address. A negative index means the newest match, otherwise it counts matches from
// 0 in file order. No match, or an index past the end, gives an empty object, which callers use as
// "not logged yet".
QJsonObject httpLineFor(const QString &urlEnd, int index = -1)
{
    QList<QJsonObject> found;
    for (const QJsonObject &o : httpLines()) {
        if (o.value(QStringLiteral("log_type")).toInt() == 0 && o.value(QStringLiteral("request_url")).toString().endsWith(urlEnd))
            found << o;
    }
    if (found.isEmpty())
        return {};
    return index < 0 ? found.last() : found.value(index);
}

QByteArray mainLog()
{
    return KyTest::readFile(KyLog::instance()->getFilePath());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and they share the one KyLog
// instance, so that order matters. initTestCase starts the logging, the last row of problemReport
// leaves a teacher logged in to room 4711, and the equipment, error and reconnect cases expect
// that teacher's data. Moving a case, or running one of those alone, changes the bodies they
// compare.
class TestReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void slotsResolve();
    void problemReport_data();
    void problemReport();
    void equipmentReport();
    void errorReport();
    void reconnectReport();
    void reportAnswerCut();
    void unconfiguredReportsAreNotSent();
    void num2str_data();
    void num2str();

private:
    // A member, so that the server lives as long as the test object and keeps its recorded
    // requests from one case to the next. This is why the cases compare against a count taken
    // beforehand and not against fixed totals.
    KyTest::ServiceDouble m_service;
    QString m_base;
};

void TestReports::initTestCase()
{
    QVERIFY(m_service.start());
    m_base = m_service.httpUrl();
    // The report servers are deployment settings.
    QSettings settings(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Url/ProblemReportUrl"), m_base);
    settings.setValue(QStringLiteral("Url/ErrorReportUrl"), m_base);
    // Writes the two addresses out to the ini file before initializeLog runs; further down, both
    // base URLs are expected to equal m_base.
    settings.sync();
    KyLog *log = KyLog::instance();
    // Before the start of logging no file is known.
    QVERIFY(log->getFilePath().isEmpty() && log->getSdkFilePath().isEmpty() && log->getSdkErrorPath().isEmpty()
            && log->getHttpPath().isEmpty() && log->getPath().isEmpty());
    // The leading V matters later: equipmentReport expects this version to be sent as 3.2.0.
    log->initializeLog(QStringLiteral("V3.2.0"));
    log->setShowLog(false);
    // Canonical paths resolve links and ".." parts, so two spellings of the same directory compare
    // equal.
    QCOMPARE(QFileInfo(log->getPath()).canonicalFilePath(),
             QFileInfo(KyTest::resourcesDir() + QStringLiteral("/logs")).canonicalFilePath());
    QVERIFY(QFile::exists(log->getFilePath()) && QFile::exists(log->getHttpPath()));
    log->SetAgoraLogFilePath(QStringLiteral("/tmp/agora.log"));
    QCOMPARE(log->GetAgoraLogFilePath(), QStringLiteral("/tmp/agora.log"));
    // Setting the Agora path must leave the Ucloud one untouched.
    QVERIFY(log->GetUcloudLogFilePath().isEmpty());
    QCOMPARE(KyLog::instance()->monitorBaseUrl(), m_base);
    QCOMPARE(KyLog::instance()->errorReportBaseUrl(), m_base);

    // Starting the log armed the one crash capture of the process.
    const QBreakpadHandler *crash = Singleton<QBreakpadHandler>::instance();
    QCOMPARE(QFileInfo(crash->dumpPath()).canonicalFilePath(),
             QFileInfo(KyTest::resourcesDir() + QStringLiteral("/logs/crashes")).canonicalFilePath());
    QCOMPARE(crash->launchPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/TekoClient"));
    // This path still holds its unresolved ".." part, so its tail is compared as plain text.
    QVERIFY(crash->dumpRecordPath().endsWith(QStringLiteral("/../Resources/config/setting.ini")));
    QVERIFY(crash->uploadPath().isEmpty());
}

// Looks the slots up by signature text, the way string-based connects and invokeMethod find them.
// Renaming a slot or changing an argument type still compiles but breaks such callers only at run
// time; here indexOfSlot returns -1 and the failing signature is printed. The two httpLog forms
// are separate entries, so both are checked.
void TestReports::slotsResolve()
{
    const QMetaObject *mo = KyLog::instance()->metaObject();
    for (const char *slot : {"sdkLog(QString)", "sdkErrorLog(QString)",
                             "httpLog(QString,QString,QString,QString,qlonglong,qlonglong,int,QString)",
                             "httpLog(QString,QString,QString,QString,qlonglong,qlonglong,int)",
                             "updateMediaList(QVariantList)", "updateReconnect(QVariantMap)",
                             "onBandWidthChanged(long,long)", "onRtcpStatus(uint,uint,uint,uint,bool)",
                             "onReportFinished()", "onLog()", "onNormalLog()", "onGetSysInfo()", "onTekoLog()",
                             "onTekoCreatWorkList()"})
        QVERIFY2(mo->indexOfSlot(slot) >= 0, slot);
    // The static meta-object is enough for the lookup, so no uploader has to be created.
    const QMetaObject &up = QBreakpadHttpUploader::staticMetaObject;
    QVERIFY(up.indexOfSignal("finished(QString)") >= 0);
    for (const char *slot : {"uploadDump(QString)", "onUploadProgress(qint64,qint64)",
                             "onError(QNetworkReply::NetworkError)", "onUploadFinished()"})
        QVERIFY2(up.indexOfSlot(slot) >= 0, slot);
}

// The row order is part of the test. Login data stays in the KyLog instance, so the row without a
// login must come first, and the teacher row must come last because the later cases build on it.
// The userInfo column leaves out phone and qq, which problemReport adds for each row.
void TestReports::problemReport_data()
{
    QTest::addColumn<int>("role"); // 0: before any login
    QTest::addColumn<QJsonObject>("userInfo");
    QTest::addColumn<QString>("username");
    QTest::addRow("before login") << 0
        << QJsonObject{{"studentEname", ""}, {"studentGuid", ""}, {"studentTrueName", ""},
                       {"teacherEname", ""}, {"teacherTrueName", ""}}
        << "";
    // For a student the name comes from the room data, "Stu Lesson", and not from the account's
    // "Stu Nick".
    QTest::addRow("student") << 2
        << QJsonObject{{"studentEname", "Stu Lesson"}, {"studentGuid", "s-guid"}, {"studentTrueName", "Stu Lesson"},
                       {"teacherEname", "Tea Lesson"}, {"teacherTrueName", ""}}
        << "Stu Lesson";
    // For a teacher the user name and teacherTrueName come from the account, "Tea Nick", while
    // teacherEname keeps the room's "Tea Lesson". teacherId is present in this row alone.
    QTest::addRow("teacher") << 1
        << QJsonObject{{"studentEname", "Stu Lesson"}, {"studentGuid", "s-guid"}, {"studentTrueName", "Stu Lesson"},
                       {"teacherEname", "Tea Lesson"}, {"teacherId", "t-1"}, {"teacherTrueName", "Tea Nick"}}
        << "Tea Nick";
}

void TestReports::problemReport()
{
    QFETCH(int, role);
    QFETCH(QJsonObject, userInfo);
    QFETCH(QString, username);
    KyLog *log = KyLog::instance();
    if (role == 2)
        log->setUserInfo(QStringLiteral("s-guid"), QStringLiteral("stu-login"), 2, QStringLiteral("Stu Nick"));
    if (role == 1)
        log->setUserInfo(QStringLiteral("t-1"), QStringLiteral("tea-login"), 1, QStringLiteral("Tea Nick"));
    if (role != 0)
        log->setRoomInfo(QStringLiteral("4711"), QStringLiteral("room"), QStringLiteral("1700000000000"),
                         QStringLiteral("Tea Lesson"), QStringLiteral("Stu Lesson"), QStringLiteral("s-guid"));
    // Without a login the report carries the role as "-1", not as the 0 that marks this row in the
    // table.
    const QString roleText = role == 0 ? QStringLiteral("-1") : QString::number(role);

    // Used twice: to wait for this row's own request, and as the index of its exchange line. The
    // rows find 0, 1 and 2 earlier requests, and each of those left one line, so line number
    // "before" is the one this row adds.
    const int before = m_service.requests(QStringLiteral("/monitor/addWorkorder")).size();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(log->tekoCreatWorkList(FeedbackPreClassCheck, QStringLiteral("没有声音"), QStringLiteral("123456789"),
                                   QStringLiteral("13812345678")));
    QVERIFY(m_service.waitForRequests(QStringLiteral("/monitor/addWorkorder"), before + 1));
    const QJsonObject request = m_service.requests(QStringLiteral("/monitor/addWorkorder")).last().toObject();
    QVERIFY(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("content-type")).toString()
                .startsWith(QStringLiteral("application/json")));
    QJsonObject body = lastBody(m_service, QStringLiteral("/monitor/addWorkorder"));
    // The two times differ on each run, so they are taken out of the body and checked against the
    // clock, which leaves the rest to be compared exactly. Both travel as text in milliseconds,
    // and createdTime may equal feedbacktime but not precede it.
    const qint64 feedback = body.take(QStringLiteral("feedbacktime")).toString().toLongLong();
    const qint64 created = body.take(QStringLiteral("createdTime")).toString().toLongLong();
    QVERIFY(feedback >= start && created >= feedback && created <= QDateTime::currentMSecsSinceEpoch());
    // The contact details reach the server in clear.
    userInfo.insert(QStringLiteral("phone"), QStringLiteral("13812345678"));
    userInfo.insert(QStringLiteral("qq"), QStringLiteral("123456789"));
    // An exact comparison: an additional field in the body fails it just as a missing one does.
    // The role text appears three times, in createdBy, feedbackSourceType and problemRoleType.
    const QJsonObject expected{{"classId", role == 0 ? "" : "4711"}, {"createdBy", roleText}, {"drawStatus", "0"},
                               {"exceptionId", "0"}, {"feedbackNode", "2"}, {"feedbackSourceType", roleText},
                               {"loguuid", log->logUuid()}, {"problemRoleType", roleText}, {"problemStatus", "0"},
                               {"userInfo", userInfo}, {"userRemark", "没有声音"}, {"username", username}};
    QCOMPARE(body, expected);
    // 36 characters are the 32 hex digits and 4 hyphens of a UUID; with braces it would be 38.
    QCOMPARE(log->logUuid().size(), 36);
    QVERIFY(!log->logUuid().contains(QLatin1Char('{')));

    // The answer is an exchange line, whose request text has them masked, as has
    // the debug record; no uploaded file holds them in clear.
    QTRY_VERIFY(httpLineFor(QStringLiteral("/monitor/addWorkorder"), before).contains(QStringLiteral("http_code")));
    const QJsonObject line = httpLineFor(QStringLiteral("/monitor/addWorkorder"), before);
    QCOMPARE(line.value(QStringLiteral("http_code")).toInt(), 200);
    QCOMPARE(line.value(QStringLiteral("error_info")).toString(), QStringLiteral("OK"));
    QCOMPARE(line.value(QStringLiteral("request_type")).toString(), QStringLiteral("POST"));
    QCOMPARE(line.value(QStringLiteral("request_url")).toString(), m_base + QStringLiteral("/monitor/addWorkorder"));
    QCOMPARE(line.value(QStringLiteral("reply_args")).toString(), QStringLiteral("{\"code\":0,\"msg\":\"ok\"}"));
    const QJsonObject logged = QJsonDocument::fromJson(line.value(QStringLiteral("request_args")).toString().toUtf8()).object();
    // Masking keeps the first two and last two characters and the length: the 11 digits of the
    // phone become 13, seven stars and 78, and the 9 digits of the other number become 12, five
    // stars and 89.
    QCOMPARE(logged.value(QStringLiteral("userInfo")).toObject().value(QStringLiteral("phone")).toString(), QStringLiteral("13*******78"));
    QCOMPARE(logged.value(QStringLiteral("userInfo")).toObject().value(QStringLiteral("qq")).toString(), QStringLiteral("12*****89"));
    QCOMPARE(logged.value(QStringLiteral("userRemark")).toString(), QStringLiteral("没有声音"));
    QVERIFY(mainLog().contains("]tekoCreatWorkList param is {\"classId\""));
    QVERIFY(mainLog().contains("]tekoCreatWorkList url is " + m_base.toUtf8() + "/monitor/addWorkorder\r\n"));
    QVERIFY(mainLog().contains("]data: {\"code\":0,\"msg\":\"ok\"}\r\n"));
    // Searches the whole log directory, so a clear-text copy in another log file would also be
    // found.
    QCOMPARE(KyTest::filesContaining(KyLog::instance()->getPath(), "13812345678"), QStringList());
    QCOMPARE(KyTest::filesContaining(KyLog::instance()->getPath(), "123456789"), QStringList());
}

// Passes mostly empty values to see how missing equipment is coded. An empty text gives itemStatus
// 1 and a code made of the item number and 0001, such as 00030001 for item 0003; "cam" gives
// status 0 and code 0.
void TestReports::equipmentReport()
{
    KyLog *log = KyLog::instance();
    const int before = m_service.requests(QStringLiteral("/monitor/addMonitorLogEquipment")).size();
    QVERIFY(log->tekoReportBasicInfo(QString(), QStringLiteral("ignored"), QString(), QStringLiteral("cam"), QString(),
                                     QString(), 0));
    QVERIFY(m_service.waitForRequests(QStringLiteral("/monitor/addMonitorLogEquipment"), before + 1));
    QJsonObject body = lastBody(m_service, QStringLiteral("/monitor/addMonitorLogEquipment"));
    const QJsonArray data = body.take(QStringLiteral("data")).toArray();
    // The teacher of the previous case is logged in.
    const QJsonObject expected{{"classId", "4711"}, {"currentClassTime", "1700000000000"}, {"feedbackNode", "4"},
                               {"loguuid", log->logUuid()}, {"problemRoleType", "1"}, {"studentGuid", ""},
                               {"userId", "t-1"}, {"userName", "Tea Nick"}};
    QCOMPARE(body, expected);
    QStringList order, status, codes;
    for (const QJsonValue &v : data) {
        const QJsonObject item = v.toObject();
        order << item.value(QStringLiteral("itemNumber")).toString();
        status << item.value(QStringLiteral("itemStatus")).toString();
        codes << item.value(QStringLiteral("itemContextCode")).toString();
        QVERIFY(item.value(QStringLiteral("itemRecordTime")).toString().toLongLong() > 0);
    }
    // The order is fixed and not sorted: 0007 comes before 0006, so index 6 below is item 0006,
    // whose context must be a JSON number and not text.
    QCOMPARE(order, (QStringList{"0001", "0002", "0003", "0004", "0005", "0007", "0006"}));
    QCOMPARE(status, (QStringList{"1", "0", "1", "0", "1", "1", "1"}));
    QCOMPARE(codes, (QStringList{"00010001", "0", "00030001", "0", "00050001", "00070001", "00060001"}));
    // The "ignored" argument does not reach the report; item 0002 carries the version given to
    // initializeLog.
    QCOMPARE(data.at(1).toObject().value(QStringLiteral("itemContext")).toString(), QStringLiteral("3.2.0")); // no V
    QVERIFY(data.at(6).toObject().value(QStringLiteral("itemContext")).isDouble());
    QTRY_VERIFY(!httpLineFor(QStringLiteral("/monitor/addMonitorLogEquipment")).isEmpty());
    QVERIFY(mainLog().contains("]dimension is {\"classId\":\"4711\""));
}

// Covers two ways to report an error. logError with empty ids and role -1 sends a body without
// user_id, room_sdk_id and role, while pomiErrorLog fills these from the login. Both send the
// login name "tea-login" as username, not the nickname.
void TestReports::errorReport()
{
    KyLog *log = KyLog::instance();
    const QString path = QStringLiteral("/v1/error/report");
    int before = m_service.requests(path).size();
    QVERIFY(log->logError(QString(), QString(), -1, QStringLiteral("plain"), 3));
    QVERIFY(m_service.waitForRequests(path, before + 1));
    const QString sent = m_service.requests(path).last().toObject().value(QStringLiteral("body")).toString();
    QVERIFY(sent.contains(QStringLiteral("\n    \""))); // the indented form
    QCOMPARE(lastBody(m_service, path), (QJsonObject{{"message", "plain"}, {"namespace", "pomi"}, {"sdk", "5"},
                                                     {"type", 3}, {"username", "tea-login"}}));
    QTRY_VERIFY(!httpLineFor(path).isEmpty());
    // The exchange line carries the compact form.
    QCOMPARE(httpLineFor(path).value(QStringLiteral("request_args")).toString(),
             QStringLiteral("{\"message\":\"plain\",\"namespace\":\"pomi\",\"sdk\":\"5\",\"type\":3,\"username\":\"tea-login\"}"));

    // Counted afresh, since the first report already raised the number for this path.
    before = m_service.requests(path).size();
    QVERIFY(log->pomiErrorLog(77, QStringLiteral("boom")));
    QVERIFY(m_service.waitForRequests(path, before + 1));
    QCOMPARE(lastBody(m_service, path), (QJsonObject{{"message", "boom"}, {"namespace", "pomi"}, {"role", 1},
                                                     {"room_sdk_id", "4711"}, {"sdk", "5"}, {"type", 77},
                                                     {"user_id", "t-1"}, {"username", "tea-login"}}));
    // The critical record of the in-house SDK form.
    QVERIFY(mainLog().contains("]pm_client   pm_error   77 \"boom\"\r\n"));
}

// The login data wins over the caller's map: role 99 is sent as 1 and sdk 1 as "5", while count,
// which the login does not supply, passes through unchanged.
void TestReports::reconnectReport()
{
    const QString path = QStringLiteral("/v1/uploadreconnect");
    const int before = m_service.requests(path).size();
    QVERIFY(KyLog::instance()->updateReconnect(QVariantMap{{"role", 99}, {"count", 3}, {"sdk", 1}}));
    QVERIFY(m_service.waitForRequests(path, before + 1));
    QCOMPARE(lastBody(m_service, path), (QJsonObject{{"count", 3}, {"namespace", "pomi"}, {"nickname", "Tea Nick"},
                                                     {"role", 1}, {"room_sdk_id", "4711"}, {"sdk", "5"},
                                                     {"user_id", "t-1"}}));
    QTRY_VERIFY(!httpLineFor(path).isEmpty());
}

// A report server's answer of any size is logged cut at 64 KiB, its length noted.
void TestReports::reportAnswerCut()
{
    const QString path = QStringLiteral("/v1/uploadreconnect");
    const int size = 1024 * 1024;
    // Has the double answer the next post to this path with a body padded to 1 MiB, far over the
    // limit.
    QVERIFY(m_service.script(QStringLiteral("POST ") + path,
                             QJsonObject{{"json", QJsonObject{{"code", 0}, {"msg", "ok"}}}, {"padTo", size}}));
    const int lines = httpLines().size();
    QVERIFY(KyLog::instance()->updateReconnect(QVariantMap{{"count", 4}}));
    // reconnectReport already left a line for this path, so finding one proves nothing by itself.
    // The line count must grow first; then the newest match is the cut answer.
    QTRY_VERIFY(httpLines().size() > lines && !httpLineFor(path).isEmpty());
    const QString answer = httpLineFor(path).value(QStringLiteral("reply_args")).toString();
    // The limit is in UTF-8 bytes, 65536, and includes the closing note, which for this answer
    // reads "[cut, 1048576 bytes in all]".
    QVERIFY2(answer.toUtf8().size() <= 64 * 1024, qPrintable(QString::number(answer.size())));
    QVERIFY(answer.startsWith(QStringLiteral("{\"code\":0")));
    QVERIFY(answer.endsWith(QStringLiteral("[cut, %1 bytes in all]").arg(size)));
}

// With both addresses empty, each of the four report calls must return false and send nothing.
void TestReports::unconfiguredReportsAreNotSent()
{
    KyLog *log = KyLog::instance();
    log->setReportUrls(QString(), QString());
    // Counts requests on all paths, so a report sent to an unexpected path would show up too.
    const int before = m_service.requests().size();
    QVERIFY(!log->tekoCreatWorkList(FeedbackFirstRunCheck, QStringLiteral("r"), QString(), QString()));
    QVERIFY(!log->tekoReportBasicInfo(QString(), QString(), QString(), QString(), QString(), QString(), 1));
    QVERIFY(!log->logError(QString(), QString(), 1, QStringLiteral("m"), 1));
    QVERIFY(!log->updateReconnect(QVariantMap()));
    // Sending is asynchronous, so a request that should not exist gets time to arrive before the
    // count is compared.
    QTest::qWait(300);
    QCOMPARE(m_service.requests().size(), before);
    QVERIFY(mainLog().contains("]The problem report is not sent: no report server is configured"));
    QVERIFY(mainLog().contains("]The error report is not sent: no report server is configured"));
    // The addresses belong to the shared instance and would otherwise stay empty for cases that
    // run after this one.
    log->setReportUrls(m_base, m_base);
}

// The width is a minimum: shorter numbers are filled with zeros on the left and longer ones are
// kept whole. 60001 at width 8 gets three zeros, which is the code equipmentReport expects for
// item 0006.
void TestReports::num2str_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addRow("padded") << 1 << 4 << "0001";
    QTest::addRow("item code") << 60001 << 8 << "00060001";
    QTest::addRow("wider than width") << 123456789 << 4 << "123456789";
}

void TestReports::num2str()
{
    QFETCH(int, value);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(KyLog::instance()->num2str(value, width), text);
}

// Runs with a QCoreApplication, so no display is needed, yet there is still an event loop for the
// network traffic.
QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
