/*
 * Runs a classroom call on the shared AgoraMedia engine and turns the engine's events into
 * KyMediaManager signals. initMedia() starts the engine, creates the device manager and wires the
 * signals; startLocalPublish() then leaves a current channel, sets the video and audio parameters
 * and joins. The join is confirmed later in onJoinChannelSuccess(), which announces the stream and
 * starts the server recording. m_role, m_joined and m_ownVideo are shared by these steps: the role
 * gives the channel uid and decides whether own video is allowed, and the joined flag gates
 * leaving, camera switches and microphone muting.
 */
#include "agoramediamanager.h"

#include <QDebug>
#include <QList>
#include <QTimer>

#include <agorartcengine.h>
#include <kynetworkrequest.h>
#include <kyoption.h>
#include <kyuserinfo.h>

#include "agoradevicemanager.h"
#include "agoramedia.h"
#include "agoramediaeventhandler.h"
#include "agoramediaparameters.h"
#include "agoramixingmanager.h"
#include "agoravideoframeobserver.h"

namespace {

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

bool engineRunning()
{
    return AgoraMedia::instance()->engine != nullptr;
}

// Null while the engine holder has no mixing manager, so callers test the result before each use.
AgoraMixingManager *mixing()
{
    return AgoraMedia::instance()->mixingManager;
}

} // namespace

AgoraMediaManager::AgoraMediaManager(QObject *parent)
    : KyMediaManager(parent)
{
    // Queued connections can only carry argument types known to the meta-object system. The
    // handler emits from the engine's notification thread, so the QList<int> of volumes has to be
    // registered before its signal can cross to this thread.
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<Global::Role>("Global::Role");
    qRegisterMetaType<Global::NetworkState>("Global::NetworkState");
}

AgoraMediaManager::~AgoraMediaManager()
{
    // The device manager is created without a parent, so nothing else in this class frees it. It
    // is null when initMedia() never ran, and deleting null does nothing.
    delete m_deviceManager;
}

Global::NetworkState AgoraMediaManager::getKyNetworkQuality(int quality)
{
    // Lower numbers are better: 1 is great, 2 is fine, 3 to 6 all count as bad. Anything else, 0
    // included, is unknown rather than bad.
    switch (quality) {
    case 1: return Global::NetworkGreat;
    case 2: return Global::NetworkFine;
    case 3:
    case 4:
    case 5:
    case 6: return Global::NetworkBad;
    default: return Global::NetworkUnknown;
    }
}

long AgoraMediaManager::toKiloBytes(int kiloBits)
{
    // Integer division alone would give 0 for 1 to 7. With this branch 5 gives 1, 15 gives 1 and
    // 16 gives 2, while 0 stays 0.
    if (kiloBits >= 1 && kiloBits <= 7)
        return 1;
    return kiloBits / 8;
}

void AgoraMediaManager::initMedia()
{
    AgoraMedia::instance()->initAgoraSDK();
    // Created once and kept over later calls, since releaseMedia() closes it without deleting it.
    // The microphone connection belongs in this block because it is not a unique one: made on
    // every call, it would run the slot several times per change.
    if (!m_deviceManager) {
        m_deviceManager = new AgoraDeviceManager;
        connect(m_deviceManager, &KyDeviceManager::sigMicrophoneMuteStatusChange, this,
                &AgoraMediaManager::onMicrophoneMuteStatusChange);
    }
    initConnects();
}

void AgoraMediaManager::initConnects()
{
    // The connections belong to the holder's present objects, and each object may be null, hence
    // the separate checks. Unique connections need member functions as targets; a lambda cannot be
    // recognised as a duplicate, which is why even the plain relay of user volumes has its own
    // method.
    AgoraMedia *media = AgoraMedia::instance();
    const auto unique = Qt::UniqueConnection;
    if (AgoraVideoFrameObserver *o = media->frameObserver) {
        connect(o, &AgoraVideoFrameObserver::publishImageChanged, this, &KyMediaManager::publishImageChanged, unique);
        connect(o, &AgoraVideoFrameObserver::playImageChanged, this, &KyMediaManager::playImageChanged, unique);
        connect(o, &AgoraVideoFrameObserver::assistantPlayImageChanged, this,
                &KyMediaManager::assistantPlayImageChanged, unique);
    }
    if (AgoraMediaEventHandler *h = media->eventHandler) {
        // Queued explicitly, so the slot runs from the event loop even if the signal is emitted on
        // this thread. It therefore cannot run in the middle of startLocalPublish(), before
        // m_joined is set.
        connect(h, &AgoraMediaEventHandler::joinChannelSuccess, this, &AgoraMediaManager::onJoinChannelSuccess,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        connect(h, &AgoraMediaEventHandler::userOffline, this, &AgoraMediaManager::onUserOffline, unique);
        connect(h, &AgoraMediaEventHandler::error, this, &KyMediaManager::errors, unique);
        connect(h, &AgoraMediaEventHandler::rejoinChannelSuccess, this, &AgoraMediaManager::onRejoinChannelSuccess,
                unique);
        connect(h, &AgoraMediaEventHandler::networkDisconnect, this, &AgoraMediaManager::onNetworkDisconnect, unique);
        connect(h, &AgoraMediaEventHandler::localRecordAudioVolumeChanged, this,
                &KyMediaManager::localRecordAudioVolumeChanged, unique);
        connect(h, &AgoraMediaEventHandler::localRecordAudioVolumeListChanged, this,
                &KyMediaManager::localRecordAudioVolumeListChanged, unique);
        connect(h, &AgoraMediaEventHandler::remotePlayAudioVolumeChanged, this,
                &KyMediaManager::remotePlayAudioVolumeChanged, unique);
        // Channel uids are role numbers: the same number names the participant here.
        connect(h, &AgoraMediaEventHandler::remoteUserAudioVolumeChanged, this,
                &AgoraMediaManager::relayUserVolume, unique);
        connect(h, &AgoraMediaEventHandler::lastmileQuality, this, &AgoraMediaManager::onLastmileQuality, unique);
        connect(h, &AgoraMediaEventHandler::userMuteVideo, this, &AgoraMediaManager::onUserMuteVideo, unique);
        connect(h, &AgoraMediaEventHandler::firstRemoteVideoDecoded, this,
                &AgoraMediaManager::onFirstRemoteVideoDecoded, unique);
        connect(h, &AgoraMediaEventHandler::networkQuality, this, &AgoraMediaManager::onNetworkQuality, unique);
        connect(h, &AgoraMediaEventHandler::networkBitRate, this, &AgoraMediaManager::onNetworkBitRate, unique);
    }
    if (AgoraMixingManager *m = media->mixingManager)
        connect(m, &AgoraMixingManager::SigAudioPosChange, this, &KyMediaManager::playAvValueChanged, unique);
}

void AgoraMediaManager::releaseMedia()
{
    // Devices are closed while the engine still exists; the engine is released after them.
    if (m_deviceManager)
        m_deviceManager->close();
    AgoraMedia::instance()->releaseAgoraSDK();
}

void AgoraMediaManager::initOBS()
{
}

KyDeviceManager *AgoraMediaManager::getDeviceManager()
{
    return m_deviceManager;
}

bool AgoraMediaManager::startLoudspeakerTest(const std::string &file, const std::string &)
{
    return m_deviceManager && m_deviceManager->startLoudspeakerTest(file);
}

void AgoraMediaManager::stopLoudspeakerTest()
{
    if (m_deviceManager)
        m_deviceManager->stopLoudspeakerTest();
}

bool AgoraMediaManager::startMicrophoneTest(const std::string &)
{
    return m_deviceManager && m_deviceManager->startMicrophoneTest();
}

void AgoraMediaManager::stopMicrophoneTest()
{
    if (m_deviceManager)
        m_deviceManager->stopMicrophoneTest();
}

bool AgoraMediaManager::startCameraTest(const std::string &device)
{
    if (m_deviceManager)
        m_deviceManager->setCamera(device);
    // Captures and renders the camera without sending it: the second argument keeps the stream
    // muted during the test.
    return setEnableVideo(true, true);
}

void AgoraMediaManager::stopCameraTest()
{
    const bool result = setEnableVideo(false, true);
    qInfo() << "Agora stopCameraTest" << boolText(result);
}

// Returns false only when no engine is running. True means the settings were handed over, not that
// the engine accepted them, as the results of setParameters() are not looked at. m_ownVideo
// records the outcome for onJoinChannelSuccess() and onUserOffline().
bool AgoraMediaManager::setEnableVideo(bool enable, bool muteSend)
{
    if (!engineRunning())
        return false;
    AgoraMediaParameters parameters(AgoraMedia::instance()->engine);
    m_ownVideo = enable;
    // An assistant neither sends sound nor video: the audio is muted here, and clearing enable
    // leads into the switch-off branch whatever the caller asked for.
    if (m_role == Global::Assistant) {
        m_ownVideo = false;
        parameters.setParameters("{\"rtc.audio.mute_me\":%s,\"che.audio.mute_me\":%s}", "true", "true");
        enable = false;
    }
    const char *captureText =
        "{\"rtc.video.capture\":%s,\"che.video.local.capture\":%s,\"che.video.local.render\":%s,"
        "\"che.video.local.send\":%s}";
    const char *muteText = "{\"rtc.video.mute_me\":%s,\"che.video.local.send\":%s}";
    // Both texts set che.video.local.send, so the later one decides. With enable and muteSend
    // true, the capture text sets it to true and the mute text then sets it to false, leaving a
    // local picture only. Swapping the two calls would send the picture. On switching off, sending
    // stops before capture does.
    if (enable) {
        parameters.setParameters(captureText, "true", "true", "true", "true");
        if (muteSend)
            parameters.setParameters(muteText, "true", "false");
        else
            parameters.setParameters(muteText, "false", "true");
    } else {
        parameters.setParameters(muteText, "true", "false");
        parameters.setParameters(captureText, "false", "false", "false", "false");
    }
    return true;
}

void AgoraMediaManager::startLocalPublish()
{
    KyUserInfo *user = KyUserInfo::instance();
    // Read before anything else, because stopRecord(), setEnableVideo() and the uid of the join
    // all depend on it.
    m_role = user->loginInfo.userRole;
    qInfo() << "********Agora:StartVideoCall role:" << m_role;

    AgoraMedia *media = AgoraMedia::instance();
    // A running engine may still be in a channel, which has to be left before the next join.
    // stopPublish() also schedules stopFinished(), so that signal follows a start on a running
    // engine too, even if no channel was joined.
    if (media->engine)
        stopPublish();
    else
        media->initAgoraSDK();
    if (!media->engine)
        return;
    // An engine started again since initMedia comes with new objects: reach them too.
    initConnects();

    // Tests end before the join because the event handler reads a volume report for uid 1 as the
    // loudspeaker test outside a channel and as the teacher inside one.
    stopLoudspeakerTest();
    stopMicrophoneTest();

    // Own video needs a room of type 1 and a saved camera id that is neither empty nor "-1". In
    // other cases setEnableVideo() is still called, with false, which also turns off a capture
    // left on by a camera test.
    bool videoAllowed = false;
    if (user->courseInfo.roomType == 1) {
        const QString camera =
            KyOption::videoSettings()->getOption(QStringLiteral("device"), QStringLiteral("cameraid")).toString();
        if (!camera.isEmpty() && camera != QLatin1String("-1")) {
            if (m_deviceManager)
                m_deviceManager->setCamera(camera.toStdString());
            videoAllowed = true;
        }
    }
    setEnableVideo(videoAllowed, false);

    {
        AgoraMediaParameters parameters(media->engine);
        const int r = parameters.setParameters("{\"che.audio.enable.agc\":false}");
        qInfo() << "paras.setParameters:" << r;
        if (m_role == Global::Assistant) {
            // The text names each uid and stream under two keys, so both values are passed twice.
            // The casts matter to the varargs call: %u takes the unsigned 1u and %d the int 0.
            const char *streamText = "{\"rtc.video.set_remote_video_stream\":{\"uid\":%u,\"stream\":%d}, "
                                     "\"che.video.setstream\":{\"uid\":%u,\"stream\":%d}}";
            parameters.setParameters(streamText, 1u, 0, 1u, 0);
            parameters.setParameters(streamText, 2u, 0, 2u, 0);
        }
    }

    // The channel name is the room id in decimal, so room 1234 is channel "1234", and the role
    // number serves as the uid. The slots below rely on this when they compare a uid with a role.
    const QByteArray channel = QString::number(user->courseInfo.roomId).toLocal8Bit();
    const int r = media->engine->joinChannel("", channel.constData(), "", agora::rtc::uid_t(m_role));
    // A result of 0 means the request was accepted; the actual join is reported by
    // onJoinChannelSuccess(). m_joined is set on acceptance, so a stopPublish() in between still
    // leaves the channel.
    if (r != 0) {
        qWarning() << "********Agora:joinChannel failed,error code:" << r;
        emit errors(QStringLiteral("joinChannel failed"), QStringLiteral("return code:") + QString::number(r), 3);
        return;
    }
    qInfo() << "********Agora:joinChannel success:" << user->courseInfo.roomId << m_role;
    m_joined = true;
}

void AgoraMediaManager::stopPublish()
{
    qInfo() << "********Agora:stopPublish";
    // Recording is stopped before leaving, and only for a joined channel, so a second stop does
    // not send the request again.
    if (engineRunning() && m_joined) {
        m_ownVideo = false;
        stopRecord();
        AgoraMedia::instance()->engine->leaveChannel();
        m_joined = false;
    }
    // Emitted even when there was no channel to leave, so a waiting caller gets its answer. With
    // this as the context object, the timer calls nothing once the manager is destroyed.
    QTimer::singleShot(kStopFinishedDelayMs, Qt::PreciseTimer, this, [this] { emit stopFinished(); });
}

void AgoraMediaManager::stopPlay()
{
}

bool AgoraMediaManager::isPublishing()
{
    // True from the accepted join request until stopPublish(), so it may already be true shortly
    // before the channel is entered.
    return m_joined;
}

bool AgoraMediaManager::isPlaying()
{
    return m_joined;
}

void AgoraMediaManager::cameraChanged(const std::string &device, bool)
{
    if (device.empty())
        return;
    if (m_deviceManager)
        m_deviceManager->setCamera(device);
    // Outside a joined room of type 1 only the device choice changes; the next startLocalPublish()
    // decides on video from the saved option. The id "-1" means no camera: it turns video off and
    // reports the own camera as off.
    if (KyUserInfo::instance()->courseInfo.roomType == 1 && isPublishing()) {
        const bool enabled = device != "-1";
        setEnableVideo(enabled, false);
        emit cameraStateChange(true, enabled);
    }
}

void AgoraMediaManager::startRecord()
{
    KyUserInfo *user = KyUserInfo::instance();
    // Only the teacher's client sends the request, and only for a room id above 0. stopRecord()
    // uses the same condition, so the two requests stay paired.
    if (m_role == Global::Teacher && user->courseInfo.roomId > 0)
        KyNetworkRequest::instance()->agoraServerRecord(true);
}

void AgoraMediaManager::stopRecord()
{
    KyUserInfo *user = KyUserInfo::instance();
    if (m_role == Global::Teacher && user->courseInfo.roomId > 0)
        KyNetworkRequest::instance()->agoraServerRecord(false);
}

void AgoraMediaManager::playAv(const std::string &file, int volume, bool muteMicrophone)
{
    AgoraMixingManager *m = mixing();
    if (!m)
        return;
    m->StartAudioMixing(QString::fromUtf8(file.c_str()));
    // The volume and microphone settings follow the start whatever its result, so they are applied
    // even when the file was refused.
    m->AdjustAudioMixingVolume(volume);
    m->SetMicrophoneMuteOnStreaming(muteMicrophone);
}

void AgoraMediaManager::closeAv()
{
    if (AgoraMixingManager *m = mixing())
        m->StopAudioMixing();
}

void AgoraMediaManager::pauseAv(bool pause)
{
    AgoraMixingManager *m = mixing();
    if (!m)
        return;
    if (pause)
        m->PauseAudioMixing();
    else
        m->ResumeAudioMixing();
}

void AgoraMediaManager::avSeekChanged(int position)
{
    if (AgoraMixingManager *m = mixing())
        m->SetAudioMixingPosition(position);
}

void AgoraMediaManager::setAvVolume(int volume)
{
    if (AgoraMixingManager *m = mixing())
        m->AdjustAudioMixingVolume(volume);
}

void AgoraMediaManager::startNetworkTest()
{
    if (!engineRunning())
        return;
    const int r = AgoraMedia::instance()->engine->enableLastmileTest();
    qInfo() << "Agora startNetworkTest" << r;
}

void AgoraMediaManager::stopNetworkTest()
{
    if (!engineRunning())
        return;
    const int r = AgoraMedia::instance()->engine->disableLastmileTest();
    qInfo() << "Agora stopNetworkTest" << r;
}

void AgoraMediaManager::onJoinChannelSuccess()
{
    qInfo() << "********Agora:AgoraMediaManager::OnJoinChannelSuccess()";
    // In cameraStateChange() the first argument true stands for the own side and false for the
    // other side. m_ownVideo was set by setEnableVideo() before the join, so the signal tells
    // whether the own camera is on.
    emit cameraStateChange(true, m_ownVideo);
    emit publishStart();
    startRecord();
    if (m_deviceManager) {
        m_deviceManager->restoreLoudspeakerVolume();
        m_deviceManager->restoreMicrophoneVolume();
    }
}

void AgoraMediaManager::onUserOffline(uint uid)
{
    // An assistant leaving does not affect the picture of the other side. With own video off no
    // camera change is reported either.
    if (uid == Global::Assistant || !m_ownVideo)
        return;
    qInfo() << "********Agora:onUserOffline uid:" << uid;
    emit cameraStateChange(false, false);
}

void AgoraMediaManager::onRejoinChannelSuccess()
{
    emit mediaReconnect(QString());
}

void AgoraMediaManager::onNetworkDisconnect()
{
    emit mediaDisconnect(QString());
}

void AgoraMediaManager::onLastmileQuality(int quality)
{
    emit testNetworkFinished(getKyNetworkQuality(quality));
}

void AgoraMediaManager::onUserMuteVideo(uint uid, bool muted)
{
    // An assistant has no own picture, so the two sides are given to the others: the teacher takes
    // the true side and the student the false side. For a teacher or student the remote picture is
    // on the false side, and events of an assistant are skipped.
    if (m_role == Global::Assistant) {
        if (uid == Global::Teacher)
            emit cameraStateChange(true, !muted);
        else if (uid == Global::Student)
            emit cameraStateChange(false, !muted);
        return;
    }
    if (uid == Global::Assistant)
        return;
    emit cameraStateChange(false, !muted);
}

void AgoraMediaManager::onFirstRemoteVideoDecoded(uint uid)
{
    // Same sides as in onUserMuteVideo(): for an assistant, uids other than teacher and student
    // change nothing.
    if (m_role == Global::Assistant) {
        if (uid == Global::Teacher)
            emit cameraStateChange(true, true);
        else if (uid == Global::Student)
            emit cameraStateChange(false, true);
        return;
    }
    emit cameraStateChange(false, true);
}

void AgoraMediaManager::onNetworkQuality(int quality)
{
    emit meidaNetworkState(getKyNetworkQuality(quality));
}

void AgoraMediaManager::onNetworkBitRate(int txKBitRate, int rxKBitRate)
{
    emit mediaBandwidth(toKiloBytes(txKBitRate), toKiloBytes(rxKBitRate));
}

void AgoraMediaManager::relayUserVolume(uint uid, int volume)
{
    emit userAudioVolumeChanged(int(uid), volume);
}

void AgoraMediaManager::onMicrophoneMuteStatusChange(bool bMute)
{
    qInfo() << "mute stream:mute-" << boolText(bMute) << ",isPublishing-" << boolText(isPublishing());
    // Outside a channel the change is only logged. Inside one, muting sets the recording signal
    // level to 0 and unmuting to 100. AgoraMixingManager::SetMicrophoneMuteOnStreaming() writes
    // the same key, so the later of the two calls decides.
    if (!isPublishing() || !engineRunning())
        return;
    AgoraMediaParameters parameters(AgoraMedia::instance()->engine);
    if (parameters.get())
        parameters.setInt("che.audio.record.signal.volume", bMute ? 0 : 100);
}
