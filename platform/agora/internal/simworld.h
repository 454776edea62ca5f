#pragma once

// The process-wide machine the simulated engines run on: devices and their
// volumes, scripted results, the list of live engines and the call log.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "agorasimulation.h"

namespace agora {
namespace sim {

class RtcEngineImpl;

// One argument of a logged call.
struct LogArg
{
    enum Kind { Null, String, Integer, Boolean, Real } kind = Null;
    std::string text;
    long long integer = 0;
    double real = 0;

    LogArg() = default;
    LogArg(const char *value);
    LogArg(const std::string &value) : kind(String), text(value) {}
    LogArg(int value) : kind(Integer), integer(value) {}
    LogArg(unsigned int value) : kind(Integer), integer(value) {}
    LogArg(long long value) : kind(Integer), integer(value) {}
    LogArg(bool value) : kind(Boolean), integer(value ? 1 : 0) {}
    LogArg(double value) : kind(Real), real(value) {}
};

void logCall(const char *call, const std::vector<LogArg> &args = {});

struct World
{
    static World &instance();

    std::recursive_mutex mutex;

    // Scripted results.
    int initializeResult = 0;
    int joinChannelResult = 0;
    std::map<std::string, int> parameterResults;
    std::set<int> unavailableInterfaces;
    int joinDelayMs = 150;
    int txQuality = 1;
    int rxQuality = 1;
    int lastmileQuality = 1;

    // Devices.
    std::vector<Device> playbackDevices;
    std::vector<Device> recordingDevices;
    std::vector<Device> videoDevices;
    std::string currentPlayback;
    std::string currentRecording;
    std::string currentVideo;
    int playbackVolume = 0;
    int recordingVolume = 0;
    bool playbackMute = false;
    bool recordingMute = false;
    int microphoneLevel = -1;

    // Camera content.
    bool solidCapture = false;
    int captureY = 0;
    int captureU = 0;
    int captureV = 0;

    // Engines.
    std::set<RtcEngineImpl *> engines;
    int createdEngines = 0;

    void resetMachine();
    int parameterResult(const std::string &key);

private:
    World();
};

} // namespace sim
} // namespace agora
