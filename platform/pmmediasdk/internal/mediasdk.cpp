/*
 * Feeds simulated SDK events to registered listeners. Each raise function wraps its event in a
 * lambda and queues it on the singleton's dispatcher, whose thread later runs it for the listeners
 * registered at that moment. The raise functions return before delivery, so arguments are captured
 * by value.
 */
#include "pmmediasdk.h"
#include "pmsdksimulation.h"

#include "dispatcher.h"

namespace pomi {

class PmMediaSdkPrivate
{
public:
    PmMediaSdkPrivate() : listeners(dispatcher) {}
    // Joins the callback thread before the members go: listeners is destroyed first, and a call
    // still running would iterate over it.
    ~PmMediaSdkPrivate() { dispatcher.stop(); }

    template <typename F>
    static void post(F f)
    {
        PmMediaSdkPrivate *p = PmMediaSdk::getInstance()->d;
        p->dispatcher.post([p, f] { p->listeners.each(f); });
    }

    // Must stay declared ahead of listeners, which keeps a reference to it.
    Dispatcher dispatcher;
    ListenerList<PmMediaListener> listeners;
};

PmMediaSdk::PmMediaSdk()
    : d(new PmMediaSdkPrivate)
{
}

PmMediaSdk::~PmMediaSdk()
{
    delete d;
}

PmMediaSdk *PmMediaSdk::getInstance()
{
    static PmMediaSdk instance;
    return &instance;
}

void PmMediaSdk::addMediaListener(PmMediaListener *listener) { d->listeners.add(listener); }
void PmMediaSdk::removeMediaListener(PmMediaListener *listener) { d->listeners.remove(listener); }
// Queued events are dropped, but listeners stay registered and the next post starts a new thread.
void PmMediaSdk::release() { d->dispatcher.stop(); }

namespace sim {

void raiseMediaAlarmLog(int level, int errorCode, const std::string &log)
{
    PmMediaSdkPrivate::post([=](PmMediaListener *l) { l->mediaAlarmLog(level, errorCode, log); });
}

void raiseMediaSdkLog(int level, const std::string &message)
{
    PmMediaSdkPrivate::post([=](PmMediaListener *l) { l->mediaSdkLog(level, message); });
}

void raiseMediaLog(int level, const std::string &file, int line, const std::string &function,
                   const std::string &message)
{
    PmMediaSdkPrivate::post([=](PmMediaListener *l) { l->mediaLog(level, file, line, function, message); });
}

void raiseOtherMediaCallbacks()
{
    // One posted call carries the whole sequence, so a listener receives all these callbacks in
    // order before the next listener gets its first.
    PmMediaSdkPrivate::post([](PmMediaListener *l) {
        static const uint8_t frame[16] = {};
        l->onStreamCreate("s1");
        l->onStreamDestory("s1");
        l->onStreamResult("s1", 0);
        l->onStreamAll({ "s1", "s2" });
        l->onYuvData("s1", frame, 4, 2);
        l->mediaDisconnect("s1");
        l->mediaConnect("s1");
        l->mediaLocalPcm(frame, sizeof frame, 1, 16000);
        l->mediaRemotePcm(frame, sizeof frame, 1, 16000);
        l->mediaBandwidth(1000, 2000);
        l->mediaStatus(1);
        l->mediaRemoteVolumeLevel("s1", 50);
        l->mediaInfo("info");
        l->mediaError(3, "error");
        l->mediaSpeedFinished(2);
        l->mediaDeviceChanged(0);
        l->mediaUseDeviceChanged(1, "dev");
        l->mediaAudioDefaultChanged(1);
        l->networkChanged(2);
        l->audioDeviceError(5);
    });
}

} // namespace sim
} // namespace pomi
