#pragma once

#include <QPointF>
#include <QRectF>
#include <Qt>

#include "kywidgets_export.h"

// The eight 9-pixel resize handles along an item's rectangle, and which one the
// pointer is on. Shared by the picture item and the shape items.
struct KYWIDGETS_EXPORT InkResizeZones
{
    // Marks the handle under pos (the first that matches, in a fixed order); false
    // when pos is on none.
    bool hitZone(const QRectF &rect, const QPointF &pos);
    void clearZones();
    Qt::CursorShape zoneCursor() const;

    bool atBottomRight = false;
    bool atRight = false;
    bool atTopRight = false;
    bool atBottom = false;
    bool atTopLeft = false;
    bool atTop = false;
    bool atLeft = false;
    bool atBottomLeft = false;
};
