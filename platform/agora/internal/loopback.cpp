/*
 * Lets engines in the same channel on one machine exchange state and video over UDP on 127.0.0.1.
 * start binds a socket, publishes its port in a file named after the uid and runs a thread, which
 * receives packets, rereads the folder for peers, sends hellos and drops silent peers. Frames and
 * state changes may come from other threads, so sending uses the socket, peer ports and local
 * state under m_mutex. The listener is called on the receiving thread without that lock; stop
 * joins this thread, so the listener must not call stop.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace agora {
namespace sim {

namespace {

const uint32_t kMagic = 0x4c534741; // "AGSL"
const uint8_t kHello = 1;
const uint8_t kBye = 2;
const uint8_t kFrame = 3;
// With the 28-byte header a full chunk makes 60028 bytes, below the 65507 that a UDP datagram over
// IPv4 can carry.
const size_t kChunk = 60000;
const int64_t kHelloIntervalMs = 200;
// Fifteen hello intervals, so a few lost hellos do not remove a peer.
const int64_t kPeerTimeoutMs = 3000;

// Copied into packets as it lies in memory, in host byte order, which works because both ends are
// on one machine.
struct Header
{
    uint32_t magic;
    uint8_t type;
    uint8_t flags;  // bit 0 video muted, bit 1 audio muted
    uint16_t level;
    uint32_t uid;
    uint32_t frameId;
    uint16_t width;
    uint16_t height;
    uint32_t total;
    uint32_t offset;
};

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Channel names become folder names: safe characters stay, others are hex-coded.
std::string folderName(const std::string &channel)
{
    // "room 1" becomes "room%201". Slashes and dots are coded as well, so a channel name cannot
    // lead out of the folder. An empty name gives a bare "%", which no coded character yields.
    std::string out;
    for (unsigned char c : channel) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", c);
            out += hex;
        }
    }
    return out.empty() ? std::string("%") : out;
}

} // namespace

Loopback::Loopback(LoopbackListener *listener)
    : m_listener(listener)
{
}

Loopback::~Loopback()
{
    stop();
}

std::string Loopback::folder()
{
    if (const char *dir = std::getenv("AGORA_SIM_LOOPBACK_DIR"); dir && *dir)
        return dir;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/agora-sim-loopback";
    return "/tmp/agora-sim-loopback-" + std::to_string(geteuid());
}

bool Loopback::start(const std::string &channel, rtc::uid_t uid)
{
    stop();
    m_uid = uid;
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return false;
    int size = 4 * 1024 * 1024;
    setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return false;
    }

    std::error_code ec;
    m_channelFolder = folder() + "/" + folderName(channel);
    std::filesystem::create_directories(m_channelFolder, ec);
    m_ownFile = m_channelFolder + "/" + std::to_string(uid);
    // Peers skip names with a dot, so they see the file only after the rename, with port and pid
    // complete.
    const std::string tmp = m_ownFile + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << ntohs(addr.sin_port) << ' ' << getpid() << '\n';
    }
    std::filesystem::rename(tmp, m_ownFile, ec);

    m_stop = false;
    m_stateDirty = true;
    // Started last, as run reads the socket, uid and folder set above without the lock.
    m_thread = std::thread([this] { run(); });
    return true;
}

void Loopback::stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_thread.join();
    // The bye needs the socket and the peer ports, so it goes out before they are cleared, and
    // before the lock below, since sendState takes the same mutex.
    sendState(kBye);
    std::error_code ec;
    std::filesystem::remove(m_ownFile, ec);
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(m_socket);
    m_socket = -1;
    m_peerPorts.clear();
    m_heard.clear();
}

void Loopback::setLocalState(bool videoMuted, bool audioMuted, int level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A mute change makes the loop send a hello in its next round; a new level alone waits for the
    // regular one, about 200 ms at most.
    if (videoMuted != m_videoMuted || audioMuted != m_audioMuted)
        m_stateDirty = true;
    m_videoMuted = videoMuted;
    m_audioMuted = audioMuted;
    m_level = level;
}

unsigned long long Loopback::takeBytesSent()
{
    // Reads and clears in one step, so each call gives the bytes since the last one. A packet
    // counts once per peer.
    return m_bytesSent.exchange(0);
}

unsigned long long Loopback::takeBytesReceived()
{
    return m_bytesReceived.exchange(0);
}

void Loopback::sendTo(int port, const std::vector<uint8_t> &packet)
{
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    // A full send buffer is retried for 20 attempts, 1 ms apart, then the packet is dropped; other
    // errors drop it at once. The callers hold m_mutex all that time.
    for (int attempt = 0; attempt < 20; ++attempt) {
        ssize_t n = ::sendto(m_socket, packet.data(), packet.size(), 0,
                             reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        if (n >= 0) {
            m_bytesSent += packet.size();
            return;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Loopback::sendState(uint8_t type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_socket < 0)
        return;
    Header h {};
    h.magic = kMagic;
    h.type = type;
    h.flags = uint8_t((m_videoMuted ? 1 : 0) | (m_audioMuted ? 2 : 0));
    h.level = uint16_t(m_level);
    h.uid = m_uid;
    std::vector<uint8_t> packet(sizeof h);
    std::memcpy(packet.data(), &h, sizeof h);
    for (const auto &peer : m_peerPorts)
        sendTo(peer.second, packet);
}

void Loopback::sendFrame(int width, int height, const std::vector<uint8_t> &i420)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_socket < 0 || m_peerPorts.empty())
        return;
    Header h {};
    h.magic = kMagic;
    h.type = kFrame;
    h.uid = m_uid;
    h.frameId = ++m_frameId;
    h.width = uint16_t(width);
    h.height = uint16_t(height);
    h.total = uint32_t(i420.size());
    std::vector<uint8_t> packet;
    // A 640x480 frame has 460800 bytes and goes out as seven chunks of 60000 and one of 40800, all
    // with the same frameId and total.
    for (size_t offset = 0; offset < i420.size(); offset += kChunk) {
        const size_t n = std::min(kChunk, i420.size() - offset);
        h.offset = uint32_t(offset);
        packet.resize(sizeof h + n);
        std::memcpy(packet.data(), &h, sizeof h);
        std::memcpy(packet.data() + sizeof h, i420.data() + offset, n);
        for (const auto &peer : m_peerPorts)
            sendTo(peer.second, packet);
    }
}

void Loopback::scanPeers()
{
    std::map<rtc::uid_t, int> found;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(m_channelFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find('.') != std::string::npos || name.empty())
            continue;
        char *end = nullptr;
        const unsigned long uid = std::strtoul(name.c_str(), &end, 10);
        if (*end || uid == m_uid)
            continue;
        std::ifstream in(entry.path());
        int port = 0;
        long pid = 0;
        if (!(in >> port >> pid) || port <= 0)
            continue;
        // Signal 0 sends nothing and just tests for the process. Only ESRCH shows that it is gone;
        // a process of another user gives EPERM and its file stays.
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove(entry.path(), ec);  // left by a process that died
            continue;
        }
        found[rtc::uid_t(uid)] = port;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peerPorts = found;
}

void Loopback::handle(const uint8_t *data, size_t size)
{
    Header h;
    if (size < sizeof h)
        return;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != kMagic || h.uid == m_uid)
        return;
    m_bytesReceived += size;
    Heard &peer = m_heard[h.uid];
    // Read before the time is set: a bye from a uid not heard before is not reported, and a frame
    // that is a sender's first packet is dropped.
    const bool known = peer.lastSeenMs != 0;
    peer.lastSeenMs = nowMs();
    if (h.type == kBye) {
        m_heard.erase(h.uid);
        if (known)
            m_listener->peerLeft(h.uid, rtc::USER_OFFLINE_QUIT);
        return;
    }
    if (h.type == kHello) {
        m_listener->peerState(h.uid, h.flags & 1, h.flags & 2, h.level);
        return;
    }
    if (h.type != kFrame || !known)
        return;
    const size_t payload = size - sizeof h;
    // The chunk must lie inside the announced frame, itself at most 16 MiB, or the memcpy below
    // would write past the buffer.
    if (h.total == 0 || h.total > 16u * 1024 * 1024 || h.offset + payload > h.total)
        return;
    // A new frameId discards an unfinished frame, so a lost chunk costs that one frame. After
    // delivery the buffer is empty, which also leads here.
    if (peer.frameId != h.frameId || peer.frame.size() != h.total) {
        peer.frameId = h.frameId;
        peer.frame.assign(h.total, 0);
        peer.received = 0;
        peer.width = h.width;
        peer.height = h.height;
    }
    std::memcpy(peer.frame.data() + h.offset, data + sizeof h, payload);
    peer.received += payload;
    if (peer.received == h.total) {
        m_listener->peerFrame(h.uid, peer.width, peer.height, std::move(peer.frame));
        peer.frame.clear();
        peer.received = 0;
    }
}

void Loopback::run()
{
    std::vector<uint8_t> buffer(65536);
    int64_t nextHello = 0;
    while (!m_stop) {
        pollfd pfd { m_socket, POLLIN, 0 };
        // The 20 ms limit lets the loop notice m_stop and state changes soon even when no packet
        // arrives.
        if (::poll(&pfd, 1, 20) > 0) {
            for (;;) {
                ssize_t n = ::recv(m_socket, buffer.data(), buffer.size(), 0);
                // The socket does not block, so a negative result ends the draining once nothing
                // is left.
                if (n < 0)
                    break;
                handle(buffer.data(), size_t(n));
            }
        }
        const int64_t now = nowMs();
        if (now >= nextHello || m_stateDirty.exchange(false)) {
            scanPeers();
            sendState(kHello);
            nextHello = now + kHelloIntervalMs;
        }
        for (auto it = m_heard.begin(); it != m_heard.end();) {
            if (now - it->second.lastSeenMs > kPeerTimeoutMs) {
                const rtc::uid_t uid = it->first;
                it = m_heard.erase(it);
                m_listener->peerLeft(uid, rtc::USER_OFFLINE_DROPPED);
            } else {
                ++it;
            }
        }
    }
}

} // namespace sim
} // namespace agora
