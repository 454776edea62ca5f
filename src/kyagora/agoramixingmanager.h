#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "kyagora_export.h"

class QTimer;

namespace agora {
namespace rtc {
class IRtcEngine;
class RtcEngineParameters;
}
}

// Plays an audio file into the channel (mixed with the microphone, repeated without
// end), reports its position twice a second, keeps the engine's playback level.
// GUI thread only.
class KYAGORA_EXPORT AgoraMixingManager : public QObject
{
    Q_OBJECT
public:
    explicit AgoraMixingManager(QObject *parent = nullptr);
    ~AgoraMixingManager() override;

    bool Create(agora::rtc::IRtcEngine *engine);
    void Close();

    bool StartAudioMixing(QString file);
    bool StopAudioMixing();
    bool PauseAudioMixing();
    bool ResumeAudioMixing();
    bool AdjustAudioMixingVolume(int volume);
    bool SetAudioMixingPosition(int seconds);
    int GetAudioMixingDuration();
    int GetAudioMixingCurrentPosition();
    void AdjustPlaybackSignalVolume(int volume);
    int GetPlaybackSignalVolume();
    void SetMicrophoneMuteOnStreaming(bool mute);
    int PlayAudioEffect(QString file);
    int StopAllAudioEffect();

    // The start text for a file, built by a JSON writer; empty when it would not fit
    // the engine's 511-character parameter texts.
    static QByteArray startText(const QString &file);

signals:
    void SigAudioPosChange(int position, int duration);

public slots:
    void OnPosTimeout();

private:
    void deleteTimer();
    int readMs(const char *key);

    agora::rtc::RtcEngineParameters *m_parameters = nullptr;
    agora::rtc::IRtcEngine *m_engine = nullptr;
    QTimer *m_positionTimer = nullptr;
    int m_playbackSignalVolume = 204;
};
