/*
 * Declares the stroke item that the scene extends while the pen is down. The path and pen live in
 * QGraphicsPathItem; this class adds an id, its own hit shape and painting, and stream operators.
 */
#pragma once

#include "kywidgets_export.h"
#include "ink_graphics_types.h"

#include <QGraphicsPathItem>

class QDataStream;

// A free-hand stroke: a painter path drawn with a pen.
class KYWIDGETS_EXPORT ink_graphics_pen_item : public QGraphicsPathItem
{
public:
    // Scene code chooses its static_cast by this value, and the eraser looks for it to tell
    // strokes from other items.
    enum { Type = InkItemType::Pen };

    explicit ink_graphics_pen_item(QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    QString getId() const { return id; }
    void setId(const QString &value) { id = value; }

    friend KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_pen_item &item);
    friend KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_pen_item &item);

private:
    // Empty until setId or a completed stream read sets it.
    QString id;
};

KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_pen_item &item);
KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_pen_item &item);
