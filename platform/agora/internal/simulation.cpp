/*
 * Scripts the simulated machine and looks into the engines running on it. Settings go into the
 * shared World under its lock and stay until they are changed or reset. Remote users and
 * connection changes are passed to each live engine, while the report functions post one event to
 * each engine and leave the stored settings alone. Queries read either the World or a single
 * engine, and the engine queries return a fallback when none is live.
 */
#include "agorasimulation.h"

#include <functional>

#include "rtcengine.h"
#include "simworld.h"

namespace agora {
namespace sim {

namespace {

World &world()
{
    return World::instance();
}

// Assignments made in one f appear together to readers that take the lock, so a group such as the
// three colour values is not seen half changed. The mutex is recursive, so f may call World
// methods that lock it again.
template<typename F>
void setWorld(F f)
{
    std::lock_guard<std::recursive_mutex> lock(world().mutex);
    f(world());
}

// T cannot be deduced from f, so callers name it. Returning by value matters for strings: the copy
// is made while the lock is still held.
template<typename T, typename F>
T readWorld(F f)
{
    std::lock_guard<std::recursive_mutex> lock(world().mutex);
    return f(world());
}

// Runs f on every live engine (under the world lock, so none is released meanwhile).
void eachEngine(const std::function<void(RtcEngineImpl *)> &f)
{
    std::lock_guard<std::recursive_mutex> lock(world().mutex);
    // f must not add or remove engines. The recursive lock would let it do so on this thread, and
    // that could invalidate the loop's iterator.
    for (RtcEngineImpl *e : world().engines)
        f(e);
}

// Asks one engine, or returns fallback if the set is empty. The set is ordered by pointer, so
// among several engines the first is the one at the lowest address, not necessarily the oldest.
template<typename T, typename F>
T firstEngine(F f, T fallback)
{
    std::lock_guard<std::recursive_mutex> lock(world().mutex);
    if (world().engines.empty())
        return fallback;
    return f(*world().engines.begin());
}

// Each engine gets its own copy of event, since post() takes it by value. The callers below
// capture by value because the event may run after they have returned.
void postEvent(std::function<void(rtc::IRtcEngineEventHandler *)> event)
{
    eachEngine([&](RtcEngineImpl *e) { e->post(event); });
}

// Replacing the list also moves the selection to its first device, so current does not keep the id
// of a device from the old list. Devices A and B select A; an empty list leaves current empty.
void setCurrent(std::vector<Device> &list, const std::vector<Device> &devices, std::string &current)
{
    list = devices;
    current = devices.empty() ? std::string() : devices.front().id;
}

} // namespace

// Live engines and the count of created engines are not touched. resetMachine() takes the lock
// itself, so setWorld() is not needed.
void reset() { world().resetMachine(); }

void setInitializeResult(int result) { setWorld([&](World &w) { w.initializeResult = result; }); }
void setJoinChannelResult(int result) { setWorld([&](World &w) { w.joinChannelResult = result; }); }
void setParameterResult(const std::string &key, int result)
{
    // A result of 0 removes the entry, because World::parameterResult() reports 0 for a key it
    // does not find.
    setWorld([&](World &w) {
        if (result == 0)
            w.parameterResults.erase(key);
        else
            w.parameterResults[key] = result;
    });
}
void setInterfaceAvailable(rtc::INTERFACE_ID_TYPE iid, bool available)
{
    // The World stores the exceptions: an interface counts as available unless its id is in this
    // set. Repeating a call changes nothing.
    setWorld([&](World &w) {
        if (available)
            w.unavailableInterfaces.erase(int(iid));
        else
            w.unavailableInterfaces.insert(int(iid));
    });
}
void setJoinDelayMs(int delayMs) { setWorld([&](World &w) { w.joinDelayMs = delayMs; }); }
void setNetworkQuality(int txQuality, int rxQuality)
{
    // These values persist in the World, unlike those of reportNetworkQuality(), which go out in
    // one event.
    setWorld([&](World &w) { w.txQuality = txQuality; w.rxQuality = rxQuality; });
}
void setLastmileQuality(int quality) { setWorld([&](World &w) { w.lastmileQuality = quality; }); }

void setPlaybackDevices(const std::vector<Device> &devices)
{
    setWorld([&](World &w) { setCurrent(w.playbackDevices, devices, w.currentPlayback); });
}
void setRecordingDevices(const std::vector<Device> &devices)
{
    setWorld([&](World &w) { setCurrent(w.recordingDevices, devices, w.currentRecording); });
}
void setVideoDevices(const std::vector<Device> &devices)
{
    setWorld([&](World &w) { setCurrent(w.videoDevices, devices, w.currentVideo); });
}
void clearCurrentDevices()
{
    // The device lists stay filled, which gives a machine that has devices but none selected.
    setWorld([&](World &w) { w.currentPlayback.clear(); w.currentRecording.clear(); w.currentVideo.clear(); });
}
void setPlaybackVolume(int volume) { setWorld([&](World &w) { w.playbackVolume = volume; }); }
void setRecordingVolume(int volume) { setWorld([&](World &w) { w.recordingVolume = volume; }); }
void setRecordingMute(bool mute) { setWorld([&](World &w) { w.recordingMute = mute; }); }
int playbackVolume() { return readWorld<int>([](World &w) { return w.playbackVolume; }); }
int recordingVolume() { return readWorld<int>([](World &w) { return w.recordingVolume; }); }
bool playbackMute() { return readWorld<bool>([](World &w) { return w.playbackMute; }); }
bool recordingMute() { return readWorld<bool>([](World &w) { return w.recordingMute; }); }
std::string currentPlaybackDevice() { return readWorld<std::string>([](World &w) { return w.currentPlayback; }); }
std::string currentRecordingDevice() { return readWorld<std::string>([](World &w) { return w.currentRecording; }); }
std::string currentVideoDevice() { return readWorld<std::string>([](World &w) { return w.currentVideo; }); }
bool playbackTestRunning() { return firstEngine<bool>([](RtcEngineImpl *e) { return e->playbackTestRunning(); }, false); }
int recordingTestIntervalMs() { return firstEngine<int>([](RtcEngineImpl *e) { return e->recordingTestInterval(); }, 0); }
void setMicrophoneLevel(int level) { setWorld([&](World &w) { w.microphoneLevel = level; }); }

void setCaptureColour(int y, int u, int v)
{
    setWorld([&](World &w) { w.solidCapture = true; w.captureY = y; w.captureU = u; w.captureV = v; });
}
// Clearing the flag is enough: the old colour stays stored, and setCaptureColour() overwrites all
// three values when it sets the flag again.
void useTestPattern() { setWorld([&](World &w) { w.solidCapture = false; }); }

void remoteUserJoined(rtc::uid_t uid, bool withVideo)
{
    eachEngine([&](RtcEngineImpl *e) { e->scriptRemoteJoined(uid, withVideo); });
}
void remoteUserMuteVideo(rtc::uid_t uid, bool muted)
{
    eachEngine([&](RtcEngineImpl *e) { e->scriptRemoteMuteVideo(uid, muted); });
}
void remoteUserOffline(rtc::uid_t uid, rtc::USER_OFFLINE_REASON_TYPE reason)
{
    eachEngine([&](RtcEngineImpl *e) { e->scriptRemoteOffline(uid, reason); });
}
void loseConnection() { eachEngine([](RtcEngineImpl *e) { e->scriptConnectionLost(); }); }
void restoreConnection() { eachEngine([](RtcEngineImpl *e) { e->scriptConnectionBack(); }); }

void raiseError(int code, const std::string &message)
{
    // The event holds its own std::string, so the pointer is valid during onError(); a handler
    // that needs the text later must copy it.
    postEvent([code, message](rtc::IRtcEngineEventHandler *h) { h->onError(code, message.c_str()); });
}
void reportConnectionState(rtc::CONNECTION_STATE_TYPE state, rtc::CONNECTION_CHANGED_REASON_TYPE reason)
{
    postEvent([state, reason](rtc::IRtcEngineEventHandler *h) { h->onConnectionStateChanged(state, reason); });
}
void reportAudioVolume(const std::vector<rtc::AudioVolumeInfo> &speakers, int totalVolume)
{
    postEvent([speakers, totalVolume](rtc::IRtcEngineEventHandler *h) {
        // An empty list goes out as a null pointer with count 0, so a handler must check the count
        // before reading.
        h->onAudioVolumeIndication(speakers.empty() ? nullptr : speakers.data(), unsigned(speakers.size()), totalVolume);
    });
}
void reportNetworkQuality(rtc::uid_t uid, int txQuality, int rxQuality)
{
    postEvent([=](rtc::IRtcEngineEventHandler *h) { h->onNetworkQuality(uid, txQuality, rxQuality); });
}
void reportRtcStats(int txKBitRate, int rxKBitRate)
{
    postEvent([=](rtc::IRtcEngineEventHandler *h) {
        rtc::RtcStats stats;
        // The cast keeps the low 16 bits, so rates should lie within 0 to 65535; 70000 would
        // arrive as 4464.
        stats.txKBitRate = static_cast<unsigned short>(txKBitRate);
        stats.rxKBitRate = static_cast<unsigned short>(rxKBitRate);
        h->onRtcStats(stats);
    });
}
void reportLastmileQuality(int quality)
{
    postEvent([=](rtc::IRtcEngineEventHandler *h) { h->onLastmileQuality(quality); });
}
void reportDeviceState(const std::string &deviceId, int deviceType, int deviceState)
{
    postEvent([=](rtc::IRtcEngineEventHandler *h) {
        // Any type other than these two goes to the audio callback, even a number that is no known
        // device type.
        if (deviceType == rtc::VIDEO_CAPTURE_DEVICE || deviceType == rtc::VIDEO_RENDER_DEVICE)
            h->onVideoDeviceStateChanged(deviceId.c_str(), deviceType, deviceState);
        else
            h->onAudioDeviceStateChanged(deviceId.c_str(), deviceType, deviceState);
    });
}

int liveEngineCount() { return readWorld<int>([](World &w) { return int(w.engines.size()); }); }
// reset() does not clear this number, so to count engines created since some point, compare two
// readings.
int createdEngineCount() { return readWorld<int>([](World &w) { return w.createdEngines; }); }
bool joined() { return firstEngine<bool>([](RtcEngineImpl *e) { return e->isJoined(); }, false); }
std::string channelName() { return firstEngine<std::string>([](RtcEngineImpl *e) { return e->channel(); }, std::string()); }
bool captureRunning() { return firstEngine<bool>([](RtcEngineImpl *e) { return e->captureRunning(); }, false); }
bool sendingVideo() { return firstEngine<bool>([](RtcEngineImpl *e) { return e->sendingVideo(); }, false); }
bool mixingPlaying() { return firstEngine<bool>([](RtcEngineImpl *e) { return e->mixingPlaying(); }, false); }
int mixingPositionMs() { return firstEngine<int>([](RtcEngineImpl *e) { return e->mixingPositionMs(); }, 0); }
std::string parameter(const std::string &key)
{
    return firstEngine<std::string>([&](RtcEngineImpl *e) { return e->parameter(key); }, std::string());
}

} // namespace sim
} // namespace agora
