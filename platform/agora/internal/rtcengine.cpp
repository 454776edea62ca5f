/*
 * Simulates an RTC engine: it makes up camera pictures, voices and network reports, and exchanges
 * state and frames with engines on the same machine through Loopback. Calls change flags under
 * m_mutex, and three threads started by initialize() act on them: one runs queued events and
 * periodic reports, one captures, one renders. Handler events run on the notification thread
 * through dispatch(), while frames go to the observer from the capture and render threads. Devices
 * and scripted results live in World, which the engines share. Where locks nest, m_releaseMutex is
 * taken before m_mutex, and handlers are called without m_mutex so they can call back into the
 * engine. release() joins the threads and deletes the object.
 */
#include "rtcengine.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "simworld.h"

namespace agora {
namespace sim {

namespace {

const int kFrameIntervalMs = 66;       // about 15 frames per second
const int kQualityIntervalMs = 2000;
const int kLastmileFirstMs = 1000;
const int kPlaybackLevelIntervalMs = 100;
// The notification thread runs periodic() at this pace, so no report can come more often; shorter
// volume intervals are raised or refused accordingly.
const int kTickMs = 10;

// Names the calling thread, so each loop calls it on itself. Linux keeps 15 characters plus the
// terminating zero: RtcEngineCapture shows up as RtcEngineCaptur.
void nameThread(const char *name)
{
    prctl(PR_SET_NAME, name, 0, 0, 0);
}

bool isHexAppId(const char *appId)
{
    if (!appId || std::strlen(appId) != 32)
        return false;
    for (const char *p = appId; *p; ++p) {
        // The cast matters: isxdigit is undefined for negative values, which a plain char can
        // hold.
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

// Fills a padded I420 frame. Padding bytes carry a colour of their own so a reader
// that ignores the line sizes shows it.
struct PaddedFrame
{
    int width = 0;
    int height = 0;
    // Distance in bytes between the starts of two rows. It is larger than the visible width, so
    // pixel (c, r) lies at r * stride + c, never at r * width + c.
    int yStride = 0;
    int uvStride = 0;
    std::vector<uint8_t> y, u, v;

    // Sets up the planes with the padding colour everywhere; the fill methods then write only the
    // visible width, which leaves the padding as it is. For 320x240 the strides are 352 and 176,
    // so y takes 84480 bytes and u and v 21120 each.
    void allocate(int w, int h)
    {
        width = w;
        height = h;
        yStride = w + 32;
        uvStride = w / 2 + 16;
        y.assign(size_t(yStride) * h, 235);
        u.assign(size_t(uvStride) * (h / 2), 16);
        v.assign(size_t(uvStride) * (h / 2), 240);
    }

    void fillSolid(int cy, int cu, int cv)
    {
        for (int r = 0; r < height; ++r)
            std::memset(&y[size_t(r) * yStride], cy, size_t(width));
        for (int r = 0; r < height / 2; ++r) {
            std::memset(&u[size_t(r) * uvStride], cu, size_t(width / 2));
            std::memset(&v[size_t(r) * uvStride], cv, size_t(width / 2));
        }
    }

    // Colour bars moving to the right by the frame number, with a bright square
    // travelling across.
    void fillPattern(uint64_t frameNumber, int hueOffset)
    {
        // Columns are Y, U and V, in the order in which the loops below read them.
        static const uint8_t bars[8][3] = {
            { 235, 128, 128 }, { 210, 16, 146 }, { 170, 166, 16 }, { 145, 54, 34 },
            { 106, 202, 222 }, { 81, 90, 240 }, { 41, 240, 110 }, { 16, 128, 128 },
        };
        // The pattern advances 4 columns a frame and wraps at the width. max() avoids a modulo by
        // zero on an empty frame.
        const int shift = int(frameNumber * 4 % uint64_t(std::max(width, 1)));
        for (int r = 0; r < height; ++r) {
            uint8_t *line = &y[size_t(r) * yStride];
            // With a width of 320 and shift 40, column 0 takes bar 40 * 8 / 320 = 1. Since c +
            // shift can reach almost twice the width, the modulo by 8 is what keeps the index
            // inside the table.
            for (int c = 0; c < width; ++c)
                line[c] = bars[(((c + shift) * 8 / width) + hueOffset) % 8][0];
        }
        for (int r = 0; r < height / 2; ++r) {
            uint8_t *lu = &u[size_t(r) * uvStride];
            uint8_t *lv = &v[size_t(r) * uvStride];
            for (int c = 0; c < width / 2; ++c) {
                // One chroma sample covers two luma columns, so c * 2 picks the same bar as the
                // luma loop and the colours stay aligned with the brightness.
                const int bar = (((c * 2 + shift) * 8 / width) + hueOffset) % 8;
                lu[c] = bars[bar][1];
                lv[c] = bars[bar][2];
            }
        }
        // At 320x240 the square is 40 pixels wide, starts at row 100 and moves 3 columns a frame.
        // Its left edge wraps at 320 - 40 = 280, so it stays out of the padding: frame 100 gives
        // 300 % 280 = 20.
        const int box = std::max(8, height / 6);
        const int bx = int(frameNumber * 3 % uint64_t(std::max(1, width - box)));
        const int by = (height - box) / 2;
        for (int r = by; r < by + box; ++r)
            std::memset(&y[size_t(r) * yStride + bx], 255, size_t(box));
    }

    // Copies a tightly packed frame into the padded layout. The data must hold w * h * 3 / 2
    // bytes, which RtcEngineImpl::peerFrame checks before it stores a frame.
    void fromCompact(int w, int h, const std::vector<uint8_t> &data)
    {
        if (w != width || h != height)
            allocate(w, h);
        // One pointer runs through the three planes, so the loops must stay in the order Y, U, V.
        const uint8_t *src = data.data();
        for (int r = 0; r < h; ++r, src += w)
            std::memcpy(&y[size_t(r) * yStride], src, size_t(w));
        for (int r = 0; r < h / 2; ++r, src += w / 2)
            std::memcpy(&u[size_t(r) * uvStride], src, size_t(w / 2));
        for (int r = 0; r < h / 2; ++r, src += w / 2)
            std::memcpy(&v[size_t(r) * uvStride], src, size_t(w / 2));
    }

    // The reverse of fromCompact: drops the padding and joins the planes as Y, U, V. A 320x240
    // frame becomes 115200 bytes.
    std::vector<uint8_t> compact() const
    {
        std::vector<uint8_t> out;
        out.reserve(size_t(width) * height * 3 / 2);
        for (int r = 0; r < height; ++r)
            out.insert(out.end(), &y[size_t(r) * yStride], &y[size_t(r) * yStride] + width);
        for (int r = 0; r < height / 2; ++r)
            out.insert(out.end(), &u[size_t(r) * uvStride], &u[size_t(r) * uvStride] + width / 2);
        for (int r = 0; r < height / 2; ++r)
            out.insert(out.end(), &v[size_t(r) * uvStride], &v[size_t(r) * uvStride] + width / 2);
        return out;
    }

    // Describes this frame without copying it. The buffers point into the vectors above, so the
    // record is valid only until the next allocate() or the end of the frame, and writes through
    // it change the frame itself.
    media::IVideoFrameObserver::VideoFrame record(int64_t timeMs)
    {
        media::IVideoFrameObserver::VideoFrame f;
        f.type = media::IVideoFrameObserver::FRAME_TYPE_YUV420;
        f.width = width;
        f.height = height;
        f.yStride = yStride;
        f.uStride = uvStride;
        f.vStride = uvStride;
        f.yBuffer = y.data();
        f.uBuffer = u.data();
        f.vBuffer = v.data();
        f.renderTimeMs = timeMs;
        return f;
    }
};

// Length of an audio file: WAV files by their header, anything else as if it were
// coded at 128 kbit/s. -1 when it cannot be read.
int64_t audioFileLengthMs(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    in.seekg(0, std::ios::end);
    const int64_t size = in.tellg();
    in.seekg(0);
    char header[44] = {};
    in.read(header, sizeof header);
    // The shortcut holds for the plain 44-byte WAV header, where the byte rate sits at offset 28.
    // A file of 176444 bytes at 176400 bytes per second gives 1000 ms.
    if (in.gcount() == 44 && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0) {
        uint32_t byteRate = 0;
        std::memcpy(&byteRate, header + 28, 4);
        if (byteRate > 0)
            return (size - 44) * 1000 / byteRate;
    }
    // 128 kbit/s is 16 bytes per millisecond, so 1600000 bytes count as 100000 ms. Tiny or empty
    // files count as one second.
    return std::max<int64_t>(1000, size / 16);
}

int64_t toMs(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Interface objects keep a plain engine pointer and can outlive the engine. This looks the pointer
// up among the registered engines without dereferencing it; the engine's constructor and
// destructor keep that set up to date.
bool engineAlive(RtcEngineImpl *engine)
{
    World &w = World::instance();
    std::lock_guard<std::recursive_mutex> lock(w.mutex);
    return w.engines.count(engine) > 0;
}

// ---- interfaces handed out by queryInterface ----

class ParameterImpl : public rtc::IRtcEngineParameter
{
public:
    // Created by queryInterface and destroyed by its own release(). The typed setters turn their
    // value into JSON text, so that applyParameter has a single form to parse.
    explicit ParameterImpl(RtcEngineImpl *engine) : m_engine(engine) {}
    void release() override
    {
        logCall("IRtcEngineParameter::release");
        delete this;
    }
    int setBool(const char *key, bool value) override
    {
        logCall("IRtcEngineParameter::setBool", { key, value });
        return set(key, value ? "true" : "false");
    }
    int setInt(const char *key, int value) override
    {
        logCall("IRtcEngineParameter::setInt", { key, value });
        return set(key, std::to_string(value));
    }
    int setUInt(const char *key, unsigned int value) override
    {
        logCall("IRtcEngineParameter::setUInt", { key, value });
        return set(key, std::to_string(value));
    }
    int setNumber(const char *key, double value) override
    {
        logCall("IRtcEngineParameter::setNumber", { key, value });
        // to_string writes six decimals, so 0.5 is stored as 0.500000, which getInt later refuses.
        return set(key, std::to_string(value));
    }
    int setString(const char *key, const char *value) override
    {
        logCall("IRtcEngineParameter::setString", { key, value });
        if (!value)
            return -rtc::ERR_INVALID_ARGUMENT;
        // The writer adds the quotes and escapes special characters. Pasting the text between
        // quotes by hand would break on a value that holds a quote or a backslash.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.String(value);
        return set(key, buffer.GetString());
    }
    int setObject(const char *key, const char *value) override
    {
        logCall("IRtcEngineParameter::setObject", { key, value });
        if (!key || !value || !engineAlive(m_engine))
            return -rtc::ERR_INVALID_ARGUMENT;
        // The last argument makes applyParameter insist on a JSON object; the scalar setters pass
        // false.
        return m_engine->applyParameter(key, value, true);
    }
    int getBool(const char *key, bool &value) override
    {
        logCall("IRtcEngineParameter::getBool", { key });
        if (!key || !engineAlive(m_engine))
            return -rtc::ERR_NOT_INITIALIZED;
        return m_engine->getBool(key, value);
    }
    int getInt(const char *key, int &value) override
    {
        logCall("IRtcEngineParameter::getInt", { key });
        if (!key || !engineAlive(m_engine))
            return -rtc::ERR_NOT_INITIALIZED;
        return m_engine->getInt(key, value);
    }
    int setParameters(const char *parameters) override
    {
        logCall("IRtcEngineParameter::setParameters", { parameters });
        if (!parameters || !engineAlive(m_engine))
            return -rtc::ERR_INVALID_ARGUMENT;
        return m_engine->setParameters(parameters);
    }

private:
    // Common end of the scalar setters. The key is checked here because applyParameter takes a
    // std::string, which must not be built from null.
    int set(const char *key, const std::string &json)
    {
        if (!key || !engineAlive(m_engine))
            return -rtc::ERR_INVALID_ARGUMENT;
        return m_engine->applyParameter(key, json, false);
    }

    RtcEngineImpl *m_engine;
};

// A snapshot of a device list: it owns its copy, so indexes stay valid while World's list changes.
// It serves as audio or video collection, the kind text only naming it in the call log. The holder
// frees it with release().
class CollectionImpl : public rtc::IAudioDeviceCollection, public rtc::IVideoDeviceCollection
{
public:
    CollectionImpl(std::vector<Device> devices, std::string kind)
        : m_devices(std::move(devices)), m_kind(std::move(kind)) {}
    int getCount() override
    {
        logCall((m_kind + "::getCount").c_str());
        return int(m_devices.size());
    }
    int getDevice(int index, char name[rtc::MAX_DEVICE_ID_LENGTH], char id[rtc::MAX_DEVICE_ID_LENGTH]) override
    {
        logCall((m_kind + "::getDevice").c_str(), { index });
        if (index < 0 || index >= int(m_devices.size()) || !name || !id)
            return -rtc::ERR_INVALID_ARGUMENT;
        // Both buffers must hold MAX_DEVICE_ID_LENGTH bytes. snprintf cuts longer text and still
        // ends it with a zero.
        std::snprintf(name, rtc::MAX_DEVICE_ID_LENGTH, "%s", m_devices[size_t(index)].name.c_str());
        std::snprintf(id, rtc::MAX_DEVICE_ID_LENGTH, "%s", m_devices[size_t(index)].id.c_str());
        return 0;
    }
    int setDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) override
    {
        logCall((m_kind + "::setDevice").c_str(), { id });
        // Devices are chosen through the device managers; a collection can only be read.
        return -rtc::ERR_NOT_SUPPORTED;
    }
    void release() override
    {
        logCall((m_kind + "::release").c_str());
        delete this;
    }

private:
    std::vector<Device> m_devices;
    std::string m_kind;
};

// Accepts only an id from the list and leaves the current choice alone on failure. The caller
// holds World's lock, since both references point into World.
int selectDevice(const char *id, const std::vector<Device> &devices, std::string &current)
{
    if (!id)
        return -rtc::ERR_INVALID_ARGUMENT;
    for (const Device &d : devices) {
        if (d.id == id) {
            current = d.id;
            return 0;
        }
    }
    return -rtc::ERR_INVALID_ARGUMENT;
}

int readDevice(char *out, const std::string &current)
{
    if (!out)
        return -rtc::ERR_INVALID_ARGUMENT;
    // An empty id means that no device is selected, which is told apart from a bad argument.
    if (current.empty())
        return -rtc::ERR_NOT_READY;
    std::snprintf(out, rtc::MAX_DEVICE_ID_LENGTH, "%s", current.c_str());
    return 0;
}

// Device choice, volume and mute are kept in World, so a change made through one engine's manager
// is seen by the others. Only the device tests belong to an engine, hence the engineAlive check
// before them.
class AudioDeviceManagerImpl : public rtc::IAudioDeviceManager
{
public:
    explicit AudioDeviceManagerImpl(RtcEngineImpl *engine) : m_engine(engine) {}

    rtc::IAudioDeviceCollection *enumeratePlaybackDevices() override
    {
        logCall("IAudioDeviceManager::enumeratePlaybackDevices");
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        // The constructor takes the list by value, so the copy is made while the lock is held. The
        // caller must release() the collection.
        return new CollectionImpl(w().playbackDevices, "IAudioDeviceCollection");
    }
    rtc::IAudioDeviceCollection *enumerateRecordingDevices() override
    {
        logCall("IAudioDeviceManager::enumerateRecordingDevices");
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        return new CollectionImpl(w().recordingDevices, "IAudioDeviceCollection");
    }
    int setPlaybackDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) override
    {
        logCall("IAudioDeviceManager::setPlaybackDevice", { id });
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        return selectDevice(id, w().playbackDevices, w().currentPlayback);
    }
    int getPlaybackDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) override
    {
        logCall("IAudioDeviceManager::getPlaybackDevice");
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        return readDevice(id, w().currentPlayback);
    }
    int setRecordingDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) override
    {
        logCall("IAudioDeviceManager::setRecordingDevice", { id });
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        return selectDevice(id, w().recordingDevices, w().currentRecording);
    }
    int getRecordingDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) override
    {
        logCall("IAudioDeviceManager::getRecordingDevice");
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        return readDevice(id, w().currentRecording);
    }
    int setPlaybackDeviceVolume(int volume) override
    {
        logCall("IAudioDeviceManager::setPlaybackDeviceVolume", { volume });
        if (volume < 0 || volume > 255)
            return -rtc::ERR_INVALID_ARGUMENT;
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        // Used for the level reported during a playback test: the simulated wave swings between 0
        // and this value.
        w().playbackVolume = volume;
        return 0;
    }
    int getPlaybackDeviceVolume(int *volume) override
    {
        logCall("IAudioDeviceManager::getPlaybackDeviceVolume");
        if (!volume)
            return -rtc::ERR_INVALID_ARGUMENT;
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        *volume = w().playbackVolume;
        return 0;
    }
    int setRecordingDeviceVolume(int volume) override
    {
        logCall("IAudioDeviceManager::setRecordingDeviceVolume", { volume });
        if (volume < 0 || volume > 255)
            return -rtc::ERR_INVALID_ARGUMENT;
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        // Scales the microphone level in localLevel(), which volume reports and loopback peers
        // both receive.
        w().recordingVolume = volume;
        return 0;
    }
    int getRecordingDeviceVolume(int *volume) override
    {
        logCall("IAudioDeviceManager::getRecordingDeviceVolume");
        if (!volume)
            return -rtc::ERR_INVALID_ARGUMENT;
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        *volume = w().recordingVolume;
        return 0;
    }
    int setPlaybackDeviceMute(bool mute) override
    {
        logCall("IAudioDeviceManager::setPlaybackDeviceMute", { mute });
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        // Kept apart from the volume, so unmuting brings back the old loudness.
        w().playbackMute = mute;
        return 0;
    }
    int getPlaybackDeviceMute(bool *mute) override
    {
        logCall("IAudioDeviceManager::getPlaybackDeviceMute");
        if (!mute)
            return -rtc::ERR_INVALID_ARGUMENT;
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        *mute = w().playbackMute;
        return 0;
    }
    int setRecordingDeviceMute(bool mute) override
    {
        logCall("IAudioDeviceManager::setRecordingDeviceMute", { mute });
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        // While set, localLevel() returns 0, even for a scripted microphone level.
        w().recordingMute = mute;
        return 0;
    }
    int getRecordingDeviceMute(bool *mute) override
    {
        logCall("IAudioDeviceManager::getRecordingDeviceMute");
        if (!mute)
            return -rtc::ERR_INVALID_ARGUMENT;
        std::lock_guard<std::recursive_mutex> lock(w().mutex);
        *mute = w().recordingMute;
        return 0;
    }
    int startPlaybackDeviceTest(const char *file) override
    {
        logCall("IAudioDeviceManager::startPlaybackDeviceTest", { file });
        return engineAlive(m_engine) ? m_engine->startPlaybackTest(file) : -rtc::ERR_NOT_INITIALIZED;
    }
    int stopPlaybackDeviceTest() override
    {
        logCall("IAudioDeviceManager::stopPlaybackDeviceTest");
        return engineAlive(m_engine) ? m_engine->stopPlaybackTest() : -rtc::ERR_NOT_INITIALIZED;
    }
    int startRecordingDeviceTest(int intervalMs) override
    {
        logCall("IAudioDeviceManager::startRecordingDeviceTest", { intervalMs });
        return engineAlive(m_engine) ? m_engine->startRecordingTest(intervalMs) : -rtc::ERR_NOT_INITIALIZED;
    }
    int stopRecordingDeviceTest() override
    {
        logCall("IAudioDeviceManager::stopRecordingDeviceTest");
        return engineAlive(m_engine) ? m_engine->stopRecordingTest() : -rtc::ERR_NOT_INITIALIZED;
    }
    void release() override
    {
        logCall("IAudioDeviceManager::release");
        delete this;
    }

private:
    static World &w() { return World::instance(); }
    RtcEngineImpl *m_engine;
};

// Needs no engine pointer, because the list and the current choice are both in World.
class VideoDeviceManagerImpl : public rtc::IVideoDeviceManager
{
public:
    rtc::IVideoDeviceCollection *enumerateVideoDevices() override
    {
        logCall("IVideoDeviceManager::enumerateVideoDevices");
        std::lock_guard<std::recursive_mutex> lock(World::instance().mutex);
        return new CollectionImpl(World::instance().videoDevices, "IVideoDeviceCollection");
    }
    int setDevice(const char id[rtc::MAX_DEVICE_ID_LENGTH]) override
    {
        logCall("IVideoDeviceManager::setDevice", { id });
        World &w = World::instance();
        std::lock_guard<std::recursive_mutex> lock(w.mutex);
        return selectDevice(id, w.videoDevices, w.currentVideo);
    }
    int getDevice(char id[rtc::MAX_DEVICE_ID_LENGTH]) override
    {
        logCall("IVideoDeviceManager::getDevice");
        World &w = World::instance();
        std::lock_guard<std::recursive_mutex> lock(w.mutex);
        return readDevice(id, w.currentVideo);
    }
    void release() override
    {
        logCall("IVideoDeviceManager::release");
        delete this;
    }
};

// Only hands the observer on to the engine; releasing this object does not unregister it.
class MediaEngineImpl : public media::IMediaEngine
{
public:
    explicit MediaEngineImpl(RtcEngineImpl *engine) : m_engine(engine) {}
    void release() override
    {
        logCall("IMediaEngine::release");
        delete this;
    }
    int registerVideoFrameObserver(media::IVideoFrameObserver *observer) override
    {
        // The log gets a fixed word or null in place of the pointer, so entries do not differ from
        // run to run.
        logCall("IMediaEngine::registerVideoFrameObserver", { observer ? "observer" : nullptr });
        return engineAlive(m_engine) ? m_engine->registerVideoFrameObserver(observer) : -rtc::ERR_NOT_INITIALIZED;
    }

private:
    RtcEngineImpl *m_engine;
};

} // namespace

// ---- engine ----

RtcEngineImpl::RtcEngineImpl()
    : m_created(Clock::now())
{
    World &w = World::instance();
    std::lock_guard<std::recursive_mutex> lock(w.mutex);
    // From here on engineAlive() accepts this pointer.
    w.engines.insert(this);
    ++w.createdEngines;
}

RtcEngineImpl::~RtcEngineImpl()
{
    World &w = World::instance();
    std::lock_guard<std::recursive_mutex> lock(w.mutex);
    // Interface objects still held by the caller now get false from engineAlive() and return an
    // error instead of using the dead engine.
    w.engines.erase(this);
}

int RtcEngineImpl::elapsedMs() const
{
    return int(toMs(Clock::now() - m_created));
}

// Starts the engine: a scripted result comes first, then the app id check, then the threads. A
// second call returns 0 and changes nothing, so it does not replace the handler either.
int RtcEngineImpl::initialize(const rtc::RtcEngineContext &context)
{
    logCall("IRtcEngine::initialize", { context.appId, context.eventHandler ? "handler" : nullptr });
    int scripted = 0;
    {
        World &w = World::instance();
        std::lock_guard<std::recursive_mutex> lock(w.mutex);
        scripted = w.initializeResult;
    }
    // Returned before any state changes, so a later call can still succeed once the script is
    // cleared.
    if (scripted != 0)
        return scripted;
    if (!isHexAppId(context.appId))
        return -rtc::ERR_INVALID_APP_ID;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initialized)
            return 0;
        // Set under the lock, so of two concurrent calls only one goes on to start the threads.
        m_initialized = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_handlerMutex);
        m_handler = context.eventHandler;
    }
    // Started last, with the handler already in place, so the first report finds it.
    m_notificationThread = std::thread([this] { notificationLoop(); });
    m_captureThread = std::thread([this] { captureLoop(); });
    m_renderThread = std::thread([this] { renderLoop(); });
    return 0;
}

// Ends the engine and frees it; the pointer is invalid afterwards. It must not be called from a
// handler or observer callback, because those run on the threads joined here.
void RtcEngineImpl::release(bool sync)
{
    logCall("IRtcEngine::release", { sync });
    {
        // The flag is set under the mutex the three loops wait with. Without it a loop could check
        // the flag, miss the notification and sleep until its next deadline.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stopping = true;
    }
    m_queueWake.notify_all();
    // The engine's threads take the loopback lock themselves: join them first.
    if (m_notificationThread.joinable())
        m_notificationThread.join();
    if (m_captureThread.joinable())
        m_captureThread.join();
    if (m_renderThread.joinable())
        m_renderThread.join();
    {
        std::lock_guard<std::mutex> lock(m_releaseMutex);
        // The loopback calls back into this engine from its own thread. stop() joins that thread,
        // so it has to finish before the members it uses are destroyed. Events it posts meanwhile
        // are dropped, since m_stopping is set.
        if (m_loopback)
            m_loopback->stop();
        m_loopback.reset();
    }
    if (!m_logFile.empty()) {
        if (FILE *f = std::fopen(m_logFile.c_str(), "a")) {
            std::fprintf(f, "engine released after %d ms\n", elapsedMs());
            std::fclose(f);
        }
    }
    delete this;
}

// Hands out a new object per call, which the caller frees with its release(). The output is
// cleared before the remaining checks, so a failed call leaves null and not an old pointer.
int RtcEngineImpl::queryInterface(rtc::INTERFACE_ID_TYPE iid, void **inter)
{
    logCall("IRtcEngine::queryInterface", { int(iid) });
    if (!inter)
        return -rtc::ERR_INVALID_ARGUMENT;
    *inter = nullptr;
    {
        World &w = World::instance();
        std::lock_guard<std::recursive_mutex> lock(w.mutex);
        // Lets a script make an interface look unsupported, whether or not the engine is
        // initialized.
        if (w.unavailableInterfaces.count(int(iid)))
            return -rtc::ERR_NOT_SUPPORTED;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_initialized)
            return -rtc::ERR_NOT_INITIALIZED;
    }
    // Each object is cast to its interface before it becomes a void pointer. The caller casts back
    // to that same interface type, as query() in parameters.cpp does, and the two must match.
    switch (iid) {
    case rtc::AGORA_IID_AUDIO_DEVICE_MANAGER:
        *inter = static_cast<rtc::IAudioDeviceManager *>(new AudioDeviceManagerImpl(this));
        return 0;
    case rtc::AGORA_IID_VIDEO_DEVICE_MANAGER:
        *inter = static_cast<rtc::IVideoDeviceManager *>(new VideoDeviceManagerImpl);
        return 0;
    case rtc::AGORA_IID_RTC_ENGINE_PARAMETER:
        *inter = static_cast<rtc::IRtcEngineParameter *>(new ParameterImpl(this));
        return 0;
    case rtc::AGORA_IID_MEDIA_ENGINE:
        *inter = static_cast<media::IMediaEngine *>(new MediaEngineImpl(this));
        return 0;
    }
    return -rtc::ERR_INVALID_ARGUMENT;
}

// Replaces the current handler; null detaches it. Events already queued go to whichever handler is
// set when they run.
bool RtcEngineImpl::registerEventHandler(rtc::IRtcEngineEventHandler *eventHandler)
{
    logCall("IRtcEngine::registerEventHandler", { eventHandler ? "handler" : nullptr });
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_handler = eventHandler;
    return true;
}

// Once this returns, the old handler is not running and gets no further event, so it can be
// destroyed. A pointer other than the current one is refused and the registration stays.
bool RtcEngineImpl::unregisterEventHandler(rtc::IRtcEngineEventHandler *eventHandler)
{
    logCall("IRtcEngine::unregisterEventHandler", { eventHandler ? "handler" : nullptr });
    std::lock_guard<std::mutex> lock(m_handlerMutex);  // waits for a running event
    if (m_handler != eventHandler)
        return false;
    m_handler = nullptr;
    return true;
}

// Null detaches the observer. The capture and render loops hold the same mutex during their
// callbacks, so after the return the old observer is no longer in use.
int RtcEngineImpl::registerVideoFrameObserver(media::IVideoFrameObserver *observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);  // waits for a running frame
    m_observer = observer;
    return 0;
}

int RtcEngineImpl::setChannelProfile(rtc::CHANNEL_PROFILE_TYPE profile)
{
    logCall("IRtcEngine::setChannelProfile", { int(profile) });
    if (profile != rtc::CHANNEL_PROFILE_COMMUNICATION && profile != rtc::CHANNEL_PROFILE_LIVE_BROADCASTING)
        return -rtc::ERR_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channelProfile = profile;
    return 0;
}

int RtcEngineImpl::enableVideo()
{
    logCall("IRtcEngine::enableVideo");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_videoEnabled = true;
    return 0;
}

// The loops see the flag at their next frame. Peers are told by the next periodic() tick, because
// videoMutedLocked() counts disabled video as muted.
int RtcEngineImpl::disableVideo()
{
    logCall("IRtcEngine::disableVideo");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_videoEnabled = false;
    return 0;
}

// Only the range 0..100 is checked here; frameSizeOf() gives numbers it does not know the default
// size.
int RtcEngineImpl::setVideoProfile(int profile, bool swapWidthAndHeight)
{
    logCall("IRtcEngine::setVideoProfile", { profile, swapWidthAndHeight });
    if (profile < 0 || profile > 100)
        return -rtc::ERR_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_videoProfile = profile;
    m_swapSize = swapWidthAndHeight;
    return 0;
}

// The caller holds m_mutex. The size is the same for the local camera and for scripted remote
// users: profile 36 gives 480x360, or 360x480 with the swap set.
bool RtcEngineImpl::frameSizeOf(int &width, int &height)
{
    // Profile numbers grow with the picture size; unknown ones keep the default.
    switch (m_videoProfile) {
    case 20: width = 320; height = 240; break;
    case 36: width = 480; height = 360; break;
    case 54: width = 640; height = 480; break;
    default: width = 320; height = 240; break;
    }
    if (m_swapSize)
        std::swap(width, height);
    return true;
}

// A return of 0 only means that the join was accepted. m_joined is set at once, while m_connected
// follows in the delayed task below, which also reports success to the handler.
int RtcEngineImpl::joinChannel(const char *token, const char *channelId, const char *info, rtc::uid_t uid)
{
    logCall("IRtcEngine::joinChannel", { token, channelId, info, uid });
    int scripted = 0;
    int delayMs = 150;
    {
        World &w = World::instance();
        std::lock_guard<std::recursive_mutex> lock(w.mutex);
        scripted = w.joinChannelResult;
        delayMs = w.joinDelayMs;
    }
    if (scripted != 0)
        return scripted;
    // Names of 1 to 64 bytes are accepted.
    if (!channelId || !*channelId || std::strlen(channelId) > 64)
        return -rtc::ERR_INVALID_ARGUMENT;
    // A copy of its own, because the delayed task runs long after the caller's text may be gone.
    std::string channel(channelId);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_initialized)
            return -rtc::ERR_NOT_INITIALIZED;
        // One channel at a time: leaveChannel() has to come first, even while an earlier join is
        // still waiting for its answer.
        if (m_joined)
            return -rtc::ERR_JOIN_CHANNEL_REJECTED;
        m_joined = true;
        m_connected = false;
        m_channel = channel;
        m_uid = uid;
        m_remotes.clear();
    }
    post([](rtc::IRtcEngineEventHandler *h) {
        h->onConnectionStateChanged(rtc::CONNECTION_STATE_CONNECTING, rtc::CONNECTION_CHANGED_CONNECTING);
    });
    // The join is answered after a network round trip; the loopback announces us
    // at the same moment.
    std::lock_guard<std::mutex> q(m_queueMutex);
    // The engine is shutting down, so the task would never run.
    if (m_stopping)
        return 0;
    // Queued directly and not through post(), which would run the whole task under the handler
    // lock. The state change and the loopback start need other locks; only the final report takes
    // the handler lock.
    m_queue.emplace(Clock::now() + std::chrono::milliseconds(delayMs), [this, channel, uid] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The channel may have been left during the delay, or left and another one joined. If
            // the same channel was joined again, two tasks are waiting; the first one connects and
            // the second stops here.
            if (!m_joined || m_channel != channel || m_connected)
                return;
            // Has to precede the loopback start, because peerState() ignores heartbeats while not
            // connected.
            m_connected = true;
            m_joinedAt = Clock::now();
            m_nextQuality = m_joinedAt + std::chrono::milliseconds(kQualityIntervalMs);
        }
        {
            std::lock_guard<std::mutex> lock(m_releaseMutex);
            if (!m_loopback)
                m_loopback.reset(new Loopback(this));
            // Done before start(), so that the loopback already has our mute flags and level when
            // it begins to announce us.
            updateLoopbackState();
            m_loopback->start(channel, uid);
        }
        const int elapsed = elapsedMs();
        // Both events go out in one dispatch, so nothing else reaches the handler between them.
        dispatch([&](rtc::IRtcEngineEventHandler *h) {
            h->onConnectionStateChanged(rtc::CONNECTION_STATE_CONNECTED, rtc::CONNECTION_CHANGED_JOIN_SUCCESS);
            h->onJoinChannelSuccess(channel.c_str(), uid, elapsed);
        });
    });
    m_queueWake.notify_all();
    return 0;
}

// Returns 0 without an event when not in a channel. Remote users are dropped silently; the handler
// gets onLeaveChannel and not one onUserOffline per user.
int RtcEngineImpl::leaveChannel()
{
    logCall("IRtcEngine::leaveChannel");
    rtc::RtcStats stats;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_joined)
            return 0;
        // The figures are taken before the state is cleared. The duration is in whole seconds, and
        // 0 when the join had not been answered yet; users counts ourselves as well.
        stats.duration = m_connected ? unsigned(toMs(Clock::now() - m_joinedAt) / 1000) : 0;
        stats.users = unsigned(m_remotes.size() + 1);
        m_joined = false;
        m_connected = false;
        m_remotes.clear();
    }
    {
        // m_mutex is already released here, and must be: stop() waits for the loopback thread,
        // which takes m_mutex in peerState(). The object stays for the next join.
        std::lock_guard<std::mutex> lock(m_releaseMutex);
        if (m_loopback)
            m_loopback->stop();
    }
    post([stats](rtc::IRtcEngineEventHandler *h) {
        h->onLeaveChannel(stats);
        h->onConnectionStateChanged(rtc::CONNECTION_STATE_DISCONNECTED, rtc::CONNECTION_CHANGED_LEAVE_CHANNEL);
    });
    return 0;
}

// Needs no channel. The first result comes after one second, later ones every kQualityIntervalMs
// until the test is disabled.
int RtcEngineImpl::enableLastmileTest()
{
    logCall("IRtcEngine::enableLastmileTest");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialized)
        return -rtc::ERR_NOT_INITIALIZED;
    m_lastmile = true;
    m_nextLastmile = Clock::now() + std::chrono::milliseconds(kLastmileFirstMs);
    return 0;
}

int RtcEngineImpl::disableLastmileTest()
{
    logCall("IRtcEngine::disableLastmileTest");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastmile = false;
    return 0;
}

// ---- parameters ----

namespace {

// Compact JSON text of one value; strings keep their quotes, so the result can be parsed again on
// its own.
std::string jsonText(const rapidjson::Value &v)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return buffer.GetString();
}

} // namespace

// Applies the members of a JSON object one after the other. A failing member does not stop the
// rest or undo earlier ones, and the last error is returned: with a valid first key and a bad
// second one, the first takes effect and the call still fails.
int RtcEngineImpl::setParameters(const char *text)
{
    rapidjson::Document doc;
    doc.Parse(text);
    if (doc.HasParseError() || !doc.IsObject())
        return -rtc::ERR_INVALID_ARGUMENT;
    int result = 0;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const int r = applyParameter(it->name.GetString(), jsonText(it->value), false);
        if (r != 0)
            result = r;
    }
    return result;
}

// Single entry for the parameters. A scripted result wins, then the JSON is parsed, then known
// keys change engine state. Unknown keys are accepted and only stored, so they can be read back
// with getInt(), getBool() or parameter().
int RtcEngineImpl::applyParameter(const std::string &key, const std::string &jsonValue, bool fromObject)
{
    const int scripted = World::instance().parameterResult(key);
    if (scripted != 0)
        return scripted;
    rapidjson::Document v;
    v.Parse(jsonValue.c_str());
    if (v.HasParseError())
        return -rtc::ERR_INVALID_ARGUMENT;
    if (fromObject && !v.IsObject())
        return -rtc::ERR_INVALID_ARGUMENT;

    // A unique_lock, because the branches that read a file let go of it in between.
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_initialized)
        return -rtc::ERR_NOT_INITIALIZED;
    // The two helpers write the target only for a value of the right type, and for integers only
    // within the inclusive range, so a refused parameter leaves the old setting. The number 1 is
    // not taken for true.
    auto boolean = [&](bool &target) {
        if (!v.IsBool())
            return -rtc::ERR_INVALID_ARGUMENT;
        target = v.GetBool();
        return 0;
    };
    auto integer = [&](int &target, int low, int high) {
        if (!v.IsInt() || v.GetInt() < low || v.GetInt() > high)
            return -rtc::ERR_INVALID_ARGUMENT;
        target = v.GetInt();
        return 0;
    };

    int result = 0;
    // Remembered and handled at the end, because updateLoopbackState() locks m_mutex itself and
    // needs m_releaseMutex, which comes first in the lock order.
    bool loopbackChange = false;
    // Also counts as muted video for peers, who learn of it from the next periodic() tick.
    if (key == "che.video.local.capture" || key == "rtc.video.capture") {
        result = boolean(m_capture);
    } else if (key == "che.video.local.render") {
        result = boolean(m_render);
    } else if (key == "che.video.local.send") {
        result = boolean(m_send);
        loopbackChange = true;
    } else if (key == "rtc.video.mute_me") {
        result = boolean(m_videoMuted);
        loopbackChange = true;
    } else if (key == "rtc.audio.mute_me" || key == "che.audio.mute_me") {
        result = boolean(m_audioMuted);
        loopbackChange = true;
    } else if (key == "che.audio.record.signal.volume") {
        result = integer(m_recordSignalVolume, 0, 400);
    } else if (key == "che.audio.playout.signal.volume") {
        result = integer(m_playoutSignalVolume, 0, 400);
    } else if (key == "che.audio.volume_indication") {
        if (!v.IsObject() || !v.HasMember("interval") || !v["interval"].IsInt())
            return -rtc::ERR_INVALID_ARGUMENT;
        // Zero and negative intervals switch the reports off, and 1 to 9 ms become 10, the length
        // of a tick.
        m_volumeIntervalMs = std::max(0, v["interval"].GetInt());
        if (m_volumeIntervalMs > 0 && m_volumeIntervalMs < 10)
            m_volumeIntervalMs = 10;
        // Makes the first report due at the next tick.
        m_nextVolume = Clock::now();
    } else if (key == "rtc.log_file") {
        if (!v.IsString())
            return -rtc::ERR_INVALID_ARGUMENT;
        m_logFile = v.GetString();
        // Appends, so an existing log is kept. A file that cannot be opened is no error: the
        // parameter still succeeds.
        if (FILE *f = std::fopen(m_logFile.c_str(), "a")) {
            std::fprintf(f, "engine log opened after %d ms\n", elapsedMs());
            std::fclose(f);
        }
    } else if (key == "che.audio.start_file_as_playout") {
        if (!v.IsObject() || !v.HasMember("filePath") || !v["filePath"].IsString())
            return -rtc::ERR_INVALID_ARGUMENT;
        const std::string path = v["filePath"].GetString();
        // Reading the file can take a while, and the notification, capture and render threads need
        // this mutex.
        lock.unlock();
        const int64_t length = audioFileLengthMs(path);
        lock.lock();
        if (length < 0)
            return -rtc::ERR_INVALID_ARGUMENT;
        m_mixing = true;
        m_mixingPaused = false;
        m_mixingLengthMs = length;
        // The position is not counted anywhere: it is this base plus the time since
        // m_mixingResumedAt. Starting a file while another plays simply replaces these values.
        m_mixingBaseMs = 0;
        m_mixingResumedAt = Clock::now();
        // One round when no count is given; a negative count repeats without end.
        m_mixingCycles = v.HasMember("cycle") && v["cycle"].IsInt() ? v["cycle"].GetInt() : 1;
    } else if (key == "che.audio.stop_file_as_playout") {
        m_mixing = false;
        m_mixingPaused = false;
    } else if (key == "che.audio.pause_file_as_playout") {
        bool pause = false;
        if ((result = boolean(pause)) != 0)
            return result;
        if (!m_mixing)
            return -rtc::ERR_NOT_READY;
        const auto now = Clock::now();
        // Repeating the current state changes nothing. Pausing stores the position reached;
        // resuming only moves the start time, so the pause is not counted. Paused at 1200 ms and
        // resumed ten seconds later, the position one second after that is 2200 ms.
        if (pause && !m_mixingPaused) {
            m_mixingBaseMs = mixingPositionLocked(now);
            m_mixingPaused = true;
        } else if (!pause && m_mixingPaused) {
            m_mixingResumedAt = now;
            m_mixingPaused = false;
        }
    } else if (key == "che.audio.set_file_as_playout_volume") {
        result = integer(m_mixingVolume, 0, 100);
    } else if (key == "che.audio.set_file_as_playout_publish_volume") {
        result = integer(m_mixingPublishVolume, 0, 100);
    } else if (key == "che.audio.mixing.file.position") {
        int ms = 0;
        if ((result = integer(ms, 0, INT32_MAX)) != 0)
            return result;
        if (!m_mixing)
            return -rtc::ERR_NOT_READY;
        // A position past the end is cut to the length. In a 5000 ms file played once, a seek to
        // 7000 becomes 5000, and the next position query finds the playback finished.
        m_mixingBaseMs = m_mixingLengthMs > 0 ? std::min<int64_t>(ms, m_mixingLengthMs) : ms;
        m_mixingResumedAt = Clock::now();
    } else if (key == "che.audio.game_play_effect") {
        if (!v.IsObject() || !v.HasMember("filePath") || !v["filePath"].IsString())
            return -rtc::ERR_INVALID_ARGUMENT;
        const std::string path = v["filePath"].GetString();
        lock.unlock();
        // Only checks that the file can be read; no playback state is kept for effects.
        const bool readable = audioFileLengthMs(path) >= 0;
        lock.lock();
        if (!readable)
            return -rtc::ERR_INVALID_ARGUMENT;
    }
    // Refused values are not stored, so the getters return the last accepted one.
    if (result == 0)
        m_parameters[key] = jsonValue;
    lock.unlock();
    if (loopbackChange) {
        std::lock_guard<std::mutex> l(m_releaseMutex);
        updateLoopbackState();
    }
    return result;
}

// The caller holds m_mutex. No timer ends the playback: it is this call that clears m_mixing after
// the last round, so callers look at m_mixing afterwards. With a 4000 ms file and two rounds, 5000
// ms after the start gives 1000, and at 8000 ms the playback is over.
int64_t RtcEngineImpl::mixingPositionLocked(Clock::time_point now)
{
    if (!m_mixing)
        return 0;
    int64_t pos = m_mixingBaseMs + (m_mixingPaused ? 0 : toMs(now - m_mixingResumedAt));
    // A WAV file with nothing after its header has length 0. Returning here avoids a modulo by
    // zero.
    if (m_mixingLengthMs <= 0)
        return pos;
    if (m_mixingCycles < 0)
        return pos % m_mixingLengthMs;
    // A count of 0 is treated as one round.
    const int64_t total = m_mixingLengthMs * std::max(1, m_mixingCycles);
    if (pos >= total) {
        m_mixing = false;  // the last round has ended
        return 0;
    }
    return pos % m_mixingLengthMs;
}

// Two keys are answered from the running playback, the others from the stored parameter text.
int RtcEngineImpl::getInt(const std::string &key, int &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (key == "che.audio.get_mixing_file_played_ms") {
        const int64_t pos = mixingPositionLocked(Clock::now());
        // Tested after the position was computed, because that step may have just ended the
        // playback.
        if (!m_mixing)
            return -rtc::ERR_NOT_READY;
        value = int(pos);
        return 0;
    }
    if (key == "che.audio.get_mixing_file_length_ms") {
        if (!m_mixing)
            return -rtc::ERR_NOT_READY;
        value = int(m_mixingLengthMs);
        return 0;
    }
    auto it = m_parameters.find(key);
    if (it == m_parameters.end())
        return -rtc::ERR_INVALID_ARGUMENT;
    char *end = nullptr;
    const long n = std::strtol(it->second.c_str(), &end, 10);
    // The number must fill the whole text: 5 passes, while 0.500000, true or a quoted number is
    // refused and the output stays unchanged.
    if (*end)
        return -rtc::ERR_INVALID_ARGUMENT;
    value = int(n);
    return 0;
}

int RtcEngineImpl::getBool(const std::string &key, bool &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_parameters.find(key);
    if (it == m_parameters.end() || (it->second != "true" && it->second != "false"))
        return -rtc::ERR_INVALID_ARGUMENT;
    value = it->second == "true";
    return 0;
}

// Returns the stored JSON text, so strings come with their quotes. Empty when the key was never
// accepted.
std::string RtcEngineImpl::parameter(const std::string &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_parameters.find(key);
    return it == m_parameters.end() ? std::string() : it->second;
}

// Any one of the four flags is enough to count as muted. The caller holds m_mutex.
bool RtcEngineImpl::videoMutedLocked() const
{
    return m_videoMuted || !m_send || !m_capture || !m_videoEnabled;
}

// Caller holds m_releaseMutex.
void RtcEngineImpl::updateLoopbackState()
{
    // Nothing to update before the first join has been answered.
    if (!m_loopback)
        return;
    bool videoMuted = true;
    bool audioMuted = true;
    {
        // The flags are copied and the mutex is released before localLevel(), which locks it
        // again; std::mutex is not recursive, so holding on would hang.
        std::lock_guard<std::mutex> lock(m_mutex);
        videoMuted = videoMutedLocked();
        audioMuted = m_audioMuted;
    }
    m_loopback->setLocalState(videoMuted, audioMuted, audioMuted ? 0 : localLevel());
}

// ---- device tests ----

int RtcEngineImpl::startPlaybackTest(const char *file)
{
    // The file is checked before taking the lock, as reading it may be slow.
    if (!file || audioFileLengthMs(file) < 0)
        return -rtc::ERR_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The interval doubles as the running flag: above 0 means a test is on, and stopPlaybackTest()
    // sets it back to 0.
    if (m_playbackTestIntervalMs > 0)
        return -rtc::ERR_REFUSED;
    m_playbackTestFile = file;
    m_playbackTestIntervalMs = kPlaybackLevelIntervalMs;
    m_nextPlaybackLevel = Clock::now();
    return 0;
}

int RtcEngineImpl::stopPlaybackTest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playbackTestIntervalMs = 0;
    return 0;
}

// Works outside a channel too. While it runs, its interval replaces the one of the volume reports
// and the mute flag no longer silences the reported local level.
int RtcEngineImpl::startRecordingTest(int intervalMs)
{
    // Shorter intervals than one tick of the notification thread could not be kept.
    if (intervalMs < 10)
        return -rtc::ERR_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_recordingTestIntervalMs > 0)
        return -rtc::ERR_REFUSED;
    m_recordingTestIntervalMs = intervalMs;
    m_nextVolume = Clock::now();
    return 0;
}

int RtcEngineImpl::stopRecordingTest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordingTestIntervalMs = 0;
    return 0;
}

bool RtcEngineImpl::playbackTestRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playbackTestIntervalMs > 0;
}

int RtcEngineImpl::recordingTestInterval()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recordingTestIntervalMs;
}

// What the simulated microphone hears when no level is scripted, 0..255. Outside a
// channel (device tests) a slow wave. In a channel each participant has a voice of
// its own: the teacher (uid 1) and the student (uid 2) take turns on the wall clock,
// which every engine on the machine shares, so their levels never move together and
// who speaks can be told; anyone else stays quiet.
static int simulatedVoice(rtc::uid_t uid, double sinceCreatedS)
{
    // Swings between 20 and 220, with one wave taking about three seconds.
    if (uid == 0)
        return int(120 + 100 * std::sin(sinceCreatedS * 2.1));
    const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const int64_t cycleMs = 10000;
    const int64_t inCycle = nowMs % cycleMs;
    // In each ten seconds uid 1 speaks from 0 to 5 s and uid 2 from 5.5 to 9.5 s. The half-second
    // gaps between them are silent for both.
    const bool turn = (uid == 1 && inCycle < 5000) || (uid == 2 && inCycle >= 5500 && inCycle < 9500);
    if (!turn)
        return 0;
    // Syllables: a fast swell with short breaks between words.
    const double t = double(nowMs % 600000) / 1000.0 + (uid == 2 ? 0.37 : 0.0);
    const double syllable = std::fabs(std::sin(t * 7.0));
    // Speech runs from 40 to 230; during a break the factor 0.15 limits it to 40..68.
    const double word = std::sin(t * 1.3) > -0.6 ? 1.0 : 0.15;
    return int(40 + 190 * syllable * word);
}

// The level the microphone hears, 0..255: the scripted one or the simulated voice,
// scaled by the device volume; silence while the device is muted.
int RtcEngineImpl::localLevel()
{
    // Stays 0 outside a channel, which selects the slow wave. m_mutex is released before World is
    // locked, so the two are not held together here.
    rtc::uid_t uid = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_joined)
            uid = m_uid;
    }
    World &w = World::instance();
    std::lock_guard<std::recursive_mutex> lock(w.mutex);
    if (w.recordingMute)
        return 0;
    // A negative value means that no level is scripted.
    int level = w.microphoneLevel;
    if (level < 0)
        level = simulatedVoice(uid, double(toMs(Clock::now() - m_created)) / 1000.0);
    // A level of 200 at volume 128 gives 200 * 128 / 255 = 100. The clamp also covers scripted
    // levels above 255.
    return std::clamp(level * w.recordingVolume / 255, 0, 255);
}

// ---- threads ----

void RtcEngineImpl::dispatch(const std::function<void(rtc::IRtcEngineEventHandler *)> &event)
{
    // Held for the whole callback, which is what lets unregisterEventHandler() wait for a running
    // event. For the same reason a callback must not register or unregister a handler: the mutex
    // is not recursive.
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (m_handler)
        event(m_handler);
}

// Queues an event for the notification thread, so callers such as API methods and the loopback
// thread do not run the handler themselves. Events posted after release() has begun are dropped.
void RtcEngineImpl::post(std::function<void(rtc::IRtcEngineEventHandler *)> event, int delayMs)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_stopping)
            return;
        m_queue.emplace(Clock::now() + std::chrono::milliseconds(delayMs),
                        [this, event = std::move(event)] { dispatch(event); });
    }
    // The three loops wait on this one condition, so waking a single one could miss the
    // notification thread.
    m_queueWake.notify_all();
}

// Runs due tasks, then the periodic reports, holding the queue lock only between them. Tasks still
// queued at shutdown are discarded.
void RtcEngineImpl::notificationLoop()
{
    nameThread("RtcEngineNotify");
    std::unique_lock<std::mutex> lock(m_queueMutex);
    auto nextTick = Clock::now();
    while (!m_stopping) {
        auto wakeAt = nextTick;
        if (!m_queue.empty())
            wakeAt = std::min(wakeAt, m_queue.begin()->first);
        // Waits without a predicate: an early wake-up does no harm, because due times are checked
        // again below.
        m_queueWake.wait_until(lock, wakeAt);
        if (m_stopping)
            break;
        const auto now = Clock::now();
        while (!m_queue.empty() && m_queue.begin()->first <= now) {
            // Moved out and erased before the lock is dropped, since other threads may then add to
            // the queue. The task runs unlocked because it may post() events itself, which takes
            // the same mutex.
            auto task = std::move(m_queue.begin()->second);
            m_queue.erase(m_queue.begin());
            lock.unlock();
            task();
            lock.lock();
            if (m_stopping)
                break;
        }
        if (now >= nextTick) {
            lock.unlock();
            periodic(now);
            lock.lock();
            // Counted from now and not from the planned time, so a slow handler delays the next
            // tick instead of causing a burst of late ones.
            nextTick = now + std::chrono::milliseconds(kTickMs);
        }
    }
}

// Reports made by the engine on its own: speaking levels, quality, statistics,
// the last-mile test.
void RtcEngineImpl::periodic(Clock::time_point now)
{
    // Works in two steps: what is due is collected under m_mutex, then reported without it, so a
    // handler can call engine methods from within its event.
    bool volumeDue = false;
    bool playbackDue = false;
    bool qualityDue = false;
    bool lastmileDue = false;
    std::vector<rtc::AudioVolumeInfo> remotes;
    std::vector<rtc::uid_t> remoteUids;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The recording test takes precedence; ordinary volume reports need a connection.
        const int interval = m_recordingTestIntervalMs > 0 ? m_recordingTestIntervalMs
                             : (m_connected ? m_volumeIntervalMs : 0);
        if (interval > 0 && now >= m_nextVolume) {
            volumeDue = true;
            m_nextVolume = now + std::chrono::milliseconds(interval);
            if (m_connected) {
                // Every remote participant with its own level; one that sends no
                // audio is heard as silence.
                for (const auto &r : m_remotes) {
                    // Scripted users have a fixed level of 90; loopback peers have the one from
                    // their last heartbeat.
                    const int level = r.second.audioMuted ? 0 : (r.second.scripted ? 90 : r.second.level);
                    remotes.push_back({ r.first, unsigned(level) });
                }
            }
        }
        if (m_playbackTestIntervalMs > 0 && now >= m_nextPlaybackLevel) {
            playbackDue = true;
            m_nextPlaybackLevel = now + std::chrono::milliseconds(m_playbackTestIntervalMs);
        }
        if (m_connected && now >= m_nextQuality) {
            qualityDue = true;
            m_nextQuality = now + std::chrono::milliseconds(kQualityIntervalMs);
            for (const auto &r : m_remotes)
                remoteUids.push_back(r.first);
        }
        if (m_lastmile && now >= m_nextLastmile) {
            lastmileDue = true;
            m_nextLastmile = now + std::chrono::milliseconds(kQualityIntervalMs);
        }
    }
    if (volumeDue) {
        bool audioMuted = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A recording test checks the device, so it shows the level even when our audio is
            // muted in the channel.
            audioMuted = m_audioMuted && m_recordingTestIntervalMs == 0;
        }
        const int level = audioMuted ? 0 : localLevel();
        // The local user is reported under uid 0, in a call of its own before the remote ones.
        const rtc::AudioVolumeInfo local { 0, unsigned(level) };
        dispatch([&](rtc::IRtcEngineEventHandler *h) { h->onAudioVolumeIndication(&local, 1, level); });
        if (!remotes.empty()) {
            // The total is the loudest remote level and not the sum: 30 and 90 give 90.
            int total = 0;
            for (const auto &r : remotes)
                total = std::max(total, int(r.volume));
            dispatch([&](rtc::IRtcEngineEventHandler *h) {
                h->onAudioVolumeIndication(remotes.data(), unsigned(remotes.size()), total);
            });
        }
    }
    if (playbackDue) {
        int volume = 0;
        {
            World &w = World::instance();
            std::lock_guard<std::recursive_mutex> lock(w.mutex);
            volume = w.playbackMute ? 0 : w.playbackVolume;
        }
        const double t = double(toMs(now - m_created)) / 1000.0;
        // A sine wave shifted to 0..1 and scaled by the volume: at volume 200 it moves between 0
        // and 200 about every 1.3 seconds.
        const int level = std::clamp(int((0.5 + 0.5 * std::sin(t * 5.0)) * volume), 0, 255);
        const rtc::AudioVolumeInfo speaker { 1, unsigned(level) };
        dispatch([&](rtc::IRtcEngineEventHandler *h) { h->onAudioVolumeIndication(&speaker, 1, level); });
    }
    if (qualityDue) {
        int tx = 1, rx = 1;
        {
            World &w = World::instance();
            std::lock_guard<std::recursive_mutex> lock(w.mutex);
            tx = w.txQuality;
            rx = w.rxQuality;
        }
        rtc::RtcStats stats;
        {
            std::lock_guard<std::mutex> lock(m_releaseMutex);
            // The counts are treated as the traffic of one 2000 ms interval, and bytes * 8 / ms is
            // kbit/s: 500000 bytes sent give 2000, plus 24 for audio. The results are capped at
            // 65535, the most the fields can hold.
            const unsigned long long sent = m_loopback ? m_loopback->takeBytesSent() : 0;
            const unsigned long long received = m_loopback ? m_loopback->takeBytesReceived() : 0;
            // Audio goes at about 24 kbit/s whatever the video does.
            stats.txKBitRate = static_cast<unsigned short>(std::min<unsigned long long>(65535, 24 + sent * 8 / kQualityIntervalMs));
            stats.rxKBitRate = static_cast<unsigned short>(std::min<unsigned long long>(65535, received * 8 / kQualityIntervalMs));
            stats.txBytes = unsigned(sent);
            stats.rxBytes = unsigned(received);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stats.duration = unsigned(toMs(now - m_joinedAt) / 1000);
            stats.users = unsigned(m_remotes.size() + 1);
        }
        dispatch([&](rtc::IRtcEngineEventHandler *h) {
            // Uid 0 stands for ourselves; each remote user gets the same pair of values.
            h->onNetworkQuality(0, tx, rx);
            for (rtc::uid_t uid : remoteUids)
                h->onNetworkQuality(uid, tx, rx);
            h->onRtcStats(stats);
        });
    }
    if (lastmileDue) {
        int quality = 1;
        {
            World &w = World::instance();
            std::lock_guard<std::recursive_mutex> lock(w.mutex);
            quality = w.lastmileQuality;
        }
        dispatch([&](rtc::IRtcEngineEventHandler *h) { h->onLastmileQuality(quality); });
    }
    {
        // Repeated on each tick, so peers follow the changing voice level, and also flags whose
        // setters do not update the loopback themselves.
        std::lock_guard<std::mutex> lock(m_releaseMutex);
        updateLoopbackState();
    }
}

// Produces one picture per interval, shows it to the observer and sends it to the peers. The
// padded frame is used by this thread only and is reused between rounds.
void RtcEngineImpl::captureLoop()
{
    nameThread("RtcEngineCapture");
    PaddedFrame frame;
    uint64_t frameNumber = 0;
    auto next = Clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            // True only when the engine is stopping; a timeout returns false and means that the
            // next frame is due.
            if (m_queueWake.wait_until(lock, next, [this] { return m_stopping; }))
                return;
        }
        // Added to the planned time and not to now, so small delays do not lower the frame rate
        // over time.
        next += std::chrono::milliseconds(kFrameIntervalMs);
        int width = 0, height = 0;
        bool capture = false, send = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            capture = m_videoEnabled && m_capture;
            // Capture goes on without a connection, for a local preview; only sending depends on
            // it.
            send = m_connected && !videoMutedLocked();
            frameSizeOf(width, height);
        }
        if (!capture)
            continue;
        if (frame.width != width || frame.height != height)
            frame.allocate(width, height);
        bool solid = false;
        int cy = 0, cu = 0, cv = 0;
        {
            World &w = World::instance();
            std::lock_guard<std::recursive_mutex> lock(w.mutex);
            solid = w.solidCapture;
            cy = w.captureY;
            cu = w.captureU;
            cv = w.captureV;
        }
        if (solid)
            frame.fillSolid(cy, cu, cv);
        else
            frame.fillPattern(frameNumber, 0);
        // Counts captured frames only, so the pattern continues where it stopped when capture is
        // switched on again.
        ++frameNumber;
        {
            // Comes before sending, so changes the observer makes to the pixels are also seen by
            // the peers.
            std::lock_guard<std::mutex> lock(m_observerMutex);
            if (m_observer) {
                auto record = frame.record(toMs(Clock::now() - m_created));
                m_observer->onCaptureVideoFrame(record);
            }
        }
        if (send) {
            // Keeps the loopback from being stopped or destroyed while the frame is sent.
            std::lock_guard<std::mutex> lock(m_releaseMutex);
            if (m_loopback)
                m_loopback->sendFrame(frame.width, frame.height, frame.compact());
        }
    }
}

// Gives the observer one picture per interval for each remote user with video. Pictures are
// prepared under m_mutex and shown without it; the map belongs to this thread, so the observer can
// read the buffers unlocked.
void RtcEngineImpl::renderLoop()
{
    nameThread("RtcEngineRender");
    std::map<rtc::uid_t, PaddedFrame> frames;
    uint64_t frameNumber = 0;
    auto next = Clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            if (m_queueWake.wait_until(lock, next, [this] { return m_stopping; }))
                return;
        }
        next += std::chrono::milliseconds(kFrameIntervalMs);
        ++frameNumber;
        std::vector<rtc::uid_t> due;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_videoEnabled || !m_connected) {
                // Old pictures are dropped, so after a reconnect a loopback peer is shown again
                // only when a new frame arrives.
                frames.clear();
                continue;
            }
            for (auto it = frames.begin(); it != frames.end();) {
                // Forgets the pictures of users who have left; erase returns the next iterator,
                // which keeps the loop valid.
                it = m_remotes.count(it->first) ? std::next(it) : frames.erase(it);
            }
            for (auto &r : m_remotes) {
                RemoteUser &u = r.second;
                if (!u.video || u.videoMuted)
                    continue;
                PaddedFrame &f = frames[r.first];
                if (u.scripted) {
                    int width = 0, height = 0;
                    frameSizeOf(width, height);
                    if (f.width != width || f.height != height)
                        f.allocate(width, height);
                    // The offset from the uid gives neighbouring uids different colours: uid 3
                    // starts three bars further than uid 0.
                    f.fillPattern(frameNumber, int(r.first % 8));
                } else if (u.frameSeq != u.renderedSeq) {
                    // Copied only when a new frame has arrived. Otherwise the previous picture is
                    // shown again, which keeps the pace steady when a peer sends more slowly.
                    f.fromCompact(u.width, u.height, u.frame);
                    u.renderedSeq = u.frameSeq;
                } else if (f.width == 0) {
                    // The entry was created just above and is still empty, so there is nothing to
                    // show yet.
                    continue;
                }
                due.push_back(r.first);
            }
        }
        std::lock_guard<std::mutex> lock(m_observerMutex);
        if (!m_observer)
            continue;
        for (rtc::uid_t uid : due) {
            auto record = frames[uid].record(toMs(Clock::now() - m_created));
            m_observer->onRenderVideoFrame(uid, record);
        }
    }
}

// ---- loopback peers (loopback thread) ----

void RtcEngineImpl::peerState(rtc::uid_t uid, bool videoMuted, bool audioMuted, int level)
{
    bool joinedNow = false, videoChanged = false, audioChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Late heartbeats after leaving, or during an interrupted connection, must not bring users
        // back.
        if (!m_connected)
            return;
        auto it = m_remotes.find(uid);
        // The first heartbeat of an unknown uid counts as joining; later ones are compared with
        // the stored flags, so only changes cause events.
        if (it == m_remotes.end()) {
            RemoteUser u;
            u.videoMuted = videoMuted;
            u.audioMuted = audioMuted;
            m_remotes[uid] = u;
            joinedNow = true;
            it = m_remotes.find(uid);
        } else {
            videoChanged = it->second.videoMuted != videoMuted;
            audioChanged = it->second.audioMuted != audioMuted;
            it->second.videoMuted = videoMuted;
            it->second.audioMuted = audioMuted;
            // Lets the first frame after unmuting be reported as a first frame again.
            if (videoMuted)
                it->second.firstFrameReported = false;
        }
        it->second.level = level;
    }
    const int elapsed = elapsedMs();
    if (joinedNow) {
        // One event carries the join and the initial mute flags, so the handler knows the user
        // before it hears about muting. Flags that are off are not reported.
        post([uid, elapsed, videoMuted, audioMuted](rtc::IRtcEngineEventHandler *h) {
            h->onUserJoined(uid, elapsed);
            if (videoMuted)
                h->onUserMuteVideo(uid, true);
            if (audioMuted)
                h->onUserMuteAudio(uid, true);
        });
    }
    if (videoChanged)
        post([uid, videoMuted](rtc::IRtcEngineEventHandler *h) { h->onUserMuteVideo(uid, videoMuted); });
    if (audioChanged)
        post([uid, audioMuted](rtc::IRtcEngineEventHandler *h) { h->onUserMuteAudio(uid, audioMuted); });
}

void RtcEngineImpl::peerLeft(rtc::uid_t uid, rtc::USER_OFFLINE_REASON_TYPE reason)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Unknown users cause no event. This covers a repeated goodbye and one that arrives after
        // leaveChannel() has cleared the map.
        if (!m_remotes.erase(uid))
            return;
    }
    post([uid, reason](rtc::IRtcEngineEventHandler *h) { h->onUserOffline(uid, reason); });
}

void RtcEngineImpl::peerFrame(rtc::uid_t uid, int width, int height, std::vector<uint8_t> &&i420)
{
    // The exact size is required, as fromCompact() reads the planes without checking: a 4x2 frame
    // must have 12 bytes.
    if (width <= 0 || height <= 0 || i420.size() != size_t(width) * height * 3 / 2)
        return;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_remotes.find(uid);
        // A frame alone does not make a user known; a heartbeat has to come first. Frames that
        // arrive while the user is muted are dropped.
        if (it == m_remotes.end() || it->second.videoMuted)
            return;
        RemoteUser &u = it->second;
        u.width = width;
        u.height = height;
        // Only the latest frame is kept: one that the render loop has not shown yet is
        // overwritten. The sequence number tells that loop that there is something new.
        u.frame = std::move(i420);
        ++u.frameSeq;
        first = !u.firstFrameReported;
        u.firstFrameReported = true;
    }
    if (first) {
        const int elapsed = elapsedMs();
        post([uid, width, height, elapsed](rtc::IRtcEngineEventHandler *h) {
            h->onFirstRemoteVideoDecoded(uid, width, height, elapsed);
        });
    }
}

// ---- scripted network ----

void RtcEngineImpl::scriptRemoteJoined(rtc::uid_t uid, bool withVideo)
{
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_connected || m_remotes.count(uid))
            return;
        RemoteUser u;
        u.scripted = true;
        u.video = withVideo;
        // Set in advance, because the first-frame event is posted below and not by peerFrame().
        u.firstFrameReported = withVideo;
        m_remotes[uid] = u;
        frameSizeOf(width, height);
    }
    const int elapsed = elapsedMs();
    post([uid, elapsed](rtc::IRtcEngineEventHandler *h) { h->onUserJoined(uid, elapsed); });
    if (withVideo) {
        // Comes 100 ms after the join event, and the elapsed time it reports is raised by the same
        // amount.
        post([uid, width, height, elapsed](rtc::IRtcEngineEventHandler *h) {
            h->onFirstRemoteVideoDecoded(uid, width, height, elapsed + 100);
        }, 100);
    }
}

// The event is sent even if the flag does not change. For a loopback peer the next heartbeat puts
// its own flag back.
void RtcEngineImpl::scriptRemoteMuteVideo(rtc::uid_t uid, bool muted)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_remotes.find(uid);
        if (it == m_remotes.end())
            return;
        it->second.videoMuted = muted;
    }
    post([uid, muted](rtc::IRtcEngineEventHandler *h) { h->onUserMuteVideo(uid, muted); });
}

// Shares the path of real peers, so it also works for a loopback user and does nothing for an
// unknown uid.
void RtcEngineImpl::scriptRemoteOffline(rtc::uid_t uid, rtc::USER_OFFLINE_REASON_TYPE reason)
{
    peerLeft(uid, reason);
}

void RtcEngineImpl::scriptConnectionLost()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_connected)
            return;
        // Only the connection flag falls: m_joined, the users and the loopback stay. Sending and
        // rendering pause and heartbeats are ignored until scriptConnectionBack().
        m_connected = false;
    }
    post([](rtc::IRtcEngineEventHandler *h) {
        h->onConnectionStateChanged(rtc::CONNECTION_STATE_RECONNECTING, rtc::CONNECTION_CHANGED_INTERRUPTED);
    });
}

void RtcEngineImpl::scriptConnectionBack()
{
    std::string channel;
    rtc::uid_t uid = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_joined || m_connected)
            return;
        // m_joinedAt is not touched, so the call duration runs on through the interruption.
        m_connected = true;
        channel = m_channel;
        uid = m_uid;
    }
    const int elapsed = elapsedMs();
    post([channel, uid, elapsed](rtc::IRtcEngineEventHandler *h) {
        h->onConnectionStateChanged(rtc::CONNECTION_STATE_CONNECTED, rtc::CONNECTION_CHANGED_JOIN_SUCCESS);
        h->onRejoinChannelSuccess(channel.c_str(), uid, elapsed);
    });
}

// True from the accepted joinChannel() call on, before the connection is up.
bool RtcEngineImpl::isJoined()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_joined;
}

// m_channel keeps its text after leaving, so m_joined decides whether it is returned.
std::string RtcEngineImpl::channel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_joined ? m_channel : std::string();
}

bool RtcEngineImpl::captureRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoEnabled && m_capture;
}

// Looks at m_joined and not at m_connected, so it stays true during an interruption, when
// captureLoop() holds its frames back.
bool RtcEngineImpl::sendingVideo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_joined && !videoMutedLocked();
}

bool RtcEngineImpl::mixingPlaying()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Called for its side effect: it clears m_mixing if the last round has ended since the
    // previous query.
    mixingPositionLocked(Clock::now());
    return m_mixing && !m_mixingPaused;
}

// Position within the current round; 0 when nothing is playing.
int RtcEngineImpl::mixingPositionMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(mixingPositionLocked(Clock::now()));
}

} // namespace sim
} // namespace agora

// The caller owns the engine and ends it with release(), which deletes it. Until initialize()
// succeeds no threads run, and joining or asking for interfaces is refused.
agora::rtc::IRtcEngine *createAgoraRtcEngine()
{
    agora::sim::logCall("createAgoraRtcEngine");
    return new agora::sim::RtcEngineImpl;
}
