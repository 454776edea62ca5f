// The engine holder: start and release, the video profile setting, the SDK log file,
// the application id setting, failing starts and a missing media engine; and the
// signatures other libraries connect by text.

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <agorasimulation.h>
#include <kylog.h>
#include <kyoption.h>
#include <vendoragora.h>

#include "agorafixture.h"
#include "agoramedia.h"
#include "agoramediaeventhandler.h"
#include "agoramediamanager.h"
#include "agoramixingmanager.h"
#include "agoravideoframeobserver.h"
#include "kytest.h"

using namespace AgoraTest;
namespace sim = agora::sim;

// Drives the AgoraMedia singleton against the simulated engine and judges it by the recorded
// engine calls, the number of live engines and the singleton's own pointers. The singleton and the
// stored options outlive a single test, so init() resets the simulation and the call log, and
// cleanup() releases the engine whatever the test did. Some tests start the engine directly with
// initAgoraSDK(); others build a VendorAgora, whose constructor starts it and whose destruction
// releases it.
class TestAgoraEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startTwice();
    void videoProfile_data();
    void videoProfile();
    void logFile();
    void applicationId();
    void failedStart();
    void missingMediaEngine();
    void vendorOwnsEngine();
    void releaseStopsCallbacks();
    void signatures();
};

void TestAgoraEngine::initTestCase()
{
    useCallLog();
}

void TestAgoraEngine::init()
{
    sim::reset();
    // calls() and argsOf() read one shared log, so a test that counts calls or takes the first one
    // needs it empty.
    clearCallLog();
    // The arguments are the role, the room number and the room type, here a student in room 1111.
    setLesson(2, 1111, 1);
}

void TestAgoraEngine::cleanup()
{
    // Runs after a failed test too. Releasing an engine that is already gone does nothing, so
    // tests may release it themselves.
    AgoraMedia::instance()->releaseAgoraSDK();
    // Undoes what videoProfile() stored, so that its last row does not reach the tests that
    // follow.
    KyOption::settings()->setOption(QStringLiteral("live"), QStringLiteral("cameraResolution"), QString());
}

void TestAgoraEngine::startTwice()
{
    AgoraMedia *media = AgoraMedia::instance();
    QVERIFY(media->initAgoraSDK());
    AgoraMediaEventHandler *handler = media->eventHandler;
    AgoraVideoFrameObserver *observer = media->frameObserver;
    AgoraMixingManager *mixing = media->mixingManager;
    QVERIFY(handler && observer && mixing);
    // A second start has to add no engine call at all, which is stricter than not creating a
    // second engine.
    const int callsAfterStart = calls().size();

    QVERIFY(media->initAgoraSDK());
    QCOMPARE(calls().size(), callsAfterStart);
    QCOMPARE(media->eventHandler, handler);
    QCOMPARE(media->frameObserver, observer);
    QCOMPARE(media->mixingManager, mixing);
    QCOMPARE(sim::liveEngineCount(), 1);

    media->releaseAgoraSDK();
    QVERIFY(!media->engine && !media->eventHandler && !media->frameObserver && !media->mixingManager);
    QCOMPARE(sim::liveEngineCount(), 0);
    media->releaseAgoraSDK();  // nothing runs: only the log lines
}

// A profile of -1 means that setVideoProfile must not be called. The rows 0 and 4 lie just outside
// the accepted choices 1 to 3.
void TestAgoraEngine::videoProfile_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<int>("profile");
    QTest::addRow("missing") << QString() << -1;
    QTest::addRow("0") << "0" << -1;
    QTest::addRow("1") << "1" << 20;
    QTest::addRow("2") << "2" << 36;
    QTest::addRow("3") << "3" << 54;
    QTest::addRow("4") << "4" << -1;
}

void TestAgoraEngine::videoProfile()
{
    QFETCH(QString, resolution);
    QFETCH(int, profile);
    // Stored before the start, because it is during initAgoraSDK() that the profile is set.
    KyOption::settings()->setOption(QStringLiteral("live"), QStringLiteral("cameraResolution"), resolution);
    QVERIFY(AgoraMedia::instance()->initAgoraSDK());
    // The whole list is compared, so a second call would fail as well: "2" must give exactly one
    // call with 36 and false.
    const QList<QJsonArray> set = argsOf(QStringLiteral("IRtcEngine::setVideoProfile"));
    if (profile < 0)
        QCOMPARE(set.size(), 0);
    else
        QCOMPARE(set, QList<QJsonArray>{ (QJsonArray{ profile, false }) });
}

void TestAgoraEngine::logFile()
{
    AgoraMedia *media = AgoraMedia::instance();
    const QString path = media->logFilePath;
    // Both sides are made absolute, so a relative data path compares equal too.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(KyOption::getDataPath() + QStringLiteral("/logs")).absoluteFilePath());
    // dirName() returns the last part of a path, which here is the file name.
    const QString name = QDir(path).dirName();
    // Only the shape is checked: one group of four digits and five of two. The anchors rule out
    // anything before or after it.
    QVERIFY2(QRegularExpression(QStringLiteral("^agora_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.log$")).match(name).hasMatch(),
             qPrintable(name));
    QCOMPARE(KyLog::instance()->GetAgoraLogFilePath(), name);

    // Two full rounds show that the path belongs to the singleton and not to one engine: both
    // engines must get the same file.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(media->initAgoraSDK());
        media->releaseAgoraSDK();
    }
    QCOMPARE(media->logFilePath, path);
    QCOMPARE(KyLog::instance()->GetAgoraLogFilePath(), name);
    const QList<QJsonArray> set = argsOf(QStringLiteral("IRtcEngineParameter::setString"));
    // One call for each of the two starts, so the log file is the only string parameter that a
    // start sets.
    QCOMPARE(set.size(), 2);
    QCOMPARE(set.first(), (QJsonArray{ QStringLiteral("rtc.log_file"), path }));
    QVERIFY(QFile::exists(path));  // the engine writes its own log there
}

void TestAgoraEngine::applicationId()
{
    QVERIFY(AgoraMedia::instance()->initAgoraSDK());
    QCOMPARE(argsOf(QStringLiteral("IRtcEngine::initialize")).first().at(0).toString(),
             QStringLiteral("5c1e9a04d7f2b8630e4a9c17f25b3d86"));
    AgoraMedia::instance()->releaseAgoraSDK();

    const QString own = QStringLiteral("00112233445566778899aabbccddeeff");
    KyOption::settings()->setOption(QStringLiteral("agora"), QStringLiteral("appId"), own);
    // Without this, first() below would still find the initialize call of the earlier start.
    clearCallLog();
    QVERIFY(AgoraMedia::instance()->initAgoraSDK());
    QCOMPARE(argsOf(QStringLiteral("IRtcEngine::initialize")).first().at(0).toString(), own);
    AgoraMedia::instance()->releaseAgoraSDK();

    // An id the engine refuses: the start fails and the engine is released.
    KyOption::settings()->setOption(QStringLiteral("agora"), QStringLiteral("appId"), QStringLiteral("not-an-id"));
    QVERIFY(!AgoraMedia::instance()->initAgoraSDK());
    QCOMPARE(sim::liveEngineCount(), 0);
    // cleanup() does not touch this option, so the id is put back here for the tests that follow.
    KyOption::settings()->setOption(QStringLiteral("agora"), QStringLiteral("appId"),
                                    QStringLiteral("5c1e9a04d7f2b8630e4a9c17f25b3d86"));
}

void TestAgoraEngine::failedStart()
{
    AgoraMedia *media = AgoraMedia::instance();
    // Makes the engine's initialize fail, so the start gets as far as creating an engine and then
    // has to give it back.
    sim::setInitializeResult(-1);
    QVERIFY(!media->initAgoraSDK());
    QVERIFY(!media->engine);
    QCOMPARE(sim::liveEngineCount(), 0);
    // The event handler outlives the failed start, while the frame observer and the mixing manager
    // exist only after a successful one.
    AgoraMediaEventHandler *handler = media->eventHandler;
    QVERIFY(handler);
    QVERIFY(!media->frameObserver);
    QVERIFY(!media->mixingManager);

    sim::setInitializeResult(0);
    QVERIFY(media->initAgoraSDK());
    QCOMPARE(media->eventHandler, handler);  // reused
    QVERIFY(media->frameObserver && media->mixingManager);
}

void TestAgoraEngine::missingMediaEngine()
{
    // Has to come before the VendorAgora is built, since its constructor already starts the engine
    // and would look for the interface then.
    sim::setInterfaceAvailable(agora::rtc::AGORA_IID_MEDIA_ENGINE, false);
    setVideoSetting(QStringLiteral("cameraid"), QStringLiteral("sim-camera-0"));
    VendorAgora vendor;
    QVERIFY(AgoraMedia::instance()->engine);
    QVERIFY(calls(QStringLiteral("IMediaEngine::registerVideoFrameObserver")).isEmpty());
    KyMediaManager *media = vendor.mediaManager();
    QSignalSpy published(media, &KyMediaManager::publishStart);
    QSignalSpy pictures(media, &KyMediaManager::publishImageChanged);
    vendor.start();
    QVERIFY(published.wait(5000));
    // Capture is running, so the silence checked next comes from the missing observer and not from
    // a camera that is off.
    QVERIFY(sim::captureRunning());
    QVERIFY(!pictures.wait(500));  // no observer: the engine runs without pictures
    // Releases the engine while the vendor still exists. The vendor's destructor and cleanup()
    // then meet an engine that is already gone.
    media->releaseMedia();
    QCOMPARE(sim::liveEngineCount(), 0);
}

void TestAgoraEngine::vendorOwnsEngine()
{
    // Created on the heap so that the test decides when the destructor runs and can check the
    // engine count right after it.
    auto *vendor = new VendorAgora;
    QCOMPARE(calls(QStringLiteral("createAgoraRtcEngine")).size(), 1);
    QCOMPARE(sim::liveEngineCount(), 1);
    QVERIFY(vendor->mediaManager()->getDeviceManager());
    delete vendor;
    QCOMPARE(sim::liveEngineCount(), 0);
    QVERIFY(AgoraMedia::instance()->initAgoraSDK());
    // The log covers the whole test: one engine from the vendor and one from the direct start. The
    // singleton can thus start again after a vendor has released it.
    QCOMPARE(calls(QStringLiteral("createAgoraRtcEngine")).size(), 2);
}

// Release waits for the engine's threads: a handler deleted by it is never called.
void TestAgoraEngine::releaseStopsCallbacks()
{
    // The pause before the release grows from 0 to 120 ms in steps of 30, so the release meets the
    // burst of reports and the remote user's arrival at different moments.
    for (int round = 0; round < 5; ++round) {
        setLesson(1, 1111, 1);
        setVideoSetting(QStringLiteral("cameraid"), QStringLiteral("sim-camera-0"));
        VendorAgora vendor;
        QSignalSpy published(vendor.mediaManager(), &KyMediaManager::publishStart);
        vendor.start();
        QVERIFY(published.wait(5000));
        sim::remoteUserJoined(2);
        for (int i = 0; i < 50; ++i)
            sim::reportAudioVolume({ { 0, 100 } }, 100);
        QTest::qWait(30 * round);
        // A late call on a deleted handler could not be seen by a spy. It would show, if at all,
        // as a crash in one of the rounds.
        vendor.mediaManager()->releaseMedia();
        QCOMPARE(sim::liveEngineCount(), 0);
    }
}

// Connections made with SIGNAL() and SLOT() text are matched at run time, so renaming a method or
// changing a parameter type still compiles and only breaks the connection. Each lookup returns -1
// when the text is not found, and the failure message names the signature.
void TestAgoraEngine::signatures()
{
    VendorAgora vendor;
    const QMetaObject *v = vendor.metaObject();
    for (const char *slot : { "onStopFinished()", "onPublishStart()", "onPlayStart()" })
        QVERIFY2(v->indexOfSlot(slot) >= 0, slot);
    for (const char *signal : { "startOrStopFinished()", "enableChangeVendor(int)" })
        QVERIFY2(v->indexOfSignal(signal) >= 0, signal);

    const QMetaObject *m = vendor.mediaManager()->metaObject();
    // The text must match the declared name letter for letter, "meidaNetworkState" included, with
    // the parameter types in Qt's normalized form without spaces.
    for (const char *signal : { "publishStart()", "stopFinished()", "publishImageChanged(QImage)",
                                "playImageChanged(QImage)", "assistantPlayImageChanged(QImage,Global::Role)",
                                "errors(QString,QString,int)", "mediaReconnect(QString)", "mediaDisconnect(QString)",
                                "cameraStateChange(bool,bool)", "localRecordAudioVolumeChanged(int)",
                                "localRecordAudioVolumeListChanged(QList<int>,int)", "remotePlayAudioVolumeChanged(int)",
                                "meidaNetworkState(Global::NetworkState)", "mediaBandwidth(long,long)",
                                "testNetworkFinished(Global::NetworkState)", "playAvValueChanged(int,int)" })
        QVERIFY2(m->indexOfSignal(signal) >= 0, signal);
    for (const char *slot : { "onJoinChannelSuccess()", "onUserOffline(uint)", "onRejoinChannelSuccess()",
                              "onNetworkDisconnect()", "onLastmileQuality(int)", "onUserMuteVideo(uint,bool)",
                              "onFirstRemoteVideoDecoded(uint)", "onNetworkQuality(int)", "onNetworkBitRate(int,int)",
                              "onMicrophoneMuteStatusChange(bool)" })
        QVERIFY2(m->indexOfSlot(slot) >= 0, slot);

    // The static meta object is enough for a lookup, so no handler has to be created.
    const QMetaObject *h = &AgoraMediaEventHandler::staticMetaObject;
    for (const char *signal : { "joinChannelSuccess()", "userOffline(uint)", "error(QString,QString,int)",
                                "rejoinChannelSuccess()", "networkDisconnect()", "localRecordAudioVolumeChanged(int)",
                                "localRecordAudioVolumeListChanged(QList<int>,int)",
                                "localRecordAudioVolumeListChanged(QList<int>)", "remotePlayAudioVolumeChanged(int)",
                                "lastmileQuality(int)", "userMuteVideo(uint,bool)", "firstRemoteVideoDecoded(uint)",
                                "networkQuality(int)", "networkBitRate(int,int)",
                                "deviceStateChanged(QString,int,int)" })
        QVERIFY2(h->indexOfSignal(signal) >= 0, signal);
    const QMetaObject *o = &AgoraVideoFrameObserver::staticMetaObject;
    for (const char *signal : { "publishImageChanged(QImage)", "playImageChanged(QImage)",
                                "assistantPlayImageChanged(QImage,Global::Role)" })
        QVERIFY2(o->indexOfSignal(signal) >= 0, signal);
    QVERIFY(AgoraMixingManager::staticMetaObject.indexOfSignal("SigAudioPosChange(int,int)") >= 0);
    QVERIFY(AgoraMixingManager::staticMetaObject.indexOfSlot("OnPosTimeout()") >= 0);

    // The device state signal is posted to the handler's thread.
    QSignalSpy states(AgoraMedia::instance()->eventHandler, &AgoraMediaEventHandler::deviceStateChanged);
    // The report is made here but the signal arrives through the event loop, hence the wait before
    // the spy is read.
    sim::reportDeviceState("sim-camera-1", agora::rtc::VIDEO_CAPTURE_DEVICE, agora::rtc::MEDIA_DEVICE_STATE_UNPLUGGED);
    QVERIFY(states.wait(3000));
    QCOMPARE(states.first().at(0).toString(), QStringLiteral("sim-camera-1"));
    // 3 and 8 are the numbers of the two enum values reported above, which travel through the
    // signal as plain ints.
    QCOMPARE(states.first().at(1).toInt(), 3);
    QCOMPARE(states.first().at(2).toInt(), 8);
}

// Runs with a QCoreApplication: no display is needed, yet there is an event loop to deliver queued
// signals.
QTEST_GUILESS_MAIN(TestAgoraEngine)
#include "tst_agoraengine.moc"
