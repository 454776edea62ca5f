// Outbound requests as the real socket.io server receives them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "facadesetup.h"
#include "kysignalhandle.h"
#include "signalreceiver.h"

namespace {
// Calls the facade and compares what a local server double recorded with the expected events and
// payloads. In the table-driven part the row name selects the call in invoke(), and sent() sets
// the clock, makes the call and sends a marker request behind it, so that everything recorded
// before the marker belongs to the call. Other cases read the raw packets, the paint stamps, or
// what happens to requests made while disconnected. One handle, one receiver and one double serve
// all cases, so each case counts from the number of records it finds at its start.
constexpr quint64 kClock = 1700000000000ULL;
}

// Qt Test runs the slots in the order of declaration. The cases that quit the connection open it
// again before they end, because later cases use the same handle.
class TestSignalOutbound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void requests_data();
    void requests();
    void membersGoOutInKeyOrder();
    void paintStampsCountUpWithinOneClockValue();
    void joinNeedsTheNamespace();
    void requestsBeforeTheNamespaceArriveInOrder();
    void noPasswordOrTokenInTheLog();

private:
    void invoke(const QString &call);
    // The server answers a join (this double does not relay).
    void roomJoined();
    // The events the server got for one call, up to a marker request sent after it.
    QJsonArray sent(const QString &call, quint64 clock);
    // Counts the table rows run so far, which gives each row a clock value of its own.
    quint64 m_row = 0;

    KyTest::ServiceDouble m_svc;
    // Borrowed from KySignalHandle::instance() and not deleted here, unlike m_rx, which this class
    // creates and deletes.
    KySignalHandle *m_handle = nullptr;
    SignalReceiver *m_rx = nullptr;
};

void TestSignalOutbound::initTestCase()
{
    SignalTest::LogCapture::install();
    QVERIFY(SignalTest::startDouble(m_svc));
    SignalTest::prepareFacade(m_svc);
    m_handle = KySignalHandle::instance();
    m_rx = new SignalReceiver(m_handle);
    m_handle->connectServer();
    // Joins are refused without the /teko namespace, so no case may start before the receiver has
    // noted that it is open.
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 1|/teko|0")));
}

void TestSignalOutbound::cleanupTestCase()
{
    m_handle->quit();
    // Events already on their way are handled during this wait, while the receiver still exists.
    QTest::qWait(200);
    delete m_rx;
}

void TestSignalOutbound::invoke(const QString &call)
{
    KySignalHandle *h = m_handle;
    KyUserInfo *info = KyUserInfo::instance();
    if (call == QLatin1String("join")) h->joinGroup(QString());
    else if (call == QLatin1String("join, percent nick")) {
        // The login info is shared by the whole process, so the nickname is changed just for this
        // call and put back at once. That is early enough because the call reads it while it runs;
        // the plain join row relies on the old value.
        const QString keep = info->loginInfo.userNickName;
        info->loginInfo.userNickName = QStringLiteral("a%b");
        h->joinGroup(QStringLiteral("c"));
        info->loginInfo.userNickName = keep;
    }
    else if (call == QLatin1String("start")) h->onStartLive(2, QStringLiteral("900"));
    else if (call == QLatin1String("start, bad time")) h->onStartLive(1, QStringLiteral("x9"));
    else if (call == QLatin1String("start, no end")) {
        // Saved and restored for the same reason as the nickname: other rows expect the end time
        // 1700003600.
        const QDateTime keep = info->courseInfo.endTime;
        info->courseInfo.endTime = QDateTime();
        h->onStartLive(3, QStringLiteral("-5"));
        info->courseInfo.endTime = keep;
    }
    else if (call == QLatin1String("pause")) h->onPauseLive(QString());
    else if (call == QLatin1String("recover")) h->onRecoverLive(QStringLiteral("1600000000"));
    else if (call == QLatin1String("stop")) h->onStopLive();
    else if (call == QLatin1String("start record")) h->onStartRecord();
    else if (call == QLatin1String("stop record")) h->onStopRecord();
    else if (call == QLatin1String("members")) h->getGroupMembers();
    else if (call == QLatin1String("exit")) h->exiGroup(QString(), QStringLiteral("u1"));
    else if (call == QLatin1String("grant")) h->onGrantPermissions(QStringLiteral("p2"), true, QStringLiteral("PASS-GRANT"));
    else if (call == QLatin1String("transcoding")) h->onUpdateTranscoding(QStringLiteral("3"));
    else if (call == QLatin1String("transcoding, empty")) h->onUpdateTranscoding(QString());
    else if (call == QLatin1String("admin")) h->onSetAdmin(QStringLiteral("PASS-ADMIN"));
    else if (call == QLatin1String("speaker")) h->onRequestGetSpeaker(QStringLiteral("PASS-SPEAK"));
    else if (call == QLatin1String("rename")) h->onChangeName(QStringLiteral("p2"), QStringLiteral("N"));
    else if (call == QLatin1String("notice")) h->onLiveNotice(QStringLiteral("hello"));
    else if (call == QLatin1String("forbid all")) h->AllforbiddenWord(1);
    else if (call == QLatin1String("silent ones")) {
        // Four calls in one row are enough, since the expected result is that none of them sends
        // anything.
        h->kickOut(QStringLiteral("p2"));
        h->DeleteMsg(QStringLiteral("m1"));
        h->forbiddenWord(QStringLiteral("p2"), 1);
        h->whiteboardPage(QStringLiteral("d1"), QStringLiteral("x"), 2);
    }
    else if (call == QLatin1String("doc create")) h->whiteboardCreateDoc(QStringLiteral("d1"), QStringLiteral("unused"), QStringLiteral("N"),
                                                                        QStringLiteral("/p"), QStringLiteral(".html"), 3, 2,
                                                                        {QStringLiteral("a"), QString(), QStringLiteral("c")});
    else if (call == QLatin1String("doc create, no links")) h->whiteboardCreateDoc(QStringLiteral("d2"), QString(), QString(), QString(), QString(), 0, 1, {});
    else if (call == QLatin1String("page turn")) h->whiteboardPaint(QString(), QStringLiteral("d1"), 3, 2, 0);
    else if (call == QLatin1String("page turn, JSON data")) h->whiteboardPaint(QStringLiteral(R"( { "b": 1, "a": 2 } )"), QStringLiteral("d1"), 1, 2, 0);
    else if (call == QLatin1String("drawing")) h->whiteboardPaint(QStringLiteral(R"({"k":"x\"y\\z"})"), QStringLiteral("d1"), 4, 1, 5);
    else if (call == QLatin1String("doc delete")) h->whiteboardDocDelete(QStringLiteral("d1"));
    else if (call == QLatin1String("chat")) {
        // Chat goes out only to a joined room with someone else in it: the server
        // answers a join first and reports another member.
        roomJoined();
        QVERIFY(SignalTest::emitEvent(
            m_svc, QStringLiteral("other_join_group_event"),
            {QJsonObject{{"status", 0}, {"content", QJsonObject{{"ppId", "p2"}, {"nickNameExt", "Bob"}, {"type", 6}}}}}));
        // The chat may be sent only after the handle has processed the report, and the receiver's
        // line shows that it has.
        QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("otherIn Bob")));
        h->chat(QStringLiteral("hi \"you\""));
    }
    else if (call == QLatin1String("history")) h->historMessage(QStringLiteral("h"));
    else if (call == QLatin1String("history whiteboard")) h->historyWhiteboard(2);
    else if (call == QLatin1String("broadcast")) h->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH, QStringLiteral("1#0"));
    else if (call == QLatin1String("broadcast, empty")) h->sendBroadcastRpc(RPC_VENDOR_UNSUPPORTED, QString());
    else if (call == QLatin1String("broadcast, percent")) h->sendBroadcastRpc(RPC_VENDOR_STUDENT_RESULT, QStringLiteral("%1x%2"));
    else QFAIL(qPrintable(QStringLiteral("unknown call ") + call));
}

void TestSignalOutbound::roomJoined()
{
    // An earlier join may have left the same "R 7||0" line, which would end the wait below before
    // this answer arrives.
    m_rx->clear();
    QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("join_group_event"), {QJsonObject{{"status", 0}}}));
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 7||0")));
}

QJsonArray TestSignalOutbound::sent(const QString &call, quint64 clock)
{
    // Events from earlier calls stay in the double's record, so the count at the start is the
    // index of the first new one.
    const int base = SignalTest::events(m_svc, QStringLiteral("/teko")).size();
    // The clock must be set before the call, because the call's time stamps are taken from it.
    m_handle->updateServerTime(clock);
    invoke(call);
    // One connection delivers in order, so once the marker is recorded, everything the call sent
    // is recorded too. This also lets a call that sends nothing be checked without a fixed wait.
    m_handle->historMessage(QStringLiteral("marker"));
    QJsonArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        const QJsonArray all = SignalTest::events(m_svc, QStringLiteral("/teko"));
        for (int i = base; i < all.size(); ++i) {
            const QJsonObject o = all.at(i).toObject();
            // The event name alone is not enough to find the marker: the "history" row sends the
            // same event with the content "h".
            if (o.value(QStringLiteral("event")) == QLatin1String("history_message_event")
                && o.value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("content")) == QLatin1String("marker"))
                return out;
            // Clock synchronisation is not part of the call under test, so its events are left
            // out, whenever they fall in between.
            if (o.value(QStringLiteral("event")) != QLatin1String("sync_time_event"))
                out.append(QJsonObject{{QStringLiteral("event"), o.value(QStringLiteral("event"))},
                                       {QStringLiteral("args"), o.value(QStringLiteral("args"))}});
        }
        // Each round reads the record again from base, so what was gathered so far is dropped;
        // otherwise events would be listed twice.
        out = QJsonArray();
        QTest::qWait(20);
    }
    // After five seconds without a marker the result is an array holding a string. It equals
    // neither an empty array nor an expected event, so a row that expects silence fails too when
    // the connection is dead.
    return {QStringLiteral("no marker")};
}

void TestSignalOutbound::requests_data()
{
    QTest::addColumn<QString>("event");   // empty: nothing is sent
    QTest::addColumn<QByteArray>("payload"); // empty: an event without payload
    // The clock is chosen when a row runs, not when the table is built, so requests() puts the
    // number in place of this text.
    const QByteArray t("$t"); // the clock of the row
    // Names travel percent-encoded as UTF-8: a space becomes %20, and the two bytes of the
    // accented letter become %C3%A9.
    QTest::addRow("join") << "join_group_event"
                          << R"({"content":"","ppId":"u1","nickName":"a%20b","nickNameExt":"%C3%A9","createTime":)" + t + R"(,"deviceCode":122})";
    // The percent sign is itself encoded, so a%b goes out as a%25b and decodes unambiguously. The
    // changed login nickname shows up in nickNameExt, while nickName stays as it was.
    QTest::addRow("join, percent nick") << "join_group_event"
                                        << R"({"content":"c","ppId":"u1","nickName":"a%20b","nickNameExt":"a%25b","createTime":)" + t + R"(,"deviceCode":122})";
    // The kinds change on the way: the text "900" goes out as a number and the number 2 as a
    // string. endTime is in seconds, 3600 after the base clock, whereas createTime and the stop
    // row's startTime are in milliseconds.
    QTest::addRow("start") << "start_lesson_event" << QByteArray(R"({"endTime":1700003600,"startTime":900,"liveDuration":0,"vendorLine":"2"})");
    // Text that is not a number gives start time 0, and the request is still sent.
    QTest::addRow("start, bad time") << "start_lesson_event" << QByteArray(R"({"endTime":1700003600,"startTime":0,"liveDuration":0,"vendorLine":"1"})");
    // An invalid end time goes out as 4294967295, which is -1 read as an unsigned 32-bit number,
    // while the start time keeps its sign.
    QTest::addRow("start, no end") << "start_lesson_event" << QByteArray(R"({"endTime":4294967295,"startTime":-5,"liveDuration":0,"vendorLine":"3"})");
    QTest::addRow("pause") << "pause_lesson_event" << QByteArray(R"({"startTime":0,"liveDuration":0})");
    QTest::addRow("recover") << "recover_lesson_event" << QByteArray(R"({"endTime":1700003600,"startTime":1600000000,"liveDuration":0})");
    QTest::addRow("stop") << "stop_lesson_event" << R"({"startTime":)" + t + R"(,"liveDuration":0})";
    QTest::addRow("start record") << "open_record_event" << QByteArray();
    QTest::addRow("stop record") << "stop_record_event" << QByteArray();
    QTest::addRow("members") << "get_group_members_event" << QByteArray();
    QTest::addRow("exit") << "exit_group_event" << R"({"content":"","fromId":"u1","createTime":)" + t + "}";
    // The third argument of the call, PASS-GRANT, is not part of the payload, unlike the password
    // of the admin and speaker requests.
    QTest::addRow("grant") << "grant_perm_event" << QByteArray(R"({"toId":"p2","enabled":true})");
    QTest::addRow("transcoding") << "update_transcoding_event" << QByteArray(R"({"toPpId":"3","transcoding":""})");
    QTest::addRow("transcoding, empty") << "" << QByteArray();
    QTest::addRow("admin") << "set_admin_event" << QByteArray(R"({"passwd":"PASS-ADMIN"})");
    QTest::addRow("speaker") << "set_speaker_event" << QByteArray(R"({"passwd":"PASS-SPEAK"})");
    QTest::addRow("rename") << "set_nickname_event" << QByteArray(R"({"ppId":"p2","nickName":"N"})");
    QTest::addRow("notice") << "announcement_event" << QByteArray(R"({"content":"hello","disabled":false})");
    QTest::addRow("forbid all") << "all_forbidden_word_event" << QByteArray(R"({"forbiddenWordStatus":1})");
    QTest::addRow("silent ones") << "" << QByteArray();
    // The empty link stays in the array as an empty string, so the links behind it keep their
    // positions. The second argument and the 3 passed to the call do not appear in the payload.
    QTest::addRow("doc create") << "whiteboard_doc_create_event"
                                << R"({"docId":"d1","docName":"N","docLinkPath":"/p","docLinkSuffix":".html","docLinks":["a","","c"],"fromId":"16699","createTime":)" + t + R"(,"docType":2})";
    QTest::addRow("doc create, no links") << "whiteboard_doc_create_event"
                                          << R"({"docId":"d2","docName":"","docLinkPath":"","docLinkSuffix":"","docLinks":[],"fromId":"16699","createTime":)" + t + R"(,"docType":1})";
    // content is a string that itself holds JSON. Empty data is not valid JSON, so it is written
    // as null inside it.
    QTest::addRow("page turn") << "whiteboard_paint_event"
                               << R"({"content":"{\"data\":null}","currentDoc":"d1","currentPage":3,"operationType":2,"interval":0,"sendTime":)" + t + "}";
    // With operation type 2 the data is parsed and nested as an object, hence the sorted keys and
    // the missing spaces.
    QTest::addRow("page turn, JSON data") << "whiteboard_paint_event"
                                          << R"({"content":"{\"data\":{\"a\":2,\"b\":1}}","currentDoc":"d1","currentPage":1,"operationType":2,"interval":0,"sendTime":)" + t + "}";
    // With operation type 1 the data stays a string inside content, so it is escaped twice. The
    // backslash and quote after x become three backslashes and a quote in content, and seven
    // backslashes and a quote in the payload.
    QTest::addRow("drawing") << "whiteboard_paint_event"
                             << R"({"content":"{\"data\":\"{\\\"k\\\":\\\"x\\\\\\\"y\\\\\\\\z\\\"}\"}","currentDoc":"d1","currentPage":4,"operationType":1,"interval":5,"sendTime":)" + t + "}";
    QTest::addRow("doc delete") << "whiteboard_doc_delete_event" << R"({"docId":"d1","createTime":)" + t + "}";
    QTest::addRow("chat") << "chat_event" << R"({"from":"u1","groupId":"45","content":"hi \"you\"","createTime":)" + t + "}";
    QTest::addRow("history") << "history_message_event" << R"({"content":"h","createTime":)" + t + "}";
    QTest::addRow("history whiteboard") << "history_whiteboard_event" << QByteArray(R"({"historyType":"2"})");
    QTest::addRow("broadcast") << "general_event" << QByteArray(R"({"content":"28:1#0","liveDuration":0})");
    // The colon stays even when the text behind the number is empty, so a reader can always split
    // at the first colon.
    QTest::addRow("broadcast, empty") << "general_event" << QByteArray(R"({"content":"33:","liveDuration":0})");
    // The text holds %1 and %2 on purpose: filling a template with chained QString::arg() calls
    // could replace them, and they have to arrive unchanged.
    QTest::addRow("broadcast, percent") << "general_event" << QByteArray(R"({"content":"30:%1x%2","liveDuration":0})");
}

void TestSignalOutbound::requests()
{
    QFETCH(QString, event);
    QFETCH(QByteArray, payload);
    // Each row runs at its own clock value (paint stamps count up within one value).
    const quint64 clock = kClock + 1000ULL * ++m_row;
    payload.replace("$t", QByteArray::number(clock));
    // The row's name is the key for invoke(), so a renamed row needs the same change there; an
    // unknown name fails the test.
    const QJsonArray got = sent(QString::fromLatin1(QTest::currentDataTag()), clock);
    if (event.isEmpty()) {
        QCOMPARE(got, QJsonArray());
        return;
    }
    // An event without payload carries no argument at all, which is different from carrying an
    // empty object.
    QJsonArray args;
    if (!payload.isEmpty()) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(payload, &err);
        // A typing error in the table is reported as such; without this check it would turn into
        // an empty object and look like a wrong request.
        QVERIFY2(err.error == QJsonParseError::NoError, qPrintable(err.errorString()));
        args.append(doc.object());
    }
    const QJsonArray expected{QJsonObject{{QStringLiteral("event"), event}, {QStringLiteral("args"), args}}};
    // QJsonValue compares kinds: 900 is not "900".
    QVERIFY2(got == expected, QJsonDocument(got).toJson(QJsonDocument::Compact).constData());
}

// QJsonObject comparison ignores the order of members, so requests() cannot notice a change of
// order. This case therefore compares the packet text itself.
void TestSignalOutbound::membersGoOutInKeyOrder()
{
    const int base = SignalTest::records(m_svc, QStringLiteral("packet")).size();
    m_handle->updateServerTime(kClock);
    m_handle->joinGroup(QString());
    m_handle->onStartLive(2, QStringLiteral("900"));
    QStringList raw;
    QTRY_VERIFY([&] {
        // The macro calls the lambda repeatedly until it returns true, so the list is built anew
        // on each try.
        raw.clear();
        const QJsonArray p = SignalTest::records(m_svc, QStringLiteral("packet"));
        for (int i = base; i < p.size(); ++i) {
            const QString d = p.at(i).toObject().value(QStringLiteral("data")).toString();
            if (d.contains(QLatin1String("join_group_event")) || d.contains(QLatin1String("start_lesson_event")))
                raw << d;
        }
        return raw.size() == 2;
    }());
    // The packet starts with 2, the socket.io type for an event, followed by the namespace and the
    // array of event name and argument. The members run alphabetically from content to ppId.
    QCOMPARE(raw.at(0), QStringLiteral(R"(2/teko,["join_group_event",{"content":"","createTime":1700000000000,)"
                                       R"("deviceCode":122,"nickName":"a%20b","nickNameExt":"%C3%A9","ppId":"u1"}])"));
    QCOMPARE(raw.at(1), QStringLiteral(R"(2/teko,["start_lesson_event",{"endTime":1700003600,"liveDuration":0,)"
                                       R"("startTime":900,"vendorLine":"2"}])"));
}

void TestSignalOutbound::paintStampsCountUpWithinOneClockValue()
{
    const int base = SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("whiteboard_paint_event")).size();
    // Three paints at one clock value get the stamps 1700000005000, ...001 and ...002 behind it,
    // so their order can be told from the stamps. The new clock value then starts afresh without
    // an offset.
    m_handle->updateServerTime(kClock + 5000);
    for (int page = 1; page <= 3; ++page)
        m_handle->whiteboardPaint(QString(), QStringLiteral("d1"), page, 2, 0);
    m_handle->updateServerTime(kClock + 6000);
    m_handle->whiteboardPaint(QString(), QStringLiteral("d1"), 4, 2, 0);
    QList<qint64> stamps;
    QTRY_VERIFY([&] {
        stamps.clear();
        const QJsonArray all = SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("whiteboard_paint_event"));
        // JSON numbers arrive as doubles, which hold these stamps exactly, since they are far
        // below 2^53.
        for (int i = base; i < all.size(); ++i)
            stamps << qint64(all.at(i).toObject().value(QStringLiteral("args")).toArray().at(0).toObject()
                                 .value(QStringLiteral("sendTime")).toDouble());
        return stamps.size() == 4;
    }());
    const qint64 t = qint64(kClock) + 5000;
    QCOMPARE(stamps, (QList<qint64>{t, t + 1, t + 2, t + 1000}));
}

void TestSignalOutbound::joinNeedsTheNamespace()
{
    m_handle->quit();
    QTRY_VERIFY(!m_handle->isLogin());
    const int joins = SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("join_group_event")).size();
    // The exact comparison below covers just what joinGroup writes, so lines from disconnecting
    // are removed first.
    SignalTest::LogCapture::clear();
    m_handle->joinGroup(QString());
    const QStringList lines = SignalTest::LogCapture::lines();
    QCOMPARE(lines, (QStringList{QStringLiteral("Request joinGroup"),
                                 QStringLiteral("when request joinGroup,the socket is disconnected")}));
    // The line from the first connection would otherwise satisfy the wait before the new one is
    // open.
    m_rx->clear();
    m_handle->connectServer();
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 1|/teko|0")));
    // That something is not sent can be seen only by giving it time to arrive.
    QTest::qWait(300);
    // The refused join was not kept for later.
    QCOMPARE(SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("join_group_event")).size(), joins);
}

void TestSignalOutbound::requestsBeforeTheNamespaceArriveInOrder()
{
    m_handle->quit();
    QTRY_VERIFY(!m_handle->isLogin());
    // The record of the double continues across the reconnect, so the counts taken here stay
    // usable as start indexes afterwards.
    const int base = SignalTest::events(m_svc, QStringLiteral("/teko")).size();
    const int joins = SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("join_group_event")).size();
    const int chats = SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("chat_event")).size();
    m_handle->joinGroup(QString()); // refused: not connected
    m_handle->onStartRecord();
    m_handle->chat(QStringLiteral("one"));
    m_handle->whiteboardPaint(QString(), QStringLiteral("d1"), 2, 2, 0);
    m_handle->chat(QStringLiteral("two"));
    m_handle->onStopRecord();
    m_rx->clear();
    m_handle->connectServer();
    QStringList names;
    QTRY_VERIFY([&] {
        names.clear();
        const QJsonArray all = SignalTest::events(m_svc, QStringLiteral("/teko"));
        for (int i = base; i < all.size(); ++i) {
            const QJsonObject o = all.at(i).toObject();
            const QString n = o.value(QStringLiteral("event")).toString();
            if (n == QLatin1String("chat_event"))
                names << n + QLatin1Char(' ') + o.value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("content")).toString();
            else if (n != QLatin1String("sync_time_event"))
                names << n;
        }
        // At least three, not exactly three: a chat that slipped out early would then appear in
        // the list and fail the comparison instead of making the wait run out.
        return names.size() >= 3;
    }());
    // The chat waits for the room: an open namespace has not joined it yet.
    QCOMPARE(names, (QStringList{QStringLiteral("open_record_event"), QStringLiteral("whiteboard_paint_event"),
                                 QStringLiteral("stop_record_event")}));
    QCOMPARE(SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("join_group_event")).size(), joins);
    QTest::qWait(300);
    QVERIFY(SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("chat_event")).size() == chats);
    // Once the join is answered the client asks who is in the room; when the list
    // names another member both go out, in the order they were written.
    const int asked = SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("get_group_members_event")).size();
    roomJoined();
    QTRY_COMPARE(SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("get_group_members_event")).size(),
                 asked + 1);
    // The answer to the join is not enough to release the chats, because the handle has not yet
    // been told of another member.
    QCOMPARE(SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("chat_event")).size(), chats);
    QVERIFY(SignalTest::emitEvent(
        m_svc, QStringLiteral("get_group_members_event"),
        {QJsonObject{{"status", 0},
                     {"content", QJsonArray{QJsonObject{{"ppId", "p2"}, {"nickNameExt", "Bob"}, {"type", 6},
                                                        {"onlineStatus", "1"}}}}}}));
    QTRY_VERIFY(SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("chat_event")).size() == chats + 2);
    const QJsonArray all = SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("chat_event"));
    // chats was the number of chat events before this case, so it is also the index of the first
    // new one, and chats + 1 that of the second.
    QCOMPARE(all.at(chats).toObject().value(QStringLiteral("args")).toArray().at(0).toObject()
                 .value(QStringLiteral("content")).toString(), QStringLiteral("one"));
    QCOMPARE(all.at(chats + 1).toObject().value(QStringLiteral("args")).toArray().at(0).toObject()
                 .value(QStringLiteral("content")).toString(), QStringLiteral("two"));
}

void TestSignalOutbound::noPasswordOrTokenInTheLog()
{
    // The requests above ran with these secrets; the log names none of them.
    for (const QString &secret : {QStringLiteral("PASS-GRANT"), QStringLiteral("PASS-ADMIN"), QStringLiteral("PASS-SPEAK"),
                                  KyUserInfo::instance()->courseInfo.token2})
        QVERIFY2(SignalTest::LogCapture::lines().filter(secret).isEmpty(), qPrintable(secret));
}

// A QCoreApplication is enough: the waits need its event loop to receive network data and signals,
// but no window is shown.
QTEST_GUILESS_MAIN(TestSignalOutbound)
#include "tst_signaloutbound.moc"
