/*
 * Checks the annotation items one at a time: curve smoothing, hit areas, resize zones, position
 * limits, picture layout, file loading, stream records and text focus. Geometry tests either call
 * an item directly or place it in a scene and send it events through the InkTest helpers, then
 * compare rectangle and position. Expected values are written out as numbers in the data tables,
 * so a change to a margin, threshold or minimum shows up as a failing row. Several tests also look
 * an item up by point, which shows whether the scene's index learned of a changed rectangle.
 */
#include "inktest.h"

#include "room/screenshot/core/ink_graphics_line_item.h"
#include "room/screenshot/core/ink_graphics_pen_item.h"
#include "room/screenshot/core/ink_graphics_pixmap_item.h"
#include "room/screenshot/core/ink_graphics_scene.h"
#include "room/screenshot/core/ink_graphics_shape_item.h"
#include "room/screenshot/core/ink_graphics_text_item.h"
#include "room/screenshot/core/smoothcurvegenerator.h"

#include <QDataStream>
#include <QDir>
#include <QImage>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace InkTest;

namespace {

// Reads the cubic segments of a path as (control 1, control 2, end) triples.
QList<QList<QPointF>> cubics(const QPainterPath &path)
{
    // QPainterPath stores a cubic as one CurveToElement followed by two data elements, so i, i + 1
    // and i + 2 hold the triple. Adding 2 to i, plus the loop's own step, moves on to the next
    // segment. Move and line elements are passed over.
    QList<QList<QPointF>> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::CurveToElement) {
            out.append({path.elementAt(i), path.elementAt(i + 1), path.elementAt(i + 2)});
            i += 2;
        }
    }
    return out;
}

// A picture item whose natural size is set directly, in a scene of the given size.
class Picture : public ink_graphics_pixmap_item
{
public:
    using ink_graphics_pixmap_item::ink_graphics_pixmap_item;
    // Reads the base class's stored rectangle itself, so layout results can be checked apart from
    // whatever boundingRect reports.
    QRectF itemRect() const { return rect; }
    bool isResizing() const { return resizing; }
};

} // namespace

// QTest runs the private slots in the order of declaration. A slot ending in _data is not a test
// of its own: it fills the table for the slot of the same name, which then runs once per row. The
// column names in both must match. No test depends on another, because each builds its own items.
class TestInkItems : public QObject
{
    Q_OBJECT

private slots:
    void smoothCurve_data();
    void smoothCurve();
    void smoothCurveGenerator1();
    void arrowPoints_data();
    void arrowPoints();
    void arrowAnnouncesGeometry();
    void shapeSetLineAndHitShape();
    void handleZones_data();
    void handleZones();
    void shapeResizeByRightZone_data();
    void shapeResizeByRightZone();
    void shapeResizeStopsOutsideScene();
    void positionClamp_data();
    void positionClamp();
    void pictureLayout_data();
    void pictureLayout();
    void pictureResizeGuards_data();
    void pictureResizeGuards();
    void pictureResizeRefusedBelowMinimum_data();
    void pictureResizeRefusedBelowMinimum();
    void pictureSnapping_data();
    void pictureSnapping();
    void pictureLock();
    void pictureFiles();
    void recordScaling();
    void textFocusLoss();
};

// Expected segments are (control 1, control 2, end) triples. With two points the controls sit at
// one third and two thirds of the way: from (0, 0) to (30, 60) that is (10, 20) and (20, 40). Both
// no point and a single point expect no segment.
void TestInkItems::smoothCurve_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<QList<QPointF>>>("expected");
    QTest::addRow("none") << QList<QPointF>() << QList<QList<QPointF>>();
    QTest::addRow("one point") << QList<QPointF>{{5, 5}} << QList<QList<QPointF>>();
    QTest::addRow("two points: straight segment")
        << QList<QPointF>{{0, 0}, {30, 60}} << QList<QList<QPointF>>{{{10, 20}, {20, 40}, {30, 60}}};
    // Thomas algorithm on x = 0, 30, 60: r = (60, 135); first = (10, 40), second = (20, 50).
    QTest::addRow("three collinear, evenly spaced")
        << QList<QPointF>{{0, 0}, {30, 30}, {60, 60}}
        << QList<QList<QPointF>>{{{10, 10}, {20, 20}, {30, 30}}, {{40, 40}, {50, 50}, {60, 60}}};
}

void TestInkItems::smoothCurve()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QList<QPointF>>, expected);
    const QPainterPath path = SmoothCurveGenerator2::generateSmoothCurve(points);
    // An empty expectation means a path without any element, so a single point must not even leave
    // a move element behind.
    if (expected.isEmpty()) {
        QCOMPARE(path.elementCount(), 0);
        return;
    }
    // The triples leave out the start of the curve, so the opening move element is checked
    // separately.
    QCOMPARE(QPointF(path.elementAt(0)), points.first());
    const auto got = cubics(path);
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            // The control points come out of divisions, so they are compared with an absolute
            // tolerance that also works for coordinates near zero.
            QVERIFY2(qAbs(got[i][k].x() - expected[i][k].x()) < 1e-9 && qAbs(got[i][k].y() - expected[i][k].y()) < 1e-9,
                     qPrintable(QStringLiteral("segment %1 point %2: %3,%4").arg(i).arg(k).arg(got[i][k].x()).arg(got[i][k].y())));
        }
    }
}

// Unlike the other generator, this one turns a single point into a lone move element. Between two
// points both controls take the middle x, the first with the start's y and the second with the
// end's y: (0, 0) to (10, 20) gives (5, 0) and (5, 20), so the curve leaves and arrives
// horizontally.
void TestInkItems::smoothCurveGenerator1()
{
    const QPainterPath one = SmoothCurveGenerator1::generateSmoothCurve({{7, 8}});
    QCOMPARE(one.elementCount(), 1);
    QCOMPARE(QPointF(one.elementAt(0)), QPointF(7, 8));
    const auto seg = cubics(SmoothCurveGenerator1::generateSmoothCurve({{0, 0}, {10, 20}}));
    QCOMPARE(seg.size(), 1);
    QCOMPARE(seg[0][0], QPointF(5, 0));
    QCOMPARE(seg[0][1], QPointF(5, 20));
}

// The corners a and b lie 15 back from the end along the shaft and 7 to either side; c and d lie
// at the same depth but only 2 to either side. For an end of (100, 0) that gives x = 85 with y =
// 7, -7, 2 and -2. The side of a and c turns with the arrow: pointing down, they move to negative
// x.
void TestInkItems::arrowPoints_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<QPointF>("c");
    QTest::addColumn<QPointF>("d");
    QTest::addRow("to the right") << QPointF(0, 0) << QPointF(100, 0) << QPointF(85, 7) << QPointF(85, -7)
                                  << QPointF(85, 2) << QPointF(85, -2);
    // A zero-length arrow has no direction of its own, so it is treated as pointing right: 50 - 15
    // = 35, and 50 plus or minus 7 and 2.
    QTest::addRow("start equals end: points right") << QPointF(50, 50) << QPointF(50, 50) << QPointF(35, 57)
                                                    << QPointF(35, 43) << QPointF(35, 52) << QPointF(35, 48);
    QTest::addRow("downwards") << QPointF(0, 0) << QPointF(0, 100) << QPointF(-7, 85) << QPointF(7, 85)
                               << QPointF(-2, 85) << QPointF(2, 85);
}

// The points are computed from the two arguments and written into p, so the arrow needs neither a
// scene nor a line of its own.
void TestInkItems::arrowPoints()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    ink_graphics_arrow_item arrow;
    ARROW_POINTS p;
    arrow.getArrowPoints(start, end, p);
    QTEST(p.a, "a");
    QTEST(p.b, "b");
    QTEST(p.c, "c");
    QTEST(p.d, "d");
}

void TestInkItems::arrowAnnouncesGeometry()
{
    // The scene's index must learn the new rectangle, or the arrow cannot be picked
    // where it is drawn.
    QGraphicsScene scene(0, 0, 400, 300);
    auto *arrow = new ink_graphics_arrow_item;
    arrow->setPen(QPen(Qt::red, 2));
    scene.addItem(arrow);
    arrow->setLine(QPointF(0, 0), QPointF(10, 0));
    // This lookup makes the index take in the short arrow. The later lookup at the far end
    // therefore succeeds only if setLine announced the longer rectangle.
    QCOMPARE(scene.items(QPointF(5, 0)).value(0), arrow);
    arrow->setLine(QPointF(0, 0), QPointF(200, 150));
    QCOMPARE(arrow->boundingRect().right(), 200.0);
    QCOMPARE(scene.items(QPointF(195, 145)).value(0), arrow);
    QCOMPARE(scene.itemAt(QPointF(100, 75), QTransform()), arrow);
}

void TestInkItems::shapeSetLineAndHitShape()
{
    ink_graphics_rect_item rect;
    rect.setPen(QPen(Qt::red, 5));
    // The end lies left of and below the start. The rectangle is still normalised and begins at
    // the local origin: 200 - 50 = 150 wide, 160 - 100 = 60 high.
    rect.setLine(QPointF(200, 100), QPointF(50, 160));
    QCOMPARE(rect.boundingRect(), QRectF(0, 0, 150, 60));
    // Half the pen (integer half) left and top, the full pen right and bottom.
    QCOMPARE(rect.shape().boundingRect(), QRectF(-2, -2, 150 + 2 + 5, 60 + 2 + 5));

    // A line uses the exact half of its pen: with width 3 the area begins 1.5 before the line and
    // ends 3 beyond it.
    ink_graphics_line_item line;
    line.setPen(QPen(Qt::red, 3));
    line.setLine(0, 0, 40, 30);
    QCOMPARE(line.shape().boundingRect(), QRectF(-1.5, -1.5, 40 + 4.5, 30 + 4.5));

    // A pen stroke has a wider margin, which makes thin strokes easier to hit. With pen width 2
    // the path spans x 10 to 30, while the area spans 6 to 38: 4 before and 8 beyond.
    ink_graphics_pen_item pen;
    pen.setPen(QPen(Qt::red, 2));
    QPainterPath path(QPointF(10, 10));
    path.lineTo(30, 20);
    pen.setPath(path);
    QCOMPARE(pen.shape().boundingRect(), QRectF(6, 6, 20 + 12, 10 + 12));
}

// A cursor of -1 stands for a point outside the zones. The right zone covers x from 91 to 100,
// with 91 included, and the bottom zone starts at y = 51. Where two zones overlap the corner wins,
// so (95, 55) gives a diagonal cursor rather than a horizontal one.
void TestInkItems::handleZones_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("cursor");
    // Rectangle (0, 0, 100, 60): zones 9 pixels deep inside it.
    QTest::addRow("bottom right") << QPointF(95, 55) << int(Qt::SizeFDiagCursor);
    QTest::addRow("right") << QPointF(95, 30) << int(Qt::SizeHorCursor);
    QTest::addRow("top right") << QPointF(95, 3) << int(Qt::SizeBDiagCursor);
    QTest::addRow("bottom") << QPointF(50, 55) << int(Qt::SizeVerCursor);
    QTest::addRow("top left") << QPointF(3, 3) << int(Qt::SizeFDiagCursor);
    QTest::addRow("top") << QPointF(50, 3) << int(Qt::SizeVerCursor);
    QTest::addRow("left") << QPointF(3, 30) << int(Qt::SizeHorCursor);
    QTest::addRow("bottom left") << QPointF(3, 55) << int(Qt::SizeBDiagCursor);
    QTest::addRow("edge included") << QPointF(91, 30) << int(Qt::SizeHorCursor);
    QTest::addRow("inside") << QPointF(50, 30) << -1;
    QTest::addRow("just past the zone") << QPointF(90.5, 30) << -1;
}

void TestInkItems::handleZones()
{
    QFETCH(QPointF, point);
    QFETCH(int, cursor);
    QGraphicsScene scene(0, 0, 400, 300);
    auto *rect = new ink_graphics_rect_item;
    rect->setboundingRect(QRectF(0, 0, 100, 60));
    scene.addItem(rect);
    rect->setSelected(true);
    // The answer to whether a press here would resize has to agree with the cursor shown below, or
    // the user would be offered a handle that does nothing.
    QCOMPARE(rect->needResize(point), cursor != -1);
    // The hover event goes directly to the item, without the scene's own lookup. The item sits at
    // the origin, so local and scene positions are the same.
    QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
    hover.setPos(point);
    hover.setScenePos(point);
    scene.sendEvent(rect, &hover);
    QCOMPARE(int(rect->cursor().shape()), cursor == -1 ? int(Qt::ArrowCursor) : cursor);
}

// toX is measured in the item's own coordinates. The rectangle starts at 150 x 60, a ratio of 2.5,
// so a width of 300 brings a height of 120. A width of 5 is refused as a whole, not raised to the
// minimum.
void TestInkItems::shapeResizeByRightZone_data()
{
    QTest::addColumn<qreal>("toX");
    QTest::addColumn<QSizeF>("size");
    QTest::addRow("wider keeps the proportion") << 300.0 << QSizeF(300, 120);
    QTest::addRow("below the minimum width is refused") << 5.0 << QSizeF(150, 60);
}

void TestInkItems::shapeResizeByRightZone()
{
    QFETCH(qreal, toX);
    QFETCH(QSizeF, size);
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 800, 600);
    auto *rect = new ink_graphics_rect_item;
    rect->setLine(QPointF(0, 0), QPointF(150, 60));
    scene.addCustomItem(rect);
    rect->setPos(10, 10);
    QSignalSpy changed(rect, &ink_graphics_shape_item::changeSize);
    // 147 of 150 across and half way down lies in the right zone, clear of both corners.
    press(scene, QPointF(10 + 147, 10 + 30));
    QVERIFY(rect->isSelected());
    move(scene, QPointF(10 + toX, 10 + 30));
    QCOMPARE(rect->boundingRect().size(), size);
    // Pulling the right edge changes only the size; the top left corner stays where it is.
    QCOMPARE(rect->pos(), QPointF(10, 10));
    release(scene, QPointF(10 + toX, 10 + 30));
    // The signal comes once for the whole gesture, and also when the resize was refused, in which
    // case it carries the old rectangle.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(1).toRectF(), QRectF(QPointF(0, 0), size));
}

// A pointer beyond the scene is ignored rather than cut to the border. After the move to 450 the
// size stays at 200 x 100 instead of growing to 400 x 200, and the gesture stays alive, so coming
// back to 300 gives 300 x 150.
void TestInkItems::shapeResizeStopsOutsideScene()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    auto *rect = new ink_graphics_rect_item;
    rect->setLine(QPointF(0, 0), QPointF(100, 50));
    scene.addCustomItem(rect);
    press(scene, QPointF(97, 25));
    move(scene, QPointF(200, 25));
    QCOMPARE(rect->boundingRect().size(), QSizeF(200, 100));
    move(scene, QPointF(450, 25));
    QCOMPARE(rect->boundingRect().size(), QSizeF(200, 100));
    move(scene, QPointF(300, 25));
    QCOMPARE(rect->boundingRect().size(), QSizeF(300, 150));
}

// The largest allowed position is the scene size less the item size: 400 - 100 = 300 and 300 - 50
// = 250. The smallest is 0 on both axes.
void TestInkItems::positionClamp_data()
{
    QTest::addColumn<QPointF>("proposed");
    QTest::addColumn<QPointF>("result");
    // Scene 400 x 300, item 100 x 50.
    QTest::addRow("inside stands") << QPointF(120, 80) << QPointF(120, 80);
    QTest::addRow("past the right and bottom") << QPointF(350, 290) << QPointF(300, 250);
    QTest::addRow("past the left and top") << QPointF(-40, -5) << QPointF(0, 0);
}

void TestInkItems::positionClamp()
{
    QFETCH(QPointF, proposed);
    QFETCH(QPointF, result);
    QGraphicsScene scene(0, 0, 400, 300);
    auto *rect = new ink_graphics_rect_item;
    rect->setboundingRect(QRectF(0, 0, 100, 50));
    auto *picture = new Picture(400, 300);
    picture->setboundingRect(QRectF(0, 0, 100, 50));
    auto *line = new ink_graphics_line_item;
    line->setLine(0, 0, 100, 50);
    line->setPen(QPen(Qt::NoPen));
    // The items join the scene before they are positioned, because the rectangle and the line are
    // told of the 400 x 300 limits nowhere else.
    scene.addItem(rect);
    scene.addItem(picture);
    scene.addItem(line);
    rect->setPos(proposed);
    picture->setPos(proposed);
    line->setPos(proposed);
    QCOMPARE(rect->pos(), result);
    QCOMPARE(picture->pos(), result);
    // The line's bounding rectangle holds its pen as well.
    const QSizeF extra = line->boundingRect().size() - QSizeF(100, 50);
    // A line that was held back at the right or bottom stops earlier by the extra size of its
    // bounding rectangle: with an extra of 3 it would stop at (297, 247). Held back at the left or
    // top it stays at 0, which qMin keeps.
    const QPointF lineResult = proposed == result ? result : QPointF(qMin(result.x(), 300 - extra.width()), qMin(result.y(), 250 - extra.height()));
    QCOMPARE(line->pos(), lineResult);
}

// Each row gives the scene size, the picture's natural size and the minimum, then the resulting
// rectangle and its centred position. For 3000 x 1000 in 1280 x 720 the width becomes 640 and the
// height 640 / 3 cut to 213; the position is (1280 - 640) / 2 = 320 and (720 - 213) / 2 = 253.5.
// That picture is also taller than the scene, yet its width decides.
void TestInkItems::pictureLayout_data()
{
    QTest::addColumn<QSize>("scene");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSizeF>("minimum");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("pos");
    QTest::addRow("too wide: half the scene width") << QSize(1280, 720) << QSize(3000, 1000) << QSizeF(10, 10)
                                                    << QRectF(0, 0, 640, 213) << QPointF(320, 253.5);
    QTest::addRow("too tall: half the scene height") << QSize(1280, 720) << QSize(500, 1000) << QSizeF(10, 10)
                                                     << QRectF(0, 0, 180, 360) << QPointF(550, 180);
    QTest::addRow("fits at its size") << QSize(1000, 1000) << QSize(50, 80) << QSizeF(10, 10)
                                      << QRectF(0, 0, 50, 80) << QPointF(475, 460);
    // The height is raised from 50 to the minimum 110 and the width follows the proportion: 110 *
    // 100 / 50 = 220, which also clears the minimum width.
    QTest::addRow("below the minimum, wide") << QSize(1000, 1000) << QSize(100, 50) << QSizeF(160, 110)
                                             << QRectF(0, 0, 220, 110) << QPointF(390, 445);
    // Without a height there is no proportion to keep, so the width stays at 100, even below the
    // minimum, and the height becomes 110.
    QTest::addRow("zero height does not divide") << QSize(1000, 1000) << QSize(100, 0) << QSizeF(160, 110)
                                                 << QRectF(0, 0, 100, 110) << QPointF(450, 445);
}

void TestInkItems::pictureLayout()
{
    QFETCH(QSize, scene);
    QFETCH(QSize, picture);
    QFETCH(QSizeF, minimum);
    // The item is in no scene here. It lays itself out from the scene size given to its
    // constructor, and setSize sets both rectangle and position.
    Picture item(scene.width(), scene.height());
    item.setSize(QSizeF(picture), minimum);
    QTEST(item.itemRect(), "rect");
    QTEST(item.pos(), "pos");
}

// The room is what remains between the position and the far border. At y = 300 in a height of 500
// it is 200, so 100 x 400 is halved to 50 x 200. At x = 800 in a width of 1000 it is again 200, so
// 400 x 100 becomes 200 x 50.
void TestInkItems::pictureResizeGuards_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QSizeF>("result");
    // Scene 1000 x 500.
    QTest::addRow("tall, room below") << QPointF(0, 100) << QSizeF(100, 200) << QSizeF(100, 200);
    QTest::addRow("tall, cut to the room") << QPointF(0, 300) << QSizeF(100, 400) << QSizeF(50, 200);
    QTest::addRow("wide, cut to the room") << QPointF(800, 0) << QSizeF(400, 100) << QSizeF(200, 50);
    QTest::addRow("wide, fits") << QPointF(0, 0) << QSizeF(400, 100) << QSizeF(400, 100);
    QTest::addRow("zero by zero does not divide") << QPointF(1000, 0) << QSizeF(0, 0) << QSizeF(0, 0);
    QTest::addRow("height zero at the border") << QPointF(0, 500) << QSizeF(0, 0) << QSizeF(0, 0);
}

void TestInkItems::pictureResizeGuards()
{
    QFETCH(QPointF, pos);
    QFETCH(QSizeF, size);
    // The scene is larger than the 1000 x 500 the item was told, so the cuts in the table can only
    // come from the item's own limits.
    QGraphicsScene scene(0, 0, 2000, 2000);
    auto *item = new Picture(1000, 500);
    scene.addItem(item);
    item->setPos(pos);
    item->resize(size);
    QTEST(item->itemRect().size(), "result");
    // The new size is announced: the item is found at its new extent.
    if (!item->itemRect().isEmpty()) {
        // One pixel inside the far corner: a picture of 50 x 200 at (0, 300) is looked up at (49,
        // 499). Empty results are skipped, since they cover no point to look up.
        const QPointF inside = pos + QPointF(item->itemRect().width() - 1, item->itemRect().height() - 1);
        QCOMPARE(scene.items(inside).value(0), item);
    }
}

// The picture covers x 200 to 500 and y 100 to 300, with a minimum of 160 x 110. The two side
// drags would leave it 50 wide and the top drag 20 high, so all three are refused.
void TestInkItems::pictureResizeRefusedBelowMinimum_data()
{
    QTest::addColumn<QPointF>("grab");
    QTest::addColumn<QPointF>("to");
    QTest::addRow("right zone") << QPointF(497, 200) << QPointF(250, 200);
    QTest::addRow("left zone") << QPointF(203, 200) << QPointF(450, 200);
    QTest::addRow("top zone") << QPointF(300, 103) << QPointF(300, 280);
}

void TestInkItems::pictureResizeRefusedBelowMinimum()
{
    QFETCH(QPointF, grab);
    QFETCH(QPointF, to);
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 1000, 1000);
    auto *item = new Picture(1000, 1000);
    item->setSize(QSizeF(300, 200), QSizeF(160, 110));
    scene.addItem(item);
    // Placed after setSize, which centres the picture and would overwrite an earlier position.
    item->setPos(200, 100);
    press(scene, grab);
    QVERIFY(item->isResizing());
    move(scene, to);
    QCOMPARE(item->itemRect(), QRectF(0, 0, 300, 200));
    // Dragging the left or top edge would shift the position along with the size, so a refusal has
    // to hold back both.
    QCOMPARE(item->pos(), QPointF(200, 100));
}

// A gap of up to and including 20 snaps, one of 21 does not. The right border is reached at x =
// 1000 - 200 = 800 and the bottom at y = 500 - 100 = 400. The two axes are judged apart, so 381
// moves to 400 while x = 400 stays.
void TestInkItems::pictureSnapping_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QPointF>("snapped");
    // Scene 1000 x 500, item 200 x 100.
    QTest::addRow("20 from the left snaps") << QPointF(20, 200) << QPointF(0, 200);
    QTest::addRow("21 from the left stays") << QPointF(21, 200) << QPointF(21, 200);
    QTest::addRow("touching stays") << QPointF(0, 200) << QPointF(0, 200);
    QTest::addRow("near right and bottom") << QPointF(790, 390) << QPointF(800, 400);
    QTest::addRow("near top and right") << QPointF(785, 5) << QPointF(800, 0);
    QTest::addRow("near bottom only") << QPointF(400, 381) << QPointF(400, 400);
}

void TestInkItems::pictureSnapping()
{
    QFETCH(QPointF, pos);
    Picture item(1000, 500);
    item.setboundingRect(QRectF(0, 0, 200, 100));
    item.setPos(pos);
    item.autoWelt();
    QTEST(item.pos(), "snapped");
}

// A lock blocks mouse resizing and the double click to full screen. The press lands in the right
// zone, which would start a resize on an unlocked picture of this size and place.
void TestInkItems::pictureLock()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 1000, 1000);
    auto *item = new Picture(1000, 1000);
    item->setSize(QSizeF(300, 200), QSizeF(160, 110));
    scene.addItem(item);
    item->setPos(200, 100);
    item->onLock();
    press(scene, QPointF(497, 200));
    QVERIFY(!item->isResizing());
    mouse(scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(300, 200));
    QVERIFY(!item->isFullScreen());
    // Keys still move a locked picture.
    scene.setFocusItem(nullptr);
    // Sent straight to the item, so it arrives without keyboard focus. One key press moves the
    // picture by one unit.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    scene.sendEvent(item, &right);
    QCOMPARE(item->pos(), QPointF(201, 100));
    item->onUnlock();
    item->showFullScreen();
    QVERIFY(item->isFullScreen());
    QCOMPARE(item->itemRect(), QRectF(0, 0, 1000, 1000));
}

void TestInkItems::pictureFiles()
{
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(dir.filePath(QStringLiteral("still.png"))));
    // A still picture whose suffix is gif in mixed case is not played as a movie.
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("still.png")), dir.filePath(QStringLiteral("mixed.Gif"))));
    // The folder's name ends like a picture's, so a check of the suffix alone would let it
    // through.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));

    Picture still(1000, 1000);
    still.setFile(dir.filePath(QStringLiteral("still.png")));
    QVERIFY(still.isExist());
    QCOMPARE(still.getPicture().size(), QSize(40, 30));
    // The path is kept under data key 0. It is set only after a file was accepted, as the refused
    // folder at the end shows.
    QCOMPARE(still.data(0).toString(), dir.filePath(QStringLiteral("still.png")));
    // The item answers casts to its graphics-item interface by both names.
    QObject *object = &still;
    // The item inherits from both QObject and QGraphicsItem, whose parts lie at different
    // addresses. The expected pointer is therefore converted to QGraphicsItem before it becomes
    // void; converting the item directly would give another address.
    QCOMPARE(qobject_cast<QGraphicsItem *>(object), static_cast<QGraphicsItem *>(&still));
    QCOMPARE(object->qt_metacast("QGraphicsItem"), static_cast<void *>(static_cast<QGraphicsItem *>(&still)));
    QCOMPARE(object->qt_metacast("org.qt-project.Qt.QGraphicsItem"),
             static_cast<void *>(static_cast<QGraphicsItem *>(&still)));

    Picture mixed(1000, 1000);
    mixed.setFile(dir.filePath(QStringLiteral("mixed.Gif")));
    QCOMPARE(mixed.getMovie()->state(), QMovie::NotRunning);
    QVERIFY(!mixed.getPicture().isNull());

    // Only a regular file is opened.
    Picture folder(1000, 1000);
    folder.setFile(dir.filePath(QStringLiteral("folder.png")));
    QVERIFY(!folder.isExist());
    QVERIFY(folder.getPicture().isNull());
    QVERIFY(!folder.data(0).isValid());
}

void TestInkItems::recordScaling()
{
    // Each record is written in one scene and read into another of twice (or half)
    // the size; a written size of 0 leaves the values unscaled.
    auto roundTrip = [](auto &writer, auto &reader, const QRectF &readRect) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << writer;
        }
        // The reading item is in no scene, so it gets the target rectangle as item data. This has
        // to happen before the read, which scales while it goes.
        reader.setData(InkSceneRectKey, readRect);
        QDataStream in(bytes);
        in >> reader;
        return in.status() == QDataStream::Ok;
    };
    {
        QGraphicsScene scene(0, 0, 1000, 500);
        auto *picture = new Picture(1000, 500);
        picture->setboundingRect(QRectF(0, 0, 100, 50));
        scene.addItem(picture);
        picture->setPos(30, 40);
        Picture read(2000, 1000);
        // The factor is 2 on both axes: 100 x 50 becomes 200 x 100, and (30, 40) becomes (60, 80).
        QVERIFY(roundTrip(*picture, read, QRectF(0, 0, 2000, 1000)));
        QCOMPARE(read.itemRect(), QRectF(0, 0, 200, 100));
        QCOMPARE(read.pos(), QPointF(60, 80));
    }
    {
        QGraphicsScene scene(0, 0, 1000, 600);
        auto *rect = new ink_graphics_rect_item;
        rect->setboundingRect(QRectF(0, 0, 200, 100));
        scene.addItem(rect);
        rect->setPos(100, 60);
        ink_graphics_rect_item read;
        // Each axis has its own factor, here 500 / 1000 = 0.5 across and 600 / 600 = 1 down. The
        // proportion is not kept: 200 x 100 becomes 100 x 100.
        QVERIFY(roundTrip(*rect, read, QRectF(0, 0, 500, 600)));
        QCOMPARE(read.pos(), QPointF(50, 60));
        QCOMPARE(read.boundingRect(), QRectF(0, 0, 100, 100));
    }
    {
        QGraphicsScene scene(0, 0, 800, 600);
        auto *pen = new ink_graphics_pen_item;
        pen->setId(QStringLiteral("p"));
        scene.addItem(pen);
        pen->setPos(12, 34);
        ink_graphics_pen_item read;
        // A stroke handles a new size differently: it takes 400 / 800 = 0.5 as its item scale and
        // leaves its position unscaled.
        QVERIFY(roundTrip(*pen, read, QRectF(0, 0, 400, 300)));
        QCOMPARE(read.scale(), 0.5);
        QCOMPARE(read.pos(), QPointF(12, 34));
    }
    {
        ink_graphics_line_item line;  // not in a scene: written scene size 0
        line.setLine(0, 0, 30, 40);
        line.setPos(5, 6);
        ink_graphics_line_item read;
        QVERIFY(roundTrip(line, read, QRectF(0, 0, 800, 600)));
        QCOMPARE(read.line(), QLineF(0, 0, 30, 40));
        QCOMPARE(read.pos(), QPointF(5, 6));
    }
}

void TestInkItems::textFocusLoss()
{
    QGraphicsScene scene(0, 0, 400, 300);
    auto *text = new ink_graphics_text_item;
    scene.addItem(text);
    QCOMPARE(text->textInteractionFlags(), Qt::NoTextInteraction);
    mouse(scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(2, 2));
    QCOMPARE(text->textInteractionFlags(), Qt::TextEditorInteraction);
    // Without a view the scene is never activated by a window, and items in an inactive scene
    // report no focus. This event stands in for the window.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&scene, &activate);
    text->setFocus();
    QVERIFY(text->hasFocus());
    // Both start with the opposite of what is expected, so the checks also fail if the signal
    // never comes.
    Qt::TextInteractionFlags flagsAtSignal = Qt::TextEditorInteraction;
    bool focusAtSignal = true;
    connect(text, &ink_graphics_text_item::lostFocus, this, [&](ink_graphics_text_item *item) {
        flagsAtSignal = item->textInteractionFlags();
        focusAtSignal = item->hasFocus();
    });
    QSignalSpy lost(text, &ink_graphics_text_item::lostFocus);
    text->clearFocus();
    QCOMPARE(lost.count(), 1);
    // By the time the signal is sent, editing is switched off and the focus is gone, so a handler
    // sees the text in its final state.
    QCOMPARE(flagsAtSignal, Qt::NoTextInteraction);
    QVERIFY(!focusAtSignal);
}

// Provides main, with the application object that text and pixmaps need. The moc file after it
// holds the meta-object code of the class above, which is declared in a source file rather than a
// header.
QTEST_MAIN(TestInkItems)
#include "tst_inkitems.moc"
