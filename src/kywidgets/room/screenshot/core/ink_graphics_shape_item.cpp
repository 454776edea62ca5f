/*
 * Shows rectangles, ellipses and arrows as items whose geometry is one member, rect, in item
 * coordinates, and lets the user resize them with the mouse. A left press on a resize zone sets
 * resizing, the moves that follow recompute size and position for the zone held, and the release
 * emits changeSize. Since boundingRect() returns rect, prepareGeometryChange() comes before every
 * change to it. Subclasses draw their figure and then call the base paint for the selection frame.
 * The stream operators save an item with its scene's size and rescale it on loading.
 */
#include "ink_graphics_shape_item.h"

#include <QCursor>
#include "ink_stream_guard.h"

#include <QDataStream>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

#include <cmath>

ink_graphics_shape_item::ink_graphics_shape_item(QObject *parent)
    : QObject(parent)
    , QGraphicsPathItem(nullptr)
{
    setFlag(QGraphicsItem::ItemIsMovable);
    setFlag(QGraphicsItem::ItemIsSelectable);
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

// Uses only the distance between the points, so their order does not matter and the item's
// position stays as it was. The whole-number width and height are kept as the proportions for
// later resizing.
void ink_graphics_shape_item::setLine(const QPointF &p1, const QPointF &p2)
{
    prepareGeometryChange();
    rect = QRectF(0, 0, qAbs(p1.x() - p2.x()), qAbs(p1.y() - p2.y()));
    ratioWidth = int(rect.width());
    ratioHeight = int(rect.height());
}

QRectF ink_graphics_shape_item::boundingRect() const
{
    return rect;
}

void ink_graphics_shape_item::setboundingRect(const QRectF &r)
{
    prepareGeometryChange();
    rect = r;
    ratioWidth = int(r.width());
    ratioHeight = int(r.height());
}

void ink_graphics_shape_item::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(boundingRect());
    }
}

// Makes the whole area clickable, not just the outline, with a margin for the pen. A 100x50 rect
// at 0,0 with pen width 4 gives -2,-2 with size 106x56, which is 2 extra at the left and top and 4
// at the right and bottom.
QPainterPath ink_graphics_shape_item::shape() const
{
    const int pw = pen().width();
    QPainterPath path;
    path.addRect(rect.x() - pw / 2, rect.y() - pw / 2, rect.width() + pw / 2 + pw, rect.height() + pw / 2 + pw);
    return path;
}

// Returns true and changes nothing if both sides already reach the minimum; otherwise takes the
// given size and returns false.
bool ink_graphics_shape_item::changeItemSize(int w, int h)
{
    if (rect.width() >= minWidth && rect.height() >= minHeight)
        return true;
    prepareGeometryChange();
    rect.setSize(QSizeF(w, h));
    return false;
}

bool ink_graphics_shape_item::needResize(QPointF pos)
{
    return hitZone(rect, pos);
}

void ink_graphics_shape_item::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (resizable) {
        // resizing is tested first, so the zone is not worked out again while a drag is under way.
        const bool onHandle = resizing || (needResize(event->pos()) && isSelected());
        setCursor(onHandle ? zoneCursor() : Qt::ArrowCursor);
    }
    QGraphicsPathItem::hoverMoveEvent(event);
}

void ink_graphics_shape_item::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && needResize(event->pos()))
        resizing = true;
    QGraphicsPathItem::mousePressEvent(event);
}

// Resizes in proportion to ratioWidth and ratioHeight: at 200x100, dragging the right edge to 300
// gives a height of 300*100/200 = 150. If the divisor is 0, the other side keeps its current
// length. Pointer positions outside the scene rectangle are ignored.
void ink_graphics_shape_item::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!resizable || !resizing) {
        QGraphicsPathItem::mouseMoveEvent(event);
        return;
    }
    if (scene() && !scene()->sceneRect().contains(event->scenePos()))
        return;
    const QPointF p = event->pos();
    const qreal x = rect.x(), y = rect.y();
    const qreal w1 = rect.width(), h1 = rect.height();
    auto heightFor = [this, h1](qreal w) { return ratioWidth != 0 ? w * ratioHeight / ratioWidth : h1; };
    auto widthFor = [this, w1](qreal h) { return ratioHeight != 0 ? h * ratioWidth / ratioHeight : w1; };
    qreal width = w1, height = h1;
    bool movesPos = false;
    QPointF newPos = pos();
    if (atBottomRight) {
        width = p.x() - x;
        height = heightFor(width);
    } else if (atRight) {
        width = p.x();
        height = heightFor(width);
    } else if (atBottom) {
        height = p.y();
        width = widthFor(height);
    } else if (atTopRight) {
        width = p.x() - x;
        height = heightFor(width);
        newPos = mapToScene(QPointF(x, y + h1 - height));
        movesPos = true;
    } else if (atTopLeft) {
        width = int(w1) - p.x();
        height = heightFor(width);
        // Keeps the bottom right corner in place. For a 200x100 item at 100,100 with the pointer
        // at local x -20, the size becomes 220x110 and the position 300-220, 200-110, that is
        // 80,90.
        newPos = mapToScene(QPointF(x + w1, y + h1)) - QPointF(width, height);
        movesPos = true;
    } else if (atTop) {
        height = int(h1) - p.y();
        width = widthFor(height);
        newPos = QPointF(scenePos().x(), event->scenePos().y());
        movesPos = true;
    } else if (atLeft) {
        width = int(w1) - p.x();
        height = heightFor(width);
        newPos = QPointF(event->scenePos().x(), scenePos().y());
        movesPos = true;
    } else if (atBottomLeft) {
        width = int(w1) - p.x();
        height = heightFor(width);
        newPos = mapToScene(QPointF(x + w1 - width, y));
        movesPos = true;
    }
    prepareGeometryChange();
    // Leaves before setPos, so a drag below the minimum does not push the item along; the size
    // falls back to the current one in whole numbers.
    if (width < minWidth || height < minHeight) {
        rect.setSize(QSizeF(int(w1), int(h1)));
        return;
    }
    if (movesPos)
        setPos(newPos);
    rect.setSize(QSizeF(width, height));
}

void ink_graphics_shape_item::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && resizing) {
        resizing = false;
        emit changeSize(id, boundingRect());
    }
    QGraphicsPathItem::mouseReleaseEvent(event);
}

// Keeps the item inside the scene rectangle. In an 800x600 scene at 0,0, a 100x50 item asked to go
// to 750,-20 ends up at 700,0. Without a scene no limit applies, so an item being loaded keeps the
// position it is given.
QVariant ink_graphics_shape_item::itemChange(GraphicsItemChange change, const QVariant &value)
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
    return QGraphicsPathItem::itemChange(change, value);
}

void ink_graphics_rect_item::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->setPen(pen());
    painter->drawRect(rect);
    ink_graphics_shape_item::paint(painter, option, widget);
}

void ink_graphics_ellipse_item::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->setPen(pen());
    painter->drawEllipse(rect);
    ink_graphics_shape_item::paint(painter, option, widget);
}

// Computes the head (end, a, b) and the two points c and d on its base where the shaft joins. From
// 0,0 to 100,0 this gives a 85,7, b 85,-7, c 85,2 and d 85,-2. With equal points atan2 gives 0, so
// the arrow points right.
ARROW_POINTS ink_graphics_arrow_item::arrowPoints(const QPointF &start, const QPointF &end)
{
    const double theta = std::atan2(end.y() - start.y(), end.x() - start.x());
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double inward = std::trunc(15 * s / 3);
    const double inwardY = std::trunc(15 * c / 3);
    ARROW_POINTS p;
    p.a = QPointF(end.x() + std::trunc(-15 * c - 7.5 * s), end.y() + std::trunc(7.5 * c - 15 * s));
    p.b = QPointF(end.x() + std::trunc(7.5 * s - 15 * c), end.y() - std::trunc(7.5 * c + 15 * s));
    p.c = QPointF(p.a.x() + inward, p.a.y() - inwardY);
    p.d = QPointF(end.x() + std::trunc(7.5 * s - 15 * c - inward), p.b.y() + inwardY);
    return p;
}

void ink_graphics_arrow_item::getArrowPoints(const QPointF &start, const QPointF &end, ARROW_POINTS &points)
{
    points = arrowPoints(start, end);
}

void ink_graphics_arrow_item::drawArrow(const QPointF &start, const QPointF &end, QPainter *painter)
{
    const ARROW_POINTS p = arrowPoints(start, end);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(QBrush(painter->pen().color(), Qt::SolidPattern));
    const QPointF head[3] = {end, p.a, p.b};
    painter->drawPolygon(head, 3);
    // The shaft is a triangle too, growing from a tip at the start to its full width at the head.
    const QPointF shaft[3] = {start, p.c, p.d};
    painter->drawPolygon(shaft, 3);
}

void ink_graphics_arrow_item::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // Restored before the base paint, so the fill and antialiasing set by drawArrow do not carry
    // over to the selection frame.
    painter->save();
    painter->setPen(pen());
    drawArrow(startPoint, endPoint, painter);
    painter->restore();
    ink_graphics_shape_item::paint(painter, option, widget);
}

void ink_graphics_arrow_item::setLine(const QPointF &start, const QPointF &end)
{
    const ARROW_POINTS p = arrowPoints(start, end);
    QPainterPath path;
    path.addPolygon(QPolygonF({end, p.a, p.b}));
    path.addPolygon(QPolygonF({start, p.c, p.d}));
    // The bounding rectangle moves with the points: the scene's index must know.
    prepareGeometryChange();
    startPoint = start;
    endPoint = end;
    rect = path.boundingRect();
}

// The fields must stay in the order operator>> reads them. An item without a scene writes an empty
// rectangle as its scene size.
QDataStream &operator<<(QDataStream &out, const ink_graphics_shape_item &item)
{
    out << item.id << item.scenePos() << item.boundingRect() << item.pen()
        << (item.scene() ? item.scene()->sceneRect() : QRectF());
    return out;
}

QDataStream &operator>>(QDataStream &in, ink_graphics_shape_item &item)
{
    QString id;
    QPointF pos;
    QRectF bounds, written;
    QPen pen;
    in >> id >> pos >> bounds;
    if (InkStreamGuard::canReadPen(in))
        in >> pen;
    in >> written;
    // Everything is read into locals first, so a damaged record leaves the item as it was.
    if (in.status() != QDataStream::Ok)
        return in;
    const QRectF current = inkLoadRect(&item);
    // Saved in a scene 800 wide and loaded into one 1600 wide, x 100 becomes 200 and width 50
    // becomes 100. The pen keeps its saved width.
    const double sx = inkScaleFactor(current.width(), written.width());
    const double sy = inkScaleFactor(current.height(), written.height());
    item.id = id;
    item.setPos(pos.x() * sx, pos.y() * sy);
    item.setPen(pen);
    item.setboundingRect(QRectF(bounds.x() * sx, bounds.y() * sy, bounds.width() * sx, bounds.height() * sy));
    return in;
}
