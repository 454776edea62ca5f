/*
 * Carries out one media line's requests on the shared TalMedia holder and relays what the
 * KyTalSignals hub reports back as KyMediaManager signals. initMedia has to run first, because it
 * creates the device manager and makes the hub connections. Publishing then runs from
 * startLocalPublish, which joins the room, through the hub's publish report to onPublishStart,
 * which requests server recording and announces the start. stopPublish undoes this and reports the
 * end after a delay. Role, room and room type are read from KyUserInfo at each call, so a change
 * there takes effect on the next request.
 */
#include "talmediamanager.h"

#include <QDebug>
#include <QTimer>

#include <kynetworkrequest.h>
#include <kyoption.h>
#include <kyuserinfo.h>
#include <talrtc.h>

#include "ctaldevice.h"
#include "ctalmixing.h"
#include "kytalsignals.h"
#include "taldevicemanager.h"
#include "talmedia.h"

namespace {

// Wait between leaving the room and the stopFinished signal that stopPublish emits.
const int kStopDelayMs = 3000;

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

int ownRole()
{
    return KyUserInfo::instance()->loginInfo.userRole;
}

int roomId()
{
    return KyUserInfo::instance()->courseInfo.roomId;
}

int roomType()
{
    return KyUserInfo::instance()->courseInfo.roomType;
}

} // namespace

TalMediaManager::TalMediaManager()
    : KyMediaManager(nullptr)
{
    // Queued connections copy their arguments through Qt's meta-type system, which must know these
    // types by name; an unregistered type would make Qt drop the queued call with a warning.
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<Global::Role>("Global::Role");
    qRegisterMetaType<Global::NetworkState>("Global::NetworkState");
}

TalMediaManager::~TalMediaManager()
{
    // The device manager is created without a parent, so it is freed here. Deleting null is
    // harmless when initMedia never ran.
    delete m_deviceManager;
}

void TalMediaManager::initMedia()
{
    // The SDK is set up on every call, but the device manager and connections are made once: a
    // second pass through initConnects would deliver each hub signal twice.
    TalMedia::instance()->initSDK();
    if (m_deviceManager)
        return;
    m_deviceManager = new TalDeviceManager;
    connect(m_deviceManager, &KyDeviceManager::sigMicrophoneMuteStatusChange, this,
            &TalMediaManager::onMicrophoneMuteStatusChange);
    initConnects();
}

void TalMediaManager::initConnects()
{
    KyTalSignals *hub = KyTalSignals::instance();
    // Not relayed straight to publishStart: the slot requests recording first, then emits it.
    connect(hub, &KyTalSignals::sigPublishStart, this, &TalMediaManager::onPublishStart);
    connect(hub, &KyTalSignals::sigPlayStart, this, &KyMediaManager::playStart);
    connect(hub, &KyTalSignals::sigStopFinished, this, &KyMediaManager::stopFinished);
    connect(hub, &KyTalSignals::sigPlayImageChanged, this, &KyMediaManager::playImageChanged);
    connect(hub, &KyTalSignals::sigPublishImageChanged, this, &KyMediaManager::publishImageChanged);
    connect(hub, &KyTalSignals::sigAssistantPlayImageChanged, this, &KyMediaManager::assistantPlayImageChanged);
    connect(hub, &KyTalSignals::sigErrors, this, &KyMediaManager::errors);
    connect(hub, &KyTalSignals::sigMediaConnect, this, &KyMediaManager::mediaReconnect);
    connect(hub, &KyTalSignals::sigMediaDisconnect, this, &KyMediaManager::mediaDisconnect);
    connect(hub, &KyTalSignals::sigCameraStateChange, this, &KyMediaManager::cameraStateChange);
    connect(hub, &KyTalSignals::sigRecordAudioVolume, this, &KyMediaManager::localRecordAudioVolumeChanged);
    connect(hub, &KyTalSignals::sigPlaybackAudioVolume, this, &KyMediaManager::remotePlayAudioVolumeChanged);
    connect(hub, &KyTalSignals::sigUserAudioVolume, this, &TalMediaManager::relayUserVolume);
    // The one-argument form: receivers of the two-argument form get the default maximum.
    connect(hub, SIGNAL(sigRecordAudioMaxValueList(QList<int>)), this,
            SIGNAL(localRecordAudioVolumeListChanged(QList<int>)));
    connect(hub, &KyTalSignals::sigNetworkQuality, this, &KyMediaManager::meidaNetworkState);
    connect(hub, &KyTalSignals::sigMediaBandwidth, this, &KyMediaManager::mediaBandwidth);
    connect(hub, &KyTalSignals::sigOverlayFilePosChange, this, &KyMediaManager::playAvValueChanged);
    connect(hub, &KyTalSignals::sigRestorePlayoutVolume, this, &TalMediaManager::onRestorePlayoutVolume);
    connect(hub, &KyTalSignals::sigRestoreAudioInVolume, this, &TalMediaManager::onRestoreAudioInVolume);
}

void TalMediaManager::relayUserVolume(const QString &userId, int volume)
{
    // The room's user ids are role numbers, as the channel uids of the other line.
    bool ok = false;
    // Text that is not a number is dropped instead of being reported as user 0: "3" is passed on
    // as 3, while "" and "u3" emit nothing.
    const int uid = userId.toInt(&ok);
    if (ok)
        emit userAudioVolumeChanged(uid, volume);
}

void TalMediaManager::releaseMedia()
{
    // The device manager and the hub connections stay until destruction, so a later initMedia only
    // has to set the SDK up again.
    TalMedia::instance()->uninitSDK();
}

void TalMediaManager::initOBS()
{
}

KyDeviceManager *TalMediaManager::getDeviceManager()
{
    return m_deviceManager;
}

bool TalMediaManager::startLoudspeakerTest(const std::string &file, const std::string &)
{
    const QString path = QString::fromStdString(file);
    qInfo() << "Tal startAudioTest :" << path;
    TalMedia *media = TalMedia::instance();
    if (!media->capture)
        return false;
    // Local playback is switched on before the file is added and switched off again if adding
    // fails, so a failed start leaves no playback on.
    media->capture->EnableLocalPlayback(true);
    if (!media->testSoundMixer.addOverlayFile(path, 100)) {
        media->capture->EnableLocalPlayback(false);
        return false;
    }
    return true;
}

void TalMediaManager::stopLoudspeakerTest()
{
    TalMedia *media = TalMedia::instance();
    // The capture object can be null, but the test sound is stopped in either case.
    if (media->capture)
        media->capture->EnableLocalPlayback(false);
    media->testSoundMixer.stopOverlayFile();
}

bool TalMediaManager::startMicrophoneTest(const std::string &)
{
    TalMedia::instance()->device.startMicTest();
    return true;
}

void TalMediaManager::stopMicrophoneTest()
{
    TalMedia::instance()->device.stopMicTest();
}

bool TalMediaManager::startCameraTest(const std::string &device)
{
    // With an empty name, or before initMedia, the camera is left as it is; the result is true
    // either way. The device is selected before capture is enabled.
    if (!device.empty() && m_deviceManager) {
        m_deviceManager->setCamera(device);
        TalMedia::instance()->device.setCameraEnable(true);
    }
    return true;
}

void TalMediaManager::stopCameraTest()
{
    TalMedia::instance()->device.setCameraEnable(false);
}

void TalMediaManager::startLocalPublish()
{
    bool cameraWanted = false;
    // A camera is considered only in room type 1; in other rooms cameraWanted stays false and the
    // setting is not touched.
    if (roomType() == 1) {
        const QString id = KyOption::videoSettings()
                               ->getOption(QStringLiteral("device"), QStringLiteral("cameraid_tal"))
                               .toString();
        // "-1" stands for no camera, the same value cameraChanged tests for. A setting that was
        // never filled is written back as "-1", so both cases read alike afterwards.
        if (id.isEmpty() || id == QLatin1String("-1"))
            KyOption::videoSettings()->setOption(QStringLiteral("device"), QStringLiteral("cameraid_tal"),
                                                 QStringLiteral("-1"));
        else
            cameraWanted = true;
    }
    // The camera state is settled before joining. An assistant joins with the camera off even when
    // one is configured: room type 1 with id "cam0" gives true for a student and false for the
    // assistant.
    TalMedia::instance()->device.setCameraEnable(cameraWanted && ownRole() != Global::Assistant);
    TalMedia::instance()->joinRoom(QString::number(roomId()), Global::Role(ownRole()));
}

void TalMediaManager::stopPublish()
{
    stopRecord();
    TalMedia::instance()->LeaveRoom();
    // Passing this as the context object cancels the pending call if the manager is destroyed
    // within the three seconds.
    QTimer::singleShot(kStopDelayMs, Qt::CoarseTimer, this, [this] { emit stopFinished(); });
}

void TalMediaManager::stopPlay()
{
}

bool TalMediaManager::isPublishing()
{
    // Being in the room counts as publishing and, in isPlaying, as playing too; there is no
    // separate flag for either.
    return TalMedia::instance()->joined;
}

bool TalMediaManager::isPlaying()
{
    return TalMedia::instance()->joined;
}

void TalMediaManager::cameraChanged(const std::string &device, bool)
{
    if (device.empty())
        return;
    // The choice reaches the device manager even outside a room. The checks below only decide
    // whether the running stream changes as well.
    if (m_deviceManager)
        m_deviceManager->setCamera(device);
    if (ownRole() == Global::Assistant || roomType() != 1 || !isPublishing())
        return;
    // Choosing "-1" switches the camera off. The second argument of cameraStateChange follows the
    // new state, so listeners learn of it without asking.
    if (device == "-1") {
        TalMedia::instance()->device.setCameraEnable(false);
        emit cameraStateChange(true, false);
    } else {
        TalMedia::instance()->device.setCameraEnable(true);
        emit cameraStateChange(true, true);
    }
}

void TalMediaManager::startRecord()
{
    // Only the teacher's client sends the request, so the other participants' publish starts do
    // not repeat it. stopRecord uses the same condition, which keeps start and stop paired.
    if (ownRole() == Global::Teacher && roomId() > 0)
        KyNetworkRequest::instance()->talServerRecord(true);
}

void TalMediaManager::stopRecord()
{
    if (ownRole() == Global::Teacher && roomId() > 0)
        KyNetworkRequest::instance()->talServerRecord(false);
}

void TalMediaManager::playAv(const std::string &file, int volume, bool muteMicrophone)
{
    TalMedia::instance()->accompanimentMixer.addOverlayFile(QString::fromStdString(file), volume);
    TalMedia::instance()->device.setMicrophoneMuteOnStreaming(muteMicrophone);
}

void TalMediaManager::closeAv()
{
    TalMedia::instance()->accompanimentMixer.stopOverlayFile();
}

void TalMediaManager::pauseAv(bool pause)
{
    if (pause)
        TalMedia::instance()->accompanimentMixer.pauseOverlayFile();
    else
        TalMedia::instance()->accompanimentMixer.resumeOverlayFile();
}

void TalMediaManager::avSeekChanged(int position)
{
    TalMedia::instance()->accompanimentMixer.seekOverlayFile(position);
}

void TalMediaManager::setAvVolume(int volume)
{
    TalMedia::instance()->accompanimentMixer.setOverlayFileVolume(volume);
}

void TalMediaManager::startNetworkTest()
{
    // Nothing is measured: the result is emitted inside this call, so receivers must be connected
    // before it is made.
    emit testNetworkFinished(Global::NetworkGreat);
}

void TalMediaManager::stopNetworkTest()
{
}

void TalMediaManager::onPublishStart()
{
    startRecord();
    emit publishStart();
}

void TalMediaManager::onMicrophoneMuteStatusChange(bool bMute)
{
    qInfo() << "mute stream:mute-" << boolText(bMute) << ",isPublishing-" << boolText(isPublishing());
    TalMedia *media = TalMedia::instance();
    // An assistant stays muted whatever is asked: bMute false with that role still calls
    // MuteLocalAudio(true). Outside a room, or without a capture object, the change is not applied
    // here.
    if (isPublishing() && media->capture)
        media->capture->MuteLocalAudio(bMute || media->ownRole == Global::Assistant);
}

void TalMediaManager::onRestorePlayoutVolume()
{
    if (m_deviceManager)
        m_deviceManager->restoreLoudspeakerVolume();
}

void TalMediaManager::onRestoreAudioInVolume()
{
    if (m_deviceManager)
        m_deviceManager->restoreMicrophoneVolume();
}
