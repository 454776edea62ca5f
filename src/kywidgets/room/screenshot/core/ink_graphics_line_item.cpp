/*
 * Draws an annotation line, keeps it inside the scene rectangle when it moves, and writes it to
 * and reads it from a data stream. Both stream operators use the same field order, and the scene
 * rectangle saved with a line lets the reader fit it to a scene of another size.
 */
#include "ink_graphics_line_item.h"

#include "ink_stream_guard.h"

#include <QDataStream>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

ink_graphics_line_item::ink_graphics_line_item(QGraphicsItem *parent)
    : QGraphicsLineItem(parent)
{
    setFlag(QGraphicsItem::ItemIsMovable);
    setFlag(QGraphicsItem::ItemIsSelectable);
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
}

void ink_graphics_line_item::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (option->state & QStyle::State_Selected) {
        painter->save();
        painter->setPen(QPen(inkContrastColor(option->palette.windowText().color()), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(boundingRect());
        painter->restore();
    }
    QGraphicsLineItem::paint(painter, option, widget);
}

QPainterPath ink_graphics_line_item::shape() const
{
    // The hit area is an upright box over the line's extent, not the thin stroke: a line from (0,
    // 0) to (100, 50) with pen width 4 gives a box from (-2, -2) measuring 106 x 56.
    const float pw = float(pen().width());
    const QLineF l = line();
    QPainterPath path;
    path.addRect(-pw / 2, -pw / 2, qAbs(l.x1() - l.x2()) + 1.5 * pw, qAbs(l.y1() - l.y2()) + 1.5 * pw);
    return path;
}

QVariant ink_graphics_line_item::itemChange(GraphicsItemChange change, const QVariant &value)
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
    return QGraphicsLineItem::itemChange(change, value);
}

QDataStream &operator<<(QDataStream &out, const ink_graphics_line_item &item)
{
    out << item.id << item.scenePos() << item.line() << item.pen()
        << (item.scene() ? item.scene()->sceneRect() : QRectF());
    return out;
}

QDataStream &operator>>(QDataStream &in, ink_graphics_line_item &item)
{
    // Read into locals first, so that a broken stream leaves the item as it was.
    QString id;
    QPointF pos;
    QLineF line;
    QPen pen;
    QRectF written;
    in >> id >> pos >> line;
    if (InkStreamGuard::canReadPen(in))
        in >> pen;
    in >> written;
    if (in.status() != QDataStream::Ok)
        return in;
    const QRectF current = inkLoadRect(&item);
    const double sx = inkScaleFactor(current.width(), written.width());
    const double sy = inkScaleFactor(current.height(), written.height());
    item.id = id;
    // Position and end points are scaled per axis, the pen width is not: with sx = 2 and sy = 1 an
    // end point (100, 50) becomes (200, 50).
    item.setPos(pos.x() * sx, pos.y() * sy);
    item.setPen(pen);
    item.setLine(line.x1() * sx, line.y1() * sy, line.x2() * sx, line.y2() * sy);
    return in;
}
