#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <agorartcengine.h>

#include "kyagora_export.h"

// The engine's events, called on its notification thread, as Qt signals. Lives in
// the thread that created it, so connected receivers there get them queued.
class KYAGORA_EXPORT AgoraMediaEventHandler : public QObject, public agora::rtc::IRtcEngineEventHandler
{
    Q_OBJECT
public:
    explicit AgoraMediaEventHandler(QObject *parent = nullptr);
    ~AgoraMediaEventHandler() override;

    // Only these SDK error codes reach the classroom.
    static bool isReportedError(int code);
    // A speaker volume 0..255 on the 0..32767 scale.
    static int levelOf(unsigned int volume);

    void onJoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed) override;
    void onUserOffline(agora::rtc::uid_t uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason) override;
    void onError(int err, const char *msg) override;
    void onLeaveChannel(const agora::rtc::RtcStats &stats) override;
    void onConnectionStateChanged(agora::rtc::CONNECTION_STATE_TYPE state,
                                  agora::rtc::CONNECTION_CHANGED_REASON_TYPE reason) override;
    void onRejoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed) override;
    void onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo *speakers, unsigned int speakerNumber,
                                 int totalVolume) override;
    void onLastmileQuality(int quality) override;
    void onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) override;
    void onVideoDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) override;
    void onUserMuteVideo(agora::rtc::uid_t uid, bool muted) override;
    void onFirstRemoteVideoDecoded(agora::rtc::uid_t uid, int width, int height, int elapsed) override;
    void onNetworkQuality(agora::rtc::uid_t uid, int txQuality, int rxQuality) override;
    void onRtcStats(const agora::rtc::RtcStats &stats) override;

signals:
    void joinChannelSuccess();
    void userOffline(uint uid);
    void error(QString title, QString mess, int type);
    void rejoinChannelSuccess();
    void networkDisconnect();
    void localRecordAudioVolumeChanged(int volume);
    void localRecordAudioVolumeListChanged(QList<int> volumes, int maxVolume = 32768);
    void remotePlayAudioVolumeChanged(int volume);
    void lastmileQuality(int quality);
    void userMuteVideo(uint uid, bool muted);
    void firstRemoteVideoDecoded(uint uid);
    void networkQuality(int txQuality);
    void networkBitRate(int txKBitRate, int rxKBitRate);
    void deviceStateChanged(QString deviceId, int deviceType, int deviceState);
    // One remote participant's own level, every fourth remote report; 0 once it is
    // no longer heard.
    void remoteUserAudioVolumeChanged(uint uid, int volume);

private:
    // Notification thread only.
    QList<int> m_volumeList;
    int m_localPeak = 0;
    int m_localCount = 0;
    int m_remotePeak = 0;
    int m_remoteCount = 0;
    // In a channel a report for uid 1 is the teacher; outside one it is the
    // loudspeaker test.
    bool m_inChannel = false;
    // Peak per remote participant since the last emission.
    QMap<uint, int> m_userPeaks;
    // Local reports since the last remote one: when every remote participant has
    // gone quiet the engine stops the remote reports.
    int m_localSinceRemote = 0;

    void silenceRemotes();
};
