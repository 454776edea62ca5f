#pragma once

#include "kywidgets_export.h"

#include <QPoint>
#include <QRect>

// Geometry of the screenshot selection: the normalised rectangle of a drag with
// its eight handle points, hit tests, moving inside the screen and the placement
// of the magnifier, the size label and the annotation bar. The selection runs from
// the west-north point up to the east-south point, that point's own column and row
// left out: a drag of 500 x 400 pixels chooses 500 x 400 pixels, as its size label
// says, and a click without a drag chooses none.
class KYWIDGETS_EXPORT ScreenJudge
{
public:
    // Drag codes of getdragJudge.
    enum DragCode { East = 0, West = 1, South = 2, North = 3, EastSouth = 4, EastNorth = 5, WestSouth = 6,
                    WestNorth = 7, NotOnBorder = 10 };

    ScreenJudge();
    ScreenJudge(int width, int height, QPoint mousePoint);

    void setstartPoint(QPoint point);
    void setendPoint(QPoint point);
    void setdragPoint();
    void setdrawWidth();
    void setdrawHeight();
    void setdrawRect();

    int getdrawWidth() const { return drawWidth; }
    int getdrawHeight() const { return drawHeight; }
    QRect getdrawRect() const { return drawRect; }
    QPoint getEastPoint() const { return eastPoint; }
    QPoint getWestPoint() const { return westPoint; }
    QPoint getSouthPoint() const { return southPoint; }
    QPoint getNorthPoint() const { return northPoint; }
    QPoint getEastSouthPoint() const { return eastSouthPoint; }
    QPoint getEastNorthPoint() const { return eastNorthPoint; }
    QPoint getWestSouthPoint() const { return westSouthPoint; }
    QPoint getWestNorthPoint() const { return westNorthPoint; }

    void setMousePoint(QPoint point) { mousePoint = point; }
    QPoint getMousePoint() const { return mousePoint; }

    bool isIndrawArea(QPoint p) const;
    bool isIndragLine(QPoint p) const;
    int getdragJudge(QPoint p) const;
    void cmpPoint(QPoint &a, QPoint &b);
    void Move(QPoint delta);

    int getzoomJudge() const;
    int getinfoJudge() const;
    int getbuttonJudge() const;

private:
    void normalise(bool withSizes);

    QPoint startPoint;
    QPoint endPoint;
    QPoint mousePoint;
    QRect drawRect;
    QPoint westNorthPoint;
    QPoint northPoint;
    QPoint eastNorthPoint;
    QPoint westPoint;
    QPoint eastPoint;
    QPoint westSouthPoint;
    QPoint southPoint;
    QPoint eastSouthPoint;
    int screenWidth = 0;
    int screenHeight = 0;
    int drawWidth = 0;
    int drawHeight = 0;
};
