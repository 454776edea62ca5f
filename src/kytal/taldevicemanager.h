#pragma once

#include <kydevicemanager.h>

#include "kytal_export.h"

class CTALDevice;

// The devices of line 3. Construction restores the last choice from the video
// settings (group "device") and raises volumes that are too low.
class KYTAL_EXPORT TalDeviceManager : public KyDeviceManager
{
    Q_OBJECT
public:
    TalDeviceManager();
    ~TalDeviceManager() override;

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

private:
    void initDevice();
    CTALDevice &device();
};
