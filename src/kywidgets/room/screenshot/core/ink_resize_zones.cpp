/*
 * Finds the resize handle under the pointer and the cursor that fits it. hitZone clears all flags
 * and sets at most one, and zoneCursor reads them, so it reflects the latest hitZone call.
 */
#include "ink_resize_zones.h"

void InkResizeZones::clearZones()
{
    atBottomRight = atRight = atTopRight = atBottom = false;
    atTopLeft = atTop = atLeft = atBottomLeft = false;
}

bool InkResizeZones::hitZone(const QRectF &rect, const QPointF &pos)
{
    clearZones();
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // The zones overlap, so the order decides. Negative sizes reach back from the edge, which
    // QRectF::contains accepts: for a 100 by 50 rectangle at the origin this is x 91 to 100, y 41
    // to 50, an area the right and bottom strips cover too.
    if (QRectF(x + w, y + h, -9, -9).contains(pos))
        atBottomRight = true;
    else if (QRectF(x + w, y + 9, -9, h - 9).contains(pos))
        atRight = true;
    else if (QRectF(x + w, y, -9, 9).contains(pos))
        atTopRight = true;
    else if (QRectF(x + 9, y + h - 9, w - 9, 9).contains(pos))
        atBottom = true;
    else if (QRectF(x, y, 9, 9).contains(pos))
        atTopLeft = true;
    else if (QRectF(x + 9, y, w - 9, 9).contains(pos))
        atTop = true;
    else if (QRectF(x, y + 9, 9, h - 18).contains(pos))
        atLeft = true;
    else if (QRectF(x, y + h - 9, 9, 9).contains(pos))
        atBottomLeft = true;
    else
        return false;
    return true;
}

Qt::CursorShape InkResizeZones::zoneCursor() const
{
    if (atBottomRight || atTopLeft)
        return Qt::SizeFDiagCursor;
    if (atTopRight || atBottomLeft)
        return Qt::SizeBDiagCursor;
    if (atRight || atLeft)
        return Qt::SizeHorCursor;
    if (atBottom || atTop)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}
