/*
 * Holds the state of the simulated machine and writes the call log. One World is created on first
 * use and starts from the same defaults that resetMachine() restores later, so a reset machine
 * equals a fresh one apart from its engine records. Logging is independent of the World: it has
 * its own lock and is active only while an environment variable names a file.
 */
#include "simworld.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace agora {
namespace sim {

// A null pointer leaves the kind at Null and is logged as JSON null, which keeps it distinct from
// an empty string.
LogArg::LogArg(const char *value)
{
    if (value) {
        kind = String;
        text = value;
    }
}

void logCall(const char *call, const std::vector<LogArg> &args)
{
    static std::mutex logMutex;
    // Read on each call, so logging can be switched on or off while the process runs.
    const char *path = std::getenv("AGORA_SIM_CALL_LOG");
    if (!path || !*path)
        return;

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("t");
    writer.Int64(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count());
    writer.Key("call");
    writer.String(call);
    writer.Key("args");
    writer.StartArray();
    for (const LogArg &a : args) {
        switch (a.kind) {
        case LogArg::Null: writer.Null(); break;
        case LogArg::String: writer.String(a.text.c_str(), rapidjson::SizeType(a.text.size())); break;
        case LogArg::Integer: writer.Int64(a.integer); break;
        case LogArg::Boolean: writer.Bool(a.integer != 0); break;
        case LogArg::Real: writer.Double(a.real); break;
        }
    }
    writer.EndArray();
    writer.EndObject();

    // The JSON text is built before locking; the lock covers only the file write, so that lines
    // from different threads do not mix.
    std::lock_guard<std::mutex> lock(logMutex);
    if (FILE *f = std::fopen(path, "a")) {
        std::fwrite(buffer.GetString(), 1, buffer.GetSize(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

World &World::instance()
{
    static World world;
    return world;
}

World::World()
{
    resetMachine();
}

// Leaves engines and createdEngines alone, since engines may be live during a reset. The lists
// must be filled before front() picks the current devices.
void World::resetMachine()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    initializeResult = 0;
    joinChannelResult = 0;
    parameterResults.clear();
    unavailableInterfaces.clear();
    joinDelayMs = 150;
    txQuality = 1;
    rxQuality = 1;
    lastmileQuality = 1;
    playbackDevices = { { "sim-speaker-0", "Built-in Speakers" }, { "sim-speaker-1", "USB Headset Speakers" } };
    recordingDevices = { { "sim-mic-0", "Built-in Microphone" }, { "sim-mic-1", "USB Headset Microphone" } };
    videoDevices = { { "sim-camera-0", "Integrated Camera" }, { "sim-camera-1", "USB Camera" } };
    currentPlayback = playbackDevices.front().id;
    currentRecording = recordingDevices.front().id;
    currentVideo = videoDevices.front().id;
    playbackVolume = 128;
    recordingVolume = 200;
    playbackMute = false;
    recordingMute = false;
    microphoneLevel = -1;
    solidCapture = false;
    captureY = captureU = captureV = 0;
}

int World::parameterResult(const std::string &key)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // find() instead of operator[], so that asking for an unknown key does not add it.
    auto it = parameterResults.find(key);
    return it == parameterResults.end() ? 0 : it->second;
}

} // namespace sim
} // namespace agora
