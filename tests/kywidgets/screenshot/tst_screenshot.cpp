/*
 * Drives the screenshot window with synthetic mouse and key events over a generated picture and
 * checks what it selects, shows, saves and reports. A press, move and release set the rectangle in
 * the judge; the next paint takes it over and places the tool bar; a tool signal from the bar then
 * opens the annotation view, whose drawings end up in the captured picture. The view, the bar and
 * the picture scrawl widget are also tested on their own, and the signal and slot signatures are
 * looked up by name. The desktop size and the picture are set once before all tests, and
 * everything else is built anew in each test.
 */
#include "inktest.h"

#include "room/screenshot/core/ink_graphics_pixmap_item.h"
#include "room/screenshot/core/ink_graphics_scene.h"
#include "room/screenshot/core/ink_graphics_shape_item.h"
#include "room/screenshot/core/ink_graphics_text_item.h"
#include "room/screenshot/scrawlbar.h"
#include "room/screenshot/scrawlimg.h"
#include "room/screenshot/scrawlview.h"
#include "room/screenshot/screenjudge.h"
#include "room/screenshot/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGraphicsView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// Needed so that a meta object pointer can be stored in a test data column and fetched again in
// signalsAndSlots().
Q_DECLARE_METATYPE(const QMetaObject *)

namespace {

// A picture in which every pixel tells where it is.
QPixmap pattern(const QSize &size)
{
    // Red and green hold x and y modulo 256, and blue holds the two quotients. Pixel (700, 300)
    // becomes red 188, green 44, blue 2 * 16 + 1 = 33. Colours stay unique up to 4096 x 4096
    // pixels, so a picture shifted by even one pixel compares unequal.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return QPixmap::fromImage(image);
}

// Delivers the event straight to the widget and returns after it was handled. No window system
// takes part, so this also works on a window that was never shown and for positions outside it.
void send(QWidget &w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
          Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void press(QWidget &w, QPoint p, Qt::MouseButton b = Qt::LeftButton) { send(w, QEvent::MouseButtonPress, p, b, b); }
void move(QWidget &w, QPoint p, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move is caused by no button, so the first value is NoButton. The held buttons decide
    // whether the widget sees a drag or, with NoButton, mere hovering.
    send(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
void release(QWidget &w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    // The held buttons describe the state after the event, so the released one is no longer among
    // them.
    send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}
void keyPress(QWidget &w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// The pixels a drag from `from` to `to` chooses: from `from` up to, not including,
// `to`'s own column and row.
QRect span(QPoint from, QPoint to)
{
    // The size is the plain difference, which makes right() one less than to.x(). From (100, 100)
    // to (300, 250) this gives 200 x 150 with right() 299. The two-point QRect constructor would
    // count the end column and row too and give 201 x 151.
    return QRect(from, QSize(to.x() - from.x(), to.y() - from.y()));
}

// Chooses the rectangle dragged from (100, 100) to (300, 250), 200 x 150 pixels, and
// paints once.
void choose(ScreenShot &shot, QPoint from = QPoint(100, 100), QPoint to = QPoint(300, 250))
{
    press(shot, from);
    move(shot, to);
    release(shot, to);
    // The paint is part of choosing: selectRect() and the bar's place are settled while painting,
    // and grab() forces that at once instead of waiting for the event loop.
    shot.grab();
}

int redPixels(const QImage &image)
{
    // Counts pixels that are clearly red, whatever the exact shade or smoothing. The generated
    // picture has such pixels itself where y % 256 is below 90, so the count is only meaningful
    // for selections like rows 100 to 249, where green is at least 100.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                ++n;
        }
    return n;
}

} // namespace

// Qt Test runs initTestCase() once, then init() before each test function and each data row. A
// slot ending in _data fills the table for the slot of the same name.
class TestScreenShot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void construction();
    void chooseByDrag();
    void clickWithoutDrag();
    void pictureAsLargeAsItsLabel_data();
    void pictureAsLargeAsItsLabel();
    void adjust_data();
    void adjust();
    void moveWhole();
    void arrowKeys_data();
    void arrowKeys();
    void rightClick();
    void doubleClick();
    void tools();
    void closing_data();
    void closing();
    void barPlacement_data();
    void barPlacement();

    void viewMosaic();
    void viewTools();
    void bar();
    void pictureScrawl();
    void signalsAndSlots_data();
    void signalsAndSlots();

private:
    // Size of the whole virtual desktop, used as the exclusive right and lower limit of a
    // selection.
    QSize m_desk;
    // The picture each ScreenShot receives as its capture; expected results are cut from it.
    QPixmap m_picture;
};

void TestScreenShot::initTestCase()
{
    m_desk = QGuiApplication::primaryScreen()->virtualGeometry().size();
    // The default selection ends at (300, 250) and the adjusted ones reach (350, 300), so a
    // smaller desktop would make the expected rectangles impossible.
    QVERIFY(m_desk.width() > 400 && m_desk.height() > 300);
    m_picture = pattern(m_desk);
    // The function is set for the class and must be in place before the first window is built. It
    // ignores the requested rectangle and returns the same picture each time, which makes the
    // tests independent of what is on the screen.
    ScreenShot::setCaptureFunction([this](const QRect &) { return m_picture; });
}

void TestScreenShot::init()
{
    // Text or pictures left from an earlier test could otherwise pass for the result of
    // doubleClick().
    QApplication::clipboard()->clear();
}

void TestScreenShot::construction()
{
    ScreenShot shot;
    QCOMPARE(shot.geometry(), QGuiApplication::primaryScreen()->virtualGeometry());
    QCOMPARE(shot.fullPixmap().toImage(), m_picture.toImage());
    // The background is the capture at 60 %, truncated.
    const QColor original = m_picture.toImage().pixelColor(211, 47);
    const QColor dim = shot.dimImage().pixelColor(211, 47);
    QCOMPARE(dim, QColor(int(original.red() * 0.6), int(original.green() * 0.6), int(original.blue() * 0.6)));
    // 211 * 0.6 = 126.6 and 47 * 0.6 = 28.2 are cut to 126 and 28. The literal values also guard
    // the line above, which would agree with a wrong pattern as well.
    QCOMPARE(dim, QColor(126, 28, 0));
    QVERIFY(shot.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(shot.hasMouseTracking());
    QVERIFY(shot.isShowingZoom());
    // The window is not shown here, so no child can be visible in any case. isHidden() is the
    // telling half: it proves that the bar would stay away even after show().
    QVERIFY(!shot.scrawlBar()->isVisible() && shot.scrawlBar()->isHidden());
    QVERIFY(shot.scrawlView()->isHidden());
    QCOMPARE(shot.judge()->getdrawRect(), QRect());
}

void TestScreenShot::chooseByDrag()
{
    ScreenShot shot;
    shot.show();
    press(shot, QPoint(100, 100));
    QVERIFY(shot.isSelecting());
    move(shot, QPoint(300, 250));
    // The judge follows each move at once, whereas selectRect() is only read after a paint.
    QCOMPARE(shot.judge()->getdrawRect(), span(QPoint(100, 100), QPoint(300, 250)));
    shot.grab();
    QCOMPARE(shot.selectRect(), QRect(100, 100, 200, 150));
    // The release position counts as well: it lies 10 pixels beyond the last move in both
    // directions, and the rectangle grows from 200 x 150 to 210 x 160.
    release(shot, QPoint(310, 260));
    QVERIFY(!shot.isSelecting());
    QVERIFY(shot.isSelected());
    QVERIFY(!shot.isShowingZoom());
    // 9 is the idle value, when no edge, corner or whole rectangle is being dragged.
    QCOMPARE(shot.dragType(), 9);
    shot.grab();
    QCOMPARE(shot.selectRect(), QRect(100, 100, 210, 160));
    QVERIFY(shot.scrawlBar()->isVisible());
    // The capture is what was chosen, as large as the size label says.
    QCOMPARE(shot.judge()->getdrawWidth(), 210);
    QCOMPARE(shot.judge()->getdrawHeight(), 160);
    QCOMPARE(shot.getCapturePix().toImage(), m_picture.copy(QRect(100, 100, 210, 160)).toImage());
    // The window shows the rectangle undimmed and the rest dimmed.
    const QImage shown = shot.grab().toImage();
    // (200, 200) lies inside the rectangle and (50, 50) outside, so one sample is compared with
    // the capture and the other with its dimmed copy.
    QCOMPARE(shown.pixelColor(200, 200), m_picture.toImage().pixelColor(200, 200));
    QCOMPARE(shown.pixelColor(50, 50), shot.dimImage().pixelColor(50, 50));
}

void TestScreenShot::clickWithoutDrag()
{
    ScreenShot shot;
    shot.show();
    press(shot, QPoint(120, 130));
    release(shot, QPoint(120, 130));
    QCOMPARE(shot.judge()->getdrawRect(), QRect(120, 130, 0, 0));
    // The click itself leaves an empty rectangle at (120, 130). This paint replaces it with one
    // from the top left of the available area to the far corner of the desktop, so the expected
    // value differs before and after the call.
    shot.grab();
    // To the last pixel of the desktop, that pixel included.
    const QPoint topLeft = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    const QRect whole = span(topLeft, QPoint(m_desk.width(), m_desk.height()));
    QCOMPARE(shot.judge()->getdrawRect(), whole);
    QCOMPARE(shot.getCapturePix().size(), whole.size());
}

// What is saved has the size the label shows while choosing: a drag of 500 by 400
// pixels gives a picture of 500 x 400, in any direction, with or without drawings.
void TestScreenShot::pictureAsLargeAsItsLabel_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("annotated");
    QTest::addRow("down and right") << QPoint(100, 100) << QPoint(600, 500) << false;
    // The same two points in reverse order, which must give the same size because the judge sorts
    // them.
    QTest::addRow("up and left") << QPoint(600, 500) << QPoint(100, 100) << false;
    QTest::addRow("with drawings") << QPoint(100, 100) << QPoint(600, 500) << true;
}

void TestScreenShot::pictureAsLargeAsItsLabel()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, annotated);
    ScreenShot shot;
    shot.show();
    choose(shot, from, to);
    QCOMPARE(shot.judge()->getdrawWidth(), 500);
    QCOMPARE(shot.judge()->getdrawHeight(), 400);
    if (annotated) {
        // The signal is emitted directly and takes the place of a click on the tool button. The
        // view has to be opened by it before anything can be drawn in the scene.
        emit shot.scrawlBar()->scrawlType(SCRAWL_RECT);
        InkTest::drag(*shot.scrawlView()->scene(), QPointF(20, 20), {QPointF(120, 90)});
    }
    const QImage picture = shot.getCapturePix().toImage();
    QCOMPARE(picture.size(), QSize(500, 400));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("capture.png"));
    // Writing and reading the file back shows that the size survives saving, not only that it
    // holds in memory. The folder removes itself at the end of the test.
    QVERIFY(picture.save(file));
    QCOMPARE(QImage(file).size(), QSize(500, 400));
}

void TestScreenShot::adjust_data()
{
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QPoint>("to");
    // Value while the button is down: 0 to 3 for an edge, 4 to 7 for a corner, 9 for nothing
    // grabbed.
    QTest::addColumn<int>("drag");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QRect>("result");
    // Rectangle (100, 100)-(300, 250), width 200, height 150.
    QTest::addRow("east edge") << QPoint(300, 175) << QPoint(350, 190) << 0 << int(Qt::SizeHorCursor)
                               << span(QPoint(100, 100), QPoint(350, 250));
    // An edge follows just one coordinate of the pointer. Here x goes from 100 to 40, and the
    // change of y from 175 to 160 has no effect.
    QTest::addRow("west edge") << QPoint(100, 175) << QPoint(40, 160) << 1 << int(Qt::SizeHorCursor)
                               << span(QPoint(40, 100), QPoint(300, 250));
    QTest::addRow("south edge") << QPoint(200, 250) << QPoint(210, 300) << 2 << int(Qt::SizeVerCursor)
                                << span(QPoint(100, 100), QPoint(300, 300));
    QTest::addRow("north edge") << QPoint(200, 100) << QPoint(150, 60) << 3 << int(Qt::SizeVerCursor)
                                << span(QPoint(100, 60), QPoint(300, 250));
    // Dragged beyond the opposite edge, the two change roles: the north edge goes to 280, below
    // the south edge at 250, and the result spans 250 to 280 instead of having a negative height.
    QTest::addRow("north edge past the south") << QPoint(200, 100) << QPoint(200, 280) << 3 << int(Qt::SizeVerCursor)
                                               << span(QPoint(100, 250), QPoint(300, 280));
    QTest::addRow("east-south corner") << QPoint(300, 250) << QPoint(320, 270) << 4 << int(Qt::SizeFDiagCursor)
                                       << span(QPoint(100, 100), QPoint(320, 270));
    // The press is (1, 1) away from the corner (300, 250), and the opposite corner moves by that
    // amount, from (100, 100) to (101, 101), while the grabbed corner ends at the pointer.
    QTest::addRow("east-south corner, pressed off by one") << QPoint(301, 251) << QPoint(320, 270) << 4
                                                           << int(Qt::SizeFDiagCursor)
                                                           << span(QPoint(101, 101), QPoint(320, 270));
    QTest::addRow("east-north corner") << QPoint(300, 100) << QPoint(330, 80) << 5 << int(Qt::SizeBDiagCursor)
                                       << span(QPoint(100, 80), QPoint(330, 250));
    QTest::addRow("west-south corner") << QPoint(100, 250) << QPoint(90, 260) << 6 << int(Qt::SizeBDiagCursor)
                                       << span(QPoint(90, 100), QPoint(300, 260));
    QTest::addRow("west-north corner") << QPoint(100, 100) << QPoint(80, 90) << 7 << int(Qt::SizeFDiagCursor)
                                       << span(QPoint(80, 90), QPoint(300, 250));
    // A press away from the rectangle starts no new selection once one has been chosen, and the
    // old one stays as it was.
    QTest::addRow("outside: nothing") << QPoint(400, 400) << QPoint(450, 450) << 9 << int(Qt::ArrowCursor)
                                      << span(QPoint(100, 100), QPoint(300, 250));
}

void TestScreenShot::adjust()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, to);
    ScreenShot shot;
    shot.show();
    choose(shot);
    press(shot, grab);
    // The type and the cursor have to be read while the button is held, since the release returns
    // the type to 9.
    QTEST(shot.dragType(), "drag");
    QTEST(int(shot.cursor().shape()), "cursor");
    move(shot, to);
    release(shot, to);
    QTEST(shot.judge()->getdrawRect(), "result");
    QCOMPARE(shot.dragType(), 9);
}

void TestScreenShot::moveWhole()
{
    ScreenShot shot;
    shot.show();
    choose(shot);
    press(shot, QPoint(200, 175));
    // 8 stands for dragging the whole rectangle, chosen by a press in its inside, away from the
    // edges.
    QCOMPARE(shot.dragType(), 8);
    QCOMPARE(shot.cursor().shape(), Qt::SizeAllCursor);
    move(shot, QPoint(220, 185));
    // The pointer went by (20, 10) since the press, and both corners follow by the same amount.
    QCOMPARE(shot.judge()->getdrawRect(), span(QPoint(120, 110), QPoint(320, 260)));
    // Pushed against the left border the selection stretches instead of sliding.
    move(shot, QPoint(50, 185));
    // From x 220 to x 50 the shift is -170, which would put the left edge at 120 - 170 = -50. It
    // is held at 0 and the right edge stays at 320.
    QCOMPARE(shot.judge()->getdrawRect(), span(QPoint(0, 110), QPoint(320, 260)));
    release(shot, QPoint(50, 185));
    // Hovering shows what a press would do.
    move(shot, QPoint(160, 150), Qt::NoButton);
    // No button is held, so these moves change only the cursor. The rectangle now covers x 0 to
    // 320 and y 110 to 260, which puts the three points inside, on the east edge and outside.
    QCOMPARE(shot.cursor().shape(), Qt::SizeAllCursor);
    move(shot, QPoint(320, 200), Qt::NoButton);
    QCOMPARE(shot.cursor().shape(), Qt::SizeHorCursor);
    move(shot, QPoint(500, 500), Qt::NoButton);
    QCOMPARE(shot.cursor().shape(), Qt::ArrowCursor);
}

void TestScreenShot::arrowKeys_data()
{
    // Used as a pair of points. Rows with -1 are not valid rectangles, yet bottomRight() still
    // returns the point as given, and arrowKeys() replaces the -1 by the desktop size.
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<int>("key");
    QTest::addColumn<QPoint>("shift");
    QTest::addRow("left") << QRect(QPoint(100, 100), QPoint(300, 250)) << int(Qt::Key_Left) << QPoint(-1, 0);
    QTest::addRow("right") << QRect(QPoint(100, 100), QPoint(300, 250)) << int(Qt::Key_Right) << QPoint(1, 0);
    QTest::addRow("up") << QRect(QPoint(100, 100), QPoint(300, 250)) << int(Qt::Key_Up) << QPoint(0, -1);
    QTest::addRow("down") << QRect(QPoint(100, 100), QPoint(300, 250)) << int(Qt::Key_Down) << QPoint(0, 1);
    // An empty shift means that the key does nothing at the border. Unlike a drag with the mouse,
    // it does not stretch the selection.
    QTest::addRow("left at the edge") << QRect(QPoint(0, 100), QPoint(300, 250)) << int(Qt::Key_Left) << QPoint();
    QTest::addRow("up at the edge") << QRect(QPoint(100, 0), QPoint(300, 250)) << int(Qt::Key_Up) << QPoint();
    QTest::addRow("right at the edge") << QRect(QPoint(100, 100), QPoint(-1, 250)) << int(Qt::Key_Right) << QPoint();
    QTest::addRow("down at the edge") << QRect(QPoint(100, 100), QPoint(300, -1)) << int(Qt::Key_Down) << QPoint();
}

void TestScreenShot::arrowKeys()
{
    QFETCH(QRect, selection);
    QFETCH(int, key);
    QFETCH(QPoint, shift);
    // -1 stands for the edge of the desktop: the selection holds its last pixel.
    QPoint end = selection.bottomRight();
    if (end.x() < 0)
        end.setX(m_desk.width());
    if (end.y() < 0)
        end.setY(m_desk.height());
    const QRect chosen = span(selection.topLeft(), end);
    ScreenShot shot;
    shot.show();
    choose(shot, selection.topLeft(), end);
    keyPress(shot, key);
    // translated() keeps the size, so this also fails if a key moves one edge alone.
    QCOMPARE(shot.judge()->getdrawRect(), chosen.translated(shift));
}

void TestScreenShot::rightClick()
{
    {
        ScreenShot shot;
        QSignalSpy closed(&shot, &ScreenShot::sig_close);
        // Nothing has been chosen yet, so a right click gives up and reports -1. Only the release
        // is needed for this.
        release(shot, QPoint(10, 10), Qt::RightButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toInt(), -1);
    }
    {
        ScreenShot shot;
        QSignalSpy closed(&shot, &ScreenShot::sig_close);
        press(shot, QPoint(100, 100));
        move(shot, QPoint(200, 200));
        release(shot, QPoint(200, 200), Qt::RightButton);  // during the first drag
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toInt(), -1);
    }
    // After choosing, a right click only resets the tool, also while annotating.
    ScreenShot shot;
    shot.show();
    QSignalSpy closed(&shot, &ScreenShot::sig_close);
    choose(shot);
    // Annotating is the furthest state from the start, so the reset has to undo all of it: the
    // tool, the view with its picture, the bar with its checked button, and the rectangle.
    emit shot.scrawlBar()->scrawlType(SCRAWL_RECT);
    QVERIFY(shot.isScrawling());
    release(shot, QPoint(600, 500), Qt::RightButton);
    QCOMPARE(closed.count(), 0);
    QVERIFY(!shot.isScrawling() && !shot.isSelected() && !shot.isSelecting());
    QVERIFY(shot.isShowingZoom());
    QVERIFY(shot.scrawlView()->isHidden());
    // The view ignores a new picture while it holds one, so without this the next selection would
    // be annotated on the old picture.
    QVERIFY(shot.scrawlView()->picture().isNull());
    QVERIFY(shot.scrawlBar()->isHidden());
    QCOMPARE(shot.scrawlBar()->buttonGroup()->checkedId(), -1);
    QCOMPARE(shot.judge()->getdrawRect(), QRect(0, 0, 0, 0));
    // The next left press starts a new rectangle.
    choose(shot, QPoint(50, 60), QPoint(150, 160));
    QCOMPARE(shot.judge()->getdrawRect(), QRect(50, 60, 100, 100));
}

void TestScreenShot::doubleClick()
{
    ScreenShot shot;
    shot.show();
    QSignalSpy closed(&shot, &ScreenShot::sig_close);
    choose(shot);
    emit shot.scrawlBar()->scrawlType(SCRAWL_ARROW);
    // With a tool active a double click must neither close the window nor copy the picture.
    send(shot, QEvent::MouseButtonDblClick, QPoint(600, 500));
    QCOMPARE(closed.count(), 0);  // annotating: nothing of its own
    // Brings the window back to its first state; otherwise the next choose() would act on the
    // existing rectangle.
    release(shot, QPoint(600, 500), Qt::RightButton);
    choose(shot);
    send(shot, QEvent::MouseButtonDblClick, QPoint(200, 200));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), 0);
    // Image comparison includes the pixel format, and the clipboard may hand back another one, so
    // both sides are converted to the same format first.
    QCOMPARE(QApplication::clipboard()->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             m_picture.copy(QRect(100, 100, 200, 150)).toImage().convertToFormat(QImage::Format_RGB32));
}

void TestScreenShot::tools()
{
    ScreenShot shot;
    shot.show();
    choose(shot);
    ScrawlBar *bar = shot.scrawlBar();
    QSignalSpy types(bar, &ScrawlBar::scrawlType);
    // A real click on the button, which checks the path from the button through the bar's signal
    // to the window.
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnRect")), Qt::LeftButton);
    QCOMPARE(types.count(), 1);
    QCOMPARE(types.at(0).at(0).toInt(), int(SCRAWL_RECT));
    QVERIFY(shot.isScrawling());
    ScrawlView *view = shot.scrawlView();
    // The view lies on the inside of the rectangle, a pixel in from its border.
    const QRect chosen(100, 100, 200, 150);
    // One pixel less on each side: the view starts at (101, 101) and measures 198 x 148, so scene
    // point (20, 20) lies at (21, 21) in the captured picture.
    const QRect inner = chosen.adjusted(1, 1, -1, -1);
    QVERIFY(view->isVisible());
    QCOMPARE(view->geometry(), inner);
    QCOMPARE(view->scene()->mode(), int(ink_graphics_scene::ShapeMode));
    QCOMPARE(view->scene()->shapeNumber(), int(ink_graphics_scene::ShapeRect));
    // Before drawing, the capture is the rectangle, unchanged.
    QCOMPARE(shot.getCapturePix().toImage().convertToFormat(QImage::Format_RGB32), m_picture.copy(chosen).toImage());

    InkTest::drag(*view->scene(), QPointF(20, 20), {QPointF(120, 90)});
    // A second tool keeps the picture and the drawing.
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnRound")), Qt::LeftButton);
    QCOMPARE(view->scene()->shapeNumber(), int(ink_graphics_scene::ShapeEllipse));
    // The first drawing has to survive the change of tool; loading the picture again or clearing
    // the scene would lose it.
    QCOMPARE(view->scene()->items().size(), 1);
    InkTest::drag(*view->scene(), QPointF(130, 20), {QPointF(180, 60)});
    QCOMPARE(view->scene()->items().size(), 2);
    // With the drawings it keeps the rectangle's size, as its label gives it.
    const QImage annotated = shot.getCapturePix().toImage();
    QCOMPARE(annotated.size(), chosen.size());
    // The outline of the 100 x 70 rectangle alone is about 340 pixels long, and the ellipse adds
    // to it. The selection starts at row 100, so the picture itself contributes no red pixels.
    QVERIFY(redPixels(annotated) > 300);
    // (6, 6) is free of drawings and must show desktop pixel (106, 106). The two corner samples
    // that follow lie on the border outside the view, where the pixels have to come from the
    // capture.
    QCOMPARE(annotated.pixelColor(6, 6), m_picture.toImage().pixelColor(106, 106));
    QCOMPARE(annotated.pixelColor(0, 0), m_picture.toImage().pixelColor(100, 100));
    QCOMPARE(annotated.pixelColor(199, 149), m_picture.toImage().pixelColor(299, 249));

    // The mosaic is reachable only through the signal; unknown ids do nothing.
    for (int id : {1, 7, 8, 9, 10, 13}) {
        // None of the bar's buttons has one of these ids. The ellipse tool chosen before has to
        // stay active.
        emit bar->scrawlType(id);
        QVERIFY(!view->isMosaic());
        QCOMPARE(view->scene()->mode(), int(ink_graphics_scene::ShapeMode));
    }
    emit bar->scrawlType(SCRAWL_MOSAIC);
    QVERIFY(view->isMosaic());
    // In mosaic mode the scene draws nothing itself, so that a drag does not leave a shape as
    // well.
    QCOMPARE(view->scene()->mode(), int(ink_graphics_scene::NoMode));
}

void TestScreenShot::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addRow("confirm") << QStringLiteral("btnConfirm") << 0;
    QTest::addRow("cancel") << QStringLiteral("btnCancel") << -1;
    // The empty name selects the Escape key in closing() instead of a button.
    QTest::addRow("escape") << QString() << -1;
}

void TestScreenShot::closing()
{
    QFETCH(QString, how);
    ScreenShot shot;
    shot.show();
    choose(shot);
    // A tool is active when the window is closed, so confirm, cancel and Escape are checked in the
    // state in which the view covers the selection.
    emit shot.scrawlBar()->scrawlType(SCRAWL_TEXT);
    QSignalSpy closed(&shot, &ScreenShot::sig_close);
    if (how.isEmpty())
        keyPress(shot, Qt::Key_Escape);
    else
        QTest::mouseClick(shot.scrawlBar()->findChild<QPushButton *>(how), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QTEST(closed.at(0).at(0).toInt(), "result");
    QVERIFY(shot.isVisible());  // the owner disposes of the window
}

void TestScreenShot::barPlacement_data()
{
    // A negative lower y counts back from the bottom of the desktop: -1 becomes height - 1 and -21
    // becomes height - 21. This keeps the rows independent of the screen size.
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<int>("placement");  // 2 below, 3 above, 8 inside along the top
    QTest::addRow("below") << QRect(QPoint(100, 100), QPoint(500, 250)) << 2;
    QTest::addRow("above") << QRect(QPoint(100, 100), QPoint(500, -1)) << 3;
    QTest::addRow("inside the top edge") << QRect(QPoint(100, 10), QPoint(500, -21)) << 8;
}

void TestScreenShot::barPlacement()
{
    QFETCH(QRect, selection);
    QFETCH(int, placement);
    QPoint end = selection.bottomRight();
    if (end.y() < 0)
        end.setY(m_desk.height() + end.y());
    const QRect chosen = span(selection.topLeft(), end);
    ScreenShot shot;
    shot.show();
    choose(shot, selection.topLeft(), end);
    ScrawlBar *bar = shot.scrawlBar();
    QCOMPARE(bar->size(), QSize(430, 32));
    // The selection is 400 pixels wide and the bar 430, so the bar sticks out on the left: its
    // right edge is at 499 and its left at 70.
    QCOMPARE(bar->geometry().right(), chosen.right()); // right-aligned with the rectangle
    // The gap is 7 pixels in each case. Below, the selection's last row 249 gives 256; above, the
    // bar's height comes off too, 100 - 32 - 7 = 61; inside, 10 + 7 = 17. With the top at 10 there
    // is no room above, which leaves the inside.
    const int y = placement == 2 ? chosen.bottom() + 7 : placement == 3 ? chosen.top() - 32 - 7 : chosen.top() + 7;
    QCOMPARE(bar->y(), y);
}

// --- the annotation view ----------------------------------------------------------

void TestScreenShot::viewMosaic()
{
    // The left half alternates between red 0 and 10 from column to column, so averaging is visible
    // there. The right half has one colour, which averaging must leave unchanged.
    QImage picture(64, 40, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, x < 32 ? qRgb(10 * (x % 2), 100, 200) : qRgb(50, 60, 70));
    ScrawlView view;
    view.setSourceImg(picture);
    QCOMPARE(view.size(), QSize(64, 40));
    QCOMPARE(view.scene()->sceneRect(), QRectF(0, 0, 64, 40));
    view.setSourceImg(QImage(10, 10, QImage::Format_RGB32));  // ignored while a picture is held
    QCOMPARE(view.size(), QSize(64, 40));
    QCOMPARE(view.getScrawlImg().toImage().convertToFormat(QImage::Format_RGB32), picture);

    view.setScrawlType(SCRAWL_MOSAIC);
    ink_graphics_scene &scene = *view.scene();
    InkTest::press(scene, QPointF(5, 5));
    QCOMPARE(view.picture(), picture);  // a press alone paints nothing
    InkTest::move(scene, QPointF(4.5, 5.4));  // rounds to (5, 5), below 8: no shift
    // A copy of the state after a single step. The block is 16 x 16 and starts at the pointer, so
    // columns 5 to 20 hold eight pixels of either red, and their mean is (0 + 10) / 2 = 5. Columns
    // 4 and 21 lie just outside.
    QImage once = view.picture();
    // Columns 5..20, rows 5..20: the mean of the alternating reds 0 and 10 is 5.
    QCOMPARE(once.pixelColor(5, 5), QColor(5, 100, 200));
    QCOMPARE(once.pixelColor(20, 20), QColor(5, 100, 200));
    QCOMPARE(once.pixelColor(21, 5), picture.pixelColor(21, 5));
    QCOMPARE(once.pixelColor(4, 5), picture.pixelColor(4, 5));
    // From 8 on the block starts 8 to the left of and above the pointer.
    InkTest::move(scene, QPointF(58, 30));
    const QImage twice = view.picture();
    QCOMPARE(twice.pixelColor(50, 22), QColor(50, 60, 70));  // one colour keeps its colour
    QCOMPARE(twice.pixelColor(63, 39), QColor(50, 60, 70));  // clipped at the right and bottom
    // 58 - 8 = 50 is the first column of the block, so column 49 has to be untouched.
    QCOMPARE(twice.pixelColor(49, 22), picture.pixelColor(49, 22));
    InkTest::release(scene, QPointF(58, 30));
    InkTest::move(scene, QPointF(30, 30));  // the button is up: nothing more
    QCOMPARE(view.picture(), twice);

    // Another tool: no mosaic, the ellipse is drawn; the mosaic lies beneath it.
    view.setScrawlType(SCRAWL_ELLIPSE);
    InkTest::drag(scene, QPointF(10, 10), {QPointF(30, 30)});
    // Drawings live as items in the scene and leave the picture alone, whereas the mosaic changes
    // its pixels for good. getScrawlImg() joins the two.
    QCOMPARE(view.picture(), twice);
    QCOMPARE(scene.items().size(), 1);
    QCOMPARE(scene.items().first()->type(), int(InkItemType::Ellipse));
    QCOMPARE(view.getScrawlImg().toImage().pixelColor(60, 35), QColor(50, 60, 70));

    // Clearing drops the picture and the drawings; the next picture is taken.
    view.clearScrawl();
    QVERIFY(scene.items().isEmpty());
    // This size is accepted only because clearScrawl() released the earlier picture; the attempt
    // with 10 x 10 above was ignored.
    view.setSourceImg(QImage(30, 20, QImage::Format_RGB32));
    QCOMPARE(view.size(), QSize(30, 20));
}

void TestScreenShot::viewTools()
{
    ScrawlView view;
    QCOMPARE(view.objectName(), QStringLiteral("ScrawlView"));
    QCOMPARE(view.graphicsView()->objectName(), QStringLiteral("graphicsView"));
    QCOMPARE(view.graphicsView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ink_graphics_scene *scene = view.scene();
    view.setScrawlType(SCRAWL_ARROW);
    QCOMPARE(scene->mode(), int(ink_graphics_scene::ShapeMode));
    QCOMPARE(scene->shapeNumber(), int(ink_graphics_scene::ShapeArrow));
    // Neither the pen nor a number without a tool changes the scene, so the arrow set before stays
    // in force.
    view.setScrawlType(SCRAWL_PEN);
    view.setScrawlType(SCRAWL_TYPE(9));
    QCOMPARE(scene->shapeNumber(), int(ink_graphics_scene::ShapeArrow));
    QCOMPARE(scene->mode(), int(ink_graphics_scene::ShapeMode));
    view.setSourceImg(QImage(200, 100, QImage::Format_RGB32));
    view.setScrawlType(SCRAWL_TEXT);
    QCOMPARE(scene->mode(), int(ink_graphics_scene::TextMode));
    InkTest::press(*scene, QPointF(20, 20));
    // value(0) gives null for an empty list, and the cast gives null for another item type, so
    // either failure ends at the check below instead of in a crash.
    auto *text = qgraphicsitem_cast<ink_graphics_text_item *>(scene->items().value(0));
    QVERIFY(text);
    // QFont returns the family that was asked for even if it is not installed, so this holds on
    // each platform.
    QCOMPARE(text->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(text->font().pixelSize(), 14);
    QCOMPARE(text->defaultTextColor(), QColor(QStringLiteral("#CD3131")));
    text->setPlainText(QStringLiteral("x"));
    view.setScrawlType(SCRAWL_MOVE);
    QCOMPARE(scene->mode(), int(ink_graphics_scene::NormalMode));
}

void TestScreenShot::bar()
{
    ScrawlBar bar;
    QCOMPARE(bar.size(), QSize(430, 32));
    QVERIFY(bar.testAttribute(Qt::WA_TranslucentBackground));
    // The expected buttons with their ids, which are the numbers that scrawlType carries. Cancel
    // and Confirm are not checkable, since they end the session and select no tool.
    const struct
    {
        const char *name;
        int id;
        const char *tip;
        bool checkable;
    } buttons[] = {{"btnMove", 0, "Move", true},      {"btnRect", 2, "Rect", true},
                   {"btnRound", 3, "Ellipse", true},  {"btnArrow", 4, "Arrow", true},
                   {"btnMosaic", 5, "Mosaic", true},  {"btnText", 6, "Text", true},
                   {"btnCancel", 11, "Cancel", false}, {"btnConfirm", 12, "Confirm", false}};
    for (const auto &b : buttons) {
        auto *button = bar.findChild<QPushButton *>(QString::fromLatin1(b.name));
        QVERIFY2(button, b.name);
        QCOMPARE(bar.buttonGroup()->id(button), b.id);
        QCOMPARE(button->toolTip(), QString::fromLatin1(b.tip));
        QCOMPARE(button->isCheckable(), b.checkable);
        QCOMPARE(button->size(), QSize(20, 20));  // a third of a 60 x 20 state strip
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    // The button exists and has its id but is not offered to the user.
    QVERIFY(bar.findChild<QPushButton *>(QStringLiteral("btnMosaic"))->isHidden());
    auto *move = bar.findChild<QPushButton *>(QStringLiteral("btnMove"));
    // The four numbers cut from the top, right, bottom and left of a 60 x 20 strip. 0 40 0 0
    // leaves the first third for the normal state, 0 20 0 20 the middle one for hovering, and 0 0
    // 0 40 the last for pressed and checked.
    QCOMPARE(move->styleSheet(),
             QStringLiteral("QPushButton:hover, QPushButton:checked:hover {border-image: url(:/screenshot/move.png) 0 20 0 20} \n"
                            "QPushButton { min-width: 20px; max-width: 20px; min-height: 20px; max-height: 20px; }"
                            "QPushButton {border-image: url(:/screenshot/move.png) 0 40 0 0} \n"
                            "QPushButton:pressed, QPushButton:checked:pressed, QPushButton:checked {border-image: "
                            "url(:/screenshot/move.png) 0 0 0 40} \n"));
    move->click();
    QVERIFY(move->isChecked());
    bar.restore();
    // An exclusive group does not let its checked button be unchecked, so restore() has to lift
    // the exclusivity for a moment. The next check makes sure that it is back.
    QCOMPARE(bar.buttonGroup()->checkedId(), -1);
    QVERIFY(bar.buttonGroup()->exclusive());

    // The picture text with two names uses the second for the checked state.
    QPushButton other;
    ScrawlBar::setBorderImage(&other, QStringLiteral(":/screenshot/text.png;:/screenshot/rectangle.png"), 2);
    // With two states the 60 pixel strip is split into halves of 30.
    QCOMPARE(other.size(), QSize(30, 20));
    QVERIFY(other.styleSheet().contains(QStringLiteral("QPushButton:checked {border-image: url(:/screenshot/rectangle.png) 0 30 0 0;}")));
    QPushButton untouched;
    // Three names, or a picture that cannot be loaded, leave the button without a style.
    ScrawlBar::setBorderImage(&untouched, QStringLiteral("a;b;c"), 3);
    ScrawlBar::setBorderImage(&untouched, QStringLiteral(":/screenshot/none.png"), 3);
    QVERIFY(untouched.styleSheet().isEmpty());
}

void TestScreenShot::pictureScrawl()
{
    ScrawlImg img;
    // The size has to be set before the picture, because the picture is cut to the widget and does
    // not enlarge it.
    img.resize(200, 100);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    img.setSourceImg(picture);
    QCOMPARE(img.size(), QSize(200, 100));  // larger than the widget: only the part that fits
    img.setScrawlType(SCRAWL_RECT);
    press(img, QPoint(10, 10));
    release(img, QPoint(10, 10));
    // A click without movement still records a rectangle, with equal start and end.
    QCOMPARE(img.rectList().size(), 1);
    QCOMPARE(img.rectList().first()->start, img.rectList().first()->end);
    img.setScrawlType(SCRAWL_PEN);
    press(img, QPoint(20, 20));
    move(img, QPoint(25, 22));
    move(img, QPoint(30, 30));
    release(img, QPoint(30, 30));
    // Each move adds one segment from the previous point to the new one: (20, 20) to (25, 22),
    // then on to (30, 30). The release at the same place adds none.
    QCOMPARE(img.lineList().size(), 2);
    QCOMPARE(img.lineList().at(1)->start, QPoint(25, 22));

    img.setScrawlType(SCRAWL_TEXT);
    QTextEdit *editor = img.editor();
    press(img, QPoint(40, 40));  // an empty editor only moves there
    QVERIFY(img.textList().isEmpty());
    QCOMPARE(editor->pos(), QPoint(40, 40));
    editor->setPlainText(QStringLiteral("123456789"));
    // Setting the text resizes the editor at once. Nine characters fit the width of 140, and the
    // tenth widens it to 170.
    QCOMPARE(editor->size(), QSize(140, 40));
    editor->setPlainText(QStringLiteral("1234567890"));
    QCOMPARE(editor->width(), 170);
    press(img, QPoint(60, 50));  // commits the text at the editor's old place
    QCOMPARE(img.textList().size(), 1);
    QCOMPARE(img.textList().first()->text, QStringLiteral("1234567890"));
    // The text belongs where it was typed, at (40, 40), and not at the new press position (60,
    // 50).
    QCOMPARE(img.textList().first()->rect.topLeft(), QPoint(40, 40));
    QVERIFY(editor->toPlainText().isEmpty());
    // Committed text is not committed a second time.
    editor->setPlainText(QStringLiteral("once"));
    img.setScrawlType(SCRAWL_TEXT);
    img.setScrawlType(SCRAWL_TEXT);
    press(img, QPoint(70, 70));
    // Two tool changes and one press each had the chance to commit, yet the list grew by just one
    // entry, from 1 to 2.
    QCOMPARE(img.textList().size(), 2);
    const QImage shown = img.getScrawlImg().toImage();
    QCOMPARE(shown.size(), QSize(200, 100));
    // A point away from the strokes and texts, where the white of the picture has to show through.
    QCOMPARE(shown.pixelColor(150, 90), QColor(Qt::white));
}

void TestScreenShot::signalsAndSlots_data()
{
    QTest::addColumn<const QMetaObject *>("meta");
    // Signatures are written in the normalised form without spaces, const or references, because
    // the lookup compares plain strings.
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("kind");
    const int sig = int(QMetaMethod::Signal), slot = int(QMetaMethod::Slot);
    const QMetaObject *scene = &ink_graphics_scene::staticMetaObject;
    for (const char *s : {"itemRemove(QGraphicsItem*)", "itemAdd(QGraphicsItem*)", "selectedFont(QFont,QColor)",
                          "newPaintAction(QVariantMap)", "sliderChanged(double)"})
        QTest::addRow("scene %s", s) << scene << QByteArray(s) << sig;
    for (const char *s : {"receiveDrawAction(QVariantMap)", "onSelectionChanged()",
                          "onEditorLostFocus(ink_graphics_text_item*)", "onClearTextFoucus(ink_graphics_text_item*)",
                          "onChangePixSize(QString,QRectF)", "onChangeShapeSize(QString,QRectF)",
                          "onDownPictureFinished(QString,QString,QString)"})
        QTest::addRow("scene %s", s) << scene << QByteArray(s) << slot;
    QTest::addRow("text lostFocus") << &ink_graphics_text_item::staticMetaObject
                                    << QByteArray("lostFocus(ink_graphics_text_item*)") << sig;
    QTest::addRow("text selectedChange") << &ink_graphics_text_item::staticMetaObject
                                         << QByteArray("selectedChange(QGraphicsItem*)") << sig;
    QTest::addRow("picture changeSize") << &ink_graphics_pixmap_item::staticMetaObject
                                        << QByteArray("changeSize(QString,QRectF)") << sig;
    QTest::addRow("picture onFrameChanged") << &ink_graphics_pixmap_item::staticMetaObject
                                            << QByteArray("onFrameChanged(int)") << slot;
    for (const char *s : {"onBringToBack()", "onBringToFront()", "onDeleteItem()", "onLock()", "onUnlock()"})
        QTest::addRow("picture %s", s) << &ink_graphics_pixmap_item::staticMetaObject << QByteArray(s) << slot;
    // Looked up through the rectangle item, and inherited signals are found too, since the search
    // includes the base classes.
    QTest::addRow("shape changeSize") << &ink_graphics_rect_item::staticMetaObject
                                      << QByteArray("changeSize(QString,QRectF)") << sig;
    QTest::addRow("screenshot sig_close") << &ScreenShot::staticMetaObject << QByteArray("sig_close(int)") << sig;
    QTest::addRow("screenshot onDealScrawl") << &ScreenShot::staticMetaObject << QByteArray("onDealScrawl(int)") << slot;
    QTest::addRow("bar scrawlType") << &ScrawlBar::staticMetaObject << QByteArray("scrawlType(int)") << sig;
    QTest::addRow("bar onDealScrawlClicked") << &ScrawlBar::staticMetaObject << QByteArray("onDealScrawlClicked(int)")
                                             << slot;
    QTest::addRow("picture scrawl scrawlType") << &ScrawlImg::staticMetaObject << QByteArray("scrawlType(int)") << sig;
    QTest::addRow("picture scrawl ontextchanged") << &ScrawlImg::staticMetaObject << QByteArray("ontextchanged()")
                                                  << slot;
}

void TestScreenShot::signalsAndSlots()
{
    QFETCH(const QMetaObject *, meta);
    QFETCH(QByteArray, signature);
    QFETCH(int, kind);
    // Connections made by name fail only at run time, so a renamed member or changed parameter
    // would go unnoticed by the compiler. The index is -1 if the signature is not found.
    const int index = meta->indexOfMethod(signature.constData());
    QVERIFY2(index >= 0, signature.constData());
    // Also catches a slot that has become a signal or the reverse, which the lookup alone would
    // accept.
    QCOMPARE(int(meta->method(index).methodType()), kind);
}

// Widgets, the clipboard and the screen geometry need a full application object, unlike the pure
// geometry tests of the judge.
QTEST_MAIN(TestScreenShot)
#include "tst_screenshot.moc"
