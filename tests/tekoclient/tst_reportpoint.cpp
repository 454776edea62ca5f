// Analytics events as the collector receives them: one GET per event whose query
// is exactly "data" (the record, Base64 then percent-encoded) and "gzip".
#include <QJsonDocument>
#include <QtTest>

#include "kyreportpoint.h"
#include "kyuserinfo.h"
#include "kytest.h"
#include "servicedouble.h"

// Drives the kyReportPoint singleton and checks the HTTP requests that reach a local
// ServiceDouble. The slots fill KyUserInfo through setUser(), pass an event to send(), and compare
// the decoded record with what they set. The request counter, the last URL and query, KyUserInfo
// and the reporter's own state all outlive a slot. Qt Test runs the slots in the order they are
// declared, and teacherOnlyEvents() depends on no earlier slot having started a class.
class TestReportPoint : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;
    // Number of "/sa" requests already consumed, and so the index of the next one to read. It
    // grows only when a request arrives, so an event that sends nothing leaves it in place.
    int seen = 0;

    // Sends one event and returns the record the collector got (empty when none).
    QJsonObject send(ENUM_REPORT_SC_TYPE type, const ST_REPORT_SC &args = ST_REPORT_SC())
    {
        kyReportPoint::instance()->ReportSC(type, args);
        // An event that must not be sent costs the full 1500 ms wait here, and lastUrl and
        // lastQuery then still hold the values of the previous request.
        if (!svc.waitForRequests(QStringLiteral("/sa"), seen + 1, 1500))
            return QJsonObject();
        const QJsonObject req = svc.requests(QStringLiteral("/sa")).at(seen++).toObject();
        lastUrl = req.value(QStringLiteral("url")).toString();
        lastQuery = req.value(QStringLiteral("query")).toObject();
        // lastQuery holds the value with its percent-encoding already undone, so only the Base64
        // layer is left to remove.
        return QJsonDocument::fromJson(QByteArray::fromBase64(lastQuery.value(QStringLiteral("data")).toString().toLatin1())).object();
    }
    // The address of the last request as it was sent, still percent-encoded, for the checks on
    // length and escaping.
    QString lastUrl;
    QJsonObject lastQuery;

    // Overwrites the shared user and lesson values, so each slot calls it first and undoes what an
    // earlier slot left, such as the outsized names. The lesson runs from 10:00:00 to 10:45:30,
    // which is 2730 seconds; the odd 30 seconds show how the duration is rounded.
    static void setUser(int role, const QString &id = QStringLiteral("u-1"))
    {
        KyUserInfo *u = KyUserInfo::instance();
        u->loginInfo.userId = id;
        u->loginInfo.userName = QStringLiteral("li.na");
        u->loginInfo.userNickName = QStringLiteral("Li Na");
        u->loginInfo.userRole = role;
        u->courseInfo.roomId = 4242;
        u->courseInfo.lessonId = 77;
        u->courseInfo.roomName = QStringLiteral("Algebra");
        u->courseInfo.roomType = 1;
        u->courseInfo.courseType = 3;
        u->courseInfo.startTime = QDateTime(QDate(2026, 12, 21), QTime(10, 0, 0));
        u->courseInfo.endTime = QDateTime(QDate(2026, 12, 21), QTime(10, 45, 30));
        u->courseInfo.studentName = QStringLiteral("Wang");
        u->courseInfo.teacherRealName = QStringLiteral("Zhao");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(svc.start());
        // A configured address with a query of its own: the query goes.
        QString ini = QString::fromUtf8(KyTest::readFile(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini")));
        // The dot does not match a line break, so only the rest of this one setting is replaced
        // and the other lines of the file stay as they are.
        ini.replace(QRegularExpression(QStringLiteral("ReportSCUrl=.*")), QStringLiteral("ReportSCUrl=%1/sa?project=old&key=k").arg(svc.httpUrl()));
        QVERIFY(KyTest::writeFile(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini"), ini.toUtf8()));
        // quitEvents() expects this value back as "$app_version".
        KyUserInfo::instance()->clientVersion = QStringLiteral("3.2.0");
    }

    void transport()
    {
        setUser(1);
        const QJsonObject rec = send(REPORT_SC_APP_START);
        // QJsonObject returns its keys sorted, so the list has a fixed order. Comparing it whole
        // also shows that "project" and "key" from the configured address are gone.
        QCOMPARE(QStringList(lastQuery.keys()), (QStringList{QStringLiteral("data"), QStringLiteral("gzip")}));
        QCOMPARE(lastQuery.value(QStringLiteral("gzip")).toString(), QStringLiteral("0"));
        QVERIFY(lastUrl.startsWith(QStringLiteral("/sa?data=")));
        QVERIFY(lastUrl.endsWith(QStringLiteral("&gzip=0")));
        // Cuts out the encoded record: "/sa?data=" is 9 characters and "&gzip=0" is 7, so a URL of
        // 116 characters leaves 100.
        const QString raw = lastUrl.mid(9, lastUrl.size() - 9 - 7);
        // These three characters belong to the Base64 alphabet but have their own meaning in a
        // URL; a bare plus, for one, is often read as a space. They may appear only
        // percent-encoded.
        QVERIFY(!raw.contains(QLatin1Char('+')) && !raw.contains(QLatin1Char('/')) && !raw.contains(QLatin1Char('=')));
        // Indented JSON inside: one member a line.
        const QByteArray json = QByteArray::fromBase64(lastQuery.value(QStringLiteral("data")).toString().toLatin1());
        // The app start record carries "0" as its id although setUser() has just set "u-1".
        QVERIFY(json.contains("\n    \"distinct_id\": \"0\""));
        QCOMPARE(rec.value(QStringLiteral("type")).toString(), QStringLiteral("track"));
        QCOMPARE(rec.value(QStringLiteral("event")).toString(), QStringLiteral("tekoclient_app_start"));
        // The time is in whole seconds, not milliseconds, and 5 seconds of difference allow for a
        // slow run.
        QVERIFY(qAbs(rec.value(QStringLiteral("time")).toDouble() - QDateTime::currentSecsSinceEpoch()) < 5);
        const QJsonObject p = rec.value(QStringLiteral("properties")).toObject();
        QCOMPARE(p.value(QStringLiteral("$os")).toString(), QSysInfo::productType());
        QCOMPARE(p.value(QStringLiteral("$os_version")).toString(), QSysInfo::productVersion());
        QVERIFY(p.value(QStringLiteral("$os")).toString() != QLatin1String("windows"));
        QCOMPARE(p.value(QStringLiteral("third_type")).toString(), QStringLiteral("pomi-agora-tal"));
    }

    void userTypes_data()
    {
        // The same role is named differently by the two events: role 1 is "teacher" at login but
        // "Teacher" on entering a room, and role 4 is "Tourist" and then "Assistant".
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("enter");
        QTest::addRow("teacher") << 1 << "teacher" << "Teacher";
        QTest::addRow("student") << 2 << "Student" << "Student";
        QTest::addRow("assistant") << 4 << "Tourist" << "Assistant";
    }
    void userTypes()
    {
        QFETCH(int, role);
        QFETCH(QString, login);
        QFETCH(QString, enter);
        setUser(role);
        ST_REPORT_SC args;
        args.loginType = 2;
        QJsonObject p = send(REPORT_SC_USER_LOGIN, args).value(QStringLiteral("properties")).toObject();
        QCOMPARE(p.value(QStringLiteral("userTypes")).toString(), login);
        QCOMPARE(p.value(QStringLiteral("login_type")).toString(), QStringLiteral("lms start"));
        QCOMPARE(p.value(QStringLiteral("user_nick_name")).toString(), QStringLiteral("Li Na"));
        const QJsonObject rec = send(REPORT_SC_ENTER_ROOM);
        QCOMPARE(rec.value(QStringLiteral("distinct_id")).toString(), QStringLiteral("u-1"));
        p = rec.value(QStringLiteral("properties")).toObject();
        QCOMPARE(p.value(QStringLiteral("userTypes")).toString(), enter);
        // 2730 seconds are 45.5 minutes, reported as 45. The number must be sent whole, since
        // toInt() returns 0 for a fraction.
        QCOMPARE(p.value(QStringLiteral("class_duration")).toInt(), 45);
        QCOMPARE(p.value(QStringLiteral("room_id")).toInt(), 4242);
        QCOMPARE(p.value(QStringLiteral("course_id")).toInt(), 77);
        QCOMPARE(p.value(QStringLiteral("detail_type")).toInt(), 3);
        QCOMPARE(p.value(QStringLiteral("begin_time")).toString(), KyUserInfo::instance()->courseInfo.startTime.toString(Qt::TextDate));
    }

    // Class and line events are a teacher's only; class end measures from the one
    // class start of the run and needs one.
    void teacherOnlyEvents()
    {
        setUser(2);
        ST_REPORT_SC line;
        line.curLineIndex = 2;
        line.switchLineIndex = 4;
        // Each of the four events waits out the timeout in send(), so this loop takes about six
        // seconds.
        for (ENUM_REPORT_SC_TYPE t : {REPORT_SC_CLASS_START, REPORT_SC_CLASS_OVER, REPORT_SC_SWITCH_LINE_START, REPORT_SC_SWITCH_LINE_END})
            QVERIFY(send(t, line).isEmpty());

        setUser(1);
        // Nothing may be sent yet, which also shows that the student's refused class start above
        // did not set a start time.
        QVERIFY(send(REPORT_SC_CLASS_OVER).isEmpty());
        QJsonObject p = send(REPORT_SC_CLASS_START, line).value(QStringLiteral("properties")).toObject();
        QCOMPARE(p.value(QStringLiteral("cur_line_index")).toInt(), 2);
        QCOMPARE(p.value(QStringLiteral("$event_duration")).toInt(), 0);
        // Slightly more than a second, so that a duration counted in whole seconds reaches 1.
        QTest::qWait(1100);
        p = send(REPORT_SC_CLASS_OVER).value(QStringLiteral("properties")).toObject();
        QVERIFY(p.value(QStringLiteral("$event_duration")).toInt() >= 1);
        QCOMPARE(p.value(QStringLiteral("student_name")).toString(), QStringLiteral("Wang"));
        QCOMPARE(p.value(QStringLiteral("course_teacher")).toString(), QStringLiteral("Zhao"));
        QTest::qWait(1000);
        p = send(REPORT_SC_CLASS_OVER).value(QStringLiteral("properties")).toObject();
        // At least 2100 ms have passed since the class start, giving 2. Measured from the previous
        // class end it would be only about 1, so a class end must not reset the start.
        QVERIFY(p.value(QStringLiteral("$event_duration")).toInt() >= 2);

        ST_REPORT_SC sw;
        sw.curLineIndex = 4;
        sw.switchLineIndex = 1;
        p = send(REPORT_SC_SWITCH_LINE_START, sw).value(QStringLiteral("properties")).toObject();
        QCOMPARE(p.value(QStringLiteral("switch_line_index")).toInt(), 1);
        ST_REPORT_SC end;
        end.switchLineIndex = 1;
        end.isSuccess = true;
        end.msg = QStringLiteral("ok");
        p = send(REPORT_SC_SWITCH_LINE_END, end).value(QStringLiteral("properties")).toObject();
        // The end event was given no current line; the expected 4 is the one passed with the
        // switch start above.
        QCOMPARE(p.value(QStringLiteral("cur_line_index")).toInt(), 4);
        QCOMPARE(p.value(QStringLiteral("is_success")).toBool(), true);
        QCOMPARE(p.value(QStringLiteral("msg")).toString(), QStringLiteral("ok"));
    }

    // Outsized names from the service and a long message: each report is one request
    // of at most 8 KiB, its texts cut.
    void outsizedTextsFit()
    {
        setUser(1);
        KyUserInfo *u = KyUserInfo::instance();
        u->loginInfo.userName = QString(100000, QLatin1Char('u'));
        u->courseInfo.roomName = QString(100000, QLatin1Char('r'));
        u->courseInfo.studentName = QString(100000, QLatin1Char('s'));
        u->courseInfo.teacherRealName = QString(100000, QLatin1Char('t'));
        QJsonObject p = send(REPORT_SC_ENTER_ROOM).value(QStringLiteral("properties")).toObject();
        // The limit covers the whole URL. Without the 16 fixed characters, 8176 remain for the
        // Base64 text, which is at most 6132 bytes of JSON, and fewer once characters are
        // percent-encoded.
        QVERIFY2(lastUrl.size() <= 8 * 1024, qPrintable(QString::number(lastUrl.size())));
        // The long texts must be shortened, not dropped, so the beginning of each is still
        // expected.
        QVERIFY(p.value(QStringLiteral("user_name")).toString().startsWith(QStringLiteral("uuuu")));
        QVERIFY(p.value(QStringLiteral("course_name")).toString().startsWith(QStringLiteral("rrrr")));
        ST_REPORT_SC end;
        end.switchLineIndex = 4;
        end.msg = QString(100000, QLatin1Char('m'));
        // If the report before had been split into two requests, send() would pick up the second
        // one here and the checks on "msg" would fail.
        p = send(REPORT_SC_SWITCH_LINE_END, end).value(QStringLiteral("properties")).toObject();
        QVERIFY2(lastUrl.size() <= 8 * 1024, qPrintable(QString::number(lastUrl.size())));
        QVERIFY(p.value(QStringLiteral("msg")).toString().startsWith(QStringLiteral("mmmm")));
        QCOMPARE(p.value(QStringLiteral("switch_line_index")).toInt(), 4);
    }

    void quitEvents()
    {
        // With an empty user id the quit record falls back to "00", unlike the "0" of the app
        // start, and still names the room.
        setUser(2, QString());
        QJsonObject rec = send(REPORT_SC_APP_QUIT);
        QCOMPARE(rec.value(QStringLiteral("distinct_id")).toString(), QStringLiteral("00"));
        QCOMPARE(rec.value(QStringLiteral("properties")).toObject().value(QStringLiteral("room_id")).toInt(), 4242);
        setUser(2);
        QCOMPARE(send(REPORT_SC_APP_QUIT).value(QStringLiteral("distinct_id")).toString(), QStringLiteral("u-1"));
        rec = send(REPORT_SC_APP_CRASHES);
        QCOMPARE(rec.value(QStringLiteral("event")).toString(), QStringLiteral("tekoclient_app_crashes"));
        QCOMPARE(rec.value(QStringLiteral("properties")).toObject().value(QStringLiteral("$app_version")).toString(), QStringLiteral("3.2.0"));
        QCOMPARE(send(REPORT_SC_LEAVE_ROOM).value(QStringLiteral("event")).toString(), QStringLiteral("tekoclient_classroom_quit"));
        QCOMPARE(send(REPORT_SC_USER_QUIT).value(QStringLiteral("event")).toString(), QStringLiteral("tekoclient_user_quit"));
        // The cast passes the bare number 11 as an event type, for which no request may arrive.
        QVERIFY(send(ENUM_REPORT_SC_TYPE(11)).isEmpty());
        // Comes last, after every event of the run has been handed over, and must report success
        // within its limit.
        QVERIFY(kyReportPoint::finishPending(2000));
    }
};

// Runs the slots under a QCoreApplication, which gives the network code an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestReportPoint)
#include "tst_reportpoint.moc"
