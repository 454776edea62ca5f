/*
 * Lets code receive media events: it derives from the listener, overrides the callbacks it needs
 * and registers the object with the shared instance returned by getInstance. Registration takes a
 * plain pointer, so the object must stay alive until removeMediaListener has returned. Callbacks
 * about a single stream carry its id, since one listener hears about all of them. The work is done
 * behind a private implementation pointer, and release ends delivery by joining the callback
 * thread.
 */
#pragma once

// The in-house media SDK's event side: listeners called on the media SDK's own
// callback thread, one at a time. Removing a listener waits for a callback running
// into it.

#include <cstdint>
#include <string>
#include <vector>

#include "pmmediasdk_export.h"

namespace pomi {

// Each callback has an empty default body, so a listener overrides just what it uses. The casts to
// void keep unused parameters from raising warnings.
class PmMediaListener
{
public:
    virtual ~PmMediaListener() {}
    virtual void onStreamCreate(const std::string &streamId) { (void)streamId; }
    virtual void onStreamDestory(const std::string &streamId) { (void)streamId; }
    virtual void onStreamResult(const std::string &streamId, int result) { (void)streamId; (void)result; }
    virtual void onStreamAll(const std::vector<std::string> &streamIds) { (void)streamIds; }
    // The frame comes as a bare pointer without a byte count, so a receiver has to work out the
    // extent from width and height.
    virtual void onYuvData(const std::string &streamId, const uint8_t *data, int width, int height)
    { (void)streamId; (void)data; (void)width; (void)height; }
    virtual void mediaDisconnect(const std::string &streamId) { (void)streamId; }
    virtual void mediaConnect(const std::string &streamId) { (void)streamId; }
    virtual void mediaLocalPcm(const uint8_t *data, int size, int channels, int sampleRate)
    { (void)data; (void)size; (void)channels; (void)sampleRate; }
    virtual void mediaRemotePcm(const uint8_t *data, int size, int channels, int sampleRate)
    { (void)data; (void)size; (void)channels; (void)sampleRate; }
    virtual void mediaBandwidth(long sendBandwidth, long receiveBandwidth) { (void)sendBandwidth; (void)receiveBandwidth; }
    virtual void mediaAlarmLog(int level, int errorCode, const std::string &log) { (void)level; (void)errorCode; (void)log; }
    virtual void mediaStatus(int status) { (void)status; }
    virtual void mediaRemoteVolumeLevel(const std::string &streamId, int level) { (void)streamId; (void)level; }
    virtual void mediaLog(int level, const std::string &file, int line, const std::string &function,
                          const std::string &message)
    { (void)level; (void)file; (void)line; (void)function; (void)message; }
    virtual void mediaInfo(const std::string &info) { (void)info; }
    virtual void mediaError(int code, const std::string &error) { (void)code; (void)error; }
    virtual void mediaSdkLog(int level, const std::string &message) { (void)level; (void)message; }
    virtual void mediaSpeedFinished(int quality) { (void)quality; }
    virtual void mediaDeviceChanged(int deviceType) { (void)deviceType; }
    virtual void mediaUseDeviceChanged(int deviceType, const std::string &deviceId) { (void)deviceType; (void)deviceId; }
    virtual void mediaAudioDefaultChanged(int deviceType) { (void)deviceType; }
    virtual void networkChanged(int state) { (void)state; }
    virtual void audioDeviceError(int code) { (void)code; }
};

class PmMediaSdkPrivate;

// Constructor and destructor are private and copying is deleted, so callers can neither create,
// copy nor delete an instance themselves.
class PMMEDIASDK_EXPORT PmMediaSdk
{
public:
    static PmMediaSdk *getInstance();

    void addMediaListener(PmMediaListener *listener);
    void removeMediaListener(PmMediaListener *listener);

    // Joins the callback thread before it returns.
    void release();

private:
    friend class PmMediaSdkPrivate;
    PmMediaSdk();
    ~PmMediaSdk();
    PmMediaSdk(const PmMediaSdk &) = delete;
    PmMediaSdk &operator=(const PmMediaSdk &) = delete;

    // Implementation state, kept out of the header so that it can change without recompiling the
    // users of this class.
    PmMediaSdkPrivate *d;
};

} // namespace pomi
