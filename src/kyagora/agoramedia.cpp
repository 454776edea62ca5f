/*
 * Starts and stops the engine and ties its helpers to that lifetime. A start creates the engine,
 * initializes it with the event handler, applies the video settings, registers the frame observer
 * and sets up the mixing manager. A release undoes this so that callbacks are unhooked before the
 * objects they reach are deleted. The engine pointer doubles as the running flag: it is null
 * before a start, after a failed one and after a release.
 */
#include "agoramedia.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>

#include <agoramediaengine.h>
#include <agorartcengine.h>
#include <kylog.h>
#include <kyoption.h>

#include "agoramediaeventhandler.h"
#include "agoramixingmanager.h"
#include "agoravideoframeobserver.h"

namespace {

// The engine must not be null. The caller has to release the interface returned; null means the
// engine did not provide it.
agora::media::IMediaEngine *queryMediaEngine(agora::rtc::IRtcEngine *engine)
{
    void *media = nullptr;
    if (engine->queryInterface(agora::rtc::AGORA_IID_MEDIA_ENGINE, &media) != 0)
        return nullptr;
    return static_cast<agora::media::IMediaEngine *>(media);
}

} // namespace

AgoraMedia *AgoraMedia::instance()
{
    static AgoraMedia media;
    return &media;
}

AgoraMedia::AgoraMedia()
{
    // The time is taken once, at construction, so restarting the engine within the process keeps
    // the same log file path.
    logFilePath = QStringLiteral("%1/logs/agora_%2.log")
                      .arg(KyOption::getDataPath(),
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")));
    // dirName returns the last part of the path, here the bare file name without its folder.
    KyLog::instance()->SetAgoraLogFilePath(QDir(logFilePath).dirName());
}

AgoraMedia::~AgoraMedia()
{
    releaseAgoraSDK();
}

QString AgoraMedia::applicationId()
{
    return KyOption::settings()
        ->getOption(QStringLiteral("agora"), QStringLiteral("appId"), QString())
        .toString();
}

int AgoraMedia::videoProfileFor(int cameraResolution)
{
    // Values outside 1 to 3, including the 0 an unset option converts to, give -1, and
    // initAgoraSDK then leaves the profile alone.
    switch (cameraResolution) {
    case 1: return 20;
    case 2: return 36;
    case 3: return 54;
    default: return -1;
    }
}

bool AgoraMedia::initAgoraSDK()
{
    if (engine)
        return true;

    engine = createAgoraRtcEngine();
    if (!engine) {
        qCritical() << "Agora:Initialization agora engine failed";
        return false;
    }
    // A handler left over from a failed start is used again.
    if (!eventHandler)
        eventHandler = new AgoraMediaEventHandler;

    // Kept in a variable because the context holds only a pointer into it, which must stay valid
    // during initialize.
    const QByteArray appId = applicationId().toLatin1();
    agora::rtc::RtcEngineContext context;
    context.eventHandler = eventHandler;
    context.appId = appId.constData();
    if (engine->initialize(context) != 0) {
        // The engine is given back and the pointer cleared, so the next call tries again instead
        // of reporting a running engine.
        engine->release(false);
        engine = nullptr;
        qCritical() << "Agora:Initialization agora engine failed";
        return false;
    }

    engine->setChannelProfile(agora::rtc::CHANNEL_PROFILE_COMMUNICATION);
    engine->enableVideo();

    const int cameraResolution =
        KyOption::settings()->getOption(QStringLiteral("live"), QStringLiteral("cameraResolution")).toInt();
    qInfo() << "Agora cameraResolution" << cameraResolution;
    const int profile = videoProfileFor(cameraResolution);
    if (profile >= 0)
        engine->setVideoProfile(profile, false);

    agora::media::IMediaEngine *mediaEngine = queryMediaEngine(engine);
    if (!frameObserver)
        frameObserver = new AgoraVideoFrameObserver;
    if (!mediaEngine) {
        // The engine then runs without local or remote pictures.
        qCritical() << "********Agora:media engine interface missing, no video frames";
    } else if (mediaEngine->registerVideoFrameObserver(frameObserver) != 0) {
        qCritical() << "********Agora:Register video frame observer failed";
    }

    agora::rtc::RtcEngineParameters parameters(*engine);
    // Expands to an interval of 50 and a smooth value of 5 in the JSON text.
    parameters.setObject("che.audio.volume_indication", "{\"interval\":%d,\"smooth\":%d}", 50, 5);
    if (parameters.get())
        parameters.setString("rtc.log_file", logFilePath.toLocal8Bit().constData());

    mixingManager = new AgoraMixingManager;
    mixingManager->Create(engine);

    parameters.release();
    if (mediaEngine)
        mediaEngine->release();
    return true;
}

void AgoraMedia::releaseAgoraSDK()
{
    qInfo() << "********Agora:ReleaseAgoraSDK begin";
    if (engine) {
        // Unhooked first, because the handler is deleted further down.
        engine->unregisterEventHandler(eventHandler);
        bool detached = false;
        if (agora::media::IMediaEngine *mediaEngine = queryMediaEngine(engine)) {
            // Registering null takes the observer off the engine, after which it can be deleted
            // while the engine still exists.
            mediaEngine->registerVideoFrameObserver(nullptr);
            mediaEngine->release();
            detached = true;
        } else {
            qCritical() << "********Agora:media engine interface missing at release";
        }
        if (mixingManager)
            mixingManager->Close();
        if (!detached) {
            // The observer may still be registered: stop the engine's threads first.
            qInfo() << "agora: release engine";
            engine->release(false);
            engine = nullptr;
        }
        delete eventHandler;
        eventHandler = nullptr;
        delete frameObserver;
        frameObserver = nullptr;
        delete mixingManager;
        mixingManager = nullptr;
        // Still set only when the observer was detached above; otherwise the engine has already
        // been released.
        if (engine) {
            qInfo() << "agora: release engine";
            engine->release(false);
            engine = nullptr;
        }
    }
    qInfo() << "ReleaseAgoraSDK end";
}
