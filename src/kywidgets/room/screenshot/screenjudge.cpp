/*
 * Turns two raw points of a drag into an ordered rectangle with its handle points, and answers hit
 * tests and placement questions from it. The start point is merely stored; setting the end point
 * runs normalise, which derives the corners, the edge middles, the size and the rectangle. Callers
 * therefore set the start first and the end second. The tests read the derived points, so they
 * describe the selection as of the last normalise.
 */
#include "screenjudge.h"

namespace {

const int kTolerance = 3;

// Covers 6 x 6 pixels, from 3 before the corner to 2 after it: a corner at 100 takes 97 to 102.
bool inSquare(QPoint p, QPoint corner)
{
    return p.x() >= corner.x() - 3 && p.x() <= corner.x() + 2 && p.y() >= corner.y() - 3 && p.y() <= corner.y() + 2;
}

} // namespace

ScreenJudge::ScreenJudge() = default;

ScreenJudge::ScreenJudge(int width, int height, QPoint mouse)
    : mousePoint(mouse)
    , screenWidth(width)
    , screenHeight(height)
{
}

void ScreenJudge::setstartPoint(QPoint point)
{
    startPoint = point;
}

void ScreenJudge::setendPoint(QPoint point)
{
    endPoint = point;
    normalise(true);
}

void ScreenJudge::setdragPoint()
{
    // Refreshes the points but keeps the previous width, height and rectangle.
    normalise(false);
}

void ScreenJudge::setdrawWidth()
{
    drawWidth = eastSouthPoint.x() - westNorthPoint.x();
}

void ScreenJudge::setdrawHeight()
{
    drawHeight = eastSouthPoint.y() - westNorthPoint.y();
}

void ScreenJudge::setdrawRect()
{
    // Needs the width and height computed beforehand. From x = 100 to 600 the width is 500 and the
    // rectangle's right() is 599.
    drawRect = QRect(westNorthPoint, QSize(drawWidth, drawHeight));
}

void ScreenJudge::cmpPoint(QPoint &a, QPoint &b)
{
    // Copies are needed because a and b are overwritten while both old values are still in use.
    const QPoint s = a, e = b;
    a = s;
    b = e;
    if (e.x() < s.x()) {
        // A drag from (300, 50) to (100, 200) swaps the x values alone and gives (100, 50) and
        // (300, 200). A drag up and to the left swaps the two points whole.
        if (s.y() < e.y()) {
            a.setX(e.x());
            b.setX(s.x());
        } else {
            a = e;
            b = s;
        }
    } else if (e.y() < s.y()) {
        a.setY(e.y());
        b.setY(s.y());
    }
}

void ScreenJudge::normalise(bool withSizes)
{
    westNorthPoint = startPoint;
    eastSouthPoint = endPoint;
    cmpPoint(westNorthPoint, eastSouthPoint);
    const int l = westNorthPoint.x(), t = westNorthPoint.y();
    const int r = eastSouthPoint.x(), b = eastSouthPoint.y();
    eastPoint = QPoint(r, (t + b) / 2);
    westPoint = QPoint(l, (t + b) / 2);
    southPoint = QPoint((l + r) / 2, b);
    northPoint = QPoint((l + r) / 2, t);
    eastNorthPoint = QPoint(r, t);
    westSouthPoint = QPoint(l, b);
    if (withSizes) {
        setdrawWidth();
        setdrawHeight();
        setdrawRect();
    }
}

bool ScreenJudge::isIndrawArea(QPoint p) const
{
    const int l = westNorthPoint.x(), t = westNorthPoint.y();
    const int r = eastSouthPoint.x(), b = eastSouthPoint.y();
    // Strict comparisons make this the exact complement of the border band: with edges at 100 and
    // 600, columns 104 to 596 are inside. A selection 7 pixels wide or less has no inside.
    return l + kTolerance < p.x() && p.x() < r - kTolerance && t + kTolerance < p.y() && p.y() < b - kTolerance;
}

bool ScreenJudge::isIndragLine(QPoint p) const
{
    const int l = westNorthPoint.x(), t = westNorthPoint.y();
    const int r = eastSouthPoint.x(), b = eastSouthPoint.y();
    const bool inOuter = l - kTolerance <= p.x() && p.x() <= r + kTolerance && t - kTolerance <= p.y()
                         && p.y() <= b + kTolerance;
    const bool onBand = p.x() <= l + kTolerance || p.x() >= r - kTolerance || p.y() <= t + kTolerance
                        || p.y() >= b - kTolerance;
    return inOuter && onBand;
}

int ScreenJudge::getdragJudge(QPoint p) const
{
    if (!isIndragLine(p))
        return NotOnBorder;
    // Corners go first because they also lie on the edge bands. Beyond the squares west wins over
    // north: with the corner at (100, 100), the point (103, 103) counts as West.
    if (inSquare(p, eastNorthPoint))
        return EastNorth;
    if (inSquare(p, eastSouthPoint))
        return EastSouth;
    if (inSquare(p, westNorthPoint))
        return WestNorth;
    if (inSquare(p, westSouthPoint))
        return WestSouth;
    const int l = westNorthPoint.x(), t = westNorthPoint.y();
    const int r = eastSouthPoint.x(), b = eastSouthPoint.y();
    if (p.x() >= l - kTolerance && p.x() <= l + kTolerance)
        return West;
    if (p.y() >= t - kTolerance && p.y() <= t + kTolerance)
        return North;
    if (p.x() >= r - kTolerance && p.x() <= r + kTolerance)
        return East;
    if (p.y() >= b - kTolerance && p.y() <= b + kTolerance)
        return South;
    return NotOnBorder;
}

void ScreenJudge::Move(QPoint delta)
{
    const int l = westNorthPoint.x(), t = westNorthPoint.y();
    const int r = eastSouthPoint.x(), b = eastSouthPoint.y();
    int dx = delta.x(), dy = delta.y();
    int left = l + dx, right = r + dx;
    if (left < 0) {
        left = 0;
        right = r;
    }
    if (right > screenWidth) {
        right = screenWidth;
        left -= dx;
    }
    int top = t + dy, bottom = b + dy;
    if (top < 0) {
        top = 0;
        bottom = b;
    }
    if (bottom > screenHeight) {
        bottom = screenHeight;
        top -= dy;
    }
    // Afterwards the start is the west-north corner, whichever way the selection was first
    // dragged.
    startPoint = QPoint(left, top);
    endPoint = QPoint(right, bottom);
    normalise(true);
}

int ScreenJudge::getzoomJudge() const
{
    const int mx = mousePoint.x(), my = mousePoint.y();
    // The magnifier with its label reaches 139 pixels below the mouse, so 150 leaves room. On a
    // 1920 x 1080 screen the limits are 1770 and 930.
    const int x = screenWidth - 150, y = screenHeight - 150;
    if (mx < x && my < y)
        return 0;
    if (mx < x && my >= y)
        return 1;
    if (mx > x && my > y)
        return 3;
    return 2;
}

int ScreenJudge::getinfoJudge() const
{
    // 1 puts the size label above the selection, 0 inside it; a top at exactly 30 still gives 0.
    return westNorthPoint.y() > 30 ? 1 : 0;
}

int ScreenJudge::getbuttonJudge() const
{
    // On a screen 1080 high a bottom at 1020 still has room, 1021 has not. Code 2 places the bar
    // below, 3 above, and 8 inside at the top when neither side has 60 pixels.
    const bool noRoomBelow = eastSouthPoint.y() + 60 > screenHeight;
    if (westNorthPoint.y() >= 60)
        return noRoomBelow ? 3 : 2;
    return noRoomBelow ? 8 : 2;
}
