// Plug-in module with the input and transition kinds: the media-file player
// "ffmpeg_source" (plays 16-bit PCM WAV files on a thread of its own), the PCM
// input "pcm_source", the raw camera picture input "rawdata_source", an audio
// capture input and the transitions.

#include "showmodule_module.h"
#include "showmodulesimulation.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace showmodule;

namespace {

// This is 32-bit FNV-1a: each byte is xored in before the multiplication, so the order of the
// bytes matters. The product wraps modulo 2^32, which is well defined for unsigned values. Empty
// input returns the start value 2166136261.
uint32_t checksum(const uint8_t *data, size_t size)
{
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        sum = (sum ^ data[i]) * 16777619u;
    return sum;
}

// Size of one sample of one channel. Unknown formats give 0, which PcmSource takes as a reason not
// to touch the data at all.
int bytesPerSample(audio_format format)
{
    switch (format) {
    case AUDIO_FORMAT_U8BIT:
    case AUDIO_FORMAT_U8BIT_PLANAR: return 1;
    case AUDIO_FORMAT_16BIT:
    case AUDIO_FORMAT_16BIT_PLANAR: return 2;
    case AUDIO_FORMAT_32BIT:
    case AUDIO_FORMAT_32BIT_PLANAR:
    case AUDIO_FORMAT_FLOAT:
    case AUDIO_FORMAT_FLOAT_PLANAR: return 4;
    default: return 0;
    }
}

// Relies on the planar values being the last ones in audio_format.
bool planar(audio_format format)
{
    return format >= AUDIO_FORMAT_U8BIT_PLANAR;
}

// ---------------------------------------------------------------------------------

struct WavFile
{
    int sampleRate = 0;
    int channels = 0;
    // Holds whole chunk contents as read from the file; MediaSource divides by channels * 2 to get
    // the number of frames.
    std::vector<uint8_t> pcm; // interleaved 16-bit

    // Walks the RIFF chunks until a "data" chunk follows a usable "fmt " chunk, and returns false
    // if the file ends first. Fields may already be set when it fails, so MediaSource loads into a
    // local object and takes it over only on success.
    bool load(const std::string &path)
    {
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            return false;
        std::vector<uint8_t> all;
        uint8_t buf[65536];
        size_t n;
        // Bounds memory use: reading stops once 64 MiB have been collected, and a longer file is
        // played only as far as it was read.
        while ((n = fread(buf, 1, sizeof buf, f)) > 0 && all.size() < (64u << 20))
            all.insert(all.end(), buf, buf + n);
        fclose(f);
        if (all.size() < 12 || memcmp(all.data(), "RIFF", 4) != 0 || memcmp(all.data() + 8, "WAVE", 4) != 0)
            return false;
        size_t pos = 12;
        bool haveFormat = false;
        // At least a full chunk header (4-byte name, 4-byte size) must remain. This also ensures
        // that body does not pass the end, so the subtraction below cannot wrap around.
        while (pos + 8 <= all.size()) {
            uint32_t size;
            // memcpy avoids a misaligned read, as chunks can begin at offsets that do not suit a
            // uint32_t. The bytes are taken in host order, which matches the little-endian file on
            // a little-endian machine.
            memcpy(&size, all.data() + pos + 4, 4);
            const size_t body = pos + 8;
            // A declared size beyond the end of the file is cut to what is there. A truncated
            // recording, or one whose size was never filled in, therefore still plays its existing
            // samples.
            if (size > all.size() - body)
                size = uint32_t(all.size() - body);
            if (memcmp(all.data() + pos, "fmt ", 4) == 0 && size >= 16) {
                uint16_t format, ch, bits;
                uint32_t rate;
                memcpy(&format, all.data() + body, 2);
                memcpy(&ch, all.data() + body + 2, 2);
                memcpy(&rate, all.data() + body + 4, 4);
                memcpy(&bits, all.data() + body + 14, 2);
                // Format 1 is uncompressed PCM. Rejecting zero channels and a zero rate here keeps
                // the divisions in run() valid.
                if (format != 1 || bits != 16 || ch == 0 || ch > 8 || rate == 0)
                    return false;
                channels = ch;
                sampleRate = int(rate);
                haveFormat = true;
            } else if (memcmp(all.data() + pos, "data", 4) == 0 && haveFormat) {
                pcm.assign(all.begin() + long(body), all.begin() + long(body + size));
                return true;
            }
            // RIFF pads chunks of odd length with one byte that the size does not count: a 5-byte
            // chunk with its body at 20 is followed by the next header at 26, not 25.
            pos = body + size + (size & 1);
        }
        return false;
    }
};

class MediaSource : public SourceImpl
{
public:
    explicit MediaSource(obs_source_t *source) : m_source(source) {}
    ~MediaSource() override { stopThread(); }

    // Takes over flags and callbacks first, then decides whether the file has to be reloaded. The
    // lock is released before stopThread(), which takes it itself and waits for a thread that
    // needs it to finish; keeping it would deadlock.
    void update(obs_data_t *settings) override
    {
        const std::string path = obs_data_get_string(settings, "local_file");
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_looping = obs_data_get_bool(settings, "looping");
            m_play = dataPlayCallback(settings);
            m_audioFrame = dataAudioFrameCallback(settings);
            m_name = obs_data_get_string(settings, "source_name");
            // With the same path and an existing thread nothing is restarted. After a failed load
            // there is no thread, so sending the same path again makes a new attempt.
            if (path == m_path && m_thread.joinable())
                return;
            m_path = path;
        }
        stopThread();
        WavFile wav;
        // An empty path is the way to stop playback, so it is not logged as an error.
        if (path.empty() || !wav.load(path)) {
            if (!path.empty())
                blog(LOG_WARNING, "media source: cannot play '%s'", path.c_str());
            return;
        }
        // The new thread starts by taking this lock, so it cannot run until the data, position and
        // stop flag are all in place. The pause state and the volume carry over from the file
        // before.
        std::lock_guard<std::mutex> guard(m_lock);
        m_wav = std::move(wav);
        m_posMs = 0;
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }

    void seek(int pos) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // run() reads the position at the top of its loop, so a seek takes effect with the next
        // block. The list keeps the value as requested, even a negative one, for describe().
        m_posMs = pos < 0 ? 0 : pos;
        m_seeks.push_back(pos);
    }
    void pause(bool pause) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_paused = pause;
        // Wakes a paused run(). Pausing takes effect when the current block interval is over,
        // because that wait reacts only to a stop.
        m_wake.notify_all();
    }
    void setVolume(int volume) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_volume = volume;
    }

    // Returns JSON members without the surrounding braces, so the caller has to place them inside
    // an object. PcmSource and RawDataSource do the same.
    std::string describe() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::ostringstream out;
        out << "\"volume\":" << m_volume << ",\"paused\":" << (m_paused ? "true" : "false")
            << ",\"playing\":" << (m_thread.joinable() ? "true" : "false") << ",\"blocks\":" << m_blocks
            << ",\"seeks\":[";
        for (size_t i = 0; i < m_seeks.size(); ++i)
            out << (i ? "," : "") << m_seeks[i];
        out << "]";
        return out.str();
    }

private:
    // The lock covers only the flag and the wake-up and is free again before the join, since run()
    // must reacquire it to leave. Without a thread this does nothing harmful, so it also serves
    // the first update() and the destructor.
    void stopThread()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    // Holds the lock except while it calls the callbacks or sleeps. Each pass takes one block from
    // the current position, advances the position, delivers the block and then waits for about the
    // block's length.
    void run()
    {
        const int blockMs = 20;
        std::unique_lock<std::mutex> lock(m_lock);
        // One frame is one 16-bit sample for every channel, so stereo takes 4 bytes.
        const int frameBytes = m_wav.channels * 2;
        const long long totalFrames = (long long)(m_wav.pcm.size() / size_t(frameBytes));
        // 88200 frames at 44100 Hz give 2000 ms. The product is computed in long long, as an int
        // would overflow after about 2.1 million frames.
        const int durationMs = int(totalFrames * 1000 / m_wav.sampleRate);
        while (!m_stop) {
            if (m_paused) {
                // Continuing afterwards makes the loop test m_stop again, so a stop during a pause
                // ends the thread without playing another block.
                m_wake.wait(lock, [this] { return m_stop || !m_paused; });
                continue;
            }
            // The position is kept in milliseconds and turned into a frame here, so seek() needs
            // no knowledge of the sample rate: 20 ms at 44100 Hz is frame 882.
            long long startFrame = (long long)m_posMs * m_wav.sampleRate / 1000;
            if (startFrame >= totalFrames) {
                // An empty file must end even when looping, otherwise this would wrap to frame 0
                // forever.
                if (!m_looping || totalFrames == 0)
                    break;
                m_posMs = 0;
                startFrame = 0;
            }
            // The last block is shortened to what is left, so the copy below stays inside the PCM
            // data.
            const long long frames = std::min<long long>(m_wav.sampleRate * blockMs / 1000, totalFrames - startFrame);
            std::vector<uint8_t> block(m_wav.pcm.begin() + long(startFrame * frameBytes),
                                       m_wav.pcm.begin() + long((startFrame + frames) * frameBytes));
            // Advanced before the lock is released, so a seek made from a callback is kept instead
            // of being overwritten afterwards.
            m_posMs = int((startFrame + frames) * 1000 / m_wav.sampleRate);
            m_blocks++;
            const int pos = m_posMs;
            const int sampleRate = m_wav.sampleRate;
            const int channels = m_wav.channels;
            // Copied under the lock because update() may replace the callbacks while these calls
            // are running.
            auto play = m_play;
            auto audioFrame = m_audioFrame;
            // Callbacks may call back into this object, for example seek() or pause(), and the
            // mutex is not recursive, so they must run without it.
            lock.unlock();
            obs_source_audio audio{};
            audio.data[0] = block.data();
            audio.frames = uint32_t(frames);
            audio.speakers = speaker_layout(channels);
            audio.format = AUDIO_FORMAT_16BIT;
            audio.samples_per_sec = uint32_t(sampleRate);
            char *name = const_cast<char *>(obs_source_get_name(m_source));
            if (audioFrame)
                audioFrame(sampleRate, channels, int(frames), AUDIO_FORMAT_16BIT, int(block.size()), block.data(),
                           &audio, name);
            if (play)
                play(pos, durationMs, name);
            lock.lock();
            // Paces the playback at one block per 20 ms plus the time spent in the callbacks. A
            // stop request cuts the wait short.
            m_wake.wait_for(lock, std::chrono::milliseconds(blockMs), [this] { return m_stop; });
        }
    }

    obs_source_t *m_source;
    // Guards the fields shared between the playback thread and the calling threads: flags,
    // position, counters, path and callbacks.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    bool m_paused = false;
    bool m_looping = false;
    int m_volume = 100;
    int m_posMs = 0;
    long long m_blocks = 0;
    std::vector<int> m_seeks;
    std::string m_path;
    std::string m_name;
    WavFile m_wav;
    ffmpeg_play_callback_t m_play = nullptr;
    ffmpeg_audio_frame_callback_t m_audioFrame = nullptr;
};

// ---------------------------------------------------------------------------------

class PcmSource : public SourceImpl
{
public:
    // Turns each packet into a JSON text right away, so no pointer into the caller's memory is
    // kept. The reading happens before the lock is taken, which keeps describe() from waiting for
    // it.
    void audio(const obs_source_audio *audio) override
    {
        const int bps = bytesPerSample(audio->format);
        const int channels = int(audio->speakers);
        std::ostringstream entry;
        entry << "{\"frames\":" << audio->frames << ",\"speakers\":" << int(audio->speakers)
              << ",\"format\":" << int(audio->format) << ",\"rate\":" << audio->samples_per_sec
              << ",\"timestamp\":" << audio->timestamp;
        // Rejects records whose size cannot be worked out or whose first pointer is missing; they
        // are still listed, but without a checksum.
        if (bps > 0 && channels > 0 && channels <= MAX_AV_PLANES && audio->data[0]) {
            // Reads exactly what the record declares, as the mixer would.
            if (planar(audio->format)) {
                uint32_t sum = 0;
                // Ends at the first missing plane. The plane checksums are combined with xor, so
                // their order has no influence and two identical planes cancel out to 0.
                for (int c = 0; c < channels && audio->data[c]; ++c)
                    sum ^= checksum(audio->data[c], size_t(audio->frames) * size_t(bps));
                entry << ",\"checksum\":" << sum;
            } else {
                entry << ",\"checksum\":"
                      << checksum(audio->data[0], size_t(audio->frames) * size_t(bps) * size_t(channels));
            }
        }
        entry << "}";
        std::lock_guard<std::mutex> guard(m_lock);
        m_count++;
        m_packets.push_back(entry.str());
        // Keeps the newest 64 packets while the count goes on: after 70 packets, describe()
        // reports a packetCount of 70 and lists numbers 7 to 70.
        if (m_packets.size() > 64)
            m_packets.pop_front();
    }

    std::string describe() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::string out = "\"packetCount\":" + std::to_string(m_count) + ",\"packets\":[";
        bool first = true;
        for (const auto &p : m_packets) {
            out += (first ? "" : ",") + p;
            first = false;
        }
        return out + "]";
    }

private:
    std::mutex m_lock;
    long long m_count = 0;
    std::deque<std::string> m_packets;
};

class RawDataSource : public SourceImpl
{
public:
    void frame(const obs_source_frame *frame) override
    {
        std::ostringstream entry;
        entry << "{\"width\":" << frame->width << ",\"height\":" << frame->height << ",\"format\":"
              << int(frame->format) << ",\"linesize\":[" << frame->linesize[0] << "," << frame->linesize[1] << ","
              << frame->linesize[2] << "]";
        // All three planes must be present, because the offsets and the row loops use each of
        // them. The offsets show how the planes lie relative to the start of Y; for a tightly
        // packed 4 x 4 picture they are 16 and 20.
        if (frame->format == VIDEO_FORMAT_I420 && frame->data[0] && frame->data[1] && frame->data[2]) {
            entry << ",\"uOffset\":" << (frame->data[1] - frame->data[0]) << ",\"vOffset\":"
                  << (frame->data[2] - frame->data[0]);
            // Reads every row of the three planes.
            uint32_t sum = 0;
            // Only the visible width of each row is summed, so padding bytes do not affect the
            // result. Adding the row number makes the order of rows count, which xor alone would
            // not.
            for (uint32_t y = 0; y < frame->height; ++y)
                sum ^= checksum(frame->data[0] + size_t(y) * frame->linesize[0], frame->width) + y;
            // Chroma has half the rows and half the width. The different factors 3 and 7 keep U
            // and V apart, so swapping the two planes normally changes the sum.
            for (uint32_t y = 0; y < frame->height / 2; ++y) {
                sum ^= checksum(frame->data[1] + size_t(y) * frame->linesize[1], frame->width / 2) + 3 * y;
                sum ^= checksum(frame->data[2] + size_t(y) * frame->linesize[2], frame->width / 2) + 7 * y;
            }
            entry << ",\"checksum\":" << sum;
        }
        entry << "}";
        std::lock_guard<std::mutex> guard(m_lock);
        m_count++;
        m_last = entry.str();
    }

    std::string describe() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The last frame is already a JSON object and is inserted without quotes. Before the first
        // frame the member is left out.
        return "\"frameCount\":" + std::to_string(m_count) + (m_last.empty() ? "" : ",\"lastFrame\":" + m_last);
    }

private:
    std::mutex m_lock;
    long long m_count = 0;
    std::string m_last;
};

// Adds nothing to the base class. The audio capture and the transitions share it, because what
// sets them apart here is the data in their SourceKind.
class PlainSource : public SourceImpl
{
};

} // namespace

extern "C" __attribute__((visibility("default"))) bool obs_module_load(void)
{
    SourceKind media;
    media.id = "ffmpeg_source";
    media.displayName = "Media Source";
    media.create = [](obs_source_t *source, obs_data_t *settings) -> SourceImpl * {
        auto *impl = new MediaSource(source);
        // The constructor only stores the source, so the settings are applied here; with a
        // playable file the playback thread is already running when create returns.
        impl->update(settings);
        return impl;
    };
    registerSourceKind(media);

    SourceKind pcm;
    pcm.id = "pcm_source";
    pcm.displayName = "PCM Audio";
    pcm.create = [](obs_source_t *, obs_data_t *) -> SourceImpl * { return new PcmSource; };
    registerSourceKind(pcm);

    SourceKind raw;
    raw.id = "rawdata_source";
    raw.displayName = "Raw Picture";
    raw.create = [](obs_source_t *, obs_data_t *) -> SourceImpl * { return new RawDataSource; };
    registerSourceKind(raw);

    SourceKind capture;
    capture.id = "audio_input_capture";
    capture.displayName = "Audio Input Capture";
    capture.configurable = true;
    capture.create = [](obs_source_t *, obs_data_t *) -> SourceImpl * { return new PlainSource; };
    // A function rather than a fixed list, so the devices are looked up at the time of the call.
    capture.deviceIds = [] { return sim::audioDevices(); };
    registerSourceKind(capture);

    // To add a transition without behaviour of its own, add a row here; the loop below turns each
    // row into a registered kind.
    const struct
    {
        const char *id;
        const char *name;
        bool configurable;
    } transitions[] = {{"cut_transition", "Cut", false},
                       {"fade_transition", "Fade", false},
                       {"stinger_transition", "Stinger", true}};
    for (const auto &t : transitions) {
        SourceKind kind;
        kind.id = t.id;
        kind.displayName = t.name;
        kind.type = SourceKind::Transition;
        kind.configurable = t.configurable;
        kind.create = [](obs_source_t *, obs_data_t *) -> SourceImpl * { return new PlainSource; };
        registerSourceKind(kind);
    }
    return true;
}
