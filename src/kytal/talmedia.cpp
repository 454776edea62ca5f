/*
 * Sets up the SDK, joins and leaves rooms, publishes the own stream and keeps one player per
 * remote user, all in one process-wide object. initSDK has to succeed before joinRoom, which needs
 * both the capture and the room. From then on the room reports to the callback object on SDK
 * threads, so the ids are guarded by idLock and the player list by playerLock. uninitSDK takes
 * things down in a fixed order: players, room, capture, then the SDK itself.
 */
#include "talmedia.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QMutexLocker>

#include <kyoption.h>
#include <kyuserinfo.h>
#include <talrtc.h>

#include "ctalmediacallback.h"
#include "kyrtcplayer.h"
#include "kytalsignals.h"

namespace {

struct CaptureSize
{
    int width;
    int height;
    int fps;
};

// For a value outside 1..3 it returns false and leaves size unset. initSDK then skips both
// resolution calls, so the SDK's own sizes stay in force.
bool captureSizeFor(int resolution, CaptureSize &size)
{
    switch (resolution) {
    case 1: size = { 320, 240, 15 }; return true;
    case 2: size = { 480, 360, 15 }; return true;
    case 3: size = { 960, 720, 15 }; return true;
    default: return false;
    }
}

} // namespace

TalMedia *TalMedia::instance()
{
    static TalMedia media;
    return &media;
}

TalMedia::TalMedia()
{
    // The hub exists before the holder, so it is still there while the holder's
    // destructor stops the SDK's threads at exit.
    KyTalSignals::instance();
    // The first use may come from another thread; moving the object makes its queued slots run on
    // the application's thread.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (thread() != app->thread())
            moveToThread(app->thread());
    }
    // The time, down to the second, gives each run its own folder. The name is fixed here, so
    // setting the SDK up again within the same run uses the same folder.
    logFolder = QStringLiteral("%1/logs/tallogs/%2")
                    .arg(KyOption::getDataPath(),
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")));
    QDir().mkpath(logFolder);
    callback = new CTALMediaCallBack(this);
}

TalMedia::~TalMedia()
{
    // The callback object is deleted last, because the SDK's threads call it until uninitSDK has
    // released the room and the capture. uninitSDK returns early when nothing was set up, so the
    // players are cleared separately.
    uninitSDK();
    stopAllPlay();
    delete callback;
    callback = nullptr;
}

QString TalMedia::applicationKey(bool testEnvironment)
{
    if (testEnvironment) {
        return KyOption::settings()
            ->getOption(QStringLiteral("tal"), QStringLiteral("testAppId"), QString())
            .toString();
    }
    return KyOption::settings()
        ->getOption(QStringLiteral("tal"), QStringLiteral("onlineAppId"), QString())
        .toString();
}

// Returns a copy made under the lock, which the caller can go on using while a re-join changes the
// member.
QString TalMedia::currentRoomId()
{
    QMutexLocker locker(&idLock);
    return roomId;
}

QString TalMedia::currentUserId()
{
    QMutexLocker locker(&idLock);
    return ownUserId;
}

QString TalMedia::streamIdFor(const QString &roomId, const QString &userId)
{
    // Room "88" and user "2" give "kaiyo_88_2".
    return QStringLiteral("kaiyo_") + roomId + QLatin1Char('_') + userId;
}

void TalMedia::initSDK()
{
    qInfo() << "Tal initSDK";
    if (sdkInitialized) {
        qInfo() << "Tal alread initSDK";
        return;
    }
    const int usedTest =
        KyOption::settings()->getOption(QStringLiteral("version"), QStringLiteral("used_test"), 0).toInt();
    // Only the value 1 selects the test key; a missing setting counts as 0 and selects the online
    // one.
    const QString key = applicationKey(usedTest == 1);
    if (key.isEmpty()) {
        // Without its application key the line cannot start: nothing is set up.
        qCritical() << "Tal:Initialization failed, no application key in the settings (tal/"
                    << (usedTest == 1 ? "testAppId" : "onlineAppId") << ")";
        // sdkInitialized stays false, so a later call can try again once the key is in the
        // settings. Until then joinRoom refuses, as capture and room are null.
        return;
    }
    TalMediaSdk::SetMediaSdkLogPath(logFolder.toUtf8().constData());
    TalMediaSdk::InitMediaSdk();

    if (usedTest == 1)
        qInfo() << "Tal SDK Used Test";
    else
        qInfo() << "Tal SDK Used Online";
    TalMediaSdk::SetAppId(key.toUtf8().constData());

    TalMediaSdk::SetDeviceStateCallback(&device);
    TalMediaSdk::SetAGCEnable(false);

    room = TalMediaSdk::CreateRoom();
    capture = TalMediaSdk::CreateRtcCapture();
    if (capture) {
        // The capture object is also handed over as the context of its own callbacks.
        capture->SetCaptureCallback(callback, capture);
        capture->SetMediaCallBack(callback, 4, capture);
        // Matches the empty list of playing mixers; CTALMixing switches this off while a file
        // plays.
        capture->SetMicrophoneOnly(true);

        const int resolution =
            KyOption::settings()->getOption(QStringLiteral("live"), QStringLiteral("cameraResolution")).toInt();
        qInfo() << "Tal cameraResolution" << resolution;
        CaptureSize size;
        if (captureSizeFor(resolution, size)) {
            capture->SetCaptureResolution(size.width, size.height, size.fps);
            capture->SetEncodeResolution(size.width, size.height, size.fps);
        }
        capture->SetVideoBitrate(256000);
        capture->SetMirrorMode(0);
    } else {
        qCritical() << "Tal CreateRtcCapture failed";
    }
    // The camera is disabled before capturing begins. Capturing starts here already, without
    // waiting for a room.
    device.setCameraEnable(false);
    if (capture)
        capture->StartCapture();
    // Set even when the capture or the room could not be created: the SDK itself is running and
    // uninitSDK has to end it. Users of the two pointers check them for null.
    sdkInitialized = true;
}

void TalMedia::uninitSDK()
{
    qInfo() << "Tal uninitSDK";
    if (!sdkInitialized) {
        qInfo() << "Tal alread uninitSDK";
        return;
    }
    // Cleared first, so a repeated call finds nothing left to do.
    sdkInitialized = false;
    joined = false;
    stopAllPlay();
    // The room goes first: its reports restart the own stream and start players, so
    // once its thread has ended nothing can reach the capture object being released.
    if (room) {
        room->Release();
        room = nullptr;
    }
    // A report that was running while the room shut down may have marked the room
    // joined again or started a player.
    joined = false;
    stopAllPlay();
    if (capture) {
        capture->StopCapture();
        capture->StopPublish();
        capture->Release();
        capture = nullptr;
    }
    // Comes after the players, the room and the capture have been released, as they all belong to
    // the SDK being shut down.
    TalMediaSdk::UnInitMediaSdk();
}

void TalMedia::joinRoom(QString newRoomId, Global::Role role)
{
    qInfo() << "tal join room:" << newRoomId << role;
    if (!capture || !room) {
        qWarning() << "Tal joinRoom without SDK set-up";
        return;
    }
    {
        // Both ids change under one lock, since SDK threads may be reading them. The lock is
        // released before currentUserId() takes it again below; QMutex is not recursive by
        // default, so holding it would block forever.
        QMutexLocker locker(&idLock);
        roomId = newRoomId;
        // The own user id is the role's number as text, so role 2 becomes "2". KyRtcPlayer turns a
        // remote id back into a role in the same way.
        ownUserId = QString::number(int(role));
    }
    ownRole = role;

    // Room type 1 is the only one with video; any other value gives audio only.
    capture->SetAudioOnly(KyUserInfo::instance()->courseInfo.roomType != 1);
    if (ownRole == Global::Assistant) {
        capture->MuteLocalAudio(true);
        capture->SetAssistantMode(true);
        capture->OpenCamera("");
    }
    capture->SetVideoRotation(0);
    TalMediaSdk::SetConfId(newRoomId.toUtf8().constData());
    TalMediaSdk::SetUserId(currentUserId().toUtf8().constData());
    // Registered before Join so that the result is not missed. joined is not set here, because the
    // outcome arrives later through the callback.
    room->SetRoomCallback(callback, nullptr);
    room->Join();
}

void TalMedia::LeaveRoom()
{
    qInfo() << "Tal LeaveRoom";
    joined = false;
    stopAllPlay();
    if (capture)
        capture->OpenCamera("");
    stopPush();
    // Only the membership ends. The room and capture objects stay, so another joinRoom needs no
    // new initSDK.
    if (room)
        room->Leave();
}

void TalMedia::startPush()
{
    // Uses the ids stored by the last joinRoom, which must therefore come first; with both empty
    // the id would be "kaiyo__".
    const QString streamId = streamIdFor(currentRoomId(), currentUserId());
    qInfo() << "Tal startPush streamID:" << streamId;
    if (!capture)
        return;
    capture->SetPublishStreamId(streamId.toUtf8().constData());
    capture->StartPublish();
}

void TalMedia::stopPush()
{
    qInfo() << "Tal stopPush";
    if (capture)
        capture->StopPublish();
}

void TalMedia::startPlay(QString userId, const char *streamId)
{
    qInfo() << "Tal startPlay:" << userId << streamId;
    // Held over the search, the creation and the append, so two reports about the same user cannot
    // create two players.
    QMutexLocker locker(&playerLock);
    for (KyRtcPlayer *player : qAsConst(players)) {
        if (player->userId() == userId) {
            // A user who already has a player keeps it; its startPlay stops the old stream before
            // starting the new one.
            player->startPlay(streamId);
            return;
        }
    }
    auto *player = new KyRtcPlayer(userId);
    player->startPlay(streamId);
    players.append(player);
}

void TalMedia::stopPlay(QString userId)
{
    qInfo() << "Tal stopPlay:" << userId;
    QMutexLocker locker(&playerLock);
    for (int i = 0; i < players.size(); ++i) {
        if (players.at(i)->userId() == userId) {
            // Deleting waits for the player's thread while playerLock is held, so nothing running
            // on that thread may take this lock. An unknown user id simply changes nothing.
            delete players.takeAt(i);
            return;
        }
    }
}

void TalMedia::stopAllPlay()
{
    qInfo() << "Tal stopAllPlay";
    QMutexLocker locker(&playerLock);
    // qDeleteAll leaves the dead pointers in the list. Clearing it under the same lock keeps other
    // threads from seeing them, and makes repeated calls harmless.
    qDeleteAll(players);
    players.clear();
}

int TalMedia::playerCount()
{
    QMutexLocker locker(&playerLock);
    return players.size();
}

void TalMedia::onJoinRoomSuccess()
{
    // Only emits and touches no device itself; receivers on the GUI thread get the signals queued
    // when this runs on another thread.
    emit KyTalSignals::instance()->sigRestorePlayoutVolume();
    emit KyTalSignals::instance()->sigRestoreAudioInVolume();
}
