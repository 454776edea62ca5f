/*
 * Holds the simulated machine and room state in one lazily created World, and supplies the call
 * log and solid-colour test pictures. The World constructor runs resetMachine(), so defaults exist
 * from the first instance() call. logCall() takes a lock of its own instead of World's mutex, so
 * it works whether or not the caller holds that one.
 */
#include "world.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "objects.h"

namespace talsim {

// A null pointer leaves kind at Null, so the log shows JSON null and stays distinct from an empty
// string.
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
    const char *path = std::getenv("TAL_SIM_CALL_LOG");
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

    // The line is complete before the lock is taken; holding it over open, write and close keeps
    // lines from several threads whole.
    std::lock_guard<std::mutex> lock(logMutex);
    if (FILE *f = std::fopen(path, "a")) {
        std::fwrite(buffer.GetString(), 1, buffer.GetSize(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

void PaddedFrame::fill(int w, int h, int cy, int cu, int cv)
{
    width = w;
    height = h;
    // A width of 320 gives line sizes of 352 and 176, that is 32 and 16 bytes of padding.
    yStride = w + 32;
    uvStride = w / 2 + 16;
    // The planes are first filled with the complement, then the visible part of each row is
    // overwritten: cy 40 leaves 215 in the padding.
    y.assign(size_t(yStride) * h, uint8_t(255 - cy));
    u.assign(size_t(uvStride) * (h / 2), uint8_t(255 - cu));
    v.assign(size_t(uvStride) * (h / 2), uint8_t(255 - cv));
    for (int r = 0; r < h; ++r)
        std::memset(&y[size_t(r) * yStride], cy, size_t(w));
    for (int r = 0; r < h / 2; ++r) {
        std::memset(&u[size_t(r) * uvStride], cu, size_t(w / 2));
        std::memset(&v[size_t(r) * uvStride], cv, size_t(w / 2));
    }
}

TalMediaSdk::MediaFrame PaddedFrame::frame(int format, int kind)
{
    TalMediaSdk::MediaFrame f;
    f.format = format;
    f.kind = kind;
    f.width = width;
    f.height = height;
    // The frame points into this object's vectors, so it is valid until the next fill() or the end
    // of the PaddedFrame.
    f.data[0] = y.data();
    f.data[1] = u.data();
    f.data[2] = v.data();
    f.linesize[0] = yStride;
    f.linesize[1] = uvStride;
    f.linesize[2] = uvStride;
    f.timestampMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count();
    return f;
}

World &World::instance()
{
    // Never destroyed: objects released by other static destructors at exit still find it.
    static World *world = new World;
    return *world;
}

World::World()
{
    resetMachine();
}

void World::resetMachine()
{
    // The mutex is recursive, so a caller that already holds it can reset. Set-up data, live
    // objects and the callback pointer are left as they are.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    microphones = { { "tal-mic-0", "Built-in Microphone", false }, { "tal-mic-1", "USB Headset Microphone", true } };
    speakers = { { "tal-speaker-0", "Built-in Speakers", false }, { "tal-speaker-1", "USB Headset Speakers", true } };
    cameras = { { "tal-camera-0", "Integrated Camera", false }, { "tal-camera-1", "USB Camera", true } };
    failingCameraQueries.clear();
    // Needs the speaker list assigned above; index 1 is the entry marked as default.
    currentSpeaker = speakers[1].id;
    speakerVolume = 60;
    speakerMuted = false;
    microphoneVolume = 80;
    microphoneLevel = 0;
    captureY = captureU = captureV = 128;
    videoSend = audioSend = videoRecv = audioRecv = 0;
    quality = 0;
    joinResult = TalMediaSdk::ROOM_OK;
    joinDelayMs = 100;
    remotes.clear();
}

RoomImpl *World::joinedRoom()
{
    for (RoomImpl *room : rooms) {
        if (room->isJoined())
            return room;
    }
    return nullptr;
}

} // namespace talsim
