// Devices of line 3: the start-up choice from the video settings, list order,
// volume restore thresholds, mute and volume conversion, the published mute,
// camera changes and tests.

#include <QSignalSpy>
#include <QtTest>

#include <kydevicemanager.h>
#include <kymediamanager.h>
#include <talsimulation.h>
#include <vendortal.h>

#include "kytalsignals.h"
#include "talfixture.h"
#include "talmedia.h"

using namespace TalTest;

// Lets the network test take the state out of the QVariant that the signal spy records.
Q_DECLARE_METATYPE(Global::NetworkState)

namespace {

QStringList ids(const QList<KyDeviceInfo> &list)
{
    QStringList out;
    for (const KyDeviceInfo &d : list)
        out << QString::fromStdString(d.deviceUuid());
    return out;
}

QString str(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

// Each test first arranges the simulated machine and the settings, then calls startVendor(),
// because the devices are chosen and the volumes restored while the vendor starts up. After that
// it compares what the device manager reports with what the SDK was told.
class TestTalDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startupChoice_data();
    void startupChoice();
    void listOrder();
    void volumeRestore_data();
    void volumeRestore();
    void mutedMicrophoneRestoredTo50();
    void muteAndVolume();
    void publishedMute_data();
    void publishedMute();
    void cameraChanged_data();
    void cameraChanged();
    void cameraTest();
    void networkTestAndDeviceReports();

private:
    void startVendor();
    void publish(int role, int roomType);

    // Owned by the test and deleted in cleanup(). The two pointers below are obtained through it
    // and are never deleted here.
    VendorTal *m_vendor = nullptr;
    KyMediaManager *m_media = nullptr;
    KyDeviceManager *m_devices = nullptr;
};

void TestTalDevices::initTestCase()
{
    useCallLog();
}

void TestTalDevices::init()
{
    talsim::reset();
    clearCallLog();
    // The settings outlive a single test, so a camera id stored by one case would otherwise steer
    // the start-up choice of the next.
    for (const char *key : { "loudspeakerid", "microphoneid", "cameraid_tal", "cameraname" })
        setVideoSetting(QString::fromLatin1(key), QString());
    setLesson(1, 606, 1);
}

// Qt Test also calls this after a failed check, so the next test does not start with a vendor left
// over. The borrowed pointers are reset along with their source.
void TestTalDevices::cleanup()
{
    delete m_vendor;
    m_vendor = nullptr;
    m_media = nullptr;
    m_devices = nullptr;
}

// Call it after the machine and the settings are in place; changes made later no longer take part
// in the start-up choice.
void TestTalDevices::startVendor()
{
    m_vendor = new VendorTal;
    m_media = m_vendor->mediaManager();
    m_devices = m_media->getDeviceManager();
    QVERIFY(m_devices);
}

// Brings the started vendor to the point where it publishes. Role and room type are set first,
// because what is opened and muted depends on them.
void TestTalDevices::publish(int role, int roomType)
{
    setLesson(role, 606, roomType);
    QSignalSpy published(m_media, &KyMediaManager::publishStart);
    m_vendor->start();
    // wait() only counts a signal that arrives while it runs, so publishStart has to come through
    // the event loop after start() has returned.
    QVERIFY(published.wait(5000));
    QVERIFY(talsim::flush());
    // Delivers what has been queued for this thread, so that callers see a settled state.
    QCoreApplication::processEvents();
}

// The cases show the order of choice: the stored id if such a device exists, for cameras then the
// stored name, then the default-flagged device, then the first in the list. The last column is the
// camera key afterwards, which changes only when a camera was found by its name.
void TestTalDevices::startupChoice_data()
{
    QTest::addColumn<int>("machine");  // 0 built-in, 1 nothing flagged as default, 2 two cameras named "Same"
    QTest::addColumn<QString>("loudspeakerId");
    QTest::addColumn<QString>("microphoneId");
    QTest::addColumn<QString>("cameraId");
    QTest::addColumn<QString>("cameraName");
    QTest::addColumn<QString>("speaker");
    QTest::addColumn<QString>("microphone");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("cameraKeyAfter");

    QTest::addRow("empty settings: default-flagged devices")
        << 0 << "" << "" << "" << "" << "tal-speaker-1" << "tal-mic-1" << "tal-camera-1" << "";
    QTest::addRow("empty settings, nothing flagged: first devices")
        << 1 << "" << "" << "" << "" << "tal-speaker-0" << "tal-mic-0" << "tal-camera-0" << "";
    QTest::addRow("stored ids")
        << 0 << "tal-speaker-0" << "tal-mic-0" << "tal-camera-0" << "" << "tal-speaker-0" << "tal-mic-0"
        << "tal-camera-0" << "tal-camera-0";
    QTest::addRow("stale ids fall back")
        << 0 << "gone" << "gone" << "gone" << "" << "tal-speaker-1" << "tal-mic-1" << "tal-camera-1" << "gone";
    // At start-up "-1" does not leave the camera unselected: the flagged one is taken, and the
    // stored "-1" stays as it is.
    QTest::addRow("no camera chosen")
        << 0 << "" << "" << "-1" << "" << "tal-speaker-1" << "tal-mic-1" << "tal-camera-1" << "-1";
    // The name wins over the default flag: tal-camera-1 is flagged, yet tal-camera-0 is taken and
    // its id is stored for the next start.
    QTest::addRow("camera found by name is stored")
        << 0 << "" << "" << "" << "Integrated Camera" << "tal-speaker-1" << "tal-mic-1" << "tal-camera-0"
        << "tal-camera-0";
    // The search by name does not stop at the first hit: cam-a and cam-b both match, and cam-b,
    // the later one, is kept.
    QTest::addRow("same name twice: the later camera")
        << 2 << "" << "" << "" << "Same" << "tal-speaker-1" << "tal-mic-1" << "cam-b" << "cam-b";
}

void TestTalDevices::startupChoice()
{
    QFETCH(int, machine);
    QFETCH(QString, loudspeakerId);
    QFETCH(QString, microphoneId);
    QFETCH(QString, cameraId);
    QFETCH(QString, cameraName);
    QFETCH(QString, speaker);
    QFETCH(QString, microphone);
    QFETCH(QString, camera);
    QFETCH(QString, cameraKeyAfter);

    // The optional third value of a device is its default flag. Leaving it out everywhere gives a
    // machine where only the list order can decide.
    if (machine == 1) {
        talsim::setSpeakers({ { "tal-speaker-0", "A" }, { "tal-speaker-1", "B" } });
        talsim::setMicrophones({ { "tal-mic-0", "A" }, { "tal-mic-1", "B" } });
        talsim::setCameras({ { "tal-camera-0", "A" }, { "tal-camera-1", "B" } });
    } else if (machine == 2) {
        // The flagged camera stands between the two that share a name, so neither the flag nor the
        // first match would give the expected cam-b.
        talsim::setCameras({ { "cam-a", "Same" }, { "tal-camera-1", "Other", true }, { "cam-b", "Same" } });
    }
    setVideoSetting(QStringLiteral("loudspeakerid"), loudspeakerId);
    setVideoSetting(QStringLiteral("microphoneid"), microphoneId);
    setVideoSetting(QStringLiteral("cameraid_tal"), cameraId);
    setVideoSetting(QStringLiteral("cameraname"), cameraName);

    startVendor();
    QCOMPARE(str(m_devices->getLoudspeaker()), speaker);
    QCOMPARE(str(m_devices->getMicrophone()), microphone);
    QCOMPARE(str(m_devices->getCamera()), camera);
    // The choice reached the SDK.
    QCOMPARE(str(talsim::currentSpeaker()), speaker);
    QCOMPARE(str(talsim::selectedMicrophone()), microphone);
    // A stale id or "-1" is still there afterwards; falling back to another camera does not
    // overwrite what was stored.
    QCOMPARE(videoSetting(QStringLiteral("cameraid_tal")), cameraKeyAfter);
    // The other keys are never written here.
    QCOMPARE(videoSetting(QStringLiteral("loudspeakerid")), loudspeakerId);
    QCOMPARE(videoSetting(QStringLiteral("microphoneid")), microphoneId);
    // Later choices reach the SDK but not the settings.
    m_devices->setLoudspeaker("tal-speaker-0");
    QCOMPARE(str(talsim::currentSpeaker()), QStringLiteral("tal-speaker-0"));
    // For the loudspeaker "-1" is no choice at all, and the previous device stays.
    m_devices->setLoudspeaker("-1");
    QCOMPARE(str(m_devices->getLoudspeaker()), QStringLiteral("tal-speaker-0"));
    QCOMPARE(videoSetting(QStringLiteral("loudspeakerid")), loudspeakerId);
}

void TestTalDevices::listOrder()
{
    // Both b and d are flagged, so the list can show a default before and after the chosen device.
    talsim::setCameras({ { "a", "A" }, { "b", "B", true }, { "c", "C" }, { "d", "D", true } });
    startVendor();
    // b is the default-flagged one; before c is chosen it leads.
    QCOMPARE(ids(m_devices->getCameraList()).first(), QStringLiteral("b"));
    // Step by step for c: a gives a; b is flagged and goes in front, b a; c is chosen and goes in
    // front, c b a; d is flagged but comes after c, so it is appended, c b a d.
    m_devices->setCamera("c");
    // Defaults met before the chosen device move ahead; after it they are appended.
    QCOMPARE(ids(m_devices->getCameraList()), (QStringList{ "c", "b", "a", "d" }));
    // Now d is met last: b has moved ahead of a, c was appended, and d goes in front of them,
    // which gives d b a c.
    m_devices->setCamera("d");
    QCOMPARE(ids(m_devices->getCameraList()), (QStringList{ "d", "b", "a", "c" }));
    const QList<KyDeviceInfo> list = m_devices->getCameraList();
    QCOMPARE(list.first().deviceType(), KyDeviceInfo::Camera);
    // The index is the place in the SDK's list, where d is the fourth camera, not the place in the
    // sorted list.
    QCOMPARE(list.first().deviceIndex(), 3);
    QCOMPARE(list.first().deviceName(), std::string("D"));
    // A device whose query fails is left out.
    talsim::setFailingCameraQuery(1);
    // Index 1 is b. Without it the rest is built as before: a, then a c, then d in front.
    QCOMPARE(ids(m_devices->getCameraList()), (QStringList{ "d", "a", "c" }));
    QCOMPARE(ids(m_devices->getMicrophoneList()).size(), 2);
    QCOMPARE(m_devices->getLoudspeakerList().first().deviceType(), KyDeviceInfo::Loudspeaker);
}

// The values sit on both sides of each limit. A loudspeaker at 5 or below goes to 20 and a
// microphone at 10 or below to 50, while 6 and 11 are left alone. The muted case keeps its 60 and
// loses only the mute.
void TestTalDevices::volumeRestore_data()
{
    QTest::addColumn<int>("speakerVolume");
    QTest::addColumn<bool>("speakerMuted");
    QTest::addColumn<int>("microphoneVolume");
    QTest::addColumn<int>("speakerAfter");
    QTest::addColumn<int>("microphoneAfter");

    QTest::addRow("5 and 10 raised") << 5 << false << 10 << 20 << 50;
    QTest::addRow("6 and 11 kept") << 6 << false << 11 << 6 << 11;
    QTest::addRow("0 and 0 raised") << 0 << false << 0 << 20 << 50;
    QTest::addRow("muted system loudspeaker is unmuted") << 60 << true << 80 << 60 << 80;
}

void TestTalDevices::volumeRestore()
{
    QFETCH(int, speakerVolume);
    QFETCH(bool, speakerMuted);
    QFETCH(int, microphoneVolume);
    QFETCH(int, speakerAfter);
    QFETCH(int, microphoneAfter);

    talsim::setSpeakerVolume(speakerMuted, speakerVolume);
    talsim::setMicrophoneVolume(microphoneVolume);
    // No restore is called for here; starting the vendor does it. The results are then compared
    // both in the SDK and in the device manager, which must agree.
    startVendor();
    QCOMPARE(talsim::speakerVolume(), speakerAfter);
    QVERIFY(!talsim::speakerMuted());
    QCOMPARE(talsim::microphoneVolume(), microphoneAfter);
    QCOMPARE(m_devices->loudspeakerVolume(), speakerAfter);
    QCOMPARE(m_devices->microphoneVolume(), microphoneAfter);
    QVERIFY(!m_devices->loudspeakerMute());
    QVERIFY(!m_devices->microphoneMute());
}

void TestTalDevices::mutedMicrophoneRestoredTo50()
{
    startVendor();
    m_devices->setMicrophoneMute(true);
    // At 70 the level is far above the limit of 10, so only the mute flag can cause the restore.
    // That is why the result is 50 and not 70.
    talsim::setMicrophoneVolume(70);  // the device reads high, the flag says muted
    QSignalSpy mute(m_devices, &KyDeviceManager::sigMicrophoneMuteStatusChange);
    m_devices->restoreMicrophoneVolume();
    QCOMPARE(talsim::microphoneVolume(), 50);
    QVERIFY(!m_devices->microphoneMute());
    QCOMPARE(mute.last().at(0).toBool(), false);
}

// Mute and volume are tied together: volume 0 means muted, and a volume above 0 lifts the mute.
// Muting turns the device down to 0 while the manager remembers the last level, so unmuting can
// bring it back.
void TestTalDevices::muteAndVolume()
{
    startVendor();
    QSignalSpy mute(m_devices, &KyDeviceManager::sigMicrophoneMuteStatusChange);

    m_devices->setMicrophoneVolume(0);
    QVERIFY(m_devices->microphoneMute());
    QCOMPARE(mute.last().at(0).toBool(), true);
    m_devices->setMicrophoneVolume(40);
    QVERIFY(!m_devices->microphoneMute());
    QCOMPARE(talsim::microphoneVolume(), 40);
    mute.clear();
    m_devices->setMicrophoneMute(true);
    // Repeating the same state is still reported, hence two signals for two equal calls.
    m_devices->setMicrophoneMute(true);
    QCOMPARE(mute.count(), 2);
    QCOMPARE(talsim::microphoneVolume(), 0);
    // The device is at 0 but the manager still answers 40, the level that unmuting restores on the
    // next lines.
    QCOMPARE(m_devices->microphoneVolume(), 40);
    m_devices->setMicrophoneMute(false);
    QCOMPARE(talsim::microphoneVolume(), 40);

    m_devices->setLoudspeakerVolume(30);
    QCOMPARE(talsim::speakerVolume(), 30);
    QVERIFY(!m_devices->loudspeakerMute());
    // The loudspeaker follows the same pattern: muting takes the SDK from 30 to 0, and unmuting
    // returns it to 30.
    m_devices->setLoudspeakerMute(true);
    QCOMPARE(talsim::speakerVolume(), 0);
    QVERIFY(m_devices->loudspeakerMute());
    m_devices->setLoudspeakerMute(false);
    QCOMPARE(talsim::speakerVolume(), 30);
    m_devices->setLoudspeakerVolume(0);
    QVERIFY(m_devices->loudspeakerMute());
}

void TestTalDevices::publishedMute_data()
{
    QTest::addColumn<int>("role");
    QTest::addRow("teacher") << 1;
    QTest::addRow("student") << 2;
    QTest::addRow("assistant") << 4;
}

void TestTalDevices::publishedMute()
{
    QFETCH(int, role);
    startVendor();
    // Not publishing: the stream is left alone.
    m_devices->setMicrophoneMute(true);
    QVERIFY(!talsim::localAudioMuted());
    // Takes the mute back, so that publishing starts with an open microphone.
    m_devices->setMicrophoneMute(false);

    publish(role, 0);
    m_devices->setMicrophoneMute(true);
    QVERIFY(talsim::localAudioMuted());
    m_devices->setMicrophoneMute(false);
    // For roles 1 and 2 the stream opens again with the microphone. For role 4 it stays muted even
    // though the microphone itself is not.
    QCOMPARE(talsim::localAudioMuted(), role == 4);
    // Turning the volume to 0 mutes the published stream just as the mute switch does.
    m_devices->setMicrophoneVolume(0);
    QVERIFY(talsim::localAudioMuted());
}

void TestTalDevices::cameraChanged_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("roomType");
    QTest::addColumn<bool>("publishing");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("open");
    QTest::addColumn<int>("enabled");  // -1 no cameraStateChange

    QTest::addRow("not publishing: selection only") << 1 << 1 << false << "tal-camera-0" << "tal-camera-0" << "" << -1;
    QTest::addRow("teacher publishing") << 1 << 1 << true << "tal-camera-0" << "tal-camera-0" << "tal-camera-0" << 1;
    // Here "-1" closes the open camera and reports it as off, yet tal-camera-1 stays selected.
    QTest::addRow("teacher turns the camera off") << 1 << 1 << true << "-1" << "tal-camera-1" << "" << 0;
    // The new camera is selected but not opened, and no state change is reported. Role 2 in a room
    // of type 0 behaves the same way in the next case.
    QTest::addRow("assistant never opens") << 4 << 1 << true << "tal-camera-0" << "tal-camera-0" << "" << -1;
    QTest::addRow("audio room") << 2 << 0 << true << "tal-camera-0" << "tal-camera-0" << "" << -1;
    // An empty id is ignored: the camera that was selected and open stays so, without a report.
    QTest::addRow("empty id") << 1 << 1 << true << "" << "tal-camera-1" << "tal-camera-1" << -1;
}

void TestTalDevices::cameraChanged()
{
    QFETCH(int, role);
    QFETCH(int, roomType);
    QFETCH(bool, publishing);
    QFETCH(QString, id);
    QFETCH(QString, selected);
    QFETCH(QString, open);
    QFETCH(int, enabled);

    // Starting from tal-camera-1 makes a change to tal-camera-0 visible, and at the end shows that
    // the stored id was left alone.
    setVideoSetting(QStringLiteral("cameraid_tal"), QStringLiteral("tal-camera-1"));
    // Needed here as well, because the case that does not publish never gets to publish(), which
    // sets the lesson otherwise.
    setLesson(role, 606, roomType);
    startVendor();
    if (publishing)
        publish(role, roomType);
    // Created only after publishing has begun, so reports from the start are not counted as
    // results of the change.
    QSignalSpy states(m_media, &KyMediaManager::cameraStateChange);
    m_media->cameraChanged(id.toStdString(), true);
    QVERIFY(talsim::flush());
    // Delivers queued reports before counting; without this, a late one could go unnoticed in the
    // cases that expect none.
    QCoreApplication::processEvents();

    QCOMPARE(str(m_devices->getCamera()), selected);
    QCOMPARE(str(talsim::openCamera()), open);
    if (enabled < 0) {
        QCOMPARE(states.count(), 0);
    } else {
        // The SDK's own camera report may add a second (true, true).
        QVERIFY(states.count() >= 1);
        for (const QList<QVariant> &args : qAsConst(states)) {
            QCOMPARE(args.at(0).toBool(), true);
            QCOMPARE(args.at(1).toBool(), enabled == 1);
        }
    }
    // The choice is not written to the settings here.
    QCOMPARE(videoSetting(QStringLiteral("cameraid_tal")), QStringLiteral("tal-camera-1"));
}

void TestTalDevices::cameraTest()
{
    // These values have to come out as red, (255, 0, 0), in the delivered picture, within 24 per
    // channel.
    talsim::setCaptureColour(81, 90, 240);
    startVendor();
    // A camera is selected at start-up, but it is not opened until a test or publishing needs it.
    QCOMPARE(str(talsim::openCamera()), QString());
    // An empty id is answered with success although no camera is opened.
    QVERIFY(m_media->startCameraTest(""));
    QCOMPARE(str(talsim::openCamera()), QString());

    QSignalSpy pictures(m_media, &KyMediaManager::publishImageChanged);
    QVERIFY(m_media->startCameraTest("tal-camera-0"));
    QCOMPARE(str(talsim::openCamera()), QStringLiteral("tal-camera-0"));
    // Pictures arrive while the event loop runs, so the test has to wait before it looks at the
    // last one.
    QVERIFY(pictures.wait(3000));
    QVERIFY(showsColour(pictures.last().at(0).value<QImage>(), QColor(255, 0, 0)));
    m_media->stopCameraTest();
    QCOMPARE(str(talsim::openCamera()), QString());
    // The microphone test starts even for an id that belongs to no device.
    QVERIFY(m_media->startMicrophoneTest("anything"));
    m_media->stopMicrophoneTest();
}

void TestTalDevices::networkTestAndDeviceReports()
{
    // A signal spy can only record arguments of types known to the meta-object system, so this has
    // to come before the spy is made.
    qRegisterMetaType<Global::NetworkState>("Global::NetworkState");
    startVendor();
    QSignalSpy result(m_media, &KyMediaManager::testNetworkFinished);
    m_media->startNetworkTest();
    // The event loop has not run since the call, so the result must have been sent from within
    // startNetworkTest() itself.
    QCOMPARE(result.count(), 1);  // before it returns
    QCOMPARE(int(result.first().at(0).value<Global::NetworkState>()), int(Global::NetworkGreat));
    m_media->stopNetworkTest();

    // A device report of the SDK's device thread reaches the hub on the GUI thread.
    QSignalSpy devices(KyTalSignals::instance(), &KyTalSignals::sigDeviceStateChanged);
    QThread *deliveredOn = nullptr;
    // The queued connection runs the lambda in this object's thread from its event loop, so
    // deliveredOn stays null until QTRY_VERIFY processes events.
    connect(KyTalSignals::instance(), &KyTalSignals::sigDeviceStateChanged, this,
            [&] { deliveredOn = QThread::currentThread(); }, Qt::QueuedConnection);
    talsim::raiseDeviceStateChange("tal-camera-0", TalMediaSdk::DEVICE_STATE_REMOVED);
    QTRY_VERIFY(deliveredOn != nullptr);
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(devices.count(), 1);
}

// The event loop is needed for queued signals and for wait(); QImage and QColor work without a GUI
// application.
QTEST_GUILESS_MAIN(TestTalDevices)
#include "tst_taldevices.moc"
