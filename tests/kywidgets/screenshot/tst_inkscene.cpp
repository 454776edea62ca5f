/*
 * Plays a user's gestures into ink_graphics_scene and checks the items, signals and stacking that
 * result. A setter such as setShapeInfo, setPenInfo or setTextFont picks the mode, which stays in
 * force for the gestures that follow until another setter changes it. Later tests cover draw
 * actions: variant maps with a type, the sender's scene size and a data list, which one scene
 * emits and another replays. Coordinates in them are scaled by receiver size over sender size, and
 * actions that arrive during a local stroke wait until it ends.
 */
#include "inktest.h"

#include "room/screenshot/core/ink_graphics_line_item.h"
#include "room/screenshot/core/ink_graphics_pen_item.h"
#include "room/screenshot/core/ink_graphics_pixmap_item.h"
#include "room/screenshot/core/ink_graphics_scene.h"
#include "room/screenshot/core/ink_graphics_shape_item.h"
#include "room/screenshot/core/ink_graphics_text_item.h"
#include "room/screenshot/core/smoothcurvegenerator.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTextCursor>
#include <QtTest>

using namespace InkTest;

namespace {

// Lists the items of one type with the topmost first. The cast is unchecked, so T must be the
// class that reports the given type value.
template<typename T>
QList<T *> itemsOf(const QGraphicsScene &scene, int type)
{
    QList<T *> out;
    const QList<QGraphicsItem *> all = scene.items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        if (item->type() == type)
            out.append(static_cast<T *>(item));
    }
    return out;
}

// Shapes keep their rectangle in local coordinates and carry the offset in their position, so this
// joins the two for comparison with points of the drag.
QRectF sceneRectOf(const QGraphicsItem *item)
{
    return item->mapRectToScene(item->boundingRect());
}

// Items report keyboard focus only in an active scene. No window does this here, so tests that
// type text call it before the press that creates the text.
void activate(QGraphicsScene &scene)
{
    QEvent e(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&scene, &e);
}

// Returns the points a smoothed path runs through: the start, then the end of each cubic, which is
// the third of its elements. Control points and straight line elements are left out.
QList<QPointF> pathKnots(const QPainterPath &path)
{
    QList<QPointF> knots;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement)
            knots.append(e);
        else if (e.type == QPainterPath::CurveToElement)
            knots.append(path.elementAt(i + 2)), i += 2;
    }
    return knots;
}

} // namespace

// No scene outlives the slot that made it, so modes, generated ids and items do not carry over
// between tests.
class TestInkScene : public QObject
{
    Q_OBJECT

private slots:
    void shapeDragFromEachCorner_data();
    void shapeDragFromEachCorner();
    void rectangleFollowsTheDrag();
    void stackingOrder();
    void arrowIsPickedWhereDrawn();
    void eraserTakesTopmostStrokeOnly();
    void backspace();
    void textCreateAndRestyle();
    void emptyTextIsRemovedLater();
    void clearWhileEditingEmptyText();
    void penStroke();
    void noInputMode();
    void positionRecordAndMoves();

    void replayInTwiceTheSize();
    void actionsQueuedDuringStroke();
    void textActionCreatesThenUpdates();
    void actionSizeGuards_data();
    void actionSizeGuards();
    void builders();
};

// Whatever the direction, the position is the smaller x and y of the two corners and the size is
// their distance. From (100, 100) to (180, 70) that gives (100, 70) and 80 x 30. Shape 1 is the
// rectangle and 2 the ellipse, and both follow the same rule.
void TestInkScene::shapeDragFromEachCorner_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QSizeF>("size");
    const QPointF start(100, 100);
    for (int shape : {1, 2}) {
        const char *name = shape == 1 ? "rect" : "ellipse";
        QTest::addRow("%s to bottom right", name) << shape << QPointF(150, 140) << start << QSizeF(50, 40);
        QTest::addRow("%s to top left", name) << shape << QPointF(50, 60) << QPointF(50, 60) << QSizeF(50, 40);
        QTest::addRow("%s to top right", name) << shape << QPointF(180, 70) << QPointF(100, 70) << QSizeF(80, 30);
        QTest::addRow("%s to bottom left", name) << shape << QPointF(20, 130) << QPointF(20, 100) << QSizeF(80, 30);
    }
}

void TestInkScene::shapeDragFromEachCorner()
{
    QFETCH(int, shape);
    QFETCH(QPointF, to);
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setShapeInfo(shape, 2, QColor(QStringLiteral("#CD3131")));
    // Created before the press so that it sees the item whenever in the gesture it is added. One
    // drag must announce exactly one item.
    QSignalSpy added(&scene, &ink_graphics_scene::itemAdd);
    press(scene, QPointF(100, 100));
    // The state changes at the press already, before the pointer has moved, and returns to Idle at
    // the release.
    QCOMPARE(scene.drawingState(), int(ink_graphics_scene::ShapeDrag));
    move(scene, to);
    release(scene, to);
    QCOMPARE(scene.drawingState(), int(ink_graphics_scene::Idle));
    QCOMPARE(added.count(), 1);
    ink_graphics_shape_item *item = scene.currentShapeItem();
    QVERIFY(item);
    QCOMPARE(item->type(), shape == 1 ? int(InkItemType::Rect) : int(InkItemType::Ellipse));
    QTEST(item->pos(), "pos");
    QTEST(item->boundingRect().size(), "size");
    QCOMPARE(item->pen().width(), 2);
    QCOMPARE(item->pen().color(), QColor(QStringLiteral("#CD3131")));
    // The scene gives a drawn item its id; draw actions use it to name the same item in another
    // scene.
    QVERIFY(!item->getId().isEmpty());
}

void TestInkScene::rectangleFollowsTheDrag()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setShapeInfo(1, 2, Qt::red);
    press(scene, QPointF(100, 100));
    // The drag first goes up and left of the start and then crosses it to the lower right. The
    // start corner (100, 100) stays fixed while the position moves from (50, 60) back to it.
    move(scene, QPointF(50, 60));
    QCOMPARE(sceneRectOf(scene.currentShapeItem()), QRectF(QPointF(50, 60), QPointF(100, 100)));
    move(scene, QPointF(150, 140));
    QCOMPARE(sceneRectOf(scene.currentShapeItem()), QRectF(QPointF(100, 100), QPointF(150, 140)));
    // The index follows: the rectangle is found at its new place, not its old one.
    QCOMPARE(scene.items(QPointF(140, 130)).value(0), scene.currentShapeItem());
    QVERIFY(scene.items(QPointF(60, 70)).isEmpty());
    release(scene, QPointF(150, 140));
}

void TestInkScene::stackingOrder()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setShapeInfo(1, 2, Qt::red);
    drag(scene, QPointF(10, 10), {QPointF(60, 60)});
    QGraphicsItem *first = scene.currentShapeItem();
    scene.setShapeInfo(2, 2, Qt::red);
    drag(scene, QPointF(20, 20), {QPointF(70, 70)});
    QGraphicsItem *second = scene.currentShapeItem();
    scene.setPenInfo(1, 3, Qt::blue);
    drag(scene, QPointF(30, 30), {QPointF(40, 40)});
    QGraphicsItem *stroke = scene.currentPenItem();
    QCOMPARE(first->zValue(), 0.1);
    // Each shape or stroke goes 0.1 above the one before it. These values are sums of a fraction
    // with no exact binary form, so the later ones need a fuzzy comparison.
    QVERIFY(qFuzzyCompare(second->zValue(), 0.2));
    QVERIFY(qFuzzyCompare(stroke->zValue(), 0.3));
    // A new line is added plainly and can lie beneath earlier annotations.
    scene.setShapeInfo(0, 2, Qt::red);
    drag(scene, QPointF(25, 25), {QPointF(65, 45)});
    QVERIFY(scene.currentLineItem());
    QCOMPARE(scene.currentLineItem()->zValue(), 0.0);
    // The press point becomes the position and the line runs from the local origin: (65, 45) less
    // (25, 25) leaves (40, 20).
    QCOMPARE(scene.currentLineItem()->pos(), QPointF(25, 25));
    QCOMPARE(scene.currentLineItem()->line(), QLineF(0, 0, 40, 20));
    // The point is the middle of the new line and lies beyond the stroke's end at (40, 40). The
    // stroke is still found first, because its hit area is wider than its path and its z value is
    // higher.
    QCOMPARE(scene.items(QPointF(45, 35), Qt::IntersectsItemShape, Qt::DescendingOrder).first(), stroke);
}

void TestInkScene::arrowIsPickedWhereDrawn()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setShapeInfo(3, 2, Qt::red);
    press(scene, QPointF(50, 50));
    // A short arrow first, then a long one, so the rectangle has to grow after the item is already
    // in the scene.
    move(scene, QPointF(60, 52));
    move(scene, QPointF(250, 200));
    release(scene, QPointF(250, 200));
    auto *arrow = static_cast<ink_graphics_arrow_item *>(scene.currentShapeItem());
    QCOMPARE(arrow->type(), int(InkItemType::Arrow));
    QVERIFY(!arrow->isResizable());
    QCOMPARE(arrow->pos(), QPointF(50, 50));
    // The end point is local to the arrow: (250, 200) less its position (50, 50).
    QCOMPARE(arrow->getEndPoint(), QPointF(200, 150));
    // Selecting it at its far end works only when the index knows the new rectangle.
    scene.setNormalMode();
    press(scene, QPointF(245, 195));
    release(scene, QPointF(245, 195));
    QVERIFY(arrow->isSelected());
}

void TestInkScene::eraserTakesTopmostStrokeOnly()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setPenInfo(1, 2, Qt::blue);
    drag(scene, QPointF(100, 100), {QPointF(110, 105), QPointF(120, 100)});
    ink_graphics_pen_item *lower = scene.currentPenItem();
    // Crosses the first stroke, so both are within reach of the eraser and only the stacking
    // decides between them. The third stroke lies far away and becomes the current one.
    drag(scene, QPointF(100, 110), {QPointF(110, 104), QPointF(125, 110)});
    ink_graphics_pen_item *upper = scene.currentPenItem();
    drag(scene, QPointF(300, 250), {QPointF(310, 260)});
    ink_graphics_pen_item *last = scene.currentPenItem();
    scene.setShapeInfo(1, 2, Qt::red);
    // The rectangle and the text below are added after the strokes and cover the erased spot,
    // which shows that the eraser passes over other kinds of items.
    drag(scene, QPointF(95, 95), {QPointF(130, 130)});
    scene.setTextFont(QFont(), Qt::red);
    press(scene, QPointF(102, 102));
    auto texts = itemsOf<ink_graphics_text_item>(scene, InkItemType::Text);
    QCOMPARE(texts.size(), 1);
    // A text left empty removes itself when its editing ends, which would spoil the count at the
    // end of this test.
    texts.first()->setPlainText(QStringLiteral("keep"));
    release(scene, QPointF(102, 102));

    scene.setPenEraserMode();
    press(scene, QPointF(100, 98));
    QCOMPARE(scene.drawingState(), int(ink_graphics_scene::EraserDown));
    auto strokes = itemsOf<ink_graphics_pen_item>(scene, InkItemType::Pen);
    QCOMPARE(strokes.size(), 2);
    QVERIFY(!strokes.contains(upper));
    QVERIFY(strokes.contains(lower));
    // The erased stroke was not the current one, so the scene still remembers the last one drawn.
    QCOMPARE(scene.currentPenItem(), last);
    // Dragging the eraser removes nothing more.
    move(scene, QPointF(300, 250));
    release(scene, QPointF(300, 250));
    QCOMPARE(itemsOf<ink_graphics_pen_item>(scene, InkItemType::Pen).size(), 2);
    // Erasing the current stroke makes the scene forget it.
    press(scene, QPointF(296, 246));
    release(scene, QPointF(296, 246));
    QCOMPARE(itemsOf<ink_graphics_pen_item>(scene, InkItemType::Pen).size(), 1);
    // The scene must not keep a pointer to a stroke that no longer exists.
    QCOMPARE(scene.currentPenItem(), nullptr);
    QCOMPARE(itemsOf<ink_graphics_rect_item>(scene, InkItemType::Rect).size(), 1);
    QCOMPARE(itemsOf<ink_graphics_text_item>(scene, InkItemType::Text).size(), 1);
}

void TestInkScene::backspace()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setShapeInfo(1, 2, Qt::red);
    drag(scene, QPointF(10, 10), {QPointF(60, 60)});
    scene.setShapeInfo(2, 2, Qt::red);
    drag(scene, QPointF(100, 10), {QPointF(160, 60)});
    scene.setPenInfo(1, 2, Qt::red);
    drag(scene, QPointF(200, 200), {QPointF(220, 220)});

    // Nothing selected: nothing at all.
    QSignalSpy removed(&scene, &ink_graphics_scene::itemRemove);
    key(scene, Qt::Key_Backspace);
    QCOMPARE(scene.items().size(), 3);

    // The query takes in the rectangle and the ellipse. The stroke starts at (200, 200), outside
    // it, and so stays unselected.
    const auto shapes = scene.items(QRectF(0, 0, 200, 100));
    for (QGraphicsItem *item : shapes)
        item->setSelected(true);
    QCOMPARE(scene.selectedItems().size(), 2);
    // Deletes the selected items at once rather than switching to a mode that waits for a press.
    scene.penDeleteMode();
    QCOMPARE(scene.items().size(), 1);
    QCOMPARE(scene.items().first()->type(), int(InkItemType::Pen));
    // The deleted ellipse was the current shape, so the scene has to drop its pointer to it. The
    // deletion is also silent: itemRemove is not emitted for it.
    QCOMPARE(scene.currentShapeItem(), nullptr);
    QCOMPARE(removed.count(), 0);

    // A text being edited takes the key itself and stays.
    scene.setTextFont(QFont(), Qt::red);
    activate(scene);
    press(scene, QPointF(50, 150));
    release(scene, QPointF(50, 150));
    auto *text = itemsOf<ink_graphics_text_item>(scene, InkItemType::Text).value(0);
    QVERIFY(text && text->hasFocus());
    key(scene, Qt::Key_A, QStringLiteral("a"));
    key(scene, Qt::Key_B, QStringLiteral("b"));
    // Being selected would normally mark the text for deletion. The focus takes precedence, so the
    // key removes one character and leaves "a".
    text->setSelected(true);
    key(scene, Qt::Key_Backspace);
    QCOMPARE(text->toPlainText(), QStringLiteral("a"));
    QCOMPARE(itemsOf<ink_graphics_text_item>(scene, InkItemType::Text).size(), 1);
}

void TestInkScene::textCreateAndRestyle()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    activate(scene);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(14);
    scene.setTextFont(font, QColor(QStringLiteral("#CD3131")));
    // setTextFont does two jobs: it switches to text mode and, when the selection allows it,
    // restyles a text that already exists.
    QCOMPARE(scene.mode(), int(ink_graphics_scene::TextMode));
    QSignalSpy added(&scene, &ink_graphics_scene::itemAdd);
    QSignalSpy styled(&scene, &ink_graphics_scene::selectedFont);
    press(scene, QPointF(40, 50));
    release(scene, QPointF(40, 50));
    QCOMPARE(added.count(), 1);
    auto *text = itemsOf<ink_graphics_text_item>(scene, InkItemType::Text).value(0);
    QVERIFY(text);
    QCOMPARE(text->pos(), QPointF(40, 50));
    QCOMPARE(text->font().pixelSize(), 14);
    QCOMPARE(text->defaultTextColor(), QColor(QStringLiteral("#CD3131")));
    // 19 is the sum of selectable by mouse (1), selectable by keyboard (2) and editable (16),
    // which together make up TextEditorInteraction. A new text is ready for typing straight after
    // the press.
    QCOMPARE(int(text->textInteractionFlags()), 19);
    QVERIFY(text->hasFocus());
    key(scene, Qt::Key_H, QStringLiteral("h"));
    key(scene, Qt::Key_I, QStringLiteral("i"));
    QCOMPARE(text->toPlainText(), QStringLiteral("hi"));

    // A press on the text creates nothing and reports its style.
    press(scene, QPointF(43, 55));
    release(scene, QPointF(43, 55));
    QCOMPARE(added.count(), 1);
    QCOMPARE(styled.count(), 1);
    QCOMPARE(styled.at(0).at(1).value<QColor>(), QColor(QStringLiteral("#CD3131")));

    // With exactly one text selected the new style applies to it; with two, to none.
    QFont bigger = font;
    // Setting a style through the scene is how an existing text changes, so the checks read the
    // font back from the item and not from the scene.
    bigger.setPixelSize(30);
    text->setSelected(true);
    scene.setTextFont(bigger, Qt::blue);
    QCOMPARE(text->font().pixelSize(), 30);
    QCOMPARE(text->defaultTextColor(), QColor(Qt::blue));
    auto *other = new ink_graphics_text_item;
    other->setPlainText(QStringLiteral("x"));
    scene.addCustomItem(other);
    other->setSelected(true);
    // Two texts are selected now, so neither changes: the first keeps size 30 and the second its
    // default black.
    scene.setTextFont(font, Qt::green);
    QCOMPARE(text->font().pixelSize(), 30);
    QCOMPARE(other->defaultTextColor(), QColor(Qt::black));
}

void TestInkScene::emptyTextIsRemovedLater()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    activate(scene);
    scene.setTextFont(QFont(), Qt::red);
    press(scene, QPointF(40, 50));
    release(scene, QPointF(40, 50));
    // A QPointer turns null when the object is destroyed, so the test can tell a pending removal
    // from a finished one without touching freed memory.
    QPointer<ink_graphics_text_item> text = itemsOf<ink_graphics_text_item>(scene, InkItemType::Text).value(0);
    QVERIFY(text && text->hasFocus());
    scene.setNormalMode();  // ends the editing: focus out while empty
    QVERIFY(text);  // not destroyed inside its own focus handling
    // Keeps running the event loop until the postponed removal has happened, or fails after the
    // time limit.
    QTRY_VERIFY(!text);
    QVERIFY(scene.items().isEmpty());
}

void TestInkScene::clearWhileEditingEmptyText()
{
    // The empty text loses focus while the scene removes it: it is neither
    // destroyed twice nor touched after the scene is gone.
    auto *scene = new ink_graphics_scene;
    scene->setSceneRect(0, 0, 400, 300);
    activate(*scene);
    scene->setTextFont(QFont(), Qt::red);
    press(*scene, QPointF(40, 50));
    release(*scene, QPointF(40, 50));
    QVERIFY(scene->focusItem());
    scene->clear();
    QVERIFY(scene->items().isEmpty());
    // Clearing leaves the scene in text mode, so this press creates a second empty text, this time
    // for the destructor to deal with.
    press(*scene, QPointF(80, 90));
    release(*scene, QPointF(80, 90));
    QVERIFY(scene->focusItem());
    delete scene;
    QCoreApplication::processEvents();
    // processEvents does not carry out deletions posted with deleteLater outside a running event
    // loop, so they are sent explicitly. A leftover removal aimed at the dead scene or text would
    // run here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestInkScene::penStroke()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setPenInfo(2, 4, QColor(10, 20, 30));
    const QList<QPointF> points{{10, 10}, {20, 30}, {40, 35}, {60, 20}};
    press(scene, points[0]);
    ink_graphics_pen_item *pen = scene.currentPenItem();
    QVERIFY(pen);
    // Pen kind 2 is translucent: it keeps the colour but sets alpha to 100. Kind 1, further down,
    // leaves the colour opaque.
    QCOMPARE(pen->pen().color(), QColor(10, 20, 30, 100));
    QCOMPARE(pen->pen().width(), 4);
    for (int i = 1; i < points.size(); ++i)
        move(scene, points[i]);
    // While drawing the stroke is the raw polyline.
    QCOMPARE(pen->path().elementCount(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        QCOMPARE(QPointF(pen->path().elementAt(i)), points[i]);
        QVERIFY(!pen->path().elementAt(i).isCurveTo());
    }
    release(scene, points.last());
    // The release swaps the polyline for the smoothed curve and adds no point of its own. The
    // curve still runs through the four original points, which the knots confirm.
    QCOMPARE(pen->path(), SmoothCurveGenerator2::generateSmoothCurve(points));
    QCOMPARE(pathKnots(pen->path()), points);
    // One entry per point is collected for sending, and the first one is checked to carry the
    // stroke's id.
    QCOMPARE(scene.outgoingPoints().size(), 4);
    QCOMPARE(scene.outgoingPoints().first().toMap().value(QStringLiteral("itemid")).toString(), pen->getId());

    scene.setPenInfo(1, 4, QColor(10, 20, 30));
    press(scene, QPointF(100, 100));
    release(scene, QPointF(100, 100));
    // Without a move the stroke has a single point, for which the curve generator returns an empty
    // path. The item itself stays in the scene.
    QCOMPARE(scene.currentPenItem()->path().elementCount(), 0);
    QCOMPARE(scene.currentPenItem()->pen().color(), QColor(10, 20, 30));
}

void TestInkScene::noInputMode()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setShapeInfo(1, 2, Qt::red);
    drag(scene, QPointF(10, 10), {QPointF(60, 60)});
    QGraphicsItem *rect = scene.currentShapeItem();
    scene.setNoMode();
    // Starts inside the rectangle and is long enough to move it in normal mode or to draw another
    // in shape mode. Here it does neither.
    drag(scene, QPointF(30, 30), {QPointF(130, 130)});
    QVERIFY(!rect->isSelected());
    QCOMPARE(rect->pos(), QPointF(10, 10));
    QCOMPARE(scene.items().size(), 1);
}

void TestInkScene::positionRecordAndMoves()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setShapeInfo(1, 2, Qt::red);
    drag(scene, QPointF(10, 10), {QPointF(60, 60)});
    auto *rect = scene.currentShapeItem();
    scene.setNormalMode();
    press(scene, QPointF(30, 30));
    // The press records where items stand, keyed by id, so that a later move can be told from a
    // plain click.
    QCOMPARE(scene.positionRecord().value(rect->getId()), QPointF(10, 10));
    move(scene, QPointF(80, 50));
    release(scene, QPointF(80, 50));
    // The pointer travels (50, 20), which takes the rectangle from (10, 10) to (60, 30). The
    // release brings the record up to date and resets the moved state.
    QCOMPARE(rect->pos(), QPointF(60, 30));
    QCOMPARE(scene.positionRecord().value(rect->getId()), QPointF(60, 30));
    QVERIFY(!scene.isMoved());
}

// --- draw actions between two scenes ---------------------------------------------

void TestInkScene::replayInTwiceTheSize()
{
    ink_graphics_scene local, remote;
    local.setSceneRect(0, 0, 400, 300);
    remote.setSceneRect(0, 0, 800, 600);
    local.setId(QStringLiteral("local"));
    QList<QVariantMap> actions;
    // Both scenes live in one thread, so the connection is direct: the remote scene has replayed
    // an action by the time the send call returns. The lambda connected next keeps a copy for
    // checking the map itself.
    connect(&local, &ink_graphics_scene::newPaintAction, &remote, &ink_graphics_scene::receiveDrawAction);
    connect(&local, &ink_graphics_scene::newPaintAction, this, [&](const QVariantMap &m) { actions.append(m); });

    // A real stroke.
    local.setPenInfo(1, 3, QColor(QStringLiteral("#123456")));
    drag(local, QPointF(10, 20), {QPointF(30, 40), QPointF(50, 30)});
    // Drawing alone sends nothing; the collected points leave only with this call.
    local.sendLineAction();
    QCOMPARE(actions.last().value(QStringLiteral("type")).toInt(), 0);
    QCOMPARE(actions.last().value(QStringLiteral("page")).toInt(), 20);
    auto remoteStrokes = itemsOf<ink_graphics_pen_item>(remote, InkItemType::Pen);
    QCOMPARE(remoteStrokes.size(), 1);
    ink_graphics_pen_item *stroke = remoteStrokes.first();
    QCOMPARE(stroke->getId(), local.currentPenItem()->getId());
    QCOMPARE(stroke->pen().color(), QColor(QStringLiteral("#123456")));
    // Coordinates are doubled but the pen width is not, so the stroke looks thinner against the
    // larger scene.
    QCOMPARE(stroke->pen().width(), 3);
    QCOMPARE(pathKnots(stroke->path()), (QList<QPointF>{{20, 40}, {60, 80}, {100, 60}}));
    // The points are scaled first and smoothed afterwards, by the same generator the local stroke
    // uses.
    QCOMPARE(stroke->path(), SmoothCurveGenerator2::generateSmoothCurve({{20, 40}, {60, 80}, {100, 60}}));

    // Text.
    auto *text = new ink_graphics_text_item;
    text->setId(QStringLiteral("t1"));
    text->setPlainText(QStringLiteral("note"));
    text->setDefaultTextColor(Qt::red);
    local.addCustomItem(text);
    text->setPos(100, 50);
    // Kind 0 announces a new text. The receiver creates it under the same id and doubles its
    // position from (100, 50) to (200, 100).
    local.sendText(text, 0);
    auto *remoteText = static_cast<ink_graphics_text_item *>(remote.findItem(QStringLiteral("t1")));
    QVERIFY(remoteText);
    QCOMPARE(remoteText->pos(), QPointF(200, 100));
    QCOMPARE(remoteText->toPlainText(), QStringLiteral("note"));
    QCOMPARE(remoteText->defaultTextColor(), QColor(Qt::red));

    // A rectangle, then its move and resize by the user.
    local.setShapeInfo(1, 2, Qt::green);
    drag(local, QPointF(150, 150), {QPointF(250, 200)});
    local.sendShape();
    ink_graphics_shape_item *localRect = local.currentShapeItem();
    auto *remoteRect = static_cast<ink_graphics_shape_item *>(remote.findItem(localRect->getId()));
    QVERIFY(remoteRect);
    // The drag from (150, 150) to (250, 200) is 100 x 50 at (150, 150) locally, and twice that in
    // position and size on the remote side.
    QCOMPARE(remoteRect->pos(), QPointF(300, 300));
    QCOMPARE(remoteRect->boundingRect(), QRectF(0, 0, 200, 100));
    QCOMPARE(remoteRect->pen().color(), QColor(Qt::green));

    local.setNormalMode();
    // Pressed at the centre, away from the resize zones, so this drag moves the rectangle by (20,
    // 10) to (170, 160).
    press(local, QPointF(200, 175));
    move(local, QPointF(220, 185));
    release(local, QPointF(220, 185));
    local.sendMoveAction();
    QCOMPARE(remoteRect->pos(), QPointF(340, 320));

    // 97 of 100 across at mid height is the right zone, so this drag resizes. Pulling to 150 keeps
    // the proportion and gives 150 x 75, which the receiver doubles to 300 x 150.
    press(local, QPointF(170 + 97, 160 + 25));
    move(local, QPointF(170 + 150, 160 + 25));
    release(local, QPointF(170 + 150, 160 + 25));
    QCOMPARE(localRect->boundingRect().size(), QSizeF(150, 75));
    local.sendResize(localRect->getId(), localRect->pos(), localRect->boundingRect());
    QCOMPARE(remoteRect->boundingRect(), QRectF(0, 0, 300, 150));
    QCOMPARE(remoteRect->pos(), QPointF(340, 320));

    // Delete the text, then clear everything.
    QVariantMap del;
    del.insert(QStringLiteral("itemid"), QStringLiteral("t1"));
    // The second id belongs to no item. It must be skipped without stopping the deletion of the
    // first.
    local.sendDelete({del, QVariantMap{{QStringLiteral("itemid"), QStringLiteral("nobody")}}});
    QCOMPARE(remote.findItem(QStringLiteral("t1")), nullptr);
    QCOMPARE(remote.items().size(), 2);
    // An item that never came from the local scene. A clear action empties the receiver
    // completely, its own items included.
    auto *mine = new ink_graphics_rect_item;
    remote.addCustomItem(mine);
    local.sendClear();
    QVERIFY(remote.items().isEmpty());
    // A clear has no coordinates to scale, so its map carries no sender size.
    QVERIFY(!actions.last().contains(QStringLiteral("width")));
}

void TestInkScene::actionsQueuedDuringStroke()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.setPenInfo(1, 2, Qt::black);
    // Builds a rectangle action (type 11) whose sender size equals the scene's, so its coordinates
    // arrive unscaled.
    auto rect = [](const QString &id, double x) {
        QVariantMap entry{{QStringLiteral("x"), x}, {QStringLiteral("y"), 10.0}, {QStringLiteral("width"), 20.0},
                          {QStringLiteral("height"), 20.0}, {QStringLiteral("color"), QColor(Qt::red)},
                          {QStringLiteral("penWidth"), 1}, {QStringLiteral("itemid"), id}};
        return QVariantMap{{QStringLiteral("type"), 11}, {QStringLiteral("width"), 400.0},
                           {QStringLiteral("height"), 300.0}, {QStringLiteral("data"), QVariantList{entry}}};
    };
    press(scene, QPointF(100, 100));
    move(scene, QPointF(120, 110));
    scene.receiveDrawAction(rect(QStringLiteral("a"), 10));
    QVariantMap moveA{{QStringLiteral("type"), 6}, {QStringLiteral("width"), 400.0}, {QStringLiteral("height"), 300.0},
                      {QStringLiteral("data"), QVariantList{QVariantMap{{QStringLiteral("x"), 50.0},
                                                                        {QStringLiteral("y"), 60.0},
                                                                        {QStringLiteral("itemid"), QStringLiteral("a")}}}}};
    // Type 6 moves an item by id. It names the rectangle of the action before it, so the two make
    // sense only in the order of arrival.
    scene.receiveDrawAction(moveA);
    QCOMPARE(scene.queuedActions(), 2);
    // The rectangle does not exist yet: actions are held back while a stroke is being drawn, not
    // merely hidden.
    QVERIFY(!scene.findItem(QStringLiteral("a")));
    move(scene, QPointF(140, 100));
    // The release ends the stroke and empties the queue in the same call. Were the move run first,
    // it would find no item "a" and the rectangle would end at (10, 10).
    release(scene, QPointF(140, 100));
    QCOMPARE(scene.queuedActions(), 0);
    QGraphicsItem *a = scene.findItem(QStringLiteral("a"));
    QVERIFY(a);
    QCOMPARE(a->pos(), QPointF(50, 60));  // the move came second, so it applies to the new item
    // The local stroke was smoothed before the queued actions ran, and lies below.
    QCOMPARE(pathKnots(scene.currentPenItem()->path()), (QList<QPointF>{{100, 100}, {120, 110}, {140, 100}}));
    QVERIFY(a->zValue() > scene.currentPenItem()->zValue());
}

void TestInkScene::textActionCreatesThenUpdates()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    // The sender size is 200 x 150, half the scene, so the text at (10, 20) lands at (20, 40).
    auto action = [](int type, const QString &text) {
        QVariantMap entry{{QStringLiteral("x"), 10.0}, {QStringLiteral("y"), 20.0}, {QStringLiteral("text"), text},
                          {QStringLiteral("color"), QColor(Qt::blue)}, {QStringLiteral("font"), QFont()},
                          {QStringLiteral("itemid"), QStringLiteral("t")}};
        return QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("width"), 200.0},
                           {QStringLiteral("height"), 150.0}, {QStringLiteral("data"), QVariantList{entry}}};
    };
    scene.receiveDrawAction(action(4, QStringLiteral("ignored")));  // a change for no item does nothing
    QVERIFY(scene.items().isEmpty());
    scene.receiveDrawAction(action(3, QStringLiteral("one")));
    // A second creation with a known id updates the existing text instead of adding another, so a
    // repeated action leaves no duplicate.
    scene.receiveDrawAction(action(3, QStringLiteral("two")));
    QCOMPARE(scene.items().size(), 1);
    auto *text = static_cast<ink_graphics_text_item *>(scene.findItem(QStringLiteral("t")));
    QCOMPARE(text->toPlainText(), QStringLiteral("two"));
    QCOMPARE(text->pos(), QPointF(20, 40));
    // A text that came in as an action cannot be dragged or given the focus by the local user.
    QVERIFY(!(text->flags() & QGraphicsItem::ItemIsMovable));
    QVERIFY(!(text->flags() & QGraphicsItem::ItemIsFocusable));
    scene.receiveDrawAction(action(4, QStringLiteral("three")));
    QCOMPARE(text->toPlainText(), QStringLiteral("three"));
}

// The factor is receiver size over sender size, here 400 / 200 = 2. A missing or zero size offers
// nothing to divide by, so the position is taken as it is.
void TestInkScene::actionSizeGuards_data()
{
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<QPointF>("pos");
    QTest::addRow("missing size: unscaled") << QVariant() << QPointF(30, 40);
    QTest::addRow("zero size: unscaled") << QVariant(0.0) << QPointF(30, 40);
    QTest::addRow("half size: doubled") << QVariant(200.0) << QPointF(60, 80);
}

void TestInkScene::actionSizeGuards()
{
    QFETCH(QVariant, width);
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    // The colour is given as a string here, while other tests pass a QColor; the action is carried
    // out with either.
    QVariantMap entry{{QStringLiteral("x"), 30.0}, {QStringLiteral("y"), 40.0}, {QStringLiteral("width"), 10.0},
                      {QStringLiteral("height"), 10.0}, {QStringLiteral("color"), QStringLiteral("#ff0000")},
                      {QStringLiteral("penWidth"), 1}, {QStringLiteral("itemid"), QStringLiteral("e")}};
    QVariantMap m{{QStringLiteral("type"), 12}, {QStringLiteral("data"), QVariantList{entry}}};
    if (width.isValid()) {
        m.insert(QStringLiteral("width"), width);
        // 0.75 matches the scene's 300 / 400, so both axes get the same factor: 200 goes with 150,
        // and 300 / 150 is 2 again.
        m.insert(QStringLiteral("height"), width.toDouble() * 0.75);
    }
    scene.receiveDrawAction(m);
    QGraphicsItem *e = scene.findItem(QStringLiteral("e"));
    QVERIFY(e);
    QCOMPARE(e->type(), int(InkItemType::Ellipse));
    QTEST(e->pos(), "pos");
}

void TestInkScene::builders()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    QList<QVariantMap> sent;
    connect(&scene, &ink_graphics_scene::newPaintAction, this, [&](const QVariantMap &m) { sent.append(m); });
    // Watches the sending scene: setting the slider there must not raise its own signal, only that
    // of a receiver.
    QSignalSpy slider(&scene, &ink_graphics_scene::sliderChanged);

    scene.setPenInfo(1, 2, Qt::black);
    drag(scene, QPointF(1, 1), {QPointF(2, 2), QPointF(3, 3)});
    scene.sendLineAction();
    // Sending empties the list of collected points, so the repeat goes out with no data instead of
    // drawing the stroke twice.
    scene.sendLineAction();
    QCOMPARE(sent.at(0).value(QStringLiteral("data")).toList().size(), 3);
    QCOMPARE(sent.at(1).value(QStringLiteral("data")).toList().size(), 0);
    QCOMPARE(sent.at(0).value(QStringLiteral("typedata")).toMap().value(QStringLiteral("color")).toString(),
             QStringLiteral("#000000"));

    // An arrow is sent as -1 and ignored by a receiver.
    scene.setShapeInfo(3, 2, Qt::red);
    drag(scene, QPointF(10, 10), {QPointF(100, 100)});
    scene.sendShape();
    QCOMPARE(sent.last().value(QStringLiteral("type")).toInt(), -1);
    ink_graphics_scene other;
    other.setSceneRect(0, 0, 400, 300);
    other.receiveDrawAction(sent.last());
    QVERIFY(other.items().isEmpty());

    // A text sent with an unknown kind carries no type and is read as a stroke.
    auto *text = new ink_graphics_text_item;
    scene.addCustomItem(text);
    // Kind 5 is neither a creation nor a change, which leaves the builder no type to write.
    scene.sendText(text, 5);
    QVERIFY(!sent.last().contains(QStringLiteral("type")));

    scene.setSlider(0.25);
    QCOMPARE(sent.last().value(QStringLiteral("type")).toInt(), 9);
    other.receiveDrawAction(sent.last());
    QCOMPARE(slider.count(), 0);
    QSignalSpy otherSlider(&other, &ink_graphics_scene::sliderChanged);
    // The earlier delivery came before this spy existed, so only this one is counted.
    other.receiveDrawAction(sent.last());
    QCOMPARE(otherSlider.count(), 1);
    QCOMPARE(otherSlider.at(0).at(0).toDouble(), 0.25);

    // The eraser action erases the topmost stroke at the scaled point.
    scene.sendEraser(QPointF(2, 2));
    QCOMPARE(sent.last().value(QStringLiteral("type")).toInt(), 1);
    QCOMPARE(sent.last().value(QStringLiteral("data")).toList().size(), 1);
    const int before = itemsOf<ink_graphics_pen_item>(scene, InkItemType::Pen).size();
    // The action is run on the scene that built it, so the factor is 1 and the point stays on the
    // stroke. Building the action removes nothing by itself; the count drops only once it is
    // carried out.
    scene.drawAction(sent.last());
    QCOMPARE(itemsOf<ink_graphics_pen_item>(scene, InkItemType::Pen).size(), before - 1);
}

// Each QTEST_MAIN defines a main function, so this test class and the one for single items have to
// be built as separate programs.
QTEST_MAIN(TestInkScene)
#include "tst_inkscene.moc"
