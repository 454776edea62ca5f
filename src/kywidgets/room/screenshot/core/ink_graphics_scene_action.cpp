// The draw-action maps: building them from the scene's state and replaying
// received ones, scaled from the sender's scene size to this one.
#include "ink_graphics_scene.h"
#include "ink_graphics_line_item.h"
#include "ink_graphics_pen_item.h"
#include "ink_graphics_pixmap_item.h"
#include "ink_graphics_shape_item.h"
#include "ink_graphics_text_item.h"
#include "smoothcurvegenerator.h"

namespace {

// The builders and the replay code share these keys. "width" and "height" in the outer map are the
// sender's scene size and in an entry the item's size, while "width" inside typedata is the pen
// width.
const QString kType = QStringLiteral("type");
const QString kId = QStringLiteral("id");
const QString kPage = QStringLiteral("page");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kData = QStringLiteral("data");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kPos = QStringLiteral("pos");
const QString kItemId = QStringLiteral("itemid");
const QString kColor = QStringLiteral("color");
const QString kPenWidth = QStringLiteral("penWidth");

QColor colorByName(const QVariant &v)
{
    return QColor(v.toString());
}

// Takes a stored QColor, or anything QVariant can turn into one, and gives an invalid colour
// otherwise. Text entries carry the QColor itself, so this is used for them instead of
// colorByName.
QColor colorValue(const QVariant &v)
{
    return v.canConvert<QColor>() ? v.value<QColor>() : QColor();
}

// value(0) on an empty list gives an empty map instead of reading out of range. Callers still test
// for an empty list first, because an empty map would pass for an item at 0,0 without an id.
QVariantMap firstEntry(const QVariantMap &m)
{
    return m.value(kData).toList().value(0).toMap();
}

// Each axis has its own factor. With a sender 800x600 and a scene 1600x600, sx is 2 and sy is 1,
// so an entry at 100,50 lands on 200,50. A missing coordinate counts as 0.
QPointF scaledPoint(const QVariantMap &entry, double sx, double sy)
{
    return QPointF(entry.value(kX).toDouble() * sx, entry.value(kY).toDouble() * sy);
}

} // namespace

// Builds the part common to the outgoing actions. The size is what lets the receiver work out its
// scale, so every action carrying positions needs withSize set; clear and delete carry none and
// leave it out.
QVariantMap ink_graphics_scene::actionBase(int type, bool withSize) const
{
    QVariantMap m;
    m.insert(kType, type);
    m.insert(kId, m_id);
    m.insert(kPage, 20);
    if (withSize) {
        m.insert(kWidth, sceneRect().width());
        m.insert(kHeight, sceneRect().height());
    }
    return m;
}

void ink_graphics_scene::storeAction(QVariantMap m)
{
    m_points.append(m);
}

// Begins a stroke's entries. Only this one carries the item id, which onDealDrawPath takes from
// the first entry alone. Entries gather in m_points until sendLineAction or sendEraser sends and
// empties it.
void ink_graphics_scene::storeDrawPoint(QPointF point, QString itemId)
{
    QVariantMap entry;
    entry.insert(kX, point.x());
    entry.insert(kY, point.y());
    entry.insert(kItemId, itemId);
    m_points.append(entry);
}

// Adds a follow-up point without an id. The point also goes to m_strokePoints, which
// sendLineAction leaves untouched.
void ink_graphics_scene::storeDrawLineTo(QPointF point)
{
    QVariantMap entry;
    entry.insert(kX, point.x());
    entry.insert(kY, point.y());
    m_points.append(entry);
    m_strokePoints.append(point);
}

void ink_graphics_scene::sendLineAction()
{
    QVariantMap m = actionBase(0, true);
    QVariantMap typedata;
    // The colour travels as #rrggbb text, which colorByName parses on arrival, so transparency is
    // not part of a path action.
    typedata.insert(kColor, m_penColor.name());
    typedata.insert(kWidth, m_penWidth);
    m.insert(QStringLiteral("typedata"), typedata);
    m.insert(kData, m_points);
    // The map already holds its own copy of the list. Emptying m_points before the emit means that
    // a slot storing new points does not have them wiped afterwards.
    m_points.clear();
    emit newPaintAction(m);
}

// Sends whatever m_points holds with this point added at the end. onDealDrawEraser erases at the
// first entry only, which is this point when the list was empty on entry.
void ink_graphics_scene::sendEraser(QPointF point)
{
    QVariantMap entry;
    entry.insert(kX, point.x());
    entry.insert(kY, point.y());
    m_points.append(entry);
    QVariantMap m = actionBase(1, true);
    m.insert(kData, m_points);
    m_points.clear();
    emit newPaintAction(m);
}

void ink_graphics_scene::sendClear()
{
    emit newPaintAction(actionBase(2, false));
}

// Each element of the list must be a map holding "itemid", since onDealDelete looks items up by
// that key.
void ink_graphics_scene::sendDelete(QVariantList list)
{
    QVariantMap m = actionBase(7, false);
    m.insert(kData, list);
    emit newPaintAction(m);
}

// Kind 0 becomes type 3, which updates the text with this id or creates it; kind 1 becomes type 4,
// which only updates an existing one. A null item sends nothing.
void ink_graphics_scene::sendText(ink_graphics_text_item *item, int kind)
{
    if (!item)
        return;
    QVariantMap entry;
    entry.insert(kX, item->pos().x());
    entry.insert(kY, item->pos().y());
    // Holds the same point as x and y. Replay reads x and y, because those are what scaledPoint
    // scales.
    entry.insert(kPos, item->pos());
    entry.insert(QStringLiteral("text"), item->toPlainText());
    entry.insert(kColor, item->defaultTextColor());
    entry.insert(QStringLiteral("font"), item->font());
    entry.insert(kItemId, item->getId());
    QVariantMap m = actionBase(kind == 1 ? 4 : 3, true);
    if (kind != 0 && kind != 1)
        m.remove(kType);
    m.insert(kData, QVariantList{entry});
    emit newPaintAction(m);
}

// Describes the shape held in m_lineItem or m_shapeItem, depending on m_shape. Without such an
// item the action still goes out, with zero geometry and no id. For a shape other than line,
// rectangle or ellipse the type stays -1, which drawAction ignores.
void ink_graphics_scene::sendShape()
{
    QVariantMap entry;
    int type = -1;
    if (m_shape == ShapeLine) {
        type = 10;
        const QLineF line = m_lineItem ? m_lineItem->line() : QLineF();
        const QPointF pos = m_lineItem ? m_lineItem->scenePos() : QPointF();
        const QRectF bounds = m_lineItem ? m_lineItem->boundingRect() : QRectF();
        // The end points are in the item's own coordinates, so the receiver needs the scene
        // position as well to place the line.
        entry.insert(QStringLiteral("x1"), line.x1());
        entry.insert(QStringLiteral("y1"), line.y1());
        entry.insert(QStringLiteral("x2"), line.x2());
        entry.insert(QStringLiteral("y2"), line.y2());
        entry.insert(kPos, pos);
        entry.insert(kX, pos.x());
        entry.insert(kY, pos.y());
        entry.insert(kWidth, bounds.width());
        entry.insert(kHeight, bounds.height());
        entry.insert(kItemId, m_lineItem ? m_lineItem->getId() : QString());
    } else {
        const bool known = (m_shape == ShapeRect || m_shape == ShapeEllipse) && m_shapeItem;
        if (m_shape == ShapeRect || m_shape == ShapeEllipse)
            type = m_shape == ShapeRect ? 11 : 12;
        const QPointF pos = known ? m_shapeItem->scenePos() : QPointF(0, 0);
        const QRectF bounds = known ? m_shapeItem->boundingRect() : QRectF(0, 0, 0, 0);
        entry.insert(kPos, pos);
        entry.insert(kX, pos.x());
        entry.insert(kY, pos.y());
        entry.insert(kWidth, bounds.width());
        entry.insert(kHeight, bounds.height());
        entry.insert(kItemId, known ? m_shapeItem->getId() : QString());
    }
    entry.insert(kColor, m_shapeColor);
    entry.insert(kPenWidth, m_shapePenWidth);
    QVariantMap m = actionBase(type, true);
    m.insert(kData, QVariantList{entry});
    emit newPaintAction(m);
}

// Sends one entry per id in m_positions, all in a single action. The map is not emptied here, so
// its contents stay for the next call unless changed elsewhere.
void ink_graphics_scene::sendMoveAction()
{
    QVariantList data;
    for (auto it = m_positions.cbegin(); it != m_positions.cend(); ++it) {
        QVariantMap entry;
        entry.insert(kX, it->x());
        entry.insert(kY, it->y());
        entry.insert(kPos, *it);
        entry.insert(kItemId, it.key());
        data.append(entry);
    }
    QVariantMap m = actionBase(6, true);
    m.insert(kData, data);
    emit newPaintAction(m);
}

// pos is the item's new position and only the size of rect is sent; the receiver rebuilds the
// rectangle with its origin at 0,0.
void ink_graphics_scene::sendResize(QString itemId, QPointF pos, QRectF rect)
{
    QVariantMap entry;
    entry.insert(kX, pos.x());
    entry.insert(kY, pos.y());
    entry.insert(kPos, pos);
    entry.insert(kWidth, rect.width());
    entry.insert(kHeight, rect.height());
    entry.insert(kItemId, itemId);
    QVariantMap m = actionBase(8, true);
    m.insert(kData, QVariantList{entry});
    emit newPaintAction(m);
}

// Only announces the value and changes nothing in this scene. The receiver passes it on through
// sliderChanged unscaled, so it must not depend on the scene's size.
void ink_graphics_scene::setSlider(double value)
{
    QVariantMap m = actionBase(9, true);
    m.insert(QStringLiteral("slider"), value);
    m.insert(kData, QVariantList());
    emit newPaintAction(m);
}

// While a local pen or eraser stroke is in progress, actions wait in m_queue in order of arrival.
// Replaying a path uses m_penItem, the same member for every stroke, so it must not run in the
// middle of a local one.
void ink_graphics_scene::receiveDrawAction(QVariantMap m)
{
    if (m_state == PenStroke || m_state == EraserDown)
        m_queue.append(m);
    else
        drawAction(m);
}

void ink_graphics_scene::drawAction(QVariantMap m)
{
    // A sender that gave no size (or 0) is taken to have this scene's size.
    const double sx = inkScaleFactor(sceneRect().width(), m.value(kWidth).toDouble());
    const double sy = inkScaleFactor(sceneRect().height(), m.value(kHeight).toDouble());
    const int t = m.value(kType).toInt();
    // These numbers must match those given to actionBase by the send methods. Types without a
    // case, such as 5 or -1, are dropped silently.
    switch (t) {
    case 0: onDealDrawPath(m, sx, sy); break;
    case 1: onDealDrawEraser(m, sx, sy); break;
    case 2: clear(); break;
    case 3: onDealDrawText(m, sx, sy); break;
    case 4: onDealChangeText(m, sx, sy); break;
    case 6: onDealMove(m, sx, sy); break;
    case 7: onDealDelete(m); break;
    case 8: onDealResize(m, sx, sy); break;
    case 9: emit sliderChanged(m.value(QStringLiteral("slider")).toDouble()); break;
    case 10: onDealDrawLine(m, sx, sy); break;
    case 11:
    case 12: onDealDrawShape(m, sx, sy, t); break;
    default: break;
    }
}

// Rebuilds a whole stroke from its entries. The first one supplies the id and starting point, then
// every entry, the first included, feeds the smoothed curve. The pen width is used as sent,
// without scaling.
void ink_graphics_scene::onDealDrawPath(const QVariantMap &m, double sx, double sy)
{
    const QVariantMap typedata = m.value(QStringLiteral("typedata")).toMap();
    const QColor color = colorByName(typedata.value(kColor));
    const int width = typedata.value(kWidth).toInt();
    const QVariantList data = m.value(kData).toList();
    if (data.isEmpty())
        return;
    const QVariantMap first = data.first().toMap();
    // Must run before setPath: the code below relies on m_penItem being the item for this stroke.
    drawPoint(scaledPoint(first, sx, sy), color, width, first.value(kItemId).toString());
    QList<QPointF> points;
    for (const QVariant &v : data)
        points.append(scaledPoint(v.toMap(), sx, sy));
    m_penItem->setPath(SmoothCurveGenerator2::generateSmoothCurve(points));
}

void ink_graphics_scene::onDealDrawEraser(const QVariantMap &m, double sx, double sy)
{
    if (m.value(kData).toList().isEmpty())
        return;
    eraseAt(scaledPoint(firstEntry(m), sx, sy));
}

// Only the position is scaled; the font keeps the sender's size, so text can take up a different
// share of a scene of another size.
void ink_graphics_scene::applyText(ink_graphics_text_item *item, const QVariantMap &entry, double sx, double sy)
{
    item->setPos(scaledPoint(entry, sx, sy));
    item->setFont(entry.value(QStringLiteral("font")).value<QFont>());
    item->setDefaultTextColor(colorValue(entry.value(kColor)));
    item->setPlainText(entry.value(QStringLiteral("text")).toString());
}

// Looks the id up first, so that receiving the same text twice updates one item instead of
// stacking copies. If the id is unknown or belongs to another kind of item, a new text item is
// made.
void ink_graphics_scene::onDealDrawText(const QVariantMap &m, double sx, double sy)
{
    if (m.value(kData).toList().isEmpty())
        return;
    const QVariantMap entry = firstEntry(m);
    const QString id = entry.value(kItemId).toString();
    QGraphicsItem *found = findItem(id);
    if (found && found->type() == InkItemType::Text) {
        applyText(static_cast<ink_graphics_text_item *>(found), entry, sx, sy);
        return;
    }
    auto *text = new ink_graphics_text_item(nullptr);
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    text->setFlag(QGraphicsItem::ItemIsMovable, false);
    // Has to follow setTextInteractionFlags, which makes an item focusable when it turns editing
    // on.
    text->setFlag(QGraphicsItem::ItemIsFocusable, false);
    creatConnect(text);
    text->setId(id);
    applyText(text, entry, sx, sy);
    addItem(text);
    stackOnTop(text);
}

void ink_graphics_scene::onDealChangeText(const QVariantMap &m, double sx, double sy)
{
    if (m.value(kData).toList().isEmpty())
        return;
    const QVariantMap entry = firstEntry(m);
    QGraphicsItem *found = findItem(entry.value(kItemId).toString());
    if (found && found->type() == InkItemType::Text)
        applyText(static_cast<ink_graphics_text_item *>(found), entry, sx, sy);
}

// Entries whose id is not found are skipped and the rest still move. A shape item already in a
// scene may end up elsewhere than asked, since its itemChange keeps it inside the scene rectangle.
void ink_graphics_scene::onDealMove(const QVariantMap &m, double sx, double sy)
{
    const QVariantList data = m.value(kData).toList();
    for (const QVariant &v : data) {
        const QVariantMap entry = v.toMap();
        if (QGraphicsItem *item = findItem(entry.value(kItemId).toString()))
            item->setPos(scaledPoint(entry, sx, sy));
    }
}

void ink_graphics_scene::onDealDelete(const QVariantMap &m)
{
    const QVariantList data = m.value(kData).toList();
    for (const QVariant &v : data) {
        if (QGraphicsItem *item = findItem(v.toMap().value(kItemId).toString()))
            destroyItem(item);
    }
}

// Position and size come from the first entry and are applied to every listed id. Only pixmaps,
// rectangles and ellipses take part; other kinds are neither resized nor moved.
void ink_graphics_scene::onDealResize(const QVariantMap &m, double sx, double sy)
{
    const QVariantList data = m.value(kData).toList();
    if (data.isEmpty())
        return;
    const QVariantMap first = data.first().toMap();
    const QPointF pos = scaledPoint(first, sx, sy);
    const float width = float(first.value(kWidth).toDouble() * sx);
    const float height = float(first.value(kHeight).toDouble() * sy);
    for (const QVariant &v : data) {
        QGraphicsItem *item = findItem(v.toMap().value(kItemId).toString());
        if (!item)
            continue;
        if (item->type() == InkItemType::Pixmap)
            static_cast<ink_graphics_pixmap_item *>(item)->setboundingRect(QRectF(0, 0, width, height));
        else if (item->type() == InkItemType::Rect || item->type() == InkItemType::Ellipse)
            static_cast<ink_graphics_shape_item *>(item)->setboundingRect(QRectF(0, 0, width, height));
        else
            continue;
        // Moved after the resize, because a shape's itemChange limits the position by its current
        // size. In a scene 800 wide, a shape grown from 100 to 200 may go no further right than
        // 600, not 700.
        item->setPos(pos);
    }
}

// Always adds a new item, without looking for one that has the same id. The scene owns it once
// addItem has run.
void ink_graphics_scene::onDealDrawLine(const QVariantMap &m, double sx, double sy)
{
    if (m.value(kData).toList().isEmpty())
        return;
    const QVariantMap e = firstEntry(m);
    auto *line = new ink_graphics_line_item(nullptr);
    line->setId(e.value(kItemId).toString());
    line->setPos(scaledPoint(e, sx, sy));
    // Position and end points use the same factors, so their sum scales too: with sx 2, position
    // 100 and x1 10 become 200 and 20, which is 220, twice the original 110.
    line->setLine(e.value(QStringLiteral("x1")).toDouble() * sx, e.value(QStringLiteral("y1")).toDouble() * sy,
                  e.value(QStringLiteral("x2")).toDouble() * sx, e.value(QStringLiteral("y2")).toDouble() * sy);
    line->setPen(QPen(QBrush(colorByName(e.value(kColor))), e.value(kPenWidth).toInt(), Qt::SolidLine));
    addItem(line);
}

// drawAction passes only 11 or 12, so anything but 11 can be treated as an ellipse. Position and
// size are scaled per axis, which may change the proportions; the pen width is not scaled.
void ink_graphics_scene::onDealDrawShape(const QVariantMap &m, double sx, double sy, int type)
{
    if (m.value(kData).toList().isEmpty())
        return;
    const QVariantMap e = firstEntry(m);
    ink_graphics_shape_item *shape = nullptr;
    if (type == 11)
        shape = new ink_graphics_rect_item(nullptr);
    else
        shape = new ink_graphics_ellipse_item(nullptr);
    shape->setId(e.value(kItemId).toString());
    shape->setPos(scaledPoint(e, sx, sy));
    shape->setboundingRect(QRectF(0, 0, e.value(kWidth).toDouble() * sx, e.value(kHeight).toDouble() * sy));
    shape->setPen(QPen(QBrush(colorByName(e.value(kColor))), e.value(kPenWidth).toInt(), Qt::SolidLine));
    addCustomItem(shape);
}
