/*
 * Connects the device interface of KyDeviceManager to the CTALDevice held by the TalMedia
 * singleton, so constructing a manager also creates that singleton. Construction first selects the
 * devices, from the saved settings or a fallback, and then lifts volumes that are too low. The
 * volume setters write to the device and then to the base class, whose stored volume is what
 * unmuting brings back.
 */
#include "taldevicemanager.h"

#include <kyoption.h>

#include "ctaldevice.h"
#include "talmedia.h"

namespace {

std::string videoSetting(const char *key)
{
    return KyOption::videoSettings()->getOption(QStringLiteral("device"), QString::fromLatin1(key)).toString().toStdString();
}

} // namespace

TalDeviceManager::TalDeviceManager()
    : KyDeviceManager(nullptr)
{
    // The devices are chosen before the volumes are restored, so the volume calls follow the final
    // choice. Virtual setters called during construction resolve to the versions of this class.
    initDevice();
    restoreLoudspeakerVolume();
    restoreMicrophoneVolume();
}

TalDeviceManager::~TalDeviceManager() = default;

CTALDevice &TalDeviceManager::device()
{
    return TalMedia::instance()->device;
}

void TalDeviceManager::initDevice()
{
    CTALDevice &dev = device();
    // Both lines write back the value just read, so the levels stay as they are; low ones are
    // raised later by the restore methods.
    dev.setSystemVolume(false, dev.getSystemVolume());
    dev.setMicVolume(dev.getMicVolume());

    // When the saved id is not accepted, the default device is used. The default is not written to
    // the settings here, so the saved device is tried again at the next start. The microphone
    // follows the same rule.
    if (!dev.setCurDevice(KyDeviceInfo::Loudspeaker, videoSetting("loudspeakerid"), CTALDevice::UniqueId))
        setLoudspeaker(dev.getDefaultDevice(KyDeviceInfo::Loudspeaker).deviceUuid());
    if (!dev.setCurDevice(KyDeviceInfo::Microphone, videoSetting("microphoneid"), CTALDevice::UniqueId))
        setMicrophone(dev.getDefaultDevice(KyDeviceInfo::Microphone).deviceUuid());

    // Three attempts in order: the saved id, the id found under the saved camera name, the default
    // camera. Only a match by name is saved, so the next start finds it at the first attempt; the
    // default leaves the saved choice alone.
    if (!dev.setCurDevice(KyDeviceInfo::Camera, videoSetting("cameraid_tal"), CTALDevice::UniqueId)) {
        const std::string byName = dev.getDeviceIdByName(KyDeviceInfo::Camera, videoSetting("cameraname"));
        if (dev.setCurDevice(KyDeviceInfo::Camera, byName, CTALDevice::UniqueId)) {
            KyOption::videoSettings()->setOption(QStringLiteral("device"), QStringLiteral("cameraid_tal"),
                                                 QString::fromStdString(byName));
        } else {
            dev.setCurDevice(KyDeviceInfo::Camera, dev.getDefaultDevice(KyDeviceInfo::Camera).deviceUuid(),
                             CTALDevice::UniqueId);
        }
    }
}

QList<KyDeviceInfo> TalDeviceManager::getCameraList() { return device().getDeviceList(KyDeviceInfo::Camera); }
QList<KyDeviceInfo> TalDeviceManager::getMicrophoneList() { return device().getDeviceList(KyDeviceInfo::Microphone); }
QList<KyDeviceInfo> TalDeviceManager::getLoudspeakerList() { return device().getDeviceList(KyDeviceInfo::Loudspeaker); }

std::string TalDeviceManager::getLoudspeaker() { return device().getCurDevice(KyDeviceInfo::Loudspeaker, CTALDevice::UniqueId); }
std::string TalDeviceManager::getMicrophone() { return device().getCurDevice(KyDeviceInfo::Microphone, CTALDevice::UniqueId); }
std::string TalDeviceManager::getCamera() { return device().getCurDevice(KyDeviceInfo::Camera, CTALDevice::UniqueId); }

void TalDeviceManager::setLoudspeaker(const std::string &id) { device().setCurDevice(KyDeviceInfo::Loudspeaker, id, CTALDevice::UniqueId); }
void TalDeviceManager::setMicrophone(const std::string &id) { device().setCurDevice(KyDeviceInfo::Microphone, id, CTALDevice::UniqueId); }
void TalDeviceManager::setCamera(const std::string &id) { device().setCurDevice(KyDeviceInfo::Camera, id, CTALDevice::UniqueId); }

void TalDeviceManager::restoreLoudspeakerVolume()
{
    CTALDevice &dev = device();
    // The system volume is separate from the speaker volume below and is checked on its own: 5
    // becomes 20, 6 stays.
    if (dev.getSystemVolume() <= 5)
        dev.setSystemVolume(false, 20);
    int volume = dev.getSpeakerVolume();
    // A level of 5 or a muted speaker gives 20; an unmuted level of 6 is kept.
    if (volume < 6 || loudspeakerMute())
        volume = 20;
    setLoudspeakerVolume(volume);
    // The volume is at least 6 here, so the device is already audible. The qualified call changes
    // only the base class state and does not write to the device again.
    KyDeviceManager::setLoudspeakerMute(false);
}

void TalDeviceManager::restoreMicrophoneVolume()
{
    int volume = device().getMicVolume();
    // The microphone's limit is higher: 10 becomes 50, while 11 is kept unless it was muted.
    if (volume < 11 || microphoneMute())
        volume = 50;
    setMicrophoneVolume(volume);
    KyDeviceManager::setMicrophoneMute(false);
}

void TalDeviceManager::setLoudspeakerVolume(int volume)
{
    device().setSpeakerVolume(volume);
    KyDeviceManager::setLoudspeakerVolume(volume);
    // The mute flag follows the volume: 0 marks the loudspeaker as muted, any other value clears
    // the mark.
    KyDeviceManager::setLoudspeakerMute(volume == 0);
}

void TalDeviceManager::setMicrophoneVolume(int volume)
{
    device().setMicVolume(volume);
    KyDeviceManager::setMicrophoneVolume(volume);
    // As with the loudspeaker, setting a volume other than 0 also ends a mute.
    KyDeviceManager::setMicrophoneMute(volume == 0);
}

void TalDeviceManager::setLoudspeakerMute(bool mute)
{
    // Muting sets only the device to 0 and leaves the volume in the base class alone. With 60
    // stored, muting writes 0 to the device and unmuting writes 60 again.
    device().setSpeakerVolume(mute ? 0 : loudspeakerVolume());
    KyDeviceManager::setLoudspeakerMute(mute);
}

void TalDeviceManager::setMicrophoneMute(bool mute)
{
    // The base class keeps the microphone's volume during a mute, so it must not be overwritten
    // with 0 here.
    device().setMicVolume(mute ? 0 : microphoneVolume());
    KyDeviceManager::setMicrophoneMute(mute);
}
