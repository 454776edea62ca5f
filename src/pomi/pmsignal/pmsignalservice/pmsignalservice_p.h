/*
 * Holds the state and the SDK listeners behind PmSignalService. Control crosses threads in one
 * direction: the on callbacks run on the SDK's thread and queue the handle slots, which run on the
 * owner's thread and may touch the models. The shutdown fields form a small state machine that
 * destroy() starts and onDestroyTimeout advances. Members used from both sides must be atomic or
 * guarded by the mutex.
 */
#pragma once

#include <atomic>
#include <map>
#include <string>

#include <QMutex>
#include <QObject>
#include <QString>

#include "pmsignalsdk.h"
#include "pmuserlistmodel.h"

class PmSignalService;
class QSortFilterProxyModel;
class QTimer;

typedef std::map<std::string, pomi::Rpc> PomiRpcMap;
// Lets the map travel as an argument of a queued call; it is also registered by name in the
// constructor below.
Q_DECLARE_METATYPE(PomiRpcMap)

// Receipt of a snapshot removal; its signals are emitted on the SDK's thread.
class RemoveSnapshotListener : public QObject, public pomi::ReceiptListener
{
    Q_OBJECT
public:
    RemoveSnapshotListener(std::atomic<bool> *done, QObject *parent);

    using pomi::ReceiptListener::onError;
    using pomi::ReceiptListener::onSuccess;
    void onSuccess() override;
    void onError() override;

signals:
    void removeSnapshotSucceeded();
    void removeSnapshotFailed();

private:
    QString m_name;
    // Points at the owner's rpcDone and is not owned here, so the owner must outlive the last
    // answer.
    std::atomic<bool> *m_done;
};

class PmSignalServicePrivate : public QObject,
                               public pomi::RpcListener,
                               public pomi::ConnectListener,
                               public pomi::UserListener,
                               public pomi::LogListener
{
    Q_OBJECT
public:
    explicit PmSignalServicePrivate(PmSignalService *owner);
    ~PmSignalServicePrivate() override;

    PmSignalService *service;
    pomi::PmSignalSdk *signalSdk;
    // A child of this object and therefore deleted by Qt, unlike the models and the timer below.
    RemoveSnapshotListener *removeSnapshotListener;
    PmUserListModel *listModel;
    QSortFilterProxyModel *proxyModel;
    bool destroying;
    // False only while a snapshot removal is unanswered. The listener sets it on the SDK's thread,
    // hence atomic.
    std::atomic<bool> rpcDone;
    // Needs no atomic: its answer is first queued to the owner's thread, where the timer reads it
    // too.
    bool leaveRoomDone;
    // 0 waits for the snapshot removal, 1 for leaving the room, 2 logs out, 3 is finished.
    int destroyStep;
    // Timer ticks of 100 ms spent in the current step; set back to 0 when a wait ends, so each
    // wait has its own limit.
    int destroyTicks;
    // 1 while a disconnect has yet to be announced, 0 once it has been.
    std::atomic<int> selfConnected;
    QTimer *destroyTimer;

    void joinRoom(const QString &first, const QString &second, const QString &userId,
                  const QString &nickName, int role);
    void sendBroadcastRpc(int type, const QString &message, const QString &text);
    void removeSnapshot(const QString &key);
    void destroy();

    // pomi::RpcListener
    void onRpcReceive(const pomi::Rpc &rpc) override;
    void onSnapshotReceive(const pomi::RpcMap &snapshot) override;
    // pomi::ConnectListener
    void onSessionDisconnected() override;
    void onSessionConnected() override;
    void onSessionOff() override;
    // pomi::UserListener
    void onUserOut(const pomi::User &user) override;
    void onUserDisconnect(const pomi::User &user) override;
    void onUserIn(const pomi::User &user) override;
    void onUserChanged(const pomi::User &oldUser, const pomi::User &newUser) override;
    void onSelfDisconnect() override;
    void onSelfConnect() override;
    void onLoginResult(bool ok, const std::string &error) override;
    void onLoginEnd() override;
    void onLogin() override;
    void onLeaveRoomResult(bool ok) override;
    void onLoginConnect() override;
    // pomi::LogListener
    void onLogRecv(const pomi::Log &log) override;

public slots:
    void handleRpcReceive(int type, QString nickName, QString message);
    void handleSnapshotReceive(PomiRpcMap snapshot);
    void handleSessionOff();
    void handleSessionConnected();
    void handleSessionDisconnected();
    void handleJoinRoomResult(bool success, QString error);
    void handleLeaveRoomResult(bool result);
    void handleUserDisconnect(User user);
    void handleUserOut(User user);
    void handleUserIn(User user);
    void handleUserChanged(User oldUser, User user);
    void handleSelfDisconnect();
    void handleSelfConnect();
    void handleLogout();
    void onDestroyTimeout();

private:
    void selfDisconnectReaction();
    // The current user id for lines written on SDK threads: a copy of the list
    // model's, guarded, since joinRoom may change it while a callback runs.
    QString logUserId() const;

    mutable QMutex m_logIdMutex;
    QString m_logUserId;
};
