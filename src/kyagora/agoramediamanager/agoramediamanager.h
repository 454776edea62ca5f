#pragma once

#include <kymediamanager.h>

#include "kyagora_export.h"

class AgoraDeviceManager;

// The media of the Agora line: engine start, channel join and leave, the local
// camera and microphone stream, device and network tests, server recording, audio
// mixing, and the engine's events and frames as KyMediaManager signals.
// GUI thread only.
class KYAGORA_EXPORT AgoraMediaManager : public KyMediaManager
{
    Q_OBJECT
public:
    explicit AgoraMediaManager(QObject *parent = nullptr);
    ~AgoraMediaManager() override;

    void initMedia() override;
    void releaseMedia() override;
    void initOBS() override;
    KyDeviceManager *getDeviceManager() override;
    bool startLoudspeakerTest(const std::string &file, const std::string &device) override;
    void stopLoudspeakerTest() override;
    bool startMicrophoneTest(const std::string &device) override;
    void stopMicrophoneTest() override;
    bool startCameraTest(const std::string &device) override;
    void stopCameraTest() override;
    void startLocalPublish() override;
    void stopPublish() override;
    void stopPlay() override;
    bool isPublishing() override;
    bool isPlaying() override;
    void cameraChanged(const std::string &device, bool enable) override;
    void startRecord() override;
    void stopRecord() override;
    void playAv(const std::string &file, int volume, bool muteMicrophone) override;
    void closeAv() override;
    void pauseAv(bool pause) override;
    void avSeekChanged(int position) override;
    void setAvVolume(int volume) override;
    void startNetworkTest() override;
    void stopNetworkTest() override;

    // Connects the engine holder's current handler, observer and mixing manager;
    // connecting the same objects again adds nothing.
    void initConnects();
    bool setEnableVideo(bool enable, bool muteSend);

    // The engine's quality number as a network state.
    static Global::NetworkState getKyNetworkQuality(int quality);
    // kbit/s to kbyte/s, a small positive rate never shown as 0.
    static long toKiloBytes(int kiloBits);

    // How long after a stop stopFinished() follows.
    static const int kStopFinishedDelayMs = 3500;

protected slots:
    void onJoinChannelSuccess();
    void onUserOffline(uint uid);
    void onRejoinChannelSuccess();
    void onNetworkDisconnect();
    void onLastmileQuality(int quality);
    void onUserMuteVideo(uint uid, bool muted);
    void onFirstRemoteVideoDecoded(uint uid);
    void onNetworkQuality(int quality);
    void onNetworkBitRate(int txKBitRate, int rxKBitRate);
    void onMicrophoneMuteStatusChange(bool bMute);

private:
    // A remote participant's level, passed on under its channel uid.
    void relayUserVolume(uint uid, int volume);

    int m_role = 0;
    bool m_joined = false;
    bool m_ownVideo = false;
    AgoraDeviceManager *m_deviceManager = nullptr;
};
