// Inbound events from the real socket.io server: what each name and payload turns
// into on the GUI thread, and the user list afterwards.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSortFilterProxyModel>
#include <QtTest>

#include "facadesetup.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "kyuserlistmodel.h"
#include "signalreceiver.h"

namespace {

// Turns a row's payload text into the argument list of an event. The brackets are needed because a
// JSON document has an array or object at the top: the bare text "x" becomes ["x"], one argument.
// Text that does not parse gives an empty list without a word, so a typo in a payload sends the
// event with no value at all.
QJsonArray args(const char *json)
{
    // Empty text stands for an event sent without any value, as in the rows "start, no value" and
    // "login conflict".
    if (!*json)
        return {};
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array();
}

// The names that malformedPayloadsNeverCrash floods the client with. An event missing here gets no
// malformed payloads, so a newly handled name belongs in this list too. The row "unbound name"
// uses a name that is deliberately not listed.
const char *const kAllEvents[] = {
    "sync_time_event", "join_group_event", "other_join_group_event", "start_lesson_event", "pause_lesson_event",
    "recover_lesson_event", "stop_lesson_event", "open_record_event", "stop_record_event", "get_group_members_event",
    "exit_group_event", "kick_out_event", "forbidden_word_event", "forbidden_av_event", "grant_perm_event",
    "update_transcoding_event", "lesson_status_event", "set_admin_event", "set_speaker_event", "set_nickname_event",
    "announcement_event", "all_forbidden_word_event", "stream_channel_event", "whiteboard_init_event",
    "whiteboard_doc_create_event", "whiteboard_doc_delete_event", "whiteboard_page_event", "whiteboard_paint_event",
    "chat_event", "receive_message_event", "history_whiteboard_event", "history_message_event", "on_advert_event",
    "system_event", "general_event", "repeating_enter_event"};

} // namespace

class TestSignalInbound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void events_data();
    void events();
    void clockFromJoinAndSync_data();
    void clockFromJoinAndSync();
    void connectingAgainBindsOnce();
    void malformedPayloadsNeverCrash();
    void broadcastIsLoggedOnceAndCut_data();
    void broadcastIsLoggedOnceAndCut();
    void noSecretInTheLog();

private:
    // Emits the event, then a marker broadcast; returns the signals before the marker.
    QStringList deliver(const QString &event, const QJsonArray &values);
    // The user list as text, one entry per row of the model. It reads the model once and does not
    // wait, so a caller that expects a change has to retry, as events() does with QTRY_COMPARE.
    QStringList rows() const;

    // The server side of the test; it has to be running before the facade is prepared and must
    // last until the client has quit.
    KyTest::ServiceDouble m_svc;
    // The singleton under test, not owned here: cleanupTestCase makes it quit but does not delete
    // it.
    KySignalHandle *m_handle = nullptr;
    // Collects the signals of m_handle as text lines, oldest first. Created in initTestCase and
    // deleted in cleanupTestCase.
    SignalReceiver *m_rx = nullptr;
};

// Sets up the one connection that all checks share. If a step fails here, Qt Test runs none of the
// checks.
void TestSignalInbound::initTestCase()
{
    // Installed before anything else, so that the log checks also see what is written while
    // connecting.
    SignalTest::LogCapture::install();
    QVERIFY(SignalTest::startDouble(m_svc));
    SignalTest::prepareFacade(m_svc);
    m_handle = KySignalHandle::instance();
    // The receiver has to exist before connectServer(), or the line for the namespace, awaited
    // below, could be emitted with nobody listening.
    m_rx = new SignalReceiver(m_handle);
    m_handle->connectServer();
    // Being logged in and having reported the namespace are two separate conditions. Waiting for
    // both keeps a late connection line out of the first check's result.
    QTRY_VERIFY(m_handle->isLogin());
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 1|/teko|0")));
}

// Quits while the event loop can still run for 200 ms, so that signals on their way reach a
// receiver that still exists; it is deleted last.
void TestSignalInbound::cleanupTestCase()
{
    m_handle->quit();
    QTest::qWait(200);
    m_rx->clear();
    delete m_rx;
}

// Runs before every check and every data row. Only the list and the collected lines are reset: the
// connection, the server clock and the captured log carry over from row to row.
void TestSignalInbound::init()
{
    m_handle->clearUserList();
    // The model may empty only once the event loop runs, hence the retry. The lines are cleared
    // after it, so anything emitted meanwhile is not counted for the next row.
    QTRY_COMPARE(m_handle->userListModel()->rowCount(), 0);
    m_rx->clear();
}

// Sends one event and then a broadcast with a known text. Events arrive in the order sent, so once
// the marker line is there the first event has been handled. An empty result therefore proves that
// the event emitted nothing, with no guess at a waiting time. No tested event may itself produce
// the marker line, or the wait would end too early.
QStringList TestSignalInbound::deliver(const QString &event, const QJsonArray &values)
{
    // The broadcast 33:end arrives as code 33, text "end" and status -1, the status that
    // broadcasts are reported with.
    const QString marker = QStringLiteral("R 33|end|-1");
    m_rx->clear();
    // The returned text matches no expected list, so an event that could not be sent fails the row
    // even where no signal is expected.
    if (!SignalTest::emitEvent(m_svc, event, values))
        return {QStringLiteral("not sent")};
    // The result is not checked here: a marker that was not sent shows up as "no marker" after the
    // time limit.
    SignalTest::emitEvent(m_svc, QStringLiteral("general_event"),
                          {QJsonObject{{QStringLiteral("content"), QStringLiteral("33:end")}}});
    QElapsedTimer t;
    t.start();
    // qWait runs the event loop, without which no queued signal would reach the receiver. The 30
    // seconds are only an upper limit; normally the loop ends within one 10 ms step of the marker.
    while (!m_rx->lines.contains(marker) && t.elapsed() < 30000)
        QTest::qWait(10);
    QStringList got = m_rx->lines;
    // Only the marker is taken out; all other lines stay in their order. When it never came, the
    // extra text makes the comparison fail instead of letting a partial result pass.
    if (!got.removeOne(marker))
        got << QStringLiteral("no marker");
    return got;
}

// Each row becomes id:role:name, with a star behind the local user, such as "t1:6:Tea". The order
// is that of the model, so comparing the lists also checks the sorting: "other exit" and its
// neighbours deliver p2 before t1 and still expect t1, with role 6, first.
QStringList TestSignalInbound::rows() const
{
    QStringList out;
    const QAbstractItemModel *m = m_handle->userListModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, 0);
        // Name and star are filled in by one arg() call with two values, so a name that contains a
        // place marker such as %4 is not taken for one.
        out << QStringLiteral("%1:%2:%3%4")
                   .arg(i.data(KyUserListModel::UserIdRole).toString())
                   .arg(i.data(KyUserListModel::UserRoleRole).toInt())
                   .arg(i.data(KyUserListModel::UserNameRole).toString(),
                        i.data(KyUserListModel::MyselfRole).toBool() ? QStringLiteral("*") : QString());
    }
    return out;
}

// One row per case. Most rows leave "before" empty and start with an empty user list; rows that
// need members or the local user build them with earlier events. A line "R 7|hello|0" reads as
// code, text and status.
void TestSignalInbound::events_data()
{
    QTest::addColumn<QString>("before"); // an event (name + payload after a blank) delivered first
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("payload");
    // The lines deliver() must return, complete and in order; an empty list means that the event
    // must stay silent.
    QTest::addColumn<QStringList>("expected");
    // The user list afterwards, in the format of the method of the same name.
    QTest::addColumn<QStringList>("rows");

    // A sysTime of 0 is below the limit checked in clockFromJoinAndSync_data, so this preparing
    // step adds the own row without moving the clock.
    const QString join = QStringLiteral(R"(join_group_event {"status":0,"sysTime":0,"content":""})");
    // The payload has to stay free of line breaks, because events() splits "before" at them;
    // blanks are allowed, as only the first one separates name from payload.
    const QString members = QStringLiteral(
        R"(get_group_members_event {"content":[{"ppId":"p2","nickNameExt":"Bob","type":7,"onlineStatus":"1"},)"
        R"({"ppId":"t1","nickNameExt":"Tea","type":6,"onlineStatus":"1"}]})");

    // Join answer: the own row and code 7, whatever the status.
    QTest::addRow("join ok") << QString() << "join_group_event" << R"({"status":0,"sysTime":1,"content":"hello"})"
                             << QStringList{"R 7|hello|0"} << QStringList{QString::fromUtf8("u1:7:\xc3\xa9*")};
    // Content that is an object gives no text, so the text part is empty while status 5 is passed
    // on. The own row appears although the join was refused; its name comes from the local user,
    // not from the payload.
    QTest::addRow("join refused") << QString() << "join_group_event" << R"({"status":5,"content":{"a":1}})"
                                  << QStringList{"R 7||5"} << QStringList{QString::fromUtf8("u1:7:\xc3\xa9*")};
    // A bare text has no fields to read: neither a signal nor a row follows, unlike the refused
    // join above.
    QTest::addRow("join not an object") << QString() << "join_group_event" << R"("x")" << QStringList{} << QStringList{};
    // Another participant.
    QTest::addRow("other join") << join << "other_join_group_event"
                                << R"({"status":0,"content":{"ppId":"t1","nickNameExt":"Tea","type":6}})"
                                << QStringList{"otherIn Tea"}
                                << QStringList{"t1:6:Tea", QString::fromUtf8("u1:7:\xc3\xa9*")};
    // A name of any length is kept as the course names are: cut.
    const QString longName(100000, QLatin1Char('N'));
    // Built from the constant, so the row follows a change of the limit as long as that stays
    // below the 100000 characters sent.
    const QString cutName(KyUserInfo::maxNameLength, QLatin1Char('N'));
    QTest::addRow("other join, long name")
        << join << "other_join_group_event"
        << QStringLiteral(R"({"status":0,"content":{"ppId":"t1","nickNameExt":"%1","type":6}})").arg(longName)
        << QStringList{"otherIn " + cutName}
        << QStringList{"t1:6:" + cutName, QString::fromUtf8("u1:7:\xc3\xa9*")};
    // The own id is recognised and ignored: no second row and no signal, and the name already
    // listed is not replaced by "Me".
    QTest::addRow("other join is me") << join << "other_join_group_event"
                                      << R"({"status":0,"content":{"ppId":"u1","nickNameExt":"Me","type":7}})"
                                      << QStringList{} << QStringList{QString::fromUtf8("u1:7:\xc3\xa9*")};
    QTest::addRow("other join without id") << QString() << "other_join_group_event"
                                           << R"({"status":0,"content":{"ppId":"","nickNameExt":"X","type":7}})"
                                           << QStringList{} << QStringList{};
    QTest::addRow("other join refused") << QString() << "other_join_group_event"
                                        << R"({"status":1,"content":{"ppId":"t1","nickNameExt":"X","type":6}})"
                                        << QStringList{} << QStringList{};
    // Member list: the local user, members offline and without id are left out;
    // "onlineStatus" is decimal text (a number reads as 0, offline).
    QTest::addRow("members") << join << "get_group_members_event"
                             << R"({"status":3,"content":[{"ppId":"u1","nickNameExt":"Me","type":7,"onlineStatus":"1"},)"
                                R"({"ppId":"p2","nickNameExt":"Off","type":7,"onlineStatus":"0"},)"
                                R"({"ppId":"p3","nickNameExt":"Cy","type":7,"onlineStatus":"1"},)"
                                R"({"ppId":"p4","nickNameExt":"Num","type":7,"onlineStatus":1},)"
                                R"({"ppId":"","nickNameExt":"NoId","type":7,"onlineStatus":"1"},)"
                                R"("junk",{"ppId":"t1","nickNameExt":"Tea","type":6,"onlineStatus":"2"}]})"
                             << QStringList{}
                             << QStringList{"t1:6:Tea", QString::fromUtf8("u1:7:\xc3\xa9*"), "p3:7:Cy"};
    // An object in place of the array counts as no members at all, and the list stays empty.
    QTest::addRow("members not an array") << QString() << "get_group_members_event" << R"({"content":{}})"
                                          << QStringList{} << QStringList{};
    // Leaving: the own exit (after this connection asked to leave) empties the list,
    // another's removes one row. A leave reported for the own id while this
    // connection is joined is another connection's: the list stays.
    QTest::addRow("own exit") << join + "\n" + members + "\nleave" << "exit_group_event"
                              << R"({"content":{"ppId":"u1","nickNameExt":"Me","type":7}})"
                              << QStringList{"exit u1|Me|7"} << QStringList{};
    // Same payload as "own exit" but without the "leave" step: that step alone decides whether the
    // list is emptied.
    QTest::addRow("own id leaving elsewhere") << join + "\n" + members << "exit_group_event"
                                              << R"({"content":{"ppId":"u1","nickNameExt":"Me","type":7}})"
                                              << QStringList{}
                                              << QStringList{"t1:6:Tea", QString::fromUtf8("u1:7:\xc3\xa9*"), "p2:7:Bob"};
    // Status 9 does not stop the removal: an exit is applied whatever its status, and for another
    // participant it emits no signal.
    QTest::addRow("other exit") << members << "exit_group_event"
                                << R"({"status":9,"content":{"ppId":"p2","nickNameExt":"Bob","type":7}})"
                                << QStringList{} << QStringList{"t1:6:Tea"};
    // Without content there is no id to remove, so both members stay.
    QTest::addRow("exit without content") << members << "exit_group_event" << R"({"status":0})" << QStringList{}
                                          << QStringList{"t1:6:Tea", "p2:7:Bob"};
    // Simple answers: content text, else message text.
    QTest::addRow("start, message") << QString() << "start_lesson_event" << R"({"status":3,"message":"busy"})"
                                    << QStringList{"R 9|busy|3"} << QStringList{};
    // The message is used only when content is missing. Here content is present but is no text, so
    // the result is empty and not "m".
    QTest::addRow("start, object content") << QString() << "start_lesson_event"
                                           << R"({"status":0,"content":{},"message":"m"})" << QStringList{"R 9||0"}
                                           << QStringList{};
    QTest::addRow("start, status only") << QString() << "start_lesson_event" << R"({"status":0})"
                                        << QStringList{"R 9||0"} << QStringList{};
    // A value that is no object has no status to read and is reported with -1, which tells it
    // apart from an object without a usable status, which gives 0.
    QTest::addRow("start, text message") << QString() << "start_lesson_event" << R"("text")"
                                         << QStringList{"R 9||-1"} << QStringList{};
    QTest::addRow("start, no value") << QString() << "start_lesson_event" << "" << QStringList{"R 9||-1"}
                                     << QStringList{};
    // The status is read as a number only: the text "1" gives 0, not 1, while the content is still
    // used.
    QTest::addRow("start, mistyped status") << QString() << "start_lesson_event" << R"({"status":"1","content":"c"})"
                                            << QStringList{"R 9|c|0"} << QStringList{};
    QTest::addRow("stop") << QString() << "stop_lesson_event" << R"({"status":0,"content":"done"})"
                          << QStringList{"R 12|done|0"} << QStringList{};
    QTest::addRow("transcoding") << QString() << "update_transcoding_event" << R"({"status":1,"content":"t"})"
                                 << QStringList{"R 21|t|1"} << QStringList{};
    QTest::addRow("announcement") << QString() << "announcement_event" << R"({"status":0,"content":"hi"})"
                                  << QStringList{"R 22|hi|0"} << QStringList{};
    QTest::addRow("set admin") << QString() << "set_admin_event" << R"({"status":4})" << QStringList{"R 23||4"}
                               << QStringList{};
    QTest::addRow("chat answer") << QString() << "chat_event" << R"({"status":0,"content":""})"
                                 << QStringList{"R 19||0"} << QStringList{};
    // The text is the ppId, passed on even with status 2. The speaker rows below differ: there a
    // refusal leaves the id out.
    QTest::addRow("grant") << QString() << "grant_perm_event" << R"({"status":2,"content":{"ppId":"p9"}})"
                           << QStringList{"R 20|p9|2"} << QStringList{};
    QTest::addRow("grant, text") << QString() << "grant_perm_event" << R"("x")" << QStringList{"R 20||-1"}
                                 << QStringList{};
    QTest::addRow("speaker") << QString() << "set_speaker_event" << R"({"status":0,"content":{"ppId":"p9"}})"
                             << QStringList{"R 24|p9|0"} << QStringList{};
    QTest::addRow("speaker refused") << QString() << "set_speaker_event" << R"({"status":2,"content":{"ppId":"p9"}})"
                                     << QStringList{"R 24||2"} << QStringList{};
    // The last part is forbiddenWordStatus and not the status of the answer: status 0 with
    // forbiddenWordStatus 1 gives "R 26||1".
    QTest::addRow("forbid all") << QString() << "all_forbidden_word_event"
                                << R"({"status":0,"content":{"forbiddenWordStatus":1}})" << QStringList{"R 26||1"}
                                << QStringList{};
    // Since the status slot of this signal holds the new state, a refusal could not be told from a
    // change; it emits nothing.
    QTest::addRow("forbid all refused") << QString() << "all_forbidden_word_event"
                                        << R"({"status":1,"content":{"forbiddenWordStatus":1}})" << QStringList{}
                                        << QStringList{};
    // Lesson state of the room.
    QTest::addRow("lesson status") << QString() << "lesson_status_event"
                                   << R"({"status":0,"content":{"lessonStatus":3,"startTime":1600000000,"vendorLine":"2"}})"
                                   << QStringList{"lesson 1|1600000000|2|3"} << QStringList{};
    // vendorLine is expected as text, so the number 2 reads as 0, as does the missing startTime.
    // The lesson status itself still arrives.
    QTest::addRow("lesson status, line as number") << QString() << "lesson_status_event"
                                                   << R"({"status":0,"content":{"lessonStatus":1,"vendorLine":2}})"
                                                   << QStringList{"lesson 1|0|0|1"} << QStringList{};
    QTest::addRow("lesson status refused") << QString() << "lesson_status_event"
                                           << R"({"status":1,"content":{"lessonStatus":3}})" << QStringList{}
                                           << QStringList{};
    // 4294967296 is 2 to the power of 32. Cut to 32 bits it would become 0 and pass as a success;
    // the row requires that it is still seen as a refusal.
    QTest::addRow("lesson status, 64-bit status") << QString() << "lesson_status_event"
                                                  << R"({"status":4294967296,"content":{"lessonStatus":3}})"
                                                  << QStringList{} << QStringList{};
    // Names, adverts, breaks, login conflict.
    QTest::addRow("nickname text") << QString() << "set_nickname_event" << R"({"status":0,"content":"N"})"
                                   << QStringList{"name 0||N"} << QStringList{};
    // With both names present, nickName wins over nickNameExt. Status 1 does not suppress the
    // signal; the receiver gets it as the first part.
    QTest::addRow("nickname object") << QString() << "set_nickname_event"
                                     << R"({"status":1,"content":{"ppId":"p","nickName":"N","nickNameExt":"E"}})"
                                     << QStringList{"name 1|p|N"} << QStringList{};
    QTest::addRow("nickname number") << QString() << "set_nickname_event" << R"({"status":0,"content":5})"
                                     << QStringList{"name 0||"} << QStringList{};
    QTest::addRow("advert") << QString() << "on_advert_event" << R"({"status":2,"content":{"content":"ad"}})"
                            << QStringList{"goods 2|ad"} << QStringList{};
    // The time is too large for 32 bits and must arrive unchanged to the last digit; it is taken
    // from the outer object, the text from the inner message.
    QTest::addRow("break reminder") << QString() << "system_event"
                                    << R"({"status":0,"sysTime":1600000000999,"content":{"type":2,"message":{"info":"rest"}}})"
                                    << QStringList{"break rest|1600000000999"} << QStringList{};
    // Only type 2 is a break reminder here; type 1 with the same kind of message stays silent.
    QTest::addRow("system, other type") << QString() << "system_event"
                                        << R"({"status":0,"content":{"type":1,"message":{"info":"x"}}})"
                                        << QStringList{} << QStringList{};
    QTest::addRow("login conflict") << QString() << "repeating_enter_event" << "" << QStringList{"conflict "}
                                    << QStringList{};
    // Stream channel: the record travels with code 8.
    QTest::addRow("stream channel") << QString() << "stream_channel_event"
                                    << R"({"status":0,"content":{"pushAddress":"rtmp://h/app?key=STREAMKEY",)"
                                       R"("para":{"bitRate":800,"crf":23,"keyFrame":2,"speedControl":"fast"}}})"
                                    << QStringList{"R 8||0 [0,800,23,2,fast,rtmp://h/app?key=STREAMKEY]"}
                                    << QStringList{};
    // In the brackets stand status, bitRate, crf, keyFrame, speedControl and address. Without
    // "para" the numbers are 0 and the speed is empty, but the address is still delivered.
    QTest::addRow("stream channel, address only") << QString() << "stream_channel_event"
                                                  << R"({"status":0,"content":{"pushAddress":"rtmp://x"}})"
                                                  << QStringList{"R 8||0 [0,0,0,0,,rtmp://x]"} << QStringList{};
    QTest::addRow("stream channel, key in the path and fields") << QString() << "stream_channel_event"
        << R"({"status":0,"streamKey":"TOPKEY","content":{"pushAddress":"rtmp://pusher:PUSHPW@h2:1935/live/PATHKEY?t=QUERYKEY",)"
           R"("streamKey":"FIELDKEY","token":"FIELDTOKEN","para":{"bitRate":1,"speedControl":"slow","key":"PARAKEY"}}})"
        << QStringList{"R 8||0 [0,1,0,0,slow,rtmp://pusher:PUSHPW@h2:1935/live/PATHKEY?t=QUERYKEY]"} << QStringList{};
    // The code 8 line itself still says 0; that the payload was unreadable shows only in the -1 of
    // the record.
    QTest::addRow("stream channel, text") << QString() << "stream_channel_event" << R"("x")"
                                          << QStringList{"R 8||0 [-1,0,0,0,,]"} << QStringList{};
    // Room broadcasts: only the broadcast codes pass.
    QTest::addRow("broadcast 30") << QString() << "general_event" << R"({"content":"30:0#2"})"
                                  << QStringList{"R 30|0#2|-1"} << QStringList{};
    // Nothing behind the colon is a valid broadcast with empty text.
    QTest::addRow("broadcast 28 empty") << QString() << "general_event" << R"({"content":"28:"})"
                                        << QStringList{"R 28||-1"} << QStringList{};
    // The status 7 of the payload is not passed on: a broadcast is reported with -1 whatever it
    // says.
    QTest::addRow("broadcast 29 and 32") << QString() << "general_event" << R"({"status":7,"content":"29:x"})"
                                         << QStringList{"R 29|x|-1"} << QStringList{};
    // Codes such as 3, 7 and 1 are not for the room to send. If they passed, a broadcast "7:ok"
    // would look to the receiver just like the answer to a join.
    QTest::addRow("forged close") << QString() << "general_event" << R"({"content":"3:x"})" << QStringList{}
                                  << QStringList{};
    QTest::addRow("forged join") << QString() << "general_event" << R"({"content":"7:ok"})" << QStringList{}
                                 << QStringList{};
    QTest::addRow("forged namespace") << QString() << "general_event" << R"({"content":"1:/teko"})" << QStringList{}
                                      << QStringList{};
    QTest::addRow("no number") << QString() << "general_event" << R"({"content":"a:b"})" << QStringList{}
                               << QStringList{};
    // A second colon makes the whole broadcast invalid; the text is not cut at it or joined again.
    QTest::addRow("two colons") << QString() << "general_event" << R"({"content":"32:1:2"})" << QStringList{}
                                << QStringList{};
    QTest::addRow("no colon") << QString() << "general_event" << R"({"content":"32"})" << QStringList{}
                              << QStringList{};
    // Whiteboard and documents.
    QTest::addRow("whiteboard init refused") << QString() << "whiteboard_init_event" << R"({"status":3})"
                                             << QStringList{"R 15||3"} << QStringList{};
    // Unlike a refusal, which is reported with its status, a success whose content is no object
    // emits nothing.
    QTest::addRow("whiteboard init, text content") << QString() << "whiteboard_init_event"
                                                   << R"({"status":0,"content":"x"})" << QStringList{} << QStringList{};
    // Of the four paint entries only the first survives: "bad" is no JSON, the third holds an
    // object instead of text, and 5 is no entry. Of the documents the stray "x" is dropped; d1
    // counts 3 pages from its three links, and d2, without links, counts 1. That gives "4,d1,p1;"
    // followed by the two documents.
    QTest::addRow("whiteboard init") << QString() << "whiteboard_init_event"
                                     << R"({"status":0,"content":{"currentPageInfo":{"docId":"d1","page":4},)"
                                        R"("currentPagePaint":[{"content":"{\"data\":\"p1\"}"},{"content":"bad"},)"
                                        R"({"content":"{\"data\":{\"x\":1}}"},5],)"
                                        R"("docInfoList":[{"docType":2,"docId":"d1","docName":"N","docLinkPath":"/p",)"
                                        R"("docLinkSuffix":".html","docLinks":["a","b","c"],"createTime":99},)"
                                        R"({"docId":"d2"},"x"]}})"
                                     << QStringList{"R 15||0 [4,d1,p1;,d1:2:3:1:99:N:/p:.html;d2:0:1:1:0:::]"}
                                     << QStringList{};
    QTest::addRow("doc create") << QString() << "whiteboard_doc_create_event"
                                << R"({"status":0,"content":{"docId":"d1","docName":"N","docLinkPath":"/p",)"
                                   R"("docLinkSuffix":"/r.html","docLinks":["a","b","c"],"docType":2}})"
                                << QStringList{"docCreate d1|N|/p|/r.html|3|2"} << QStringList{};
    // Without links the page count is 1, not 0, and the missing type reads as 0.
    QTest::addRow("doc create without links") << QString() << "whiteboard_doc_create_event"
                                              << R"({"status":0,"content":{"docId":"d1"}})"
                                              << QStringList{"docCreate d1||||1|0"} << QStringList{};
    QTest::addRow("doc create refused") << QString() << "whiteboard_doc_create_event"
                                        << R"({"status":1,"content":{"docId":"d1"}})" << QStringList{} << QStringList{};
    QTest::addRow("doc delete") << QString() << "whiteboard_doc_delete_event" << R"({"status":0,"content":"d1"})"
                                << QStringList{"docDelete d1"} << QStringList{};
    // The id is expected directly as text; an object that contains it is not searched.
    QTest::addRow("doc delete, object") << QString() << "whiteboard_doc_delete_event"
                                        << R"({"status":0,"content":{"docId":"d1"}})" << QStringList{} << QStringList{};
    // The page may come as text or as a number, and both this row and the next must give 5. The
    // inner data is null, which yields empty text.
    QTest::addRow("page turn, page as text") << QString() << "whiteboard_paint_event"
                                             << R"({"status":0,"content":{"operationType":2,"currentDoc":"d1",)"
                                                R"("currentPage":"5","content":"{\"data\":null}"}})"
                                             << QStringList{"paint 2|d1|5|"} << QStringList{};
    QTest::addRow("page turn, page as number") << QString() << "whiteboard_paint_event"
                                               << R"({"status":0,"content":{"operationType":2,"currentDoc":"d1",)"
                                                  R"("currentPage":5,"content":"{\"data\":null}"}})"
                                               << QStringList{"paint 2|d1|5|"} << QStringList{};
    // Object data is written back as compact JSON. A QJsonObject keeps its keys sorted, so b
    // before a in the payload comes out as a before b; the expected text depends on that.
    QTest::addRow("paint, object data") << QString() << "whiteboard_paint_event"
                                        << R"({"status":0,"content":{"operationType":1,"currentDoc":"d1","currentPage":1,)"
                                           R"("content":"{\"data\":{\"b\":2,\"a\":1}}"}})"
                                        << QStringList{"paint 1|d1|1|{\"a\":1,\"b\":2}"} << QStringList{};
    // Text data is passed on as it is, without quotes, and the missing page reads as 0.
    QTest::addRow("paint, text data") << QString() << "whiteboard_paint_event"
                                      << R"({"status":0,"content":{"operationType":1,"currentDoc":"d1",)"
                                         R"("content":"{\"data\":\"line 1,2\"}"}})"
                                      << QStringList{"paint 1|d1|0|line 1,2"} << QStringList{};
    // The inner text "{" cannot be parsed, yet the signal is still emitted with empty data. Only
    // the outer status decides about silence, as the next row shows.
    QTest::addRow("paint, bad inner JSON") << QString() << "whiteboard_paint_event"
                                           << R"({"status":0,"content":{"operationType":1,"content":"{"}})"
                                           << QStringList{"paint 1||0|"} << QStringList{};
    QTest::addRow("paint refused") << QString() << "whiteboard_paint_event"
                                   << R"({"status":2,"content":{"operationType":1}})" << QStringList{} << QStringList{};
    // Chat of another participant.
    QTest::addRow("received chat") << QString() << "receive_message_event"
                                   << R"({"status":5,"content":{"ppId":"p2","nickNameExt":"Bob","createTime":1600000000555,"content":"hi"}})"
                                   << QStringList{"chat p2|Bob|1600000000555|hi|0"} << QStringList{};
    // Each field of the wrong kind falls back on its own: the id and content to empty text, the
    // time to 0. The message is not dropped, and the missing status does not matter either.
    QTest::addRow("received chat, wrong kinds") << QString() << "receive_message_event"
                                                << R"({"content":{"ppId":3,"createTime":"1","content":{}}})"
                                                << QStringList{"chat ||0||0"} << QStringList{};
    // Events that change nothing.
    QTest::addRow("page event") << QString() << "whiteboard_page_event" << R"({"status":0,"content":{}})"
                                << QStringList{} << QStringList{};
    QTest::addRow("pause") << QString() << "pause_lesson_event" << R"({"status":0})" << QStringList{} << QStringList{};
    QTest::addRow("history") << QString() << "history_message_event" << R"({"status":0,"content":[]})"
                             << QStringList{} << QStringList{};
    // Nothing is bound to this name, so the event has to pass without a signal.
    QTest::addRow("unbound name") << QString() << "remove_chat_event" << R"({"status":0})" << QStringList{}
                                  << QStringList{};
}

// Delivers the preparing steps, then the event under test, and compares first the signals and then
// the user list.
void TestSignalInbound::events()
{
    QFETCH(QString, before);
    QFETCH(QString, event);
    QFETCH(QString, payload);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, rows);
    // An empty "before" yields no steps at all because empty parts are skipped.
    for (const QString &step : before.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("leave")) { // this connection asks to leave the group
            // A call on the client and not an event: it records that this connection asked to
            // leave, which is what makes the exit that follows its own.
            m_handle->exiGroup(QString(), QStringLiteral("u1"));
            continue;
        }
        const int blank = step.indexOf(QLatin1Char(' '));
        // The lines of a preparing step are dropped. If the step fails, that shows only in the
        // comparisons below.
        deliver(step.left(blank), args(step.mid(blank + 1).toUtf8().constData()));
    }
    QCOMPARE(deliver(event, args(payload.toUtf8().constData())), expected);
    // The signals are complete when deliver() returns, but the model may follow later, hence the
    // retry. "this->" is needed because QFETCH has declared a local variable with the name of the
    // method.
    QTRY_COMPARE(this->rows(), rows);
}

// Each row says whether the event may set the server clock. The rows pin the limit from both
// sides: 100000000 is ignored, 100000001 is taken.
void TestSignalInbound::clockFromJoinAndSync_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("moves");
    QTest::addRow("join at the threshold") << "join_group_event" << R"({"status":0,"sysTime":100000000})" << false;
    QTest::addRow("join above it") << "join_group_event" << R"({"status":0,"sysTime":100000001})" << true;
    // A time sent as text is not converted, although its digits would be well above the limit.
    QTest::addRow("join, text time") << "join_group_event" << R"({"status":0,"sysTime":"1600000000000"})" << false;
    QTest::addRow("sync") << "sync_time_event" << R"({"status":0,"sysTime":100000001})" << true;
    QTest::addRow("sync refused") << "sync_time_event" << R"({"status":1,"sysTime":100000001})" << false;
    // A missing time must leave the clock alone instead of setting it to 0.
    QTest::addRow("sync without time") << "sync_time_event" << R"({"status":0})" << false;
}

// Starts the clock at the local time and checks on which side it is after the event: near
// 100000001 if the event moved it, still near the local time if not.
void TestSignalInbound::clockFromJoinAndSync()
{
    QFETCH(QString, event);
    QFETCH(QString, payload);
    QFETCH(bool, moves);
    const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch());
    // Gives every row the same starting point, so a clock moved by the row before cannot pass for
    // a result of this one.
    m_handle->updateServerTime(now);
    deliver(event, args(payload.toUtf8().constData()));
    // The server time runs on after being set, so it can only be compared with a range. A moved
    // clock counts from the arrival of the event, which leaves the wait for the marker, up to 2000
    // ms; an unmoved one counts from before deliver(), with up to 7000 ms.
    const quint64 t = m_handle->getServerTime();
    if (moves)
        QVERIFY2(t >= 100000001 && t <= 100000001 + 2000, qPrintable(QString::number(t)));
    else
        QVERIFY2(t >= now && t < now + 7000, qPrintable(QString::number(t)));
    // Puts the clock back for the checks that follow, which would otherwise run with a time near
    // 100000001.
    m_handle->updateServerTime(now);
}

// If the second call added its handlers to the first ones, one chat answer would give the line "R
// 19||0" twice.
void TestSignalInbound::connectingAgainBindsOnce()
{
    m_handle->connectServer(); // already connected: binds again, connects nothing new
    QCOMPARE(deliver(QStringLiteral("chat_event"), {QJsonObject{{QStringLiteral("status"), 0}}}), QStringList{"R 19||0"});
    // The double keeps its records for the whole run, so one handshake means that neither this
    // call nor anything before it opened a second connection.
    QCOMPARE(SignalTest::records(m_svc, QStringLiteral("handshake")).size(), 1);
}

// Sends every shape under every name, 36 names times 9 shapes or 324 events, and then asks whether
// the client still works. What the single events emit is not compared.
void TestSignalInbound::malformedPayloadsNeverCrash()
{
    // From no value at all, through null and plain values, to objects whose fields have the wrong
    // kinds, and last an event with two values instead of one.
    const QList<QJsonArray> shapes{{}, {QJsonValue::Null}, {QStringLiteral("text")}, {42}, {QJsonArray{1, 2}},
                                   {QJsonObject{}},
                                   {QJsonObject{{QStringLiteral("status"), QStringLiteral("0")},
                                                {QStringLiteral("content"), QJsonArray{}},
                                                {QStringLiteral("sysTime"), 1.5}}},
                                   {QJsonObject{{QStringLiteral("status"), 0},
                                                {QStringLiteral("content"), QJsonObject{{QStringLiteral("para"), 1},
                                                                                        {QStringLiteral("message"), QStringLiteral("m")},
                                                                                        {QStringLiteral("docInfoList"), QStringLiteral("x")},
                                                                                        {QStringLiteral("currentPagePaint"), QJsonObject{}}}}}},
                                   {QJsonObject{{QStringLiteral("status"), 0}}, QJsonObject{}}};
    // Sent without waiting in between, so the client also has to cope with events piling up.
    for (const char *name : kAllEvents)
        for (const QJsonArray &shape : shapes)
            SignalTest::emitEvent(m_svc, QString::fromLatin1(name), shape);
    // The double has sent the flood, the client may still be reading it: its own
    // marker behind the flood says when every event of it has been handled.
    SignalTest::emitEvent(m_svc, QStringLiteral("general_event"),
                          {QJsonObject{{QStringLiteral("content"), QStringLiteral("33:flood")}}});
    // The text "flood" keeps this marker apart from the one deliver() uses. The limit is raised to
    // 60 seconds because all the events before it have to be handled first.
    QTRY_VERIFY_WITH_TIMEOUT(m_rx->lines.contains(QStringLiteral("R 33|flood|-1")), 60000);
    // Still connected and still handling events, in order.
    const QStringList got = deliver(QStringLiteral("chat_event"), {QJsonObject{{QStringLiteral("status"), 8}}});
    // No shape of the flood carries status 8, so this line can only come from the event just sent.
    QCOMPARE(got, QStringList{"R 19||8"});
    QVERIFY(m_handle->isLogin());
    // Only the lines are dropped here; rows the flood may have left in the user list are cleared
    // by init().
    m_rx->clear();
}

// A room broadcast of any size is one log line: its code, its length and the start
// of its content.
void TestSignalInbound::broadcastIsLoggedOnceAndCut_data()
{
    // The code decides only whether a signal follows; both rows must leave exactly one cut log
    // line.
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("expected");
    // The %1 stands for the long text, which is filled in by the test once it is built.
    QTest::addRow("room broadcast") << 28 << QStringList{"R 28|%1|-1"};
    QTest::addRow("no room broadcast") << 3 << QStringList{};
}

// Places one mark at each end of a long text: the first must appear in exactly one log line, the
// second in none, while the signal still carries the whole text.
void TestSignalInbound::broadcastIsLoggedOnceAndCut()
{
    QFETCH(int, code);
    QFETCH(QStringList, expected);
    // The log is not cleared between rows, so the marks contain the code to find only this row's
    // line. The dash ends the number: without it a code 2 would also match HEAD28.
    const QString head = QStringLiteral("HEAD%1-").arg(code);
    const QString tail = QStringLiteral("TAIL%1-").arg(code);
    const QString text = head + QString(60000, QLatin1Char('x')) + tail;
    const QString content = QString::number(code) + QLatin1Char(':') + text;
    const QStringList got = deliver(QStringLiteral("general_event"),
                                    {QJsonObject{{QStringLiteral("content"), content}}});
    // For code 3 the expected list is empty and there is nothing to replace, so this checks that
    // no signal was emitted.
    QCOMPARE(got, expected.replaceInStrings(QStringLiteral("%1"), text));
    const QStringList logged = SignalTest::LogCapture::lines().filter(head);
    QCOMPARE(logged.size(), 1);
    QVERIFY(logged.at(0).contains(QStringLiteral(" %1 ").arg(code)));
    // The length is that of the whole content, code and colon included: for code 28 it is 3 + 7 +
    // 60000 + 7 = 60017.
    QVERIFY(logged.at(0).contains(QString::number(content.size())));
    // 256 characters of content plus at most 199 for all the rest of the line.
    QVERIFY2(logged.at(0).size() < 256 + 200, qPrintable(QString::number(logged.at(0).size())));
    // The kept part starts with the code and its colon, so the 256 characters are counted from
    // there and not from the text behind it.
    QVERIFY(logged.at(0).contains(content.left(256)));
    // Searches the whole log, so the rest of the content may not turn up in a line of its own
    // either.
    QVERIFY(SignalTest::LogCapture::lines().filter(tail).isEmpty());
}

// Has to stay behind events() and the other checks: it searches everything logged since
// initTestCase.
void TestSignalInbound::noSecretInTheLog()
{
    const QStringList lines = SignalTest::LogCapture::lines();
    // These are the values planted in the stream channel rows; a new one there has to be added
    // here to be looked for. The name of a value that was found becomes the failure message.
    for (const char *secret : {"STREAMKEY", "TOPKEY", "PUSHPW", "PATHKEY", "QUERYKEY", "FIELDKEY", "FIELDTOKEN", "PARAKEY"})
        QVERIFY2(lines.filter(QLatin1String(secret)).isEmpty(), secret);
    // Scheme, host and application only.
    QVERIFY(!lines.filter(QStringLiteral(R"("pushAddress":"rtmp://h/app")")).isEmpty());
    // User part, path behind the application and query are gone while the port stays. Finding
    // these lines also proves that the payload was logged at all, without which the searches above
    // would pass on an empty log.
    QVERIFY(!lines.filter(QStringLiteral(R"("pushAddress":"rtmp://h2:1935/live")")).isEmpty());
    // filter() looks for a part of the line, so the token must not be empty here: empty text is
    // contained in every line and would fail the check.
    QVERIFY(lines.filter(KyUserInfo::instance()->courseInfo.token2).isEmpty());
    // Left by the broadcasts with codes such as 3 and 7: they emit no signal, and this line is the
    // trace that they were turned down.
    QVERIFY(!lines.filter(QStringLiteral("general_event with a code that is no room broadcast")).isEmpty());
}

// Creates an application object without a GUI; the checks need only its event loop, so they also
// run where there is no display.
QTEST_GUILESS_MAIN(TestSignalInbound)
#include "tst_signalinbound.moc"
