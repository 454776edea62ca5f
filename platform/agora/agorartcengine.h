#pragma once

// Simulated real-time communication engine: the engine, its parameter interface,
// the audio and video device managers and the event handler interface.
// Every call is answered by an engine running on threads of its own; nothing here
// talks to a real network (peers on the same machine meet over 127.0.0.1).

#include <cstdarg>

#include "agorartcsdk_export.h"

namespace agora {
namespace rtc {

typedef unsigned int uid_t;

enum { MAX_DEVICE_ID_LENGTH = 512 };

// Interface ids for IRtcEngine::queryInterface.
enum INTERFACE_ID_TYPE {
    AGORA_IID_AUDIO_DEVICE_MANAGER = 1,
    AGORA_IID_VIDEO_DEVICE_MANAGER = 2,
    AGORA_IID_RTC_ENGINE_PARAMETER = 3,
    AGORA_IID_MEDIA_ENGINE = 4,
};

// Results are 0 on success, a negative error code otherwise.
enum ERROR_CODE_TYPE {
    ERR_OK = 0,
    ERR_FAILED = 1,
    ERR_INVALID_ARGUMENT = 2,
    ERR_NOT_READY = 3,
    ERR_NOT_SUPPORTED = 4,
    ERR_REFUSED = 5,
    ERR_NOT_INITIALIZED = 7,
    ERR_JOIN_CHANNEL_REJECTED = 17,
    ERR_LEAVE_CHANNEL_REJECTED = 18,
    ERR_INVALID_APP_ID = 101,
    ERR_LOAD_MEDIA_ENGINE = 1001,
    ERR_START_CALL = 1002,
    ERR_START_CAMERA = 1003,
    ERR_START_VIDEO_RENDER = 1004,
    ERR_ADM_GENERAL_ERROR = 1005,
    ERR_ADM_INIT_PLAYOUT = 1008,
    ERR_ADM_START_PLAYOUT = 1009,
    ERR_ADM_INIT_RECORDING = 1011,
    ERR_ADM_START_RECORDING = 1012,
};

enum CHANNEL_PROFILE_TYPE {
    CHANNEL_PROFILE_COMMUNICATION = 0,
    CHANNEL_PROFILE_LIVE_BROADCASTING = 1,
};

enum USER_OFFLINE_REASON_TYPE {
    USER_OFFLINE_QUIT = 0,
    USER_OFFLINE_DROPPED = 1,
    USER_OFFLINE_BECOME_AUDIENCE = 2,
};

enum CONNECTION_STATE_TYPE {
    CONNECTION_STATE_DISCONNECTED = 1,
    CONNECTION_STATE_CONNECTING = 2,
    CONNECTION_STATE_CONNECTED = 3,
    CONNECTION_STATE_RECONNECTING = 4,
    CONNECTION_STATE_FAILED = 5,
};

enum CONNECTION_CHANGED_REASON_TYPE {
    CONNECTION_CHANGED_CONNECTING = 0,
    CONNECTION_CHANGED_JOIN_SUCCESS = 1,
    CONNECTION_CHANGED_INTERRUPTED = 2,
    CONNECTION_CHANGED_JOIN_FAILED = 5,
    CONNECTION_CHANGED_LEAVE_CHANNEL = 6,
};

enum MEDIA_DEVICE_TYPE {
    UNKNOWN_AUDIO_DEVICE = -1,
    AUDIO_PLAYOUT_DEVICE = 0,
    AUDIO_RECORDING_DEVICE = 1,
    VIDEO_RENDER_DEVICE = 2,
    VIDEO_CAPTURE_DEVICE = 3,
};

enum MEDIA_DEVICE_STATE_TYPE {
    MEDIA_DEVICE_STATE_ACTIVE = 1,
    MEDIA_DEVICE_STATE_DISABLED = 2,
    MEDIA_DEVICE_STATE_NOT_PRESENT = 4,
    MEDIA_DEVICE_STATE_UNPLUGGED = 8,
};

struct AudioVolumeInfo
{
    uid_t uid = 0;        // 0 is the local user
    unsigned int volume = 0; // 0..255
};

struct RtcStats
{
    unsigned int duration = 0;      // seconds in the channel
    unsigned int txBytes = 0;
    unsigned int rxBytes = 0;
    unsigned short txKBitRate = 0;  // total sending bit rate, kbit/s
    unsigned short rxKBitRate = 0;  // total receiving bit rate, kbit/s
    unsigned int users = 0;
};

// Events of the engine. Called on the engine's notification thread
// ("RtcEngineNotificationThread"); every event has an empty default.
class IRtcEngineEventHandler
{
public:
    virtual ~IRtcEngineEventHandler() {}

    virtual void onJoinChannelSuccess(const char *channel, uid_t uid, int elapsed) { (void)channel; (void)uid; (void)elapsed; }
    virtual void onRejoinChannelSuccess(const char *channel, uid_t uid, int elapsed) { (void)channel; (void)uid; (void)elapsed; }
    virtual void onLeaveChannel(const RtcStats &stats) { (void)stats; }
    virtual void onUserJoined(uid_t uid, int elapsed) { (void)uid; (void)elapsed; }
    virtual void onUserOffline(uid_t uid, USER_OFFLINE_REASON_TYPE reason) { (void)uid; (void)reason; }
    virtual void onError(int err, const char *msg) { (void)err; (void)msg; }
    virtual void onWarning(int warn, const char *msg) { (void)warn; (void)msg; }
    virtual void onConnectionStateChanged(CONNECTION_STATE_TYPE state, CONNECTION_CHANGED_REASON_TYPE reason) { (void)state; (void)reason; }
    virtual void onAudioVolumeIndication(const AudioVolumeInfo *speakers, unsigned int speakerNumber, int totalVolume) { (void)speakers; (void)speakerNumber; (void)totalVolume; }
    virtual void onLastmileQuality(int quality) { (void)quality; }
    virtual void onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) { (void)deviceId; (void)deviceType; (void)deviceState; }
    virtual void onVideoDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) { (void)deviceId; (void)deviceType; (void)deviceState; }
    virtual void onUserMuteVideo(uid_t uid, bool muted) { (void)uid; (void)muted; }
    virtual void onUserMuteAudio(uid_t uid, bool muted) { (void)uid; (void)muted; }
    virtual void onFirstRemoteVideoDecoded(uid_t uid, int width, int height, int elapsed) { (void)uid; (void)width; (void)height; (void)elapsed; }
    virtual void onNetworkQuality(uid_t uid, int txQuality, int rxQuality) { (void)uid; (void)txQuality; (void)rxQuality; }
    virtual void onRtcStats(const RtcStats &stats) { (void)stats; }
};

// Engine settings as JSON texts and typed keys.
class IRtcEngineParameter
{
public:
    virtual void release() = 0;
    virtual int setBool(const char *key, bool value) = 0;
    virtual int setInt(const char *key, int value) = 0;
    virtual int setUInt(const char *key, unsigned int value) = 0;
    virtual int setNumber(const char *key, double value) = 0;
    virtual int setString(const char *key, const char *value) = 0;
    virtual int setObject(const char *key, const char *value) = 0;
    virtual int getBool(const char *key, bool &value) = 0;
    virtual int getInt(const char *key, int &value) = 0;
    virtual int setParameters(const char *parameters) = 0;

protected:
    virtual ~IRtcEngineParameter() {}
};

class IAudioDeviceCollection
{
public:
    virtual int getCount() = 0;
    virtual int getDevice(int index, char deviceName[MAX_DEVICE_ID_LENGTH], char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual void release() = 0;

protected:
    virtual ~IAudioDeviceCollection() {}
};

class IAudioDeviceManager
{
public:
    virtual IAudioDeviceCollection *enumeratePlaybackDevices() = 0;
    virtual IAudioDeviceCollection *enumerateRecordingDevices() = 0;
    virtual int setPlaybackDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int getPlaybackDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int setRecordingDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int getRecordingDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int setPlaybackDeviceVolume(int volume) = 0;   // 0..255
    virtual int getPlaybackDeviceVolume(int *volume) = 0;
    virtual int setRecordingDeviceVolume(int volume) = 0;  // 0..255
    virtual int getRecordingDeviceVolume(int *volume) = 0;
    virtual int setPlaybackDeviceMute(bool mute) = 0;
    virtual int getPlaybackDeviceMute(bool *mute) = 0;
    virtual int setRecordingDeviceMute(bool mute) = 0;
    virtual int getRecordingDeviceMute(bool *mute) = 0;
    // Plays the file on the current loudspeaker; its level is reported through
    // onAudioVolumeIndication with uid 1 while the test runs.
    virtual int startPlaybackDeviceTest(const char *testAudioFilePath) = 0;
    virtual int stopPlaybackDeviceTest() = 0;
    // Reports the microphone level with uid 0 every intervalMs.
    virtual int startRecordingDeviceTest(int indicationIntervalMs) = 0;
    virtual int stopRecordingDeviceTest() = 0;
    virtual void release() = 0;

protected:
    virtual ~IAudioDeviceManager() {}
};

class IVideoDeviceCollection
{
public:
    virtual int getCount() = 0;
    virtual int getDevice(int index, char deviceName[MAX_DEVICE_ID_LENGTH], char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual void release() = 0;

protected:
    virtual ~IVideoDeviceCollection() {}
};

class IVideoDeviceManager
{
public:
    virtual IVideoDeviceCollection *enumerateVideoDevices() = 0;
    virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int getDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual void release() = 0;

protected:
    virtual ~IVideoDeviceManager() {}
};

struct RtcEngineContext
{
    IRtcEngineEventHandler *eventHandler = nullptr;
    const char *appId = nullptr;  // 32 hexadecimal digits
};

class IRtcEngine
{
public:
    virtual int initialize(const RtcEngineContext &context) = 0;
    // Stops the engine's threads (they are joined before it returns, whatever
    // sync says) and frees the engine.
    virtual void release(bool sync = false) = 0;
    virtual int queryInterface(INTERFACE_ID_TYPE iid, void **inter) = 0;
    virtual bool registerEventHandler(IRtcEngineEventHandler *eventHandler) = 0;
    // Returns when no event of that handler is running any more.
    virtual bool unregisterEventHandler(IRtcEngineEventHandler *eventHandler) = 0;
    virtual int setChannelProfile(CHANNEL_PROFILE_TYPE profile) = 0;
    virtual int enableVideo() = 0;
    virtual int disableVideo() = 0;
    virtual int setVideoProfile(int profile, bool swapWidthAndHeight) = 0;
    virtual int joinChannel(const char *token, const char *channelId, const char *info, uid_t uid) = 0;
    virtual int leaveChannel() = 0;
    virtual int enableLastmileTest() = 0;
    virtual int disableLastmileTest() = 0;

protected:
    virtual ~IRtcEngine() {}
};

// Holds one parameter interface for a series of settings and releases it at the end.
class AGORARTCSDK_EXPORT RtcEngineParameters
{
public:
    explicit RtcEngineParameters(IRtcEngine &engine);
    explicit RtcEngineParameters(IRtcEngine *engine);
    explicit RtcEngineParameters(IRtcEngineParameter *parameter);
    ~RtcEngineParameters();

    IRtcEngineParameter *get() const { return m_parameter; }
    void release();

    // printf-style text, at most 511 characters (longer results are cut).
    int setParameters(const char *format, ...);
    int setObject(const char *key, const char *format, ...);
    int setBool(const char *key, bool value);
    int setInt(const char *key, int value);
    int setString(const char *key, const char *value);
    int getInt(const char *key, int &value);

private:
    RtcEngineParameters(const RtcEngineParameters &) = delete;
    RtcEngineParameters &operator=(const RtcEngineParameters &) = delete;

    IRtcEngineParameter *m_parameter = nullptr;
};

} // namespace rtc
} // namespace agora

AGORARTCSDK_EXPORT agora::rtc::IRtcEngine *createAgoraRtcEngine();
