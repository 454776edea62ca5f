/*
 * Declares the single object that takes in the reports of the SDK's capture and room objects,
 * which is why one class implements three interfaces. TalMedia creates it with itself as holder,
 * registers it with the capture in initSDK and with the room in joinRoom, and deletes it only
 * after uninitSDK has released both. The two static mappings need no instance; KyRtcPlayer uses
 * toVolume for the levels of remote users, so these follow the scale given here.
 */
#pragma once

#include <QList>
#include <QObject>

#include <global.h>
#include <kyyuv2image.h>
#include <talrtc.h>

#include "kytal_export.h"

class TalMedia;

// Receives the capture object's frames, events, statistics and levels and the
// room's reports on the SDK's threads, and hands them on through the signal hub.
class KYTAL_EXPORT CTALMediaCallBack : public QObject,
                                       public TalMediaSdk::IMediaCallBack,
                                       public TalMediaSdk::ICaptureCallback,
                                       public TalMediaSdk::IRoomCallBack
{
public:
    explicit CTALMediaCallBack(TalMedia *holder);
    ~CTALMediaCallBack() override;

    // level 0..100 -> 0..32767
    static int toVolume(int level);
    // SDK quality (0 best) -> network state
    static Global::NetworkState toNetworkState(unsigned quality);

    // IMediaCallBack
    void OnMediaCallBack(TalMediaSdk::MediaFrame frame, void *context) override;
    // ICaptureCallback
    void OnCaptureEvent(TalMediaSdk::CaptureEvent event, int code, void *data, void *context) override;
    void OnCaptureStaticInfo(TalMediaSdk::CaptureMediaStatistics *statistics) override;
    void OnCaptureRealTimeVolumeLevelChanged(int level) override;
    // IRoomCallBack
    void OnSelfJoin(TalMediaSdk::RoomErrorCode code, void *context) override;
    void OnSelfLeave(TalMediaSdk::RoomErrorCode code, void *context) override;
    void OnUserJoin(const char *userId, void *context) override;
    void OnUserLeave(const char *userId, void *context) override;
    void OnUserStartPublish(const char *userId, const char *streamId, void *context) override;
    void OnUserStopPublish(const char *userId, const char *streamId, void *context) override;
    void OnUserMicrophoneOpened(const char *userId, bool opened, void *context) override;
    void OnUserCameraOpened(const char *userId, bool opened, void *context) override;
    void OnUserAudioPublished(const char *userId, const char *streamId, bool published, void *context) override;
    void OnUserVideoPublished(const char *userId, const char *streamId, bool published, void *context) override;
    void OnMixRecordResponse(TalMediaSdk::RoomErrorCode code, const char *taskId,
                             TalMediaSdk::RoomMixRecordResponse *response, void *context) override;
    void OnSingleRecordResponse(TalMediaSdk::RoomErrorCode code, TalMediaSdk::RoomSingleRecordResponse *response,
                                void *context) override;

private:
    // TalMedia passes itself in and deletes this object in its own destructor, so the holder
    // outlives it.
    TalMedia *m_holder;
    // Separate from the converter each KyRtcPlayer has, so frames arriving here share no
    // conversion state with those on the player threads.
    KyYuv2Image m_converter;
    QList<int> m_levels;
};
