/*
 * Wraps the SDK player of one remote user and turns its reports into signals of the hub. The
 * constructor configures the player and registers this object for frames and events; startPlay
 * then gives it a stream and starts it. Frames are converted to QImage and sent out by one of two
 * signals, chosen by the role of the logged-in user. Stopping and deleting both end with a queued
 * level of 0.
 */
#include "kyrtcplayer.h"

#include <QDebug>
#include <QMetaObject>

#include <kyuserinfo.h>

#include "ctalmediacallback.h"
#include "kytalsignals.h"

KyRtcPlayer::KyRtcPlayer(QString userId)
    : m_userId(userId)
{
    qInfo() << "Tal new rtc player:" << m_userId;
    m_player = TalMediaSdk::CreateRtcPlayer(nullptr, 0, 0, 480, 360);
    if (!m_player) {
        qCritical() << "Tal CreateRtcPlayer failed:" << m_userId;
        // The object stays usable without a player: startPlay then only records the stream id, and
        // stopPlay only reports silence.
        return;
    }
    m_player->SetMirror(0);
    m_player->SetBufferMs(0);
    m_player->SetRenderMode(0);
    m_player->SetPlayVolume(100);
    m_player->EnableVolumeReport(1);
    m_player->SetMediaCallBack(this, 1, this);
    m_player->SetPlayerCallback(this);
}

KyRtcPlayer::~KyRtcPlayer()
{
    qInfo() << "Tal delete rtc player:" << m_userId;
    if (m_player) {
        // The player is stopped and released before the members go, because its callbacks use
        // m_userId and m_converter.
        m_player->StopPlay();
        m_player->Release();
        m_player = nullptr;
    }
    reportSilence();
}

// A participant no longer played is heard as silence. Posted, so that it follows any
// level the player reported before it stopped.
void KyRtcPlayer::reportSilence()
{
    KyTalSignals *hub = KyTalSignals::instance();
    // The lambda gets a copy of the id and not this: when called from the destructor, the object
    // is gone by the time the posted call runs.
    const QString userId = m_userId;
    QMetaObject::invokeMethod(
        hub, [hub, userId] { emit hub->sigUserAudioVolume(userId, 0); }, Qt::QueuedConnection);
}

void KyRtcPlayer::startPlay(const char *streamId)
{
    // The same player serves one stream after another, so the old stream is stopped before the id
    // changes.
    if (m_player)
        m_player->StopPlay();
    m_streamId = streamId ? QString::fromUtf8(streamId) : QString();
    qInfo() << "startPlay -> strUserId streamID:" << m_userId << m_streamId;
    if (!m_player)
        return;
    const QByteArray id = m_streamId.toUtf8();
    m_player->SetStreamId(id.constData());
    m_player->StartPlay();
}

void KyRtcPlayer::stopPlay()
{
    if (m_player)
        m_player->StopPlay();
    reportSilence();
}

void KyRtcPlayer::OnPlayError(int code)
{
    qWarning() << "OnPlayError :" << code;
}

void KyRtcPlayer::OnPlayStatus(int status, void *)
{
    qInfo() << "OnPlayStatus :" << status;
    // User ids are role numbers as text. The first argument, false, marks the camera as a remote
    // one.
    if (status == 2007 && m_userId != QLatin1String("4"))
        emit KyTalSignals::instance()->sigCameraStateChange(false, true);
}

void KyRtcPlayer::OnPlayerStaticInfo(TalMediaSdk::PlayMediaStatistics *)
{
}

void KyRtcPlayer::OnPlayerRealTimeVolumeLevelChanged(int level)
{
    // A level of 0..100 becomes 0..32767. The first signal names no user and is shared by all
    // players; the second tells whose level it is.
    const int volume = CTALMediaCallBack::toVolume(level);
    emit KyTalSignals::instance()->sigPlaybackAudioVolume(volume);
    emit KyTalSignals::instance()->sigUserAudioVolume(m_userId, volume);
}

void KyRtcPlayer::OnMediaCallBack(TalMediaSdk::MediaFrame frame, void *)
{
    // Frames without a positive size never reach the converter.
    if (frame.format != 1 || frame.kind == 0 || frame.width <= 0 || frame.height <= 0)
        return;
    ConvertData data;
    for (int i = 0; i < 3; ++i) {
        // Only the plane pointers are copied, not the pixels, so the conversion has to happen
        // within this callback.
        data.data[i] = frame.data[i];
        data.linesize[i] = frame.linesize[i];
    }
    data.width = frame.width;
    data.height = frame.height;
    QImage image;
    if (!m_converter.convertYuvData(data, image))
        return;
    // An assistant's signal also carries the role of the user shown, read back from the id: "2"
    // gives Global::Role(2).
    if (KyUserInfo::instance()->loginInfo.userRole == Global::Assistant)
        emit KyTalSignals::instance()->sigAssistantPlayImageChanged(image, Global::Role(m_userId.toInt()));
    else
        emit KyTalSignals::instance()->sigPlayImageChanged(image);
}
