/*
 * Keeps a picture's rectangle in item coordinates apart from its position in the scene, and
 * changes both from the mouse, the keyboard and direct calls. A left press on a handle zone starts
 * a resize, each move then works out a new size and position, and the release reports the result
 * through changeSize(). Without a handle the base class drags the item and autoWelt() snaps it.
 * While the item is in a scene, position changes pass through itemChange(), which limits them to
 * the scene rectangle.
 */
#include "ink_graphics_abstract_item.h"
#include "ink_graphics_scene.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>

ink_graphics_abstract_item::ink_graphics_abstract_item(double sceneWidth, double sceneHeight, QObject *parent)
    : QObject(parent)
    , QGraphicsItem(nullptr)
    , sceneWidth(int(sceneWidth))
    , sceneHeight(int(sceneHeight))
{
    setAcceptHoverEvents(true);
    setCacheMode(QGraphicsItem::ItemCoordinateCache);
    // Without this flag Qt does not report position changes to itemChange(), and nothing would
    // hold the item inside the scene.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
}

QRectF ink_graphics_abstract_item::boundingRect() const
{
    return rect;
}

int ink_graphics_abstract_item::type() const
{
    return Type;
}

void ink_graphics_abstract_item::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!picture.isNull()) {
        const QRect target(int(rect.x()), int(rect.y()), int(rect.width()), int(rect.height()));
        painter->drawPixmap(target, picture);
    }
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(inkContrastColor(option->palette.windowText().color()), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect);
    }
}

// A picture that fits the scene and reaches both minimums keeps its size. One that fits but is too
// small is scaled by its shorter side: 100 x 50 with a minimum of 160 x 110 gets height 110 and
// width 100 * 110 / 50 = 220. One that does not fit gets half the scene along its longer side:
// 1000 x 500 in an 800 x 600 scene becomes 400 x 200, placed at (200, 200).
void ink_graphics_abstract_item::setSize(QSizeF pictureSize, QSizeF minimumSize)
{
    const int w0 = int(pictureSize.width());
    const int h0 = int(pictureSize.height());
    pixWidth = w0;
    pixHeight = h0;
    minWidth = int(minimumSize.width());
    minHeight = int(minimumSize.height());
    const int s = sceneWidth;
    const int t = sceneHeight;
    int width = w0;
    int height = h0;
    if (s >= w0 && t >= h0) {
        if (!(w0 >= minWidth && h0 >= minHeight)) {
            // A picture with a side of 0 has no aspect ratio to keep.
            if (w0 > h0) {
                height = minHeight;
                width = h0 != 0 ? w0 * minHeight / h0 : w0;
            } else {
                width = minWidth;
                height = w0 != 0 ? h0 * minWidth / w0 : h0;
            }
        }
    } else if (w0 > h0) {
        width = s / 2;
        height = w0 != 0 ? (s / 2) * h0 / w0 : h0;
    } else {
        height = t / 2;
        width = h0 != 0 ? w0 * (t / 2) / h0 : w0;
    }
    prepareGeometryChange();
    rect = QRectF(0, 0, width, height);
    // Comes after the new rectangle, because itemChange() limits the position by the current size.
    setPos((s - width) * 0.5, (t - height) * 0.5);
}

// Fits the longer side into the room between the item and the scene's right or lower border and
// scales the other with it. In a scene 800 wide with the item's left edge at 500 the room is 300,
// so 600 x 400 becomes 300 x 200. A square is measured by its width.
void ink_graphics_abstract_item::resize(QSizeF size)
{
    const int w = int(size.width());
    const int h = int(size.height());
    pixWidth = w;
    pixHeight = h;
    int width = w;
    int height = h;
    if (w < h) {
        const int room = int(sceneHeight - rect.y() - pos().y());
        if (h >= room) {
            height = room;
            width = h != 0 ? w * room / h : w;
        }
    } else {
        const int room = int(sceneWidth - rect.x() - pos().x());
        if (w >= room) {
            width = room;
            height = w != 0 ? h * room / w : h;
        }
    }
    prepareGeometryChange();
    rect = QRectF(int(rect.x()), int(rect.y()), width, height);
}

void ink_graphics_abstract_item::setSceneSize(QSizeF size)
{
    sceneWidth = int(size.width());
    sceneHeight = int(size.height());
}

void ink_graphics_abstract_item::showFullScreen()
{
    if (fullScreen)
        return;
    // A later double click reads this geometry back; the early return above keeps a second call
    // from overwriting it with the full-screen one.
    savedPos = pos();
    savedWidth = int(rect.width());
    savedHeight = int(rect.height());
    setPos(-rect.x(), -rect.y());
    prepareGeometryChange();
    rect.setSize(QSizeF(sceneWidth, sceneHeight));
    fullScreen = true;
    if (scene())
        scene()->update();
    setSelected(false);
}

void ink_graphics_abstract_item::setboundingRect(const QRectF &r)
{
    // Qt must be told before boundingRect() changes, or the scene's index keeps the old area.
    prepareGeometryChange();
    rect = r;
}

bool ink_graphics_abstract_item::needResize(QPointF pos)
{
    return hitZone(rect, pos);
}

void ink_graphics_abstract_item::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const bool onHandle = resizing || (needResize(event->pos()) && isSelected());
    setCursor(onHandle ? zoneCursor() : Qt::ArrowCursor);
    QGraphicsItem::hoverMoveEvent(event);
}

void ink_graphics_abstract_item::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A locked item swallows the press: no resize starts, and nothing beneath it gets the click.
    if (locked) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && needResize(event->pos()))
        resizing = true;
    pressPos = pos();
    QGraphicsItem::mousePressEvent(event);
}

void ink_graphics_abstract_item::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!resizing) {
        QGraphicsItem::mouseMoveEvent(event);
        autoWelt();
        fullScreen = false;
        return;
    }
    const QPointF p = event->pos();
    const qreal x = rect.x(), y = rect.y();
    const qreal w1 = rect.width(), h1 = rect.height();
    // Proportions come from the stored picture size rather than the current rectangle, so errors
    // do not add up from move to move. With 100 x 50 a width of 300 gives height 150; a stored
    // side of 0 leaves the current one.
    auto heightFor = [this, h1](qreal w) { return pixWidth != 0 ? w * pixHeight / pixWidth : h1; };
    auto widthFor = [this, w1](qreal h) { return pixHeight != 0 ? h * pixWidth / pixHeight : w1; };
    qreal width = w1, height = h1;
    QPointF newPos = pos();
    if (atBottomRight) {
        width = p.x() - x;
        height = heightFor(width);
    } else if (atRight) {
        width = p.x();
        height = heightFor(width);
    } else if (atTopRight) {
        width = p.x() - x;
        height = heightFor(width);
        newPos = mapToScene(QPointF(x, y + h1 - height));
    } else if (atBottom) {
        height = p.y();
        width = widthFor(height);
    } else if (atTopLeft) {
        width = int(w1) - p.x();
        height = heightFor(width);
        // The lower right corner is the fixed point: its scene position minus the new size gives
        // the new position.
        newPos = mapToScene(QPointF(x + w1, y + h1)) - QPointF(width, height);
    } else if (atTop) {
        height = int(h1) - p.y();
        width = widthFor(height);
        newPos = QPointF(pos().x(), event->scenePos().y());
    } else if (atLeft) {
        width = int(w1) - p.x();
        height = heightFor(width);
        newPos = QPointF(event->scenePos().x(), pos().y());
    } else if (atBottomLeft) {
        width = int(w1) - p.x();
        height = heightFor(width);
        newPos = mapToScene(QPointF(x + w1 - width, y));
    }
    prepareGeometryChange();
    // Below either minimum the step is refused: the old size, cut to whole units, and the old
    // position remain.
    if (width < minWidth || height < minHeight) {
        rect.setSize(QSizeF(int(w1), int(h1)));
    } else {
        rect.setSize(QSizeF(width, height));
        if (newPos != pos())
            setPos(newPos);
    }
    fullScreen = false;
}

void ink_graphics_abstract_item::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && resizing) {
        resizing = false;
        emit changeSize(id, boundingRect());
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

void ink_graphics_abstract_item::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    if (locked)
        return;
    if (!fullScreen) {
        savedPos = pos();
        savedWidth = int(rect.width());
        savedHeight = int(rect.height());
        setPos(-rect.x(), -rect.y());
        QSizeF size(fullWidth, fullHeight);
        if (fitView) {
            // The size comes from the scene's first view and the top from its vertical scroll
            // value; without a view the size stays fullWidth by fullHeight.
            QGraphicsView *view = scene() ? scene()->views().value(0) : nullptr;
            if (view) {
                setPos(0, view->verticalScrollBar()->value());
                size = QSizeF(view->width(), view->height());
            }
        }
        prepareGeometryChange();
        rect.setSize(size);
        fullScreen = true;
    } else {
        setPos(savedPos);
        prepareGeometryChange();
        rect.setSize(QSizeF(savedWidth, savedHeight));
        fullScreen = false;
    }
    if (scene())
        scene()->update();
    setSelected(false);
}

void ink_graphics_abstract_item::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    event->accept();
}

// One scene unit a key press, still limited by itemChange(); other keys are dropped.
void ink_graphics_abstract_item::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left: setPos(x() - 1, y()); break;
    case Qt::Key_Up: setPos(x(), y() - 1); break;
    case Qt::Key_Right: setPos(x() + 1, y()); break;
    case Qt::Key_Down: setPos(x(), y() + 1); break;
    default: break;
    }
}

// Limits the proposed position so that the size still fits: a 220 x 110 item in a scene of 800 x
// 600 from (0, 0) has room up to (580, 490), so (700, -5) becomes (580, 0). Without a scene there
// is no limit.
QVariant ink_graphics_abstract_item::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene()) {
        const QPointF proposed = value.toPointF();
        const QRectF area = scene()->sceneRect();
        const qreal w = boundingRect().width(), h = boundingRect().height();
        const QRectF room(area.left(), area.top(), area.width() - w, area.height() - h);
        if (!room.contains(proposed)) {
            return QPointF(qBound(area.left(), proposed.x(), area.left() + area.width() - w),
                           qBound(area.top(), proposed.y(), area.top() + area.height() - h));
        }
        return proposed;
    }
    return QGraphicsItem::itemChange(change, value);
}

// Snaps to a border when the gap is 1 to 20 whole units; at 0 the item already touches it, and a
// negative gap means it is beyond. In a scene 800 wide an item 220 wide at x = 565 has 580 - 565 =
// 15 left and moves to 580.
void ink_graphics_abstract_item::autoWelt()
{
    const QPointF p = pos();
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const int left = int(p.x() + x);
    const int top = int(p.y() + y);
    const int right = int((sceneWidth - x - w) - p.x());
    const int bottom = int((sceneHeight - y - h) - p.y());
    auto near = [](int d) { return d >= 1 && d <= 20; };
    const qreal toLeft = -x, toTop = -y;
    const qreal toRight = sceneWidth - x - w, toBottom = sceneHeight - y - h;
    // Corners come first: a single side tested earlier would match too and leave the other axis
    // unsnapped.
    if (near(left) && near(top))
        setPos(toLeft, toTop);
    else if (near(right) && near(bottom))
        setPos(toRight, toBottom);
    else if (near(left) && near(bottom))
        setPos(toLeft, toBottom);
    else if (near(top) && near(right))
        setPos(toRight, toTop);
    else if (near(left))
        setPos(toLeft, p.y());
    else if (near(top))
        setPos(p.x(), toTop);
    else if (near(right))
        setPos(toRight, p.y());
    else if (near(bottom))
        setPos(p.x(), toBottom);
}

void ink_graphics_abstract_item::resetMovePos(int toOrigin)
{
    const QRectF area(0, 0, sceneWidth, sceneHeight);
    const QRectF inScene = mapRectToScene(rect);
    const bool cornerInside = area.contains(mapToScene(rect.topLeft())) || area.contains(mapToScene(rect.topRight()))
                              || area.contains(mapToScene(rect.bottomLeft()))
                              || area.contains(mapToScene(rect.bottomRight()));
    // The overlap test also catches an item larger than the scene, whose corners can all lie
    // outside.
    if (cornerInside || area.intersects(inScene))
        return;
    if (toOrigin != 0)
        setPos(-rect.x(), -rect.y());
    else
        setPos(pressPos);
}

void ink_graphics_abstract_item::onBringToFront()
{
    if (!scene())
        return;
    // Starts at 0 and ends 0.1 above the highest value from 0 up, the item's own included: with 0
    // and 0.3 in the scene the result is 0.4, and calling again gives 0.5.
    qreal z = 0;
    const QList<QGraphicsItem *> all = scene()->items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        if (item->zValue() >= z)
            z = item->zValue() + 0.1;
    }
    setZValue(z);
    if (auto *ink = qobject_cast<ink_graphics_scene *>(scene()))
        ink->noteZValue(z);
}

void ink_graphics_abstract_item::onBringToBack()
{
    if (!scene())
        return;
    qreal z = 0;
    const QList<QGraphicsItem *> all = scene()->items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        if (item->zValue() >= z)
            z = item->zValue() - 0.1;
    }
    setZValue(z);
}

void ink_graphics_abstract_item::onDeleteItem()
{
    if (auto *ink = qobject_cast<ink_graphics_scene *>(scene()))
        ink->removeCustomItem(this);
}

void ink_graphics_abstract_item::onLock()
{
    // The flags stop Qt's own dragging, selecting and focusing; locked stops the press and double
    // click handled in this class.
    setFlag(QGraphicsItem::ItemIsMovable, false);
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
    locked = true;
}

void ink_graphics_abstract_item::onUnlock()
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    locked = false;
}
