#pragma once

// The process-wide machine and network the simulated SDK objects live in, the call
// log and the padded test frames.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "talsimulation.h"
#include "worker.h"

namespace talsim {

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
    LogArg(unsigned value) : kind(Integer), integer(value) {}
    LogArg(bool value) : kind(Boolean), integer(value ? 1 : 0) {}
    LogArg(double value) : kind(Real), real(value) {}
    LogArg(const void *pointer) : kind(pointer ? Boolean : Null), integer(pointer ? 1 : 0) {}
};

void logCall(const char *call, const std::vector<LogArg> &args = {});

// A padded I420 picture of one colour; the bytes past each line's width carry the
// opposite colour, so a reader ignoring the line sizes shows stripes.
struct PaddedFrame
{
    int width = 0;
    int height = 0;
    int yStride = 0;
    int uvStride = 0;
    std::vector<uint8_t> y, u, v;

    void fill(int w, int h, int cy, int cu, int cv);
    TalMediaSdk::MediaFrame frame(int format, int kind);
};

class CaptureImpl;
class RoomImpl;
class PlayerImpl;

struct RemoteUser
{
    std::string streamId;   // empty while not publishing
    int y = 0, u = 128, v = 128;
    int width = 320;
    int height = 240;
    int level = 0;
};

struct World
{
    static World &instance();

    std::recursive_mutex mutex;

    bool initialized = false;
    std::string appId;
    std::string logFolder;
    std::string confId;
    std::string userId;
    bool agc = true;
    std::unique_ptr<Worker> deviceWorker;
    std::atomic<TalMediaSdk::ITalDeviceStateCallback *> deviceCallback{ nullptr };

    std::vector<Device> microphones, speakers, cameras;
    std::set<int> failingCameraQueries;
    std::string currentSpeaker;
    int speakerVolume = 60;
    bool speakerMuted = false;
    int microphoneVolume = 80;
    int microphoneLevel = 0;
    int captureY = 128, captureU = 128, captureV = 128;
    float videoSend = 0, audioSend = 0, videoRecv = 0, audioRecv = 0;
    unsigned quality = 0;

    TalMediaSdk::RoomErrorCode joinResult = TalMediaSdk::ROOM_OK;
    int joinDelayMs = 100;
    std::map<std::string, RemoteUser> remotes;   // users in the room, by user id

    std::set<CaptureImpl *> captures;
    std::set<RoomImpl *> rooms;
    std::set<PlayerImpl *> players;
    int nextOverlayHandle = 1;

    void resetMachine();
    RoomImpl *joinedRoom();   // under mutex

private:
    World();
};

} // namespace talsim
