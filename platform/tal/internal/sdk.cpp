// The SDK's process-wide functions and the test hooks.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "objects.h"

namespace {

talsim::World &w()
{
    return talsim::World::instance();
}

// Maps null to an empty string, because constructing a std::string from a null pointer is
// undefined. A setter given null therefore clears its value.
std::string text(const char *value)
{
    return value ? std::string(value) : std::string();
}

// Copies one device into the caller's struct. With two devices, indexes 0 and 1 succeed while -1
// and 2 return false; on failure the struct is left as it was. The caller must hold the world
// mutex, since the list is passed by reference.
bool fillDevice(const std::vector<talsim::Device> &devices, int index, TalMediaSdk::DeviceInfo *out)
{
    // The size is cast to int so that the comparison stays signed.
    if (!out || index < 0 || index >= int(devices.size()))
        return false;
    // Clears the whole struct first, so no old bytes remain behind the shorter strings or in
    // fields not set below. snprintf then cuts an overlong id or name to fit and still ends it
    // with a zero.
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->uniqueId, sizeof out->uniqueId, "%s", devices[size_t(index)].id.c_str());
    std::snprintf(out->name, sizeof out->name, "%s", devices[size_t(index)].name.c_str());
    out->isDefault = devices[size_t(index)].isDefault ? 1 : 0;
    return true;
}

// Reads logFolder without locking, so the caller must hold the world mutex. The file is opened and
// closed for each line, so a new folder takes effect at the next line; if it can't be opened, the
// line is dropped without an error.
void appendSdkLog(const std::string &line)
{
    if (w().logFolder.empty())
        return;
    if (FILE *f = std::fopen((w().logFolder + "/talrtc.log").c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Runs the hook's report on the joined room's thread.
void reportToRoom(std::function<void(TalMediaSdk::IRoomCallBack *, void *)> event)
{
    // Many hooks already hold this mutex when they get here, which works only because it is
    // recursive. Holding it also covers the use of the room pointer until the event has been
    // handed over. With no joined room the event is dropped.
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    if (talsim::RoomImpl *room = w().joinedRoom())
        room->report(std::move(event));
}

} // namespace

namespace TalMediaSdk {

// Call this before InitMediaSdk() to get the initialisation line in the log: with an empty folder
// nothing is written, and skipped lines are not kept for later.
void SetMediaSdkLogPath(const char *folder)
{
    talsim::logCall("SetMediaSdkLogPath", { folder });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().logFolder = text(folder);
}

int InitMediaSdk()
{
    talsim::logCall("InitMediaSdk");
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    // A repeated call succeeds without replacing the running device worker. After UnInitMediaSdk()
    // the flag is false again, so a later call makes a new one.
    if (w().initialized)
        return 0;
    w().initialized = true;
    w().deviceWorker = std::make_unique<talsim::Worker>("tal-device");
    appendSdkLog("media sdk initialised");
    return 0;
}

// Null is logged as length 0 and stored as an empty string.
void SetAppId(const char *appId)
{
    // The key itself stays out of the call log.
    talsim::logCall("SetAppId", { int(appId ? std::strlen(appId) : 0) });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().appId = text(appId);
}

void SetDeviceStateCallback(ITalDeviceStateCallback *callback)
{
    talsim::logCall("SetDeviceStateCallback", { static_cast<const void *>(callback) });
    // Needs no lock because the pointer is atomic. The device worker loads it when a report runs,
    // so a change also applies to reports already queued.
    w().deviceCallback = callback;
}

void SetAGCEnable(bool enable)
{
    talsim::logCall("SetAGCEnable", { enable });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().agc = enable;
}

IRtcRoom *CreateRoom()
{
    talsim::logCall("CreateRoom");
    // The caller owns the raw pointer and gives it back with Release(); the protected destructor
    // rules out delete.
    return new talsim::RoomImpl;
}

IRtcCapture *CreateRtcCapture()
{
    talsim::logCall("CreateRtcCapture");
    return new talsim::CaptureImpl;
}

void SetConfId(const char *confId)
{
    talsim::logCall("SetConfId", { confId });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().confId = text(confId);
}

void SetUserId(const char *userId)
{
    talsim::logCall("SetUserId", { userId });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().userId = text(userId);
}

IRtcPlayer *CreateRtcPlayer(void *view, int x, int y, int width, int height)
{
    talsim::logCall("CreateRtcPlayer", { view, x, y, width, height });
    return new talsim::PlayerImpl(width, height);
}

// The count and the later GetMicrophone() calls lock separately, so the list may change in
// between. GetMicrophone() checks the index again and returns false if it no longer fits.
int GetMicrophoneCount()
{
    talsim::logCall("GetMicrophoneCount");
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return int(w().microphones.size());
}

bool GetMicrophone(int index, DeviceInfo *device)
{
    talsim::logCall("GetMicrophone", { index });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return fillDevice(w().microphones, index, device);
}

int GetSpeakerDeviceCount()
{
    talsim::logCall("GetSpeakerDeviceCount");
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return int(w().speakers.size());
}

bool GetSpeakerDevice(int index, DeviceInfo *device)
{
    talsim::logCall("GetSpeakerDevice", { index });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return fillDevice(w().speakers, index, device);
}

int GetCameraDeviceCount()
{
    talsim::logCall("GetCameraDeviceCount");
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return int(w().cameras.size());
}

bool GetCameraDevice(int index, DeviceInfo *device)
{
    talsim::logCall("GetCameraDevice", { index });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    // A failing index still counts in GetCameraDeviceCount(). With two cameras and index 1 marked,
    // the count is 2, index 0 succeeds and index 1 returns false, so callers must check each
    // result.
    if (w().failingCameraQueries.count(index))
        return false;
    return fillDevice(w().cameras, index, device);
}

void SetSpeakerDevice(const char *uniqueId)
{
    talsim::logCall("SetSpeakerDevice", { uniqueId });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    for (const talsim::Device &d : w().speakers) {
        // The null test has to come first, as comparing a std::string with a null pointer is
        // undefined. Null or an unknown id leaves the current speaker unchanged.
        if (uniqueId && d.id == uniqueId)
            w().currentSpeaker = d.id;
    }
}

void GetSpeakerVolume(bool &muted, int &volume)
{
    talsim::logCall("GetSpeakerVolume");
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    muted = w().speakerMuted;
    volume = w().speakerVolume;
}

void SetSpeakerVolume(bool muted, int volume)
{
    talsim::logCall("SetSpeakerVolume", { muted, volume });
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().speakerMuted = muted;
    // Clamps to 0..100: 130 becomes 100 and -5 becomes 0. The test hook setSpeakerVolume() stores
    // its value unclamped.
    w().speakerVolume = std::max(0, std::min(volume, 100));
}

// Takes the worker out of the world under the lock but stops it after the lock is released. A
// callback still running on that thread may call an SDK function that needs the mutex, and
// stopping it while holding the mutex could then deadlock. A call without a matching
// initialisation returns early.
void UnInitMediaSdk()
{
    talsim::logCall("UnInitMediaSdk");
    std::unique_ptr<talsim::Worker> worker;
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        if (!w().initialized)
            return;
        w().initialized = false;
        appendSdkLog("media sdk released");
        // Leaves deviceWorker null, which makes raiseDeviceStateChange() return early from now on.
        worker = std::move(w().deviceWorker);
    }
    if (worker)
        worker->stop();
}

} // namespace TalMediaSdk

namespace talsim {

void reset()
{
    // Must come before the loop, which copies the world's microphone volume into the live
    // captures. Each capture keeps its own volume and would otherwise go on reporting the old one.
    w().resetMachine();
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    for (CaptureImpl *capture : w().captures)
        capture->setMicrophoneVolumeHook(w().microphoneVolume);
}

void setMicrophones(const std::vector<Device> &devices)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().microphones = devices;
}

void setSpeakers(const std::vector<Device> &devices)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().speakers = devices;
}

void setCameras(const std::vector<Device> &devices)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().cameras = devices;
}

void setFailingCameraQuery(int index)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    // Indexes add up over several calls, and setCameras() does not clear them.
    w().failingCameraQueries.insert(index);
}

void setSpeakerVolume(bool muted, int volume)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().speakerMuted = muted;
    w().speakerVolume = volume;
}

// Updates the world's value and each registered capture's own copy under one lock, so code holding
// that lock can't see the two differ halfway through.
void setMicrophoneVolume(int volume)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().microphoneVolume = volume;
    for (CaptureImpl *capture : w().captures)
        capture->setMicrophoneVolumeHook(volume);
}

void setMicrophoneLevel(int level)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().microphoneLevel = level;
}

void raiseDeviceStateChange(const std::string &id, TalMediaSdk::DeviceState state)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    // Without a device worker, before initialisation or after release, the change is dropped. The
    // lock is held through post(), so UnInitMediaSdk() can't take the worker away in between.
    if (!w().deviceWorker)
        return;
    // The id and state are captured by value because the job runs after this function may have
    // returned. The callback sees only the unique id filled in; the name is empty and isDefault is
    // 0. The info struct lives on the job's stack, so its pointer is valid only during the call.
    w().deviceWorker->post([id, state] {
        TalMediaSdk::DeviceInfo info;
        std::memset(&info, 0, sizeof info);
        std::snprintf(info.uniqueId, sizeof info.uniqueId, "%s", id.c_str());
        if (TalMediaSdk::ITalDeviceStateCallback *cb = w().deviceCallback.load())
            cb->OnMediaDeviceStateChanged(&info, state);
    });
}

void setCaptureColour(int y, int u, int v)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().captureY = y;
    w().captureU = u;
    w().captureV = v;
}

// Sets all five values under one lock, so a reader holding it gets a matching set.
void setStatistics(float videoSend, float audioSend, float videoRecv, float audioRecv, unsigned quality)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().videoSend = videoSend;
    w().audioSend = audioSend;
    w().videoRecv = videoRecv;
    w().audioRecv = audioRecv;
    w().quality = quality;
}

void setJoinResult(TalMediaSdk::RoomErrorCode code)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().joinResult = code;
}

void setJoinDelayMs(int delayMs)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().joinDelayMs = delayMs;
}

void remoteUserJoin(const std::string &userId)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    // Indexing adds a default entry for a new id and keeps an existing one as it is. The entry is
    // made before the report is posted, so the callback can already rely on it.
    w().remotes[userId];
    reportToRoom([userId](TalMediaSdk::IRoomCallBack *cb, void *ctx) { cb->OnUserJoin(userId.c_str(), ctx); });
}

void remoteUserPublish(const std::string &userId, const std::string &streamId, int y, int u, int v, int width, int height)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    // Also creates the user if remoteUserJoin() was not called first, in which case no join is
    // reported.
    RemoteUser &remote = w().remotes[userId];
    remote.streamId = streamId;
    remote.y = y;
    remote.u = u;
    remote.v = v;
    remote.width = width;
    remote.height = height;
    reportToRoom([userId, streamId](TalMediaSdk::IRoomCallBack *cb, void *ctx) {
        cb->OnUserStartPublish(userId.c_str(), streamId.c_str(), ctx);
    });
}

void remoteUserStopPublish(const std::string &userId)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    auto it = w().remotes.find(userId);
    if (it == w().remotes.end())
        return;
    // Copies the stream id before clearing it, since the report has to name the stream that
    // stopped. The user stays in the map and can publish again; an unknown user produces no
    // report.
    const std::string streamId = it->second.streamId;
    it->second.streamId.clear();
    reportToRoom([userId, streamId](TalMediaSdk::IRoomCallBack *cb, void *ctx) {
        cb->OnUserStopPublish(userId.c_str(), streamId.c_str(), ctx);
    });
}

void remoteUserLeave(const std::string &userId)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    // Erasing an unknown id does nothing, but the leave report is posted all the same.
    w().remotes.erase(userId);
    reportToRoom([userId](TalMediaSdk::IRoomCallBack *cb, void *ctx) { cb->OnUserLeave(userId.c_str(), ctx); });
}

// Changes no world state, so it leaves the locking to reportToRoom().
void remoteCameraOpened(const std::string &userId, bool opened)
{
    reportToRoom([userId, opened](TalMediaSdk::IRoomCallBack *cb, void *ctx) {
        cb->OnUserCameraOpened(userId.c_str(), opened, ctx);
    });
}

void setRemoteLevel(const std::string &userId, int level)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    w().remotes[userId].level = level;
}

// Only posts the report and does not itself mark the room as not joined. That lets
// restoreConnection() reach the same room later, provided the application has not left it in the
// meantime.
void loseConnection()
{
    reportToRoom([](TalMediaSdk::IRoomCallBack *cb, void *ctx) { cb->OnSelfLeave(TalMediaSdk::ROOM_ERROR_NETWORK_LOST, ctx); });
}

void restoreConnection()
{
    reportToRoom([](TalMediaSdk::IRoomCallBack *cb, void *ctx) { cb->OnSelfJoin(TalMediaSdk::ROOM_OK, ctx); });
}

// Waits until the room, capture and player workers have caught up, and returns false at the first
// one that does not. The timeout is passed to each worker in each round, not shared: three workers
// and 100 ms can take up to about 600 ms.
bool flush(int timeoutMs)
{
    // Two rounds: a report may make the adapter start a player that reports too.
    for (int round = 0; round < 2; ++round) {
        // Collected afresh in each round, so that objects created by reports in the first round
        // are included in the second. The shared references keep the workers alive while the wait
        // runs without the world mutex, which callbacks may need in order to finish.
        std::vector<std::shared_ptr<Worker>> workers;
        {
            std::lock_guard<std::recursive_mutex> lock(w().mutex);
            for (RoomImpl *room : w().rooms)
                workers.push_back(room->worker());
            for (CaptureImpl *capture : w().captures)
                workers.push_back(capture->worker());
            for (PlayerImpl *player : w().players)
                workers.push_back(player->worker());
        }
        for (const std::shared_ptr<Worker> &worker : workers) {
            if (!worker->flush(timeoutMs))
                return false;
        }
    }
    return true;
}

void setOverlayPosition(int handle, double seconds)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    for (CaptureImpl *capture : w().captures)
        capture->setOverlayPosition(handle, seconds);
}

bool initialized()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().initialized;
}

std::string appId()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().appId;
}

std::string logFolder()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().logFolder;
}

int liveThreads()
{
    // An atomic counter, so no lock is needed.
    return g_liveThreads.load();
}

int liveObjects()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    // One capture, one room and two players give 4; an object counts for as long as it is
    // registered in the world.
    return int(w().captures.size() + w().rooms.size() + w().players.size());
}

bool joined()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().joinedRoom() != nullptr;
}

std::string confId()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().confId;
}

std::string userId()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().userId;
}

namespace {
// Runs a query on the first registered capture, or returns the fallback if there is none. Further
// captures are ignored. The world mutex is held throughout the query, so read must be short and
// must not wait for a worker.
template<typename T, typename F>
T fromCapture(T fallback, F read)
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    if (w().captures.empty())
        return fallback;
    return read(*w().captures.begin());
}
} // namespace

bool publishing() { return fromCapture(false, [](CaptureImpl *c) { return c->publishing(); }); }
std::string publishStreamId() { return fromCapture(std::string(), [](CaptureImpl *c) { return c->publishStreamId(); }); }
std::string openCamera() { return fromCapture(std::string(), [](CaptureImpl *c) { return c->camera(); }); }
bool localAudioMuted() { return fromCapture(false, [](CaptureImpl *c) { return c->audioMuted(); }); }
std::string selectedMicrophone() { return fromCapture(std::string(), [](CaptureImpl *c) { return c->microphone(); }); }
// The fallback of -1 tells "no capture" apart from a real volume of 0; overlayVolume() uses -1 in
// the same way.
int microphoneVolume() { return fromCapture(-1, [](CaptureImpl *c) { return c->microphoneVolume(); }); }
int overlayCount() { return fromCapture(0, [](CaptureImpl *c) { return c->overlayCount(); }); }
float overlayVolume(int handle) { return fromCapture(-1.0f, [handle](CaptureImpl *c) { return c->overlayVolume(handle); }); }
bool overlayPaused(int handle) { return fromCapture(false, [handle](CaptureImpl *c) { return c->overlayPaused(handle); }); }
bool microphoneOnly() { return fromCapture(true, [](CaptureImpl *c) { return c->microphoneOnly(); }); }
bool localPlayback() { return fromCapture(false, [](CaptureImpl *c) { return c->localPlayback(); }); }

std::string currentSpeaker()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().currentSpeaker;
}

int speakerVolume()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().speakerVolume;
}

bool speakerMuted()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return w().speakerMuted;
}

// Gives one entry per registered player, in the container's order, so the size of the result
// equals the number of players.
std::vector<std::string> playingStreams()
{
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    std::vector<std::string> out;
    for (PlayerImpl *player : w().players)
        out.push_back(player->playingStream());
    return out;
}

} // namespace talsim
