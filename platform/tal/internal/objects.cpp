/*
 * Simulates a media SDK's capture, room and player objects, driven by one shared World that holds
 * the devices, remote users, levels and results to report. The objects register themselves there
 * on construction, and each has a Worker whose jobs and ticks call the application's callbacks, so
 * these do not run inside the API call that caused them. Setters store state under the object's
 * m_mutex; the worker copies it out and calls back with no lock held. Where both mutexes are held
 * together, the world's is taken first. Release() unregisters the object, stops its worker and
 * deletes it.
 */
#include "objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace talsim {

namespace {

// Step of the capture and player workers. The frame, level and statistics intervals are only
// checked on a tick, so each is met at the next tick after it has passed.
const int kTickMs = 10;
const int kFrameIntervalMs = 66;        // about 15 frames per second
const int kLevelIntervalMs = 100;
const int kStatisticsIntervalMs = 500;
const int kEchoDelayMs = 50;

World &w()
{
    return World::instance();
}

// Null becomes the empty string, which the callers take as no stream or no camera.
std::string text(const char *value)
{
    return value ? std::string(value) : std::string();
}

// Whole milliseconds, with any remainder dropped, so overlay positions move in steps of 1 ms.
int64_t msSince(Worker::Clock::time_point from, Worker::Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Length of an audio file: WAV files by their header, anything else as if it were
// coded at 128 kbit/s. Negative when it cannot be read.
double audioFileSeconds(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    in.seekg(0, std::ios::end);
    const int64_t size = in.tellg();
    in.seekg(0);
    char header[44] = {};
    in.read(header, sizeof header);
    if (in.gcount() == 44 && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0) {
        uint32_t byteRate = 0;
        // Offset 28 of the plain 44-byte header holds the bytes per second. A file of 176444 bytes
        // at 88200 bytes per second gives (176444 - 44) / 88200 = 2 seconds. A rate of 0 falls
        // through to the estimate below.
        std::memcpy(&byteRate, header + 28, 4);
        if (byteRate > 0)
            return double(size - 44) / byteRate;
    }
    // 128 kbit/s is 16000 bytes per second, so 80000 bytes give 5 seconds; 8000 bytes would give
    // 0.5 and are raised to 1.
    return std::max(1.0, double(size) / 16000.0);
}

} // namespace

// ---------------- capture ----------------

CaptureImpl::CaptureImpl()
{
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        // Only the starting value comes from the world; SetMicrophoneVolume later changes this
        // object's copy alone.
        m_microphoneVolume = w().microphoneVolume;
        w().captures.insert(this);
    }
    // The lambda holds a bare this, which is why Release() stops the worker before deleting the
    // object.
    m_worker = std::make_shared<Worker>("tal-capture", kTickMs, [this](Worker::Clock::time_point now) { tick(now); });
}

CaptureImpl::~CaptureImpl() = default;

void CaptureImpl::SetCaptureCallback(TalMediaSdk::ICaptureCallback *callback, void *context)
{
    logCall("IRtcCapture::SetCaptureCallback", { static_cast<const void *>(callback), context == this });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captureContext = context;
    m_captureCallback = callback;
}

void CaptureImpl::SetMediaCallBack(TalMediaSdk::IMediaCallBack *callback, int format, void *context)
{
    logCall("IRtcCapture::SetMediaCallBack", { static_cast<const void *>(callback), format, context == this });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_format = format;
    m_mediaContext = context;
    m_mediaCallback = callback;
}

// Unregisters first, so that code going through the world's set no longer finds the object, then
// stops the worker, whose jobs and ticks use this. The world mutex is let go before stop(),
// because a running tick may be waiting for it. The object must come from new, and the caller's
// pointer is dead on return.
void CaptureImpl::Release()
{
    logCall("IRtcCapture::Release");
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        w().captures.erase(this);
    }
    m_worker->stop();
    delete this;
}

void CaptureImpl::SelectMicrophone(TalMediaSdk::DeviceInfo *device)
{
    logCall("IRtcCapture::SelectMicrophone", { device ? std::string(device->uniqueId, strnlen(device->uniqueId, 512)) : LogArg() });
    // A null device leaves the earlier selection in place.
    if (!device)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_microphone.assign(device->uniqueId, strnlen(device->uniqueId, TalMediaSdk::DEVICE_TEXT_LENGTH));
}

// Encoder size, bitrate, rotation and mirroring are only logged; the simulated frames take their
// size from SetCaptureResolution.
void CaptureImpl::SetEncodeResolution(int width, int height, int fps)
{
    logCall("IRtcCapture::SetEncodeResolution", { width, height, fps });
}

void CaptureImpl::SetVideoBitrate(int bitsPerSecond)
{
    logCall("IRtcCapture::SetVideoBitrate", { bitsPerSecond });
}

void CaptureImpl::SetVideoRotation(int degrees)
{
    logCall("IRtcCapture::SetVideoRotation", { degrees });
}

void CaptureImpl::SetMirrorMode(int mode)
{
    logCall("IRtcCapture::SetMirrorMode", { mode });
}

void CaptureImpl::SetMicrophoneVolume(int channel, int volume)
{
    logCall("IRtcCapture::SetMicrophoneVolume", { channel, volume });
    std::lock_guard<std::mutex> lock(m_mutex);
    // Out-of-range values are pulled in: 130 becomes 100 and -5 becomes 0. The channel is only
    // logged.
    m_microphoneVolume = std::clamp(volume, 0, 100);
}

// Either output may be null. Muted here means a volume of 0 and does not reflect MuteLocalAudio,
// which keeps its own flag.
void CaptureImpl::GetMicrophoneVolume(bool *muted, int *volume)
{
    logCall("IRtcCapture::GetMicrophoneVolume");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (muted)
        *muted = m_microphoneVolume == 0;
    if (volume)
        *volume = m_microphoneVolume;
}

void CaptureImpl::MuteMicrophoneOnStreaming(bool mute)
{
    logCall("IRtcCapture::MuteMicrophoneOnStreaming", { mute });
}

void CaptureImpl::MuteLocalAudio(bool mute)
{
    logCall("IRtcCapture::MuteLocalAudio", { mute });
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only recorded for audioMuted(); the tick does not look at it, so level reports go on while
    // muted.
    m_audioMuted = mute;
}

// Opens the gate that tick() checks. Level and statistics reports then start, but video frames
// also need a camera opened with OpenCamera.
void CaptureImpl::StartCapture()
{
    logCall("IRtcCapture::StartCapture");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capturing = true;
}

void CaptureImpl::StopCapture()
{
    logCall("IRtcCapture::StopCapture");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capturing = false;
}

void CaptureImpl::StartPublish()
{
    logCall("IRtcCapture::StartPublish");
    // Held to the end of the method: RoomImpl::Release needs this mutex before it can delete a
    // room, so the room pointer used below stays valid. m_mutex is nested inside it and released
    // before the room is called.
    std::lock_guard<std::recursive_mutex> worldLock(w().mutex);
    std::string streamId;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A repeated start would announce the stream twice, and without an id from
        // SetPublishStreamId there is nothing to announce.
        if (m_publishing || m_streamId.empty())
            return;
        m_publishing = true;
        streamId = m_streamId;
    }
    // The room tells everyone in it, the publisher too, that the stream is up.
    if (RoomImpl *room = w().joinedRoom()) {
        const std::string self = room->selfUserId();
        room->report([self, streamId](TalMediaSdk::IRoomCallBack *cb, void *ctx) {
            cb->OnUserStartPublish(self.c_str(), streamId.c_str(), ctx);
        }, kEchoDelayMs);
    }
}

// Mirrors StartPublish, with the same lock order, but passes no delay. With no joined room the
// flag is still cleared and nothing is reported.
void CaptureImpl::StopPublish()
{
    logCall("IRtcCapture::StopPublish");
    std::lock_guard<std::recursive_mutex> worldLock(w().mutex);
    std::string streamId;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_publishing)
            return;
        m_publishing = false;
        streamId = m_streamId;
    }
    if (RoomImpl *room = w().joinedRoom()) {
        const std::string self = room->selfUserId();
        room->report([self, streamId](TalMediaSdk::IRoomCallBack *cb, void *ctx) {
            cb->OnUserStopPublish(self.c_str(), streamId.c_str(), ctx);
        });
    }
}

void CaptureImpl::SetMicrophoneOnly(bool microphoneOnly)
{
    logCall("IRtcCapture::SetMicrophoneOnly", { microphoneOnly });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_microphoneOnly = microphoneOnly;
}

void CaptureImpl::EnableLocalPlayback(bool enable)
{
    logCall("IRtcCapture::EnableLocalPlayback", { enable });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_localPlayback = enable;
}

void CaptureImpl::SetPublishStreamId(const char *streamId)
{
    logCall("IRtcCapture::SetPublishStreamId", { streamId });
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null id is stored as empty, which makes a later StartPublish return without effect.
    m_streamId = text(streamId);
}

void CaptureImpl::SetAudioOnly(bool audioOnly)
{
    logCall("IRtcCapture::SetAudioOnly", { audioOnly });
}

void CaptureImpl::SetAssistantMode(bool enable)
{
    logCall("IRtcCapture::SetAssistantMode", { enable });
}

// Opens the camera with this id if the world lists it; a null or empty id closes the current one.
// An unknown id also drops the camera that was open and reports a failure, not a close. Moving
// straight from one known camera to another reports only the opening, and closing when none was
// open reports nothing.
void CaptureImpl::OpenCamera(const char *uniqueId)
{
    logCall("IRtcCapture::OpenCamera", { uniqueId });
    const std::string id = text(uniqueId);
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        for (const Device &d : w().cameras)
            known = known || (!id.empty() && d.id == id);
    }
    // Taken only after the world mutex is released, and kept through postEvent, so events are
    // queued in the order in which the camera changed.
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool wasOpen = !m_camera.empty();
    m_camera = known ? id : std::string();
    if (known)
        postEvent(TalMediaSdk::CAPTURE_EVENT_CAMERA_OPENED);
    else if (!id.empty())
        postEvent(TalMediaSdk::CAPTURE_EVENT_CAMERA_FAILED);
    else if (wasOpen)
        postEvent(TalMediaSdk::CAPTURE_EVENT_CAMERA_CLOSED);
}

void CaptureImpl::SetCaptureResolution(int width, int height, int fps)
{
    logCall("IRtcCapture::SetCaptureResolution", { width, height, fps });
    if (width <= 0 || height <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clearing the lowest bit rounds down to an even size: 641 x 361 becomes 640 x 360.
    m_width = width & ~1;
    m_height = height & ~1;
}

int CaptureImpl::AddOverlayFile(TalMediaSdk::OverlayFileInfo *info)
{
    if (!info) {
        logCall("IRtcCapture::AddOverlayFile", { LogArg() });
        return -1;
    }
    const std::string path(info->path, strnlen(info->path, TalMediaSdk::OVERLAY_PATH_LENGTH));
    logCall("IRtcCapture::AddOverlayFile", { path, double(info->layout[0]), double(info->layout[1]),
                                             double(info->layout[2]), double(info->layout[3]), double(info->volume) });
    // A length equal to the limit means no terminator was found in the field, so the path is
    // refused as possibly cut off.
    if (path.size() >= size_t(TalMediaSdk::OVERLAY_PATH_LENGTH))
        return -1;
    // Reads the file before any lock is taken, so slow storage does not hold up the worker's tick.
    const double seconds = audioFileSeconds(path.c_str());
    if (seconds < 0)
        return -1;
    int handle = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        // Handles are drawn from the world's counter, so two capture objects do not hand out the
        // same one.
        handle = w().nextOverlayHandle++;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Overlay &overlay = m_overlays[handle];
    overlay.info = *info;
    overlay.durationSeconds = seconds;
    // Playback counts from now; no sound is decoded, and the position is worked out from the clock
    // whenever it is asked for.
    overlay.resumedAt = Worker::Clock::now();
    return handle;
}

void CaptureImpl::RemoveOverlayFile(int handle)
{
    logCall("IRtcCapture::RemoveOverlayFile", { handle });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overlays.erase(handle);
}

// Position is the stored base plus the time since the last resume, capped at the duration. With a
// base of 2 s and a resume 3.5 s ago it is 5.5 s, or 5 s for a 5-second file; while paused it
// stays at 2 s. The caller holds m_mutex.
double CaptureImpl::positionLocked(const Overlay &overlay, Worker::Clock::time_point now) const
{
    double position = overlay.baseSeconds;
    if (!overlay.paused)
        position += msSince(overlay.resumedAt, now) / 1000.0;
    return std::min(position, overlay.durationSeconds);
}

void CaptureImpl::SeekOverlayFile(int handle, float seconds)
{
    logCall("IRtcCapture::SeekOverlayFile", { handle, double(seconds) });
    setOverlayPosition(handle, seconds);
}

// Moves the base and restarts the clock, or the time already run would be added to the new
// position. In a 10-second file, 12 becomes 10 and -3 becomes 0. A paused overlay stays paused at
// the new place, and an unknown handle is ignored.
void CaptureImpl::setOverlayPosition(int handle, double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_overlays.find(handle);
    if (it == m_overlays.end())
        return;
    it->second.baseSeconds = std::clamp(seconds, 0.0, it->second.durationSeconds);
    it->second.resumedAt = Worker::Clock::now();
}

void CaptureImpl::GetOverlayFileInfo(int handle, TalMediaSdk::OverlayFileInfo *info)
{
    logCall("IRtcCapture::GetOverlayFileInfo", { handle });
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_overlays.find(handle);
    if (it != m_overlays.end() && info)
        *info = it->second.info;
}

void CaptureImpl::SetOverlayFileInfo(int handle, TalMediaSdk::OverlayFileInfo *info)
{
    logCall("IRtcCapture::SetOverlayFileInfo", { handle, info ? double(info->volume) : -1.0 });
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_overlays.find(handle);
    // Only the volume is taken over; path and layout stay as given to AddOverlayFile.
    if (it != m_overlays.end() && info)
        it->second.info.volume = info->volume;
}

void CaptureImpl::PauseOverlayFile(int handle)
{
    logCall("IRtcCapture::PauseOverlayFile", { handle });
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_overlays.find(handle);
    if (it == m_overlays.end() || it->second.paused)
        return;
    // Folds the time played so far into the base. This has to come before paused is set, because
    // positionLocked stops adding running time once it is.
    it->second.baseSeconds = positionLocked(it->second, Worker::Clock::now());
    it->second.paused = true;
}

void CaptureImpl::ResumeOverlayFile(int handle)
{
    logCall("IRtcCapture::ResumeOverlayFile", { handle });
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_overlays.find(handle);
    if (it == m_overlays.end() || !it->second.paused)
        return;
    it->second.paused = false;
    // Restarts the clock so that the time spent paused is not counted as played.
    it->second.resumedAt = Worker::Clock::now();
}

// Leaves the output untouched for an unknown handle. The ended flag is worked out from the
// position, so seeking back clears it; an overlay that has ended stays listed until
// RemoveOverlayFile.
void CaptureImpl::GetOverlayProgress(int handle, TalMediaSdk::OverlayProgress *progress)
{
    logCall("IRtcCapture::GetOverlayProgress", { handle });
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_overlays.find(handle);
    if (it == m_overlays.end() || !progress)
        return;
    const double position = positionLocked(it->second, Worker::Clock::now());
    progress->durationSeconds = float(it->second.durationSeconds);
    progress->positionSeconds = float(position);
    progress->ended = position >= it->second.durationSeconds ? 1 : 0;
}

void CaptureImpl::postEvent(TalMediaSdk::CaptureEvent event)
{
    // Called with m_mutex held; the worker runs the callback without it.
    m_worker->post([this, event] {
        // Context and callback are read when the job runs, so a SetCaptureCallback made after
        // posting is honoured. m_mutex is not recursive: a callback run under it would block on
        // calling back into this object.
        void *context = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            context = m_captureContext;
        }
        if (TalMediaSdk::ICaptureCallback *cb = m_captureCallback.load())
            cb->OnCaptureEvent(event, 0, nullptr, context);
    });
}

// Runs on the worker in three steps: copy the world's values, decide under m_mutex which reports
// are due, then call back with neither mutex held. The two locks are taken one after the other,
// not nested, and a capture that is not started ends the tick early.
void CaptureImpl::tick(Worker::Clock::time_point now)
{
    int cy, cu, cv, level;
    TalMediaSdk::CaptureMediaStatistics statistics;
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        cy = w().captureY;
        cu = w().captureU;
        cv = w().captureV;
        level = w().microphoneLevel;
        statistics.videoSendKbps = w().videoSend;
        statistics.audioSendKbps = w().audioSend;
        statistics.videoRecvKbps = w().videoRecv;
        statistics.audioRecvKbps = w().audioRecv;
        statistics.quality = w().quality;
    }
    bool sendFrame = false, sendLevel = false, sendStatistics = false;
    TalMediaSdk::MediaFrame frame;
    void *mediaContext = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_capturing)
            return;
        if (!m_camera.empty() && now >= m_nextFrame) {
            // The next due time counts from this tick, not from the previous due time, so a late
            // tick delays the following frames instead of causing a burst.
            m_nextFrame = now + std::chrono::milliseconds(kFrameIntervalMs);
            m_frame.fill(m_width, m_height, cy, cu, cv);
            frame = m_frame.frame(m_format, TalMediaSdk::MEDIA_KIND_VIDEO);
            mediaContext = m_mediaContext;
            sendFrame = true;
        }
        if (now >= m_nextLevel) {
            m_nextLevel = now + std::chrono::milliseconds(kLevelIntervalMs);
            sendLevel = true;
        }
        if (now >= m_nextStatistics) {
            m_nextStatistics = now + std::chrono::milliseconds(kStatisticsIntervalMs);
            // A nominal rate, not a measured one: 15 with a camera open and 0 without.
            statistics.captureFps = m_camera.empty() ? 0 : 15;
            statistics.videoWidth = m_width;
            statistics.videoHeight = m_height;
            sendStatistics = true;
        }
    }
    if (sendFrame) {
        if (TalMediaSdk::IMediaCallBack *cb = m_mediaCallback.load())
            cb->OnMediaCallBack(frame, mediaContext);
    }
    // Loaded once, so the level and statistics reports of one tick go to the same callback even if
    // it is replaced meanwhile.
    TalMediaSdk::ICaptureCallback *cb = m_captureCallback.load();
    if (sendLevel && cb)
        cb->OnCaptureRealTimeVolumeLevelChanged(level);
    if (sendStatistics && cb)
        cb->OnCaptureStaticInfo(&statistics);
}

// This and the accessors below lock m_mutex themselves, so they must not be called by code that
// already holds it. Strings are returned as copies, which stay valid after the lock is gone.
bool CaptureImpl::publishing()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_publishing;
}

std::string CaptureImpl::publishStreamId()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamId;
}

std::string CaptureImpl::camera()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_camera;
}

bool CaptureImpl::audioMuted()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_audioMuted;
}

std::string CaptureImpl::microphone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_microphone;
}

int CaptureImpl::microphoneVolume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_microphoneVolume;
}

void CaptureImpl::setMicrophoneVolumeHook(int volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_microphoneVolume = volume;
}

int CaptureImpl::overlayCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_overlays.size());
}

float CaptureImpl::overlayVolume(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_overlays.find(handle);
    // -1 marks an unknown handle.
    return it == m_overlays.end() ? -1.0f : it->second.info.volume;
}

bool CaptureImpl::overlayPaused(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_overlays.find(handle);
    // False for an unknown handle as well as for one that is playing.
    return it != m_overlays.end() && it->second.paused;
}

bool CaptureImpl::microphoneOnly()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_microphoneOnly;
}

bool CaptureImpl::localPlayback()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_localPlayback;
}

// ---------------- room ----------------

RoomImpl::RoomImpl()
{
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        w().rooms.insert(this);
    }
    // Has no tick function, unlike the capture and player workers; it only runs posted jobs.
    m_worker = std::make_shared<Worker>("tal-room");
}

RoomImpl::~RoomImpl() = default;

void RoomImpl::SetRoomCallback(TalMediaSdk::IRoomCallBack *callback, void *context)
{
    logCall("IRtcRoom::SetRoomCallback", { static_cast<const void *>(callback), context });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_context = context;
    m_callback = callback;
}

void RoomImpl::Release()
{
    logCall("IRtcRoom::Release");
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        w().rooms.erase(this);
    }
    m_worker->stop();
    delete this;
}

// Returns at once and reports the outcome later through OnSelfJoin. Result, delay and user id are
// copied from the world now, so changing them during the delay does not affect this join.
void RoomImpl::Join()
{
    logCall("IRtcRoom::Join");
    TalMediaSdk::RoomErrorCode code;
    int delayMs;
    std::string userId;
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        code = w().joinResult;
        delayMs = w().joinDelayMs;
        userId = w().userId;
    }
    m_worker->post([this, code, userId] {
        if (code == TalMediaSdk::ROOM_OK) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set before OnSelfJoin runs, so the application can already call GetUserCount and
            // GetUser from that callback. On a failed join the flag and user id keep their earlier
            // values, and the callback gets the error code.
            m_joined = true;
            m_userId = userId;
        }
        void *context = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            context = m_context;
        }
        if (TalMediaSdk::IRoomCallBack *cb = m_callback.load())
            cb->OnSelfJoin(code, context);
    }, delayMs);
}

void RoomImpl::Leave()
{
    logCall("IRtcRoom::Leave");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_joined)
            return;
        // Cleared at once, not in the job, so room events still queued are dropped by the check in
        // report().
        m_joined = false;
    }
    // Posted directly, because report() would discard the event now that m_joined is false.
    m_worker->post([this] {
        void *context = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            context = m_context;
        }
        if (TalMediaSdk::IRoomCallBack *cb = m_callback.load())
            cb->OnSelfLeave(TalMediaSdk::ROOM_OK, context);
    });
}

// Counts the world's remote users, not the local one, and gives 0 while not joined.
int RoomImpl::GetUserCount()
{
    logCall("IRtcRoom::GetUserCount");
    if (!isJoined())
        return 0;
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    return int(w().remotes.size());
}

// The index is a position in the world's remotes, so it can mean another user once someone has
// come or gone between GetUserCount and this call. Returns false for a null output, when not
// joined or for a bad index, leaving the output untouched.
bool RoomImpl::GetUser(int index, TalMediaSdk::RoomUserInfo *user)
{
    logCall("IRtcRoom::GetUser", { index });
    if (!user || !isJoined())
        return false;
    std::lock_guard<std::recursive_mutex> lock(w().mutex);
    if (index < 0 || index >= int(w().remotes.size()))
        return false;
    auto it = w().remotes.begin();
    std::advance(it, index);
    std::snprintf(user->userId, sizeof user->userId, "%s", it->first.c_str());
    for (TalMediaSdk::RoomStream &stream : user->streams) {
        // Frees what an earlier call left, so one RoomUserInfo can be reused in a loop. The ids
        // are malloc memory owned by the entry: strdup fills them and the RoomStream destructor
        // frees the last ones.
        std::free(stream.streamId);
        stream.streamId = nullptr;
    }
    // An empty first entry, as the service sends for a user's closed audio stream.
    user->streams[0].streamId = strdup("");
    if (!it->second.streamId.empty()) {
        user->streams[1].streamId = strdup(it->second.streamId.c_str());
        user->streams[1].mediaType = 3;
    }
    return true;
}

// Runs the event on the room's worker after the delay. Membership is checked when the job runs,
// not when it is posted: an event posted with 50 ms is dropped if Leave() comes 20 ms later.
void RoomImpl::report(std::function<void(TalMediaSdk::IRoomCallBack *, void *)> event, int delayMs)
{
    m_worker->post([this, event] {
        void *context = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_joined)
                return;
            context = m_context;
        }
        if (TalMediaSdk::IRoomCallBack *cb = m_callback.load())
            event(cb, context);
    }, delayMs);
}

bool RoomImpl::isJoined()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_joined;
}

std::string RoomImpl::selfUserId()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userId;
}

// Switches membership without calling OnSelfJoin or OnSelfLeave.
void RoomImpl::setJoined(bool joined)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_joined = joined;
}

// ---------------- player ----------------

PlayerImpl::PlayerImpl(int, int)
{
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        w().players.insert(this);
    }
    m_worker = std::make_shared<Worker>("tal-player", kTickMs, [this](Worker::Clock::time_point now) { tick(now); });
}

PlayerImpl::~PlayerImpl() = default;

void PlayerImpl::SetPlayerCallback(TalMediaSdk::IPlayerCallback *callback)
{
    logCall("IRtcPlayer::SetPlayerCallback", { static_cast<const void *>(callback) });
    // Set without m_mutex: the worker reads the pointer through load(), and no context has to be
    // stored with it.
    m_playerCallback = callback;
}

void PlayerImpl::SetMediaCallBack(TalMediaSdk::IMediaCallBack *callback, int format, void *context)
{
    logCall("IRtcPlayer::SetMediaCallBack", { static_cast<const void *>(callback), format, context != nullptr });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_format = format;
    m_mediaContext = context;
    m_mediaCallback = callback;
}

// These four settings are only logged; tick() does not read them.
void PlayerImpl::SetRenderMode(int mode) { logCall("IRtcPlayer::SetRenderMode", { mode }); }
void PlayerImpl::SetMirror(int mirror) { logCall("IRtcPlayer::SetMirror", { mirror }); }
void PlayerImpl::SetBufferMs(int milliseconds) { logCall("IRtcPlayer::SetBufferMs", { milliseconds }); }
void PlayerImpl::SetPlayVolume(int volume) { logCall("IRtcPlayer::SetPlayVolume", { volume }); }

void PlayerImpl::EnableVolumeReport(int enable)
{
    logCall("IRtcPlayer::EnableVolumeReport", { enable });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volumeReport = enable != 0;
}

void PlayerImpl::SetStreamId(const char *streamId)
{
    logCall("IRtcPlayer::SetStreamId", { streamId });
    std::lock_guard<std::mutex> lock(m_mutex);
    // The tick reads the id afresh, so a change while playing switches streams without another
    // connecting or first-video status.
    m_streamId = text(streamId);
}

// Does nothing while already playing or without a stream id. Connecting is reported from the
// worker; frames follow once tick() finds a remote user with this stream.
void PlayerImpl::StartPlay()
{
    logCall("IRtcPlayer::StartPlay");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playing || m_streamId.empty())
        return;
    m_playing = true;
    // Makes every new start report its first video frame again.
    m_firstFrame = false;
    m_worker->post([this] {
        if (TalMediaSdk::IPlayerCallback *cb = m_playerCallback.load())
            cb->OnPlayStatus(TalMediaSdk::PLAY_STATUS_CONNECTING, nullptr);
    });
}

// Reports no status; the next tick sees the flag and returns before sending more.
void PlayerImpl::StopPlay()
{
    logCall("IRtcPlayer::StopPlay");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playing = false;
}

void PlayerImpl::Release()
{
    logCall("IRtcPlayer::Release");
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        w().players.erase(this);
    }
    m_worker->stop();
    delete this;
}

std::string PlayerImpl::playingStream()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Empty while stopped, even though the stream id itself is kept for the next StartPlay.
    return m_playing ? m_streamId : std::string();
}

// Looks up the remote user behind the stream and plays that user's size, colour and level. The
// user is copied under the world mutex, so the rest works on stable values even if the world
// changes or the user leaves.
void PlayerImpl::tick(Worker::Clock::time_point now)
{
    std::string streamId;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_playing)
            return;
        streamId = m_streamId;
    }
    bool found = false;
    RemoteUser remote;
    {
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        for (const auto &entry : w().remotes) {
            if (entry.second.streamId == streamId) {
                remote = entry.second;
                found = true;
            }
        }
    }
    // No one is sending the stream yet, or no longer. The player stays in the playing state and
    // goes on when a match appears.
    if (!found)
        return;
    bool sendFrame = false, first = false, sendLevel = false;
    TalMediaSdk::MediaFrame frame;
    void *context = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (now >= m_nextFrame) {
            m_nextFrame = now + std::chrono::milliseconds(kFrameIntervalMs);
            m_frame.fill(remote.width, remote.height, remote.y, remote.u, remote.v);
            frame = m_frame.frame(m_format, TalMediaSdk::MEDIA_KIND_VIDEO);
            context = m_mediaContext;
            sendFrame = true;
            // True only for the first frame since StartPlay. It is decided under m_mutex, since
            // StartPlay resets the flag from another thread.
            first = !m_firstFrame;
            m_firstFrame = true;
        }
        if (m_volumeReport && now >= m_nextLevel) {
            m_nextLevel = now + std::chrono::milliseconds(kLevelIntervalMs);
            sendLevel = true;
        }
    }
    if (sendFrame) {
        if (TalMediaSdk::IMediaCallBack *cb = m_mediaCallback.load())
            cb->OnMediaCallBack(frame, context);
    }
    TalMediaSdk::IPlayerCallback *cb = m_playerCallback.load();
    // Comes after the frame has been delivered, so the application already has a picture when it
    // hears of the first video.
    if (first && cb)
        cb->OnPlayStatus(TalMediaSdk::PLAY_STATUS_FIRST_VIDEO, nullptr);
    if (sendLevel && cb)
        cb->OnPlayerRealTimeVolumeLevelChanged(remote.level);
}

} // namespace talsim

namespace TalMediaSdk {

// The null pointer matters: both GetUser and the destructor pass streamId to free(), which accepts
// null but not an uninitialised value.
RoomStream::RoomStream()
    : streamId(nullptr)
    , mediaType(0)
    , reserved(0)
{
}

RoomStream::~RoomStream()
{
    // Pairs with the strdup in GetUser, so an id stored here has to come from malloc or strdup,
    // not from new or a literal.
    std::free(streamId);
}

} // namespace TalMediaSdk
