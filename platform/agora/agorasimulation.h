#pragma once

// Hooks of the simulated engine for tests: they script what a real network and a
// real machine would do. Each hook acts on every engine of the process that is
// initialised at the moment (normally the one engine); settings that must hold
// before an engine exists (failing results, devices, colours) are process-wide and
// stay until reset().
//
// Call log: when the environment variable AGORA_SIM_CALL_LOG names a file, every
// call into the engine and its interfaces is appended to it as one JSON line
// {"call": name, "args": [...]}.
//
// Loopback: engines that join the same channel name on one machine see each other
// through UDP on 127.0.0.1. They find each other through a folder (the environment
// variable AGORA_SIM_LOOPBACK_DIR, else "agora-sim-loopback" in XDG_RUNTIME_DIR,
// else in /tmp).

#include <string>
#include <vector>

#include "agorartcengine.h"

namespace agora {
namespace sim {

struct Device
{
    std::string id;
    std::string name;
};

// Back to the built-in machine: two microphones, two loudspeakers, two cameras,
// default volumes, no failing results, moving test pattern.
AGORARTCSDK_EXPORT void reset();

// Results of the next engine calls (0 = success), process-wide until changed.
AGORARTCSDK_EXPORT void setInitializeResult(int result);
AGORARTCSDK_EXPORT void setJoinChannelResult(int result);
// A parameter key whose setting returns this result (0 removes the failure).
AGORARTCSDK_EXPORT void setParameterResult(const std::string &key, int result);
// queryInterface for the id fails while unavailable.
AGORARTCSDK_EXPORT void setInterfaceAvailable(rtc::INTERFACE_ID_TYPE iid, bool available);
// The delay between joinChannel and onJoinChannelSuccess (default 150 ms).
AGORARTCSDK_EXPORT void setJoinDelayMs(int delayMs);
// Periodic reports while joined (defaults: quality 1/1, bit rates from the frames sent).
AGORARTCSDK_EXPORT void setNetworkQuality(int txQuality, int rxQuality);
AGORARTCSDK_EXPORT void setLastmileQuality(int quality);

// The machine's devices; the first entry is the current one until a set call.
AGORARTCSDK_EXPORT void setPlaybackDevices(const std::vector<Device> &devices);
AGORARTCSDK_EXPORT void setRecordingDevices(const std::vector<Device> &devices);
AGORARTCSDK_EXPORT void setVideoDevices(const std::vector<Device> &devices);
// Makes no device current (the getters then fail).
AGORARTCSDK_EXPORT void clearCurrentDevices();
AGORARTCSDK_EXPORT void setPlaybackVolume(int volume);   // 0..255
AGORARTCSDK_EXPORT void setRecordingVolume(int volume);  // 0..255
AGORARTCSDK_EXPORT void setRecordingMute(bool mute);
AGORARTCSDK_EXPORT int playbackVolume();
AGORARTCSDK_EXPORT int recordingVolume();
AGORARTCSDK_EXPORT bool playbackMute();
AGORARTCSDK_EXPORT bool recordingMute();
AGORARTCSDK_EXPORT std::string currentPlaybackDevice();
AGORARTCSDK_EXPORT std::string currentRecordingDevice();
AGORARTCSDK_EXPORT std::string currentVideoDevice();
AGORARTCSDK_EXPORT bool playbackTestRunning();
AGORARTCSDK_EXPORT int recordingTestIntervalMs();  // 0 while no test runs
// The microphone level the engine hears (0..255); -1 returns to a moving level.
AGORARTCSDK_EXPORT void setMicrophoneLevel(int level);

// Local camera content: a solid colour (Y, U, V), or the moving pattern after
// useTestPattern(). Line sizes are always padded beyond the width.
AGORARTCSDK_EXPORT void setCaptureColour(int y, int u, int v);
AGORARTCSDK_EXPORT void useTestPattern();

// Scripted remote users (as if they were on the network).
AGORARTCSDK_EXPORT void remoteUserJoined(rtc::uid_t uid, bool withVideo = true);
AGORARTCSDK_EXPORT void remoteUserMuteVideo(rtc::uid_t uid, bool muted);
AGORARTCSDK_EXPORT void remoteUserOffline(rtc::uid_t uid, rtc::USER_OFFLINE_REASON_TYPE reason = rtc::USER_OFFLINE_QUIT);
// The connection drops (state 4, reconnecting) / comes back (rejoin reported).
AGORARTCSDK_EXPORT void loseConnection();
AGORARTCSDK_EXPORT void restoreConnection();
// One report of each kind, delivered on the notification thread.
AGORARTCSDK_EXPORT void raiseError(int code, const std::string &message);
AGORARTCSDK_EXPORT void reportConnectionState(rtc::CONNECTION_STATE_TYPE state, rtc::CONNECTION_CHANGED_REASON_TYPE reason);
AGORARTCSDK_EXPORT void reportAudioVolume(const std::vector<rtc::AudioVolumeInfo> &speakers, int totalVolume);
AGORARTCSDK_EXPORT void reportNetworkQuality(rtc::uid_t uid, int txQuality, int rxQuality);
AGORARTCSDK_EXPORT void reportRtcStats(int txKBitRate, int rxKBitRate);
AGORARTCSDK_EXPORT void reportLastmileQuality(int quality);
AGORARTCSDK_EXPORT void reportDeviceState(const std::string &deviceId, int deviceType, int deviceState);

// Inspection.
AGORARTCSDK_EXPORT int liveEngineCount();
AGORARTCSDK_EXPORT int createdEngineCount();
AGORARTCSDK_EXPORT bool joined();
AGORARTCSDK_EXPORT std::string channelName();
AGORARTCSDK_EXPORT bool captureRunning();
AGORARTCSDK_EXPORT bool sendingVideo();
AGORARTCSDK_EXPORT bool mixingPlaying();
AGORARTCSDK_EXPORT int mixingPositionMs();
// The last value the engine took for a parameter key ("" when never set).
AGORARTCSDK_EXPORT std::string parameter(const std::string &key);

} // namespace sim
} // namespace agora
