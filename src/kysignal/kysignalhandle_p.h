#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "kysignal_export.h"
#include "kysignaleventtype.h"
#include "sio_client.h"

class QSortFilterProxyModel;
class KySignalHandle;
class KyUserInfo;
class UserListModel;

// The private part of KySignalHandle: the socket.io connection, the inbound event
// handlers (run on the client's network thread) and the outbound requests (run on
// the caller's thread).
class KYSIGNAL_EXPORT KySignalHandlePrivate : public QObject
{
public:
    explicit KySignalHandlePrivate(KySignalHandle *q);
    ~KySignalHandlePrivate() override;

    // --- connection ----------------------------------------------------------------
    void connectServer();
    void bind_event();
    void quit();
    bool isLogin();
    QSortFilterProxyModel *userListModel();
    void clearUserList();

    void on_socket_open(const std::string &nsp);
    void on_open();
    void on_closed(const sio::client::close_reason &reason);
    void on_failed();
    void on_reconnect(unsigned attempt, unsigned delay);
    void on_error(const sio::message::ptr &message);

    // --- room and lesson requests ---------------------------------------------------
    void syncTime();
    void joinGroup(const QString &content);
    void startLesson(int iCurrentLine, QString istat_time);
    void pauseLesson(QString startTime);
    void recoverLesson(QString startTime);
    void stopLesson();
    void startRecord();
    void stopRecord();
    void getGroupMembers();
    void exiGroup(const QString &content, const QString &fromId);
    void grantPermission(const QString &toId, bool bEnabled, const QString &passwd);
    void updateTranscoding(const QString &videoUid);
    void setAdmin(QString password);
    void requestGetSpeaker(QString password);
    void changeName(QString toId, QString name);
    void announcement(const QString &content);
    void AllforbiddenWord(int status);
    void kickOut(const QString &id);
    void DeleteMsg(const QString &id);
    void forbiddenWord(const QString &id, int status);

    // --- whiteboard, chat and broadcast requests ------------------------------------
    void whiteboardCreateDoc(const QString &docId, const QString &unused, const QString &docName,
                             const QString &docLinkPath, const QString &docLinkSuffix, int pageCount, int docType,
                             QStringList docLinks);
    void whiteboardPage(const QString &docId, const QString &data, int page);
    void whiteboardPaint(const QString &data, const QString &currentDoc, int currentPage, int operationType,
                         int interval);
    void whiteboardDocDelete(const QString &docId);
    void chat(const QString &content);
    void historMessage(const QString &content);
    void historyWhiteboard(int type);
    void sendBroadcastRpc(KySignalEventType type, const QString &content);

    // --- inbound events ---------------------------------------------------------------
#define KY_SIGNAL_HANDLER(name) \
    void name(const std::string &event, const sio::message::ptr &data, bool needAck, sio::message::list &ackResponse)
    KY_SIGNAL_HANDLER(on_sync_time_event);
    KY_SIGNAL_HANDLER(on_join_group_event);
    KY_SIGNAL_HANDLER(on_other_join_group_event);
    KY_SIGNAL_HANDLER(on_start_lesson_event);
    KY_SIGNAL_HANDLER(on_pause_lesson_event);
    KY_SIGNAL_HANDLER(on_recover_lesson_event);
    KY_SIGNAL_HANDLER(on_stop_lesson_event);
    KY_SIGNAL_HANDLER(on_open_record_event);
    KY_SIGNAL_HANDLER(on_stop_record_event);
    KY_SIGNAL_HANDLER(on_get_group_members_event);
    KY_SIGNAL_HANDLER(on_exit_group_event);
    KY_SIGNAL_HANDLER(on_kick_out_event);
    KY_SIGNAL_HANDLER(on_forbidden_word_event);
    KY_SIGNAL_HANDLER(on_forbidden_av_event);
    KY_SIGNAL_HANDLER(on_grant_perm_event);
    KY_SIGNAL_HANDLER(on_update_transcoding_event);
    KY_SIGNAL_HANDLER(on_lesson_status_event);
    KY_SIGNAL_HANDLER(on_set_admin_event);
    KY_SIGNAL_HANDLER(on_set_speaker_event);
    KY_SIGNAL_HANDLER(on_set_nickname_event);
    KY_SIGNAL_HANDLER(on_announcement_event);
    KY_SIGNAL_HANDLER(on_all_forbidden_word_event);
    KY_SIGNAL_HANDLER(on_stream_channel_event);
    KY_SIGNAL_HANDLER(on_whiteboard_init_event);
    KY_SIGNAL_HANDLER(on_whiteboard_doc_create_event);
    KY_SIGNAL_HANDLER(on_whiteboard_doc_delete_event);
    KY_SIGNAL_HANDLER(on_whiteboard_page_event);
    KY_SIGNAL_HANDLER(on_whiteboard_paint_event);
    KY_SIGNAL_HANDLER(on_chat_event);
    KY_SIGNAL_HANDLER(on_receive_message_event);
    KY_SIGNAL_HANDLER(on_history_whiteboard_event);
    KY_SIGNAL_HANDLER(on_history_message_event);
    KY_SIGNAL_HANDLER(on_advert_event);
    KY_SIGNAL_HANDLER(on_system_event);
    KY_SIGNAL_HANDLER(on_general_event);
    KY_SIGNAL_HANDLER(on_repeating_enter_event);
    KY_SIGNAL_HANDLER(on_remove_chat_event);
#undef KY_SIGNAL_HANDLER

    void parseCommon(const std::string &event, const sio::message::ptr &data, KySignalEventType code);
    // Chat waits while the room is not joined (a namespace that opened again, or a
    // refresh that left the room) and while nobody else is in it (the other side
    // refreshes or has dropped): the messages written meanwhile go out in order once
    // the room holds another member to pass them to. Clients that come back together
    // join one after the other, and the room passes a message only to those in it:
    // the join (or the first message that waits in the room) asks who is in the room,
    // and the messages go out when the list names another member or one arrives.
    void setRoomJoined(bool joined);
    // Another member is in the room: the waiting messages go out.
    void otherMemberInRoom();
    // The waiting messages cannot be sent any more: each is reported as failed.
    void failWaitingChats();
    void parseUserInfo(const sio::message::ptr &data, KyUserInfo &user);

    KySignalHandle *q_ptr;
    std::unique_ptr<sio::client> m_client;
    std::string m_nsp;
    std::atomic<bool> m_isLogin{false};
    // The room namespace is open: clock syncs go out only then (the opening sends
    // one itself, so one queued while the link was down would make two).
    std::atomic<bool> m_roomOpen{false};
    UserListModel *m_userListModel;
    QSortFilterProxyModel *m_proxyModel;

private:
    struct WaitingChat
    {
        QString content;
        sio::message::ptr payload;
    };
    // Guards the joined state and the waiting chat; the outcome signals are emitted
    // under it, so they come in the order the messages were written.
    std::recursive_mutex m_chatMutex;
    bool m_roomJoined = false;
    std::deque<WaitingChat> m_waitingChats;

    // Who is in the room as this connection has seen it. The server reports each join
    // of each connection: a member arrives with its first report, and a member that
    // was reported more than once leaves only when the member list no longer has it
    // (it may still have another connection in the room). This connection's own user
    // is never taken out while it is joined: a leave reported for its id then comes
    // from another connection with the same id.
    struct Presence
    {
        bool joined = false;
        std::map<std::string, int> reports; // other members: join reports while present
        std::set<std::string> leaving;      // left while reported more than once: the member list decides
    };
    // True when the member arrived with this report.
    bool memberJoined(const std::string &id);
    // True when the member's last connection has left; false when the member list is
    // to decide (it has been asked for).
    bool memberLeft(const std::string &id);
    // Settles the members that left with the member list: the ids it no longer has.
    std::vector<std::string> settleLeaves(const std::map<std::string, int> &listed);
    void forgetMembers();
    // Whether another member is in the room as this connection has seen it.
    bool otherMemberPresent();

    std::mutex m_presenceMutex;
    Presence m_presence;

    // Sends one event with its payload (or none) on the room namespace, without ack.
    void send(const std::string &event, const sio::message::ptr &payload = sio::message::ptr());
    // Whether anything is connected to sigSignalResponse (payload records are made
    // only then).
    bool hasResponseReceiver() const;
    // Hands a payload record to the receiver of sigSignalResponse from the GUI thread,
    // where the receiver takes it at once; a record that finds no receiver there (it
    // went away meanwhile), or whose delivery never runs, is destroyed instead of lost.
    void emitRecord(KySignalEventType code, int status, void *record, void (*destroy)(void *));
};
