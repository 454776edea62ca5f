/*
 * Implements a text label that is edited in place and can be saved and loaded. A double click
 * turns editing on, and losing focus turns it off and tells listeners. The stream operators share
 * one fixed field order, and loading rescales the position from the writing scene's size to the
 * reading scene's.
 */
#include "ink_graphics_text_item.h"

#include "ink_stream_guard.h"

#include <QDataStream>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>

ink_graphics_text_item::ink_graphics_text_item(QGraphicsItem *parent)
    : QGraphicsTextItem(parent)
{
    qRegisterMetaType<QGraphicsItem *>("QGraphicsItem*");
    setFlag(QGraphicsItem::ItemIsMovable);
    setFlag(QGraphicsItem::ItemIsSelectable);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void ink_graphics_text_item::focusOutEvent(QFocusEvent *event)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    QGraphicsTextItem::focusOutEvent(event);
    // Sent last, so receivers find the item already back in its display state.
    emit lostFocus(this);
}

void ink_graphics_text_item::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (textInteractionFlags() == Qt::NoTextInteraction)
        setTextInteractionFlags(Qt::TextEditorInteraction);
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void ink_graphics_text_item::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // Accepting without calling the base keeps the editor's standard menu from opening.
    event->accept();
}

QDataStream &operator<<(QDataStream &out, const ink_graphics_text_item &item)
{
    // An item without a scene writes an empty rectangle, which the reader takes as a scale factor
    // of 1.
    out << (item.scene() ? item.scene()->sceneRect() : QRectF());
    out << item.id << item.pos() << item.font() << item.defaultTextColor() << item.zValue() << item.toPlainText();
    return out;
}

QDataStream &operator>>(QDataStream &in, ink_graphics_text_item &item)
{
    QRectF written;
    QString id, text;
    QPointF pos;
    QFont font;
    QColor color;
    double z = 0;
    in >> written >> id >> pos;
    if (InkStreamGuard::canReadFont(in))
        in >> font;
    in >> color >> z;
    if (InkStreamGuard::canReadText(in))
        in >> text;
    // Everything is read into locals first, so a damaged record leaves the item untouched. A
    // refused font or text also ends here, because the guard sets the status.
    if (in.status() != QDataStream::Ok)
        return in;
    const QRectF current = inkLoadRect(&item);
    item.id = id;
    // Written 800 wide and loaded into 1600, x 100 becomes 200. The font size is not scaled.
    item.setPos(pos.x() * inkScaleFactor(current.width(), written.width()),
                pos.y() * inkScaleFactor(current.height(), written.height()));
    item.setFont(font);
    item.setDefaultTextColor(color);
    item.setZValue(z);
    item.setPlainText(text);
    return in;
}
