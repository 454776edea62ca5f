/*
 * Owns the socket.io client and the user list models, and follows the connection through its life.
 * The constructor installs the connection listeners; connectServer then chooses the namespace,
 * binds the event handlers to it and connects with the user and lesson in the query. From there
 * the listeners keep the login, room-open and joined flags up to date and report changes through
 * the signals of KySignalHandle. Chat that waits for the room survives a close, but is given up on
 * a failure or on quit.
 */
#include "kysignalhandle_p.h"

#include <map>

#include <QDebug>
#include <QMetaMethod>
#include <QSortFilterProxyModel>

#include "kyserveraddress.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "userlist/userlistmodel.h"

namespace {

void getTranscoding(long long, QString &) {}

void routeLibraryLog(sio::log_level level, const std::string &text)
{
    const QString line = QStringLiteral("socket.io: ") + QString::fromStdString(text);
    switch (level) {
    case sio::log_level::debug:
        qDebug().noquote() << line;
        break;
    case sio::log_level::info:
        qInfo().noquote() << line;
        break;
    default:
        qWarning().noquote() << line;
        break;
    }
}

} // namespace

KySignalHandlePrivate::KySignalHandlePrivate(KySignalHandle *q)
    : QObject(nullptr)
    , q_ptr(q)
    , m_client(new sio::client())
    , m_userListModel(nullptr)
    , m_proxyModel(nullptr)
{
    (void)&getTranscoding;
    sio::set_log_handler(&routeLibraryLog);
    // Attempts at least 5000 ms apart mean 540 × 5 s = 2700 s, so a lost link is retried for 45
    // minutes or more before on_failed gives up the waiting chat.
    m_client->set_reconnect_attempts(540);
    m_client->set_reconnect_delay(5000);
    m_client->set_socket_open_listener([this](const std::string &nsp) { on_socket_open(nsp); });
    m_client->set_open_listener([this] { on_open(); });
    m_client->set_close_listener([this](const sio::client::close_reason &reason) { on_closed(reason); });
    m_client->set_fail_listener([this] { on_failed(); });
    m_client->set_reconnect_listener([this](unsigned attempt, unsigned delay) { on_reconnect(attempt, delay); });

    m_userListModel = new UserListModel(nullptr);
    m_proxyModel = new QSortFilterProxyModel(nullptr);
    m_proxyModel->setSourceModel(m_userListModel);
    m_proxyModel->setSortRole(KyUserListModel::UserRoleRole);
    m_proxyModel->setDynamicSortFilter(true);
    // Dynamic sorting acts only once a sort column is set, so this call is what puts the rows in
    // role order and keeps them there.
    m_proxyModel->sort(0, Qt::AscendingOrder);
}

KySignalHandlePrivate::~KySignalHandlePrivate()
{
    // The callbacks capture this, so they are taken off before the client shuts down. The models
    // go last, since an inbound handler may still be using them until the client is gone.
    sio::socket::ptr s = m_client->socket(m_nsp);
    s->off_all();
    s->off_error();
    m_client->clear_con_listeners();
    m_client->clear_socket_listeners();
    m_client.reset();
    delete m_proxyModel;
    delete m_userListModel;
}

bool KySignalHandlePrivate::hasResponseReceiver() const
{
    static const QMetaMethod response = QMetaMethod::fromSignal(&KySignalHandle::sigSignalResponse);
    return q_ptr->isSignalConnected(response);
}

void KySignalHandlePrivate::emitRecord(KySignalEventType code, int status, void *record, void (*destroy)(void *))
{
    using Owned = std::unique_ptr<void, void (*)(void *)>;
    // Shared with the queued call: if Qt discards that call, for example because q is destroyed
    // first, the last copy goes and the deleter runs.
    const auto owned = std::make_shared<Owned>(record, destroy);
    KySignalHandle *q = q_ptr;
    QMetaObject::invokeMethod(
        q,
        [this, q, code, status, owned] {
            // Checked at delivery, as the receiver may have disconnected since the call was
            // queued. release() hands the pointer over with the emission; without it the record
            // would be deleted here as well as by the receiver.
            if (hasResponseReceiver())
                emit q->sigSignalResponse(code, QString(), status, owned->release());
        },
        Qt::QueuedConnection);
}

void KySignalHandlePrivate::connectServer()
{
    // Set before bind_event, which looks up the socket by this name, and before any opening, which
    // on_socket_open compares with it.
    m_nsp = KyServerAddress::instance()->nsp.toStdString();
    bind_event();

    const KyUserInfo *info = KyUserInfo::instance();
    const int type = info->loginInfo.userRole + 5;
    std::map<std::string, std::string> query;
    query["classId"] = QString::number(info->courseInfo.roomId).toStdString();
    query["className"] = info->courseInfo.roomName.toStdString();
    query["classType"] = "2";
    query["lessonId"] = QString::number(info->courseInfo.lessonId).toStdString();
    query["live"] = "1";
    query["ppId"] = info->loginInfo.userId.toStdString();
    query["token"] = info->courseInfo.token2.toStdString();
    query["type"] = QString::number(type).toStdString();

    qDebug() << "type:" << type;
    qDebug() << "classId:" << info->courseInfo.roomId;
    qDebug() << "className:" << info->courseInfo.roomName;
    qDebug() << "classType:" << info->courseInfo.courseType;
    qDebug() << "ppId:" << info->loginInfo.userId;
    qDebug() << "lessonId:" << info->courseInfo.lessonId;
    qDebug() << "live:" << 1;

    const QString url = KyServerAddress::instance()->kYsignalUrl + KyServerAddress::instance()->nsp;
    qDebug() << "SocketIO connectServer:" << url;
    m_client->connect(url.toStdString(), query);
}

void KySignalHandlePrivate::bind_event()
{
    using namespace std::placeholders;
    sio::socket::ptr s = m_client->socket(m_nsp);
    s->on_error([this](const sio::message::ptr &message) { on_error(message); });
// KY_BIND(chat_event) binds the event "chat_event" to on_chat_event, so the method's name after
// on_ has to match the server's event name exactly.
#define KY_BIND(name) s->on(#name, std::bind(&KySignalHandlePrivate::on_##name, this, _1, _2, _3, _4))
    KY_BIND(sync_time_event);
    KY_BIND(join_group_event);
    KY_BIND(other_join_group_event);
    KY_BIND(start_lesson_event);
    KY_BIND(pause_lesson_event);
    KY_BIND(recover_lesson_event);
    KY_BIND(stop_lesson_event);
    KY_BIND(open_record_event);
    KY_BIND(stop_record_event);
    KY_BIND(get_group_members_event);
    KY_BIND(exit_group_event);
    KY_BIND(kick_out_event);
    KY_BIND(forbidden_word_event);
    KY_BIND(forbidden_av_event);
    KY_BIND(grant_perm_event);
    KY_BIND(update_transcoding_event);
    KY_BIND(lesson_status_event);
    KY_BIND(set_admin_event);
    KY_BIND(set_speaker_event);
    KY_BIND(set_nickname_event);
    KY_BIND(announcement_event);
    KY_BIND(all_forbidden_word_event);
    KY_BIND(stream_channel_event);
    KY_BIND(whiteboard_init_event);
    KY_BIND(whiteboard_doc_create_event);
    KY_BIND(whiteboard_doc_delete_event);
    KY_BIND(whiteboard_page_event);
    KY_BIND(whiteboard_paint_event);
    KY_BIND(chat_event);
    KY_BIND(receive_message_event);
    KY_BIND(history_whiteboard_event);
    KY_BIND(history_message_event);
    // This event name already begins with on_; the macro would look for on_on_advert_event, so it
    // is bound by hand.
    s->on("on_advert_event", std::bind(&KySignalHandlePrivate::on_advert_event, this, _1, _2, _3, _4));
    KY_BIND(system_event);
    KY_BIND(general_event);
    KY_BIND(repeating_enter_event);
#undef KY_BIND
}

void KySignalHandlePrivate::quit()
{
    // Done before the close, because on_closed leaves waiting messages queued for a later join and
    // they would be left without an outcome.
    failWaitingChats();
    m_client->close();
}

bool KySignalHandlePrivate::isLogin()
{
    return m_isLogin.load();
}

QSortFilterProxyModel *KySignalHandlePrivate::userListModel()
{
    return m_proxyModel;
}

void KySignalHandlePrivate::clearUserList()
{
    m_userListModel->clear();
    forgetMembers();
}

void KySignalHandlePrivate::on_socket_open(const std::string &nsp)
{
    qDebug() << "Signal server connected,nsp:" << QString::fromStdString(nsp) << "m_nsp："
             << QString::fromStdString(m_nsp) << "nsp：" << QString::fromStdString(nsp);
    // Set by the opening of any namespace, while m_roomOpen waits for the room's own. Both come
    // before the signals, so a receiver that answers by joining is not turned away by joinGroup.
    m_isLogin = true;
    if (nsp == m_nsp) {
        m_roomOpen = true;
        // A namespace that opens (again) is not in the room until it joins.
        setRoomJoined(false);
    }
    emit q_ptr->sigSignalResponse(SIGNAL_NSP_CONNECTED, QString::fromStdString(nsp), 0, nullptr);
    if (nsp == m_nsp)
        emit q_ptr->sigSyncTime();
}

void KySignalHandlePrivate::on_open()
{
    qDebug() << "Signal server opened";
    emit q_ptr->sigSignalResponse(SIGNAL_OPEN, QString(), 0, nullptr);
}

void KySignalHandlePrivate::on_closed(const sio::client::close_reason &)
{
    qDebug() << "Signal server closed";
    m_isLogin = false;
    m_roomOpen = false;
    // Only marks the room as left: the waiting messages stay queued, as the client may reconnect
    // and the room be joined again.
    setRoomJoined(false);
    {
        std::lock_guard<std::mutex> lock(m_presenceMutex);
        m_presence.joined = false;
    }
    emit q_ptr->sigSignalResponse(SIGNAL_CLOSE, QString(), 0, nullptr);
}

void KySignalHandlePrivate::on_failed()
{
    qDebug() << "Signal server failed";
    m_isLogin = false;
    m_roomOpen = false;
    // Clears the joined flag too, so setRoomJoined is not needed here.
    failWaitingChats();
    {
        std::lock_guard<std::mutex> lock(m_presenceMutex);
        m_presence.joined = false;
    }
    emit q_ptr->sigSignalResponse(SIGNAL_FAIL, QString(), 0, nullptr);
}

void KySignalHandlePrivate::on_reconnect(unsigned, unsigned)
{
    qDebug() << "Signal server reconnect";
    emit q_ptr->sigSignalResponse(SIGNAL_RECONNECT, QString(), 0, nullptr);
}

void KySignalHandlePrivate::on_error(const sio::message::ptr &)
{
    qDebug() << "Signal server error";
    emit q_ptr->sigSignalResponse(SIGNAL_ERROR, QString(), 0, nullptr);
}
