// Outbound requests: every one goes out on the room namespace as one event with one
// payload object (or none) and no acknowledgement.
#include "kysignalhandle_p.h"

#include <QDebug>
#include <QUrl>

#include "kysignaljson.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"

namespace {

sio::message::ptr text(const QString &value)
{
    return sio::string_message::create(value.toStdString());
}

sio::message::ptr number(qint64 value)
{
    return sio::int_message::create(value);
}

// QUrl's fully encoded form of a name; empty when QUrl does not take it.
QString urlEncoded(const QString &value)
{
    // The name is read as a URL reference, not escaped character by character: "a b" becomes
    // "a%20b", while a slash is a path delimiter and stays. An empty name counts as not valid and
    // gives an empty result.
    const QUrl url(value, QUrl::TolerantMode);
    if (!url.isValid())
        return QString();
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

// The lesson end as unsigned 32-bit Unix seconds (all ones when not valid).
qint64 lessonEndSeconds()
{
    const QDateTime end = KyUserInfo::instance()->courseInfo.endTime;
    const qint64 seconds = end.isValid() ? end.toSecsSinceEpoch() : -1;
    // An invalid end, one before 1970 and one too large for 32 bits all become 4294967295;
    // 1700000000 passes through unchanged.
    if (seconds < 0 || seconds >= 0xFFFFFFFFLL)
        return 0xFFFFFFFFLL;
    return seconds;
}

// Text that is not wholly a base-10 number within 64 bits gives 0: "1700000000" becomes
// 1700000000, but "12s" becomes 0, and the request still goes out with that value.
qint64 decimal(const QString &value)
{
    bool ok = false;
    const qint64 v = value.toLongLong(&ok, 10);
    return ok ? v : 0;
}

QString jsonText(const sio::message::ptr &m)
{
    QString out;
    get_json_str(out, m);
    return out;
}

} // namespace

void KySignalHandlePrivate::syncTime()
{
    if (!m_roomOpen)
        return;
    send("sync_time_event");
}

void KySignalHandlePrivate::joinGroup(const QString &content)
{
    qDebug() << "Request joinGroup";
    // A join made while disconnected is dropped with only a log line and no signal, so the caller
    // has to ask again once the connection is up.
    if (!m_isLogin) {
        qDebug() << "when request joinGroup,the socket is disconnected";
        return;
    }
    const KyUserInfo *info = KyUserInfo::instance();
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("content", text(content));
    payload->insert("ppId", text(info->loginInfo.userId));
    payload->insert("nickName", text(urlEncoded(info->loginInfo.userName)));
    payload->insert("nickNameExt", text(urlEncoded(info->loginInfo.userNickName)));
    payload->insert("createTime", number(static_cast<qint64>(q_ptr->getServerTime())));
    payload->insert("deviceCode", number(info->deviceCode));
    qDebug() << "ppId:" << info->loginInfo.userId;
    qDebug() << "nickName:" << info->loginInfo.userName;
    qDebug() << "nickNameExt:" << info->loginInfo.userNickName;
    qDebug() << "createTime:" << q_ptr->getServerTime();
    qDebug() << "deviceCode:" << info->deviceCode;
    // Sending is not yet being in the room: nothing here sets m_roomJoined, so chat written before
    // setRoomJoined(true) keeps waiting.
    send("join_group_event", payload);
}

void KySignalHandlePrivate::startLesson(int iCurrentLine, QString istat_time)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    // The end is read from KyUserInfo at the time of the call and goes out in seconds; startTime
    // keeps whatever unit the caller's text is in.
    payload->insert("endTime", number(lessonEndSeconds()));
    payload->insert("startTime", number(decimal(istat_time)));
    payload->insert("liveDuration", number(0));
    payload->insert("vendorLine", text(QString::number(iCurrentLine)));
    qDebug() << "###Request startLesson: iCurrentLine" << iCurrentLine << ":" << istat_time;
    send("start_lesson_event", payload);
}

void KySignalHandlePrivate::pauseLesson(QString startTime)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("startTime", number(decimal(startTime)));
    payload->insert("liveDuration", number(0));
    qDebug() << "###Request pauseLesson:" << startTime;
    send("pause_lesson_event", payload);
}

void KySignalHandlePrivate::recoverLesson(QString startTime)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("endTime", number(lessonEndSeconds()));
    payload->insert("startTime", number(decimal(startTime)));
    payload->insert("liveDuration", number(0));
    qDebug() << "###Request recoverLesson:" << startTime;
    send("recover_lesson_event", payload);
}

void KySignalHandlePrivate::stopLesson()
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    // Taken from the server clock in milliseconds, where the start, pause and recover requests
    // pass on a time given by the caller.
    payload->insert("startTime", number(static_cast<qint64>(q_ptr->getServerTime())));
    payload->insert("liveDuration", number(0));
    qDebug() << "###Request stopLesson:";
    send("stop_lesson_event", payload);
}

void KySignalHandlePrivate::startRecord()
{
    qDebug() << "###Request startRecord:";
    send("open_record_event");
}

void KySignalHandlePrivate::stopRecord()
{
    qDebug() << "###Request stopRecord:";
    send("stop_record_event");
}

void KySignalHandlePrivate::getGroupMembers()
{
    qDebug() << "###Request getGroupMembers:";
    // chat() and setRoomJoined send this same event on their own, so a member list can arrive that
    // no caller of this method asked for.
    send("get_group_members_event");
}

void KySignalHandlePrivate::exiGroup(const QString &content, const QString &fromId)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("content", text(content));
    payload->insert("fromId", text(fromId));
    payload->insert("createTime", number(static_cast<qint64>(q_ptr->getServerTime())));
    qDebug() << "###Request exiGroup:" << fromId;
    {
        // From here on a leave reported for this user's id is this connection's own.
        std::lock_guard<std::mutex> lock(m_presenceMutex);
        // Cleared before the event is sent: the leave may be reported on the network thread before
        // this method returns. The block ends before setRoomJoined takes m_chatMutex, so the two
        // locks are not held together.
        m_presence.joined = false;
    }
    // Out of the room (a refresh leaves and joins again): chat waits for the join.
    setRoomJoined(false);
    send("exit_group_event", payload);
}

void KySignalHandlePrivate::grantPermission(const QString &toId, bool bEnabled, const QString &)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("toId", text(toId));
    payload->insert("enabled", sio::bool_message::create(bEnabled));
    qDebug() << "###Request grantPermission:" << toId << bEnabled;
    send("grant_perm_event", payload);
}

void KySignalHandlePrivate::updateTranscoding(const QString &videoUid)
{
    qDebug() << "updateTranscoding " << videoUid;
    if (videoUid.isEmpty())
        return;
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("toPpId", text(videoUid));
    payload->insert("transcoding", text(QString()));
    send("update_transcoding_event", payload);
}

void KySignalHandlePrivate::setAdmin(QString password)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("passwd", text(password));
    // The password goes into the payload but not into this log line; requestGetSpeaker keeps to
    // the same rule.
    qDebug() << "setAdmin ";
    send("set_admin_event", payload);
}

void KySignalHandlePrivate::requestGetSpeaker(QString password)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("passwd", text(password));
    qDebug() << "###Request requestGetSpeaker";
    send("set_speaker_event", payload);
}

void KySignalHandlePrivate::changeName(QString toId, QString name)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("ppId", text(toId));
    payload->insert("nickName", text(name));
    qDebug() << "#44#44 changeName " << toId << name;
    send("set_nickname_event", payload);
}

void KySignalHandlePrivate::announcement(const QString &content)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("content", text(content));
    payload->insert("disabled", sio::bool_message::create(false));
    qDebug() << "announcement " << content;
    send("announcement_event", payload);
}

void KySignalHandlePrivate::AllforbiddenWord(int status)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("forbiddenWordStatus", number(status));
    qDebug() << "###Request AllforbiddenWord:" << status;
    send("all_forbidden_word_event", payload);
}

void KySignalHandlePrivate::kickOut(const QString &) {}
void KySignalHandlePrivate::DeleteMsg(const QString &) {}
void KySignalHandlePrivate::forbiddenWord(const QString &, int) {}

void KySignalHandlePrivate::whiteboardCreateDoc(const QString &docId, const QString &, const QString &docName,
                                                const QString &docLinkPath, const QString &docLinkSuffix,
                                                int pageCount, int docType, QStringList docLinks)
{
    qDebug() << "#3#3 whiteboardDoc " << docId << docLinkPath << pageCount << docType;
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("docId", text(docId));
    payload->insert("docName", text(docName));
    payload->insert("docLinkPath", text(docLinkPath));
    payload->insert("docLinkSuffix", text(docLinkSuffix));
    // The links keep the caller's order, and an empty list is sent as an empty array. The number
    // of pages travels only as this array's length; pageCount goes no further than the log.
    auto links = std::static_pointer_cast<sio::array_message>(sio::array_message::create());
    for (const QString &link : qAsConst(docLinks))
        links->push(text(link));
    payload->insert("docLinks", links);
    payload->insert("fromId", text(QStringLiteral("16699")));
    payload->insert("createTime", number(static_cast<qint64>(q_ptr->getServerTime())));
    payload->insert("docType", number(docType));
    qDebug() << "#3#3  222 whiteboardDoc " << jsonText(payload);
    send("whiteboard_doc_create_event", payload);
}

void KySignalHandlePrivate::whiteboardPage(const QString &, const QString &, int) {}

void KySignalHandlePrivate::whiteboardPaint(const QString &data, const QString &currentDoc, int currentPage,
                                            int operationType, int interval)
{
    // Kept between calls and without a lock, so calls are expected from one thread.
    static qint64 s_baseTime = 0;
    static qint64 s_index = 0;

    auto content = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    // For type 2 the data is itself JSON and is nested as such: {"x":1} gives {"data":{"x":1}}.
    // With any other type the same data would be one quoted string.
    if (operationType == 2)
        content->insert("data", parse_json_text(data.toStdString()));
    else
        content->insert("data", text(data));

    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    // The object is flattened to JSON text, so content reaches the server as a string that has to
    // be parsed again, not as a nested object.
    payload->insert("content", text(jsonText(content)));
    payload->insert("currentDoc", text(currentDoc));
    payload->insert("currentPage", number(currentPage));
    payload->insert("operationType", number(operationType));
    payload->insert("interval", number(interval));

    const qint64 t = static_cast<qint64>(q_ptr->getServerTime());
    qint64 stamp = t;
    // The server clock moves in steps of about a second, so quick paints read the same t. Three
    // calls at 5000 get 5000, 5001 and 5002, and the next at 6000 starts over with 6000. Stamps
    // thus rise in the order of the calls as long as no more than 1000 paints share one reading
    // and the clock is not set back.
    if (t == s_baseTime) {
        ++s_index;
        stamp = t + s_index;
    } else {
        s_baseTime = t;
        s_index = 0;
    }
    qDebug() << "#3#3  222 whiteboardPaint " << jsonText(payload);
    // Inserted after the log line, which therefore shows the payload without its sendTime.
    payload->insert("sendTime", number(stamp));
    send("whiteboard_paint_event", payload);
}

void KySignalHandlePrivate::whiteboardDocDelete(const QString &docId)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("docId", text(docId));
    payload->insert("createTime", number(static_cast<qint64>(q_ptr->getServerTime())));
    qDebug() << "whiteboardDocDelete" << docId;
    send("whiteboard_doc_delete_event", payload);
}

void KySignalHandlePrivate::chat(const QString &content)
{
    const KyUserInfo *info = KyUserInfo::instance();
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("from", text(info->loginInfo.userId));
    payload->insert("groupId", text(QString::number(info->courseInfo.lessonId)));
    payload->insert("content", text(content));
    // A message that waits is sent later with this same payload, so it keeps the time it was
    // written, not the time it went out.
    payload->insert("createTime", number(static_cast<qint64>(q_ptr->getServerTime())));
    // Recursive, because the signals are emitted under it: a directly connected slot may call
    // chat() or quit() on the same thread, which would deadlock on a plain mutex.
    std::lock_guard<std::recursive_mutex> lock(m_chatMutex);
    // Behind messages that still wait, a new one waits too: they go out in order. The
    // room passes a message only to those in it, so one written while nobody else is
    // there (the other side refreshes or has dropped) waits for the next arrival.
    if (!m_roomJoined || !m_waitingChats.empty() || !otherMemberPresent()) {
        qInfo() << "chat waits for" << (m_roomJoined ? "another member" : "the room") << ","
                << m_waitingChats.size() + 1 << "waiting";
        // Worked out before the push, which makes the queue non-empty. Only the first message that
        // waits in the room asks for the member list; those behind it depend on the same answer or
        // on the next arrival.
        const bool ask = m_roomJoined && m_waitingChats.empty();
        m_waitingChats.push_back(WaitingChat{content, payload});
        // Emitted with the lock still held, so the network thread cannot report the message as
        // sent before it is reported as held.
        emit q_ptr->sigChatMessageHeld(content);
        // In the room, the member list tells whether someone is there already.
        if (ask)
            send("get_group_members_event");
        return;
    }
    send("chat_event", payload);
    emit q_ptr->sigChatMessageSent(content);
}

void KySignalHandlePrivate::setRoomJoined(bool joined)
{
    std::lock_guard<std::recursive_mutex> lock(m_chatMutex);
    m_roomJoined = joined;
    // Leaving keeps the queue for the next join. Joining does not send it either: it asks for the
    // member list, and only when something waits, so an ordinary join causes no extra request.
    if (!joined || m_waitingChats.empty())
        return;
    qInfo() << "room joined:" << m_waitingChats.size() << "chat messages wait for another member";
    send("get_group_members_event");
}

void KySignalHandlePrivate::otherMemberInRoom()
{
    std::lock_guard<std::recursive_mutex> lock(m_chatMutex);
    // An arrival seen before this user's own join is passed over without loss, since
    // setRoomJoined(true) asks for the member list while messages wait.
    if (!m_roomJoined || m_waitingChats.empty())
        return;
    qInfo() << "another member is in the room: sending" << m_waitingChats.size() << "waiting chat messages";
    // Both conditions are read again each round, because a slot run by the signal may leave the
    // room or quit. After exiGroup the loop stops and the remaining messages wait for the next
    // join.
    while (m_roomJoined && !m_waitingChats.empty()) {
        // Copied and popped before sending, so a re-entrant call from a slot cannot send the same
        // message twice.
        const WaitingChat chat = m_waitingChats.front();
        m_waitingChats.pop_front();
        send("chat_event", chat.payload);
        emit q_ptr->sigChatMessageSent(chat.content);
    }
}

void KySignalHandlePrivate::failWaitingChats()
{
    std::lock_guard<std::recursive_mutex> lock(m_chatMutex);
    // Cleared first, so a message written from a slot during the loop is queued instead of sent.
    // The loop would then fail it too, so a directly connected receiver must not resend from
    // within sigChatMessageFailed.
    m_roomJoined = false;
    if (!m_waitingChats.empty())
        qWarning() << "chat: " << m_waitingChats.size() << "waiting messages cannot be sent";
    while (!m_waitingChats.empty()) {
        const QString content = m_waitingChats.front().content;
        m_waitingChats.pop_front();
        emit q_ptr->sigChatMessageFailed(content);
    }
}

void KySignalHandlePrivate::historMessage(const QString &content)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("content", text(content));
    payload->insert("createTime", number(static_cast<qint64>(q_ptr->getServerTime())));
    send("history_message_event", payload);
}

void KySignalHandlePrivate::historyWhiteboard(int type)
{
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("historyType", text(QString::number(type)));
    send("history_whiteboard_event", payload);
}

void KySignalHandlePrivate::sendBroadcastRpc(KySignalEventType type, const QString &content)
{
    // Type 28 with content "a:b" gives "28:a:b", so only the first colon separates the two. The
    // content is filled in last, which leaves a %1 or %2 inside it untouched.
    const QString joined = QStringLiteral("%1:%2").arg(static_cast<int>(type)).arg(content);
    auto payload = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    payload->insert("content", text(joined));
    payload->insert("liveDuration", number(0));
    qDebug() << "###Request sendBroadcastRpc:" << "content:" << joined;
    send("general_event", payload);
}
