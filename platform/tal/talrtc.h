/*
 * Declares the binary interface between an application and the media SDK: fixed-layout records,
 * callback interfaces the application implements, and abstract objects obtained from the Create
 * functions. Control goes in through the objects and results come back through the callbacks; a
 * stream id reported by the room callback is what a player is given to play. Objects are ended
 * with Release(), since their destructors are protected. The order of virtual methods and the
 * offsets of fields are part of the contract, and static_asserts stop the build when a checked
 * offset moves.
 */
#pragma once

// The real-time media SDK of line 3: process-wide set-up, a room, a capture object
// for the own stream and one player per remote stream. Everything reports on the
// SDK's own threads through the callback interfaces below. Releasing an object (and
// UnInitMediaSdk) waits for its threads: no callback of that object runs afterwards.

#include <cstddef>
#include <cstdint>

#include "talrtc_export.h"

namespace TalMediaSdk {

// ---- records ----

// Frame formats a frame callback asks for. Players deliver decoded I420 (1); the
// capture object delivers its processed preview, also as I420 planes (4).
enum MediaFormat : int {
    MEDIA_FORMAT_I420 = 1,
    MEDIA_FORMAT_NV12 = 2,
    MEDIA_FORMAT_RGBA = 3,
    MEDIA_FORMAT_I420_PREVIEW = 4,
};

// What a MediaFrame carries.
enum MediaKind : int {
    MEDIA_KIND_AUDIO = 0,
    MEDIA_KIND_VIDEO = 1,
    MEDIA_KIND_SCREEN = 2,
};

struct MediaFrame
{
    int format = 0;         // the format the callback was registered with
    int rotation = 0;       // degrees
    int kind = 0;           // MediaKind
    int width = 0;
    int height = 0;
    // Brings the leading ints to six, 24 bytes, so the pointers start on an 8-byte boundary
    // without a hidden gap.
    int reserved = 0;
    uint8_t *data[3] = { nullptr, nullptr, nullptr };  // Y, U, V (audio: samples in data[0])
    // Bytes from one row to the next, which can exceed the visible width, so copy row by row. With
    // a line size of 352 and a width of 320, row 2 starts at byte 704 and 320 bytes of it are
    // picture.
    int linesize[3] = { 0, 0, 0 };
    // Fills bytes 60 to 63 so that the 64-bit timestamp starts at 64.
    int padding = 0;
    int64_t timestampMs = 0;
};

// Periodic report of the capture object while it runs. Rates in kbit/s.
struct CaptureMediaStatistics
{
    int captureFps = 0;
    float videoSendKbps = 0;
    float videoRecvKbps = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    int encodeFps = 0;
    // Covers bytes 24 to 71 and so places audioSendKbps at 72; a new field here must take its
    // space from this array.
    int reservedVideo[12] = {};
    float audioSendKbps = 0;
    float audioRecvKbps = 0;
    int rttMs = 0;
    int lossPercent = 0;
    // Spans bytes 88 to 647, which puts quality at 648 as the assertion below requires.
    int reserved[140] = {};
    uint32_t quality = 0;   // 0 best, larger is worse
    uint32_t padding = 0;
};

// Periodic report of a player.
struct PlayMediaStatistics
{
    float videoRecvKbps = 0;
    float audioRecvKbps = 0;
    int fps = 0;
    int lossPercent = 0;
};

enum { DEVICE_TEXT_LENGTH = 512 };

// One device of an enumeration.
struct DeviceInfo
{
    // The texts are stored inline, so the record can be copied as a block. There are no
    // initialisers: a local DeviceInfo declared without braces holds indeterminate bytes until a
    // query fills it.
    char uniqueId[DEVICE_TEXT_LENGTH];
    char name[DEVICE_TEXT_LENGTH];
    uint8_t isDefault;
    // Rounds the size up from 1025 to 1032 bytes.
    uint8_t padding[7];
};

enum DeviceState : int {
    DEVICE_STATE_ADDED = 0,
    DEVICE_STATE_REMOVED = 1,
    DEVICE_STATE_DEFAULT_CHANGED = 2,
};

// One published stream of a room user. Constructed and destroyed by the caller of
// IRtcRoom::GetUser; the SDK owns the text it puts into streamId.
struct TALRTC_EXPORT RoomStream
{
    RoomStream();
    ~RoomStream();
    // A copy would leave two objects holding one streamId pointer. This also makes RoomUserInfo
    // non-copyable, so copy the texts out of it instead.
    RoomStream(const RoomStream &) = delete;
    RoomStream &operator=(const RoomStream &) = delete;

    char *streamId;
    int mediaType;   // bit 1 audio, bit 2 video
    int reserved;
};

// 104 is a multiple of 8, so the streams follow the id without a gap; three of 16 bytes each bring
// RoomUserInfo to 152 bytes.
enum { ROOM_USER_ID_LENGTH = 104, ROOM_USER_STREAMS = 3 };

struct RoomUserInfo
{
    char userId[ROOM_USER_ID_LENGTH];
    RoomStream streams[ROOM_USER_STREAMS];
};

enum RoomErrorCode : int {
    ROOM_OK = 0,
    ROOM_ERROR_AUTH = 1,
    ROOM_ERROR_TIMEOUT = 2,
    // A dropped connection arrives as OnSelfLeave with this code, so that callback does not prove
    // that the application called Leave().
    ROOM_ERROR_NETWORK_LOST = 3,
    ROOM_ERROR_KICKED = 4,
};

struct RoomMixRecordResponse
{
    int status = 0;
};

struct RoomSingleRecordResponse
{
    int status = 0;
};

enum CaptureEvent : int {
    // The numbers have gaps, such as 1002 to 1006, so they cannot serve as consecutive indexes.
    CAPTURE_EVENT_MICROPHONE_OPENED = 1001,
    CAPTURE_EVENT_MICROPHONE_FAILED = 1002,
    CAPTURE_EVENT_CAMERA_CLOSED = 1006,
    CAPTURE_EVENT_CAMERA_OPENED = 1007,
    CAPTURE_EVENT_CAMERA_FAILED = 1008,
    CAPTURE_EVENT_PUBLISH_STARTED = 1010,
    CAPTURE_EVENT_PUBLISH_STOPPED = 1011,
};

// OnPlayStatus passes a plain int, so a switch over these values needs a default branch.
enum PlayStatus : int {
    PLAY_STATUS_CONNECTING = 2001,
    PLAY_STATUS_PLAYING = 2002,
    PLAY_STATUS_STOPPED = 2003,
    PLAY_STATUS_FIRST_AUDIO = 2006,
    PLAY_STATUS_FIRST_VIDEO = 2007,
};

enum { OVERLAY_PATH_LENGTH = 4108 };

// An audio file mixed into the own stream.
struct OverlayFileInfo
{
    char path[OVERLAY_PATH_LENGTH];
    float layout[4];        // x, y, width and height of the overlay in percent
    int layer;
    int loops;
    int reserved0;
    // A fraction, unlike the integer volumes of the capture object, player and speaker: 60 there
    // corresponds to 0.6 here.
    float volume;           // 0.0 .. 1.0
    // Starts at 4140 and brings the record to the asserted 5176 bytes.
    uint8_t reserved[1036];
};

struct OverlayProgress
{
    float durationSeconds;
    float positionSeconds;
    uint8_t ended;
    uint8_t padding[3];
};

// The linesize offset of 48 assumes 8-byte pointers: three of them follow offset 24. A 32-bit
// build fails on this assertion.
static_assert(offsetof(MediaFrame, kind) == 8 && offsetof(MediaFrame, width) == 12
                  && offsetof(MediaFrame, height) == 16 && offsetof(MediaFrame, data) == 24
                  && offsetof(MediaFrame, linesize) == 48,
              "frame layout");
static_assert(offsetof(CaptureMediaStatistics, videoSendKbps) == 4
                  && offsetof(CaptureMediaStatistics, videoRecvKbps) == 8
                  && offsetof(CaptureMediaStatistics, audioSendKbps) == 72
                  && offsetof(CaptureMediaStatistics, audioRecvKbps) == 76
                  && offsetof(CaptureMediaStatistics, quality) == 648,
              "statistics layout");
static_assert(offsetof(DeviceInfo, name) == 512 && offsetof(DeviceInfo, isDefault) == 1024, "device layout");
static_assert(sizeof(RoomStream) == 16 && offsetof(RoomUserInfo, streams) == 104, "user layout");
static_assert(offsetof(OverlayFileInfo, layout) == 4108 && offsetof(OverlayFileInfo, volume) == 4136
                  && sizeof(OverlayFileInfo) == 5176,
              "overlay layout");
static_assert(offsetof(OverlayProgress, ended) == 8, "progress layout");

// ---- callback interfaces ----

class IMediaCallBack
{
public:
    // Passing the frame by value copies the plane pointers and not the pixels.
    virtual void OnMediaCallBack(MediaFrame frame, void *context) = 0;
    // The empty body lets an implementer leave this out, but it still occupies its place in the
    // virtual table.
    virtual void OnSnapShotCallBack(unsigned char *, unsigned int, int, void *) {}

protected:
    // Protected and not virtual: the SDK side cannot delete a callback through this type, and the
    // destructor adds nothing to the virtual table.
    ~IMediaCallBack() = default;
};

class ICaptureCallback
{
public:
    virtual void OnCaptureEvent(CaptureEvent event, int code, void *data, void *context) = 0;
    virtual void OnCaptureStaticInfo(CaptureMediaStatistics *statistics) = 0;
    virtual void OnCaptureRealTimeVolumeLevelChanged(int level) = 0;

protected:
    ~ICaptureCallback() = default;
};

class IRoomCallBack
{
public:
    // Unlike the other callback interfaces, this one has a virtual destructor. It takes table
    // space ahead of OnSelfJoin, so removing it would shift the methods that follow.
    virtual ~IRoomCallBack() = default;
    virtual void OnSelfJoin(RoomErrorCode code, void *context) = 0;
    virtual void OnSelfLeave(RoomErrorCode code, void *context) = 0;
    virtual void OnUserJoin(const char *userId, void *context) = 0;
    virtual void OnUserLeave(const char *userId, void *context) = 0;
    virtual void OnUserStartPublish(const char *userId, const char *streamId, void *context) = 0;
    virtual void OnUserStopPublish(const char *userId, const char *streamId, void *context) = 0;
    virtual void OnUserMicrophoneOpened(const char *userId, bool opened, void *context) = 0;
    virtual void OnUserCameraOpened(const char *userId, bool opened, void *context) = 0;
    virtual void OnUserAudioPublished(const char *userId, const char *streamId, bool published, void *context) = 0;
    virtual void OnUserVideoPublished(const char *userId, const char *streamId, bool published, void *context) = 0;
    virtual void OnMixRecordResponse(RoomErrorCode code, const char *taskId, RoomMixRecordResponse *response, void *context) = 0;
    virtual void OnSingleRecordResponse(RoomErrorCode code, RoomSingleRecordResponse *response, void *context) = 0;
};

class IPlayerCallback
{
public:
    virtual void OnPlayError(int code) = 0;
    virtual void OnPlayStatus(int status, void *context) = 0;
    virtual void OnPlayerStaticInfo(PlayMediaStatistics *statistics) = 0;
    virtual void OnPlayerRealTimeVolumeLevelChanged(int level) = 0;
    virtual void OnRecvMediaSideInfo(const unsigned char *, int) {}

protected:
    ~IPlayerCallback() = default;
};

class ITalDeviceStateCallback
{
public:
    enum VolumeType : int {
        VOLUME_SPEAKER = 0,
        VOLUME_MICROPHONE = 1,
    };
    virtual void OnMediaDeviceStateChanged(DeviceInfo *device, DeviceState state) = 0;
    virtual void OnAudioVolumeChanged(const char *deviceId, VolumeType type, int volume, bool muted) = 0;

protected:
    ~ITalDeviceStateCallback() = default;
};

// ---- objects ----

// The own stream: camera and microphone capture, publishing, mixed audio files.
class IRtcCapture
{
public:
    // Calls go through the virtual table in declaration order. Inserting or reordering methods
    // here would make already built callers reach the wrong one.
    virtual void SetCaptureCallback(ICaptureCallback *callback, void *context) = 0;
    virtual void SetMediaCallBack(IMediaCallBack *callback, int format, void *context) = 0;
    // Waits for the object's threads, so it must not be called from one of the object's own
    // callbacks: that thread would wait for itself.
    virtual void Release() = 0;
    virtual void SelectMicrophone(DeviceInfo *device) = 0;
    virtual void SetEncodeResolution(int width, int height, int fps) = 0;
    virtual void SetVideoBitrate(int bitsPerSecond) = 0;
    virtual void SetVideoRotation(int degrees) = 0;
    virtual void SetMirrorMode(int mode) = 0;
    virtual void SetMicrophoneVolume(int channel, int volume) = 0;           // 0..100
    virtual void GetMicrophoneVolume(bool *muted, int *volume) = 0;
    // Use this one to silence the speaker while overlay files are still heard by others;
    // MuteLocalAudio stops the whole published audio.
    virtual void MuteMicrophoneOnStreaming(bool mute) = 0;                  // microphone out of the mix
    virtual void MuteLocalAudio(bool mute) = 0;                             // no own audio published
    virtual void StartCapture() = 0;
    virtual void StopCapture() = 0;
    virtual void StartPublish() = 0;
    virtual void StopPublish() = 0;
    virtual void SetMicrophoneOnly(bool microphoneOnly) = 0;               // false mixes the overlay files
    virtual void EnableLocalPlayback(bool enable) = 0;                      // overlay files heard locally
    virtual void SetPublishStreamId(const char *streamId) = 0;
    virtual void SetAudioOnly(bool audioOnly) = 0;
    virtual void SetAssistantMode(bool enable) = 0;
    virtual void OpenCamera(const char *uniqueId) = 0;                      // "" closes the camera
    virtual void SetCaptureResolution(int width, int height, int fps) = 0;
    // The handle identifies the file in the overlay calls below, so check for -1 before storing
    // it.
    virtual int AddOverlayFile(OverlayFileInfo *info) = 0;                  // handle > 0, -1 on failure
    virtual void RemoveOverlayFile(int handle) = 0;
    virtual void SeekOverlayFile(int handle, float seconds) = 0;
    virtual void GetOverlayFileInfo(int handle, OverlayFileInfo *info) = 0;
    // Takes the whole record. To change just the volume, read the record with GetOverlayFileInfo,
    // alter that field and pass it back.
    virtual void SetOverlayFileInfo(int handle, OverlayFileInfo *info) = 0;
    virtual void PauseOverlayFile(int handle) = 0;
    virtual void ResumeOverlayFile(int handle) = 0;
    virtual void GetOverlayProgress(int handle, OverlayProgress *progress) = 0;

protected:
    virtual ~IRtcCapture() = default;
};

// The room of SetConfId, entered as SetUserId.
class IRtcRoom
{
public:
    // Set this before Join(), which returns nothing and reports its outcome through OnSelfJoin.
    virtual void SetRoomCallback(IRoomCallBack *callback, void *context) = 0;
    virtual void Release() = 0;
    virtual void Join() = 0;
    virtual void Leave() = 0;
    virtual int GetUserCount() = 0;
    // Valid indexes run from 0 to GetUserCount() - 1. Users can leave between the two calls, so
    // check the result before reading the record.
    virtual bool GetUser(int index, RoomUserInfo *user) = 0;

protected:
    virtual ~IRtcRoom() = default;
};

// One remote stream.
class IRtcPlayer
{
public:
    virtual void SetPlayerCallback(IPlayerCallback *callback) = 0;
    virtual void SetMediaCallBack(IMediaCallBack *callback, int format, void *context) = 0;
    virtual void SetRenderMode(int mode) = 0;
    virtual void SetMirror(int mirror) = 0;
    virtual void SetBufferMs(int milliseconds) = 0;
    virtual void StartPlay() = 0;
    virtual void StopPlay() = 0;
    virtual void Release() = 0;
    virtual void SetPlayVolume(int volume) = 0;                             // 0..100
    virtual void EnableVolumeReport(int enable) = 0;
    // StartPlay() takes no id, so set the stream here first, with the id OnUserStartPublish
    // reported.
    virtual void SetStreamId(const char *streamId) = 0;

protected:
    virtual ~IRtcPlayer() = default;
};

// ---- process-wide functions ----

TALRTC_EXPORT void SetMediaSdkLogPath(const char *folder);
TALRTC_EXPORT int InitMediaSdk();
TALRTC_EXPORT void SetAppId(const char *appId);
TALRTC_EXPORT void SetDeviceStateCallback(ITalDeviceStateCallback *callback);
TALRTC_EXPORT void SetAGCEnable(bool enable);
TALRTC_EXPORT IRtcRoom *CreateRoom();
TALRTC_EXPORT IRtcCapture *CreateRtcCapture();
// Neither CreateRoom() nor Join() takes a room or user, so this and SetUserId have to be called
// before joining.
TALRTC_EXPORT void SetConfId(const char *confId);
TALRTC_EXPORT void SetUserId(const char *userId);
TALRTC_EXPORT IRtcPlayer *CreateRtcPlayer(void *view, int x, int y, int width, int height);
TALRTC_EXPORT int GetMicrophoneCount();
TALRTC_EXPORT bool GetMicrophone(int index, DeviceInfo *device);
TALRTC_EXPORT int GetSpeakerDeviceCount();
TALRTC_EXPORT bool GetSpeakerDevice(int index, DeviceInfo *device);
TALRTC_EXPORT int GetCameraDeviceCount();
// A false result concerns this index alone; an enumeration can go on with the next one.
TALRTC_EXPORT bool GetCameraDevice(int index, DeviceInfo *device);
TALRTC_EXPORT void SetSpeakerDevice(const char *uniqueId);
TALRTC_EXPORT void GetSpeakerVolume(bool &muted, int &volume);            // 0..100
// Sets both values together, so a volume change that should keep the mute state has to read it
// with GetSpeakerVolume first.
TALRTC_EXPORT void SetSpeakerVolume(bool muted, int volume);
TALRTC_EXPORT void UnInitMediaSdk();

} // namespace TalMediaSdk
