#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>

#include <global.h>

#include "ctaldevice.h"
#include "ctalmixing.h"
#include "kytal_export.h"

namespace TalMediaSdk {
class IRtcCapture;
class IRtcRoom;
}

class CTALMediaCallBack;
class KyRtcPlayer;

// The process's one set-up of the line's SDK: the capture and room objects, the
// room membership, the own stream and one player per remote user. The device
// object and the two mixers live here too.
class KYTAL_EXPORT TalMedia : public QObject
{
    Q_OBJECT
public:
    static TalMedia *instance();

    void initSDK();
    void uninitSDK();
    void joinRoom(QString roomId, Global::Role role);
    void LeaveRoom();
    void startPush();
    void stopPush();
    void startPlay(QString userId, const char *streamId);
    void stopPlay(QString userId);
    void stopAllPlay();

    // The application keys of the two environments (settings group "tal").
    static QString applicationKey(bool testEnvironment);
    // The own stream id for a room and user id: kaiyo_<room>_<user>.
    static QString streamIdFor(const QString &roomId, const QString &userId);
    // The number of remote players (for inspection).
    int playerCount();
    // The room and own user id of the last join; the SDK's threads read them while a
    // re-join may change them.
    QString currentRoomId();
    QString currentUserId();

public slots:
    void onJoinRoomSuccess();

public:
    TalMediaSdk::IRtcCapture *capture = nullptr;
    CTALDevice device;
    std::atomic<bool> joined{ false };
    CTALMixing accompanimentMixer;
    CTALMixing testSoundMixer;
    int ownRole = Global::Assistant;
    bool sdkInitialized = false;
    QString logFolder;
    TalMediaSdk::IRtcRoom *room = nullptr;
    CTALMediaCallBack *callback = nullptr;
    QList<KyRtcPlayer *> players;
    QString roomId;    // guarded by idLock
    QString ownUserId; // guarded by idLock
    QMutex idLock;
    QMutex playerLock;

private:
    TalMedia();
    ~TalMedia() override;
    Q_DISABLE_COPY(TalMedia)
};
