// The core of libPoMi_ShowModule: object registry, settings, scenes, channels,
// outputs, signals, log and the module loader.

#include "obs.h"
#include "showmodule_module.h"
#include "showmodulesimulation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

using namespace showmodule;

// ---------------------------------------------------------------------------------
// Settings objects

namespace {
// One setting. The type tells which of the three value fields counts; the other two keep their
// defaults and are not read.
struct Value
{
    enum Type { String, Int, Bool } type = String;
    std::string s;
    long long i = 0;
    bool b = false;
};
} // namespace

// Reference-counted settings object, created with one reference. The lock guards the map of
// values; the two callbacks are stored beside the map, so they do not show up in the JSON text and
// are copied separately when settings are merged.
struct obs_data
{
    std::atomic<int> refs{1};
    std::mutex lock;
    std::map<std::string, Value> values;
    ffmpeg_play_callback_t playCallback = nullptr;
    ffmpeg_audio_frame_callback_t audioFrameCallback = nullptr;
};

namespace {
// Counts sources (a scene counts through its source), encoders, services and outputs. Settings
// objects and scene items are not included. Creation and final release must stay paired, or
// liveObjects() no longer returns to zero.
std::atomic<int> g_liveObjects{0};

// Works byte by byte and passes UTF-8 sequences through unchanged. The loop variable is unsigned
// because a signed char above 0x7f would be negative and would wrongly fall into the control
// character branch.
std::string escapeJson(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}
} // namespace

std::string showmodule::jsonString(const std::string &text)
{
    return "\"" + escapeJson(text) + "\"";
}

// Writes the values as one flat JSON object in the sorted order of the map, so equal settings give
// equal text. A url "a" and a loop flag set to true give {"loop":true,"url":"a"}; a null object
// gives {}.
std::string showmodule::dataToJson(obs_data_t *data)
{
    if (!data)
        return "{}";
    std::lock_guard<std::mutex> guard(data->lock);
    std::string out = "{";
    bool first = true;
    for (const auto &entry : data->values) {
        if (!first)
            out += ",";
        first = false;
        out += jsonString(entry.first) + ":";
        switch (entry.second.type) {
        case Value::String: out += jsonString(entry.second.s); break;
        case Value::Int: out += std::to_string(entry.second.i); break;
        case Value::Bool: out += entry.second.b ? "true" : "false"; break;
        }
    }
    out += "}";
    return out;
}

extern "C" {

// Never returns null: a request for zero bytes is raised to one, and running out of memory ends
// the process. Callers can therefore use the result without a check.
void *bmalloc(size_t size)
{
    void *p = malloc(size ? size : 1);
    if (!p)
        abort();
    return p;
}

void bfree(void *ptr)
{
    free(ptr);
}

obs_data_t *obs_data_create(void)
{
    return new obs_data;
}

void obs_data_addref(obs_data_t *data)
{
    if (data)
        data->refs++;
}

// The thread that takes the count to zero deletes the object. Whoever got the object from a
// function that adds a reference, such as obs_source_get_settings, has to end with this call.
void obs_data_release(obs_data_t *data)
{
    if (data && --data->refs == 0)
        delete data;
}

// A null value erases the name instead of storing an empty text, so the getters then return their
// defaults. Setting a name replaces its former value together with its type.
void obs_data_set_string(obs_data_t *data, const char *name, const char *val)
{
    if (!data || !name)
        return;
    std::lock_guard<std::mutex> guard(data->lock);
    if (!val) {
        data->values.erase(name);
        return;
    }
    Value v;
    v.type = Value::String;
    v.s = val;
    data->values[name] = v;
}

void obs_data_set_int(obs_data_t *data, const char *name, long long val)
{
    if (!data || !name)
        return;
    std::lock_guard<std::mutex> guard(data->lock);
    Value v;
    v.type = Value::Int;
    v.i = val;
    data->values[name] = v;
}

void obs_data_set_bool(obs_data_t *data, const char *name, bool val)
{
    if (!data || !name)
        return;
    std::lock_guard<std::mutex> guard(data->lock);
    Value v;
    v.type = Value::Bool;
    v.b = val;
    data->values[name] = v;
}

// Returns an empty text when the name is missing or holds another type; an integer 5 is not
// converted to "5". The pointer leads into the stored value, so it is good only until that name is
// set again or erased, or the object is freed. Copy the text to keep it longer.
const char *obs_data_get_string(obs_data_t *data, const char *name)
{
    if (!data || !name)
        return "";
    std::lock_guard<std::mutex> guard(data->lock);
    auto it = data->values.find(name);
    if (it == data->values.end() || it->second.type != Value::String)
        return "";
    return it->second.s.c_str();
}

// A missing name and a value of another type both give 0, so a caller cannot tell them from a
// stored 0.
long long obs_data_get_int(obs_data_t *data, const char *name)
{
    if (!data || !name)
        return 0;
    std::lock_guard<std::mutex> guard(data->lock);
    auto it = data->values.find(name);
    return it == data->values.end() || it->second.type != Value::Int ? 0 : it->second.i;
}

bool obs_data_get_bool(obs_data_t *data, const char *name)
{
    if (!data || !name)
        return false;
    std::lock_guard<std::mutex> guard(data->lock);
    auto it = data->values.find(name);
    return it != data->values.end() && it->second.type == Value::Bool && it->second.b;
}

// Passing null clears the callback on this object, but a later merge from it will not clear the
// callback of the target, because mergeData copies only callbacks that are set.
void obs_data_set_ffmpeg_play_callback(obs_data_t *data, ffmpeg_play_callback_t callback)
{
    if (data)
        data->playCallback = callback;
}

void obs_data_set_ffmpeg_audio_frame_callback(obs_data_t *data, ffmpeg_audio_frame_callback_t callback)
{
    if (data)
        data->audioFrameCallback = callback;
}

} // extern "C"

// Applies the values (and callbacks) of src onto dst.
static void mergeData(obs_data_t *dst, obs_data_t *src)
{
    // Merging an object into itself would change nothing, so it is left at once.
    if (!dst || !src || dst == src)
        return;
    // The source values are copied first so that the two locks are never held together. Two
    // threads merging the same pair in opposite directions would otherwise each wait for the lock
    // the other one holds.
    std::map<std::string, Value> values;
    {
        std::lock_guard<std::mutex> guard(src->lock);
        values = src->values;
    }
    std::lock_guard<std::mutex> guard(dst->lock);
    // Names missing from the source stay as they are: {a:1, b:2} merged with {b:3, c:4} gives
    // {a:1, b:3, c:4}. A merge can therefore add or replace a setting but not remove one.
    for (const auto &entry : values)
        dst->values[entry.first] = entry.second;
    if (src->playCallback)
        dst->playCallback = src->playCallback;
    if (src->audioFrameCallback)
        dst->audioFrameCallback = src->audioFrameCallback;
}

// Lets plug-in code read the callback without knowing the layout of the settings object. Null
// means that none was set, or that there is no object.
ffmpeg_play_callback_t showmodule::dataPlayCallback(obs_data_t *data)
{
    return data ? data->playCallback : nullptr;
}

ffmpeg_audio_frame_callback_t showmodule::dataAudioFrameCallback(obs_data_t *data)
{
    return data ? data->audioFrameCallback : nullptr;
}

// ---------------------------------------------------------------------------------
// Log

namespace {
// Recursive, so that a log handler may itself call blog on the same thread without blocking. It
// guards the handler and its parameter as a pair.
std::recursive_mutex g_logLock;
log_handler_t g_logHandler = nullptr;
void *g_logParam = nullptr;
} // namespace

extern "C" {

void base_set_log_handler(log_handler_t handler, void *param)
{
    // Taken while a message is handed over: once this returns, the previous handler
    // and its parameter are no longer in use by any thread.
    std::lock_guard<std::recursive_mutex> guard(g_logLock);
    g_logHandler = handler;
    g_logParam = param;
}

// The handler gets the format and the argument list, not a finished text, and must use the list
// before it returns. Without a handler, warnings and more severe messages go to stderr and the
// rest are dropped. Some callers hold the core lock here, so a handler must not wait for another
// thread that needs the core.
void blog(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    {
        std::lock_guard<std::recursive_mutex> guard(g_logLock);
        if (g_logHandler) {
            g_logHandler(level, format, args, g_logParam);
        } else if (level <= LOG_WARNING) {
            vfprintf(stderr, format, args);
            fputc('\n', stderr);
        }
    }
    va_end(args);
}

} // extern "C"

// ---------------------------------------------------------------------------------
// Signals

struct calldata
{
    std::map<std::string, long long> ints;
};

// List of callbacks for the signals of one output, called in the order they were connected. The
// lock is recursive because a callback may connect or disconnect while emitSignal holds it.
struct signal_handler
{
    std::recursive_mutex lock;
    // Signal name, function and data pointer together identify a connection. The data pointer is
    // passed back untouched and is not owned.
    struct Slot
    {
        std::string signal;
        signal_callback_t callback;
        void *data;
    };
    std::vector<Slot> slots;
};

extern "C" {

// Duplicates are not filtered: the same three values connected twice are called twice per signal
// and need two disconnects.
void signal_handler_connect(signal_handler_t *handler, const char *signal, signal_callback_t callback, void *data)
{
    if (!handler || !signal || !callback)
        return;
    std::lock_guard<std::recursive_mutex> guard(handler->lock);
    handler->slots.push_back({signal, callback, data});
}

// Behaves exactly like signal_handler_connect and takes no reference on anything, so the caller
// still has to keep the handler alive.
void signal_handler_connect_ref(signal_handler_t *handler, const char *signal, signal_callback_t callback,
                                void *data)
{
    signal_handler_connect(handler, signal, callback, data);
}

void signal_handler_disconnect(signal_handler_t *handler, const char *signal, signal_callback_t callback,
                               void *data)
{
    if (!handler || !signal)
        return;
    std::lock_guard<std::recursive_mutex> guard(handler->lock);
    // Removes the first matching connection and stops, since erasing makes the iterator unusable.
    // On another thread, the lock makes this call wait until a running emission has ended, after
    // which the data pointer is no longer used by this connection.
    for (auto it = handler->slots.begin(); it != handler->slots.end(); ++it) {
        if (it->signal == signal && it->callback == callback && it->data == data) {
            handler->slots.erase(it);
            return;
        }
    }
}

// Returns false when the signal carries no argument of that name, and then leaves the output
// untouched.
bool calldata_get_data(const calldata_t *data, const char *name, void *out, size_t size)
{
    if (!data || !name || !out)
        return false;
    auto it = data->ints.find(name);
    if (it == data->ints.end())
        return false;
    const long long value = it->second;
    // Copies the leading bytes of the number, which on a little-endian machine are the low ones.
    // An int of 4 bytes reading -5 gets FB FF FF FF, again -5. Output wider than 8 bytes is filled
    // up with zeros, not sign-extended.
    memset(out, 0, size);
    memcpy(out, &value, size < sizeof value ? size : sizeof value);
    return true;
}

} // extern "C"

static void emitSignal(signal_handler *handler, const char *signal, calldata *cd)
{
    // Held while the callbacks run, which is what lets a disconnect on another thread wait for
    // them. A callback must therefore not wait for a thread that is connecting or disconnecting on
    // the same output.
    std::lock_guard<std::recursive_mutex> guard(handler->lock);
    // The loop runs over a copy because a callback may change the list. Such a change shows at the
    // next emission: a slot disconnected by an earlier callback is still called this time.
    const std::vector<signal_handler::Slot> slots = handler->slots;
    for (const auto &slot : slots)
        if (slot.signal == signal)
            slot.callback(slot.data, cd);
}

// ---------------------------------------------------------------------------------
// Core state

struct obs_source
{
    std::atomic<int> refs{1};
    std::string id;
    std::string name;
    bool isPrivate = false;
    bool removed = false;
    std::atomic<bool> muted{false};
    obs_data_t *settings = nullptr;
    std::unique_ptr<SourceImpl> impl;
    obs_scene_t *scene = nullptr; // for scene sources
};

// Places one source in one scene. The scene's list holds the first reference and an enumeration
// adds its own for a while. The item holds a reference on its source; both parent and source
// become null once it is taken out, which marks an item that is still referenced but no longer in
// use.
struct obs_scene_item
{
    std::atomic<int> refs{1};
    obs_scene_t *parent = nullptr;
    obs_source_t *source = nullptr;
    bool visible = true;
    bool selected = false;
    obs_transform_info info{};
};

// Has no reference count of its own: the source it points to counts for both, and the two objects
// point at each other and are freed together. The lock guards the list of items.
struct obs_scene
{
    obs_source_t *source = nullptr;
    std::mutex lock;
    std::vector<obs_sceneitem_t *> items; // bottom first
};

// The kind is fixed at creation as either video or audio, and only the matching bound pointer can
// be set. Those pointers are borrowed from the core; a null one keeps an output from starting.
struct obs_encoder
{
    std::atomic<int> refs{1};
    std::string id;
    std::string name;
    bool video = true;
    size_t mixer = 0;
    obs_data_t *settings = nullptr;
    video_t *boundVideo = nullptr;
    audio_t *boundAudio = nullptr;
};

struct obs_service
{
    std::atomic<int> refs{1};
    std::string id;
    std::string name;
    obs_data_t *settings = nullptr;
};

// Holds one reference on each encoder and on the service attached to it. The lock guards those
// three pointers and is not recursive, so it must be free whenever the instance may ask for its
// settings. The signal handler is a member and ends with the output.
struct obs_output
{
    std::atomic<int> refs{1};
    std::string id;
    std::string name;
    std::mutex lock;
    obs_data_t *settings = nullptr;
    signal_handler handler;
    std::unique_ptr<OutputImpl> impl;
    obs_encoder_t *videoEncoder = nullptr;
    obs_encoder_t *audioEncoder = nullptr;
    obs_service_t *service = nullptr;
    uint32_t delaySec = 0;
    uint32_t delayFlags = 0;
    int retries = 0;
    int retrySec = 0;
};

// The flag keeps a kind that has no device list apart from one whose list is empty at the moment:
// the first gives no property, the second gives a property with a count of 0.
struct obs_properties
{
    std::vector<std::string> deviceIds;
    bool hasDeviceList = false;
};

struct obs_property
{
    size_t count = 0;
};

// Stands for the video side without holding any state. Encoders use nothing but its address, as
// the sign that they are bound.
struct video_output
{
    int dummy = 0;
};
struct audio_output
{
    int dummy = 0;
};

namespace {
// State shared by the whole process, guarded by one recursive lock so that an exported function
// may call another while holding it. Plug-in instances are created and destroyed outside this
// lock, because their threads may need it.
struct Core
{
    std::recursive_mutex lock;
    bool started = false;
    int startupCount = 0;
    // Changed outside the lock on purpose: a second caller has to be counted while it is still
    // waiting for the lock, or overlapping calls would go unnoticed.
    std::atomic<int> startupsRunning{0};
    bool overlapping = false;
    int moduleLoadDelayMs = 0;
    std::vector<std::pair<std::string, std::string>> modulePaths;
    std::vector<std::string> dataPaths;
    std::vector<std::string> loadedModules;
    // Full paths of the modules that loaded, so that a further call to obs_load_all_modules does
    // not load them a second time.
    std::set<std::string> loadedFiles;
    std::vector<SourceKind> sourceKinds;
    std::vector<OutputKind> outputKinds;
    std::map<std::string, bool> encoderKinds;
    std::set<std::string> serviceKinds;
    bool audioReset = false;
    obs_audio_info audio{};
    bool videoReset = false;
    obs_video_info video{};
    std::string graphicsName;
    std::string graphicsFile;
    // The list holds no references. A source takes itself out when it is removed or finally
    // released, so the pointers in it stay usable under the lock.
    std::vector<obs_source_t *> sources; // public, not removed
    // Unlike the list of sources, each occupied channel holds a reference and keeps its source
    // alive.
    obs_source_t *channels[MAX_CHANNELS] = {};
    std::vector<std::string> audioDevices{"default", "builtin_mic"};
    video_output videoOutput;
    audio_output audioOutput;
};

Core &core()
{
    static Core *c = new Core; // lives until exit, used by threads of plug-ins
    return *c;
}

// Call with the core lock held. The result points into a vector that may move when another kind is
// registered, so it must not be used after the lock is given up; callers copy out what they need.
const SourceKind *findSourceKind(const std::string &id)
{
    for (const auto &kind : core().sourceKinds)
        if (kind.id == id)
            return &kind;
    return nullptr;
}

std::string applicationDir()
{
    char buf[PATH_MAX];
    // readlink does not terminate the text, so one byte is kept back for the zero written below.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    std::string path(buf);
    // /opt/app/bin/show gives /opt/app/bin. For a program directly under the root the result is
    // empty, and adding a slash and a file name still makes a valid path.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The text to look for must not be empty, since an empty text matches at every position and the
// loop would not end.
std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Continues behind the inserted text, so a replacement that contains the searched text is
        // not replaced again.
        pos += to.size();
    }
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------
// Registration

void showmodule::registerSourceKind(const SourceKind &kind)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    if (!findSourceKind(kind.id))
        core().sourceKinds.push_back(kind);
}

void showmodule::registerOutputKind(const OutputKind &kind)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    for (const auto &k : core().outputKinds)
        if (k.id == kind.id)
            return;
    core().outputKinds.push_back(kind);
}

// Here the last registration wins: the id is stored with its video flag, which createEncoder
// compares with the kind of encoder being asked for.
void showmodule::registerEncoderKind(const std::string &id, bool video)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    core().encoderKinds[id] = video;
}

void showmodule::registerServiceKind(const std::string &id)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    core().serviceKinds.insert(id);
}

// ---------------------------------------------------------------------------------
// Start-up, modules, video and audio

extern "C" {

// Returns true for the first call only. Later calls are counted and logged but leave the core as
// it is, and nearly all objects can be created only after this has succeeded.
bool obs_startup(const char *locale, const char *module_config_path, profiler_name_store_t *store)
{
    (void)locale;
    (void)module_config_path;
    (void)store;
    // The increment yields the former value, so anything above 0 means that another startup or
    // module load is still running. The flag is never taken back.
    if (core().startupsRunning++ > 0)
        core().overlapping = true;
    bool result = false;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        core().startupCount++;
        if (core().started) {
            blog(LOG_WARNING, "Tried to call obs_startup more than once");
        } else {
            core().started = true;
            result = true;
        }
    }
    core().startupsRunning--;
    return result;
}

void obs_add_module_path(const char *bin, const char *data)
{
    if (!bin || !data)
        return;
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    core().modulePaths.emplace_back(bin, data);
}

void obs_add_data_path(const char *path)
{
    if (!path)
        return;
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    core().dataPaths.emplace_back(path);
}

// Searches each added path for shared objects and calls their load function, in which they
// register their kinds. A path that cannot be opened is skipped. A module that fails is not
// recorded, so the next call tries it again.
void obs_load_all_modules(void)
{
    if (core().startupsRunning++ > 0)
        core().overlapping = true;
    if (core().moduleLoadDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(core().moduleLoadDelayMs));
    std::vector<std::pair<std::string, std::string>> paths;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        // Works on a copy so that the lock is free while foreign code is loaded and run.
        paths = core().modulePaths;
    }
    for (const auto &path : paths) {
        DIR *dir = opendir(path.first.c_str());
        if (!dir)
            continue;
        std::vector<std::string> files;
        while (dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Asks for more than three characters, so a file named just ".so" is not taken for a
            // module with an empty name.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
                files.push_back(name);
        }
        closedir(dir);
        // readdir gives no fixed order. Sorting makes the load order repeatable, which matters
        // because the first module to register a source or output id keeps it.
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            const std::string full = path.first + "/" + file;
            {
                std::lock_guard<std::recursive_mutex> guard(core().lock);
                if (core().loadedFiles.count(full))
                    continue;
            }
            // Resolving all symbols now turns a missing one into a load failure here instead of a
            // crash later. Local scope keeps the equally named load functions of the modules
            // apart.
            void *handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                blog(LOG_WARNING, "Module '%s' not loaded: %s", full.c_str(), dlerror());
                continue;
            }
            auto load = reinterpret_cast<bool (*)()>(dlsym(handle, "obs_module_load"));
            if (!load || !load()) {
                blog(LOG_WARNING, "Module '%s' has no usable load function", full.c_str());
                dlclose(handle);
                continue;
            }
            // "capture.so" gives the module name "capture", and a data path "/data/%module%" then
            // becomes "/data/capture". The handle of a loaded module is left open, since the
            // registered factories are code inside it.
            const std::string moduleName = file.substr(0, file.size() - 3);
            const std::string data = replaceAll(path.second, "%module%", moduleName);
            std::lock_guard<std::recursive_mutex> guard(core().lock);
            core().loadedFiles.insert(full);
            core().loadedModules.push_back(full + " data=" + data);
            blog(LOG_INFO, "Loaded module '%s'", moduleName.c_str());
        }
    }
    core().startupsRunning--;
}

// Needs a started core, a sample rate other than 0 and a known speaker layout. On failure the
// former settings stay in force.
bool obs_reset_audio(const struct obs_audio_info *oai)
{
    if (!oai || oai->samples_per_sec == 0 || oai->speakers == SPEAKERS_UNKNOWN)
        return false;
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    if (!core().started)
        return false;
    core().audio = *oai;
    core().audioReset = true;
    return true;
}

// Checks the values, then loads the graphics module and has it accept the base size before
// anything is stored. A failed call therefore leaves the former video settings in place. The
// return code tells bad parameters, a missing module and other failures apart.
int obs_reset_video(struct obs_video_info *ovi)
{
    if (!ovi || !ovi->graphics_module || ovi->fps_num == 0 || ovi->fps_den == 0 || ovi->base_width == 0
        || ovi->base_height == 0 || ovi->output_width == 0 || ovi->output_height == 0)
        return OBS_VIDEO_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    if (!core().started)
        return OBS_VIDEO_FAIL;
    const std::string module = ovi->graphics_module;
    // The name is joined to the application folder, so a slash is refused to keep the lookup
    // inside that folder.
    if (module.find('/') != std::string::npos)
        return OBS_VIDEO_INVALID_PARAM;
    const std::string file = applicationDir() + "/" + module;
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        blog(LOG_ERROR, "Failed to load graphics module '%s'", module.c_str());
        return OBS_VIDEO_MODULE_NOT_FOUND;
    }
    auto create = reinterpret_cast<int (*)(uint32_t, uint32_t)>(dlsym(handle, "gs_device_create"));
    if (!create || create(ovi->base_width, ovi->base_height) != 0) {
        blog(LOG_ERROR, "Graphics module '%s' could not create a device", module.c_str());
        dlclose(handle);
        return OBS_VIDEO_FAIL;
    }
    core().video = *ovi;
    // The stored settings must point at the core's own copy of the name, as the caller's text may
    // be gone after the call. The copy is therefore made before its address is taken. Results of
    // obs_get_video_info share this pointer, so it holds only until the next successful reset.
    core().graphicsName = module;
    core().video.graphics_module = core().graphicsName.c_str();
    core().graphicsFile = file;
    core().videoReset = true;
    return OBS_VIDEO_SUCCESS;
}

bool obs_get_video_info(struct obs_video_info *ovi)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    if (!ovi || !core().videoReset)
        return false;
    *ovi = core().video;
    return true;
}

// Null until a video reset has succeeded. The object belongs to the core and lives until the
// process ends, so callers neither count nor free it.
video_t *obs_get_video(void)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    return core().videoReset ? &core().videoOutput : nullptr;
}

audio_t *obs_get_audio(void)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    return core().audioReset ? &core().audioOutput : nullptr;
}

// ---------------------------------------------------------------------------------
// Properties

obs_properties_t *obs_get_source_properties(const char *id)
{
    if (!id)
        return nullptr;
    std::function<std::vector<std::string>()> list;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        const SourceKind *kind = findSourceKind(id);
        if (!kind)
            return nullptr;
        // Only the function is copied under the lock. The listing itself runs outside it, because
        // it is plug-in code that may take long or call back into the core.
        list = kind->deviceIds;
    }
    auto *props = new obs_properties;
    if (list) {
        props->hasDeviceList = true;
        props->deviceIds = list();
    }
    return props;
}

obs_property_t *obs_properties_get(obs_properties_t *props, const char *name)
{
    if (!props || !name || std::strcmp(name, "device_id") != 0 || !props->hasDeviceList)
        return nullptr;
    // One property per thread, so callers have nothing to free. The next successful call on the
    // same thread overwrites it, so read the count before asking again.
    static thread_local obs_property property;
    property.count = props->deviceIds.size();
    return &property;
}

size_t obs_property_list_item_count(obs_property_t *p)
{
    return p ? p->count : 0;
}

void obs_properties_destroy(obs_properties_t *props)
{
    delete props;
}

} // extern "C"

// ---------------------------------------------------------------------------------
// Sources

static obs_source_t *createSource(const char *id, const char *name, obs_data_t *settings, bool isPrivate)
{
    if (!id || !name)
        return nullptr;
    std::function<SourceImpl *(obs_source_t *, obs_data_t *)> factory;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        if (!core().started)
            return nullptr;
        // "scene" is built in and needs no registered kind. Its factory stays empty and the source
        // gets no instance.
        if (std::strcmp(id, "scene") != 0) {
            const SourceKind *kind = findSourceKind(id);
            if (!kind) {
                blog(LOG_WARNING, "Source kind '%s' not found", id);
                return nullptr;
            }
            factory = kind->create;
        }
    }
    auto *source = new obs_source;
    g_liveObjects++;
    source->id = id;
    source->name = name;
    source->isPrivate = isPrivate;
    source->settings = obs_data_create();
    // Settings are merged before the factory runs, so the instance starts with its real values.
    // They are copied, so the caller keeps its own object and may change it freely.
    mergeData(source->settings, settings);
    if (factory)
        source->impl.reset(factory(source, source->settings));
    if (!isPrivate) {
        // A public source enters the registry last, when its instance exists, so a lookup by name
        // cannot find a half-built one. Private sources are left out and cannot be found by name.
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        core().sources.push_back(source);
    }
    return source;
}

static void destroySource(obs_source_t *source)
{
    // Goes first because those threads may still be using the source and its settings.
    source->impl.reset(); // stops the instance's threads
    obs_data_release(source->settings);
    delete source;
    g_liveObjects--;
}

static void removeItemsOf(obs_source_t *source);

extern "C" {

obs_source_t *obs_source_create(const char *id, const char *name, obs_data_t *settings, obs_data_t *hotkey_data)
{
    (void)hotkey_data;
    return createSource(id, name, settings, false);
}

obs_source_t *obs_source_create_private(const char *id, const char *name, obs_data_t *settings)
{
    return createSource(id, name, settings, true);
}

void obs_source_addref(obs_source_t *source)
{
    if (source)
        source->refs++;
}

// Gives up one reference and, with the last one, takes the source out of the registry, empties its
// scene if it has one and destroys it. The instance is stopped on the calling thread, so the call
// can take a while.
void obs_source_release(obs_source_t *source)
{
    if (!source)
        return;
    // The result of the decrement is kept, since reading the counter again could show a change
    // made by another thread.
    const int left = --source->refs;
    if (left > 0)
        return;
    if (left < 0) {
        blog(LOG_ERROR, "Source '%s' released once too often", source->name.c_str());
        abort();
    }
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        auto &list = core().sources;
        list.erase(std::remove(list.begin(), list.end(), source), list.end());
    }
    if (source->scene) {
        obs_scene_t *scene = source->scene;
        std::vector<obs_sceneitem_t *> items;
        {
            std::lock_guard<std::mutex> guard(scene->lock);
            // The list is emptied under the lock but the sources are released after it. Such a
            // release may destroy a nested scene and run through this function again.
            items.swap(scene->items);
        }
        for (obs_sceneitem_t *item : items) {
            // An item may still be held by a running enumeration. The null pointers tell that code
            // to pass over it, and whoever drops the last reference deletes it.
            item->parent = nullptr;
            obs_source_release(item->source);
            item->source = nullptr;
            if (--item->refs == 0)
                delete item;
        }
        delete scene;
    }
    destroySource(source);
}

// Takes the source out of the registry, out of the listed scenes and out of the channels, but does
// not give up the caller's own reference. With references from the caller, one item and one
// channel the count is 3 before and 1 afterwards.
void obs_source_remove(obs_source_t *source)
{
    if (!source) {
        blog(LOG_DEBUG, "obs_source_remove: Null source");
        return;
    }
    // Keeps the source alive to the end of this function, as dropping the item and channel
    // references below could otherwise destroy it halfway.
    obs_source_addref(source);
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        if (!source->removed) {
            source->removed = true;
            auto &list = core().sources;
            list.erase(std::remove(list.begin(), list.end(), source), list.end());
        }
    }
    removeItemsOf(source);
    for (uint32_t ch = 0; ch < MAX_CHANNELS; ++ch) {
        obs_source_t *current = obs_get_output_source(ch);
        if (current == source)
            obs_set_output_source(ch, nullptr);
        obs_source_release(current);
    }
    obs_source_release(source);
}

const char *obs_source_get_name(const obs_source_t *source)
{
    return source ? source->name.c_str() : nullptr;
}

const char *obs_source_get_id(const obs_source_t *source)
{
    return source ? source->id.c_str() : nullptr;
}

// New values are laid over the existing ones, and the instance gets the complete merged settings,
// not just the changes.
void obs_source_update(obs_source_t *source, obs_data_t *settings)
{
    if (!source)
        return;
    mergeData(source->settings, settings);
    if (source->impl)
        source->impl->update(source->settings);
}

// Returns the live object, not a copy, with a reference added that the caller must release.
obs_data_t *obs_source_get_settings(const obs_source_t *source)
{
    if (!source)
        return nullptr;
    obs_data_addref(source->settings);
    return source->settings;
}

// Names need not be unique; the oldest registered match is returned. The reference is added while
// the lock is held, before another thread can take the source out of the list, and the caller must
// release it.
obs_source_t *obs_get_source_by_name(const char *name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    for (obs_source_t *source : core().sources) {
        if (source->name == name) {
            obs_source_addref(source);
            return source;
        }
    }
    return nullptr;
}

void obs_enum_sources(bool (*enum_proc)(void *, obs_source_t *), void *param)
{
    if (!enum_proc)
        return;
    // References are collected under the lock and the callback runs without it, so the callback
    // may create, remove or release sources. A source removed by an earlier callback is still
    // visited.
    std::vector<obs_source_t *> list;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        for (obs_source_t *source : core().sources) {
            if (source->scene)
                continue; // scenes are listed apart
            obs_source_addref(source);
            list.push_back(source);
        }
    }
    size_t i = 0;
    for (; i < list.size(); ++i) {
        const bool more = enum_proc(param, list[i]);
        obs_source_release(list[i]);
        if (!more)
            break;
    }
    // Releases the sources that were not visited. If the callback stops at index 1 of 5, 0 and 1
    // are already released and this goes on with 2, 3 and 4. After a full run the index is past
    // the end and nothing is left to do.
    for (++i; i < list.size(); ++i)
        obs_source_release(list[i]);
}

// The index counts transitions only: with kinds filter, fade, input, cut, where fade and cut are
// transitions, index 1 is cut. False marks the end. The id points into the registry, so copy it if
// more kinds may be registered.
bool obs_enum_transition_types(size_t idx, const char **id)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    size_t n = 0;
    for (const auto &kind : core().sourceKinds) {
        if (kind.type != SourceKind::Transition)
            continue;
        if (n++ == idx) {
            if (id)
                *id = kind.id.c_str();
            return true;
        }
    }
    return false;
}

bool obs_is_source_configurable(const char *id)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    const SourceKind *kind = id ? findSourceKind(id) : nullptr;
    return kind && kind->configurable;
}

const char *obs_source_get_display_name(const char *id)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    const SourceKind *kind = id ? findSourceKind(id) : nullptr;
    return kind ? kind->displayName.c_str() : nullptr;
}

// Hands the samples straight to the instance. The muted flag is not looked at here.
void obs_source_output_audio(obs_source_t *source, const struct obs_source_audio *audio)
{
    if (source && audio && source->impl)
        source->impl->audio(audio);
}

void obs_source_set_muted(obs_source_t *source, bool muted)
{
    if (source)
        source->muted = muted;
}

bool obs_source_muted(const obs_source_t *source)
{
    return source && source->muted;
}

void obs_source_yuv_frame(obs_source_t *source, const struct obs_source_frame *frame)
{
    if (source && frame && source->impl)
        source->impl->frame(frame);
}

void obs_source_seek(obs_source_t *source, int pos)
{
    if (source && source->impl)
        source->impl->seek(pos);
}

void obs_source_pause(obs_source_t *source, bool pause)
{
    if (source && source->impl)
        source->impl->pause(pause);
}

void obs_source_set_volume_vlc_ffmpeg(obs_source_t *source, int volume)
{
    if (source && source->impl)
        source->impl->setVolume(volume);
}

// ---------------------------------------------------------------------------------
// Output channels

void obs_set_output_source(uint32_t channel, obs_source_t *source)
{
    if (channel >= MAX_CHANNELS)
        return;
    obs_source_t *previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        previous = core().channels[channel];
        // The new reference is taken before the old one is given up, so setting a channel to the
        // source it already holds cannot destroy it in between. A null source clears the channel.
        obs_source_addref(source);
        core().channels[channel] = source;
    }
    // Released outside the lock because this may destroy the source and wait for its threads,
    // which could themselves be waiting for the core.
    obs_source_release(previous);
}

// The caller has to release the result. An empty or unknown channel gives null, which
// obs_source_release accepts.
obs_source_t *obs_get_output_source(uint32_t channel)
{
    if (channel >= MAX_CHANNELS)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    obs_source_t *source = core().channels[channel];
    obs_source_addref(source);
    return source;
}

// ---------------------------------------------------------------------------------
// Scenes

obs_scene_t *obs_scene_create(const char *name)
{
    obs_source_t *source = createSource("scene", name, nullptr, false);
    if (!source)
        return nullptr;
    auto *scene = new obs_scene;
    scene->source = source;
    source->scene = scene;
    return scene;
}

void obs_scene_addref(obs_scene_t *scene)
{
    if (scene)
        obs_source_addref(scene->source);
}

void obs_scene_release(obs_scene_t *scene)
{
    if (scene)
        obs_source_release(scene->source);
}

// Adds no reference, unlike the getters for names and channels: the result must not be released
// and lives as long as the scene.
obs_source_t *obs_scene_get_source(const obs_scene_t *scene)
{
    return scene ? scene->source : nullptr;
}

// Puts the source on top of the scene. The returned item belongs to the scene and carries no
// reference for the caller. A scene is refused as an item of itself, since it would then hold a
// reference on itself and never be freed.
obs_sceneitem_t *obs_scene_add(obs_scene_t *scene, obs_source_t *source)
{
    if (!scene || !source || source->scene == scene)
        return nullptr;
    auto *item = new obs_scene_item;
    item->parent = scene;
    obs_source_addref(source);
    item->source = source;
    std::lock_guard<std::mutex> guard(scene->lock);
    scene->items.push_back(item);
    return item;
}

void obs_scene_enum_items(obs_scene_t *scene, bool (*callback)(obs_scene_t *, obs_sceneitem_t *, void *),
                          void *param)
{
    if (!scene || !callback)
        return;
    std::vector<obs_sceneitem_t *> items;
    {
        std::lock_guard<std::mutex> guard(scene->lock);
        items = scene->items;
        // The extra references keep the items in memory while the callback, which runs without the
        // lock, removes some of them.
        for (obs_sceneitem_t *item : items)
            item->refs++;
    }
    bool more = true;
    for (obs_sceneitem_t *item : items) {
        // A null source marks an item that was removed after the copy was made. After the callback
        // asks to stop, the loop still runs on to drop the remaining references.
        if (more && item->source)
            more = callback(scene, item, param);
        if (--item->refs == 0)
            delete item;
    }
}

void obs_sceneitem_remove(obs_sceneitem_t *item)
{
    // A null parent means that the item was taken out before, so a repeated call on an item that
    // is still referenced does nothing.
    if (!item || !item->parent)
        return;
    obs_scene_t *scene = item->parent;
    {
        std::lock_guard<std::mutex> guard(scene->lock);
        auto &items = scene->items;
        auto it = std::find(items.begin(), items.end(), item);
        if (it == items.end())
            return;
        items.erase(it);
    }
    item->parent = nullptr;
    obs_source_t *source = item->source;
    item->source = nullptr;
    // Both links are cleared and the scene lock is free before the source is released, because
    // this may be its last reference and destroy it.
    obs_source_release(source);
    if (--item->refs == 0)
        delete item;
}

obs_source_t *obs_sceneitem_get_source(const obs_sceneitem_t *item)
{
    return item ? item->source : nullptr;
}

void obs_sceneitem_set_visible(obs_sceneitem_t *item, bool visible)
{
    if (item)
        item->visible = visible;
}

bool obs_sceneitem_visible(const obs_sceneitem_t *item)
{
    return item && item->visible;
}

// Works on a list whose first entry is the bottom one, so moving up means a higher index.
void obs_sceneitem_set_order(obs_sceneitem_t *item, enum obs_order_movement movement)
{
    if (!item || !item->parent)
        return;
    obs_scene_t *scene = item->parent;
    std::lock_guard<std::mutex> guard(scene->lock);
    auto &items = scene->items;
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end())
        return;
    const size_t index = size_t(it - items.begin());
    items.erase(it);
    // The item is already out of the list, so targets refer to the shortened one. Moving A up in
    // [A, B, C] leaves [B, C], and target 1 gives [B, A, C]. Moving C up is limited to 2, the new
    // size, and keeps it on top.
    size_t target = index;
    switch (movement) {
    case OBS_ORDER_MOVE_UP: target = std::min(index + 1, items.size()); break;
    case OBS_ORDER_MOVE_DOWN: target = index > 0 ? index - 1 : 0; break;
    case OBS_ORDER_MOVE_TOP: target = items.size(); break;
    case OBS_ORDER_MOVE_BOTTOM: target = 0; break;
    }
    items.insert(items.begin() + long(target), item);
}

void obs_sceneitem_select(obs_sceneitem_t *item, bool select)
{
    if (item)
        item->selected = select;
}

bool obs_sceneitem_selected(const obs_sceneitem_t *item)
{
    return item && item->selected;
}

void obs_sceneitem_set_info(obs_sceneitem_t *item, const struct obs_transform_info *info)
{
    if (item && info)
        item->info = *info;
}

void obs_sceneitem_get_info(const obs_sceneitem_t *item, struct obs_transform_info *info)
{
    if (item && info)
        *info = item->info;
}

} // extern "C"

// Removes the items showing this source from the scenes in the registry. The scenes are referenced
// first, so the core lock can be dropped before a scene lock is taken.
static void removeItemsOf(obs_source_t *source)
{
    std::vector<obs_source_t *> scenes;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        for (obs_source_t *s : core().sources)
            if (s->scene) {
                obs_source_addref(s);
                scenes.push_back(s);
            }
    }
    for (obs_source_t *s : scenes) {
        // Matches are gathered first and removed afterwards, because obs_sceneitem_remove takes
        // the same non-recursive scene lock and changes the list being walked.
        std::vector<obs_sceneitem_t *> doomed;
        {
            std::lock_guard<std::mutex> guard(s->scene->lock);
            for (obs_sceneitem_t *item : s->scene->items)
                if (item->source == source)
                    doomed.push_back(item);
        }
        for (obs_sceneitem_t *item : doomed)
            obs_sceneitem_remove(item);
        obs_source_release(s);
    }
}

// ---------------------------------------------------------------------------------
// Encoders, services, outputs

extern "C" {

// Shared by video and audio encoders. Returns null before startup, for an unknown id and for an id
// registered as the other sort, so an audio id cannot yield a video encoder.
static obs_encoder_t *createEncoder(const char *id, const char *name, obs_data_t *settings, bool video,
                                    size_t mixer)
{
    if (!id || !name)
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        auto it = core().encoderKinds.find(id);
        if (!core().started || it == core().encoderKinds.end() || it->second != video)
            return nullptr;
    }
    auto *encoder = new obs_encoder;
    g_liveObjects++;
    encoder->id = id;
    encoder->name = name;
    encoder->video = video;
    encoder->mixer = mixer;
    encoder->settings = obs_data_create();
    mergeData(encoder->settings, settings);
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    return encoder;
}

namespace {
std::mutex g_encodersLock;
// Lets encoderSettings() find encoders by name. The list holds no references; an encoder is taken
// out before it is freed.
std::vector<obs_encoder_t *> g_encoders;
} // namespace

obs_encoder_t *obs_video_encoder_create(const char *id, const char *name, obs_data_t *settings,
                                        obs_data_t *hotkey_data)
{
    (void)hotkey_data;
    obs_encoder_t *e = createEncoder(id, name, settings, true, 0);
    if (e) {
        std::lock_guard<std::mutex> guard(g_encodersLock);
        g_encoders.push_back(e);
    }
    return e;
}

obs_encoder_t *obs_audio_encoder_create(const char *id, const char *name, obs_data_t *settings, size_t mixer_idx,
                                        obs_data_t *hotkey_data)
{
    (void)hotkey_data;
    obs_encoder_t *e = createEncoder(id, name, settings, false, mixer_idx);
    if (e) {
        std::lock_guard<std::mutex> guard(g_encodersLock);
        g_encoders.push_back(e);
    }
    return e;
}

static void addrefEncoder(obs_encoder_t *encoder)
{
    if (encoder)
        encoder->refs++;
}

void obs_encoder_release(obs_encoder_t *encoder)
{
    if (!encoder || --encoder->refs > 0)
        return;
    {
        std::lock_guard<std::mutex> guard(g_encodersLock);
        g_encoders.erase(std::remove(g_encoders.begin(), g_encoders.end(), encoder), g_encoders.end());
    }
    obs_data_release(encoder->settings);
    delete encoder;
    g_liveObjects--;
}

void obs_encoder_update(obs_encoder_t *encoder, obs_data_t *settings)
{
    if (encoder)
        mergeData(encoder->settings, settings);
}

obs_data_t *obs_encoder_get_settings(const obs_encoder_t *encoder)
{
    if (!encoder)
        return nullptr;
    obs_data_addref(encoder->settings);
    return encoder->settings;
}

// Ignored for an audio encoder. The pointer is only remembered, and obs_output_start checks that
// it is there.
void obs_encoder_set_video(obs_encoder_t *encoder, video_t *video)
{
    if (encoder && encoder->video)
        encoder->boundVideo = video;
}

void obs_encoder_set_audio(obs_encoder_t *encoder, audio_t *audio)
{
    if (encoder && !encoder->video)
        encoder->boundAudio = audio;
}

obs_service_t *obs_service_create(const char *id, const char *name, obs_data_t *settings, obs_data_t *hotkey_data)
{
    (void)hotkey_data;
    if (!id || !name)
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        if (!core().started || !core().serviceKinds.count(id))
            return nullptr;
    }
    auto *service = new obs_service;
    g_liveObjects++;
    service->id = id;
    service->name = name;
    service->settings = obs_data_create();
    mergeData(service->settings, settings);
    return service;
}

static void addrefService(obs_service_t *service)
{
    if (service)
        service->refs++;
}

void obs_service_release(obs_service_t *service)
{
    if (!service || --service->refs > 0)
        return;
    obs_data_release(service->settings);
    delete service;
    g_liveObjects--;
}

void obs_service_update(obs_service_t *service, obs_data_t *settings)
{
    if (service)
        mergeData(service->settings, settings);
}

void obs_service_apply_encoder_settings(obs_service_t *service, obs_data_t *video_encoder_settings,
                                        obs_data_t *audio_encoder_settings)
{
    // A custom server accepts whatever the encoders are set to.
    (void)service;
    (void)video_encoder_settings;
    (void)audio_encoder_settings;
}

obs_output_t *obs_output_create(const char *id, const char *name, obs_data_t *settings, obs_data_t *hotkey_data)
{
    (void)hotkey_data;
    if (!id || !name)
        return nullptr;
    std::function<OutputImpl *(obs_output_t *)> factory;
    {
        std::lock_guard<std::recursive_mutex> guard(core().lock);
        if (!core().started)
            return nullptr;
        for (const auto &kind : core().outputKinds)
            if (kind.id == id)
                factory = kind.create;
    }
    if (!factory)
        return nullptr;
    auto *output = new obs_output;
    g_liveObjects++;
    output->id = id;
    output->name = name;
    output->settings = obs_data_create();
    mergeData(output->settings, settings);
    // The instance is made last, so its factory already finds the id, name and settings of the
    // output filled in.
    output->impl.reset(factory(output));
    return output;
}

void obs_output_release(obs_output_t *output)
{
    if (!output || --output->refs > 0)
        return;
    // Must come before the releases below, as the running instance may still ask for the settings
    // of the encoders and the service.
    output->impl.reset(); // stops and joins the output's thread
    obs_encoder_release(output->videoEncoder);
    obs_encoder_release(output->audioEncoder);
    obs_service_release(output->service);
    obs_data_release(output->settings);
    delete output;
    g_liveObjects--;
}

signal_handler_t *obs_output_get_signal_handler(const obs_output_t *output)
{
    return output ? const_cast<signal_handler *>(&output->handler) : nullptr;
}

// A null encoder detaches the current one, and an audio encoder is ignored. The output takes its
// own reference, so the caller may release the encoder right after this.
void obs_output_set_video_encoder(obs_output_t *output, obs_encoder_t *encoder)
{
    if (!output || (encoder && !encoder->video))
        return;
    std::lock_guard<std::mutex> guard(output->lock);
    // Added before the old one is released, so that attaching the same encoder again cannot free
    // it.
    addrefEncoder(encoder);
    obs_encoder_release(output->videoEncoder);
    output->videoEncoder = encoder;
}

// Only index 0 is accepted, so an output has a single audio track. Otherwise it follows the same
// rules as the video encoder.
void obs_output_set_audio_encoder(obs_output_t *output, obs_encoder_t *encoder, size_t idx)
{
    if (!output || idx != 0 || (encoder && encoder->video))
        return;
    std::lock_guard<std::mutex> guard(output->lock);
    addrefEncoder(encoder);
    obs_encoder_release(output->audioEncoder);
    output->audioEncoder = encoder;
}

void obs_output_set_service(obs_output_t *output, obs_service_t *service)
{
    if (!output)
        return;
    std::lock_guard<std::mutex> guard(output->lock);
    addrefService(service);
    obs_service_release(output->service);
    output->service = service;
}

void obs_output_set_delay(obs_output_t *output, uint32_t delay_sec, uint32_t flags)
{
    if (!output)
        return;
    output->delaySec = delay_sec;
    output->delayFlags = flags;
}

void obs_output_set_reconnect_settings(obs_output_t *output, int retry_count, int retry_sec)
{
    if (!output)
        return;
    output->retries = retry_count;
    output->retrySec = retry_sec;
}

void obs_output_update(obs_output_t *output, obs_data_t *settings)
{
    if (output)
        mergeData(output->settings, settings);
}

// Needs a video and an audio encoder, both bound, and returns false if the output is already
// running. Attaching a service is not required here.
bool obs_output_start(obs_output_t *output)
{
    if (!output || !output->impl)
        return false;
    {
        // Confined to this block because the instance may ask for its encoder or service settings
        // while starting, and those functions take the same non-recursive lock.
        std::lock_guard<std::mutex> guard(output->lock);
        if (!output->videoEncoder || !output->audioEncoder || !output->videoEncoder->boundVideo
            || !output->audioEncoder->boundAudio) {
            blog(LOG_WARNING, "Output '%s' has no bound encoders", output->name.c_str());
            return false;
        }
    }
    if (output->impl->active())
        return false;
    return output->impl->start();
}

void obs_output_force_stop(obs_output_t *output)
{
    if (output && output->impl)
        output->impl->stop();
}

bool obs_output_active(const obs_output_t *output)
{
    return output && output->impl && output->impl->active();
}

} // extern "C"

obs_data_t *showmodule::outputSettings(obs_output_t *output)
{
    obs_data_addref(output->settings);
    return output->settings;
}

// Null when no service is attached. Otherwise the reference is added under the lock, so the
// settings stay alive even if the service is replaced meanwhile; the caller must release them.
obs_data_t *showmodule::outputServiceSettings(obs_output_t *output)
{
    std::lock_guard<std::mutex> guard(output->lock);
    if (!output->service)
        return nullptr;
    obs_data_addref(output->service->settings);
    return output->service->settings;
}

obs_data_t *showmodule::outputEncoderSettings(obs_output_t *output, bool video)
{
    std::lock_guard<std::mutex> guard(output->lock);
    obs_encoder_t *encoder = video ? output->videoEncoder : output->audioEncoder;
    if (!encoder)
        return nullptr;
    obs_data_addref(encoder->settings);
    return encoder->settings;
}

void showmodule::outputRetrySettings(obs_output_t *output, int *retries, int *retrySec)
{
    *retries = output->retries;
    *retrySec = output->retrySec;
}

// Runs the connected callbacks on the calling thread and returns when they are done. Without a
// code the argument is left out, and calldata_get_data then returns false for "code" rather than
// giving 0.
void showmodule::outputSignal(obs_output_t *output, const char *signal, bool hasCode, long long code)
{
    calldata cd;
    if (hasCode)
        cd.ints["code"] = code;
    emitSignal(&output->handler, signal, &cd);
}

// ---------------------------------------------------------------------------------
// Test hooks

namespace showmodule {
namespace sim {

int startupCount()
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    return core().startupCount;
}

bool overlappingStartup()
{
    return core().overlapping;
}

std::vector<std::string> modulePaths()
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    std::vector<std::string> out;
    for (const auto &p : core().modulePaths)
        out.push_back(p.first + "|" + p.second);
    return out;
}

// Returned by value, so the caller gets a snapshot that later additions do not change.
std::vector<std::string> dataPaths()
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    return core().dataPaths;
}

std::vector<std::string> loadedModules()
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    return core().loadedModules;
}

std::string graphicsModule()
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    return core().graphicsFile;
}

bool audioInfo(obs_audio_info *info)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    if (!core().audioReset || !info)
        return false;
    *info = core().audio;
    return true;
}

void setModuleLoadDelayMs(int delayMs)
{
    core().moduleLoadDelayMs = delayMs;
}

void setAudioDevices(const std::vector<std::string> &ids)
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    core().audioDevices = ids;
}

std::vector<std::string> audioDevices()
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    return core().audioDevices;
}

// Gives an empty text when no registered source has the name, which includes private and removed
// sources.
std::string describeSource(const std::string &name)
{
    obs_source_t *source = obs_get_source_by_name(name.c_str());
    if (!source)
        return std::string();
    std::string out = "{\"id\":" + jsonString(source->id) + ",\"name\":" + jsonString(source->name)
                      + ",\"removed\":" + (source->removed ? "true" : "false")
                      + ",\"muted\":" + (source->muted ? "true" : "false")
                      + ",\"settings\":" + dataToJson(source->settings);
    // The instance supplies bare members without braces, such as "pos":5, because they are
    // inserted into the object being built.
    const std::string extra = source->impl ? source->impl->describe() : std::string();
    if (!extra.empty())
        out += "," + extra;
    out += "}";
    obs_source_release(source);
    return out;
}

std::vector<std::string> sourceNames()
{
    std::lock_guard<std::recursive_mutex> guard(core().lock);
    std::vector<std::string> out;
    for (obs_source_t *source : core().sources)
        out.push_back(source->name);
    return out;
}

// An empty channel gives an empty text. The name is copied before the reference is released, as
// that release may free the source.
std::string channelSource(uint32_t channel)
{
    obs_source_t *source = obs_get_output_source(channel);
    const std::string name = source ? source->name : std::string();
    obs_source_release(source);
    return name;
}

// Lists the items from bottom to top. An empty text means that there is no such scene, while a
// scene without items gives [].
std::string describeScene(const std::string &sceneName)
{
    obs_source_t *source = obs_get_source_by_name(sceneName.c_str());
    if (!source || !source->scene) {
        obs_source_release(source);
        return std::string();
    }
    std::ostringstream out;
    out << "[";
    {
        std::lock_guard<std::mutex> guard(source->scene->lock);
        bool first = true;
        for (obs_sceneitem_t *item : source->scene->items) {
            if (!first)
                out << ",";
            first = false;
            const obs_transform_info &i = item->info;
            out << "{\"source\":" << jsonString(item->source ? item->source->name : std::string())
                << ",\"visible\":" << (item->visible ? "true" : "false")
                << ",\"selected\":" << (item->selected ? "true" : "false") << ",\"pos\":[" << i.pos.x << ","
                << i.pos.y << "],\"rot\":" << i.rot << ",\"scale\":[" << i.scale.x << "," << i.scale.y
                << "],\"alignment\":" << i.alignment << ",\"boundsType\":" << int(i.bounds_type)
                << ",\"boundsAlignment\":" << i.bounds_alignment << ",\"bounds\":[" << i.bounds.x << ","
                << i.bounds.y << "]}";
        }
    }
    out << "]";
    obs_source_release(source);
    return out.str();
}

// Returns the settings of the first living encoder with that name, or an empty text once it has
// been released.
std::string encoderSettings(const std::string &name)
{
    std::lock_guard<std::mutex> guard(g_encodersLock);
    for (obs_encoder_t *encoder : g_encoders)
        if (encoder->name == name)
            return dataToJson(encoder->settings);
    return std::string();
}

// Back to 0 when each counted object has lost its last reference; a higher number means that a
// reference is still held somewhere.
int liveObjects()
{
    return g_liveObjects;
}

} // namespace sim
} // namespace showmodule
