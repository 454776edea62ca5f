#pragma once

#include <QGraphicsItem>
#include <QRectF>
#include <QVariant>

// Type numbers of the annotation items (the values of type()). The scene, its
// action maps and its stream tell the items apart by them.
namespace InkItemType {
enum : int {
    Abstract = QGraphicsItem::UserType + 1,
    Text = QGraphicsItem::UserType + 2,
    Pixmap = QGraphicsItem::UserType + 3,
    Pen = QGraphicsItem::UserType + 9,
    Line = QGraphicsItem::UserType + 11,
    Rect = QGraphicsItem::UserType + 12,
    Ellipse = QGraphicsItem::UserType + 13,
    Arrow = QGraphicsItem::UserType + 14,
};
}

// Item data key under which a loading scene hands its own rectangle to an item
// before the item reads its record.
constexpr int InkSceneRectKey = 256;

// Factor that maps a length of a writing scene onto the reading scene. A record
// or action that carries no usable size (0, negative, not a number) is not scaled.
inline double inkScaleFactor(double current, double written)
{
    if (!(written > 0.0) || !(current > 0.0))
        return 1.0;
    return current / written;
}

// The scene rectangle an item was handed for loading (empty when none).
inline QRectF inkLoadRect(const QGraphicsItem *item)
{
    return item->data(InkSceneRectKey).toRectF();
}

// The colour that stands out against the palette's window text: each channel
// flips to 0 above 127 and to 255 otherwise.
inline QColor inkContrastColor(const QColor &c)
{
    return QColor(c.red() > 127 ? 0 : 255, c.green() > 127 ? 0 : 255, c.blue() > 127 ? 0 : 255, 255);
}
