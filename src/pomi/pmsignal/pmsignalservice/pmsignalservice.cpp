/*
 * Runs a room session on the shared pomi SDK and turns the SDK's callbacks into Qt signals on the
 * service's own thread. PmSignalService forwards its calls to PmSignalServicePrivate, which
 * registers itself as a listener; callbacks that concern the application queue a handle slot, and
 * that slot updates the user list model and emits on the service. Joining stores the current user
 * id in the model first, because later handlers compare against it to recognise the own user.
 * Shutdown is a stepwise sequence driven by a timer: wait for a pending snapshot removal, leave
 * the room, log out.
 */
#include "pmsignalservice.h"
#include "pmsignalservice_p.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QSortFilterProxyModel>
#include <QSysInfo>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

// Searched for inside the SDK's log lines by onLogRecv, whose match is the one trigger for
// logoutSucceeded here. It has to stay identical to the SDK's wording, character for character.
const char kStopServiceText[] = "StopService msg:signal is delete rtc rtc";

// The byte count is passed along, so a zero byte inside the text does not cut it short.
QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::string toUtf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

// ---------------------------------------------------------------------------

RemoveSnapshotListener::RemoveSnapshotListener(std::atomic<bool> *done, QObject *parent)
    : QObject(parent), m_done(done)
{
}

// Success and failure both set the flag, because destroy() waits for an answer of either kind and
// not for a successful removal.
void RemoveSnapshotListener::onSuccess()
{
    qDebug().noquote() << QStringLiteral("<><>%1: removeSnapshotSuccess").arg(m_name);
    *m_done = true;
    emit removeSnapshotSucceeded();
}

void RemoveSnapshotListener::onError()
{
    qDebug().noquote() << QStringLiteral("<><>%1: removeSnapshotError").arg(m_name);
    *m_done = true;
    emit removeSnapshotFailed();
}

// ---------------------------------------------------------------------------

PmSignalServicePrivate::PmSignalServicePrivate(PmSignalService *owner)
    : QObject(nullptr),
      service(owner),
      signalSdk(pomi::PmSignalSdk::getInstance()),
      removeSnapshotListener(nullptr),
      listModel(nullptr),
      proxyModel(nullptr),
      destroying(false),
      rpcDone(true),
      leaveRoomDone(true),
      destroyStep(0),
      destroyTicks(0),
      selfConnected(0),
      destroyTimer(nullptr)
{
    // The queued calls below carry these types; they are known before the first
    // callback can arrive.
    qRegisterMetaType<pomi::User>("User");
    // Queued calls look up argument types by name at run time, so the name here, the one in Q_ARG
    // and the one in the slot's declaration must agree.
    qRegisterMetaType<PomiRpcMap>("PomiRpcMap");

    removeSnapshotListener = new RemoveSnapshotListener(&rpcDone, this);
    // From here on callbacks may arrive although the models do not exist yet. That works because
    // they only queue their model work, which runs once this thread is back in its event loop.
    signalSdk->addRpcListener(this);
    signalSdk->addConnectListener(this);
    signalSdk->addUserListener(this);
    signalSdk->addLogListener(this);

    // The models and the timer have no parent, so the destructor deletes them by hand.
    listModel = new PmUserListModel(nullptr);
    proxyModel = new QSortFilterProxyModel(nullptr);
    proxyModel->setSourceModel(listModel);
    // Rows are ordered by role number, so a teacher (1) comes before a student (2). The call to
    // sort() is what switches sorting on; the source model itself stays in order of arrival.
    proxyModel->setSortRole(KyUserListModel::UserRoleRole);
    proxyModel->sort(0, Qt::AscendingOrder);

    destroyTimer = new QTimer(nullptr);
    destroyTimer->setInterval(100);
    destroyTimer->setSingleShot(false);

    // The listener emits on the SDK's thread while the service lives on this one, so the default
    // connection type queues the signal over. A direct connection would run the receivers on the
    // SDK's thread.
    connect(removeSnapshotListener, &RemoveSnapshotListener::removeSnapshotSucceeded, service,
            &KySignalService::removeSnapshotSucceeded);
    connect(removeSnapshotListener, &RemoveSnapshotListener::removeSnapshotFailed, service,
            &KySignalService::removeSnapshotFailed);
    connect(destroyTimer, &QTimer::timeout, this, &PmSignalServicePrivate::onDestroyTimeout);
}

// Listeners are taken out first so that no new callback reaches a half-destroyed object; calls
// already queued are discarded by Qt along with their receiver. A destroy() still in progress ends
// with its timer, so wait until isDestorying() is false if the room is to be left and logged out
// in order.
PmSignalServicePrivate::~PmSignalServicePrivate()
{
    signalSdk->removeRpcListener(this);
    signalSdk->removeConnectListener(this);
    signalSdk->removeUserListener(this);
    signalSdk->removeLogListener(this);
    // A removal still waiting for its answer must not reach the deleted listener.
    signalSdk->removeReceiptListener(removeSnapshotListener);
    // The proxy goes before the source model it refers to.
    delete proxyModel;
    delete listModel;
    delete destroyTimer;
}

QString PmSignalServicePrivate::logUserId() const
{
    QMutexLocker lock(&m_logIdMutex);
    return m_logUserId;
}

// Fills one record that serves as both login and user id, then joins.
void PmSignalServicePrivate::joinRoom(const QString &first, const QString &second, const QString &userId,
                                      const QString &nickName, int role)
{
    pomi::User user;
    user.setRole(role);
    user.setUserNickName(toUtf8(nickName));
    user.setLoginId(toUtf8(userId));
    user.setUserId(toUtf8(userId));
    user.setOs(toUtf8(QStringLiteral("mac") + QSysInfo::productVersion()));
    // Set before the SDK is asked to join, so that the first user arriving can already be told
    // apart from the own one. The guarded copy below serves log lines written on the SDK's thread.
    listModel->setCurrentUserId(toUtf8(userId));
    {
        QMutexLocker lock(&m_logIdMutex);
        m_logUserId = userId;
    }
    signalSdk->setRole(role);
    signalSdk->joinRoom(user, toUtf8(first), toUtf8(second), nullptr);
}

void PmSignalServicePrivate::sendBroadcastRpc(int type, const QString &message, const QString &text)
{
    // An empty text selects the SDK overload without a text argument, so receivers are sent the
    // message alone and not an additional empty string.
    if (!text.isEmpty())
        signalSdk->sendBroadcastRpc(toUtf8(message), toUtf8(text), int64_t(type), 0, nullptr);
    else
        signalSdk->sendBroadcastRpc(toUtf8(message), int64_t(type), 0, nullptr);
}

void PmSignalServicePrivate::removeSnapshot(const QString &key)
{
    // Cleared before the request goes out: the answer comes on another thread and could arrive
    // before removeSnapshot returns. Clearing afterwards could overwrite that answer and make
    // destroy() wait its full limit.
    rpcDone = false;
    signalSdk->removeSnapshot(toUtf8(key), removeSnapshotListener);
}

// Starts the shutdown and returns without blocking. With nothing to wait for, it logs out within
// this call and destroying is false again on return; otherwise onDestroyTimeout carries on from
// the step stored here. Repeated calls during a running shutdown are ignored.
void PmSignalServicePrivate::destroy()
{
    if (destroying) {
        qDebug() << "PmSignal isDestorying";
        return;
    }
    qDebug() << "PmSignal destroy begin";
    destroying = true;
    destroyTimer->stop();
    destroyStep = 0;
    destroyTicks = 0;
    // A snapshot removal is unanswered: stay in step 0 and let the timer watch rpcDone.
    if (!rpcDone) {
        destroyTimer->start();
        return;
    }
    destroyStep = 1;
    if (signalSdk->isJoinedRoom()) {
        qDebug() << "PmSignal LeaveRoom begin 1";
        // Cleared before leaveRoom, since handleLeaveRoomResult sets it again and the timer reads
        // it as the sign to go on.
        leaveRoomDone = false;
        signalSdk->leaveRoom(nullptr);
        destroyTimer->start();
        return;
    }
    destroyStep = 2;
    signalSdk->logout();
    destroying = false;
    qDebug() << "PmSignal destroy end";
}

// Runs every 100 ms during a shutdown. The steps are separate ifs and not a switch, so one tick
// can pass through several of them when there is nothing left to wait for. If neither answer
// comes, the limits add up to 31 + 21 ticks, about 5.2 seconds, before logout.
void PmSignalServicePrivate::onDestroyTimeout()
{
    ++destroyTicks;
    if (destroyStep == 0) {
        // Ticks 1 to 30 wait while the removal is unanswered; tick 31 gives 31 - 1 = 30, which is
        // above 29, and moves on after about 3.1 seconds.
        if (!rpcDone && destroyTicks - 1 <= 29)
            return;
        qDebug() << "PmSignal waitRpc end:" << destroyTicks;
        destroyStep = 1;
        destroyTicks = 0;
        // Presumed done, so that without a joined room step 1 lets this same tick through to
        // logout.
        leaveRoomDone = true;
        if (signalSdk->isJoinedRoom()) {
            qDebug() << "PmSignal LeaveRoom begin 2";
            leaveRoomDone = false;
            signalSdk->leaveRoom(nullptr);
        }
    }
    if (destroyStep == 1) {
        // Waits for at most 20 ticks and goes on at the 21st, about 2.1 seconds, even if no leave
        // result has come. Coming straight from step 0 the counter is 0, so the wait starts
        // afresh.
        if (!leaveRoomDone && destroyTicks < 21)
            return;
        qDebug() << "PmSignal LeaveRoom end:" << destroyTicks;
        destroyStep = 2;
        destroyTicks = 0;
    }
    if (destroyStep == 2) {
        // Step 3 matches none of the conditions above; the next destroy() sets the step back.
        destroyStep = 3;
        destroyTimer->stop();
        signalSdk->logout();
        destroying = false;
        qDebug() << "PmSignal Destroy end:" << destroyTicks;
    }
}

// --- SDK callbacks, on the SDK's thread --------------------------------------

void PmSignalServicePrivate::onRpcReceive(const pomi::Rpc &rpc)
{
    // Drops broadcasts sent from this session, so rpcReceive reports only what other sessions
    // sent.
    if (rpc.getSend_session_id() == signalSdk->getSelfSessionId())
        return;
    QMetaObject::invokeMethod(this, "handleRpcReceive", Qt::QueuedConnection, Q_ARG(int, rpc.getType()),
                              Q_ARG(QString, fromUtf8(rpc.getUser().userNickName())),
                              Q_ARG(QString, fromUtf8(rpc.getMessage())));
}

void PmSignalServicePrivate::onSnapshotReceive(const pomi::RpcMap &snapshot)
{
    // The map is copied before queuing because the reference belongs to the callback, while the
    // slot runs later on another thread.
    QMetaObject::invokeMethod(this, "handleSnapshotReceive", Qt::QueuedConnection,
                              Q_ARG(PomiRpcMap, PomiRpcMap(snapshot)));
}

void PmSignalServicePrivate::onSessionDisconnected()
{
    QMetaObject::invokeMethod(this, "handleSessionDisconnected", Qt::QueuedConnection);
}

void PmSignalServicePrivate::onSessionConnected()
{
    QMetaObject::invokeMethod(this, "handleSessionConnected", Qt::QueuedConnection);
}

void PmSignalServicePrivate::onSessionOff()
{
    QMetaObject::invokeMethod(this, "handleSessionOff", Qt::QueuedConnection);
}

void PmSignalServicePrivate::onUserOut(const pomi::User &user)
{
    // The type is written as User, as in the slot's declaration; the call is resolved by that text
    // at run time, so pomi::User would not find the slot.
    QMetaObject::invokeMethod(this, "handleUserOut", Qt::QueuedConnection, Q_ARG(User, user));
}

void PmSignalServicePrivate::onUserDisconnect(const pomi::User &user)
{
    QMetaObject::invokeMethod(this, "handleUserDisconnect", Qt::QueuedConnection, Q_ARG(User, user));
}

void PmSignalServicePrivate::onUserIn(const pomi::User &user)
{
    QMetaObject::invokeMethod(this, "handleUserIn", Qt::QueuedConnection, Q_ARG(User, user));
}

void PmSignalServicePrivate::onUserChanged(const pomi::User &oldUser, const pomi::User &newUser)
{
    QMetaObject::invokeMethod(this, "handleUserChanged", Qt::QueuedConnection, Q_ARG(User, oldUser),
                              Q_ARG(User, newUser));
}

void PmSignalServicePrivate::onSelfDisconnect()
{
    QMetaObject::invokeMethod(this, "handleSelfDisconnect", Qt::QueuedConnection);
}

void PmSignalServicePrivate::onSelfConnect()
{
    // Arms the disconnect notice that selfDisconnectReaction uses up. It is written on the SDK's
    // thread and cleared on the owner's, hence the atomic.
    selfConnected = 1;
    QMetaObject::invokeMethod(this, "handleSelfConnect", Qt::QueuedConnection);
}

// A good login result arms the disconnect notice as well; a failed one leaves the flag as it was.
// Either way the result reaches the application as joinRoomResult.
void PmSignalServicePrivate::onLoginResult(bool ok, const std::string &error)
{
    if (ok)
        selfConnected = 1;
    QMetaObject::invokeMethod(this, "handleJoinRoomResult", Qt::QueuedConnection, Q_ARG(bool, ok),
                              Q_ARG(QString, fromUtf8(error)));
}

void PmSignalServicePrivate::onLoginEnd()
{
    qDebug().noquote() << QStringLiteral("<><>%1: onLoginEnd").arg(logUserId());
}

void PmSignalServicePrivate::onLogin()
{
    qDebug().noquote() << QStringLiteral("<><>%1: onLogin").arg(logUserId());
}

void PmSignalServicePrivate::onLeaveRoomResult(bool ok)
{
    QMetaObject::invokeMethod(this, "handleLeaveRoomResult", Qt::QueuedConnection, Q_ARG(bool, ok));
}

void PmSignalServicePrivate::onLoginConnect()
{
    qDebug().noquote() << QStringLiteral("<><>%1: onLoginConnect").arg(logUserId());
}

void PmSignalServicePrivate::onLogRecv(const pomi::Log &log)
{
    // A stopped service is recognised from the SDK's own log output, by substring, so text before
    // or after the phrase does not matter.
    if (log.getLog().find(kStopServiceText) != std::string::npos)
        QMetaObject::invokeMethod(this, "handleLogout", Qt::QueuedConnection);
}

// --- On the owning thread -----------------------------------------------------

void PmSignalServicePrivate::handleRpcReceive(int type, QString nickName, QString message)
{
    emit service->rpcReceive(type, nickName, message);
}

// Looks for the "startclass" entry and emits startClass from its JSON. An entry that is not a JSON
// object or has no stat_time is skipped without a signal; a stat_time that is not a string comes
// through as empty text.
void PmSignalServicePrivate::handleSnapshotReceive(PomiRpcMap snapshot)
{
    for (const auto &entry : snapshot) {
        if (entry.first != "startclass")
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(entry.second.getMessage()));
        if (!document.isObject())
            continue;
        const QJsonObject object = document.object();
        if (!object.contains(QStringLiteral("stat_time")))
            continue;
        const QString startTime = object.value(QStringLiteral("stat_time")).toString();
        int line = 1;
        const QJsonValue lineValue = object.value(QStringLiteral("vendor_line"));
        if (lineValue.isDouble()) {
            const double v = lineValue.toDouble();
            if (std::floor(v) == v && v >= double(INT_MIN) && v <= double(INT_MAX))
                line = int(v);
        }
        emit service->startClass(entry.second.getType(), startTime, line);
    }
}

// A session switched off by the SDK is reported to the application as a login conflict.
void PmSignalServicePrivate::handleSessionOff()
{
    qDebug().noquote() << QStringLiteral("<><>%1: onSessionOff").arg(QString::fromStdString(listModel->currentUserId()));
    emit service->loginConflict();
}

void PmSignalServicePrivate::handleSessionConnected()
{
    qDebug().noquote() << QStringLiteral("<><>%1: onSessionConnected").arg(QString::fromStdString(listModel->currentUserId()));
    emit service->sessionConnected();
}

// Only logged; the application learns of a lost connection through selfSignalDisconnect.
void PmSignalServicePrivate::handleSessionDisconnected()
{
    qDebug().noquote() << QStringLiteral("<><>%1: onSessionDisconnected").arg(QString::fromStdString(listModel->currentUserId()));
}

void PmSignalServicePrivate::handleJoinRoomResult(bool success, QString error)
{
    emit service->joinRoomResult(success, error);
}

// Ends the wait in step 1 of a shutdown, whatever the result. The user list is emptied after a
// failed leave too, so callers must not expect the participants to be still there.
void PmSignalServicePrivate::handleLeaveRoomResult(bool result)
{
    qDebug() << "PmSignalService LeaveRoomResult" << (result ? "true" : "false");
    leaveRoomDone = true;
    if (result)
        listModel->removeUserById(listModel->currentUserId());
    listModel->clear();
    emit service->PmSignalService::leaveRoomResult(result);
    // Callers holding the interface hear the answer as well (a connection is made
    // to one of the two signals, so each hears it once).
    emit service->KySignalService::leaveRoomResult(result);
}

// The model's signal is connected to its own slot on this same thread, so the row is already gone
// when the emit returns.
void PmSignalServicePrivate::handleUserDisconnect(User user)
{
    qDebug().noquote() << QStringLiteral("<><>%1: onUserDisconnect").arg(QString::fromStdString(user.userId()));
    emit listModel->removeUser(user);
    if (user.userId() == listModel->currentUserId())
        selfDisconnectReaction();
}

void PmSignalServicePrivate::handleUserOut(User user)
{
    qDebug().noquote() << fromUtf8(user.userNickName()) << "Leaves.";
    emit listModel->removeUser(user);
}

// The model ignores an id it already holds, but otherUserIn is emitted for each arrival of another
// user, repeated ones included.
void PmSignalServicePrivate::handleUserIn(User user)
{
    emit listModel->addUser(user);
    if (user.userId() != listModel->currentUserId())
        emit service->otherUserIn(fromUtf8(user.userNickName()));
}

void PmSignalServicePrivate::handleUserChanged(User oldUser, User user)
{
    emit listModel->changeUser(oldUser, user);
}

void PmSignalServicePrivate::handleSelfDisconnect()
{
    qDebug().noquote() << QStringLiteral("<><>%1: onSelfDisconnect").arg(QString::fromStdString(listModel->currentUserId()));
    selfDisconnectReaction();
}

void PmSignalServicePrivate::handleSelfConnect()
{
    qDebug().noquote() << QStringLiteral("<><>%1: onSelfConnect").arg(QString::fromStdString(listModel->currentUserId()));
    emit service->selfSignalConnect();
}

void PmSignalServicePrivate::handleLogout()
{
    qDebug().noquote() << QStringLiteral("<><>%1: logoutSucceeded").arg(QString::fromStdString(listModel->currentUserId()));
    emit service->logoutSucceeded();
}

// One loss can be reported twice, by handleSelfDisconnect and by handleUserDisconnect with the own
// id. Exchanging 1 for 0 lets the first caller through and turns back the second, until a connect
// or a good login result sets the flag again.
void PmSignalServicePrivate::selfDisconnectReaction()
{
    int expected = 1;
    if (!selfConnected.compare_exchange_strong(expected, 0))
        return;
    emit listModel->removeAllExceptCurrentUser();
    emit service->selfSignalDisconnect();
}

// ---------------------------------------------------------------------------

PmSignalService::PmSignalService(QObject *parent)
    : KySignalService(parent), d(new PmSignalServicePrivate(this))
{
}

// The private object has no parent, so it is deleted here, while the service it points back to
// still exists.
PmSignalService::~PmSignalService()
{
    delete d;
}

// Returns the sorted proxy, not the source model, so row numbers differ from those inside
// PmUserListModel. The service keeps ownership, and the pointer dies with it.
QAbstractItemModel *PmSignalService::userListModel()
{
    return d->proxyModel;
}

void PmSignalService::login(const QString &id)
{
    qDebug() << "Login with Id: " << id;
    d->signalSdk->login(toUtf8(id), nullptr, std::string());
}

bool PmSignalService::isLogin()
{
    return d->signalSdk->isLogin();
}

bool PmSignalService::isJoinedRoom()
{
    return d->signalSdk->isJoinedRoom();
}

void PmSignalService::logout()
{
    qDebug() << "logging out.....";
    d->signalSdk->logout();
}

void PmSignalService::joinRoom(const QString &first, const QString &second, const QString &userId,
                               const QString &nickName, int role)
{
    // The second text may be the room's access token: it stays out of the log.
    qDebug() << "Join room: " << first << (second.isEmpty() ? "" : "(token)") << userId << nickName;
    d->joinRoom(first, second, userId, nickName, role);
}

// Only sends the request; the outcome comes later as leaveRoomResult, and the user list is emptied
// at that point.
void PmSignalService::leaveRoom()
{
    qDebug() << "leaving room.....";
    d->signalSdk->leaveRoom(nullptr);
}

void PmSignalService::sendBroadcastRpc(int type, const QString &message, const QString &text)
{
    d->sendBroadcastRpc(type, message, text);
}

void PmSignalService::removeSnapshot(const QString &key)
{
    d->removeSnapshot(key);
}

void PmSignalService::getSelfProfile(int &role, QString &nickName, QString &sessionId)
{
    role = d->signalSdk->getSelfRole();
    nickName = fromUtf8(d->signalSdk->getSelfUser().userNickName());
    sessionId = fromUtf8(d->signalSdk->getSelfSessionId());
}

void PmSignalService::reconnectTcp()
{
    d->signalSdk->reconnectTcp();
}

void PmSignalService::destroy()
{
    d->destroy();
}

// False before a shutdown and again after it, so it tells that one is running, not that one has
// taken place.
bool PmSignalService::isDestorying()
{
    return d->destroying;
}

// Empties only the local list; the room stays joined, and users arriving later are added as usual.
void PmSignalService::clearUserList()
{
    d->listModel->clear();
}
