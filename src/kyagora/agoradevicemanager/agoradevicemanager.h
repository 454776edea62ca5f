/*
 * Declares the device manager built on the engine's audio and video interfaces. The public
 * overrides work on the devices and keep the base class informed, while the private helpers deal
 * in the engine's raw volumes.
 */
#pragma once

#include <QList>
#include <string>

#include <kydevicemanager.h>
#include <kydeviceinfo.h>

#include "kyagora_export.h"

namespace agora {
namespace rtc {
// Forward declarations suffice because only pointers are held, which keeps the engine's headers
// away from users of this one.
class IAudioDeviceManager;
class IVideoDeviceManager;
}
}

// The engine's cameras, microphones and loudspeakers: lists, choice, volumes on a
// 0-100 scale (the engine uses 0-255), muting and the device tests. GUI thread only.
class KYAGORA_EXPORT AgoraDeviceManager : public KyDeviceManager
{
    Q_OBJECT
public:
    explicit AgoraDeviceManager(QObject *parent = nullptr);
    ~AgoraDeviceManager() override;

    QList<KyDeviceInfo> getCameraList() override;
    QList<KyDeviceInfo> getMicrophoneList() override;
    QList<KyDeviceInfo> getLoudspeakerList() override;
    std::string getLoudspeaker() override;
    std::string getMicrophone() override;
    std::string getCamera() override;
    void setLoudspeaker(const std::string &id) override;
    void setMicrophone(const std::string &id) override;
    void setCamera(const std::string &id) override;
    void restoreLoudspeakerVolume() override;
    void restoreMicrophoneVolume() override;
    void setLoudspeakerVolume(int volume) override;
    void setMicrophoneVolume(int volume) override;
    void setLoudspeakerMute(bool mute) override;
    void setMicrophoneMute(bool mute) override;

    // Queries the interfaces and applies the saved devices; the constructor calls it, so call
    // close before using it again.
    void create();
    void close();
    void initDevice();
    std::string getCameraIdByName(const std::string &name);
    QList<KyDeviceInfo> getDeviceList(KyDeviceInfo::DeviceType type);
    // Type is 0 for recording and 1 for playback, and volume is on the 0-100 scale.
    void setDeviceVolume(int type, int volume);
    int getDeviceVolume(int type);

    bool startLoudspeakerTest(const std::string &file);
    void stopLoudspeakerTest();
    bool startMicrophoneTest();
    void stopMicrophoneTest();

    // 0-100 to the engine's 0-255 and back, rounding halves upward.
    static int toDeviceVolume(int volume);
    static int fromDeviceVolume(int deviceVolume);

private:
    // These three use the engine's 0-255 scale, unlike the public volume methods.
    int playbackVolume();
    int recordingVolume();
    void setVolumes(int playback, int recording);

    // Each of the three pointers is a reference of its own that close releases, and each may be
    // null.
    agora::rtc::IAudioDeviceManager *m_playback = nullptr;
    agora::rtc::IAudioDeviceManager *m_recording = nullptr;
    agora::rtc::IVideoDeviceManager *m_video = nullptr;
    bool m_loudspeakerTestRunning = false;
    bool m_microphoneTestRunning = false;
    // Set while a microphone test is interrupted by a loudspeaker test and is to continue after
    // it.
    bool m_resumeMicrophoneTest = false;
};
