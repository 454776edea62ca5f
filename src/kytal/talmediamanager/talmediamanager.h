/*
 * Declares the KyMediaManager implementation that callers use through the base interface. The
 * public overrides carry requests down to the SDK holder, while the protected slots receive
 * reports from the signal hub and the device manager. initMedia must come before the requests that
 * need a device manager, and releaseMedia before the object is deleted.
 */
#pragma once

#include <kymediamanager.h>

#include "kytal_export.h"

// A forward declaration is enough for the pointer member; the destructor is defined in the source
// file, where the full type needed by delete is known.
class TalDeviceManager;

// The media of line 3 over the SDK holder; re-emits the signal hub's reports as
// its own signals on the GUI thread.
class KYTAL_EXPORT TalMediaManager : public KyMediaManager
{
    Q_OBJECT
public:
    TalMediaManager();
    ~TalMediaManager() override;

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
    // The enable argument is ignored; the device name alone decides, with "-1" meaning off.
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

protected slots:
    void onPublishStart();
    void onMicrophoneMuteStatusChange(bool bMute);
    void onRestorePlayoutVolume();
    void onRestoreAudioInVolume();

private:
    void initConnects();
    // A remote participant's level, passed on under its role number.
    void relayUserVolume(const QString &userId, int volume);

    // Owned. Null until initMedia, and kept through releaseMedia.
    TalDeviceManager *m_deviceManager = nullptr;
};
