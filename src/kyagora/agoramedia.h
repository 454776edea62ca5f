#pragma once

#include <QString>

#include "kyagora_export.h"

namespace agora {
namespace rtc {
class IRtcEngine;
}
}

class AgoraMediaEventHandler;
class AgoraVideoFrameObserver;
class AgoraMixingManager;

// The process's one engine with the objects it calls back and the mixing manager.
// Used on the GUI thread only.
class KYAGORA_EXPORT AgoraMedia
{
public:
    static AgoraMedia *instance();

    // Starts the engine unless it runs; true when it runs afterwards.
    bool initAgoraSDK();
    // Stops and releases everything owned here; safe when nothing runs.
    void releaseAgoraSDK();

    // The application id of the service's project: setting group "agora", key "appId".
    static QString applicationId();
    // The video profile number for a "live"/"cameraResolution" value, -1 for none.
    static int videoProfileFor(int cameraResolution);

    agora::rtc::IRtcEngine *engine = nullptr;
    AgoraMediaEventHandler *eventHandler = nullptr;
    AgoraVideoFrameObserver *frameObserver = nullptr;
    AgoraMixingManager *mixingManager = nullptr;
    QString logFilePath;

private:
    AgoraMedia();
    ~AgoraMedia();
    AgoraMedia(const AgoraMedia &) = delete;
    AgoraMedia &operator=(const AgoraMedia &) = delete;
};
