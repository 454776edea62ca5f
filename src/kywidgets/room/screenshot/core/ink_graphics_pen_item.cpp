/*
 * Draws a free-hand stroke, defines where it can be hit, and saves and restores it. The two stream
 * operators are a pair: the order of fields in one must match the other. The scene rectangle goes
 * first so that a reader with another scene size can scale the stroke.
 */
#include "ink_graphics_pen_item.h"

#include "ink_stream_guard.h"

#include <QDataStream>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

ink_graphics_pen_item::ink_graphics_pen_item(QGraphicsItem *parent)
    : QGraphicsPathItem(parent)
{
    setFlag(QGraphicsItem::ItemIsMovable);
    setFlag(QGraphicsItem::ItemIsSelectable);
}

QPainterPath ink_graphics_pen_item::shape() const
{
    // The hit area is the box of the path plus a margin, so a press inside an open loop hits the
    // stroke too. A pen of width 2 and a path box of 100 by 50 at (0, 0) give 112 by 62 at (-4,
    // -4).
    const int pw = pen().width();
    const QRectF r = path().boundingRect();
    QPainterPath hit;
    hit.addRect(r.x() - 2 * pw, r.y() - 2 * pw, r.width() + 6 * pw, r.height() + 6 * pw);
    return hit;
}

void ink_graphics_pen_item::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(inkContrastColor(option->palette.windowText().color()), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(boundingRect());
    }
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path());
}

QDataStream &operator<<(QDataStream &out, const ink_graphics_pen_item &item)
{
    out << (item.scene() ? item.scene()->sceneRect() : QRectF());
    out << item.id << item.pos() << item.pen() << item.path() << item.zValue();
    return out;
}

QDataStream &operator>>(QDataStream &in, ink_graphics_pen_item &item)
{
    QRectF written;
    QString id;
    QPointF pos;
    QPen pen;
    QPainterPath path;
    double z = 0;
    in >> written >> id >> pos;
    if (InkStreamGuard::canReadPen(in))
        in >> pen;
    if (InkStreamGuard::canReadPath(in))
        in >> path;
    in >> z;
    // The fields were read into locals, so a failed read leaves the item as it was.
    if (in.status() != QDataStream::Ok)
        return in;
    item.id = id;
    item.setPos(pos);
    item.setPen(pen);
    item.setPath(path);
    item.setZValue(z);
    item.setScale(inkScaleFactor(inkLoadRect(&item).width(), written.width()));
    return in;
}
