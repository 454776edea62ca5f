// Plug-in module with the encoder, output and service kinds: "obs_x264" and
// "ffmpeg_aac" (settings only), the file output "flv_output" (writes an FLV file on
// a thread of its own), the stream output "rtmp_output" (sends the stream to the
// server of its service over TCP on a thread of its own) and the service "rtmp_custom".

#include "showmodule_module.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace showmodule;

namespace {

// Base of both outputs: one thread per run, "start" when it is running, "stop" with
// a code when it ends.
class ThreadedOutput : public OutputImpl
{
public:
    explicit ThreadedOutput(obs_output_t *output) : m_output(output) {}
    ~ThreadedOutput() override
    {
        stop();
        join();
    }

    bool active() const override { return m_active; }

    // Only asks for the end and returns at once; the thread notices in waitFrame() and raises
    // "stop" later. The flag is set under the lock so that a waiter cannot miss it between its
    // test and its sleep.
    void stop() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_wake.notify_all();
    }

protected:
    void launch()
    {
        // A finished run leaves its thread joinable, and assigning to a joinable std::thread
        // terminates the process, so the old one is collected first.
        join();
        // Left over from the last run, a true value would end the new one at its first
        // waitFrame().
        m_stop = false;
        // Set before the thread exists, so active() is already true when start() returns and a
        // very short run cannot have its final false overwritten.
        m_active = true;
        m_thread = std::thread([this] {
            const long long code = run();
            // Cleared before the signal, so a "stop" handler that asks active() sees the output as
            // ended.
            m_active = false;
            outputSignal(m_output, "stop", true, code);
        });
    }

    // Waits one frame interval; false when asked to stop.
    bool waitFrame(int intervalMs)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // wait_for returns the predicate's value, hence the negation: a timeout gives true and the
        // caller writes its next frame. The predicate also absorbs spurious wake-ups and a stop
        // that came before the wait.
        return !m_wake.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return m_stop; });
    }

    virtual long long run() = 0;

    int frameIntervalMs() const
    {
        obs_video_info ovi{};
        if (!obs_get_video_info(&ovi) || ovi.fps_num == 0)
            return 33;
        // Integer division drops the fraction: 60 / 1 gives 16 ms and 30000 / 1001 gives 33 ms.
        // The 33 ms fallback corresponds to about 30 frames per second.
        return int(1000 * ovi.fps_den / ovi.fps_num);
    }

    obs_output_t *m_output;

private:
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_active{false};
    std::thread m_thread;
};

// FLV stores numbers with the highest byte first, so the bytes are shifted out one by one and do
// not depend on the host's byte order.
void put24(std::string &out, uint32_t v)
{
    out += char((v >> 16) & 0xff);
    out += char((v >> 8) & 0xff);
    out += char(v & 0xff);
}

void put32(std::string &out, uint32_t v)
{
    out += char((v >> 24) & 0xff);
    put24(out, v);
}

// Builds one complete FLV tag: type, payload length, timestamp, stream id 0, payload and trailing
// size. For the payload "frame 1" the length field is 7 and the trailing size 18.
std::string flvTag(uint32_t timestampMs, const std::string &payload)
{
    std::string tag;
    tag += char(9); // video
    put24(tag, uint32_t(payload.size()));
    // FLV splits the timestamp: the low 24 bits come first, then the top 8 as an extension byte.
    // 0x01020304 is written as 02 03 04 01.
    put24(tag, timestampMs & 0xffffff);
    tag += char((timestampMs >> 24) & 0xff);
    put24(tag, 0);
    tag += payload;
    // The trailing size covers the 11 header bytes (1 + 3 + 3 + 1 + 3) and the payload, but not
    // its own 4 bytes. Readers use it to step backwards.
    put32(tag, uint32_t(11 + payload.size()));
    return tag;
}

class FileOutput : public ThreadedOutput
{
public:
    using ThreadedOutput::ThreadedOutput;

    bool start() override
    {
        obs_data_t *settings = outputSettings(m_output);
        const std::string path = obs_data_get_string(settings, "path");
        obs_data_release(settings);
        if (path.empty())
            return false;
        // Opened here and not in run(), so a bad path makes start() return false instead of
        // surfacing later as a "stop" code.
        m_file = fopen(path.c_str(), "wb");
        if (!m_file) {
            blog(LOG_WARNING, "file output: cannot open the recording file");
            return false;
        }
        launch();
        return true;
    }

protected:
    long long run() override
    {
        outputSignal(m_output, "start", false, 0);
        obs_data_t *video = outputEncoderSettings(m_output, true);
        obs_video_info ovi{};
        obs_get_video_info(&ovi);
        // The explicit length 13 is needed because the text contains zero bytes, at which a plain
        // conversion would stop. It covers the 9-byte file header and the 4-byte size of the tag
        // before the first one, which is 0.
        const std::string header("FLV\x01\x01\x00\x00\x00\x09\x00\x00\x00\x00", 13);
        fwrite(header.data(), 1, header.size(), m_file);
        const std::string description = "encoder " + dataToJson(video) + " size "
                                        + std::to_string(ovi.output_width) + "x" + std::to_string(ovi.output_height);
        obs_data_release(video);
        const std::string first = flvTag(0, description);
        fwrite(first.data(), 1, first.size(), m_file);
        fflush(m_file);
        const int interval = frameIntervalMs();
        uint32_t frame = 0;
        long long code = OBS_OUTPUT_SUCCESS;
        while (waitFrame(interval)) {
            const std::string tag = flvTag(++frame * uint32_t(interval), "frame " + std::to_string(frame));
            if (fwrite(tag.data(), 1, tag.size(), m_file) != tag.size()) {
                code = OBS_OUTPUT_BAD_PATH;
                break;
            }
            fflush(m_file);
        }
        fclose(m_file);
        m_file = nullptr;
        return code;
    }

private:
    FILE *m_file = nullptr;
};

// send() may accept only part of the data, so the loop continues from the first unsent byte. Empty
// data succeeds without a call.
bool sendAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result; without it
        // SIGPIPE would by default end the whole process.
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

class StreamOutput : public ThreadedOutput
{
public:
    using ThreadedOutput::ThreadedOutput;

    bool start() override
    {
        obs_data_t *service = outputServiceSettings(m_output);
        if (!service)
            return false;
        const std::string server = obs_data_get_string(service, "server");
        obs_data_release(service);
        if (server.empty())
            return false;
        launch();
        return true;
    }

protected:
    long long run() override
    {
        obs_data_t *service = outputServiceSettings(m_output);
        const std::string server = obs_data_get_string(service, "server");
        const std::string key = obs_data_get_string(service, "key");
        const bool useAuth = obs_data_get_bool(service, "use_auth");
        const std::string user = obs_data_get_string(service, "username");
        const std::string password = obs_data_get_string(service, "password");
        obs_data_release(service);

        // rtmp://host[:port][/app...]
        std::string rest = server;
        const size_t scheme = rest.find("://");
        if (scheme != std::string::npos)
            rest = rest.substr(scheme + 3);
        const size_t slash = rest.find('/');
        const std::string app = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        std::string hostPort = rest.substr(0, slash);
        // The usual RTMP port, used when the address names none.
        std::string port = "1935";
        const size_t colon = hostPort.rfind(':');
        if (colon != std::string::npos) {
            port = hostPort.substr(colon + 1);
            hostPort = hostPort.substr(0, colon);
        }
        blog(LOG_INFO, "stream output: connecting to %s", hostPort.c_str());

        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(hostPort.c_str(), port.c_str(), &hints, &found) != 0 || !found)
            return OBS_OUTPUT_CONNECT_FAILED;
        int fd = socket(found->ai_family, SOCK_STREAM, 0);
        const bool connected = fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) == 0;
        // Must come after connect(), because ai_addr points into this list. Only its first address
        // is tried.
        freeaddrinfo(found);
        if (!connected) {
            if (fd >= 0)
                close(fd);
            return OBS_OUTPUT_CONNECT_FAILED;
        }
        std::string hello = "POMI-STREAM app=" + app + " key=" + key + " auth=" + (useAuth ? "1" : "0");
        if (useAuth)
            hello += " user=" + user + " password=" + password;
        hello += "\n";
        if (!sendAll(fd, hello)) {
            close(fd);
            return OBS_OUTPUT_CONNECT_FAILED;
        }
        // Raised only once the greeting is out, so a run that cannot connect gives a "stop" with
        // OBS_OUTPUT_CONNECT_FAILED and no "start" before it.
        outputSignal(m_output, "start", false, 0);
        const int interval = frameIntervalMs();
        long long frame = 0;
        long long code = OBS_OUTPUT_SUCCESS;
        while (waitFrame(interval)) {
            if (!sendAll(fd, "frame " + std::to_string(++frame) + "\n")) {
                code = OBS_OUTPUT_DISCONNECTED;
                break;
            }
        }
        // Also reached after a lost connection, where it simply fails; the result is ignored
        // because code already holds the outcome.
        sendAll(fd, "end\n");
        close(fd);
        return code;
    }
};

} // namespace

// C linkage keeps the symbol name unmangled and the attribute keeps it exported even in a build
// that hides symbols by default, so it can be looked up by name in the loaded library.
extern "C" __attribute__((visibility("default"))) bool obs_module_load(void)
{
    registerEncoderKind("obs_x264", true);
    registerEncoderKind("ffmpeg_aac", false);
    registerServiceKind("rtmp_custom");
    // The lambda creates one output object per call and hands it over as a raw pointer, so whoever
    // calls it takes ownership.
    registerOutputKind({"flv_output", [](obs_output_t *o) -> OutputImpl * { return new FileOutput(o); }});
    registerOutputKind({"rtmp_output", [](obs_output_t *o) -> OutputImpl * { return new StreamOutput(o); }});
    return true;
}
