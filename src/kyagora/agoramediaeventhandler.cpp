/*
 * Turns the engine's callbacks into Qt signals and condenses its frequent volume reports. Volumes
 * are scaled to the 16-bit range, and peaks are gathered over four reports for the local side, the
 * remote mix and each remote participant. Joining and leaving set m_inChannel, which decides how a
 * report from uid 1 is read and whether missing remote reports count as silence. Leaving, a
 * participant going offline or a long gap in remote reports sends zero levels, so meters do not
 * freeze.
 */
#include "agoramediaeventhandler.h"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>

namespace {
const int kErrorType = 3;
const int kReportEvery = 4;    // peaks every fourth report
const int kListLength = 6;     // six local levels per list
const int kListMaximum = 32768;
const int kDisconnectedState = 4;
// Local reports without a remote one after which the remote participants count as silent.
const int kRemoteSilentAfter = 2 * kReportEvery;
}

AgoraMediaEventHandler::AgoraMediaEventHandler(QObject *parent)
    : QObject(parent)
{
    // Queued connections can carry the list of levels only if its type is registered.
    qRegisterMetaType<QList<int>>("QList<int>");
}

AgoraMediaEventHandler::~AgoraMediaEventHandler() = default;

bool AgoraMediaEventHandler::isReportedError(int code)
{
    // Codes not listed are logged by onError but raise no signal.
    switch (code) {
    case 101:
    case 1001:
    case 1002:
    case 1005:
    case 1009:
    case 1012:
        return true;
    default:
        return false;
    }
}

int AgoraMediaEventHandler::levelOf(unsigned int volume)
{
    // The product is formed in 64 bits so that it cannot overflow. 255 gives 32767 and 128 gives
    // 16447; the result fits 16 bits for volumes up to 255.
    return int(qint16((qint64(volume) * 32767) / 255));
}

void AgoraMediaEventHandler::onJoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed)
{
    qInfo() << "********Agora:onJoinChannelSuccess:" << channel << ":" << uid << ":" << elapsed;
    m_inChannel = true;
    emit joinChannelSuccess();
}

void AgoraMediaEventHandler::onRejoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed)
{
    qInfo() << "********Agora:onRejoinChannelSuccess:" << channel << ":" << uid << ":" << elapsed;
    m_inChannel = true;
    emit rejoinChannelSuccess();
}

void AgoraMediaEventHandler::onLeaveChannel(const agora::rtc::RtcStats &)
{
    qInfo() << "********Agora:onLeaveChannel";
    m_inChannel = false;
    // Nothing is heard any more: no meter keeps the last level.
    m_volumeList.clear();
    m_localPeak = 0;
    m_localCount = 0;
    emit localRecordAudioVolumeChanged(0);
    silenceRemotes();
}

void AgoraMediaEventHandler::silenceRemotes()
{
    // The zeros go out before the map is cleared, since its keys tell which participants have to
    // be reset.
    for (auto it = m_userPeaks.cbegin(); it != m_userPeaks.cend(); ++it)
        emit remoteUserAudioVolumeChanged(it.key(), 0);
    m_userPeaks.clear();
    m_remotePeak = 0;
    m_remoteCount = 0;
    m_localSinceRemote = 0;
    emit remotePlayAudioVolumeChanged(0);
}

void AgoraMediaEventHandler::onUserOffline(agora::rtc::uid_t uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason)
{
    // remove returns the number of entries taken out, so a participant who had no entry gets no
    // zero level.
    if (m_userPeaks.remove(uid) > 0)
        emit remoteUserAudioVolumeChanged(uid, 0);
    if (m_userPeaks.isEmpty())
        emit remotePlayAudioVolumeChanged(0);
    // Only a deliberate quit is passed on; going offline for another reason just resets the
    // levels.
    if (reason == agora::rtc::USER_OFFLINE_QUIT)
        emit userOffline(uid);
}

void AgoraMediaEventHandler::onError(int err, const char *msg)
{
    qWarning() << "********Agora:onError:" << err << ":" << msg;
    if (!isReportedError(err))
        return;
    emit error(QStringLiteral("Error code:") + QString::number(err), QString::fromLatin1(msg ? msg : ""),
               kErrorType);
}

void AgoraMediaEventHandler::onConnectionStateChanged(agora::rtc::CONNECTION_STATE_TYPE state,
                                                      agora::rtc::CONNECTION_CHANGED_REASON_TYPE reason)
{
    qInfo() << "********Agora:onConnectionStateChanged state:" << int(state) << " reason:" << int(reason);
    if (int(state) == kDisconnectedState)
        emit networkDisconnect();
}

void AgoraMediaEventHandler::onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo *speakers,
                                                     unsigned int speakerNumber, int totalVolume)
{
    if (!speakers || speakerNumber == 0)
        return;
    // The first entry tells the two kinds of report apart: a nonzero uid means remote
    // participants, 0 means the local side.
    if (speakers[0].uid != 0) {
        // The loudspeaker test reports as uid 1; in a channel uid 1 is the teacher.
        if (!m_inChannel && speakers[0].uid == 1)
            return;
        // Each remote participant with its own level; one missing from the report is silent.
        int loudest = 0;
        for (unsigned int i = 0; i < speakerNumber; ++i) {
            if (speakers[i].uid == 0)
                continue;
            const int level = levelOf(speakers[i].volume);
            // A uid not yet in the map is inserted with a peak of 0.
            int &peak = m_userPeaks[speakers[i].uid];
            peak = std::max(peak, level);
            loudest = std::max(loudest, level);
        }
        m_localSinceRemote = 0;
        m_remotePeak = std::max(m_remotePeak, loudest);
        // Compared before it is incremented, the counter lets 0, 1 and 2 pass; the fourth report
        // finds 3, sends the peaks and begins a new window.
        if (m_remoteCount++ >= kReportEvery - 1) {
            emit remotePlayAudioVolumeChanged(m_remotePeak);
            for (auto it = m_userPeaks.begin(); it != m_userPeaks.end();) {
                emit remoteUserAudioVolumeChanged(it.key(), it.value());
                // Told silent once, a participant is dropped until heard again.
                if (it.value() == 0) {
                    // erase returns the following entry, so the loop continues without using the
                    // removed one.
                    it = m_userPeaks.erase(it);
                } else {
                    // Someone with a peak of 5000 now starts the next window at 0. If nothing is
                    // heard by its end, a single 0 is sent and the entry goes.
                    it.value() = 0;
                    ++it;
                }
            }
            m_remotePeak = 0;
            m_remoteCount = 0;
        }
        return;
    }
    // Local reports serve as the clock: the eighth in a row without a remote one silences the
    // participants. The counter advances only in a channel with someone in the map, because the
    // earlier conditions end the test first.
    if (m_inChannel && !m_userPeaks.isEmpty() && ++m_localSinceRemote >= kRemoteSilentAfter)
        silenceRemotes();
    // A negative total is raised to 0 before the conversion to unsigned, which would otherwise
    // make it huge.
    const int level = levelOf(unsigned(std::max(totalVolume, 0)));
    m_localPeak = std::max(m_localPeak, level);
    if (m_localCount++ >= kReportEvery - 1) {
        emit localRecordAudioVolumeChanged(m_localPeak);
        m_localPeak = 0;
        m_localCount = 0;
    }
    // The list takes the level of each report rather than the peak, and goes out every sixth
    // report, independently of the four-report window.
    m_volumeList.append(level);
    if (m_volumeList.size() >= kListLength) {
        emit localRecordAudioVolumeListChanged(m_volumeList, kListMaximum);
        m_volumeList.clear();
    }
}

void AgoraMediaEventHandler::onLastmileQuality(int quality)
{
    emit lastmileQuality(quality);
}

void AgoraMediaEventHandler::onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState)
{
    // Queued, so the signal is delivered later from this object's own thread and not inside the
    // engine's callback. The QString holds its own copy of the id, which therefore need not
    // outlive the call.
    QMetaObject::invokeMethod(this, "deviceStateChanged", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromLatin1(deviceId ? deviceId : "")),
                              Q_ARG(int, deviceType), Q_ARG(int, deviceState));
}

void AgoraMediaEventHandler::onVideoDeviceStateChanged(const char *deviceId, int deviceType, int deviceState)
{
    // Cameras share the audio path; deviceType lets receivers tell the two apart.
    onAudioDeviceStateChanged(deviceId, deviceType, deviceState);
}

void AgoraMediaEventHandler::onUserMuteVideo(agora::rtc::uid_t uid, bool muted)
{
    qInfo() << "******CAgoraMediaEventHandler::onUserMuteVideo" << uid << (muted ? "true" : "false");
    emit userMuteVideo(uid, muted);
}

void AgoraMediaEventHandler::onFirstRemoteVideoDecoded(agora::rtc::uid_t uid, int width, int height, int elapsed)
{
    qInfo() << "******CAgoraMediaEventHandler::onFirstRemoteVideoDecoded" << uid << width << height << elapsed;
    emit firstRemoteVideoDecoded(uid);
}

void AgoraMediaEventHandler::onNetworkQuality(agora::rtc::uid_t uid, int txQuality, int)
{
    // Uid 0 is the local user; only that user's sending quality is passed on.
    if (uid == 0)
        emit networkQuality(txQuality);
}

void AgoraMediaEventHandler::onRtcStats(const agora::rtc::RtcStats &stats)
{
    emit networkBitRate(stats.txKBitRate, stats.rxKBitRate);
}
