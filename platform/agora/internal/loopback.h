#pragma once

// The channel between engines on one machine: UDP datagrams on 127.0.0.1, peers
// found through one small file per joined user in a shared folder.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agorartcengine.h"

namespace agora {
namespace sim {

class LoopbackListener
{
public:
    virtual ~LoopbackListener() {}
    // Every heartbeat of a peer (the first one announces it).
    virtual void peerState(rtc::uid_t uid, bool videoMuted, bool audioMuted, int level) = 0;
    virtual void peerLeft(rtc::uid_t uid, rtc::USER_OFFLINE_REASON_TYPE reason) = 0;
    virtual void peerFrame(rtc::uid_t uid, int width, int height, std::vector<uint8_t> &&i420) = 0;
};

class Loopback
{
public:
    explicit Loopback(LoopbackListener *listener);
    ~Loopback();

    bool start(const std::string &channel, rtc::uid_t uid);
    // Says goodbye to every peer, removes the announcement and joins the thread.
    void stop();

    void setLocalState(bool videoMuted, bool audioMuted, int level);
    // A compact I420 frame (no padding) to every peer.
    void sendFrame(int width, int height, const std::vector<uint8_t> &i420);
    unsigned long long takeBytesSent();
    unsigned long long takeBytesReceived();

    static std::string folder();

private:
    void run();
    void scanPeers();
    void sendState(uint8_t type);
    void sendTo(int port, const std::vector<uint8_t> &packet);
    void handle(const uint8_t *data, size_t size);

    struct Heard
    {
        int64_t lastSeenMs = 0;
        uint32_t frameId = 0;
        std::vector<uint8_t> frame;
        size_t received = 0;
        int width = 0;
        int height = 0;
    };

    LoopbackListener *m_listener = nullptr;
    std::string m_channelFolder;
    std::string m_ownFile;
    rtc::uid_t m_uid = 0;
    int m_socket = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };

    std::mutex m_mutex;  // peers, local state, socket writes
    std::map<rtc::uid_t, int> m_peerPorts;
    bool m_videoMuted = false;
    bool m_audioMuted = false;
    int m_level = 0;
    uint32_t m_frameId = 0;
    std::atomic<bool> m_stateDirty { false };
    std::atomic<unsigned long long> m_bytesSent { 0 };
    std::atomic<unsigned long long> m_bytesReceived { 0 };

    std::map<rtc::uid_t, Heard> m_heard;  // network thread only
};

} // namespace sim
} // namespace agora
