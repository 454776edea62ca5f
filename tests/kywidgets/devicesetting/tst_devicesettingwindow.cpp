// The device settings pop-up over the Agora line and its simulated engine: device
// choices applied and kept in the video settings, the camera choice on OK, the
// in-class restrictions, the test sound and the microphone meter.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <agorasimulation.h>
#include <kydevicemanager.h>
#include <kymediamanager.h>
#include <kyoption.h>
#include <kyuserinfo.h>
#include <kyvendormanager.h>
#include <vendoragora.h>

#include "kytest.h"
#include "room/devicesetting/kydevicesettingwindow.h"
#include "uicommon/kycombobox.h"

namespace sim = agora::sim;

namespace {

// Drives the pop-up through its child widgets, found by object name, and checks the outcome in the
// stored "device" settings, the simulated engine and the device manager. These outlive a single
// test, so init() resets the engine, clears the settings and only then installs a fresh vendor.
// Stored values and device lists have to be set before open(), because the window fills its boxes
// from them. cleanup() then removes the window before the vendor it works on.
QString setting(const QString &key)
{
    return KyOption::videoSettings()->getOption(QStringLiteral("device"), key).toString();
}

// Writes to the same group that setting() reads, so a test can plant an earlier choice before the
// window opens.
void setSetting(const QString &key, const QVariant &value)
{
    KyOption::videoSettings()->setOption(QStringLiteral("device"), key, value);
}

// Collects the item data, not the visible text: the data hold the device ids, with "-1" for the
// disabled camera entry. Placeholder items of an empty list are checked through itemText()
// instead.
QStringList entries(KyComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemData(i).toString();
    return out;
}

// Dereferences curVendor without a check, so call it only while a vendor is installed. It is
// looked up anew on each call because some tests replace the vendor midway.
KyDeviceManager *devices()
{
    return KyVendorManager::instance()->curVendor->mediaManager()->getDeviceManager();
}

} // namespace

class TestDeviceSettingWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every test function and around each data row, so
    // the rows of cameraChoice() don't see each other's settings.
    void init();
    void cleanup();
    void choicesOutsideClass();
    void inClass();
    void cameraChoice_data();
    void cameraChoice();
    void noCameraLesson();
    void emptyLists();
    void testSound();
    void levelBars();

private:
    KyDeviceSettingWindow *open(bool inClass);
    // Turns null by itself when the window is deleted, which lets a test watch the window go and
    // keeps cleanup() from deleting it twice.
    QPointer<KyDeviceSettingWindow> m_window;
};

// The one place that names the log path: the environment variable, the removal and the reading in
// cameraChoice() must all agree on it.
static QString callLog()
{
    return KyTest::tempDir() + QStringLiteral("/agora-calls.jsonl");
}

void TestDeviceSettingWindow::initTestCase()
{
    // Set once before the first init(), so the variable is already there when the first vendor is
    // created.
    qputenv("AGORA_SIM_CALL_LOG", callLog().toLocal8Bit());
}

void TestDeviceSettingWindow::init()
{
    // The reset comes before changeVendor() below, so the new vendor starts on the default
    // simulated devices and not on lists left by emptyLists() or cameraChoice().
    sim::reset();
    for (const char *key : { "loudspeakerid", "microphoneid", "cameraid", "cameraid_tal", "cameraname" })
        KyOption::videoSettings()->setOption(QStringLiteral("device"), QLatin1String(key), QString());
    // Room type 1 gives the window its camera box. It has to be set again each time because
    // noCameraLesson() leaves 0 in the shared user info.
    KyUserInfo::instance()->courseInfo.roomType = 1;
    KyVendorManager::instance()->changeVendor(new VendorAgora);
}

void TestDeviceSettingWindow::cleanup()
{
    // The window goes first, while its vendor still exists. After an OK click that has already
    // deleted the window the pointer is null and the delete does nothing.
    delete m_window;
    KyVendorManager::instance()->deleteCurVendor();
}

KyDeviceSettingWindow *TestDeviceSettingWindow::open(bool inClass)
{
    // The window has no parent: it is freed either by its own OK button or by cleanup(). A second
    // open() in one test would overwrite the only pointer to the first window.
    m_window = new KyDeviceSettingWindow(inClass);
    m_window->show();
    return m_window;
}

void TestDeviceSettingWindow::choicesOutsideClass()
{
    KyDeviceSettingWindow *w = open(false);
    auto *speakers = w->findChild<KyComboBox *>(QStringLiteral("comboLoudspeaker"));
    auto *mics = w->findChild<KyComboBox *>(QStringLiteral("comboMic"));
    QCOMPARE(entries(speakers), (QStringList{ "sim-speaker-0", "sim-speaker-1" }));
    QCOMPARE(entries(mics), (QStringList{ "sim-mic-0", "sim-mic-1" }));
    // Filling the boxes chose nothing; the microphone test runs.
    QCOMPARE(setting(QStringLiteral("microphoneid")), QString());
    QVERIFY(sim::recordingTestIntervalMs() > 0);

    // Moving from index 0 to 1 is a real change, so the box emits its signal; the device is
    // switched and stored at once, without waiting for OK.
    speakers->setCurrentIndex(1);
    QCOMPARE(QString::fromStdString(sim::currentPlaybackDevice()), QStringLiteral("sim-speaker-1"));
    QCOMPARE(setting(QStringLiteral("loudspeakerid")), QStringLiteral("sim-speaker-1"));
    mics->setCurrentIndex(1);
    QCOMPARE(QString::fromStdString(sim::currentRecordingDevice()), QStringLiteral("sim-mic-1"));
    QCOMPARE(setting(QStringLiteral("microphoneid")), QStringLiteral("sim-mic-1"));
    // Changing the microphone must leave the recording test running; an interval of 0 would mean
    // it had stopped.
    QVERIFY(sim::recordingTestIntervalMs() > 0);

    // Volumes and mute reach the device manager.
    auto *slider = w->findChild<QSlider *>(QStringLiteral("sliderMic"));
    // Pulling the slider down to 0 also checks the mute button, so volume and mute are tested by
    // one move.
    slider->setValue(0);
    QCOMPARE(devices()->microphoneVolume(), 0);
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btMicMute"))->isChecked());
    slider->setValue(70);
    QCOMPARE(devices()->microphoneVolume(), 70);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("labelMicValue"))->text(), QStringLiteral("70"));
    w->findChild<QPushButton *>(QStringLiteral("btSpeakerMute"))->click();
    QVERIFY(devices()->loudspeakerMute());

    // OK closes and deletes the pop-up, which ends the microphone test.
    w->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    // The deletion happens through the event loop, not inside click(), so the test has to wait for
    // it. Only then is the recording test expected to be over.
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(sim::recordingTestIntervalMs(), 0);
}

// In class neither test may run, and a new loudspeaker or microphone selection must not reach the
// engine: both boxes move to index 1 while the engine stays on device 0.
void TestDeviceSettingWindow::inClass()
{
    KyDeviceSettingWindow *w = open(true);
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("btPlay"))->isEnabled());
    QCOMPARE(sim::recordingTestIntervalMs(), 0);
    w->findChild<KyComboBox *>(QStringLiteral("comboLoudspeaker"))->setCurrentIndex(1);
    w->findChild<KyComboBox *>(QStringLiteral("comboMic"))->setCurrentIndex(1);
    QCOMPARE(QString::fromStdString(sim::currentPlaybackDevice()), QStringLiteral("sim-speaker-0"));
    QCOMPARE(QString::fromStdString(sim::currentRecordingDevice()), QStringLiteral("sim-mic-0"));
    // The camera choice still applies on OK.
    auto *cameras = w->findChild<KyComboBox *>(QStringLiteral("comboCamera"));
    QCOMPARE(entries(cameras), (QStringList{ "sim-camera-0", "sim-camera-1", "-1" }));
    cameras->setCurrentIndex(1);
    w->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    // Read straight after the click, so OK has to store and apply the camera synchronously, before
    // the window is deleted.
    QCOMPARE(setting(QStringLiteral("cameraid")), QStringLiteral("sim-camera-1"));
    QCOMPARE(QString::fromStdString(sim::currentVideoDevice()), QStringLiteral("sim-camera-1"));
}

// The stored camera decides the order of the list, so the same index means different things: with
// "-1" stored, index 2 is sim-camera-1; with nothing stored, index 2 is the disabled entry "-1".
void TestDeviceSettingWindow::cameraChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("cameraid");
    QTest::addColumn<QString>("cameraidTal");
    QTest::addColumn<QString>("cameraname");
    // Three kinds of expectation: an id must be the engine's current camera, "any" skips the
    // check, and an empty text means that setDevice must not have been called.
    QTest::addColumn<QString>("device");
    // Choosing a real camera stores its id and name and empties cameraid_tal, whereas the disabled
    // entry writes "-1" to all three keys.
    QTest::addRow("disabled to camera") << "-1" << 2 << QStringList{ "-1", "sim-camera-0", "sim-camera-1" }
                                        << "sim-camera-1" << "" << "USB Camera" << "sim-camera-1";
    QTest::addRow("camera to disabled") << "" << 2 << QStringList{ "sim-camera-0", "sim-camera-1", "-1" }
                                        << "-1" << "-1" << "-1" << "any";
    // The stored camera chosen again: nothing is stored.
    QTest::addRow("unchanged") << "sim-camera-0" << 0 << QStringList{ "sim-camera-0", "sim-camera-1", "-1" }
                               << "sim-camera-0" << "untouched" << "untouched" << "";
}

void TestDeviceSettingWindow::cameraChoice()
{
    QFETCH(QString, stored);
    QFETCH(int, choice);
    QFETCH(QStringList, listed);
    QFETCH(QString, cameraid);
    QFETCH(QString, cameraidTal);
    QFETCH(QString, cameraname);
    QFETCH(QString, device);
    setSetting(QStringLiteral("cameraid"), stored);
    // The marker tells a key that was never written from one written as empty: the first row
    // expects an empty cameraid_tal, the last expects the marker to survive.
    setSetting(QStringLiteral("cameraid_tal"), QStringLiteral("untouched"));
    setSetting(QStringLiteral("cameraname"), QStringLiteral("untouched"));
    // The vendor is taken down while the device list changes and a new one is installed
    // afterwards, so that it starts with the named cameras. The names matter because "USB Camera"
    // is compared with the stored cameraname.
    KyVendorManager::instance()->deleteCurVendor();
    sim::setVideoDevices({ { "sim-camera-0", "Built-in Camera" }, { "sim-camera-1", "USB Camera" } });
    KyVendorManager::instance()->changeVendor(new VendorAgora);
    // Removed after the vendor is set up and before the window opens, so that only calls made from
    // here on count.
    QFile::remove(callLog());

    KyDeviceSettingWindow *w = open(false);
    auto *cameras = w->findChild<KyComboBox *>(QStringLiteral("comboCamera"));
    QVERIFY(cameras->isVisible());
    QCOMPARE(entries(cameras), listed);
    cameras->setCurrentIndex(choice);
    w->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    QCOMPARE(setting(QStringLiteral("cameraid")), cameraid);
    QCOMPARE(setting(QStringLiteral("cameraid_tal")), cameraidTal);
    QCOMPARE(setting(QStringLiteral("cameraname")), cameraname);
    const QByteArray calls = KyTest::readFile(callLog());
    // The current device alone can't show that nothing was called, since setting the same camera
    // again would look the same; hence the search in the call log.
    if (device.isEmpty())
        QVERIFY2(!calls.contains("IVideoDeviceManager::setDevice"), calls.constData());
    else if (device != QLatin1String("any"))
        QCOMPARE(QString::fromStdString(sim::currentVideoDevice()), device);
}

// With room type 0 the camera box is hidden and empty. OK must then leave the stored camera alone
// instead of overwriting it with the empty selection.
void TestDeviceSettingWindow::noCameraLesson()
{
    KyUserInfo::instance()->courseInfo.roomType = 0;
    setSetting(QStringLiteral("cameraid"), QStringLiteral("sim-camera-0"));
    KyDeviceSettingWindow *w = open(false);
    auto *cameras = w->findChild<KyComboBox *>(QStringLiteral("comboCamera"));
    QVERIFY(!cameras->isVisible());
    QCOMPARE(cameras->count(), 0);
    w->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    QCOMPARE(setting(QStringLiteral("cameraid")), QStringLiteral("sim-camera-0"));
    QCOMPARE(setting(QStringLiteral("cameraname")), QString());
}

void TestDeviceSettingWindow::emptyLists()
{
    KyVendorManager::instance()->deleteCurVendor();
    sim::setPlaybackDevices({});
    sim::setRecordingDevices({});
    sim::setVideoDevices({});
    KyVendorManager::instance()->changeVendor(new VendorAgora);
    KyDeviceSettingWindow *w = open(false);
    auto *speakers = w->findChild<KyComboBox *>(QStringLiteral("comboLoudspeaker"));
    // An empty device list still yields one item, a placeholder text. Pressing OK on it must not
    // store it as a camera.
    QCOMPARE(speakers->count(), 1);
    QCOMPARE(speakers->itemText(0), QStringLiteral("No loudspeaker detected"));
    QCOMPARE(w->findChild<KyComboBox *>(QStringLiteral("comboMic"))->itemText(0), QStringLiteral("No mic detected"));
    auto *cameras = w->findChild<KyComboBox *>(QStringLiteral("comboCamera"));
    QCOMPARE(cameras->count(), 1);
    QCOMPARE(cameras->itemText(0), QStringLiteral("No camera detected"));
    w->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    QCOMPARE(setting(QStringLiteral("cameraid")), QString());

    // Without any media line the pop-up still opens and closes.
    KyVendorManager::instance()->deleteCurVendor();
    // Held apart from m_window and freed at the end of the scope. devices() can't be used here, as
    // there is no vendor.
    QScopedPointer<KyDeviceSettingWindow> bare(new KyDeviceSettingWindow(false));
    QCOMPARE(bare->findChild<KyComboBox *>(QStringLiteral("comboMic"))->count(), 1);
}

void TestDeviceSettingWindow::testSound()
{
    KyDeviceSettingWindow *w = open(false);
    auto *play = w->findChild<QPushButton *>(QStringLiteral("btPlay"));
    play->click();
    QVERIFY(play->isChecked());
    // The button shows the seconds left: 44 right after the click, 43 after the first tick, and no
    // text once stopped.
    QCOMPARE(play->text(), QStringLiteral("44s"));
    QVERIFY(sim::playbackTestRunning());
    QTRY_COMPARE_WITH_TIMEOUT(play->text(), QStringLiteral("43s"), 2000);
    play->click();
    QCOMPARE(play->text(), QString());
    QVERIFY(!sim::playbackTestRunning());
    // The microphone test the loudspeaker test paused is running again.
    QVERIFY(sim::recordingTestIntervalMs() > 0);
    play->click();
    QVERIFY(sim::playbackTestRunning());
    // Closing in the middle of playback has to stop the sound as well. m_window becomes null here,
    // so cleanup() has nothing left to delete.
    delete m_window;
    QVERIFY(!sim::playbackTestRunning());
}

void TestDeviceSettingWindow::levelBars()
{
    KyDeviceSettingWindow *w = open(false);
    QLabel *bar = w->findChild<QLabel *>(QStringLiteral("micBar0"));
    // The engine's recording test moves the meter.
    sim::setMicrophoneLevel(255);
    QTRY_VERIFY_WITH_TIMEOUT(bar->height() > 20, 5000);
    sim::setMicrophoneLevel(0);
    // In silence the bar does not vanish but rests at 5 px.
    QTRY_COMPARE_WITH_TIMEOUT(bar->height(), 5, 5000);
    // The scale: 40 px at full level, the bottom line fixed.
    QMetaObject::invokeMethod(w, "onLocalRecordAudioVolumeListChanged",
                              Q_ARG(QList<int>, (QList<int>{ 32767, 16384, 0, 0, 0, 0 })), Q_ARG(int, 32768));
    QCOMPARE(bar->height(), 40);
    // QRect's bottom is top + height - 1, so the 40 px bar starts at 284: 284 + 40 - 1 = 323. Bars
    // grow upwards from there.
    QCOMPARE(bar->geometry().bottom(), 323);
    // Half level, 16384 of 32768, adds 17 px to the resting 5, which makes 22.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("micBar1"))->height(), 5 + 17);
}

// Supplies main() with a QApplication and runs the slots in the order of their declaration. The
// moc file is included below because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestDeviceSettingWindow)
#include "tst_devicesettingwindow.moc"
