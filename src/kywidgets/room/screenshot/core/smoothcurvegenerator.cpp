/*
 * Builds smooth painter paths through a list of points in two ways. The first class places control
 * points from each neighbouring pair alone; the second solves a linear system over all points,
 * once for x and once for y, and then derives the second control points from the first ones.
 */
#include "smoothcurvegenerator.h"

#include <vector>

QPainterPath SmoothCurveGenerator1::generateSmoothCurve(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.at(0));
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QPointF sp = points.at(i);
        const QPointF ep = points.at(i + 1);
        // From (0,0) to (10,20) the control points are (5,0) and (5,20), so the curve leaves and
        // arrives horizontally.
        const qreal midX = (sp.x() + ep.x()) * 0.5;
        path.cubicTo(QPointF(midX, sp.y()), QPointF(midX, ep.y()), ep);
    }
    return path;
}

QPainterPath SmoothCurveGenerator2::generateSmoothCurve(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.size() < 2)
        return path;
    QList<QPointF> first, second;
    calculateControlPoints(points, &first, &second);
    path.moveTo(points.at(0));
    for (int i = 0; i < first.size(); ++i)
        path.cubicTo(first.at(i), second.at(i), points.at(i + 1));
    return path;
}

void SmoothCurveGenerator2::calculateControlPoints(const QList<QPointF> &knots, QList<QPointF> *firstControlPoints,
                                                   QList<QPointF> *secondControlPoints)
{
    const int n = knots.size() - 1;
    if (n < 1)
        return;
    // The results are written from index 0, so both lists should be empty on entry.
    for (int i = 0; i < n; ++i) {
        firstControlPoints->append(QPointF());
        secondControlPoints->append(QPointF());
    }
    // Two knots give a straight segment: for 0 and 3 the control points are 1 and 2.
    if (n == 1) {
        (*firstControlPoints)[0] = (2 * knots[0] + knots[1]) / 3;
        (*secondControlPoints)[0] = 2 * (*firstControlPoints)[0] - knots[0];
        return;
    }
    std::vector<double> rhs(size_t(n), 0.0);
    double *xs = nullptr;
    double *ys = nullptr;
    for (int axis = 0; axis < 2; ++axis) {
        auto c = [axis, &knots](int i) { return axis == 0 ? knots[i].x() : knots[i].y(); };
        rhs[0] = c(0) + 2 * c(1);
        for (int i = 1; i < n - 1; ++i)
            rhs[size_t(i)] = 4 * c(i) + 2 * c(i + 1);
        rhs[size_t(n - 1)] = (8 * c(n - 1) + c(n)) / 2.0;
        // The conditional yields the pointer variable itself, so the callee's allocation lands in
        // xs or ys.
        calculateFirstControlPoints(axis == 0 ? xs : ys, rhs.data(), n);
    }
    for (int i = 0; i < n; ++i) {
        (*firstControlPoints)[i] = QPointF(xs[i], ys[i]);
        if (i < n - 1)
            (*secondControlPoints)[i] = QPointF(2 * knots[i + 1].x() - xs[i + 1], 2 * knots[i + 1].y() - ys[i + 1]);
        else
            (*secondControlPoints)[i] = QPointF((knots[n].x() + xs[n - 1]) / 2, (knots[n].y() + ys[n - 1]) / 2);
    }
    delete[] xs;
    delete[] ys;
}

void SmoothCurveGenerator2::calculateFirstControlPoints(double *&result, const double *rhs, int n)
{
    result = new double[size_t(n)];
    std::vector<double> tmp(size_t(n), 0.0);
    // Forward elimination for a matrix with 1 beside the diagonal and 2, 4, ..., 4, 3.5 on it.
    // Knots 0, 3, 6 give the right side 6, 15 and, after back substitution, the first control
    // points 1 and 4.
    double b = 2.0;
    result[0] = rhs[0] / b;
    for (int i = 1; i < n; ++i) {
        tmp[size_t(i)] = 1 / b;
        b = (i < n - 1 ? 4.0 : 3.5) - tmp[size_t(i)];
        result[i] = (rhs[i] - result[i - 1]) / b;
    }
    for (int i = 1; i < n; ++i)
        result[n - i - 1] -= tmp[size_t(n - i)] * result[n - i];
}
