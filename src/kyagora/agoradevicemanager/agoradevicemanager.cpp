/*
 * Drives the engine's audio and video device interfaces on behalf of the general device manager.
 * Construction queries the interfaces from the running engine, selects the devices saved in the
 * settings and brings the volumes to an audible level; destruction releases the interfaces.
 * Setters write to the device first and then record volume and mute state in the base class, while
 * switching a device or running a test reads the volume beforehand and writes it back afterwards.
 * The engine has to be started before construction: without it the interface pointers stay null,
 * and lists come back empty and changes are skipped.
 */
#include "agoradevicemanager.h"

#include <QDebug>
#include <QString>
#include <QtMath>

#include <agorartcengine.h>
#include <kyoption.h>

#include "agoramedia.h"

namespace {

// The two values of the type argument of setDeviceVolume and getDeviceVolume; another value sets
// nothing and reads as 0.
const int kRecording = 0;
const int kPlayback = 1;
const int kTestIntervalMs = 50;
// Size of the buffers for both ids and names, including the terminating zero.
const int kIdSize = agora::rtc::MAX_DEVICE_ID_LENGTH;

QString device() { return QStringLiteral("device"); }

QString readVideoSetting(const char *key)
{
    return KyOption::videoSettings()->getOption(device(), QString::fromLatin1(key)).toString();
}

void writeVideoSetting(const char *key, const QString &value)
{
    KyOption::videoSettings()->setOption(device(), QString::fromLatin1(key), value);
}

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// T must be the interface that iid stands for, because the cast from void pointer is unchecked. A
// successful query hands out a reference that the caller has to release; a missing engine or a
// refused query gives null.
template<typename T>
T *query(agora::rtc::INTERFACE_ID_TYPE iid)
{
    agora::rtc::IRtcEngine *engine = AgoraMedia::instance()->engine;
    void *inter = nullptr;
    if (!engine || engine->queryInterface(iid, &inter) != 0)
        return nullptr;
    return static_cast<T *>(inter);
}

} // namespace

AgoraDeviceManager::AgoraDeviceManager(QObject *parent)
    : KyDeviceManager(parent)
{
    // Virtual calls made during construction run this class's versions, not those of a subclass.
    create();
}

AgoraDeviceManager::~AgoraDeviceManager()
{
    close();
}

int AgoraDeviceManager::toDeviceVolume(int volume)
{
    // Dividing by 100.0 keeps the fraction for qRound: 50 gives 127.5 and so 128, and 20 gives
    // exactly 51.
    return qRound(volume * 255 / 100.0);
}

int AgoraDeviceManager::fromDeviceVolume(int deviceVolume)
{
    // Several device values share one step of the coarser scale: 127 and 128 both give 50, so a
    // device volume taken there and back can move by one.
    return qRound(deviceVolume * 100 / 255.0);
}

void AgoraDeviceManager::create()
{
    // Playback and recording each make their own query although the interface id is the same, so
    // each pointer has its own reference to release in close. The pointers are overwritten unseen;
    // call close before calling this again.
    m_playback = query<agora::rtc::IAudioDeviceManager>(agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER);
    m_recording = query<agora::rtc::IAudioDeviceManager>(agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER);
    m_video = query<agora::rtc::IVideoDeviceManager>(agora::rtc::AGORA_IID_VIDEO_DEVICE_MANAGER);
    // Devices are chosen before the volumes are restored, so that the volumes are read from and
    // applied to the chosen devices.
    initDevice();
    restoreLoudspeakerVolume();
    restoreMicrophoneVolume();
}

void AgoraDeviceManager::close()
{
    if (m_playback)
        m_playback->release();
    if (m_recording)
        m_recording->release();
    if (m_video)
        m_video->release();
    // Cleared pointers make a second close harmless and turn later device calls into no-ops.
    m_playback = nullptr;
    m_recording = nullptr;
    m_video = nullptr;
}

void AgoraDeviceManager::initDevice()
{
    if (m_playback) {
        // Muting in this class works by setting the volume to 0, so the engine's own mute flags
        // are cleared here; a flag left on would keep the device silent whatever its volume.
        m_playback->setPlaybackDeviceMute(false);
        m_playback->setRecordingDeviceMute(false);
    }
    const QString loudspeaker = readVideoSetting("loudspeakerid");
    if (!loudspeaker.isEmpty())
        setLoudspeaker(loudspeaker.toStdString());
    const QString microphone = readVideoSetting("microphoneid");
    if (!microphone.isEmpty())
        setMicrophone(microphone.toStdString());

    // The camera can be saved by id or only by name. Without an id, the name is looked up once and
    // the id found is stored for the next start. If no camera matches, the stored id stays empty
    // and the lookup is repeated next time.
    QString camera = readVideoSetting("cameraid");
    if (camera.isEmpty()) {
        camera = QString::fromStdString(getCameraIdByName(readVideoSetting("cameraname").toStdString()));
        writeVideoSetting("cameraid", camera);
    }
    if (!camera.isEmpty())
        setCamera(camera.toStdString());
}

std::string AgoraDeviceManager::getCameraIdByName(const std::string &name)
{
    if (name.empty() || !m_video)
        return std::string();
    agora::rtc::IVideoDeviceCollection *cameras = m_video->enumerateVideoDevices();
    if (!cameras)
        return std::string();
    // Holds a copy of the id, since the buffers below end with each pass of the loop.
    std::string found;
    const int count = cameras->getCount();
    for (int i = 0; i < count; ++i) {
        char deviceName[kIdSize] = {};
        char deviceId[kIdSize] = {};
        // A device that cannot be read is skipped and the search goes on.
        if (cameras->getDevice(i, deviceName, deviceId) != 0)
            continue;
        // If several cameras share the name, the first one listed wins.
        if (QString::fromLatin1(deviceName) == QString::fromStdString(name)) {
            found = deviceId;
            break;
        }
    }
    // The collection is released on the way out whether or not a match was found.
    cameras->release();
    return found;
}

QList<KyDeviceInfo> AgoraDeviceManager::getDeviceList(KyDeviceInfo::DeviceType type)
{
    // The device in use is placed first and the others keep the engine's order. With devices 0, 1
    // and 2 and device 2 in use, the list reads 2, 0, 1. If the current id is unknown or not
    // listed, the engine's order stays unchanged.
    QList<KyDeviceInfo> list;
    std::string current;
    agora::rtc::IAudioDeviceCollection *audio = nullptr;
    agora::rtc::IVideoDeviceCollection *video = nullptr;
    switch (type) {
    case KyDeviceInfo::Microphone:
        if (!m_recording)
            return list;
        current = getMicrophone();
        audio = m_recording->enumerateRecordingDevices();
        break;
    case KyDeviceInfo::Loudspeaker:
        if (!m_playback)
            return list;
        // Asking for the current loudspeaker also saves its id, so listing the loudspeakers writes
        // to the settings.
        current = getLoudspeaker();
        audio = m_playback->enumeratePlaybackDevices();
        break;
    case KyDeviceInfo::Camera:
        if (!m_video)
            return list;
        current = getCamera();
        video = m_video->enumerateVideoDevices();
        break;
    default:
        return list;
    }
    // Exactly one of the two is requested for a given type, so both being null means the
    // enumeration failed.
    if (!audio && !video)
        return list;

    const int count = audio ? audio->getCount() : video->getCount();
    bool haveCurrent = false;
    KyDeviceInfo currentInfo;
    for (int i = 0; i < count; ++i) {
        char name[kIdSize] = {};
        char id[kIdSize] = {};
        const int r = audio ? audio->getDevice(i, name, id) : video->getDevice(i, name, id);
        // Entries without an id are left out, because the id is what the setters need to select a
        // device.
        if (r != 0 || id[0] == '\0')
            continue;
        KyDeviceInfo info;
        // This is the position in the engine's collection, which can differ from the position in
        // the returned list.
        info.setDeviceIndex(i);
        info.setDeviceName(name);
        info.setDeviceType(type);
        info.setDeviceUuid(id);
        // Only the first match is taken as current; a further entry with the same id is listed
        // like the others.
        if (!haveCurrent && !current.empty() && current == id) {
            currentInfo = info;
            haveCurrent = true;
        } else {
            list.append(info);
        }
    }
    if (audio)
        audio->release();
    if (video)
        video->release();
    if (haveCurrent)
        list.prepend(currentInfo);
    return list;
}

QList<KyDeviceInfo> AgoraDeviceManager::getCameraList()
{
    return getDeviceList(KyDeviceInfo::Camera);
}

QList<KyDeviceInfo> AgoraDeviceManager::getMicrophoneList()
{
    return getDeviceList(KyDeviceInfo::Microphone);
}

QList<KyDeviceInfo> AgoraDeviceManager::getLoudspeakerList()
{
    return getDeviceList(KyDeviceInfo::Loudspeaker);
}

std::string AgoraDeviceManager::getLoudspeaker()
{
    if (!m_recording)
        return std::string();
    char id[kIdSize] = {};
    if (m_recording->getPlaybackDevice(id) != 0)
        return std::string();
    // Saves the device the engine reports, so that initDevice selects it again at the next start.
    writeVideoSetting("loudspeakerid", QString::fromLatin1(id));
    return id;
}

std::string AgoraDeviceManager::getMicrophone()
{
    if (!m_recording)
        return std::string();
    char id[kIdSize] = {};
    if (m_recording->getRecordingDevice(id) != 0)
        return std::string();
    return id;
}

std::string AgoraDeviceManager::getCamera()
{
    if (!m_video)
        return std::string();
    char id[kIdSize] = {};
    if (m_video->getDevice(id) != 0)
        return std::string();
    return id;
}

int AgoraDeviceManager::playbackVolume()
{
    // The engine fills this in; without a manager it stays 0. The value is on the engine's 0-255
    // scale.
    int volume = 0;
    if (m_playback)
        m_playback->getPlaybackDeviceVolume(&volume);
    return volume;
}

int AgoraDeviceManager::recordingVolume()
{
    int volume = 0;
    if (m_recording)
        m_recording->getRecordingDeviceVolume(&volume);
    return volume;
}

// Takes raw 0-255 values as read by playbackVolume and recordingVolume, which avoids the rounding
// of a trip through the 0-100 scale.
void AgoraDeviceManager::setVolumes(int playback, int recording)
{
    if (m_playback)
        m_playback->setPlaybackDeviceVolume(playback);
    if (m_recording)
        m_recording->setRecordingDeviceVolume(recording);
}

void AgoraDeviceManager::setLoudspeaker(const std::string &id)
{
    qInfo() << "Agora setLoudspeaker" << QString::fromStdString(id);
    if (!m_playback)
        return;
    // Read before the switch, while the old device is still selected, so that the new one can be
    // given the same volume.
    const int volume = playbackVolume();
    char deviceId[kIdSize] = {};
    // The engine takes a writable character buffer. qstrncpy cuts an id that is too long and still
    // ends it with a zero.
    qstrncpy(deviceId, id.c_str(), sizeof deviceId);
    const int r = m_playback->setPlaybackDevice(deviceId);
    // The id is saved only after a successful switch, so a device that was refused does not
    // replace the stored choice.
    if (r == 0) {
        writeVideoSetting("loudspeakerid", QString::fromStdString(id));
        qInfo() << "setOption device, loudspeakerid" << QString::fromStdString(id);
    }
    // Runs after a failed switch too, where it just sets the volume of the device that stayed
    // selected.
    m_playback->setPlaybackDeviceVolume(volume);
    qInfo() << "Agora setLoudspeaker result" << r;
}

void AgoraDeviceManager::setMicrophone(const std::string &id)
{
    qInfo() << "***Agora setMicrophone" << QString::fromStdString(id);
    if (!m_recording)
        return;
    // As with the loudspeaker, the level is carried from the old device to the new one.
    const int volume = recordingVolume();
    char deviceId[kIdSize] = {};
    qstrncpy(deviceId, id.c_str(), sizeof deviceId);
    const int r = m_recording->setRecordingDevice(deviceId);
    m_recording->setRecordingDeviceVolume(volume);
    qInfo() << "Agora setMicrophone result " << r;
}

void AgoraDeviceManager::setCamera(const std::string &id)
{
    qInfo() << "***Agora setCamera" << QString::fromStdString(id);
    if (!m_video)
        return;
    char deviceId[kIdSize] = {};
    qstrncpy(deviceId, id.c_str(), sizeof deviceId);
    const int r = m_video->setDevice(deviceId);
    qInfo() << "Agora setCamera result" << r;
}

void AgoraDeviceManager::restoreLoudspeakerVolume()
{
    if (!m_playback)
        return;
    // The level is read before unmuting and decides everything below, even if the device volume is
    // changed in between.
    const int v = playbackVolume();
    m_playback->setPlaybackDeviceMute(false);
    // A nearly silent device is raised at once to 51, which is 20 on the 0-100 scale.
    if (v <= 12)
        m_playback->setPlaybackDeviceVolume(51);
    const int d = fromDeviceVolume(v);
    qInfo() << "AgoraDeviceManager::restoreLoudspeakerVolume systemVolume :" << d;
    // A level above 5 is kept and only recorded in the base class, without writing to the device.
    // Up to 5, the override sets device and record to 20. A device value of 14 converts to 5 and
    // is raised; 15 converts to 6 and is kept.
    if (d > 5)
        KyDeviceManager::setLoudspeakerVolume(d);
    else
        setLoudspeakerVolume(20);
    KyDeviceManager::setLoudspeakerMute(false);
}

void AgoraDeviceManager::restoreMicrophoneVolume()
{
    if (!m_recording)
        return;
    const int v = recordingVolume();
    bool muted = false;
    m_recording->getRecordingDeviceMute(&muted);
    qInfo() << "restoreMicrophoneVolume" << v << muted;
    const int d = fromDeviceVolume(v);
    // A microphone that is too quiet or muted is set to 60, which is 153 on the device. Otherwise
    // the level found is just recorded. A device value of 14 gives 5 and is raised, 15 gives 6 and
    // is kept.
    if (d < 6 || muted)
        setMicrophoneVolume(60);
    else
        KyDeviceManager::setMicrophoneVolume(d);
    KyDeviceManager::setMicrophoneMute(false);
}

void AgoraDeviceManager::setDeviceVolume(int type, int volume)
{
    // Only the device is changed here, not the volume recorded in the base class. The mute methods
    // rely on this when they write the recorded volume back.
    const int value = toDeviceVolume(volume);
    if (type == kRecording && m_recording) {
        const int r = m_recording->setRecordingDeviceVolume(value);
        qInfo() << "Agora set mic volume to " << value << " res:" << r;
    } else if (type == kPlayback && m_playback) {
        const int r = m_playback->setPlaybackDeviceVolume(value);
        qInfo() << "Agora set Loudspeaker volume " << value << " res:" << r;
    }
}

int AgoraDeviceManager::getDeviceVolume(int type)
{
    if (type == kRecording && m_recording)
        return fromDeviceVolume(recordingVolume());
    if (type == kPlayback && m_playback)
        return fromDeviceVolume(playbackVolume());
    return 0;
}

void AgoraDeviceManager::setLoudspeakerVolume(int volume)
{
    // The device is written first, then the record. A volume of 0 counts as muted, and any other
    // volume lifts the mute.
    setDeviceVolume(kPlayback, volume);
    KyDeviceManager::setLoudspeakerVolume(volume);
    KyDeviceManager::setLoudspeakerMute(volume == 0);
}

void AgoraDeviceManager::setMicrophoneVolume(int volume)
{
    setDeviceVolume(kRecording, volume);
    KyDeviceManager::setMicrophoneVolume(volume);
    KyDeviceManager::setMicrophoneMute(volume == 0);
}

void AgoraDeviceManager::setLoudspeakerMute(bool mute)
{
    qInfo() << "***AgoraDeviceManager::setLoudspeakerMute" << boolText(mute);
    if (!m_playback)
        return;
    // Muting writes 0 to the device without passing it to the base class as a volume. Unmuting
    // writes loudspeakerVolume() back, so a value of 40 becomes 102 on the device.
    if (mute)
        m_playback->setPlaybackDeviceVolume(0);
    else
        setDeviceVolume(kPlayback, loudspeakerVolume());
    KyDeviceManager::setLoudspeakerMute(mute);
}

void AgoraDeviceManager::setMicrophoneMute(bool mute)
{
    qInfo() << "***AgoraDeviceManager::setMicrophoneMute" << boolText(mute);
    if (!m_recording)
        return;
    // Works as for the loudspeaker: 0 goes to the device only, and unmuting takes the level from
    // microphoneVolume().
    if (mute)
        m_recording->setRecordingDeviceVolume(0);
    else
        setDeviceVolume(kRecording, microphoneVolume());
    KyDeviceManager::setMicrophoneMute(mute);
}

bool AgoraDeviceManager::startLoudspeakerTest(const std::string &file)
{
    if (m_loudspeakerTestRunning || !m_playback)
        return false;
    // Assigned on each start, so a wish to resume left from an earlier run cannot survive.
    // stopLoudspeakerTest reads it to decide whether the microphone test goes on.
    m_resumeMicrophoneTest = m_microphoneTestRunning;
    if (m_microphoneTestRunning && m_recording) {
        m_microphoneTestRunning = false;
        // Both volumes are read before the test call and written back after it, so they hold
        // whatever the engine does to them when a test stops.
        const int pv = playbackVolume();
        const int rv = recordingVolume();
        m_recording->stopRecordingDeviceTest();
        setVolumes(pv, rv);
    }
    m_loudspeakerTestRunning = true;
    // The volume is put back after the start for the same reason, here through the 0-100 scale,
    // which may shift it by one device step.
    const int d = fromDeviceVolume(playbackVolume());
    const int r = m_playback->startPlaybackDeviceTest(file.c_str());
    setDeviceVolume(kPlayback, d);
    return r == 0;
}

void AgoraDeviceManager::stopLoudspeakerTest()
{
    // Both managers are needed, since the volumes of both sides are restored after stopping.
    if (!m_loudspeakerTestRunning || !m_playback || !m_recording)
        return;
    m_loudspeakerTestRunning = false;
    const int pv = playbackVolume();
    const int rv = recordingVolume();
    m_playback->stopPlaybackDeviceTest();
    setVolumes(pv, rv);
    if (m_resumeMicrophoneTest) {
        m_resumeMicrophoneTest = false;
        // A microphone test can be started while the loudspeaker test runs; it must not be started
        // a second time.
        if (!m_microphoneTestRunning && m_recording) {
            m_microphoneTestRunning = true;
            const int d = fromDeviceVolume(recordingVolume());
            m_recording->startRecordingDeviceTest(kTestIntervalMs);
            setDeviceVolume(kRecording, d);
        }
    }
}

bool AgoraDeviceManager::startMicrophoneTest()
{
    if (m_microphoneTestRunning || !m_recording)
        return false;
    m_microphoneTestRunning = true;
    // The level is taken before the start and set again after it, so the test runs at the user's
    // volume.
    const int d = fromDeviceVolume(recordingVolume());
    const int r = m_recording->startRecordingDeviceTest(kTestIntervalMs);
    setDeviceVolume(kRecording, d);
    return r == 0;
}

void AgoraDeviceManager::stopMicrophoneTest()
{
    // Without a running test nothing is stopped and no volume is touched.
    if (!m_microphoneTestRunning || !m_playback || !m_recording)
        return;
    m_microphoneTestRunning = false;
    const int pv = playbackVolume();
    const int rv = recordingVolume();
    m_recording->stopRecordingDeviceTest();
    setVolumes(pv, rv);
}
