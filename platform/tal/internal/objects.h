/*
 * Declares the three objects that the SDK's factory functions hand out behind the abstract
 * TalMediaSdk interfaces. An application creates one, sets its callbacks, drives it through the
 * overridden methods and gives it back through Release(). The lower-case methods mostly serve the
 * test hooks, which read or change the same state. Those hooks come in holding the world mutex, so
 * on that path an object's own mutex is the second one taken; taking them in the opposite order
 * elsewhere could deadlock.
 */
#pragma once

// The SDK's capture, room and player objects. Each runs one thread of its own; its
// state is guarded by its own mutex, callbacks run with no lock of the SDK held.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "world.h"

namespace talsim {

class CaptureImpl : public TalMediaSdk::IRtcCapture
{
public:
    CaptureImpl();

    void SetCaptureCallback(TalMediaSdk::ICaptureCallback *callback, void *context) override;
    void SetMediaCallBack(TalMediaSdk::IMediaCallBack *callback, int format, void *context) override;
    void Release() override;
    void SelectMicrophone(TalMediaSdk::DeviceInfo *device) override;
    void SetEncodeResolution(int width, int height, int fps) override;
    void SetVideoBitrate(int bitsPerSecond) override;
    void SetVideoRotation(int degrees) override;
    void SetMirrorMode(int mode) override;
    void SetMicrophoneVolume(int channel, int volume) override;
    void GetMicrophoneVolume(bool *muted, int *volume) override;
    void MuteMicrophoneOnStreaming(bool mute) override;
    void MuteLocalAudio(bool mute) override;
    void StartCapture() override;
    void StopCapture() override;
    void StartPublish() override;
    void StopPublish() override;
    void SetMicrophoneOnly(bool microphoneOnly) override;
    void EnableLocalPlayback(bool enable) override;
    void SetPublishStreamId(const char *streamId) override;
    void SetAudioOnly(bool audioOnly) override;
    void SetAssistantMode(bool enable) override;
    void OpenCamera(const char *uniqueId) override;
    void SetCaptureResolution(int width, int height, int fps) override;
    int AddOverlayFile(TalMediaSdk::OverlayFileInfo *info) override;
    void RemoveOverlayFile(int handle) override;
    void SeekOverlayFile(int handle, float seconds) override;
    void GetOverlayFileInfo(int handle, TalMediaSdk::OverlayFileInfo *info) override;
    void SetOverlayFileInfo(int handle, TalMediaSdk::OverlayFileInfo *info) override;
    void PauseOverlayFile(int handle) override;
    void ResumeOverlayFile(int handle) override;
    void GetOverlayProgress(int handle, TalMediaSdk::OverlayProgress *progress) override;

    // Hooks and inspection.
    void setOverlayPosition(int handle, double seconds);
    // Hands out a shared reference, so flush() can collect workers under the world mutex and wait
    // on them after letting it go. No lock is taken here, so m_worker must not be reassigned while
    // other threads can call this.
    std::shared_ptr<Worker> worker() const { return m_worker; }
    // This and the other read-only queries below are reached through fromCapture() with the world
    // mutex held, so they must not wait for a thread that may need that mutex.
    bool publishing();
    std::string publishStreamId();
    std::string camera();
    bool audioMuted();
    std::string microphone();
    int microphoneVolume();
    void setMicrophoneVolumeHook(int volume);
    int overlayCount();
    float overlayVolume(int handle);
    bool overlayPaused(int handle);
    bool microphoneOnly();
    bool localPlayback();

protected:
    // Protected, so a plain delete from outside does not compile and owners have to go through
    // Release().
    ~CaptureImpl() override;

private:
    // Holds no current position: positionLocked() works it out from an overlay and a given time,
    // so playback needs no field updated on each tick.
    struct Overlay
    {
        TalMediaSdk::OverlayFileInfo info;
        double durationSeconds = 0;
        double baseSeconds = 0;
        Worker::Clock::time_point resumedAt;
        bool paused = false;
    };

    void tick(Worker::Clock::time_point now);
    // The caller must hold m_mutex. This method is const and the mutex is not mutable, so it could
    // not lock it itself.
    double positionLocked(const Overlay &overlay, Worker::Clock::time_point now) const;
    void postEvent(TalMediaSdk::CaptureEvent event);

    std::mutex m_mutex;
    // The callback pointers are atomic and can be read without m_mutex; the matching context
    // pointers are plain and need it.
    std::atomic<TalMediaSdk::ICaptureCallback *> m_captureCallback{ nullptr };
    std::atomic<TalMediaSdk::IMediaCallBack *> m_mediaCallback{ nullptr };
    void *m_captureContext = nullptr;
    void *m_mediaContext = nullptr;
    int m_format = 0;
    bool m_capturing = false;
    bool m_publishing = false;
    bool m_audioMuted = false;
    // Starts as true, the same answer microphoneOnly() in sdk.cpp gives when there is no capture
    // object.
    bool m_microphoneOnly = true;
    bool m_localPlayback = false;
    std::string m_streamId;
    std::string m_camera;
    std::string m_microphone;
    int m_microphoneVolume = 0;
    int m_width = 640;
    int m_height = 480;
    // Keyed by the handle that the overlay methods take. The position hook passes one handle to
    // every registered capture, so a handle without an entry here is a normal case.
    std::map<int, Overlay> m_overlays;
    Worker::Clock::time_point m_nextFrame, m_nextLevel, m_nextStatistics;
    PaddedFrame m_frame;
    // Declared last, so this reference is dropped before the members above are destroyed. It need
    // not be the last one, since worker() gives out copies, so dropping it does not by itself
    // prove that the thread has ended.
    std::shared_ptr<Worker> m_worker;
};

class RoomImpl : public TalMediaSdk::IRtcRoom
{
public:
    RoomImpl();

    void SetRoomCallback(TalMediaSdk::IRoomCallBack *callback, void *context) override;
    void Release() override;
    void Join() override;
    void Leave() override;
    int GetUserCount() override;
    bool GetUser(int index, TalMediaSdk::RoomUserInfo *user) override;

    // Reports posted by the other objects and the hooks; dropped while not joined.
    void report(std::function<void(TalMediaSdk::IRoomCallBack *, void *)> event, int delayMs = 0);
    bool isJoined();
    std::string selfUserId();
    void setJoined(bool joined);
    std::shared_ptr<Worker> worker() const { return m_worker; }

protected:
    ~RoomImpl() override;

private:
    std::mutex m_mutex;
    // Events given to report() receive this pointer and m_context as arguments, so the code that
    // posts them needs to know neither.
    std::atomic<TalMediaSdk::IRoomCallBack *> m_callback{ nullptr };
    void *m_context = nullptr;
    bool m_joined = false;
    std::string m_userId;
    std::shared_ptr<Worker> m_worker;
};

class PlayerImpl : public TalMediaSdk::IRtcPlayer
{
public:
    // Takes only the size; CreateRtcPlayer() logs the view and the position but does not pass them
    // on.
    PlayerImpl(int width, int height);

    void SetPlayerCallback(TalMediaSdk::IPlayerCallback *callback) override;
    void SetMediaCallBack(TalMediaSdk::IMediaCallBack *callback, int format, void *context) override;
    void SetRenderMode(int mode) override;
    void SetMirror(int mirror) override;
    void SetBufferMs(int milliseconds) override;
    void StartPlay() override;
    void StopPlay() override;
    void Release() override;
    void SetPlayVolume(int volume) override;
    void EnableVolumeReport(int enable) override;
    void SetStreamId(const char *streamId) override;

    // Called for each registered player with the world mutex held, by playingStreams().
    std::string playingStream();
    std::shared_ptr<Worker> worker() const { return m_worker; }

protected:
    ~PlayerImpl() override;

private:
    void tick(Worker::Clock::time_point now);

    std::mutex m_mutex;
    std::atomic<TalMediaSdk::IPlayerCallback *> m_playerCallback{ nullptr };
    std::atomic<TalMediaSdk::IMediaCallBack *> m_mediaCallback{ nullptr };
    void *m_mediaContext = nullptr;
    int m_format = 0;
    bool m_volumeReport = false;
    bool m_playing = false;
    bool m_firstFrame = false;
    std::string m_streamId;
    Worker::Clock::time_point m_nextFrame, m_nextLevel;
    PaddedFrame m_frame;
    std::shared_ptr<Worker> m_worker;
};

} // namespace talsim
