#pragma once

#include <QList>
#include <QObject>
#include <string>

#include <kydeviceinfo.h>
#include <talrtc.h>

#include "kytal_export.h"

// The line's device choice: enumeration through the SDK, the selected device of
// each kind, volumes and the camera. Also the SDK's device-state callback.
class KYTAL_EXPORT CTALDevice : public QObject, public TalMediaSdk::ITalDeviceStateCallback
{
public:
    enum Attribute {
        Name = 0,
        UniqueId = 1,
    };
    using DeviceType = KyDeviceInfo::DeviceType;

    CTALDevice();
    ~CTALDevice() override;

    QList<KyDeviceInfo> getDeviceList(DeviceType type);
    KyDeviceInfo getDefaultDevice(DeviceType type);
    std::string getDeviceIdByName(DeviceType type, const std::string &name);
    std::string getCurDevice(DeviceType type, int attribute);
    bool setCurDevice(DeviceType type, const std::string &id, int attribute);
    void setSpeakerVolume(int volume);
    void setMicVolume(int volume);
    int getSpeakerVolume();
    int getMicVolume();
    int getSystemVolume();
    void setSystemVolume(bool mute, int volume);
    void setMixingVolume(int volume);
    void setCameraEnable(bool enable);
    void setMicrophoneMuteOnStreaming(bool mute);
    void startMicTest();
    void stopMicTest();

    // ITalDeviceStateCallback (SDK thread)
    void OnMediaDeviceStateChanged(TalMediaSdk::DeviceInfo *device, TalMediaSdk::DeviceState state) override;
    void OnAudioVolumeChanged(const char *deviceId, VolumeType type, int volume, bool muted) override;

    // The text fields of an SDK device record, read no further than the field.
    static std::string uniqueIdOf(const TalMediaSdk::DeviceInfo &info);
    static std::string nameOf(const TalMediaSdk::DeviceInfo &info);

private:
    int countOf(DeviceType type);
    bool query(DeviceType type, int index, TalMediaSdk::DeviceInfo &info);

    KyDeviceInfo m_loudspeaker;
    KyDeviceInfo m_microphone;
    KyDeviceInfo m_camera;
};
