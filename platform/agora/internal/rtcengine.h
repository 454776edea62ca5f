/*
 * Declares the simulated engine object, which is used from three sides: by the application through
 * the IRtcEngine interface, by the scripting functions in simulation.cpp through the hooks, and by
 * the loopback through the LoopbackListener overrides. Calls from these sides meet in member state
 * shared between threads, so the state is split among separate mutexes: one for the parameter
 * state, one each for the event handler and the frame observer, and one for the notification
 * queue. Events enter through post() as functions that receive the handler as an argument, so the
 * same function can be posted to several engines.
 */
#pragma once

// The simulated engine: a notification thread (events), a capture thread (local
// frames), a render thread (remote frames) and, while in a channel, the loopback
// thread to engines of other processes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agoramediaengine.h"
#include "agorartcengine.h"
#include "loopback.h"

namespace agora {
namespace sim {

class RtcEngineImpl : public rtc::IRtcEngine, public LoopbackListener
{
public:
    RtcEngineImpl();

    // IRtcEngine
    int initialize(const rtc::RtcEngineContext &context) override;
    void release(bool sync) override;
    int queryInterface(rtc::INTERFACE_ID_TYPE iid, void **inter) override;
    bool registerEventHandler(rtc::IRtcEngineEventHandler *eventHandler) override;
    bool unregisterEventHandler(rtc::IRtcEngineEventHandler *eventHandler) override;
    int setChannelProfile(rtc::CHANNEL_PROFILE_TYPE profile) override;
    int enableVideo() override;
    int disableVideo() override;
    int setVideoProfile(int profile, bool swapWidthAndHeight) override;
    int joinChannel(const char *token, const char *channelId, const char *info, rtc::uid_t uid) override;
    int leaveChannel() override;
    int enableLastmileTest() override;
    int disableLastmileTest() override;

    // Parameters (through the parameter interface).
    int applyParameter(const std::string &key, const std::string &jsonValue, bool fromObject);
    int setParameters(const char *text);
    int getInt(const std::string &key, int &value);
    int getBool(const std::string &key, bool &value);
    std::string parameter(const std::string &key);

    // Media engine.
    int registerVideoFrameObserver(media::IVideoFrameObserver *observer);

    // Device tests.
    int startPlaybackTest(const char *file);
    int stopPlaybackTest();
    int startRecordingTest(int intervalMs);
    int stopRecordingTest();
    bool playbackTestRunning();
    int recordingTestInterval();

    // Hooks.
    void post(std::function<void(rtc::IRtcEngineEventHandler *)> event, int delayMs = 0);
    // simulation.cpp calls these hooks and the getters below with the world lock held. They must
    // not wait for a thread that needs that lock, or both would hang.
    void scriptRemoteJoined(rtc::uid_t uid, bool withVideo);
    void scriptRemoteMuteVideo(rtc::uid_t uid, bool muted);
    void scriptRemoteOffline(rtc::uid_t uid, rtc::USER_OFFLINE_REASON_TYPE reason);
    void scriptConnectionLost();
    void scriptConnectionBack();
    bool isJoined();
    std::string channel();
    bool captureRunning();
    bool sendingVideo();
    bool mixingPlaying();
    int mixingPositionMs();

    // LoopbackListener (loopback thread)
    void peerState(rtc::uid_t uid, bool videoMuted, bool audioMuted, int level) override;
    void peerLeft(rtc::uid_t uid, rtc::USER_OFFLINE_REASON_TYPE reason) override;
    // The pixels come as an rvalue reference so that the buffer can be moved instead of copied;
    // the caller must treat its vector as given away.
    void peerFrame(rtc::uid_t uid, int width, int height, std::vector<uint8_t> &&i420) override;

protected:
    // Protected, so outside code cannot delete an engine through this type.
    ~RtcEngineImpl() override;

private:
    using Clock = std::chrono::steady_clock;

    // State of one remote uid. A new entry stands for an unscripted user with unmuted video, no
    // picture yet (0 x 0, empty frame) and equal sequence numbers.
    struct RemoteUser
    {
        bool scripted = false;
        bool video = true;
        bool videoMuted = false;
        bool audioMuted = false;
        int level = 0;
        int width = 0;
        int height = 0;
        // Compact means rows without padding: width * height bytes of Y, then U and V with a
        // quarter of that each for even sizes. 640 x 480 takes 307200 + 2 * 76800 = 460800 bytes.
        std::vector<uint8_t> frame;  // compact I420 (loopback users)
        uint64_t frameSeq = 0;
        uint64_t renderedSeq = 0;
        bool firstFrameReported = false;
    };

    void notificationLoop();
    void captureLoop();
    void renderLoop();
    void periodic(Clock::time_point now);
    void dispatch(const std::function<void(rtc::IRtcEngineEventHandler *)> &event);
    bool frameSizeOf(int &width, int &height);
    int localLevel();
    bool videoMutedLocked() const;
    void updateLoopbackState();
    int elapsedMs() const;
    int64_t mixingPositionLocked(Clock::time_point now);

    // Parameter state, guarded by m_mutex.
    mutable std::mutex m_mutex;
    // m_mutex is not recursive: a member that holds it must not call one that locks it again. It
    // is mutable so that const members can lock it too.
    bool m_initialized = false;
    bool m_videoEnabled = false;
    int m_channelProfile = 0;
    int m_videoProfile = -1;
    bool m_swapSize = false;
    bool m_capture = false;
    bool m_render = false;
    bool m_send = false;
    bool m_videoMuted = false;
    bool m_audioMuted = false;
    int m_recordSignalVolume = 100;
    int m_playoutSignalVolume = 100;
    int m_volumeIntervalMs = 0;
    std::string m_logFile;
    std::map<std::string, std::string> m_parameters;
    bool m_joined = false;
    bool m_connected = false;
    std::string m_channel;
    rtc::uid_t m_uid = 0;
    // Taken from the steady clock, like the other time points here, so a change of the system time
    // does not distort durations or due times.
    Clock::time_point m_joinedAt;
    bool m_lastmile = false;
    std::map<rtc::uid_t, RemoteUser> m_remotes;
    int m_playbackTestIntervalMs = 0;
    int m_recordingTestIntervalMs = 0;
    std::string m_playbackTestFile;
    // Audio file playing into the channel.
    bool m_mixing = false;
    bool m_mixingPaused = false;
    int m_mixingCycles = -1;
    int64_t m_mixingLengthMs = 0;
    int64_t m_mixingBaseMs = 0;
    Clock::time_point m_mixingResumedAt;
    int m_mixingVolume = 100;
    int m_mixingPublishVolume = 100;

    // Event handler and observer, each under its own lock while a callback runs.
    std::mutex m_handlerMutex;
    // Since the lock is held while a callback runs, changing the pointer under it waits until a
    // running callback has returned.
    rtc::IRtcEngineEventHandler *m_handler = nullptr;
    std::mutex m_observerMutex;
    media::IVideoFrameObserver *m_observer = nullptr;

    // Notification queue.
    std::mutex m_queueMutex;
    std::condition_variable m_queueWake;
    // Keyed by due time, so the earliest event is at begin(). A multimap keeps events with equal
    // times in the order of insertion, where a map would reject the second one.
    std::multimap<Clock::time_point, std::function<void()>> m_queue;
    bool m_stopping = false;
    Clock::time_point m_nextVolume;
    Clock::time_point m_nextPlaybackLevel;
    Clock::time_point m_nextQuality;
    Clock::time_point m_nextLastmile;

    // Destroying a joinable std::thread terminates the program, so each thread must be joined or
    // detached before the engine is destroyed.
    std::thread m_notificationThread;
    std::thread m_captureThread;
    std::thread m_renderThread;
    std::unique_ptr<Loopback> m_loopback;
    Clock::time_point m_created;
    std::mutex m_releaseMutex;
};

} // namespace sim
} // namespace agora
