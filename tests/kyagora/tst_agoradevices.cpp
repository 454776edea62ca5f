// The Agora device manager over the simulated engine's virtual devices: lists with
// the current device first, choices kept in the video settings, volume scale and
// restore rules, muting, and the device tests.

#include <QSignalSpy>
#include <QtTest>

#include <agorasimulation.h>
#include <kyoption.h>
#include <vendoragora.h>

#include "agoradevicemanager.h"
#include "agorafixture.h"
#include "agoramediamanager.h"
#include "kytest.h"

using namespace AgoraTest;
namespace sim = agora::sim;

// Each test prepares the simulated machine and the stored settings first and calls start()
// afterwards, because creating the vendor already applies the stored device choices. From then on
// the test drives the device manager and compares its answers with the state of the simulation.
// Manager volumes are percentages, engine volumes run from 0 to 255.
class TestAgoraDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lists_data();
    void lists();
    void choicesFromSettings();
    void emptyCameraName();
    void loudspeakerChoiceKept();
    void loudspeakerRestore_data();
    void loudspeakerRestore();
    void microphoneRestore_data();
    void microphoneRestore();
    void volumeAndMute();
    void mutedMicrophoneSilencesStream();
    void deviceTests();
    void withoutEngine();

private:
    AgoraDeviceManager *start();

    VendorAgora *m_vendor = nullptr;
};

void TestAgoraDevices::initTestCase()
{
    useCallLog();
}

void TestAgoraDevices::init()
{
    sim::reset();
    clearCallLog();
    // Stored choices outlive a vendor, so they are emptied here to keep one test from selecting
    // devices for the next.
    for (const char *key : { "loudspeakerid", "microphoneid", "cameraid", "cameraname" })
        setVideoSetting(QLatin1String(key), QString());
    setLesson(2, 1357, 1);
}

void TestAgoraDevices::cleanup()
{
    // Runs after a failed test too. Clearing the pointer matters because a test that fails before
    // start() would otherwise have the old vendor deleted twice.
    delete m_vendor;
    m_vendor = nullptr;
}

// Call it at most once per test: m_vendor holds a single vendor for cleanup. The result is null if
// the media manager's device manager is of another class.
AgoraDeviceManager *TestAgoraDevices::start()
{
    m_vendor = new VendorAgora;
    return qobject_cast<AgoraDeviceManager *>(m_vendor->mediaManager()->getDeviceManager());
}

void TestAgoraDevices::lists_data()
{
    // The numbers are also compared with the deviceType of the listed entries, so they have to
    // match that enumeration.
    QTest::addColumn<int>("type");
    QTest::addRow("cameras") << 2;
    QTest::addRow("microphones") << 0;
    QTest::addRow("loudspeakers") << 1;
}

void TestAgoraDevices::lists()
{
    QFETCH(int, type);
    // The entry without an id is left out of the lists but still takes up a position in the
    // engine's numbering.
    const std::vector<sim::Device> devices = {
        { "id-a", "Device A" }, { "", "No id" }, { "id-b", "Device B" }, { "id-c", "Device C" },
    };
    if (type == 0)
        sim::setRecordingDevices(devices);
    else if (type == 1)
        sim::setPlaybackDevices(devices);
    else
        sim::setVideoDevices(devices);
    AgoraDeviceManager *dm = start();
    QVERIFY(dm);

    // Fetches a fresh list on each call. QCOMPARE cannot be used in a lambda that returns a value,
    // so a wrong type yields a marker that makes the caller's comparison fail.
    auto listIds = [&] {
        const QList<KyDeviceInfo> list = type == 0 ? dm->getMicrophoneList()
                                         : type == 1 ? dm->getLoudspeakerList() : dm->getCameraList();
        QStringList ids;
        for (const KyDeviceInfo &d : list) {
            ids << QString::fromStdString(d.deviceUuid());
            if (int(d.deviceType()) != type)
                return QStringList{ QStringLiteral("wrong type") };
        }
        return ids;
    };
    // The current device first, then the others in the engine's order, no empty id.
    QCOMPARE(listIds(), (QStringList{ "id-a", "id-b", "id-c" }));
    // Choosing the last device moves it to the front while the others keep their order: c, a, b.
    if (type == 0)
        dm->setMicrophone("id-c");
    else if (type == 1)
        dm->setLoudspeaker("id-c");
    else
        dm->setCamera("id-c");
    QCOMPARE(listIds(), (QStringList{ "id-c", "id-a", "id-b" }));
    const QList<KyDeviceInfo> list = type == 0 ? dm->getMicrophoneList()
                                     : type == 1 ? dm->getLoudspeakerList() : dm->getCameraList();
    QCOMPARE(QString::fromStdString(list.first().deviceName()), QStringLiteral("Device C"));
    // The index is the engine's position, not the place in this list: a is 0, the entry without an
    // id 1, b 2 and c 3.
    QCOMPARE(list.first().deviceIndex(), 3);

    // No current device reported: the engine's order.
    sim::clearCurrentDevices();
    QCOMPARE(listIds(), (QStringList{ "id-a", "id-b", "id-c" }));
}

void TestAgoraDevices::choicesFromSettings()
{
    setVideoSetting(QStringLiteral("loudspeakerid"), QStringLiteral("sim-speaker-1"));
    setVideoSetting(QStringLiteral("microphoneid"), QStringLiteral("sim-mic-1"));
    // The camera is looked up by its stored name, and the id found for it is written back to
    // cameraid.
    setVideoSetting(QStringLiteral("cameraname"), QStringLiteral("USB Camera"));
    // These values would not survive a detour through percentages: 90 of 255 is 35.3 percent, and
    // 35 percent gives back 89. The exact comparison below therefore shows that the engine's own
    // value is kept.
    sim::setPlaybackVolume(100);
    sim::setRecordingVolume(90);
    AgoraDeviceManager *dm = start();
    QCOMPARE(QString::fromStdString(sim::currentPlaybackDevice()), QStringLiteral("sim-speaker-1"));
    QCOMPARE(QString::fromStdString(sim::currentRecordingDevice()), QStringLiteral("sim-mic-1"));
    QCOMPARE(QString::fromStdString(sim::currentVideoDevice()), QStringLiteral("sim-camera-1"));
    QCOMPARE(videoSetting(QStringLiteral("cameraid")), QStringLiteral("sim-camera-1"));
    // A device switch keeps the volumes.
    QCOMPARE(sim::playbackVolume(), 100);
    QCOMPARE(sim::recordingVolume(), 90);
    QCOMPARE(dm->getCamera(), std::string("sim-camera-1"));
    QCOMPARE(dm->getMicrophone(), std::string("sim-mic-1"));
    // The microphone choice is the settings window's to store.
    dm->setMicrophone("sim-mic-0");
    QCOMPARE(videoSetting(QStringLiteral("microphoneid")), QStringLiteral("sim-mic-1"));
}

void TestAgoraDevices::emptyCameraName()
{
    start();
    // Without a stored name no camera is selected in the engine, yet the cameraid key is present
    // afterwards with an empty value.
    QVERIFY(calls(QStringLiteral("IVideoDeviceManager::setDevice")).isEmpty());
    QVERIFY(KyOption::videoSettings()->isExistKey(QStringLiteral("device"), QStringLiteral("cameraid")));
    QCOMPARE(videoSetting(QStringLiteral("cameraid")), QString());
}

void TestAgoraDevices::loudspeakerChoiceKept()
{
    sim::setPlaybackVolume(77);
    AgoraDeviceManager *dm = start();
    dm->setLoudspeaker("sim-speaker-1");
    QCOMPARE(videoSetting(QStringLiteral("loudspeakerid")), QStringLiteral("sim-speaker-1"));
    // Refused by the engine: the previous device and the stored choice stay, and so
    // does the volume.
    dm->setLoudspeaker("no-such-speaker");
    QCOMPARE(QString::fromStdString(sim::currentPlaybackDevice()), QStringLiteral("sim-speaker-1"));
    QCOMPARE(videoSetting(QStringLiteral("loudspeakerid")), QStringLiteral("sim-speaker-1"));
    QCOMPARE(sim::playbackVolume(), 77);
    // Reading the list rewrites the stored loudspeaker with the current one.
    setVideoSetting(QStringLiteral("loudspeakerid"), QStringLiteral("stale"));
    dm->getLoudspeakerList();
    QCOMPARE(videoSetting(QStringLiteral("loudspeakerid")), QStringLiteral("sim-speaker-1"));
}

void TestAgoraDevices::loudspeakerRestore_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("device");
    QTest::addRow("0") << 0 << 20 << 51;
    QTest::addRow("12") << 12 << 20 << 51;
    QTest::addRow("13") << 13 << 20 << 51;
    // The upper edge of the range counted as too quiet: 14 of 255 is 5.49 percent and rounds to 5,
    // so 20 percent is used instead, which is 51.
    QTest::addRow("14") << 14 << 20 << 51;
    // 15 of 255 is 5.88 percent, rounds to 6 and is kept.
    QTest::addRow("15") << 15 << 6 << 15;
    // 200 rounds to 78 percent, which would convert back to 199. The device stays at 200, so an
    // acceptable volume is only stored and not written again.
    QTest::addRow("200") << 200 << 78 << 200;
}

void TestAgoraDevices::loudspeakerRestore()
{
    QFETCH(int, system);
    QFETCH(int, stored);
    QFETCH(int, device);
    AgoraDeviceManager *dm = start();
    // Muted first to show that the restore lifts the mute. The system volume has to be set
    // afterwards, because muting puts the device at 0.
    dm->setLoudspeakerMute(true);
    sim::setPlaybackVolume(system);
    dm->restoreLoudspeakerVolume();
    QCOMPARE(dm->loudspeakerVolume(), stored);
    QCOMPARE(sim::playbackVolume(), device);
    QVERIFY(!dm->loudspeakerMute());
    QVERIFY(!sim::playbackMute());
}

void TestAgoraDevices::microphoneRestore_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("device");
    QTest::addRow("15") << 15 << false << 6 << 15;
    // 12 of 255 rounds to 5 percent, too quiet; the microphone falls back to 60 percent, which is
    // 153, and not to the loudspeaker's 20.
    QTest::addRow("12") << 12 << false << 60 << 153;
    // A muted microphone gets the fallback even though its volume of 200 would be loud enough.
    QTest::addRow("200 muted") << 200 << true << 60 << 153;
    QTest::addRow("200") << 200 << false << 78 << 200;
}

void TestAgoraDevices::microphoneRestore()
{
    QFETCH(int, system);
    QFETCH(bool, muted);
    QFETCH(int, stored);
    QFETCH(int, device);
    AgoraDeviceManager *dm = start();
    // Created after start() so that only signals from the restore are counted.
    QSignalSpy muteSignals(dm, &KyDeviceManager::sigMicrophoneMuteStatusChange);
    sim::setRecordingVolume(system);
    sim::setRecordingMute(muted);
    dm->restoreMicrophoneVolume();
    QCOMPARE(dm->microphoneVolume(), stored);
    QCOMPARE(sim::recordingVolume(), device);
    QVERIFY(!dm->microphoneMute());
    // How many signals are sent is left open; the last one has to say unmuted. The count is
    // checked first because last() needs a non-empty list.
    QVERIFY(muteSignals.count() >= 1);
    QCOMPARE(muteSignals.last().at(0).toBool(), false);
}

void TestAgoraDevices::volumeAndMute()
{
    AgoraDeviceManager *dm = start();
    // Volume 0 counts as muting, and the next volume above 0 lifts it again.
    dm->setLoudspeakerVolume(0);
    QVERIFY(dm->loudspeakerMute());
    QCOMPARE(sim::playbackVolume(), 0);
    dm->setLoudspeakerVolume(1);
    // One percent of 255 is 2.55, rounded to 3.
    QCOMPARE(sim::playbackVolume(), 3);
    QVERIFY(!dm->loudspeakerMute());
    dm->setLoudspeakerVolume(50);
    QCOMPARE(sim::playbackVolume(), 128);  // 127.5 rounds upward
    // Muting sets the device to 0 but keeps the percentage, from which unmuting restores 128.
    dm->setLoudspeakerMute(true);
    QCOMPARE(sim::playbackVolume(), 0);
    QCOMPARE(dm->loudspeakerVolume(), 50);
    dm->setLoudspeakerMute(false);
    QCOMPARE(sim::playbackVolume(), 128);

    QSignalSpy muteSignals(dm, &KyDeviceManager::sigMicrophoneMuteStatusChange);
    dm->setMicrophoneVolume(40);
    QCOMPARE(sim::recordingVolume(), 102);
    dm->setMicrophoneMute(true);
    QCOMPARE(sim::recordingVolume(), 0);
    dm->setMicrophoneMute(false);
    QCOMPARE(sim::recordingVolume(), 102);
    dm->setMicrophoneVolume(0);
    QVERIFY(dm->microphoneMute());
    // One signal for each call: volume 40 gives false, mute true, unmute false, volume 0 true.
    QCOMPARE(muteSignals.count(), 4);
    QCOMPARE(muteSignals.at(0).at(0).toBool(), false);
    QCOMPARE(muteSignals.at(1).at(0).toBool(), true);
    QCOMPARE(muteSignals.at(3).at(0).toBool(), true);
}

void TestAgoraDevices::mutedMicrophoneSilencesStream()
{
    AgoraDeviceManager *dm = start();
    KyMediaManager *media = m_vendor->mediaManager();
    dm->setMicrophoneMute(true);  // not publishing: only the device
    // The parameter belongs to the outgoing stream, so muting before publishing leaves it unset.
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.record.signal.volume")), QString());
    QSignalSpy published(media, &KyMediaManager::publishStart);
    m_vendor->start();
    // wait() counts only a signal that arrives after it is called, so publishing has to be
    // reported from the event loop and not from within start().
    QVERIFY(published.wait(5000));
    // The microphone is already muted, but the repeated call is not skipped and now reaches the
    // stream as well.
    dm->setMicrophoneMute(true);
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.record.signal.volume")), QStringLiteral("0"));
    dm->setMicrophoneMute(false);
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.record.signal.volume")), QStringLiteral("100"));
}

void TestAgoraDevices::deviceTests()
{
    const QString sound = KyTest::tempDir() + QStringLiteral("/sound.wav");
    // The length is given because the text contains zero bytes. With the 28 zeros appended next
    // this makes a 44-byte WAV header.
    QByteArray wav("RIFF\0\0\0\0WAVEfmt ", 16);
    wav.append(QByteArray(28, '\0'));
    // Offset 28 holds the byte rate, here 0x1f40 = 8000 in little-endian order, so the 8000 data
    // bytes that follow last one second.
    wav.replace(28, 4, QByteArray("\x40\x1f\0\0", 4));
    wav.append(QByteArray(8000, '\0'));
    QVERIFY(KyTest::writeFile(sound, wav));

    // Needed for its effect: start() creates the vendor that the next line uses.
    AgoraDeviceManager *dm = start();
    KyMediaManager *media = m_vendor->mediaManager();
    // Volumes that stand for whole percentages (the start applies the percentage).
    sim::setPlaybackVolume(102);
    // 102 is exactly 40 percent of 255 and 153 exactly 60, so both survive the conversion. A value
    // of 100 would become 39 percent and come back as 99.
    sim::setRecordingVolume(153);
    QVERIFY(media->startMicrophoneTest(std::string()));
    // A second start is refused while the test runs, and the running test goes on.
    QVERIFY(!media->startMicrophoneTest(std::string()));
    QCOMPARE(sim::recordingTestIntervalMs(), 50);

    // A loudspeaker test suspends the microphone test and brings it back.
    QVERIFY(media->startLoudspeakerTest(sound.toStdString(), std::string()));
    QVERIFY(sim::playbackTestRunning());
    // An interval of 0 means that no recording test is running; 50 marks the microphone test as
    // active.
    QCOMPARE(sim::recordingTestIntervalMs(), 0);
    // The refused start must not disturb the suspended microphone test, which has to resume after
    // the stop below.
    QVERIFY(!media->startLoudspeakerTest(sound.toStdString(), std::string()));
    media->stopLoudspeakerTest();
    QVERIFY(!sim::playbackTestRunning());
    QCOMPARE(sim::recordingTestIntervalMs(), 50);
    media->stopMicrophoneTest();
    QCOMPARE(sim::recordingTestIntervalMs(), 0);
    // The tests leave the volumes as they were.
    QCOMPARE(sim::playbackVolume(), 102);
    QCOMPARE(sim::recordingVolume(), 153);

    // The camera test captures and shows the picture but sends nothing.
    QVERIFY(media->startCameraTest("sim-camera-1"));
    QCOMPARE(QString::fromStdString(sim::currentVideoDevice()), QStringLiteral("sim-camera-1"));
    QVERIFY(sim::captureRunning());
    QCOMPARE(QString::fromStdString(sim::parameter("rtc.video.mute_me")), QStringLiteral("true"));
    QCOMPARE(QString::fromStdString(sim::parameter("che.video.local.send")), QStringLiteral("false"));
    media->stopCameraTest();
    QVERIFY(!sim::captureRunning());

    // A file the engine cannot play: the test does not start.
    QVERIFY(!media->startLoudspeakerTest("/no/such/file.wav", std::string()));
    Q_UNUSED(dm);
}

void TestAgoraDevices::withoutEngine()
{
    // Has to come before start(), because the vendor initialises the engine while it is being
    // created.
    sim::setInitializeResult(-1);
    AgoraDeviceManager *dm = start();
    // The manager exists even though the engine failed; its lists and current device are simply
    // empty.
    QVERIFY(dm);
    QVERIFY(dm->getCameraList().isEmpty());
    QVERIFY(dm->getLoudspeaker().empty());
    dm->setLoudspeakerVolume(30);
    // The percentage is remembered without a device to apply it to.
    QCOMPARE(dm->loudspeakerVolume(), 30);
    QSignalSpy muteSignals(dm, &KyDeviceManager::sigMicrophoneMuteStatusChange);
    // Setting the volume to 0 announces the mute even without an engine, unlike the direct unmute
    // below.
    dm->setMicrophoneVolume(0);
    QCOMPARE(muteSignals.count(), 1);
    dm->setMicrophoneMute(false);  // no handle: nothing, not even the signal
    QCOMPARE(muteSignals.count(), 1);
    QVERIFY(!m_vendor->mediaManager()->startMicrophoneTest(std::string()));
    QVERIFY(!m_vendor->mediaManager()->startCameraTest("sim-camera-1"));
}

QTEST_GUILESS_MAIN(TestAgoraDevices)
#include "tst_agoradevices.moc"
