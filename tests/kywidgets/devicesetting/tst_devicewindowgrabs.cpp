// Pictures of the device windows and the update dialog under a real X server, for
// people to look at; the checks only make sure the artwork arrived.

#include <QDir>
#include <QPushButton>
#include <QtTest>

#include <agorasimulation.h>
#include <kyuserinfo.h>
#include <kyvendormanager.h>
#include <vendoragora.h>

#include "kytest.h"
#include "room/devicesetting/kydetectionwindow.h"
#include "room/devicesetting/kydevicesettingwindow.h"
#include "update/kyupdatedialog.h"

namespace {

QString grabDir()
{
    const QString dir = qEnvironmentVariableIsSet("KY_GRAB_DIR") ? qEnvironmentVariable("KY_GRAB_DIR")
                                                                 : KyTest::tempDir() + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    return dir;
}

// Saves the grab and answers how many distinct colours it holds (a blank or
// missing picture has very few).
int save(QWidget *w, const QString &name)
{
    QTest::qWait(300);
    const QImage image = w->grab().toImage();
    image.save(grabDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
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
    agora::sim::reset();
    KyUserInfo::instance()->courseInfo.roomType = 1;
    KyVendorManager::instance()->changeVendor(new VendorAgora);
}

void TestDeviceWindowGrabs::cleanupTestCase()
{
    KyVendorManager::instance()->deleteCurVendor();
}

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
    QTRY_COMPARE_WITH_TIMEOUT(w.currentPage(), KyDetectionWindow::FailedPage, 6000);
    QVERIFY(save(&w, QStringLiteral("detection-failed")) > 10);
}

void TestDeviceWindowGrabs::beforeClass()
{
    KyDetectionWindow w(DetectionBeforeClass, true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(700);
    QVERIFY(save(&w, QStringLiteral("detection-beforeclass")) > 20);
    KyDetectionWindow crash(DetectionAfterCrash, false);
    crash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&crash));
    QVERIFY(save(&crash, QStringLiteral("detection-crash")) > 5);
}

void TestDeviceWindowGrabs::settings()
{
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
    info.packageSize = 52428800;
    info.updateContent = QStringLiteral("<p>1. Faster start-up<br>2. Clearer whiteboard lines<br>3. Fixes for device detection</p>");
    dialog.show();
    dialog.showUpdate(info);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(save(&dialog, QStringLiteral("update-offer")) > 20);
    info.forcedToUpdate = true;
    dialog.showUpdate(info);
    QVERIFY(save(&dialog, QStringLiteral("update-forced")) > 20);
    dialog.startUpdate(info);
    dialog.downloadProgress(30, 100);
    QVERIFY(save(&dialog, QStringLiteral("update-downloading")) > 10);
}

QTEST_MAIN(TestDeviceWindowGrabs)
#include "tst_devicewindowgrabs.moc"
