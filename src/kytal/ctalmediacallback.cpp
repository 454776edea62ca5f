/*
 * Translates the SDK's capture and room callbacks into KyTalSignals and starts or stops streams
 * through the TalMedia holder. A first successful join restarts the push and plays the streams
 * already in the room; later ones are picked up as their users start publishing. The holder's
 * joined flag carries state between callbacks: it separates a first join from a reconnect and
 * gates the local camera event.
 */
#include "ctalmediacallback.h"

#include <QDebug>
#include <QMetaObject>
#include <cstring>

#include "kytalsignals.h"
#include "talmedia.h"

namespace {

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// A null pointer becomes a null QString, so the callbacks can log and compare ids without a check
// of their own.
QString textOf(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

// The six zeros fix the length of the level history, which OnCaptureRealTimeVolumeLevelChanged()
// keeps constant.
CTALMediaCallBack::CTALMediaCallBack(TalMedia *holder)
    : m_holder(holder)
    , m_levels({ 0, 0, 0, 0, 0, 0 })
{
}

CTALMediaCallBack::~CTALMediaCallBack() = default;

// Scales 0..100 to 0..32767. Multiplying first matters in integer arithmetic: 50 gives 1638350 /
// 100 = 16383, while dividing first would give 0 for every level below 100.
int CTALMediaCallBack::toVolume(int level)
{
    return level * 32767 / 100;
}

Global::NetworkState CTALMediaCallBack::toNetworkState(unsigned quality)
{
    // The scale is reversed: 0 becomes 3, 1 becomes 2 and 3 becomes 0. Anything above 3 is
    // unknown, and testing that first keeps the subtraction from going negative.
    return quality <= 3 ? Global::NetworkState(3 - int(quality)) : Global::NetworkUnknown;
}

void CTALMediaCallBack::OnMediaCallBack(TalMediaSdk::MediaFrame frame, void *context)
{
    // The context must be the holder's capture object, so frames delivered for another source are
    // dropped along with unsupported formats and empty sizes.
    if (context != m_holder->capture || frame.format != 4 || frame.kind != 1 || frame.width <= 0
        || frame.height <= 0)
        return;
    ConvertData data;
    for (int i = 0; i < 3; ++i) {
        data.data[i] = frame.data[i];
        data.linesize[i] = frame.linesize[i];
    }
    data.width = frame.width;
    data.height = frame.height;
    QImage image;
    if (!m_converter.convertYuvData(data, image))
        return;
    emit KyTalSignals::instance()->sigPublishImageChanged(image);
}

void CTALMediaCallBack::OnCaptureEvent(TalMediaSdk::CaptureEvent event, int, void *, void *)
{
    if (event == 1007 && m_holder->joined)
        emit KyTalSignals::instance()->sigCameraStateChange(true, true);
}

void CTALMediaCallBack::OnCaptureStaticInfo(TalMediaSdk::CaptureMediaStatistics *statistics)
{
    if (!statistics)
        return;
    emit KyTalSignals::instance()->sigNetworkQuality(toNetworkState(statistics->quality));
    // Kilobits become kilobytes per second, with fractions cut off: 1000 video plus 60 audio gives
    // 1060 / 8 = 132.
    const long send = long(int(statistics->videoSendKbps + statistics->audioSendKbps)) / 8;
    const long receive = long(int(statistics->videoRecvKbps + statistics->audioRecvKbps)) / 8;
    emit KyTalSignals::instance()->sigMediaBandwidth(send, receive);
}

void CTALMediaCallBack::OnCaptureRealTimeVolumeLevelChanged(int level)
{
    const int volume = toVolume(level);
    emit KyTalSignals::instance()->sigRecordAudioVolume(volume);
    // Appending before removing the oldest value keeps six entries, oldest first. After one level
    // of 50 the list is five zeros and 16383.
    m_levels.append(volume);
    m_levels.removeFirst();
    emit KyTalSignals::instance()->sigRecordAudioMaxValueList(m_levels);
}

void CTALMediaCallBack::OnSelfJoin(TalMediaSdk::RoomErrorCode code, void *)
{
    qInfo() << "Tal OnSelfJoin : " << int(code);
    if (code != 0) {
        qWarning() << "join room failed,error:" << int(code);
        return;
    }
    // The flag is still set when the connection was lost with code 3, so this join is a reconnect:
    // it is announced and the push is not restarted. On a first join the flag is set before the
    // push is stopped and started afresh.
    if (m_holder->joined) {
        qInfo() << "Tal Media ReConnect";
        emit KyTalSignals::instance()->sigMediaConnect(m_holder->currentRoomId());
    } else {
        m_holder->joined = true;
        m_holder->stopPush();
        m_holder->startPush();
    }

    // Runs after a first join and after a reconnect alike, to play users who were publishing
    // before this client arrived.
    TalMediaSdk::IRtcRoom *room = m_holder->room;
    if (!room)
        return;
    const int count = room->GetUserCount();
    for (int i = 0; i < count; ++i) {
        TalMediaSdk::RoomUserInfo user;
        std::memset(user.userId, 0, sizeof user.userId);
        if (!room->GetUser(i, &user))
            continue;
        const QString userId =
            QString::fromUtf8(user.userId, int(strnlen(user.userId, sizeof user.userId)));
        // The own stream is skipped so that it is not played back locally.
        if (userId == m_holder->currentUserId())
            continue;
        // One stream per user is played, the first with a non-empty id.
        for (const TalMediaSdk::RoomStream &stream : user.streams) {
            if (stream.streamId && *stream.streamId) {
                m_holder->startPlay(userId, stream.streamId);
                break;
            }
        }
    }
}

void CTALMediaCallBack::OnSelfLeave(TalMediaSdk::RoomErrorCode code, void *)
{
    qInfo() << "Tal OnSelfLeave:code:" << int(code);
    // Code 3 keeps joined set, which makes the next OnSelfJoin() count as a reconnect. Any other
    // code clears it, so the next join starts the push again.
    if (code == 3)
        emit KyTalSignals::instance()->sigMediaDisconnect(m_holder->currentRoomId());
    else
        m_holder->joined = false;
}

void CTALMediaCallBack::OnUserJoin(const char *userId, void *)
{
    qInfo() << "Tal OnUserJoin:userId:" << textOf(userId);
}

void CTALMediaCallBack::OnUserLeave(const char *userId, void *)
{
    const QString id = textOf(userId);
    qInfo() << "Tal OnUserLeave:" << id;
    // Playback stops for whoever left, before the id and role checks below, which only decide
    // about the camera signal.
    m_holder->stopPlay(id);
    if (id == QLatin1String("4"))
        return;
    // For an assistant, ids "1" and "2" set the signal's first argument to true and false, and
    // other ids send nothing. For other roles, anyone leaving except "4" sends false, false.
    if (m_holder->ownRole == Global::Assistant) {
        if (id == QLatin1String("1"))
            emit KyTalSignals::instance()->sigCameraStateChange(true, false);
        else if (id == QLatin1String("2"))
            emit KyTalSignals::instance()->sigCameraStateChange(false, false);
        return;
    }
    emit KyTalSignals::instance()->sigCameraStateChange(false, false);
}

void CTALMediaCallBack::OnUserStartPublish(const char *userId, const char *streamId, void *)
{
    const QString id = textOf(userId);
    qInfo() << "Tal OnUserStartPublish:" << id << textOf(streamId);
    // Joining is reported as successful once the own stream is published, not in OnSelfJoin(). The
    // holder's slot is queued, so it runs later from the holder's event loop, after this callback
    // has emitted both signals.
    if (id == m_holder->currentUserId()) {
        emit KyTalSignals::instance()->sigJoinChannelResult(true, 0, QString());
        emit KyTalSignals::instance()->sigPublishStart();
        QMetaObject::invokeMethod(m_holder, "onJoinRoomSuccess", Qt::QueuedConnection);
        return;
    }
    m_holder->startPlay(id, streamId);
    emit KyTalSignals::instance()->sigPlayStart();
}

void CTALMediaCallBack::OnUserStopPublish(const char *userId, const char *streamId, void *)
{
    const QString id = textOf(userId);
    qInfo() << "Tal OnUserStopPublish:" << id << textOf(streamId);
    // Playback is stopped by user id; the stream id is only logged.
    m_holder->stopPlay(id);
}

void CTALMediaCallBack::OnUserMicrophoneOpened(const char *userId, bool opened, void *)
{
    qInfo() << "Tal OnUserMicrophoneOpened:" << textOf(userId) << boolText(opened);
}

void CTALMediaCallBack::OnUserCameraOpened(const char *userId, bool opened, void *)
{
    const QString id = textOf(userId);
    qInfo() << "Tal OnUserCameraOpened:" << id << boolText(opened);
    // The own camera is left out here; its opening is signalled from OnCaptureEvent().
    if (id != m_holder->currentUserId())
        emit KyTalSignals::instance()->sigCameraStateChange(false, opened);
}

void CTALMediaCallBack::OnUserAudioPublished(const char *userId, const char *streamId, bool published, void *)
{
    qInfo() << "Tal OnUserAudioPublished:" << textOf(userId) << textOf(streamId) << boolText(published);
}

// Not used: playback follows OnUserStartPublish() and OnUserStopPublish().
void CTALMediaCallBack::OnUserVideoPublished(const char *, const char *, bool, void *)
{
}

void CTALMediaCallBack::OnMixRecordResponse(TalMediaSdk::RoomErrorCode, const char *,
                                            TalMediaSdk::RoomMixRecordResponse *, void *)
{
}

void CTALMediaCallBack::OnSingleRecordResponse(TalMediaSdk::RoomErrorCode, TalMediaSdk::RoomSingleRecordResponse *,
                                               void *)
{
}
