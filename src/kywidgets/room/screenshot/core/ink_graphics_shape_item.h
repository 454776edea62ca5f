/*
 * Declares rectangle, ellipse and arrow annotations as graphics items on one abstract base that
 * holds the geometry, an id, size limits and the pointer handling. Mouse and hover events arrive
 * at the base, which inherits the handle flags of InkResizeZones, while each subclass supplies its
 * own painting and type number. One pair of stream operators works on a base reference and so
 * accepts all three shapes. The arrow adds its end points and a static geometry helper that other
 * drawing code can call without an item.
 */
#pragma once

#include "kywidgets_export.h"
#include "ink_graphics_types.h"
#include "ink_resize_zones.h"

#include <QGraphicsPathItem>
#include <QObject>

class QDataStream;

// Base of the outline items described by a bounding rectangle and a pen, with the
// same eight resize zones as the pictures.
class KYWIDGETS_EXPORT ink_graphics_shape_item : public QObject, public QGraphicsPathItem, protected InkResizeZones
{
    Q_OBJECT

public:
    explicit ink_graphics_shape_item(QObject *parent = nullptr);

    virtual void setLine(const QPointF &p1, const QPointF &p2);
    QRectF boundingRect() const override;
    // QGraphicsItem requires prepareGeometryChange() before the value of boundingRect() changes;
    // an override of this setter has to keep to that, or the scene's index goes stale.
    virtual void setboundingRect(const QRectF &r);
    // Pure again, so the base cannot be instantiated and a concrete shape must supply its number.
    int type() const override = 0;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    QPainterPath shape() const override;

    bool changeItemSize(int w, int h);
    bool needResize(QPointF pos);

    QString getId() const { return id; }
    void setId(const QString &value) { id = value; }
    bool isResizable() const { return resizable; }
    void setResizable(bool on) { resizable = on; }

    friend KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_shape_item &item);
    friend KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_shape_item &item);

signals:
    void changeSize(QString id, QRectF rect);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;


    QRectF rect = QRectF(0, 0, 0, 0);
    QString id;
    bool resizable = true;
    bool resizing = false;
    int ratioWidth = 0;
    int ratioHeight = 0;
    int minWidth = 10;
    int minHeight = 10;
};

class KYWIDGETS_EXPORT ink_graphics_rect_item : public ink_graphics_shape_item
{
    Q_OBJECT

public:
    // qgraphicsitem_cast compares this constant with type(), so the two must agree; here both are
    // UserType + 12, that is 65548.
    enum { Type = InkItemType::Rect };
    using ink_graphics_shape_item::ink_graphics_shape_item;
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

class KYWIDGETS_EXPORT ink_graphics_ellipse_item : public ink_graphics_shape_item
{
    Q_OBJECT

public:
    enum { Type = InkItemType::Ellipse };
    using ink_graphics_shape_item::ink_graphics_shape_item;
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

// The two wing tips of the head (A, B) and the two base points of the shaft (C, D).
struct ARROW_POINTS
{
    // ScrawlImg joins a and b with the end point, and c and d with the start point, into two
    // triangles.
    QPointF a;
    QPointF b;
    QPointF c;
    QPointF d;
};

// A filled arrow from a start to an end point.
class KYWIDGETS_EXPORT ink_graphics_arrow_item : public ink_graphics_shape_item
{
    Q_OBJECT

public:
    enum { Type = InkItemType::Arrow };
    using ink_graphics_shape_item::ink_graphics_shape_item;
    int type() const override { return Type; }
    void setLine(const QPointF &start, const QPointF &end) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void drawArrow(const QPointF &start, const QPointF &end, QPainter *painter);
    void getArrowPoints(const QPointF &start, const QPointF &end, ARROW_POINTS &points);
    QPointF getStartPoint() const { return startPoint; }
    QPointF getEndPoint() const { return endPoint; }

    // The arrow's four construction points for a start and an end point.
    static ARROW_POINTS arrowPoints(const QPointF &start, const QPointF &end);

private:
    // Kept beside the rectangle because that loses the direction: (0,0) to (10,10) and the reverse
    // span the same rectangle but point opposite ways.
    QPointF startPoint = QPointF(0, 0);
    QPointF endPoint = QPointF(0, 0);
};

KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_shape_item &item);
KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_shape_item &item);
