// Pictures of the device windows (every step of the detection) and the update dialog
// under a real X server and the program's Chinese translation, for people to look
// at; each is checked for what it must show: its artwork, Chinese texts only, no
// text clipped, the whole window on the screen.

#include <QDir>
#include <QScreen>
#include <QPushButton>
#include <QtTest>

#include <agorasimulation.h>
#include <kyuserinfo.h>
#include <kyvendormanager.h>
#include <vendoragora.h>

#include "grabcheck.h"
#include "kytest.h"
#include "room/devicesetting/kydetectionwindow.h"
#include "room/devicesetting/kydevicesettingwindow.h"
#include "update/kyupdatedialog.h"

namespace {

// Brings each window into a given state by clicking its buttons or calling its methods, then hands
// it to save(), which writes a PNG and returns a number that the test compares with a minimum. A
// failed text or geometry check returns 0 and so fails the same comparison. The translation, the
// room type and the vendor are set up once and shared by the tests, so no test may remove them.
QString grabDir()
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // KY_GRAB_DIR overrides the build folder. The screen size is added as a subfolder, such as
    // 1920x1080, so runs on different screens don't overwrite each other's pictures.
    const QString dir = (qEnvironmentVariableIsSet("KY_GRAB_DIR") ? qEnvironmentVariable("KY_GRAB_DIR")
                                                                  : QStringLiteral(KY_BUILD_DIR "/grabs/devices"))
                        + QStringLiteral("/%1x%2").arg(screen.width()).arg(screen.height());
    QDir().mkpath(dir);
    return dir;
}

// Saves the grab and answers how many distinct colours it holds (a blank or
// missing picture has very few); the texts are checked on the way.
int save(QWidget *w, const QString &name)
{
    // Lets the event loop run so that pending layout and painting are done before the grab.
    QTest::qWait(300);
    const QImage image = w->grab().toImage();
    // Written before the checks, so a picture that fails them can still be looked at.
    image.save(grabDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    // "VIP" is the one text allowed to stay in Latin letters.
    const QStringList english = KyGrab::englishTexts(w, {QStringLiteral("VIP")});
    if (!english.isEmpty())
        qWarning("%s: English texts: %s", qPrintable(name), qPrintable(english.join(QStringLiteral(" | "))));
    const QStringList clipped = KyGrab::clippedTexts(w);
    if (!clipped.isEmpty())
        qWarning("%s: clipped texts: %s", qPrintable(name), qPrintable(clipped.join(QStringLiteral(" | "))));
    // 0 is below every minimum used here. The frame counts too, so a title bar or border beyond
    // the screen edge fails; that case prints no warning of its own.
    if (!english.isEmpty() || !clipped.isEmpty() || !w->screen()->geometry().contains(w->frameGeometry()))
        return 0;
    // Every third pixel in both directions, about a ninth of the picture, is enough to tell
    // artwork from a blank area.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}
} // namespace

class TestDeviceWindowGrabs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void detection();
    void beforeClass();
    void settings();
    void update();
};

void TestDeviceWindowGrabs::initTestCase()
{
    // Comes before any window is built, so that their texts are translated from the start.
    QVERIFY(KyGrab::loadChinese(KyTest::resourcesDir()));
    agora::sim::reset();
    KyUserInfo::instance()->courseInfo.roomType = 1;
    KyVendorManager::instance()->changeVendor(new VendorAgora);
}

void TestDeviceWindowGrabs::cleanupTestCase()
{
    // The tests have destroyed their windows by now, so none is left using the vendor.
    KyVendorManager::instance()->deleteCurVendor();
}

// Walks the pages in order; each click depends on the page reached before it, so the steps can't
// be rearranged.
void TestDeviceWindowGrabs::detection()
{
    KyDetectionWindow w(DetectionOnRequest, true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(save(&w, QStringLiteral("detection-first")) > 20);
    w.findChild<QPushButton *>(QStringLiteral("btStart"))->click();
    QVERIFY(save(&w, QStringLiteral("detection-speaker")) > 20);
    w.findChild<QPushButton *>(QStringLiteral("btRight"))->click();
    QTest::qWait(600);
    QVERIFY(save(&w, QStringLiteral("detection-mic")) > 20);
    w.findChild<QPushButton *>(QStringLiteral("btRight"))->click();
    QTest::qWait(600);
    QVERIFY(save(&w, QStringLiteral("detection-camera")) > 20);
    w.findChild<QPushButton *>(QStringLiteral("btLeft"))->click();
    QVERIFY(save(&w, QStringLiteral("detection-network")) > 20);
    // The network and memory pages move on without a click. Each is therefore grabbed as soon as
    // it appears, and the wait of up to 6 seconds follows the grab.
    QTRY_COMPARE_WITH_TIMEOUT(w.currentPage(), KyDetectionWindow::ComputerPage, 6000);
    QVERIFY(save(&w, QStringLiteral("detection-memory")) > 20);
    QTRY_COMPARE_WITH_TIMEOUT(w.currentPage(), KyDetectionWindow::FailedPage, 6000);
    // The minimum is lower for plainer pages: 10 here, 5 for the crash window, against 20
    // elsewhere.
    QVERIFY(save(&w, QStringLiteral("detection-failed")) > 10);
}

void TestDeviceWindowGrabs::beforeClass()
{
    KyDetectionWindow w(DetectionBeforeClass, true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(700);
    QVERIFY(save(&w, QStringLiteral("detection-beforeclass")) > 20);
    // Opened while the first window still exists, so both are alive until the function ends.
    KyDetectionWindow crash(DetectionAfterCrash, false);
    crash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&crash));
    QVERIFY(save(&crash, QStringLiteral("detection-crash")) > 5);
}

void TestDeviceWindowGrabs::settings()
{
    // Created on the heap because this window deletes itself on OK. OK is never clicked here, so
    // the test deletes it at the end.
    auto *w = new KyDeviceSettingWindow(false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::qWait(600);
    QVERIFY(save(w, QStringLiteral("devicesetting")) > 20);
    delete w;
}

void TestDeviceWindowGrabs::update()
{
    KYUpdateDialog dialog;
    UpdateInfo info;
    info.currentVersion = QStringLiteral("3.2.0");
    info.latestVersion = QStringLiteral("3.3.1");
    // 52428800 bytes are 50 * 1024 * 1024, that is 50 MB.
    info.packageSize = 52428800;
    info.updateContent = QStringLiteral("<p>1. Faster start-up<br>2. Clearer whiteboard lines<br>3. Fixes for device detection</p>");
    dialog.show();
    dialog.showUpdate(info);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(save(&dialog, QStringLiteral("update-offer")) > 20);
    // The same dialog and data are used again with only this flag changed, so the two pictures
    // differ by the forced mode alone.
    info.forcedToUpdate = true;
    dialog.showUpdate(info);
    QVERIFY(save(&dialog, QStringLiteral("update-forced")) > 20);
    dialog.startUpdate(info);
    // Progress is given as received and total, here 30 of 100, and only after startUpdate() has
    // put the dialog into its download state.
    dialog.downloadProgress(30, 100);
    QVERIFY(save(&dialog, QStringLiteral("update-downloading")) > 10);
}

QTEST_MAIN(TestDeviceWindowGrabs)
#include "tst_devicewindowgrabs.moc"
