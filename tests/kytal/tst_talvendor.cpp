// The publish road of line 3 through VendorTal over the simulated SDK: the room
// join with the role as user id, the own stream id, the camera, publishStart, the
// cloud recording of a teacher, the delayed stopFinished and the stop types; the
// application key, the capture size and the SDK's threads at release.

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTextStream>
#include <QThread>
#include <QSettings>
#include <QtTest>

#include <kydevicemanager.h>
#include <kymediamanager.h>
#include <kyoption.h>
#include <talsimulation.h>
#include <vendortal.h>

#include "kytest.h"
#include "servicedouble.h"
#include "talfixture.h"
#include "ctalmixing.h"
#include "kytalsignals.h"
#include "talmedia.h"
#include "talmediamanager.h"

using namespace TalTest;

// Three views check each scenario: Qt signals caught by QSignalSpy, the state kept by talsim, and
// the log of SDK calls read through calls(), argsOf() and callNames(). A test prepares settings
// and lesson first and builds VendorTal afterwards, because the constructor already initializes
// the SDK and starts the capture. The settings file outlives a single test, so tests that change
// the version, tal or live sections write the usual values back at their end.
class TestTalVendor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void publishRoad_data();
    void publishRoad();
    void stopTypes_data();
    void stopTypes();
    void joinRefused();
    void applicationKey_data();
    void applicationKey();
    void missingKeyFailsTheStart();
    void captureSize_data();
    void captureSize();
    void releaseEndsThreads();
    void signatures();
    void teardownWhileJoining();

private:
    // One instance serves the whole run, since its address is written into the settings file once;
    // init() resets it and does not restart it.
    KyTest::ServiceDouble m_service;
};

// The service must be running before the settings text is put together, because both recording
// addresses are built from its URL.
void TestTalVendor::initTestCase()
{
    QVERIFY(m_service.start());
    QString ini;
    QTextStream s(&ini);
    // used_test=0 and cameraResolution=1 are the resting values that applicationKey() and
    // captureSize() return to when they finish.
    s << "[version]\nused_test=0\n[live]\ncameraResolution=1\n"
      << "[Url]\nTalRecordStartUrl=" << m_service.httpUrl() << "/teko/agora-adapter/createchannel4HWL\n"
      << "TalRecordStopUrl=" << m_service.httpUrl() << "/teko/agora-adapter/leavechannel4HWL\n";
    // The application keys come with the shipped settings; keep them.
    QSettings shipped(KyOption::getSettingFile(), QSettings::IniFormat);
    // Both keys are read while the new text is still only in memory. writeFile() below targets the
    // same path, so reading after it would find the keys gone, and without a key the line does not
    // start.
    s << "[tal]\ntestAppId=" << shipped.value(QStringLiteral("tal/testAppId")).toString()
      << "\nonlineAppId=" << shipped.value(QStringLiteral("tal/onlineAppId")).toString() << "\n";
    s.flush();
    QVERIFY(KyTest::writeFile(KyOption::getSettingFile(), ini.toUtf8()));
    useCallLog();
}

// Qt Test calls init() before each data row, not just once per function, so every row of
// publishRoad() begins with a reset SDK and an empty call log. Settings are not touched here.
void TestTalVendor::init()
{
    talsim::reset();
    clearCallLog();
    m_service.reset();
}

// openCamera is what the SDK has open during the publish, cameraKeyAfter is what the settings hold
// afterwards. They are separate columns because they can differ: the assistant opens no camera,
// yet the stored choice survives.
void TestTalVendor::publishRoad_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("roomType");
    QTest::addColumn<QString>("cameraId");
    QTest::addColumn<QString>("openCamera");
    QTest::addColumn<QString>("cameraKeyAfter");

    QTest::addRow("teacher, camera room") << 1 << 1 << "tal-camera-0" << "tal-camera-0" << "tal-camera-0";
    QTest::addRow("student, camera room") << 2 << 1 << "tal-camera-1" << "tal-camera-1" << "tal-camera-1";
    // In the audio room an empty key stays empty, while the teacher in a camera room with an empty
    // key ends up with "-1" stored.
    QTest::addRow("student, audio room") << 2 << 0 << "" << "" << "";
    QTest::addRow("teacher, no camera chosen") << 1 << 1 << "-1" << "" << "-1";
    QTest::addRow("teacher, empty camera key") << 1 << 1 << "" << "" << "-1";
    QTest::addRow("assistant") << 4 << 1 << "tal-camera-0" << "" << "tal-camera-0";
}

// Runs one start and one stop on the same vendor. The state after the start is compared with the
// row, then the stop is checked in two parts: what has to be over when stop() returns, and what
// follows with the delayed stopFinished.
void TestTalVendor::publishRoad()
{
    QFETCH(int, role);
    QFETCH(int, roomType);
    QFETCH(QString, cameraId);
    QFETCH(QString, openCamera);
    QFETCH(QString, cameraKeyAfter);

    // The lesson and the camera choice have to be in place before the vendor exists, so that
    // neither its construction nor start() works with values of an earlier row.
    setLesson(role, 4321, roomType);
    setVideoSetting(QStringLiteral("cameraid_tal"), cameraId);
    VendorTal vendor;
    QCOMPARE(vendor.vendorName(), 4);
    KyMediaManager *media = vendor.mediaManager();
    QVERIFY(media);
    QVERIFY(!media->isPublishing());

    // The spies are attached before start(), so a signal that comes early is still counted.
    QSignalSpy published(media, &KyMediaManager::publishStart);
    QSignalSpy stopped(media, &KyMediaManager::stopFinished);
    QSignalSpy finished(&vendor, &Vendor::startOrStopFinished);
    QThread *deliveredOn = nullptr;
    connect(media, &KyMediaManager::publishStart, this, [&] { deliveredOn = QThread::currentThread(); });
    const QString startPath = QStringLiteral("/teko/agora-adapter/createchannel4HWL");
    const QString stopPath = QStringLiteral("/teko/agora-adapter/leavechannel4HWL");
    // The double's request log keeps earlier rows' requests.
    const int startsBefore = m_service.requests(startPath).size();
    const int stopsBefore = m_service.requests(stopPath).size();
    // Building the vendor has already produced set-up calls. Clearing once more leaves only the
    // calls from start() onwards, which the lookups by index and by count below depend on.
    clearCallLog();

    vendor.start();
    QVERIFY(published.wait(5000));
    QCOMPARE(deliveredOn, QThread::currentThread());
    // A completed start reports through startOrStopFinished as well. The same spy is read again
    // after the stop, where the count must still be 1.
    QCOMPARE(finished.count(), 1);
    QVERIFY(media->isPublishing());
    QCOMPARE(media->isPlaying(), media->isPublishing());

    // The role number serves as the SDK user id and as the tail of the stream id: the teacher,
    // role 1, in lesson 4321 publishes "kaiyo_4321_1", a student "kaiyo_4321_2".
    const QString userId = QString::number(role);
    QCOMPARE(QString::fromStdString(talsim::confId()), QStringLiteral("4321"));
    QCOMPARE(QString::fromStdString(talsim::userId()), userId);
    QVERIFY(talsim::publishing());
    QCOMPARE(QString::fromStdString(talsim::publishStreamId()), QStringLiteral("kaiyo_4321_") + userId);
    QCOMPARE(QString::fromStdString(talsim::openCamera()), openCamera);
    QCOMPARE(videoSetting(QStringLiteral("cameraid_tal")), cameraKeyAfter);
    // The argument says "audio only", so it is the reverse of the camera room: room type 1 expects
    // false, 0 expects true. value(0) yields an empty array when the call was never made, so a
    // missing call fails here too.
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::SetAudioOnly")).value(0), QJsonArray{ roomType != 1 });
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::SetAssistantMode")).size(), role == 4 ? 1 : 0);
    // The volume restore after the publish unmutes everyone but the assistant.
    QTRY_COMPARE(talsim::localAudioMuted(), role == 4);

    // The join comes before the publish; the publish is restarted once at the join.
    const QStringList names = callNames();
    // indexOf() gives -1 for a name that is not in the log, so a missing StartPublish fails this
    // comparison instead of slipping through.
    QVERIFY(names.indexOf(QStringLiteral("IRtcRoom::Join")) < names.indexOf(QStringLiteral("IRtcCapture::StartPublish")));
    QCOMPARE(names.count(QStringLiteral("IRtcCapture::StartPublish")), 1);

    // Only the teacher's start asks the service for a cloud recording. The request travels over
    // HTTP independently of publishStart, so it has to be waited for.
    if (role == 1) {
        QVERIFY(m_service.waitForRequests(startPath, startsBefore + 1));
        const QJsonObject entry = m_service.requests(startPath).last().toObject();
        // Two levels are both called "body": the log entry holds the raw request text under that
        // name, and the JSON parsed from it has an inner "body" object that carries the channel
        // name.
        const QJsonObject body = QJsonDocument::fromJson(entry.value(QStringLiteral("body")).toString().toUtf8()).object();
        QCOMPARE(body.value(QStringLiteral("body")).toObject().value(QStringLiteral("channelName")).toString(),
                 QStringLiteral("4321"));
    }

    // The clock starts before stop(), so the measured time covers the whole delay up to
    // stopFinished.
    QElapsedTimer clock;
    clock.start();
    vendor.stop();
    // These checks run without an event loop in between: publishing and camera must be over when
    // stop() returns, and only the stopFinished signal comes later.
    QVERIFY(!media->isPublishing());
    QVERIFY(!talsim::publishing());
    QCOMPARE(QString::fromStdString(talsim::openCamera()), QString());
    QVERIFY(stopped.wait(6000));
    // Only a lower bound is checked; the upper one is the 6000 ms of the wait. With a delay of
    // 3000 ms, 5 % would be 150 ms, so a timer firing at 2850 ms still passes.
    QVERIFY(clock.elapsed() >= 2800);  // a coarse timer may fire 5 % early
    QCOMPARE(finished.count(), 1);  // stop type 0: nothing more
    if (role == 1)
        QVERIFY(m_service.waitForRequests(stopPath, stopsBefore + 1));
    // The counts are compared exactly against the base taken before the start. A second recording
    // request by the teacher fails, and so does a single one by a student or the assistant.
    QCOMPARE(m_service.requests(startPath).size(), startsBefore + (role == 1 ? 1 : 0));
    QCOMPARE(m_service.requests(stopPath).size(), stopsBefore + (role == 1 ? 1 : 0));
}

// The index is passed in every row, also where it must not surface: types 0 and 1 are given index
// 3, and their expected -1 stands for "no enableChangeVendor at all".
void TestTalVendor::stopTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("finishedSignals");
    QTest::addColumn<int>("changeVendorIndex");

    QTest::addRow("nothing follows") << 0 << 3 << 0 << -1;
    QTest::addRow("startOrStopFinished") << 1 << 3 << 1 << -1;
    QTest::addRow("enableChangeVendor") << 2 << 2 << 0 << 2;
}

// stop() is called without a start before it, and stopFinished has to come all the same. The stop
// type decides which vendor signal, if any, accompanies it.
void TestTalVendor::stopTypes()
{
    QFETCH(int, type);
    QFETCH(int, index);
    QFETCH(int, finishedSignals);
    QFETCH(int, changeVendorIndex);

    // A student lesson keeps the recording service out of this test, as only the teacher's start
    // and stop send requests.
    setLesson(2, 4321, 1);
    VendorTal vendor;
    QSignalSpy finished(&vendor, &Vendor::startOrStopFinished);
    QSignalSpy change(&vendor, &Vendor::enableChangeVendor);
    QSignalSpy stopped(vendor.mediaManager(), &KyMediaManager::stopFinished);

    // The type and index must be set before stop(), which is the run they apply to.
    vendor.setStopType(Global::STOP_TYPE(type), index);
    vendor.stop();
    QVERIFY(stopped.wait(6000));
    QCOMPARE(finished.count(), finishedSignals);
    QCOMPARE(change.count(), changeVendorIndex < 0 ? 0 : 1);
    // The guard is needed because first() may not be called on an empty list, and the spy is empty
    // in the rows for types 0 and 1.
    if (changeVendorIndex >= 0)
        QCOMPARE(change.first().at(0).toInt(), changeVendorIndex);

    // initialize() again keeps the media manager and the SDK, and resets the index.
    KyMediaManager *before = vendor.mediaManager();
    // Clearing the log removes the InitMediaSdk call of the construction, so the count below shows
    // only what the second initialize() does.
    clearCallLog();
    vendor.initialize();
    QCOMPARE(vendor.mediaManager(), before);
    QCOMPARE(calls(QStringLiteral("InitMediaSdk")).size(), 0);
    // setStopType() is not repeated here. That enableChangeVendor comes again shows that
    // initialize() keeps the stop type, and its argument 0 instead of the earlier 2 shows that the
    // index alone was reset.
    if (type == 2) {
        change.clear();
        vendor.stop();
        QVERIFY(change.wait(6000));
        QCOMPARE(change.first().at(0).toInt(), 0);
    }
}

// A refused join must stay quiet: no publishStart, no errors signal and no attempt to publish.
void TestTalVendor::joinRefused()
{
    setLesson(1, 99, 1);
    // The result is set before the vendor is built, so the first join attempt already meets the
    // refusal.
    talsim::setJoinResult(TalMediaSdk::ROOM_ERROR_AUTH);
    VendorTal vendor;
    QSignalSpy published(vendor.mediaManager(), &KyMediaManager::publishStart);
    QSignalSpy errors(vendor.mediaManager(), &KyMediaManager::errors);
    vendor.start();
    // There is no signal to wait for, since everything below checks an absence. The wait between
    // the two flushes runs the event loop, so work handed over to this thread gets done, and the
    // second flush covers whatever that work set off in the SDK.
    QVERIFY(talsim::flush());
    QTest::qWait(300);
    QVERIFY(talsim::flush());
    QCOMPARE(published.count(), 0);
    QCOMPARE(errors.count(), 0);
    QVERIFY(!vendor.mediaManager()->isPublishing());
    QCOMPARE(calls(QStringLiteral("IRtcCapture::StartPublish")).size(), 0);
}

// Only the number 1 selects the test key; 2 and a text fall back to the online key. An empty
// testKey column means that the stored test key is left as it is.
void TestTalVendor::applicationKey_data()
{
    QTest::addColumn<QVariant>("usedTest");
    QTest::addColumn<QString>("testKey");
    QTest::addColumn<QString>("expected");

    QTest::addRow("test environment") << QVariant(1) << QString() << "pQ7vNc2XaR";
    QTest::addRow("online") << QVariant(0) << QString() << "Hm4TzWk9Ye";
    QTest::addRow("other value") << QVariant(2) << QString() << "Hm4TzWk9Ye";
    QTest::addRow("text") << QVariant(QStringLiteral("yes")) << QString() << "Hm4TzWk9Ye";
    QTest::addRow("configured test key") << QVariant(1) << "configured-key" << "configured-key";
}

// No start() is needed, because the key is chosen while the vendor is constructed. The inner block
// ends the vendor's life, so the check behind it sees the SDK shut down again.
void TestTalVendor::applicationKey()
{
    QFETCH(QVariant, usedTest);
    QFETCH(QString, testKey);
    QFETCH(QString, expected);

    setSetting(QStringLiteral("version"), QStringLiteral("used_test"), usedTest);
    if (!testKey.isEmpty())
        setSetting(QStringLiteral("tal"), QStringLiteral("testAppId"), testKey);
    {
        VendorTal vendor;
        QCOMPARE(QString::fromStdString(talsim::appId()), expected);
        QVERIFY(talsim::initialized());
        // The SDK's log goes to one folder of this run below the resource folder.
        const QString folder = QString::fromStdString(talsim::logFolder());
        QVERIFY2(folder.startsWith(KyOption::getDataPath() + QStringLiteral("/logs/tallogs/")), qPrintable(folder));
        QVERIFY(QFileInfo(folder).isDir());
    }
    QVERIFY(!talsim::initialized());
    // The key never reaches the call log.
    QVERIFY(!KyTest::readFile(KyTest::tempDir() + QStringLiteral("/tal-calls.jsonl")).contains(expected.toUtf8()));
    // Rows with an empty testKey column rely on the stored test key, and the other tests on
    // used_test being 0, so both are written back.
    setSetting(QStringLiteral("version"), QStringLiteral("used_test"), 0);
    setSetting(QStringLiteral("tal"), QStringLiteral("testAppId"), QStringLiteral("pQ7vNc2XaR"));
}

// Without an application key the line does not start at all.
void TestTalVendor::missingKeyFailsTheStart()
{
    // With used_test at 0 the online key is the one in use, so emptying it is enough although a
    // test key is still configured. The old value is kept here for the restore at the end.
    const QString online = KyOption::settings()->getOption(QStringLiteral("tal"), QStringLiteral("onlineAppId")).toString();
    setSetting(QStringLiteral("version"), QStringLiteral("used_test"), 0);
    setSetting(QStringLiteral("tal"), QStringLiteral("onlineAppId"), QString());
    {
        VendorTal vendor;
        QVERIFY(!talsim::initialized());
        QCOMPARE(callNames().count(QStringLiteral("IRtcCapture::StartCapture")), 0);
        QVERIFY(!TalMedia::instance()->sdkInitialized);
    }
    setSetting(QStringLiteral("tal"), QStringLiteral("onlineAppId"), online);
}

// An empty array means that neither the capture nor the encode size may be set. 1 to 3 map to
// 320x240, 480x360 and 960x720, while 0 and 4 probe the values just outside that range on both
// sides.
void TestTalVendor::captureSize_data()
{
    QTest::addColumn<QVariant>("resolution");
    QTest::addColumn<QJsonArray>("size");

    QTest::addRow("1") << QVariant(1) << QJsonArray{ 320, 240, 15 };
    QTest::addRow("2") << QVariant(2) << QJsonArray{ 480, 360, 15 };
    QTest::addRow("3") << QVariant(3) << QJsonArray{ 960, 720, 15 };
    QTest::addRow("0") << QVariant(0) << QJsonArray();
    QTest::addRow("4") << QVariant(4) << QJsonArray();
}

// All calls checked here come from constructing the vendor; start() is never called. The call
// names are read once, so every position compared below refers to the same list.
void TestTalVendor::captureSize()
{
    QFETCH(QVariant, resolution);
    QFETCH(QJsonArray, size);

    setSetting(QStringLiteral("live"), QStringLiteral("cameraResolution"), resolution);
    {
        VendorTal vendor;
        const QStringList names = callNames();
        if (size.isEmpty()) {
            QCOMPARE(names.count(QStringLiteral("IRtcCapture::SetCaptureResolution")), 0);
            QCOMPARE(names.count(QStringLiteral("IRtcCapture::SetEncodeResolution")), 0);
        } else {
            // The complete list of calls is compared, so a repeated call with the same size fails
            // just like a wrong size.
            QCOMPARE(argsOf(QStringLiteral("IRtcCapture::SetCaptureResolution")), QList<QJsonArray>{ size });
            QCOMPARE(argsOf(QStringLiteral("IRtcCapture::SetEncodeResolution")), QList<QJsonArray>{ size });
            QVERIFY(names.indexOf(QStringLiteral("IRtcCapture::SetCaptureResolution"))
                    < names.indexOf(QStringLiteral("IRtcCapture::SetEncodeResolution")));
        }
        // Bit rate and gain control are expected in every row, also in those where the resolution
        // is out of range and no size is set.
        QCOMPARE(argsOf(QStringLiteral("IRtcCapture::SetVideoBitrate")), QList<QJsonArray>{ QJsonArray{ 256000 } });
        QCOMPARE(argsOf(QStringLiteral("SetAGCEnable")), QList<QJsonArray>{ QJsonArray{ false } });
        // Set-up order: bit rate, mirror setting, camera closed, capture started, and
        // only then the device manager's first look at the volumes.
        const int bitrate = names.indexOf(QStringLiteral("IRtcCapture::SetVideoBitrate"));
        const int mirror = names.indexOf(QStringLiteral("IRtcCapture::SetMirrorMode"));
        const int camera = names.indexOf(QStringLiteral("IRtcCapture::OpenCamera"));
        const int start = names.indexOf(QStringLiteral("IRtcCapture::StartCapture"));
        QVERIFY(bitrate >= 0 && bitrate < mirror && mirror < camera && camera < start);
        QVERIFY(start < names.indexOf(QStringLiteral("GetSpeakerVolume")));
        QCOMPARE(argsOf(QStringLiteral("IRtcCapture::OpenCamera")).first(), QJsonArray{ QString() });
    }
    // The rows set their own value, but the tests after this one expect the resting resolution.
    setSetting(QStringLiteral("live"), QStringLiteral("cameraResolution"), 1);
}

void TestTalVendor::releaseEndsThreads()
{
    // Deleting the vendor while pictures, levels and players are running leaves no
    // SDK thread behind, so nothing can call into a deleted callback object.
    setLesson(1, 555, 1);
    setVideoSetting(QStringLiteral("cameraid_tal"), QStringLiteral("tal-camera-0"));
    // The remote user and its stream exist before the vendor starts, so the join finds something
    // to play. That gives the one player and the pictures this test waits for.
    talsim::remoteUserJoin("2");
    talsim::remoteUserPublish("2", "kaiyo_555_2", 81, 90, 240);
    talsim::setMicrophoneLevel(40);
    // The base is taken after the simulated room is prepared, so threads that exist already do not
    // count against the vendor.
    const int threadsBefore = talsim::liveThreads();
    {
        VendorTal vendor;
        QSignalSpy pictures(vendor.mediaManager(), &KyMediaManager::playImageChanged);
        QSignalSpy published(vendor.mediaManager(), &KyMediaManager::publishStart);
        vendor.start();
        QVERIFY(published.wait(5000));
        QVERIFY(pictures.wait(5000));
        QCOMPARE(TalMedia::instance()->playerCount(), 1);
        // At least three additional threads must be running at this point; otherwise the
        // comparison after the block would prove nothing about ending them.
        QVERIFY(talsim::liveThreads() >= threadsBefore + 3);
    }
    QCOMPARE(talsim::liveThreads(), threadsBefore);
    QCOMPARE(talsim::liveObjects(), 0);
    QCOMPARE(TalMedia::instance()->playerCount(), 0);
    QVERIFY(!talsim::initialized());
    // Reports still queued for the deleted media manager are dropped.
    QTest::qWait(100);
}

// A connection made with text signatures is resolved only at run time: after a rename or a changed
// parameter type the code still compiles and connect() merely fails with a warning. These lookups
// turn such a change into a failing test.
void TestTalVendor::signatures()
{
    // Everything other libraries connect by text resolves through the meta-objects.
    VendorTal vendor;
    const QMetaObject *v = vendor.metaObject();
    // The lookup compares normalized signatures, so the texts have no spaces and no parameter
    // names.
    for (const char *slot : { "onStopFinished()", "onPublishStart()", "onPlayStart()" })
        QVERIFY2(v->indexOfSlot(slot) >= 0, slot);
    for (const char *signal : { "startOrStopFinished()", "enableChangeVendor(int)" })
        QVERIFY2(v->indexOfSignal(signal) >= 0, signal);

    const QMetaObject *m = vendor.mediaManager()->metaObject();
    QCOMPARE(QString::fromLatin1(m->className()), QStringLiteral("TalMediaManager"));
    // The texts follow the declarations to the letter, "meidaNetworkState" included; changing the
    // spelling on one side only would cut connections made by text. Both forms of
    // localRecordAudioVolumeListChanged have to exist.
    for (const char *signal : { "publishStart()", "playStart()", "stopFinished()", "publishImageChanged(QImage)",
                                "playImageChanged(QImage)", "assistantPlayImageChanged(QImage,Global::Role)",
                                "errors(QString,QString,int)", "mediaReconnect(QString)", "mediaDisconnect(QString)",
                                "cameraStateChange(bool,bool)", "localRecordAudioVolumeChanged(int)",
                                "localRecordAudioVolumeListChanged(QList<int>,int)",
                                "localRecordAudioVolumeListChanged(QList<int>)", "remotePlayAudioVolumeChanged(int)",
                                "meidaNetworkState(Global::NetworkState)", "mediaBandwidth(long,long)",
                                "testNetworkFinished(Global::NetworkState)", "playAvValueChanged(int,int)" })
        QVERIFY2(m->indexOfSignal(signal) >= 0, signal);
    for (const char *slot : { "onPublishStart()", "onMicrophoneMuteStatusChange(bool)", "onRestorePlayoutVolume()",
                              "onRestoreAudioInVolume()" })
        QVERIFY2(m->indexOfSlot(slot) >= 0, slot);
    QVERIFY(vendor.mediaManager()->getDeviceManager()->metaObject()->indexOfSignal(
                "sigMicrophoneMuteStatusChange(bool)") >= 0);

    const QMetaObject *h = KyTalSignals::instance()->metaObject();
    // The order of this list matters. The loop below compares method by method from
    // methodOffset(), which skips the inherited ones, so the texts must stand in declaration
    // order. A further signal or slot in the hub class changes the count of 22 and needs an entry
    // here.
    const char *hubSignals[] = { "sigPublishStart()", "sigPlayStart()", "sigStopFinished()",
                                 "sigPlayImageChanged(QImage)", "sigPublishImageChanged(QImage)",
                                 "sigAssistantPlayImageChanged(QImage,Global::Role)", "sigErrors(QString,QString,int)",
                                 "sigMediaConnect(QString)", "sigMediaDisconnect(QString)",
                                 "sigCameraStateChange(bool,bool)", "sigRecordAudioVolume(int)",
                                 "sigPlaybackAudioVolume(int)", "sigRecordAudioMaxValueList(QList<int>)",
                                 "sigNetworkQuality(Global::NetworkState)", "sigMediaBandwidth(long,long)",
                                 "sigOverlayFilePosChange(int,int)", "sigRestoreAudioInVolume()",
                                 "sigRestorePlayoutVolume()", "sigDeviceStateChanged()", "sigPlayButtonStop()",
                                 "sigJoinChannelResult(bool,int,QString)", "sigUserAudioVolume(QString,int)" };
    QCOMPARE(h->methodCount() - h->methodOffset(), 22);
    for (int i = 0; i < 22; ++i)
        QCOMPARE(h->method(h->methodOffset() + i).methodSignature(), QByteArray(hubSignals[i]));

    // CTALMixing is examined through its static meta-object, so no mixing object has to be created
    // for the lookup.
    QVERIFY(TalMedia::instance()->metaObject()->indexOfSlot("onJoinRoomSuccess()") >= 0);
    QVERIFY(CTALMixing::staticMetaObject.indexOfSlot("onPosTimeout()") >= 0);
}

// Thirty short-lived vendors are destroyed at varying moments around the join, to hit the race
// between the release and the room's report.
void TestTalVendor::teardownWhileJoining()
{
    // The vendor goes away while the room's join report restarts the own stream and
    // starts players on the room's thread: nothing may touch a released object.
    setLesson(2, 31, 1);
    talsim::remoteUserPublish("1", "kaiyo_31_1", 81, 90, 240);
    for (int round = 0; round < 30; ++round) {
        // The delay runs through 0 to 3 ms and the wait below through 0 to 4 ms, so the pairs
        // shift from round to round. Round 7 has a delay of 3 ms and a wait of 2 ms, which puts
        // the release shortly before the join is due.
        talsim::setJoinDelayMs(round % 4);
        VendorTal vendor;
        vendor.start();
        // Every third round skips the wait, so the vendor is destroyed straight after start()
        // without the event loop having run.
        if (round % 3)
            QTest::qWait(round % 5);
    }
    // Checked once after all rounds: a single object or player left behind by any of the thirty
    // vendors would still show in these totals.
    QCOMPARE(talsim::liveObjects(), 0);
    QCOMPARE(TalMedia::instance()->playerCount(), 0);
    // The TalMedia instance outlives the vendors, so a join report that arrived too late would
    // leave this flag set.
    QVERIFY(!TalMedia::instance()->joined);
}

// The guiless main creates a QCoreApplication, which provides the event loop for timers and queued
// signals without needing a display.
QTEST_GUILESS_MAIN(TestTalVendor)
#include "tst_talvendor.moc"
