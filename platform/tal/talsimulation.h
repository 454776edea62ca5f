#pragma once

// Hooks of the simulated SDK for tests: they script what the network, the other
// participants and the machine would do. Settings stay until reset().
//
// Call log: when the environment variable TAL_SIM_CALL_LOG names a file, every call
// into the SDK and its objects is appended to it as one JSON line
// {"t": ms, "call": name, "args": [...]}. The application id is never written there
// (see appId()).

#include <string>
#include <vector>

#include "talrtc.h"

namespace talsim {

struct Device
{
    std::string id;
    std::string name;
    bool isDefault = false;
};

// Back to the built-in machine: two devices of each kind (the second marked as
// default), speaker volume 60 unmuted, microphone volume 80, microphone level 0,
// joins succeed after 100 ms, quality 0, no remote users.
TALRTC_EXPORT void reset();

// The machine.
TALRTC_EXPORT void setMicrophones(const std::vector<Device> &devices);
TALRTC_EXPORT void setSpeakers(const std::vector<Device> &devices);
TALRTC_EXPORT void setCameras(const std::vector<Device> &devices);
// Indexes whose enumeration query fails.
TALRTC_EXPORT void setFailingCameraQuery(int index);
TALRTC_EXPORT void setSpeakerVolume(bool muted, int volume);
TALRTC_EXPORT void setMicrophoneVolume(int volume);       // of every capture object now and later
TALRTC_EXPORT void setMicrophoneLevel(int level);         // 0..100, reported every 100 ms
TALRTC_EXPORT void raiseDeviceStateChange(const std::string &id, TalMediaSdk::DeviceState state);

// The own camera's content (solid Y, U, V); line sizes are padded past the width
// and the padding carries a colour of its own.
TALRTC_EXPORT void setCaptureColour(int y, int u, int v);
// The capture statistics reported every 500 ms while capturing.
TALRTC_EXPORT void setStatistics(float videoSend, float audioSend, float videoRecv, float audioRecv,
                                 unsigned quality);

// The room.
TALRTC_EXPORT void setJoinResult(TalMediaSdk::RoomErrorCode code);
TALRTC_EXPORT void setJoinDelayMs(int delayMs);
// Remote users (role number texts). Users present before a join are listed by the room.
TALRTC_EXPORT void remoteUserJoin(const std::string &userId);
TALRTC_EXPORT void remoteUserPublish(const std::string &userId, const std::string &streamId, int y, int u, int v,
                                     int width = 320, int height = 240);
TALRTC_EXPORT void remoteUserStopPublish(const std::string &userId);
TALRTC_EXPORT void remoteUserLeave(const std::string &userId);
TALRTC_EXPORT void remoteCameraOpened(const std::string &userId, bool opened);
TALRTC_EXPORT void setRemoteLevel(const std::string &userId, int level);
// The connection drops (OnSelfLeave with code 3) / comes back (OnSelfJoin with 0).
TALRTC_EXPORT void loseConnection();
TALRTC_EXPORT void restoreConnection();
// Waits until every report posted so far by the room, the capture object and the
// players has been delivered (false on timeout).
TALRTC_EXPORT bool flush(int timeoutMs = 5000);

// Overlay files: jump a playing file to a position as if time had passed.
TALRTC_EXPORT void setOverlayPosition(int handle, double seconds);

// Inspection.
TALRTC_EXPORT bool initialized();
TALRTC_EXPORT std::string appId();
TALRTC_EXPORT std::string logFolder();
TALRTC_EXPORT int liveThreads();           // SDK threads running now
TALRTC_EXPORT int liveObjects();           // capture, room and player objects not released
TALRTC_EXPORT bool joined();
TALRTC_EXPORT std::string confId();
TALRTC_EXPORT std::string userId();
TALRTC_EXPORT bool publishing();
TALRTC_EXPORT std::string publishStreamId();
TALRTC_EXPORT std::string openCamera();     // "" while closed
TALRTC_EXPORT bool localAudioMuted();
TALRTC_EXPORT std::string currentSpeaker();
TALRTC_EXPORT std::string selectedMicrophone();
TALRTC_EXPORT int speakerVolume();
TALRTC_EXPORT bool speakerMuted();
TALRTC_EXPORT int microphoneVolume();
TALRTC_EXPORT std::vector<std::string> playingStreams();   // one entry per running player
TALRTC_EXPORT int overlayCount();
TALRTC_EXPORT float overlayVolume(int handle);             // -1 when the handle is unknown
TALRTC_EXPORT bool overlayPaused(int handle);
TALRTC_EXPORT bool microphoneOnly();
TALRTC_EXPORT bool localPlayback();

} // namespace talsim
