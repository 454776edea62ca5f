// The video panel: 4:3 letterboxing, picture-in-picture, the enlarge toggle, the
// slot pages by role, and frames coming from the Agora line's simulated engine.
#include "room/kycamerawidget.h"
#include "room/kyvideoareawidget.h"
#include "room/kyvideowidget.h"

#include <agorasimulation.h>
#include <kymediamanager.h>
#include <kyoption.h>
#include <kyuserinfo.h>
#include <kyvendormanager.h>
#include <vendoragora.h>

#include <QPushButton>
#include <QtTest>

namespace sim = agora::sim;

// Lets QVariant and queued connections carry the role. The declaration has to stand at namespace
// scope ahead of initTestCase, which registers the same type by name.
Q_DECLARE_METATYPE(Global::Role)

class TestVideoArea : public QObject
{
    Q_OBJECT
private:
    // Looks the slot up by object name, so the tests depend on the names "remoteWidget" and
    // "localWidget". It returns null when no child has that name, and the callers use the result
    // without a check.
    static KyCameraWidget *slot(QWidget *area, const char *name)
    {
        return area->findChild<KyCameraWidget *>(QString::fromLatin1(name));
    }
    static KyVideoWidget *video(KyCameraWidget *slot) { return slot->findChild<KyVideoWidget *>(); }
    // Writes to the process-wide user info, which nothing here resets afterwards. A test that
    // depends on role or room type therefore has to call this itself, before it builds the panel.
    static void setLesson(int role, int roomType)
    {
        KyUserInfo::instance()->loginInfo.userRole = role;
        KyUserInfo::instance()->courseInfo.roomId = 2468;
        KyUserInfo::instance()->courseInfo.roomType = roomType;
    }

private slots:
    void initTestCase();
    void cleanup();
    void stackIsLetterboxed_data();
    void stackIsLetterboxed();
    void pictureInPicture();
    void toggleAsksForEnlargedVideo();
    void pagesByRole_data();
    void pagesByRole();
    void assistantFramesBySender();
    void framesFromMediaLine();
};

void TestVideoArea::initTestCase()
{
    // The text form matters because framesFromMediaLine connects by signature text. If such a
    // signal were delivered through the event queue, Qt would look up the argument type by exactly
    // this name.
    qRegisterMetaType<Global::Role>("Global::Role");
}

void TestVideoArea::cleanup()
{
    // Runs after every test function and every data row, also when a check failed and returned
    // early. The vendor made in framesFromMediaLine is thus removed in any case, after the panel,
    // a local of the test, has already gone.
    KyVendorManager::instance()->deleteCurVendor();
}

void TestVideoArea::stackIsLetterboxed_data()
{
    QTest::addColumn<QSize>("slotSize");
    QTest::addColumn<QSize>("stackSize");
    // The stack is the largest 4:3 area that fits. A 400 wide slot allows 400 * 3 / 4 = 300 of
    // height, which fits in 400. In the wide row the height limits instead: 240 * 4 / 3 = 320 of
    // the 640.
    QTest::addRow("square") << QSize(400, 400) << QSize(400, 300);
    QTest::addRow("wide") << QSize(640, 240) << QSize(320, 240);
    QTest::addRow("exact") << QSize(320, 240) << QSize(320, 240);
}

void TestVideoArea::stackIsLetterboxed()
{
    QFETCH(QSize, slotSize);
    QFETCH(QSize, stackSize);
    KyCameraWidget camera;
    camera.resize(slotSize);
    camera.show();
    QVERIFY(QTest::qWaitForWindowExposed(&camera));
    QTRY_COMPARE(camera.stack()->size(), stackSize);
    // For the square slot the stack lies at y 50 to 349, and both centres come out as (199, 199),
    // since QRect rounds its centre down.
    QCOMPARE(camera.stack()->geometry().center(), camera.rect().center());
    QCOMPARE(video(&camera)->size(), stackSize);
    QCOMPARE(camera.currentIndex(), 0);
    // The letterbox around the stack is #b7b7b7.
    if (stackSize != slotSize) {
        // The corner pixel belongs to the letterbox only when the stack is smaller than the slot.
        // In the "exact" row the stack covers the corner, so there is no border colour to check.
        const QImage shot = camera.grab().toImage();
        QCOMPARE(shot.pixelColor(0, 0), QColor(0xb7, 0xb7, 0xb7));
    }
}

void TestVideoArea::pictureInPicture()
{
    setLesson(Global::Student, 1);
    KyVideoAreaWidget area;
    QCOMPARE(area.objectName(), QStringLiteral("KyVideoAreaWidget"));
    area.setUserRole(Global::Student);
    area.resize(300, 225);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    KyCameraWidget *remote = slot(&area, "remoteWidget");
    KyCameraWidget *local = slot(&area, "localWidget");
    auto *toggle = area.findChild<QPushButton *>(QStringLiteral("BtnVideoChange"));
    QTRY_COMPARE(remote->stack()->size(), QSize(300, 225));
    // The small slot takes a third of each side and sits in the bottom right corner: 300 / 3 = 100
    // and 225 / 3 = 75, so it starts at (300 - 100, 225 - 75).
    QTRY_COMPARE(local->geometry(), QRect(200, 150, 100, 75));
    QVERIFY(local->isVisible());
    QCOMPARE(local->parentWidget(), &area);
    QCOMPARE(toggle->pos(), QPoint(10, 10));
    QVERIFY(toggle->isVisible());
    // The toggle lies above the small video.
    const QObjectList children = area.children();
    // Qt keeps sibling widgets in stacking order in the child list, a later one being drawn above
    // an earlier one. Were the order reversed, the small video could cover the toggle wherever
    // they overlap.
    QVERIFY(children.indexOf(toggle) > children.indexOf(local));
}

void TestVideoArea::toggleAsksForEnlargedVideo()
{
    KyVideoAreaWidget area;
    auto *toggle = area.findChild<QPushButton *>(QStringLiteral("BtnVideoChange"));
    QVERIFY(toggle->isCheckable());
    QCOMPARE(toggle->size(), QSize(27, 23));
    // takeFirst empties the spy after each click, so index 0 holds the newest signal both times.
    // The button grows with the checked state and must return to its first size.
    QSignalSpy spy(&area, &KyVideoAreaWidget::changeVideoMax);
    toggle->click();
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
    QCOMPARE(toggle->size(), QSize(39, 33));
    toggle->click();
    QCOMPARE(spy.takeFirst().at(0).toBool(), false);
    QCOMPARE(toggle->size(), QSize(27, 23));
}

void TestVideoArea::pagesByRole_data()
{
    // Page 0 is the placeholder and page 1 the video. For an assistant the two slots change
    // meaning: the teacher is shown in the local slot and the student in the remote one, each
    // switched on separately.
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("roomType");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("localPage");
    QTest::addColumn<int>("remotePage");
    QTest::addRow("camera lesson, own camera on") << 1 << 1 << "startPublishCamera" << 1 << 0;
    QTest::addRow("audio lesson keeps placeholder") << 1 << 0 << "startPublishCamera" << 0 << 0;
    QTest::addRow("own camera off") << 2 << 1 << "stopPublishCamera" << 0 << 0;
    QTest::addRow("remote stream on") << 2 << 1 << "onPlayStreamStart" << 0 << 1;
    QTest::addRow("assistant ignores stream start") << 4 << 1 << "onPlayStreamStart" << 0 << 0;
    QTest::addRow("assistant sees student") << 4 << 1 << "assistantStudentOn" << 0 << 1;
    QTest::addRow("assistant sees teacher") << 4 << 1 << "assistantTeacherOn" << 1 << 0;
}

void TestVideoArea::pagesByRole()
{
    QFETCH(int, role);
    QFETCH(int, roomType);
    QFETCH(QString, action);
    QFETCH(int, localPage);
    QFETCH(int, remotePage);
    setLesson(role, roomType);
    KyVideoAreaWidget area;
    area.setUserRole(role);
    // Start from the video page where the action should turn a slot off.
    if (action == QLatin1String("stopPublishCamera")) {
        // The local slot is first brought to page 1. Without that step the expected page 0 would
        // also hold if stopPublishCamera did nothing.
        setLesson(role, 1);
        area.startPublishCamera();
        QCOMPARE(slot(&area, "localWidget")->currentIndex(), 1);
        area.stopPublishCamera();
    } else if (action == QLatin1String("assistantStudentOn")) {
        area.startOrStopAssistantStream(true, Global::Student);
    } else if (action == QLatin1String("assistantTeacherOn")) {
        area.startOrStopAssistantStream(true, Global::Teacher);
    } else if (action == QLatin1String("startPublishCamera")) {
        area.startPublishCamera();
    } else {
        // Only "onPlayStreamStart" gets here. Calling it by name returns false when no such
        // invokable method exists, so a renamed slot fails the test instead of passing unnoticed.
        QVERIFY(QMetaObject::invokeMethod(&area, action.toLatin1().constData()));
    }
    QCOMPARE(slot(&area, "localWidget")->currentIndex(), localPage);
    QCOMPARE(slot(&area, "remoteWidget")->currentIndex(), remotePage);
    // Switching off is tried for both senders in each assistant row. The slot that was on has to
    // fall back to its placeholder, and the one that was already off has to stay there.
    if (role == Global::Assistant) {
        area.startOrStopAssistantStream(false, Global::Student);
        area.startOrStopAssistantStream(false, Global::Teacher);
        QCOMPARE(slot(&area, "localWidget")->currentIndex(), 0);
        QCOMPARE(slot(&area, "remoteWidget")->currentIndex(), 0);
    }
}

void TestVideoArea::assistantFramesBySender()
{
    KyVideoAreaWidget area;
    area.setUserRole(Global::Assistant);
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(64, 48, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    area.onAssistantPlayImageChanged(red, Global::Teacher);
    area.onAssistantPlayImageChanged(blue, Global::Student);
    // The copy shares its pixels with red until fill detaches it, so red keeps its colour for the
    // comparison below. Had the assistant's own frame been taken, one of the two slots would now
    // hold green.
    QImage green(red);
    green.fill(Qt::green);
    area.onAssistantPlayImageChanged(green, Global::Assistant);  // no slot for the assistant itself
    QCOMPARE(video(slot(&area, "localWidget"))->frame(), red);
    QCOMPARE(video(slot(&area, "remoteWidget"))->frame(), blue);
}

// The classroom window's connections by signature text, over the real Agora line.
void TestVideoArea::framesFromMediaLine()
{
    sim::reset();
    sim::setCaptureColour(81, 90, 240);  // red
    KyOption::videoSettings()->setOption(QStringLiteral("device"), QStringLiteral("cameraid"),
                                         QStringLiteral("sim-camera-0"));
    setLesson(Global::Teacher, 1);
    // The vendor has no parent object. It is handed to the manager, and cleanup deletes it from
    // there. The media manager can be fetched only after this change of vendor.
    KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
    KyMediaManager *media = KyVendorManager::instance()->curVendor->mediaManager();

    KyVideoAreaWidget area;
    area.setUserRole(Global::Teacher);
    // Connections by signature text are resolved at run time and return false on a mismatch, where
    // the compiler would say nothing. Checking each result catches a changed parameter list.
    QVERIFY(connect(media, SIGNAL(publishImageChanged(QImage)), &area, SLOT(onPublishImageChanged(QImage))));
    QVERIFY(connect(media, SIGNAL(playImageChanged(QImage)), &area, SLOT(onPlayImageChanged(QImage))));
    QVERIFY(connect(media, SIGNAL(assistantPlayImageChanged(QImage,Global::Role)), &area,
                    SLOT(onAssistantPlayImageChanged(QImage,Global::Role))));
    area.resize(400, 300);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    QSignalSpy published(media, &KyMediaManager::publishStart);
    KyVendorManager::instance()->curVendor->start();
    // QSignalSpy::wait counts only a signal emitted while it waits. The test thus relies on
    // publishStart coming from the event loop after start has returned.
    QVERIFY(published.wait(5000));
    area.startPublishCamera();
    KyVideoWidget *localVideo = video(slot(&area, "localWidget"));
    QTRY_VERIFY(!localVideo->frame().isNull());
    // This is the size of the captured frame, not of the slot, which is much smaller in a 400 x
    // 300 panel.
    QCOMPARE(localVideo->frame().size(), QSize(320, 240));

    sim::remoteUserJoined(2);
    area.onPlayStreamStart();
    KyVideoWidget *remoteVideo = video(slot(&area, "remoteWidget"));
    QTRY_VERIFY(!remoteVideo->frame().isNull());

    // The small local slot shows the red camera picture scaled into its video page.
    QTRY_VERIFY(localVideo->isVisible() && localVideo->width() > 20);
    const QImage shot = localVideo->grab().toImage();
    const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    // The colour has been converted and scaled on its way to the screen, so the check allows a
    // range round pure red instead of one exact value.
    QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60, qPrintable(centre.name()));
}

QTEST_MAIN(TestVideoArea)
#include "tst_videoarea.moc"
