#pragma once

#include <QString>

#include <kyyuv2image.h>
#include <talrtc.h>

#include "kytal_export.h"

// Plays one remote user's stream; its reports and frames arrive on the SDK's
// player thread. Deleting it waits until that thread has ended.
class KYTAL_EXPORT KyRtcPlayer : public TalMediaSdk::IPlayerCallback, public TalMediaSdk::IMediaCallBack
{
public:
    explicit KyRtcPlayer(QString userId);
    virtual ~KyRtcPlayer();

    void startPlay(const char *streamId);
    void stopPlay();

    QString userId() const { return m_userId; }
    QString streamId() const { return m_streamId; }

    // IPlayerCallback
    void OnPlayError(int code) override;
    void OnPlayStatus(int status, void *context) override;
    void OnPlayerStaticInfo(TalMediaSdk::PlayMediaStatistics *statistics) override;
    void OnPlayerRealTimeVolumeLevelChanged(int level) override;
    // IMediaCallBack
    void OnMediaCallBack(TalMediaSdk::MediaFrame frame, void *context) override;

private:
    Q_DISABLE_COPY(KyRtcPlayer)

    void reportSilence();

    TalMediaSdk::IRtcPlayer *m_player = nullptr;
    QString m_userId;
    QString m_streamId;
    KyYuv2Image m_converter;
};
