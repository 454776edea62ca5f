/*
 * Defines what the client needs from a signaling connection, independent of who provides it.
 * Commands such as login, joinRoom and removeSnapshot return nothing; their outcome has its own
 * signals, for example loginSucceeded and loginFailed. State can also be asked for directly, and
 * the user list is exposed as an item model property.
 */
#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QString>

#include "kycore_export.h"

// A room signaling service: login, rooms, room broadcasts, snapshots, user list.
class KYCORE_EXPORT KySignalService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *userListModel READ userListModel NOTIFY userListModelChanged)
public:
    explicit KySignalService(QObject *parent = nullptr);
    ~KySignalService() override;

    virtual QAbstractItemModel *userListModel() = 0;
    virtual void login(const QString &token) = 0;
    virtual bool isLogin() = 0;
    virtual bool isJoinedRoom() = 0;
    virtual void logout() = 0;
    virtual void joinRoom(const QString &roomId, const QString &userId, const QString &nickName,
                          const QString &extra, int role) = 0;
    virtual void leaveRoom() = 0;
    virtual void sendBroadcastRpc(int type, const QString &nickName, const QString &message) = 0;
    virtual void removeSnapshot(const QString &snapshot) = 0;
    // Returns three values through its references, so the caller passes variables of its own to be
    // filled.
    virtual void getSelfProfile(int &role, QString &userId, QString &nickName) = 0;
    virtual void reconnectTcp() = 0;
    virtual void destroy() = 0;
    virtual bool isDestorying() = 0;
    virtual void clearUserList() = 0;

signals:
    void loginSucceeded();
    void loginFailed();
    void loginConflict();
    void sessionConnected();
    void sessionDisconnected();
    void sendSnapshotSucceeded();
    void sendSnapshotFailed();
    void rpcReceive(int type, const QString &nickName, const QString &message);
    void startClass(int type, const QString &startTime, int nCurLine);
    void joinRoomResult(bool success, const QString &error);
    void otherUserIn(const QString &userNickName);
    void selfSignalConnect();
    void selfSignalDisconnect();
    void leaveRoomResult(bool result);
    void logoutSucceeded();
    void removeSnapshotSucceeded();
    void removeSnapshotFailed();
    // The notifier of the userListModel property: QML bindings read the model pointer again only
    // when this is emitted, so replacing the model requires it.
    void userListModelChanged();
};

// Lets the pointer be held in a QVariant and is the basis for the registration by name in the
// source file.
Q_DECLARE_METATYPE(QAbstractItemModel *)
