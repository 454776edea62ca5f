/*
 * Offers the KySignalService interface on top of the pomi SDK, with all state held in a private
 * object. Requests return at once and their outcomes arrive as signals, so connect before calling
 * and keep an event loop running on the service's thread.
 */
#pragma once

#include "kysignalservice.h"
#include "pomi_export.h"

class PmSignalServicePrivate;

// Room signaling over the in-house SDK. SDK callbacks are handed to the thread
// that constructed the service; every signal is emitted there.
class POMI_EXPORT PmSignalService : public KySignalService
{
    Q_OBJECT
public:
    explicit PmSignalService(QObject *parent = nullptr);
    ~PmSignalService() override;

    QAbstractItemModel *userListModel() override;
    void login(const QString &id) override;
    bool isLogin() override;
    bool isJoinedRoom() override;
    void logout() override;
    void joinRoom(const QString &first, const QString &second, const QString &userId,
                  const QString &nickName, int role) override;
    void leaveRoom() override;
    void sendBroadcastRpc(int type, const QString &message, const QString &text) override;
    void removeSnapshot(const QString &key) override;
    void getSelfProfile(int &role, QString &nickName, QString &sessionId) override;
    void reconnectTcp() override;
    void destroy() override;
    bool isDestorying() override;
    void clearUserList() override;

signals:
    // Hides the KySignalService signal of the same name. They are two separate signals, and a
    // connection reaches only the one it names.
    void leaveRoomResult(bool bResult);

private:
    friend class PmSignalServicePrivate;
    PmSignalServicePrivate *d;
};
