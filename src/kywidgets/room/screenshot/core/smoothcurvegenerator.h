#pragma once

#include "kywidgets_export.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>

// Cubic segments between neighbouring points, with horizontal tangents.
class KYWIDGETS_EXPORT SmoothCurveGenerator1
{
public:
    static QPainterPath generateSmoothCurve(const QList<QPointF> &points);
};

// A Bezier spline through all points with continuous first and second derivatives.
class KYWIDGETS_EXPORT SmoothCurveGenerator2
{
public:
    static QPainterPath generateSmoothCurve(const QList<QPointF> &points);
    static void calculateControlPoints(const QList<QPointF> &knots, QList<QPointF> *firstControlPoints,
                                       QList<QPointF> *secondControlPoints);
    // Solves the tridiagonal system of the first control points; allocates result
    // (n values), which the caller frees with delete[].
    static void calculateFirstControlPoints(double *&result, const double *rhs, int n);
};
