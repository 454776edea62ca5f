/*
 * Enumerates microphones, loudspeakers and cameras through the SDK, remembers one selected device
 * of each kind and passes volume, mute and camera requests on. countOf() and query() hide the
 * per-kind SDK calls, so listing, default lookup and selection share one loop over SDK indexes.
 * setCurDevice() writes the remembered selection, which getCurDevice(), getDeviceList() and
 * setCameraEnable() then read. Microphone and camera control need the capture object owned by
 * TalMedia, which may be null, while speaker calls go straight to the SDK.
 */
#include "ctaldevice.h"

#include <QDebug>
#include <cstring>

#include "kytalsignals.h"
#include "talmedia.h"

namespace {

// Fetched anew for each operation instead of being cached, so callers must test the result for
// null every time.
TalMediaSdk::IRtcCapture *captureObject()
{
    return TalMedia::instance()->capture;
}

} // namespace

CTALDevice::CTALDevice() = default;
CTALDevice::~CTALDevice() = default;

std::string CTALDevice::uniqueIdOf(const TalMediaSdk::DeviceInfo &info)
{
    return std::string(info.uniqueId, strnlen(info.uniqueId, sizeof info.uniqueId));
}

std::string CTALDevice::nameOf(const TalMediaSdk::DeviceInfo &info)
{
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

// An unknown kind counts as 0, so the loops built on this simply do not run.
int CTALDevice::countOf(DeviceType type)
{
    switch (type) {
    case KyDeviceInfo::Microphone: return TalMediaSdk::GetMicrophoneCount();
    case KyDeviceInfo::Loudspeaker: return TalMediaSdk::GetSpeakerDeviceCount();
    case KyDeviceInfo::Camera: return TalMediaSdk::GetCameraDeviceCount();
    default: return 0;
    }
}

bool CTALDevice::query(DeviceType type, int index, TalMediaSdk::DeviceInfo &info)
{
    // Callers pass an uninitialised record. Clearing it first means that a field the SDK leaves
    // alone reads as an empty text or as not default.
    std::memset(&info, 0, sizeof info);
    switch (type) {
    case KyDeviceInfo::Microphone: return TalMediaSdk::GetMicrophone(index, &info);
    case KyDeviceInfo::Loudspeaker: return TalMediaSdk::GetSpeakerDevice(index, &info);
    case KyDeviceInfo::Camera: return TalMediaSdk::GetCameraDevice(index, &info);
    default: return false;
    }
}

// Puts the selected device first, or the SDK's default while no selected one has been met. For A,
// B (default) and C (selected) the list grows as A, then B A, then C B A. Once the selected device
// is in, a later default is appended and cannot displace it. Devices that cannot be queried are
// left out.
QList<KyDeviceInfo> CTALDevice::getDeviceList(DeviceType type)
{
    QList<KyDeviceInfo> list;
    const std::string current = getCurDevice(type, UniqueId);
    const int count = countOf(type);
    bool currentFound = false;
    for (int i = 0; i < count; ++i) {
        TalMediaSdk::DeviceInfo info;
        if (!query(type, i, info))
            continue;
        KyDeviceInfo entry;
        // This is the SDK's index, not the position in the returned list; the two differ once
        // entries are reordered or skipped.
        entry.setDeviceIndex(i);
        entry.setDeviceName(nameOf(info));
        entry.setDeviceType(type);
        entry.setDeviceUuid(uniqueIdOf(info));
        if (entry.deviceUuid() == current) {
            list.prepend(entry);
            currentFound = true;
        } else if (!currentFound && info.isDefault) {
            list.prepend(entry);
        } else {
            list.append(entry);
        }
    }
    return list;
}

// Returns the first device flagged as default. Without a flag it falls back to the first device
// that could be read, and with no readable device to a default-constructed entry.
KyDeviceInfo CTALDevice::getDefaultDevice(DeviceType type)
{
    const int count = countOf(type);
    KyDeviceInfo first;
    bool haveFirst = false;
    for (int i = 0; i < count; ++i) {
        TalMediaSdk::DeviceInfo info;
        if (!query(type, i, info))
            continue;
        KyDeviceInfo entry;
        entry.setDeviceId(unsigned(i));
        entry.setDeviceIndex(i);
        entry.setDeviceType(type);
        entry.setDeviceUuid(uniqueIdOf(info));
        entry.setDeviceName(nameOf(info));
        if (info.isDefault)
            return entry;
        if (!haveFirst) {
            first = entry;
            haveFirst = true;
        }
    }
    return first;
}

std::string CTALDevice::getDeviceIdByName(DeviceType type, const std::string &name)
{
    if (name.empty())
        return std::string();
    std::string id;
    for (const KyDeviceInfo &entry : getDeviceList(type)) {
        if (entry.deviceName() == name)
            id = entry.deviceUuid();
    }
    return id;
}

// Answers from the remembered selection without asking the SDK, so the text stays as initialised
// until setCurDevice() has succeeded for that kind. Any attribute other than UniqueId yields the
// name.
std::string CTALDevice::getCurDevice(DeviceType type, int attribute)
{
    const KyDeviceInfo *selected = nullptr;
    switch (type) {
    case KyDeviceInfo::Microphone: selected = &m_microphone; break;
    case KyDeviceInfo::Loudspeaker: selected = &m_loudspeaker; break;
    case KyDeviceInfo::Camera: selected = &m_camera; break;
    default: return std::string();
    }
    return attribute == UniqueId ? selected->deviceUuid() : selected->deviceName();
}

// Finds the device by unique id or by name, depending on attribute, and stores both texts
// whichever was used. False means that nothing matched and the former selection stands; true does
// not report whether the SDK accepted the device.
bool CTALDevice::setCurDevice(DeviceType type, const std::string &id, int attribute)
{
    // The capture object is required for every kind, loudspeakers included. The id "-1" is refused
    // before any device is queried.
    if (!captureObject() || id.empty() || id == "-1")
        return false;
    const int count = countOf(type);
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        TalMediaSdk::DeviceInfo info;
        if (!query(type, i, info))
            continue;
        const std::string candidate = attribute == UniqueId ? uniqueIdOf(info) : nameOf(info);
        if (candidate != id)
            continue;
        switch (type) {
        // A camera is only remembered here; setCameraEnable() is what opens it.
        case KyDeviceInfo::Camera:
            m_camera.setDeviceUuid(uniqueIdOf(info));
            m_camera.setDeviceName(nameOf(info));
            break;
        case KyDeviceInfo::Loudspeaker:
            TalMediaSdk::SetSpeakerDevice(info.uniqueId);
            m_loudspeaker.setDeviceUuid(uniqueIdOf(info));
            m_loudspeaker.setDeviceName(nameOf(info));
            break;
        case KyDeviceInfo::Microphone:
            m_microphone.setDeviceUuid(uniqueIdOf(info));
            m_microphone.setDeviceName(nameOf(info));
            if (TalMediaSdk::IRtcCapture *capture = captureObject())
                capture->SelectMicrophone(&info);
            break;
        default:
            return false;
        }
        return true;
    }
    return false;
}

void CTALDevice::setSpeakerVolume(int volume)
{
    // The first argument is the mute flag, as in setSystemVolume(), so setting a volume here also
    // asks for unmuted output.
    TalMediaSdk::SetSpeakerVolume(false, volume);
}

void CTALDevice::setMicVolume(int volume)
{
    if (TalMediaSdk::IRtcCapture *capture = captureObject())
        capture->SetMicrophoneVolume(0, volume);
}

int CTALDevice::getSpeakerVolume()
{
    bool muted = false;
    int volume = 0;
    // The mute state is read because the call returns both, then dropped; the result alone does
    // not tell whether the speaker is muted.
    TalMediaSdk::GetSpeakerVolume(muted, volume);
    return volume;
}

int CTALDevice::getMicVolume()
{
    TalMediaSdk::IRtcCapture *capture = captureObject();
    // A result of 0 can therefore also mean that there is no capture object.
    if (!capture)
        return 0;
    bool muted = false;
    int volume = 0;
    capture->GetMicrophoneVolume(&muted, &volume);
    return volume;
}

int CTALDevice::getSystemVolume()
{
    return getSpeakerVolume();
}

void CTALDevice::setSystemVolume(bool mute, int volume)
{
    TalMediaSdk::SetSpeakerVolume(mute, volume);
}

void CTALDevice::setMixingVolume(int volume)
{
    // Acts on the overlay file in TalMedia's mixer and leaves the device volumes alone.
    TalMedia::instance()->accompanimentMixer.setOverlayFileVolume(volume);
}

void CTALDevice::setCameraEnable(bool enable)
{
    TalMediaSdk::IRtcCapture *capture = captureObject();
    if (!capture)
        return;
    // Disabling leaves m_camera untouched, so enabling again uses the same camera. A selection
    // made while the camera is open takes effect here at the next enable.
    if (enable)
        capture->OpenCamera(m_camera.deviceUuid().c_str());
    else
        capture->OpenCamera("");
}

void CTALDevice::setMicrophoneMuteOnStreaming(bool mute)
{
    qInfo() << "Tal setMicrophoneMuteOnStreaming :" << (mute ? "true" : "false");
    if (TalMediaSdk::IRtcCapture *capture = captureObject())
        capture->MuteMicrophoneOnStreaming(mute);
}

void CTALDevice::startMicTest()
{
    qInfo() << "Tal startMicTest";
}

void CTALDevice::stopMicTest()
{
    qInfo() << "Tal stopMicTest";
}

// Passes on neither the device nor its state, so receivers have to list the devices again. The
// signal is emitted on the SDK's thread; receivers living on another thread need a queued or
// automatic connection.
void CTALDevice::OnMediaDeviceStateChanged(TalMediaSdk::DeviceInfo *, TalMediaSdk::DeviceState)
{
    emit KyTalSignals::instance()->sigDeviceStateChanged();
}

// Volume reports are ignored; the volume getters ask the SDK each time instead.
void CTALDevice::OnAudioVolumeChanged(const char *, VolumeType, int, bool)
{
}
