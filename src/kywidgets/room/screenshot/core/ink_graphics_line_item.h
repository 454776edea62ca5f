/*
 * Declares the item that the scene creates for its line tool: a QGraphicsLineItem that also
 * carries a string id and has operators for writing it to and reading it from a QDataStream.
 */
#pragma once

#include "kywidgets_export.h"
#include "ink_graphics_types.h"

#include <QGraphicsLineItem>

class QDataStream;

// A straight line of the annotation scene.
class KYWIDGETS_EXPORT ink_graphics_line_item : public QGraphicsLineItem
{
public:
    // The scene switches on type() and then uses static_cast, so this value must belong to this
    // class alone.
    enum { Type = InkItemType::Line };

    explicit ink_graphics_line_item(QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    QPainterPath shape() const override;

    QString getId() const { return id; }
    void setId(const QString &value) { id = value; }

    friend KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_line_item &item);
    friend KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_line_item &item);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    // Starts empty; the scene fills it with a new UUID string when a line drag begins.
    QString id;
};

KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_line_item &item);
KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_line_item &item);
