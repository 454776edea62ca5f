// Inbound events, run on the socket.io network thread. Every server message is the
// envelope {status, sysTime, content, message}; fields are read leniently: an absent
// or mistyped field reads as 0 or empty text, and no message makes a handler abort.
#include "kysignalhandle_p.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "kychatinfo.h"
#include "kysignaljson.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "userlist/userlistmodel.h"

namespace {

// Also false for an empty pointer, which is what member() returns for a missing key, so callers
// may pass a lookup result straight in.
bool isObject(const sio::message::ptr &m)
{
    return m && m->get_flag() == sio::message::flag_object;
}

// Deleter handed to emitRecord together with a record that travels as void*. Record must be
// exactly the type created with new, because the cast from void* is unchecked.
template <typename Record>
void destroyRecord(void *record)
{
    delete static_cast<Record *>(record);
}

bool isArray(const sio::message::ptr &m)
{
    return m && m->get_flag() == sio::message::flag_array;
}

// Accepts an empty pointer or a value of another kind and returns an empty pointer for it, so
// lookups can be nested: reading "ppId" from a missing "content" ends as empty text and needs no
// check in between.
sio::message::ptr member(const sio::message::ptr &object, const char *key)
{
    if (!isObject(object))
        return sio::message::ptr();
    const auto &map = object->get_map();
    const auto it = map.find(key);
    return it == map.end() ? sio::message::ptr() : it->second;
}

// Tells presence apart from readability: a key holding a value of the wrong kind still counts.
// parseCommon depends on this when it chooses between two keys.
bool has(const sio::message::ptr &object, const char *key)
{
    return isObject(object) && object->get_map().count(key) > 0;
}

// Takes the integer kind only: the text "3" or a floating-point 3.0 reads as 0. Since 0 is also
// the success status, an envelope without a status is handled as a success.
qint64 readInt(const sio::message::ptr &object, const char *key)
{
    const sio::message::ptr m = member(object, key);
    return m && m->get_flag() == sio::message::flag_integer ? m->get_int() : 0;
}

// Gives the bytes unconverted, for values used as map keys or handed on to the JSON parser, where
// a round trip through QString would be wasted.
std::string readStd(const sio::message::ptr &object, const char *key)
{
    const sio::message::ptr m = member(object, key);
    return m && m->get_flag() == sio::message::flag_string ? m->get_string() : std::string();
}

QString textOf(const sio::message::ptr &m)
{
    if (!m || m->get_flag() != sio::message::flag_string)
        return QString();
    const std::string &s = m->get_string();
    // The length is passed explicitly, so text with an embedded zero byte is not cut there.
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

QString readText(const sio::message::ptr &object, const char *key)
{
    return textOf(member(object, key));
}

// The whole text has to be a number within the int range: "12" gives 12, while "12a", an empty
// text and a value too large for int give 0.
int decimalInt(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

// A number or decimal text as a page number (other kinds read as 0).
int readPage(const sio::message::ptr &object, const char *key)
{
    const sio::message::ptr m = member(object, key);
    if (m && m->get_flag() == sio::message::flag_integer)
        return static_cast<int>(m->get_int());
    // textOf() turns a missing or otherwise typed value into empty text, which decimalInt() then
    // reads as 0.
    return decimalInt(textOf(m));
}

// Builds the list row from a parsed user, with the role unchanged. on_join_group_event does not
// use it, because the user's own row carries a shifted role.
kyUser rowOf(const KyUserInfo &user)
{
    kyUser row;
    row.userRole = user.loginInfo.userRole;
    row.username = user.loginInfo.userNickName.toStdString();
    row.userid = user.loginInfo.userId.toStdString();
    return row;
}

// The push address for the log: scheme, host (with port) and the application, its
// first path segment. The stream key (the rest of the path, the query, any user
// information) stays out.
QString loggableAddress(const QString &address)
{
    // Strict parsing rejects a malformed address where tolerant parsing would repair it, so text
    // that cannot be split reliably is replaced as a whole and does not reach the log.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QStringLiteral("<unreadable>");
    QString out = url.scheme() + QStringLiteral("://") + url.host();
    // port() gives -1 when the address names no port.
    if (url.port() >= 0)
        out += QLatin1Char(':') + QString::number(url.port());
    // The path starts with a slash, so section 0 is empty and section 1 is the application:
    // "/live/abc" splits into "", "live" and "abc", and "live" is kept.
    const QString application = url.path().section(QLatin1Char('/'), 1, 1);
    if (!application.isEmpty())
        out += QLatin1Char('/') + application;
    return out;
}

// The stream-channel message for the log: the envelope status, the reduced push
// address and the encoder settings; no other field (keys and tokens may ride along).
QString loggableStreamMessage(const sio::message::ptr &data)
{
    if (!isObject(data))
        return QStringLiteral("(no object)");
    // Fields are copied one by one into a new object. A field added to the protocol therefore
    // stays out of the log until it is named here.
    QJsonObject out{{QStringLiteral("status"), readInt(data, "status")}};
    const sio::message::ptr content = member(data, "content");
    if (isObject(content)) {
        QJsonObject shown;
        // An absent address is left out of the log, while one that is present but not text reads
        // as empty and shows as "<unreadable>".
        if (has(content, "pushAddress"))
            shown.insert(QStringLiteral("pushAddress"), loggableAddress(readText(content, "pushAddress")));
        const sio::message::ptr para = member(content, "para");
        if (isObject(para)) {
            // The three numbers cannot carry text. speedControl is free text from the server, so
            // at most its first 32 characters are shown.
            shown.insert(QStringLiteral("para"), QJsonObject{
                {QStringLiteral("bitRate"), readInt(para, "bitRate")},
                {QStringLiteral("crf"), readInt(para, "crf")},
                {QStringLiteral("keyFrame"), readInt(para, "keyFrame")},
                {QStringLiteral("speedControl"), readText(para, "speedControl").left(32)}});
        }
        out.insert(QStringLiteral("content"), shown);
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// How much of a room broadcast's content the log shows.
const int kLoggedBroadcastLength = 256;

// The codes that "general_event" may carry: the room broadcasts only.
bool isRoomBroadcast(int code)
{
    // on_general_event casts the code to KySignalEventType only after this check, so a code added
    // here becomes one that a participant can trigger in the receivers.
    switch (code) {
    case RPC_VENDOR_STUDENT_SWITCH:
    case RPC_VENDOR_TEACHER_SWITCH:
    case RPC_VENDOR_STUDENT_RESULT:
    case RPC_Start_Speak:
    case RPC_VENDOR_UNSUPPORTED:
        return true;
    default:
        return false;
    }
}

} // namespace

// Gives the handlers one common signature and fixes the parameter names that their bodies and
// KY_UNUSED_ARGS rely on.
#define KY_HANDLER(name)                                                                                    \
    void KySignalHandlePrivate::name(const std::string &event, const sio::message::ptr &data, bool needAck, \
                                     sio::message::list &ackResponse)
// Only silences unused-parameter warnings; a handler may still read data after it. The last cast
// has no semicolon, because the place of use supplies it.
#define KY_UNUSED_ARGS \
    (void)event;       \
    (void)data;        \
    (void)needAck;     \
    (void)ackResponse

// Shared path for events that carry just a status and a text. A message that is no object is still
// reported, with status -1, so that receivers waiting for an answer get one.
void KySignalHandlePrivate::parseCommon(const std::string &, const sio::message::ptr &data, KySignalEventType code)
{
    if (!isObject(data)) {
        emit q_ptr->sigSignalResponse(code, QString(), -1, nullptr);
        return;
    }
    const int status = static_cast<int>(readInt(data, "status"));
    QString value;
    // "content" wins as soon as the key exists, even when it is not text: with an object as
    // content and "x" as message, the value is empty and not "x".
    if (has(data, "content"))
        value = readText(data, "content");
    else if (has(data, "message"))
        value = readText(data, "message");
    emit q_ptr->sigSignalResponse(code, value, status, nullptr);
}

// Used for member list entries, leave reports and chat messages alike; keys missing from one of
// these simply leave 0 or empty text.
void KySignalHandlePrivate::parseUserInfo(const sio::message::ptr &data, KyUserInfo &user)
{
    user.loginInfo.userId = readText(data, "ppId");
    user.loginInfo.userNickName = KyUserInfo::cutName(readText(data, "nickNameExt"));
    user.loginInfo.userRole = static_cast<int>(readInt(data, "type"));
    // The online status is expected as decimal text: "1" gives 1, and an absent one gives 0, which
    // on_get_group_members_event treats as offline.
    user.onlineStatus = decimalInt(readText(data, "onlineStatus"));
}

KY_HANDLER(on_sync_time_event)
{
    KY_UNUSED_ARGS;
    if (isObject(data) && static_cast<int>(readInt(data, "status")) == 0)
        q_ptr->updateServerTime(static_cast<quint64>(readInt(data, "sysTime")));
}

KY_HANDLER(on_join_group_event)
{
    KY_UNUSED_ARGS;
    if (!isObject(data))
        return;
    const int status = static_cast<int>(readInt(data, "status"));
    const quint64 sysTime = static_cast<quint64>(readInt(data, "sysTime"));
    // An absent sysTime reads as 0 and would reset the server clock, so small values are ignored
    // and the rest of the join is still handled.
    if (sysTime > 100000000ULL)
        q_ptr->updateServerTime(sysTime);
    const QString value = readText(data, "content");
    qDebug() << "===========strValue============" << value << "nStatus:" << status;

    {
        // The block ends before the signals below are emitted. The mutex is not recursive, so a
        // directly connected slot that came back to the presence functions would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(m_presenceMutex);
        // on_exit_group_event reads this flag to tell this connection's own leave from that of
        // another connection with the same id. A failed join clears it.
        m_presence.joined = status == 0;
        // Joined anew (after a refresh or a reconnection): who else is in the room is
        // learnt again, from the member list and the arrivals.
        if (status == 0) {
            m_presence.reports.clear();
            m_presence.leaving.clear();
        }
    }
    const KyUserInfo *info = KyUserInfo::instance();
    // on_other_join_group_event compares arrivals with this id, so it has to be set before the
    // user's own arrival can be recognised.
    m_userListModel->setCurrentUserId(info->loginInfo.userId.toStdString());
    kyUser self;
    // The own row has its role raised by 5, so a role of 1 is listed as 6; rows of other members
    // keep the plain value.
    self.userRole = info->loginInfo.userRole + 5;
    self.username = info->loginInfo.userNickName.toStdString();
    self.userid = info->loginInfo.userId.toStdString();
    qDebug() << "userNickName:" << info->loginInfo.userNickName;
    emit m_userListModel->addUser(self);
    emit q_ptr->sigSignalResponse(SIGNAL_JOIN_GROUP, value, status, nullptr);
    // Comes after the response signal, so directly connected receivers have seen the join result
    // before the room counts as joined.
    if (status == 0)
        setRoomJoined(true);
}

KY_HANDLER(on_other_join_group_event)
{
    KY_UNUSED_ARGS;
    // This may run before data is checked, because member() copes with an empty pointer. Several
    // handlers below use the same order.
    const sio::message::ptr content = member(data, "content");
    if (!isObject(data) || static_cast<int>(readInt(data, "status")) != 0 || !isObject(content))
        return;
    const std::string ppId = readStd(content, "ppId");
    // Without an id the member could not be matched with a later leave, and the presence count
    // would collect entries under an empty key.
    if (ppId.empty())
        return;
    kyUser row;
    row.userRole = static_cast<int>(readInt(content, "type"));
    const QString nick = KyUserInfo::cutName(readText(content, "nickNameExt"));
    row.username = nick.toStdString();
    row.userid = ppId;
    emit m_userListModel->addUser(row);
    qDebug() << "userRole:" << row.userRole;
    qDebug() << "ppid:" << QString::fromStdString(ppId);
    qDebug() << "strNickName:" << nick;
    // The user's own arrival updates the list but is not counted. Otherwise otherMemberPresent()
    // would be true with nobody else in the room.
    if (ppId == m_userListModel->currentUserId())
        return;
    // Every join report of another member is an arrival, also one of a member listed
    // already: a new connection of it (a network change) has to be served anew.
    if (!memberJoined(ppId))
        qDebug() << "member already in the room arrives again:" << QString::fromStdString(ppId);
    // Counted in first: a message written from now on goes straight out.
    otherMemberInRoom();
    // Emitted for repeated arrivals too, whatever memberJoined() returned; that result only
    // decides whether the line above is logged.
    emit q_ptr->otherUserIn(nick);
}

// parseCommon already uses event and data, so only the two remaining parameters need the cast.
KY_HANDLER(on_start_lesson_event) { parseCommon(event, data, SIGNAL_START_LESSON); (void)needAck; (void)ackResponse; }
KY_HANDLER(on_pause_lesson_event) { KY_UNUSED_ARGS; }
KY_HANDLER(on_recover_lesson_event) { KY_UNUSED_ARGS; }
KY_HANDLER(on_stop_lesson_event) { parseCommon(event, data, SIGNAL_STOP_LESSON); (void)needAck; (void)ackResponse; }
KY_HANDLER(on_open_record_event) { KY_UNUSED_ARGS; }
KY_HANDLER(on_stop_record_event) { KY_UNUSED_ARGS; }
KY_HANDLER(on_update_transcoding_event) { parseCommon(event, data, SIGNAL_UPDATE_TRANSCODING); (void)needAck; (void)ackResponse; }
KY_HANDLER(on_announcement_event) { parseCommon(event, data, SIGNAL_ANNOUNCEMENT); (void)needAck; (void)ackResponse; }
KY_HANDLER(on_set_admin_event) { parseCommon(event, data, SIGNAL_SET_ADMIN); (void)needAck; (void)ackResponse; }
KY_HANDLER(on_kick_out_event) { KY_UNUSED_ARGS; }
KY_HANDLER(on_forbidden_word_event) { KY_UNUSED_ARGS; }
KY_HANDLER(on_forbidden_av_event) { KY_UNUSED_ARGS; }

KY_HANDLER(on_get_group_members_event)
{
    KY_UNUSED_ARGS;
    const sio::message::ptr content = member(data, "content");
    if (!isObject(data) || !isArray(content))
        return;
    const QString self = KyUserInfo::instance()->loginInfo.userId;
    // Counts entries per id, because a member with two connections appears twice: two online
    // entries for "a" give listed["a"] = 2, which settleLeaves() takes over as the connection
    // count.
    std::map<std::string, int> listed;
    for (const sio::message::ptr &entry : content->get_vector()) {
        if (!isObject(entry))
            continue;
        KyUserInfo user;
        parseUserInfo(entry, user);
        // The user's own entry is skipped for the same reason as in on_other_join_group_event:
        // presence covers other members only. Offline entries must not count either, or a member
        // that left would never be settled as gone.
        if (user.loginInfo.userId == self || user.loginInfo.userId.isEmpty() || user.onlineStatus == 0) {
            qDebug() << "userName:" << user.loginInfo.userNickName << "id:" << user.loginInfo.userId
                     << "id_self:" << self << ",online:" << user.onlineStatus;
            continue;
        }
        qDebug() << user.loginInfo.userRole << ":" << user.loginInfo.userId << ":" << user.loginInfo.userNickName;
        ++listed[user.loginInfo.userId.toStdString()];
        emit m_userListModel->addUser(rowOf(user));
    }
    // Members that left while they may have had another connection: gone unless listed.
    for (const std::string &id : settleLeaves(listed)) {
        qDebug() << "member left the room:" << QString::fromStdString(id);
        m_userListModel->removeUserById(id);
    }
    if (!listed.empty())
        otherMemberInRoom();
}

// Sorts a leave report into three cases: the user's own id, a member whose last known connection
// is gone, and a member that may still be connected elsewhere. In the last case the member list
// decides.
KY_HANDLER(on_exit_group_event)
{
    KY_UNUSED_ARGS;
    qDebug() << "===========";
    const sio::message::ptr content = member(data, "content");
    if (!isObject(data) || !isObject(content))
        return;
    KyUserInfo user;
    parseUserInfo(content, user);
    if (user.loginInfo.userId == KyUserInfo::instance()->loginInfo.userId) {
        bool joined = false;
        {
            // Only the flag is copied under the lock; the signal and forgetMembers() below must
            // run without it, since forgetMembers() locks the same mutex.
            std::lock_guard<std::mutex> lock(m_presenceMutex);
            joined = m_presence.joined;
        }
        if (joined) {
            // This connection has not left: another one with the same id has.
            qDebug() << "another connection of this user left the room; this one stays";
            return;
        }
        // Receivers are told first, while the list still holds its rows if they are connected
        // directly.
        emit q_ptr->sigUserExitGroup(user);
        m_userListModel->clear();
        forgetMembers();
    } else if (memberLeft(user.loginInfo.userId.toStdString())) {
        emit m_userListModel->removeUser(rowOf(user));
    } else {
        qDebug() << "a connection of" << user.loginInfo.userId << "left; asking who is still in the room";
        // The row stays for now. The list asked for here is handled by on_get_group_members_event,
        // where settleLeaves() removes the member unless it is listed.
        send("get_group_members_event");
    }
}

// Returns true for the first report of an id. The subscript creates a missing count as 0, so the
// first call returns true and leaves 1, the second returns false and leaves 2.
bool KySignalHandlePrivate::memberJoined(const std::string &id)
{
    std::lock_guard<std::mutex> lock(m_presenceMutex);
    // A new arrival cancels a pending leave; otherwise a member list requested earlier could still
    // remove the member that has just come back.
    m_presence.leaving.erase(id);
    return m_presence.reports[id]++ == 0;
}

// Returns true when the member is gone for good. With a count of 2, the first leave lowers it to
// 1, marks the id as leaving and returns false; the next one erases it and returns true.
bool KySignalHandlePrivate::memberLeft(const std::string &id)
{
    std::lock_guard<std::mutex> lock(m_presenceMutex);
    const auto it = m_presence.reports.find(id);
    // An id that was never counted is treated as gone as well, so its row is removed even when no
    // arrival was reported for it.
    if (it == m_presence.reports.end() || it->second <= 1) {
        // Erasing through the end iterator is undefined behaviour, so the unknown id is kept away
        // from it.
        if (it != m_presence.reports.end())
            m_presence.reports.erase(it);
        m_presence.leaving.erase(id);
        return true;
    }
    --it->second;
    m_presence.leaving.insert(id);
    return false;
}

// Compares pending leaves with a fresh member list and returns the ids to remove. With "a" leaving
// and two entries for "b" listed, "a" is dropped and returned, and the count of "b" becomes 2. An
// id neither leaving nor listed keeps its count.
std::vector<std::string> KySignalHandlePrivate::settleLeaves(const std::map<std::string, int> &listed)
{
    std::lock_guard<std::mutex> lock(m_presenceMutex);
    std::vector<std::string> gone;
    for (const std::string &id : m_presence.leaving) {
        if (listed.count(id) == 0) {
            m_presence.reports.erase(id);
            gone.push_back(id);
        }
    }
    // Cleared only after the loop, which iterates over this set. Listed members are settled too,
    // so their next leave is judged by the new count.
    m_presence.leaving.clear();
    // The list says how many connections each member has in the room.
    for (const auto &entry : listed)
        m_presence.reports[entry.first] = entry.second;
    return gone;
}

// Works because memberLeft() erases an entry and never leaves it at 0: a non-empty map means at
// least one other member.
bool KySignalHandlePrivate::otherMemberPresent()
{
    std::lock_guard<std::mutex> lock(m_presenceMutex);
    return !m_presence.reports.empty();
}

// Leaves the joined flag alone, which belongs to this connection and is set by
// on_join_group_event.
void KySignalHandlePrivate::forgetMembers()
{
    std::lock_guard<std::mutex> lock(m_presenceMutex);
    m_presence.reports.clear();
    m_presence.leaving.clear();
}

KY_HANDLER(on_grant_perm_event)
{
    KY_UNUSED_ARGS;
    if (!isObject(data)) {
        emit q_ptr->sigSignalResponse(SIGNAL_GRANT_PERM, QString(), -1, nullptr);
        return;
    }
    const int status = static_cast<int>(readInt(data, "status"));
    // The id is passed on with a failing status too, unlike in on_set_speaker_event, which drops
    // it then.
    emit q_ptr->sigSignalResponse(SIGNAL_GRANT_PERM, readText(member(data, "content"), "ppId"), status, nullptr);
}

KY_HANDLER(on_set_speaker_event)
{
    KY_UNUSED_ARGS;
    if (!isObject(data)) {
        emit q_ptr->sigSignalResponse(SIGNAL_SET_SPEAKER, QString(), -1, nullptr);
        return;
    }
    const int status = static_cast<int>(readInt(data, "status"));
    // On failure the content is not looked at; receivers get the status with an empty id.
    if (status != 0) {
        emit q_ptr->sigSignalResponse(SIGNAL_SET_SPEAKER, QString(), status, nullptr);
        return;
    }
    emit q_ptr->sigSignalResponse(SIGNAL_SET_SPEAKER, readText(member(data, "content"), "ppId"), 0, nullptr);
}

KY_HANDLER(on_lesson_status_event)
{
    KY_UNUSED_ARGS;
    const sio::message::ptr content = member(data, "content");
    // Here a missing or non-zero status ends the handler silently, so receivers hear of successful
    // reports only.
    if (!isObject(data) || readInt(data, "status") != 0 || !isObject(content))
        return;
    const qint64 lessonStatus = readInt(content, "lessonStatus");
    const qint64 startTime = readInt(content, "startTime");
    // The line number arrives as decimal text; an absent or unreadable one becomes 0.
    const int line = decimalInt(readText(content, "vendorLine"));
    qDebug() << "QString::fromStdString(vendorLine).toInt():" << line << "," << line;
    emit q_ptr->sigUpdateLessonStatus(1, QString::number(startTime), line, lessonStatus);
}

KY_HANDLER(on_set_nickname_event)
{
    KY_UNUSED_ARGS;
    if (!isObject(data))
        return;
    const int status = static_cast<int>(readInt(data, "status"));
    const sio::message::ptr content = member(data, "content");
    // The content comes in two shapes: plain text is the nickname alone and is sent with an empty
    // id, an object names the member as well. Any other kind still reports the status with both
    // texts empty.
    if (content && content->get_flag() == sio::message::flag_string)
        emit q_ptr->sigUserNameChanged(status, QString(), textOf(content));
    else if (isObject(content))
        emit q_ptr->sigUserNameChanged(status, readText(content, "ppId"), readText(content, "nickName"));
    else
        emit q_ptr->sigUserNameChanged(status, QString(), QString());
}

KY_HANDLER(on_all_forbidden_word_event)
{
    KY_UNUSED_ARGS;
    const sio::message::ptr content = member(data, "content");
    if (!isObject(data) || static_cast<int>(readInt(data, "status")) != 0 || !isObject(content))
        return;
    emit q_ptr->sigSignalResponse(SIGNAL_ALL_FORBIDDEN_WORD, QString(),
                                  static_cast<int>(readInt(content, "forbiddenWordStatus")), nullptr);
}

KY_HANDLER(on_stream_channel_event)
{
    KY_UNUSED_ARGS;
    // The push address's path and query, and other fields, may hold the stream key.
    qDebug().noquote() << "### on_stream_channel_event json:" << loggableStreamMessage(data);
    // Fields not found below keep the defaults of the type, and the record is sent even when data
    // is no object.
    StreamChannelInfo info;
    if (isObject(data)) {
        const sio::message::ptr content = member(data, "content");
        if (isObject(content)) {
            info.pushAddress = readText(content, "pushAddress");
            const sio::message::ptr para = member(content, "para");
            if (isObject(para)) {
                info.bitRate = static_cast<int>(readInt(para, "bitRate"));
                info.crf = static_cast<int>(readInt(para, "crf"));
                info.keyFrame = static_cast<int>(readInt(para, "keyFrame"));
                info.speedControl = readText(para, "speedControl");
            }
        }
        info.status = static_cast<int>(readInt(data, "status"));
    }
    // Checked before the allocation, so that no record is created when nobody is there to take it.
    if (!hasResponseReceiver())
        return;
    // The receivers get a heap copy as an untyped pointer, so the deleter has to name the same
    // type as the new expression.
    emitRecord(SIGNAL_STREAM_CHANNEL, 0, new StreamChannelInfo(info), destroyRecord<StreamChannelInfo>);
}

KY_HANDLER(on_whiteboard_init_event)
{
    KY_UNUSED_ARGS;
    qDebug() << "SignalHandlePrivate on_whiteboard_init_event ";
    if (!isObject(data))
        return;
    const int status = static_cast<int>(readInt(data, "status"));
    // A failure is reported as a plain response without a record, so receivers must check the
    // status before they use the pointer.
    if (status != 0) {
        emit q_ptr->sigSignalResponse(SIGNAL_WHITEBOARD_INIT, QString(), status, nullptr);
        return;
    }
    const sio::message::ptr content = member(data, "content");
    if (!isObject(content) || !hasResponseReceiver())
        return;
    // Held by a raw pointer until emitRecord takes it at the end, so a return added in between
    // would have to delete it.
    auto *info = new WhiteboardInitInfo;
    const sio::message::ptr page = member(content, "currentPageInfo");
    if (isObject(page)) {
        info->docId = readText(page, "docId");
        info->page = static_cast<int>(readInt(page, "page"));
    }
    const sio::message::ptr paints = member(content, "currentPagePaint");
    if (isArray(paints)) {
        for (const sio::message::ptr &entry : paints->get_vector()) {
            if (!isObject(entry))
                continue;
            // Each paint entry carries its drawing as JSON text inside the message and needs a
            // second parse. Text that does not parse gives an empty pointer, and the entry is
            // skipped.
            const sio::message::ptr tree = parse_json_text(readStd(entry, "content"));
            // An entry that parses but has no text under "data" still adds an empty string, so the
            // list may hold empty items.
            if (isObject(tree))
                info->currentPagePaint.append(readText(tree, "data"));
        }
    }
    const sio::message::ptr docs = member(content, "docInfoList");
    if (isArray(docs)) {
        for (const sio::message::ptr &entry : docs->get_vector()) {
            if (!isObject(entry))
                continue;
            KyDocInfo doc;
            doc.docType = static_cast<int>(readInt(entry, "docType"));
            doc.page = 1;
            doc.createTime = readInt(entry, "createTime");
            doc.docId = readText(entry, "docId");
            doc.docName = readText(entry, "docName");
            doc.docLinkPath = readText(entry, "docLinkPath");
            doc.docLinkSuffix = readText(entry, "docLinkSuffix");
            const sio::message::ptr links = member(entry, "docLinks");
            // The page count is the number of links. A document without a link array counts as one
            // page, while an empty array gives 0.
            doc.count = isArray(links) ? static_cast<int>(links->get_vector().size()) : 1;
            info->docInfoList.append(doc);
        }
    }
    emitRecord(SIGNAL_WHITEBOARD_INIT, 0, info, destroyRecord<WhiteboardInitInfo>);
}

KY_HANDLER(on_whiteboard_doc_create_event)
{
    KY_UNUSED_ARGS;
    qDebug() << "on_whiteboard_doc_create_event on_whiteboard_doc_create_event";
    const sio::message::ptr content = member(data, "content");
    if (!isObject(data) || static_cast<int>(readInt(data, "status")) != 0 || !isObject(content))
        return;
    const QString docId = readText(content, "docId");
    const QString docName = readText(content, "docName");
    const QString path = readText(content, "docLinkPath");
    const QString suffix = readText(content, "docLinkSuffix");
    const sio::message::ptr links = member(content, "docLinks");
    // Same counting rule as in on_whiteboard_init_event; the two should change together, or a
    // document would get different page counts depending on how it arrived.
    const int count = isArray(links) ? static_cast<int>(links->get_vector().size()) : 1;
    const int docType = static_cast<int>(readInt(content, "docType"));
    emit q_ptr->sigDocCreate(docId, docName, path, suffix, count, docType);
}

KY_HANDLER(on_whiteboard_doc_delete_event)
{
    KY_UNUSED_ARGS;
    const sio::message::ptr content = member(data, "content");
    // Here content is the document id itself as plain text, not an object as in the create event.
    if (!isObject(data) || static_cast<int>(readInt(data, "status")) != 0 || !content || content->get_flag() != sio::message::flag_string)
        return;
    qDebug() << "!!!on_whiteboard_doc_delete_event" << textOf(content);
    emit q_ptr->sigDocDelete(textOf(content));
}

KY_HANDLER(on_whiteboard_page_event) { KY_UNUSED_ARGS; }

// Unpacks a drawing step whose content is JSON text inside the message. If that text is absent or
// does not parse, the signal still goes out with an empty paint, because the operation, document
// and page matter on their own.
KY_HANDLER(on_whiteboard_paint_event)
{
    KY_UNUSED_ARGS;
    const sio::message::ptr content = member(data, "content");
    if (!isObject(data) || static_cast<int>(readInt(data, "status")) != 0 || !isObject(content))
        return;
    const int operationType = static_cast<int>(readInt(content, "operationType"));
    const QString currentDoc = readText(content, "currentDoc");
    // The request side sends the page as a number; older peers send decimal text.
    const int currentPage = readPage(content, "currentPage");
    QString paint;
    const std::string inner = readStd(content, "content");
    if (!inner.empty()) {
        const sio::message::ptr tree = parse_json_text(inner);
        if (isObject(tree)) {
            // The drawing may be an object or ready text. An inner {"data":{"a":1}} gives the text
            // {"a":1}, while {"data":"x"} gives x.
            const sio::message::ptr value = member(tree, "data");
            if (isObject(value))
                get_json_str(paint, value);
            else
                paint = textOf(value);
        }
    }
    emit q_ptr->sigPaintEvent(operationType, currentDoc, currentPage, paint);
}

KY_HANDLER(on_chat_event) { parseCommon(event, data, SIGNAL_CHAT); (void)needAck; (void)ackResponse; }

KY_HANDLER(on_receive_message_event)
{
    KY_UNUSED_ARGS;
    const sio::message::ptr content = member(data, "content");
    // The status is not consulted here: a message with an object as content is delivered whatever
    // its status.
    if (!isObject(data) || !isObject(content))
        return;
    KyUserInfo sender;
    parseUserInfo(content, sender);
    KyChatInfo chat;
    chat.setId(sender.loginInfo.userId);
    chat.setNickName(sender.loginInfo.userNickName);
    chat.setTimestamp(readInt(content, "createTime"));
    chat.setMessage(readText(content, "content"));
    chat.setType(KyChatInfo::ChatMessage);
    emit q_ptr->sigReceivedChatMessage(chat);
}

KY_HANDLER(on_history_whiteboard_event) { KY_UNUSED_ARGS; }
KY_HANDLER(on_history_message_event) { KY_UNUSED_ARGS; }

KY_HANDLER(on_advert_event)
{
    KY_UNUSED_ARGS;
    if (!isObject(data))
        return;
    const int status = static_cast<int>(readInt(data, "status"));
    // The text sits one level deeper, under "content" within "content"; if either level is
    // missing, the signal carries empty text.
    emit q_ptr->sigSendGoodsEvent(status, readText(member(data, "content"), "content"));
}

KY_HANDLER(on_system_event)
{
    KY_UNUSED_ARGS;
    const sio::message::ptr content = member(data, "content");
    // content may be empty at this point; member() then returns an empty pointer, which the check
    // below catches.
    const sio::message::ptr message = member(content, "message");
    if (!isObject(data) || readInt(data, "status") != 0 || !isObject(content) || !isObject(message))
        return;
    // Only type 2 has an effect; other system messages are dropped silently.
    if (readInt(content, "type") == 2)
        emit q_ptr->sigRemindStudentBreak(readText(message, "info"), readInt(data, "sysTime"));
}

KY_HANDLER(on_general_event)
{
    KY_UNUSED_ARGS;
    if (!isObject(data))
        return;
    const QString content = readText(data, "content");
    // The content has the form code:text. Empty parts are kept, so "7:" is accepted with an empty
    // text, whereas "7:a:b" gives three parts and is rejected: the text cannot contain a colon.
    const QStringList parts = content.split(QLatin1Char(':'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 2) {
        qDebug() << "=============error!=============";
        return;
    }
    // A code that is not a number reads as 0 and then has to pass isRoomBroadcast() like any
    // other.
    const int code = decimalInt(parts.at(0));
    const QString text = parts.at(1);
    // Any participant can send this event, of any size: one line with its start.
    int shown = qMin(content.size(), kLoggedBroadcastLength);
    // Steps back by one when the cut would split a surrogate pair, which would leave half a
    // character at the end of the line. The index is valid because shown is 256 whenever it is
    // below the size.
    if (shown < content.size() && content.at(shown - 1).isHighSurrogate())
        --shown;
    // Only the room broadcasts pass, so that nobody can fake the connection or join
    // codes of the others.
    if (!isRoomBroadcast(code)) {
        qWarning() << "general_event with a code that is no room broadcast dropped:" << code << "length"
                   << content.size() << "content:" << content.left(shown);
        return;
    }
    qDebug() << "general_event" << code << "length" << content.size() << "content:" << content.left(shown);
    // This event carries no status of its own, so receivers get a fixed -1, which does not mean a
    // failure here.
    emit q_ptr->sigSignalResponse(static_cast<KySignalEventType>(code), text, -1, nullptr);
}

KY_HANDLER(on_repeating_enter_event)
{
    KY_UNUSED_ARGS;
    qDebug() << "on_repeating_enter_event";
    // Raised on the event alone; data is not examined, so even an empty message reports the
    // conflict.
    emit q_ptr->loginConflict();
}

KY_HANDLER(on_remove_chat_event) { KY_UNUSED_ARGS; }
