// The device detection window driven by the Agora line over the simulated engine:
// the automatic pre-class run, the guided run with its device tests, the result
// pages, closing, the crash window and the problem report sent to the service double.

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>
#include <QScreen>

#include "room/devicesetting/animationwidget.h"
#include "uicommon/rotatewidget.h"

#include <agorasimulation.h>
#include <kylog.h>
#include <kydevicemanager.h>
#include <kymediamanager.h>
#include <kyoption.h>
#include <kyserveraddress.h>
#include <kysysteminfo.h>
#include <kyvendormanager.h>
#include <vendoragora.h>

#include "room/devicesetting/camerarenderwidget.h"
#include "room/devicesetting/kydetectionwindow.h"
#include "kytest.h"
#include "servicedouble.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/pmmessagebox.h"

namespace sim = agora::sim;

namespace {

// The same path is handed to the simulated engine through the environment and read back by
// calls(), so both sides must take it from here.
QString callLog()
{
    return KyTest::tempDir() + QStringLiteral("/agora-calls.jsonl");
}

// Each line of the log is a JSON object with "call" and "args". The result has one entry per
// matching call, in log order, holding the arguments as compact JSON; its size is therefore the
// number of calls.
QStringList calls(const QString &name)
{
    QStringList out;
    const QList<QByteArray> lines = KyTest::readFile(callLog()).split('\n');
    for (const QByteArray &line : lines) {
        // The piece after the last line break is empty and parses to an empty object, whose name
        // matches no call, so it needs no special case.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("call")).toString() == name)
            out << QString::fromUtf8(QJsonDocument(o.value(QStringLiteral("args")).toArray()).toJson(QJsonDocument::Compact));
    }
    return out;
}

// The search goes through all descendants by object name and gives null when there is no such
// button. Callers use the result directly, so the name must exist on the window.
QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}

// Free memory is that of the real machine, not of a simulation. Tests either skip when it is 20 %
// or less, or add the memory entry to the failures they expect.
bool memoryPasses()
{
    return KySystemInfo::instance()->memFree() > 20;
}

// Runs fn on the first modal box of type T that shows up while the caller blocks.
template<typename T>
void onNextBox(QWidget *owner, std::function<void(T *)> fn)
{
    // The caller is stuck in the box's own event loop, but timers still fire there, so polling can
    // reach the box. It has to be armed before the blocking call. The timer ends only when a
    // visible box is found, so a box must really appear while the owner is alive.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, owner, fn] {
        for (T *box : owner->findChildren<T *>()) {
            // Boxes answered earlier may still be children of the owner; the visibility check
            // passes over them.
            if (box->isVisible()) {
                // The timer is stopped before fn runs, because fn may itself run an event loop and
                // must not be called for the same box again.
                poll->stop();
                poll->deleteLater();
                fn(box);
                return;
            }
        }
    });
    poll->start(20);
}

} // namespace

// The window reaches the engine through the current vendor of KyVendorManager, which init()
// installs and cleanup() removes around every row. Tests drive the window by clicking buttons
// found by object name or by invoking its slots by name, and then compare the page it shows, the
// state of the simulated engine and the logged engine calls. Free memory is the one input that is
// not simulated.
class TestDetectionWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void beforeClassPasses();
    void beforeClassFailures_data();
    void beforeClassFailures();
    void enterClassEarlyClosesOnce();
    void guidedRun();
    void cameraPageAnswer_data();
    void cameraPageAnswer();
    void helpQuestionsInChinese_data();
    void helpQuestionsInChinese();
    void levelBars_data();
    void levelBars();
    void closeAsksDuringTests_data();
    void closeAsksDuringTests();
    void crashWindow();
    void reportPage();
    void reportSentToService();
    void reportWithoutServerStays();

private:
    // Returns a new window without a parent; the caller owns it, and the tests here hold it in a
    // QScopedPointer.
    KyDetectionWindow *openReport(DetectionType type);
};

// QDesktopServices hands an address to a named slot of a registered object. Recording it there
// keeps the tests from launching a browser and lets them compare what would have been opened.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Lives on through the whole run, because the registered handlers keep calling it; init() merely
// empties its list.
static UrlCatcher *s_catcher = nullptr;

// The log path goes into the environment before init() creates the first engine.
void TestDetectionWindow::initTestCase()
{
    qputenv("AGORA_SIM_CALL_LOG", callLog().toLocal8Bit());
    s_catcher = new UrlCatcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), s_catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), s_catcher, "open");
}

// The engine's state is reset, the probe answer set and the old log removed before the new
// VendorAgora is built, so the vendor starts from known devices and the log holds this row's calls
// only.
void TestDetectionWindow::init()
{
    sim::reset();
    sim::setLastmileQuality(1);
    QFile::remove(callLog());
    s_catcher->urls.clear();
    KyVendorManager::instance()->changeVendor(new VendorAgora);
}

// Runs after every row, also after a failed one. Windows local to a test are destroyed when the
// test function returns, so they are gone before their vendor is.
void TestDetectionWindow::cleanup()
{
    KyVendorManager::instance()->deleteCurVendor();
}

// With nothing wrong, the automatic run needs no click: the window is already on the speaker page
// after construction and closes itself at the end.
void TestDetectionWindow::beforeClassPasses()
{
    // With too little free memory the run would end on the failure page instead of closing, so the
    // outcome expected here cannot be reached.
    if (!memoryPasses())
        QSKIP("this machine has 20 % free memory or less");
    KyDetectionWindow w(DetectionBeforeClass, true);
    QSignalSpy closed(&w, &KyDetectionWindow::sigCloseWindows);
    QCOMPARE(w.currentPage(), KyDetectionWindow::SpeakerPage);
    QVERIFY(closed.wait(8000));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toBool(), false);
    // No result page, and the probe was started and stopped.
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("widgetFailed")));
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("widgetAllOK")));
    // The probe must be started exactly once. For the stop it is enough that it happened, since
    // stopping may be repeated.
    QCOMPARE(calls(QStringLiteral("IRtcEngine::enableLastmileTest")).size(), 1);
    QVERIFY(!calls(QStringLiteral("IRtcEngine::disableLastmileTest")).isEmpty());
    // Nothing was played or recorded.
    QVERIFY(calls(QStringLiteral("IAudioDeviceManager::startPlaybackDeviceTest")).isEmpty());
    QVERIFY(calls(QStringLiteral("IAudioDeviceManager::startRecordingDeviceTest")).isEmpty());
    // Gives a late timer or probe answer the chance to close the window again; the count below
    // must still be 1.
    QTest::qWait(2500);
    QCOMPARE(closed.count(), 1);
}

// Probe answers 5 and 6 both count as a bad network, 1 as a good one. The names are listed in the
// order the result page shows them, with the network ahead of the camera.
void TestDetectionWindow::beforeClassFailures_data()
{
    QTest::addColumn<bool>("withCamera");
    QTest::addColumn<bool>("speakers");
    QTest::addColumn<bool>("cameras");
    QTest::addColumn<int>("lastmile");
    QTest::addColumn<QStringList>("names");
    QTest::addRow("no loudspeaker") << true << false << true << 1 << QStringList{ "Speaker" };
    QTest::addRow("bad network, no camera") << true << true << false << 6 << QStringList{ "Network", "Camera" };
    // Without camera the camera counts as passed even with none present.
    QTest::addRow("no camera lesson") << false << true << false << 5 << QStringList{ "Network" };
}

// Every failed check must appear on the result page in its order, and the window must wait there
// instead of closing by itself.
void TestDetectionWindow::beforeClassFailures()
{
    QFETCH(bool, withCamera);
    QFETCH(bool, speakers);
    QFETCH(bool, cameras);
    QFETCH(int, lastmile);
    QFETCH(QStringList, names);
    // init() has already built a vendor with the full set of devices. It is dropped first, so that
    // the new one starts with the lists set here.
    KyVendorManager::instance()->deleteCurVendor();
    if (!speakers)
        sim::setPlaybackDevices({});
    if (!cameras)
        sim::setVideoDevices({});
    sim::setLastmileQuality(lastmile);
    KyVendorManager::instance()->changeVendor(new VendorAgora);
    // A memory failure of the machine is added at its place, behind the network and ahead of the
    // devices: "Network", "Camera" becomes "Network", "Computer memory", "Camera", while "Speaker"
    // alone gets it in front.
    if (!memoryPasses())
        names.insert(names.first() == QLatin1String("Network") ? 1 : 0, QStringLiteral("Computer memory"));

    KyDetectionWindow w(DetectionBeforeClass, withCamera);
    // The window has to be shown, because isVisible() further down is true only if all parents are
    // visible as well.
    w.show();
    QSignalSpy closed(&w, &KyDetectionWindow::sigCloseWindows);
    QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QWidget *>(QStringLiteral("widgetFailed")), 8000);
    QCOMPARE(w.currentPage(), KyDetectionWindow::FailedPage);
    QCOMPARE(closed.count(), 0);
    QStringList shown;
    // The name labels are numbered from 0 without gaps, so the first number that finds no label
    // ends the list.
    for (int i = 0; w.findChild<QLabel *>(QStringLiteral("failedName%1").arg(i)); ++i)
        shown << w.findChild<QLabel *>(QStringLiteral("failedName%1").arg(i))->text();
    QCOMPARE(shown, names);
    // Every entry takes 88 pixels on top of a fixed 150: one failure gives 238, two give 326,
    // three give 414.
    QCOMPARE(w.findChild<QWidget *>(QStringLiteral("WidgetCentre"))->height(), 88 * names.size() + 150);
    QPushButton *right = button(&w, "btRight");
    QVERIFY(right->isVisible());
    QCOMPARE(right->text(), QStringLiteral("Direct access to the classroom"));
    QVERIFY(!button(&w, "btLeft")->isVisible());
    // The close button is back, and closing on this page does not ask.
    QMetaObject::invokeMethod(&w, "onCloseWindow");
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toBool(), false);
}

// Entering the classroom in the middle of the automatic run must close the window once and end the
// probe. What the probe and the memory check deliver later has to be ignored.
void TestDetectionWindow::enterClassEarlyClosesOnce()
{
    KyDetectionWindow w(DetectionBeforeClass, true);
    QSignalSpy closed(&w, &KyDetectionWindow::sigCloseWindows);
    QTest::qWait(1700); // the network probe has just started
    QCOMPARE(calls(QStringLiteral("IRtcEngine::enableLastmileTest")).size(), 1);
    button(&w, "btEnterClass")->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!calls(QStringLiteral("IRtcEngine::disableLastmileTest")).isEmpty());
    // Neither the probe's answer nor the memory check closes the window a second time.
    QTest::qWait(3500);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("widgetFailed")));
}

// One window walks the complete guided path, from the first page through speaker, microphone,
// camera, network and memory to the result. At each change of page the device test of the page
// left behind must have ended. Answering "Out of sight" on the camera page makes sure that the run
// ends on the failure page.
void TestDetectionWindow::guidedRun()
{
    KyDetectionWindow w(DetectionOnRequest, true);
    w.show();
    QSignalSpy closed(&w, &KyDetectionWindow::sigCloseWindows);
    QCOMPARE(w.currentPage(), KyDetectionWindow::FirstPage);
    button(&w, "btStart")->click();
    QCOMPARE(w.currentPage(), KyDetectionWindow::SpeakerPage);

    // Loudspeaker: the shipped test sound plays on the engine, the countdown runs.
    QPushButton *play = button(&w, "btPlay");
    play->click();
    // The countdown shows 44 at once and the button is locked while it runs, so a second click
    // cannot start the sound again.
    QCOMPARE(play->text(), QStringLiteral("44s"));
    QVERIFY(!play->isEnabled());
    QVERIFY(sim::playbackTestRunning());
    const QString sound = KyOption::getDataPath() + QStringLiteral("/config/sound.wav");
    QVERIFY(QFile::exists(sound));
    // The comparison covers the whole list, so it also proves that the sound was started only
    // once.
    QCOMPARE(calls(QStringLiteral("IAudioDeviceManager::startPlaybackDeviceTest")),
             QStringList{ QString::fromUtf8(QJsonDocument(QJsonArray{ sound }).toJson(QJsonDocument::Compact)) });
    QTRY_COMPARE_WITH_TIMEOUT(play->text(), QStringLiteral("43s"), 2000);
    // The volume slider drives the device and the mute toggle.
    auto *slider = w.findChild<QSlider *>(QStringLiteral("sliderSpeaker"));
    // Moving the slider to 0 switches the mute button on and brings the device itself to 0; any
    // way back up, here to 64, has to release it again.
    slider->setValue(0);
    QVERIFY(button(&w, "btSpeakerMute")->isChecked());
    QCOMPARE(KyVendorManager::instance()->curVendor->mediaManager()->getDeviceManager()->loudspeakerVolume(), 0);
    slider->setValue(64);
    QVERIFY(!button(&w, "btSpeakerMute")->isChecked());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("labelSpeakerValue"))->text(), QStringLiteral("64"));
    button(&w, "btRight")->click();

    // Microphone: the sound stops, the engine's recording test feeds the meter.
    QCOMPARE(w.currentPage(), KyDetectionWindow::MicPage);
    QVERIFY(!sim::playbackTestRunning());
    QVERIFY(sim::recordingTestIntervalMs() > 0);
    sim::setMicrophoneLevel(255);
    // A bar rests at 5 and reaches 60 at full level, so more than 30 needs a real signal. The fall
    // back to 5 is then awaited on the last of the six bars.
    QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QLabel *>(QStringLiteral("micBar0"))->height() > 30, 5000);
    sim::setMicrophoneLevel(0);
    QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QLabel *>(QStringLiteral("micBar5"))->height(), 5, 5000);
    button(&w, "btRight")->click();

    // Camera: the recording test ends, frames reach the preview.
    QCOMPARE(w.currentPage(), KyDetectionWindow::CameraPage);
    QCOMPARE(sim::recordingTestIntervalMs(), 0);
    auto *preview = w.findChild<CameraRenderWidget *>(QStringLiteral("cameraRender"));
    QVERIFY(preview);
    // Frames arrive some time after the page is opened, so the preview is polled until the first
    // one is there.
    QTRY_VERIFY_WITH_TIMEOUT(preview->hasFrame(), 5000);
    QVERIFY(sim::captureRunning());
    button(&w, "btLeft")->click(); // "Out of sight"

    // Network, then memory, then the result.
    QCOMPARE(w.currentPage(), KyDetectionWindow::NetworkPage);
    QVERIFY(!sim::captureRunning());
    // The network page has no answer to give: it moves on by itself when the probe reports, so the
    // button stays hidden.
    QVERIFY(!button(&w, "btRight")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(w.currentPage(), KyDetectionWindow::ComputerPage, 5000);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("labelNetwork"))->text(),
             QStringLiteral("Computer memory detection under way..."));
    // The memory step shows its own turning picture, not the network radar.
    QVERIFY(!w.findChild<AnimationWidget *>()->isVisible());
    QVERIFY(w.findChild<QWidget *>(QStringLiteral("memoryAnimation"))->isVisible());
    auto *ring = w.findChild<RotateWidget *>(QStringLiteral("memoryRing"));
    // The angle is sampled once and then polled for a change, which proves that the ring turns
    // without depending on its speed.
    const int angle = ring->angle();
    QTRY_VERIFY(ring->angle() != angle);
    QTRY_COMPARE_WITH_TIMEOUT(w.currentPage(), KyDetectionWindow::FailedPage, 3000);
    // The result page has its own size; the window stays centred on its screen.
    // (a window larger than the screen keeps its top-left corner on it)
    const QRect screenArea = w.screen()->availableGeometry();
    // Half of the free space goes to each side: a window 900 wide on an area 1920 wide starts 510
    // from its left edge. If the window is wider than the area, the difference is negative and
    // qMax keeps the left edge; the same holds for the height.
    const QPoint expectedCorner(qMax(screenArea.x(), screenArea.x() + (screenArea.width() - w.width()) / 2),
                                qMax(screenArea.y(), screenArea.y() + (screenArea.height() - w.height()) / 2));
    QTRY_COMPARE(w.pos(), expectedCorner);
    QStringList names;
    for (int i = 0; w.findChild<QLabel *>(QStringLiteral("failedName%1").arg(i)); ++i)
        names << w.findChild<QLabel *>(QStringLiteral("failedName%1").arg(i))->text();
    // The camera entry is last, because a memory failure of the machine is listed ahead of it.
    // That is also why one or two entries can be right.
    QCOMPARE(names.last(), QStringLiteral("Camera"));
    QCOMPARE(names.size(), memoryPasses() ? 1 : 2);
    QCOMPARE(button(&w, "btRight")->text(), QStringLiteral("View solutions"));

    // "View solutions" opens the help address and the window stays.
    KyServerAddress::instance()->help = QStringLiteral("http://127.0.0.1:9/help");
    button(&w, "btRight")->click();
    QCOMPARE(s_catcher->urls, QList<QUrl>{ QUrl(QStringLiteral("http://127.0.0.1:9/help")) });
    QCOMPARE(closed.count(), 0);
    // A late answer of the probe changes nothing.
    QMetaObject::invokeMethod(&w, "onTestNetworkFinished", Q_ARG(Global::NetworkState, Global::NetworkGreat));
    QCOMPARE(w.currentPage(), KyDetectionWindow::FailedPage);
    QMetaObject::invokeMethod(&w, "onCloseWindow");
    QCOMPARE(closed.count(), 1);
}

// The camera page's answer: "I can see it" makes the camera it showed the chosen one,
// as the settings pop-up's OK does, so the first lesson sends video; "Out of sight"
// keeps what was stored. The confirm button reads its own text in Chinese.
void TestDetectionWindow::cameraPageAnswer_data()
{
    // storedId and storedTal are written before the window opens; id, tal and name are expected
    // afterwards. In both "seen" rows cameraid_tal ends up empty whatever it held before, as the
    // choice is made for the Agora line.
    QTest::addColumn<bool>("seen");
    QTest::addColumn<QString>("storedId");
    QTest::addColumn<QString>("storedTal");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("tal");
    QTest::addColumn<QString>("name");
    QTest::addRow("seen, nothing stored") << true << "" << "tal-cam" << "sim-camera-0" << "" << "Integrated Camera";
    QTest::addRow("seen, camera was off") << true << "-1" << "-1" << "sim-camera-0" << "" << "Integrated Camera";
    QTest::addRow("out of sight") << false << "" << "" << "" << "" << "";
}

// Goes to the camera page, answers it and reads the stored device settings back. Moving on to the
// network page must not depend on the answer.
void TestDetectionWindow::cameraPageAnswer()
{
    QFETCH(bool, seen);
    QFETCH(QString, storedId);
    QFETCH(QString, storedTal);
    KyOption *video = KyOption::videoSettings();
    // The stored values are prepared before the window is built. The camera name is emptied, so a
    // name found at the end can only come from this run.
    video->setOption(QStringLiteral("device"), QStringLiteral("cameraid"), storedId);
    video->setOption(QStringLiteral("device"), QStringLiteral("cameraid_tal"), storedTal);
    video->setOption(QStringLiteral("device"), QStringLiteral("cameraname"), QString());
    QTranslator chinese;
    QVERIFY(chinese.load(KyOption::getDataPath() + QStringLiteral("/translations/teko.qm")));
    QCoreApplication::installTranslator(&chinese);
    // A failing check leaves the function early, and the guard still takes the translator out
    // then. Left installed, it would turn the English texts compared by other tests into Chinese
    // ones.
    auto untranslate = qScopeGuard([&chinese] { QCoreApplication::removeTranslator(&chinese); });
    KyDetectionWindow w(DetectionOnRequest, true);
    w.show();
    // Three clicks lead from the first page over speaker and microphone to the camera.
    button(&w, "btStart")->click();
    button(&w, "btRight")->click();
    button(&w, "btRight")->click();
    QCOMPARE(w.currentPage(), KyDetectionWindow::CameraPage);
    // Written as UTF-8 bytes, the expected text does not depend on the encoding the compiler
    // assumes for the source.
    QCOMPARE(button(&w, "btRight")->text(), QString::fromUtf8("\xe7\x9c\x8b\xe5\xbe\x97\xe5\x88\xb0")); // 看得到
    QCOMPARE(button(&w, "btLeft")->text(), QString::fromUtf8("\xe7\x9c\x8b\xe4\xb8\x8d\xe5\x88\xb0")); // 看不到
    // The stored id is empty or "-1" in every row, so the page has to pick a camera itself. The
    // one it shows here is the one a "seen" answer stores.
    QCOMPARE(QString::fromStdString(sim::currentVideoDevice()), QStringLiteral("sim-camera-0"));
    button(&w, seen ? "btRight" : "btLeft")->click();
    QCOMPARE(w.currentPage(), KyDetectionWindow::NetworkPage);

    QFETCH(QString, id);
    QFETCH(QString, tal);
    QFETCH(QString, name);
    QCOMPARE(video->getOption(QStringLiteral("device"), QStringLiteral("cameraid")).toString(), seen ? id : storedId);
    QCOMPARE(video->getOption(QStringLiteral("device"), QStringLiteral("cameraid_tal")).toString(),
             seen ? tal : storedTal);
    QCOMPARE(video->getOption(QStringLiteral("device"), QStringLiteral("cameraname")).toString(), name);
}

// Each test page's help link asks its question the Chinese way, with a full-width
// question mark.
void TestDetectionWindow::helpQuestionsInChinese_data()
{
    // steps counts the clicks on the right button after the start: 0 stays on the speaker page, 1
    // reaches the microphone, 2 the camera.
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("question");
    QTest::addRow("loudspeaker") << 0 << "labelSpeakerHelp" << QString::fromUtf8("\xe5\x90\xac\xe4\xb8\x8d\xe5\x88\xb0\xef\xbc\x9f"); // 听不到？
    QTest::addRow("microphone") << 1 << "labelMicHelp" << QString::fromUtf8("\xe7\x9c\x8b\xe4\xb8\x8d\xe5\x88\xb0\xe8\xb7\xb3\xe5\x8a\xa8\xef\xbc\x9f"); // 看不到跳动？
    QTest::addRow("camera") << 2 << "labelCameraHelp" << QString::fromUtf8("\xe7\x9c\x8b\xe4\xb8\x8d\xe5\x88\xb0\xe7\x94\xbb\xe9\x9d\xa2\xef\xbc\x9f"); // 看不到画面？
}

// The link's text is compared as the user reads it, after the same translation file has been
// loaded as in the camera test.
void TestDetectionWindow::helpQuestionsInChinese()
{
    QFETCH(int, steps);
    QFETCH(QString, link);
    QFETCH(QString, question);
    QTranslator chinese;
    QVERIFY(chinese.load(KyOption::getDataPath() + QStringLiteral("/translations/teko.qm")));
    QCoreApplication::installTranslator(&chinese);
    auto untranslate = qScopeGuard([&chinese] { QCoreApplication::removeTranslator(&chinese); });
    KyDetectionWindow w(DetectionOnRequest, true);
    w.show();
    button(&w, "btStart")->click();
    for (int i = 0; i < steps; ++i)
        button(&w, "btRight")->click();
    auto *label = w.findChild<QLabel *>(link);
    QVERIFY(label);
    // The label holds rich text. Converting it to plain text first means that the comparison
    // starts at the visible question, and that a question mark inside the markup is not mistaken
    // for one on the page.
    QTextDocument shown;
    shown.setHtml(label->text());
    const QString text = shown.toPlainText();
    QVERIFY2(text.startsWith(question) && !text.contains(QLatin1Char('?')), qPrintable(text));
}

// Levels are measured against the maximum of 32768 passed in the test, so 16384 is exactly one
// half. A silent bar is still 5 high and a full one 60.
void TestDetectionWindow::levelBars_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("height");
    QTest::addRow("silence") << 0 << 5;
    QTest::addRow("half") << 16384 << 32;
    QTest::addRow("full") << 32767 << 60;
}

// Checks the drawing with given values instead of measured ones: first a list that is too short,
// then one with a value for each bar.
void TestDetectionWindow::levelBars()
{
    QFETCH(int, level);
    QFETCH(int, height);
    KyDetectionWindow w(DetectionFirstRun, false);
    button(&w, "btStart")->click();
    // The left button, the negative answer on the speaker page, leads on to the microphone just
    // like the right one.
    button(&w, "btLeft")->click();
    QCOMPARE(w.currentPage(), KyDetectionWindow::MicPage);
    // The engine's recording test feeds the same bars. Level 0 and a short wait see to it that its
    // own reports draw nothing higher than silence.
    sim::setMicrophoneLevel(0);
    QTest::qWait(100);
    QList<int> volumes{ level, level, level, level, level };
    // Five values are ignored, six are drawn.
    emit KyVendorManager::instance()->curVendor->mediaManager()->localRecordAudioVolumeListChanged(volumes, 32768);
    // One pixel above the resting height of 5 is allowed; the level of the ignored list would give
    // 32 or 60 in the rows that are not silent.
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("micBar0"))->height() <= 6);
    volumes << level;
    // Invoked from its own thread, the slot runs at once, so the height can be read before the
    // event loop brings another report of the engine.
    QMetaObject::invokeMethod(&w, "onLocalRecordAudioVolumeListChanged", Q_ARG(QList<int>, volumes), Q_ARG(int, 32768));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("micBar0"))->height(), height);
    // The lower edge stays at 172 whatever the level, so the bars grow upwards: a full one starts
    // at 113, a silent one at 168.
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("micBar5"))->geometry().bottom(), 172);
    // Without camera the microphone step leads to the network step.
    button(&w, "btRight")->click();
    QCOMPARE(w.currentPage(), KyDetectionWindow::NetworkPage);
}

// The steps build on each other: 1 starts the test sound, 2 goes on to the microphone, where the
// recording test runs.
void TestDetectionWindow::closeAsksDuringTests_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("asks");
    QTest::addRow("first page") << 0 << true;
    QTest::addRow("loudspeaker test") << 1 << true;
    QTest::addRow("microphone test") << 2 << true;
}

// Closing is tried twice on the same window. The first question is answered with staying, the
// second with leaving, and only the second may emit sigCloseWindows.
void TestDetectionWindow::closeAsksDuringTests()
{
    QFETCH(int, steps);
    QFETCH(bool, asks);
    KyDetectionWindow w(DetectionFirstRun, true);
    w.show();
    QSignalSpy closed(&w, &KyDetectionWindow::sigCloseWindows);
    if (steps >= 1) {
        button(&w, "btStart")->click();
        button(&w, "btPlay")->click();
    }
    if (steps >= 2)
        button(&w, "btRight")->click();
    // "Continue to detection" keeps the window.
    bool asked = false;
    // Must be armed before onCloseWindow is invoked, since that call returns only after the box
    // has been answered. For the same reason the lambda may safely refer to the local variable. It
    // serves one box, so the second question below needs a handler of its own.
    onNextBox<KYSelectMsgBox>(&w, [&](KYSelectMsgBox *box) {
        asked = true;
        QMetaObject::invokeMethod(box, "onRightBtClicked");
    });
    QMetaObject::invokeMethod(&w, "onCloseWindow");
    QCOMPARE(asked, asks);
    QCOMPARE(closed.count(), 0);
    // "End detection" ends it and stops every test.
    onNextBox<KYSelectMsgBox>(&w, [&](KYSelectMsgBox *box) { QMetaObject::invokeMethod(box, "onLeftBtClicked"); });
    QMetaObject::invokeMethod(&w, "onCloseWindow");
    QCOMPARE(closed.count(), 1);
    // Whichever test the row had started, the sound or the recording, ending the detection must
    // have stopped it.
    QVERIFY(!sim::playbackTestRunning());
    QCOMPARE(sim::recordingTestIntervalMs(), 0);
}

// Uses two windows, because each has one way out: the right button re-enters the classroom and
// reports false, closing reports true.
void TestDetectionWindow::crashWindow()
{
    KyDetectionWindow w(DetectionAfterCrash, false);
    w.show();
    // Position and size are checked only after the window has really appeared on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Centred on its screen, and whole on it.
    const QRect available = w.screen()->availableGeometry();
    QVERIFY2(available.contains(w.geometry()), qPrintable(QStringLiteral("%1,%2").arg(w.x()).arg(w.y())));
    // One pixel of difference is accepted because halving an odd width rounds.
    QTRY_VERIFY(qAbs(w.geometry().center().x() - available.center().x()) <= 1);
    QSignalSpy closed(&w, &KyDetectionWindow::sigCloseWindows);
    QWidget *centre = w.findChild<QWidget *>(QStringLiteral("WidgetCentre"));
    QCOMPARE(centre->size(), QSize(480, 170));
    QCOMPARE(w.windowTitle(), QStringLiteral("Crash window"));
    QPushButton *right = button(&w, "btRight");
    QVERIFY(!button(&w, "btLeft")->isVisible());
    QCOMPARE(right->text(), QStringLiteral("Re-enter the classroom"));
    // QRect::center() works with the last pixel inside the rectangle, so a centred button of even
    // width in 480 pixels has its centre at 239, one less than half the width.
    QCOMPARE(right->geometry().center().x(), centre->width() / 2 - 1);
    right->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toBool(), false);

    KyDetectionWindow w2(DetectionAfterCrash, false);
    QSignalSpy closed2(&w2, &KyDetectionWindow::sigCloseWindows);
    QMetaObject::invokeMethod(&w2, "onCloseWindow");
    QCOMPARE(closed2.count(), 1);
    QCOMPARE(closed2.first().first().toBool(), true);
}

// Leaves the window shown and on the report page, so the callers can fill in its fields straight
// away.
KyDetectionWindow *TestDetectionWindow::openReport(DetectionType type)
{
    auto *w = new KyDetectionWindow(type, false);
    w->show();
    // The report page sits behind the (hidden) left button of the crash page.
    QMetaObject::invokeMethod(w, "onBtLeftClicked");
    return w;
}

// Covers the form without sending it: the limit of 200 characters when typing and when setting a
// longer text, and the conditions for the Send button.
void TestDetectionWindow::reportPage()
{
    QScopedPointer<KyDetectionWindow> w(openReport(DetectionAfterCrash));
    QCOMPARE(w->currentPage(), KyDetectionWindow::ReportPage);
    QCOMPARE(w->findChild<QWidget *>(QStringLiteral("WidgetCentre"))->size(), QSize(900, 516));
    auto *notes = w->findChild<QTextEdit *>(QStringLiteral("editInfo"));
    auto *counter = w->findChild<QLabel *>(QStringLiteral("labelInfoCounter"));
    notes->setPlainText(QString(199, QLatin1Char('a')));
    QCOMPARE(counter->text(), QStringLiteral("199/200"));
    // setPlainText() leaves the cursor at the start, so without this move the typed letters would
    // land in front of the text.
    notes->moveCursor(QTextCursor::End);
    // Two letters are typed onto 199 characters: "b" becomes the 200th, "c" no longer fits and is
    // dropped.
    QTest::keyClicks(notes, QStringLiteral("bc"));
    QCOMPARE(notes->toPlainText(), QString(199, QLatin1Char('a')) + QLatin1Char('b'));
    QCOMPARE(counter->text(), QStringLiteral("200/200"));
    // A long paste is cut back to its first 200 characters.
    notes->setPlainText(QString(150, QLatin1Char('x')) + QString(150, QLatin1Char('y')));
    QCOMPARE(notes->toPlainText(), QString(150, QLatin1Char('x')) + QString(50, QLatin1Char('y')));
    QCOMPARE(counter->text(), QStringLiteral("200/200"));

    QPushButton *send = button(w.data(), "btRight");
    QCOMPARE(send->text(), QStringLiteral("Send"));
    QVERIFY(!send->isEnabled());
    // The phone number alone does not enable Send, and clearing it disables the button again
    // although the other field is still filled: both contacts are required.
    w->findChild<QLineEdit *>(QStringLiteral("editPhone"))->setText(QStringLiteral("13800000000"));
    QVERIFY(!send->isEnabled());
    w->findChild<QLineEdit *>(QStringLiteral("editQQ"))->setText(QStringLiteral("12345"));
    QVERIFY(send->isEnabled());
    w->findChild<QLineEdit *>(QStringLiteral("editPhone"))->clear();
    QVERIFY(!send->isEnabled());
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("editQQ"))->maxLength(), 20);
}

void TestDetectionWindow::reportSentToService()
{
    KyTest::ServiceDouble svc;
    QVERIFY(svc.start());
    // The report address belongs to the shared KyLog instance, so it is emptied again at the end,
    // before the local service goes away.
    KyLog::instance()->setReportUrls(QString(), svc.httpUrl());
    QScopedPointer<KyDetectionWindow> w(openReport(DetectionAfterCrash));
    QSignalSpy closed(w.data(), &KyDetectionWindow::sigCloseWindows);
    w->findChild<QTextEdit *>(QStringLiteral("editInfo"))->setPlainText(QStringLiteral("no sound at all"));
    w->findChild<QLineEdit *>(QStringLiteral("editPhone"))->setText(QStringLiteral("13800000000"));
    w->findChild<QLineEdit *>(QStringLiteral("editQQ"))->setText(QStringLiteral("12345"));
    button(w.data(), "btRight")->click();
    // The window closes during the click itself. The request is looked for afterwards, because it
    // reaches the service on its own time.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toBool(), true);
    QVERIFY(svc.waitForRequests(QStringLiteral("/monitor/addWorkorder")));
    const QJsonObject request = svc.requests(QStringLiteral("/monitor/addWorkorder")).first().toObject();
    // The whole logged request is turned back into text and searched, so the check does not depend
    // on which field carries the notes or the contacts.
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    QVERIFY2(body.contains("no sound at all"), body.constData());
    QVERIFY2(body.contains("13800000000") && body.contains("12345"), body.constData());
    KyLog::instance()->setReportUrls(QString(), QString());
}

// With no address to send to, the user must be told, and the form has to stay open with the text
// still in it.
void TestDetectionWindow::reportWithoutServerStays()
{
    KyLog::instance()->setReportUrls(QString(), QString());
    QScopedPointer<KyDetectionWindow> w(openReport(DetectionAfterCrash));
    QSignalSpy closed(w.data(), &KyDetectionWindow::sigCloseWindows);
    w->findChild<QTextEdit *>(QStringLiteral("editInfo"))->setPlainText(QStringLiteral("keep me"));
    w->findChild<QLineEdit *>(QStringLiteral("editPhone"))->setText(QStringLiteral("1"));
    w->findChild<QLineEdit *>(QStringLiteral("editQQ"))->setText(QStringLiteral("2"));
    bool told = false;
    // Armed before the click, since the message box blocks it until the box is rejected. The flag
    // shows that there really was a message.
    onNextBox<PmMessageBox>(w.data(), [&](PmMessageBox *box) {
        told = true;
        box->reject();
    });
    button(w.data(), "btRight")->click();
    QVERIFY(told);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(w->currentPage(), KyDetectionWindow::ReportPage);
    QCOMPARE(w->findChild<QTextEdit *>(QStringLiteral("editInfo"))->toPlainText(), QStringLiteral("keep me"));
}

// This main creates a full QApplication, which widgets need. The moc file is included below
// because classes with Q_OBJECT are defined in this source file itself.
QTEST_MAIN(TestDetectionWindow)
#include "tst_detectionwindow.moc"
