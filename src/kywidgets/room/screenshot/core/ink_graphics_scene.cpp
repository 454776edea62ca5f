/*
 * Turns pointer and key events into annotation items. The mode setters store a tool and its style,
 * a press creates an item, moves extend it, and a release smooths a stroke and replays the actions
 * waiting in m_queue. The scene owns the items, while m_penItem, m_shapeItem and m_lineItem merely
 * point at the latest ones, so strokes and shapes must leave through the removal methods here,
 * which drop those pointers. m_topZ carries the stacking height from one addition to the next, and
 * m_positions holds the places of selected items for isMoved.
 */
#include "ink_graphics_scene.h"

#include <limits>
#include "ink_graphics_line_item.h"
#include "ink_graphics_pen_item.h"
#include "ink_graphics_pixmap_item.h"
#include "ink_graphics_shape_item.h"
#include "ink_graphics_text_item.h"
#include "smoothcurvegenerator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QUuid>

#include <limits>

namespace {

// A depth of 6 divides the scene into 2^6 = 64 leaves.
const int kBspTreeDepth = 6;

QString newItemId()
{
    return QUuid::createUuid().toString();
}

void clearTextSelection(ink_graphics_text_item *item)
{
    // textCursor() returns a copy, so the cleared cursor has to be set back to take effect.
    QTextCursor cursor = item->textCursor();
    cursor.clearSelection();
    item->setTextCursor(cursor);
}

} // namespace

ink_graphics_scene::ink_graphics_scene(QObject *parent)
    : QGraphicsScene(parent)
    , m_standardCursor(Qt::ArrowCursor)
{
    // Annotations overlap and are often large. Left to itself the BSP index deepens
    // with the item count, so a large stroke is filed in a number of leaves that grows
    // with the count too, and a render became quadratic in the number of strokes. A
    // fixed, shallow tree keeps both adding and drawing linear.
    setBspTreeDepth(kBspTreeDepth);
    connect(this, &QGraphicsScene::selectionChanged, this, &ink_graphics_scene::onSelectionChanged);
}

ink_graphics_scene::~ink_graphics_scene()
{
    // Clearing the scene can change the selection, and the slot must not run while the scene is
    // being torn down.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &ink_graphics_scene::onSelectionChanged);
    clear();
}

QString ink_graphics_scene::itemId(const QGraphicsItem *item)
{
    if (!item)
        return QString();
    switch (item->type()) {
    case InkItemType::Pen: return static_cast<const ink_graphics_pen_item *>(item)->getId();
    case InkItemType::Text: return static_cast<const ink_graphics_text_item *>(item)->getId();
    case InkItemType::Pixmap: return static_cast<const ink_graphics_pixmap_item *>(item)->getId();
    case InkItemType::Line: return static_cast<const ink_graphics_line_item *>(item)->getId();
    case InkItemType::Rect:
    case InkItemType::Ellipse: return static_cast<const ink_graphics_shape_item *>(item)->getId();
    default: return QString();
    }
}

void ink_graphics_scene::setItemId(QGraphicsItem *item, const QString &id)
{
    switch (item->type()) {
    case InkItemType::Pen: static_cast<ink_graphics_pen_item *>(item)->setId(id); break;
    case InkItemType::Text: static_cast<ink_graphics_text_item *>(item)->setId(id); break;
    case InkItemType::Pixmap: static_cast<ink_graphics_pixmap_item *>(item)->setId(id); break;
    case InkItemType::Line: static_cast<ink_graphics_line_item *>(item)->setId(id); break;
    case InkItemType::Rect:
    case InkItemType::Ellipse:
    case InkItemType::Arrow: static_cast<ink_graphics_shape_item *>(item)->setId(id); break;
    default: break;
    }
}

QGraphicsItem *ink_graphics_scene::findItem(const QString &wanted) const
{
    // Topmost first, so if two items share an id, the upper one is found.
    const QList<QGraphicsItem *> all = items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        switch (item->type()) {
        case InkItemType::Pen:
        case InkItemType::Text:
        case InkItemType::Pixmap:
        case InkItemType::Line:
        case InkItemType::Rect:
        case InkItemType::Ellipse:
            // Kinds outside this list have an empty id in itemId; leaving them out keeps a search
            // for an empty id from matching them.
            if (itemId(item) == wanted)
                return item;
            break;
        default: break;
        }
    }
    return nullptr;
}

void ink_graphics_scene::setItemsCursor(bool hover, const QCursor *cursor)
{
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        // Strokes are skipped, so their cursor and hover setting stay as they are whatever the
        // tool. A null cursor changes the hover setting alone.
        if (item->type() == InkItemType::Pen)
            continue;
        item->setAcceptHoverEvents(hover);
        if (cursor)
            item->setCursor(*cursor);
    }
}

void ink_graphics_scene::endTextFocus()
{
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        if (item->type() == InkItemType::Text)
            item->clearFocus();
    }
}

void ink_graphics_scene::setNoMode()
{
    m_mode = NoMode;
}

void ink_graphics_scene::setNormalMode()
{
    m_mode = NormalMode;
    setItemsCursor(true, &m_standardCursor);
    endTextFocus();
}

void ink_graphics_scene::setPenInfo(int type, int width, QColor color)
{
    // The type is stored as the mode unchecked, so callers must pass PenMode or LightPenMode;
    // another number would select another tool.
    m_mode = type;
    m_penWidth = width;
    m_penColor = color;
    const QCursor cursor(QPixmap(QStringLiteral(":/screenshot/img_pen.png")));
    setItemsCursor(false, &cursor);
    endTextFocus();
}

void ink_graphics_scene::setShapeInfo(int shape, int width, QColor color)
{
    m_mode = ShapeMode;
    m_shape = shape;
    m_shapePenWidth = width;
    m_shapeColor = color;
    endTextFocus();
}

void ink_graphics_scene::setTextFont(QFont font, QColor color)
{
    m_mode = TextMode;
    const QList<QGraphicsItem *> selected = selectedItems();
    // Restyles existing text when it is the sole selected item. With two or more items selected,
    // the font and colour apply to new text only.
    if (selected.size() == 1 && selected.first()->type() == InkItemType::Text) {
        auto *text = static_cast<ink_graphics_text_item *>(selected.first());
        text->setFont(font);
        text->setDefaultTextColor(color);
    }
    const QCursor cursor(QPixmap(QStringLiteral(":/screenshot/img_text.png")));
    setItemsCursor(false, &cursor);
    m_textFont = font;
    m_textColor = color;
}

void ink_graphics_scene::setPenEraserMode()
{
    m_mode = EraserMode;
    setItemsCursor(false, nullptr);
    endTextFocus();
}

void ink_graphics_scene::penDeleteMode()
{
    // Sends a Backspace to the scene itself, so deletion follows the rules of keyPressEvent,
    // including the one for text being edited. sendEvent delivers at once, which is why the event
    // can live on the stack.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), false, 1);
    QCoreApplication::sendEvent(this, &event);
}

void ink_graphics_scene::stackOnTop(QGraphicsItem *item)
{
    // The top of the stack is carried along instead of looked up in every item.
    const qreal top = qMax(m_topZ, item->zValue());
    item->setZValue(top + 0.1);
    noteZValue(item->zValue());
}

void ink_graphics_scene::noteZValue(qreal z)
{
    // The mark can rise here but not fall, so removing the top item leaves a gap in the z values
    // and does no harm to the order.
    m_topZ = qMax(m_topZ, z);
}

// Hands the item to the scene, which owns it from here on. The z value is set before itemAdd goes
// out, so listeners see the final stacking. Null is ignored.
void ink_graphics_scene::addCustomItem(QGraphicsItem *item)
{
    if (!item)
        return;
    addItem(item);
    stackOnTop(item);
    announceAdded(item);
}

qreal ink_graphics_scene::topZValue() const
{
    // Once per stream read: also counts an item someone stacked by hand.
    qreal top = m_topZ;
    const QList<QGraphicsItem *> all = items();
    for (const QGraphicsItem *item : all)
        top = qMax(top, item->zValue());
    return top;
}

void ink_graphics_scene::addLoadedItem(QGraphicsItem *item, qreal &top)
{
    // As addCustomItem, with the top of the stack carried from item to item instead
    // of looked up each time: loading stays linear in the number of items.
    addItem(item);
    // Each loaded item lands above the one before it, whatever z value it was saved with. With top
    // at 0.5, an item saved at 0.2 gets 0.6, and a following one saved at 2 gets 2.1.
    top = qMax(top, item->zValue()) + 0.1;
    item->setZValue(top);
    noteZValue(top);
    announceAdded(item);
}

void ink_graphics_scene::announceAdded(QGraphicsItem *item)
{
    // The item is used again after this signal, so a connected slot must not delete it.
    emit itemAdd(item);
    if (item->type() == InkItemType::Pixmap) {
        auto *picture = static_cast<ink_graphics_pixmap_item *>(item);
        // An item can be taken out with removeNoDeleteItem and added again; the unique connection
        // keeps the slot from running twice per change.
        connect(picture, &ink_graphics_abstract_item::changeSize, this, &ink_graphics_scene::onChangePixSize,
                Qt::UniqueConnection);
    } else if (item->type() == InkItemType::Rect || item->type() == InkItemType::Ellipse) {
        auto *shape = static_cast<ink_graphics_shape_item *>(item);
        connect(shape, &ink_graphics_shape_item::changeSize, this, &ink_graphics_scene::onChangeShapeSize,
                Qt::UniqueConnection);
    }
}

// Drops the pointers to an item that is about to leave the scene. drawLineTo, drawShapeF and the
// release handler test them for null, so a drag whose item has gone simply stops drawing instead
// of touching freed memory.
void ink_graphics_scene::forget(QGraphicsItem *item)
{
    if (item == static_cast<QGraphicsItem *>(m_penItem))
        m_penItem = nullptr;
    if (m_shapeItem && item == static_cast<QGraphicsItem *>(m_shapeItem))
        m_shapeItem = nullptr;
    if (item == static_cast<QGraphicsItem *>(m_lineItem))
        m_lineItem = nullptr;
}

// Common end of the eraser, Backspace and removeCustomItem. It does not emit itemRemove;
// removeCustomItem does that itself beforehand, while the item is still whole.
void ink_graphics_scene::destroyItem(QGraphicsItem *item)
{
    forget(item);
    // Taking a focused editor out of the scene ends its focus, and onEditorLostFocus must not be
    // started for an item that is deleted a few lines later.
    if (item->type() == InkItemType::Text)
        disconnect(static_cast<ink_graphics_text_item *>(item), nullptr, this, nullptr);
    removeItem(item);
    delete item;
}

void ink_graphics_scene::removeCustomItem(QGraphicsItem *item)
{
    if (!item)
        return;
    emit itemRemove(item);
    destroyItem(item);
}

// Takes the item out and passes ownership to the caller, who must delete it or add it again. The
// connections of a text item to this scene stay in place.
void ink_graphics_scene::removeNoDeleteItem(QGraphicsItem *item)
{
    if (!item)
        return;
    emit itemRemove(item);
    forget(item);
    removeItem(item);
}

void ink_graphics_scene::disconnectTextItems()
{
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        if (item->type() == InkItemType::Text)
            disconnect(static_cast<ink_graphics_text_item *>(item), nullptr, this, nullptr);
    }
}

// QGraphicsScene::clear is not virtual, so this must be called through this class: a call through
// a base pointer would delete the items and leave the three item pointers behind. m_topZ is kept,
// so items added later go on from the old height.
void ink_graphics_scene::clear()
{
    disconnectTextItems();
    m_penItem = nullptr;
    m_shapeItem = nullptr;
    m_lineItem = nullptr;
    m_positions.clear();
    QGraphicsScene::clear();
}

void ink_graphics_scene::resetSize(QSizeF size)
{
    setSceneRect(QRectF(QPointF(0, 0), size));
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        if (item->type() == InkItemType::Pixmap)
            static_cast<ink_graphics_pixmap_item *>(item)->setSceneSize(size);
        else if (item->type() == InkItemType::Text)
            item->setPos(0, 0);
    }
}

void ink_graphics_scene::setId(const QString &id)
{
    m_id = id;
}

QString ink_graphics_scene::id() const
{
    return m_id;
}

// Tells whether a selected item has left its recorded place, and moves the record along. With (10,
// 10) recorded and the item now at (15, 10), this returns true and records (15, 10); a second call
// returns false until the item moves again. Items without a record are passed over.
bool ink_graphics_scene::isMoved()
{
    bool moved = false;
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        const QString key = itemId(item);
        auto it = m_positions.find(key);
        if (it == m_positions.end())
            continue;
        const QPointF now = item->scenePos();
        if (qAbs(now.x() - it->x()) > 1e-12 || qAbs(now.y() - it->y()) > 1e-12) {
            moved = true;
            *it = now;
        }
    }
    return moved;
}

void ink_graphics_scene::creatConnect(ink_graphics_text_item *item)
{
    // Not a unique connection: calling this twice for one item would run the slot twice.
    connect(item, &ink_graphics_text_item::lostFocus, this, &ink_graphics_scene::onEditorLostFocus);
}

QPen ink_graphics_scene::getLightPen(QPen pen)
{
    QColor color = pen.color();
    color.setAlpha(100);
    // Keeps the colour and width of the pen and nothing else; dash pattern, cap and join go back
    // to the defaults. Alpha 100 of 255 is about 39 percent opaque.
    return QPen(QBrush(color), pen.widthF(), Qt::SolidLine);
}

// Kind 1 gives a filled disc of the given diameter, kind 2 a translucent bar 10 pixels wide and
// size high. Other kinds give a null pixmap, which callers have to expect.
QPixmap ink_graphics_scene::getCursorPixmap(int kind, int size, QColor color)
{
    if (kind == 1) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(0, 0, size, size);
        return pixmap;
    }
    if (kind == 2) {
        QPixmap pixmap(10, size);
        QColor fill = color;
        fill.setAlpha(100);
        pixmap.fill(fill);
        return pixmap;
    }
    return QPixmap();
}

// Starts a stroke with the current pen settings and makes it the target of drawLineTo. An earlier
// stroke stays in the scene, which owns it; only the pointer moves on. It does not go through
// addCustomItem, so itemAdd is not emitted.
void ink_graphics_scene::drawPointF(QPointF point)
{
    m_path = QPainterPath(point);
    m_path.lineTo(point);
    m_penItem = new ink_graphics_pen_item(nullptr);
    m_penItem->setId(newItemId());
    QColor color = m_penColor;
    if (m_mode == LightPenMode)
        color.setAlpha(100);
    m_penItem->setPen(QPen(QBrush(color), m_penWidth, Qt::SolidLine));
    m_penItem->setPath(m_path);
    addItem(m_penItem);
    stackOnTop(m_penItem);
    // Passes m_startPoint and not the argument, so the caller must set m_startPoint first, as
    // mousePressEvent does.
    storeDrawPoint(m_startPoint, m_penItem->getId());
}

// Like drawPointF, but with the colour, width and id given by the caller and without the
// storeDrawPoint call. Both share m_path and m_penItem, so calling this during a stroke would send
// the following drawLineTo points to the new item.
void ink_graphics_scene::drawPoint(QPointF point, QColor color, int width, QString id)
{
    m_path = QPainterPath(point);
    m_path.lineTo(point);
    m_penItem = new ink_graphics_pen_item(nullptr);
    m_penItem->setId(id);
    m_penItem->setPen(QPen(QBrush(color), width, Qt::SolidLine));
    m_penItem->setPath(m_path);
    addItem(m_penItem);
    stackOnTop(m_penItem);
}

void ink_graphics_scene::drawLineTo(QPointF point)
{
    m_path.lineTo(point);
    if (m_penItem)
        m_penItem->setPath(m_path);
}

void ink_graphics_scene::creatShape(QPointF point)
{
    if (m_shape == ShapeLine) {
        m_lineItem = new ink_graphics_line_item(nullptr);
        m_lineItem->setId(newItemId());
        m_lineItem->setPen(QPen(QBrush(m_shapeColor), m_shapePenWidth, Qt::SolidLine));
        // A zero-length line in scene coordinates, since the item still sits at (0, 0); drawShapeF
        // later moves the item and maps both ends into it.
        m_lineItem->setLine(QLineF(point, point));
        addItem(m_lineItem);
        return;
    }
    ink_graphics_shape_item *shape = nullptr;
    if (m_shape == ShapeRect) {
        shape = new ink_graphics_rect_item(nullptr);
    } else if (m_shape == ShapeEllipse) {
        shape = new ink_graphics_ellipse_item(nullptr);
    } else if (m_shape == ShapeArrow) {
        shape = new ink_graphics_arrow_item(nullptr);
        shape->setResizable(false);
    } else {
        shape = m_shapeItem;
        if (!shape)
            return;
    }
    m_shapeItem = shape;
    shape->setId(newItemId());
    shape->setPen(QPen(QBrush(m_shapeColor), m_shapePenWidth, Qt::SolidLine));
    shape->setPos(point);
    // The box starts empty at the press point, and drawShapeF gives it its extent as the drag goes
    // on.
    shape->setboundingRect(QRectF(0, 0, 0, 0));
    addCustomItem(shape);
}

void ink_graphics_scene::drawShapeF(QPointF point)
{
    const QPointF s = m_startPoint;
    // The item is placed at the upper left corner of the drag, whichever way the mouse went. A
    // drag from (50, 40) to (20, 70) puts it at (20, 40), and the ends become (30, 0) and (0, 30)
    // in its own coordinates.
    const QPointF topLeft(qMin(s.x(), point.x()), qMin(s.y(), point.y()));
    if (m_shape == ShapeLine) {
        if (m_lineItem) {
            m_lineItem->setPos(topLeft);
            m_lineItem->setLine(QLineF(m_lineItem->mapFromScene(s), m_lineItem->mapFromScene(point)));
        }
    } else if (m_shapeItem) {
        // setPos comes first because mapFromScene works from the current position of the item.
        m_shapeItem->setPos(topLeft);
        m_shapeItem->setLine(m_shapeItem->mapFromScene(s), m_shapeItem->mapFromScene(point));
    }
    update();
}

void ink_graphics_scene::eraseAt(QPointF point)
{
    // The eraser is a square of 18 by 18 that extends right and down from the point: a press at
    // (100, 100) reaches to (118, 118). Strokes are tested by shape(), that is, by their widened
    // box and not by the ink.
    const QList<QGraphicsItem *> hit =
        items(QRectF(point, QSizeF(18, 18)), Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem *item : hit) {
        if (item->type() == InkItemType::Pen) {
            destroyItem(item);
            // One press removes at most one stroke, the topmost.
            return;
        }
    }
}

void ink_graphics_scene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF p = event->scenePos();
    switch (m_mode) {
    case NormalMode: {
        // The scene handles selection and dragging first; afterwards the loop ends editing in the
        // text items, so text can be moved but not typed into in this mode.
        QGraphicsScene::mousePressEvent(event);
        const QList<QGraphicsItem *> all = items();
        for (QGraphicsItem *item : all) {
            if (item->type() == InkItemType::Text) {
                auto *text = static_cast<ink_graphics_text_item *>(item);
                clearTextSelection(text);
                text->setTextInteractionFlags(Qt::NoTextInteraction);
            }
        }
        break;
    }
    case PenMode:
    case LightPenMode:
        m_state = PenStroke;
        // Must precede drawPointF, which hands m_startPoint on to storeDrawPoint.
        m_startPoint = p;
        m_strokePoints = {p};
        drawPointF(p);
        break;
    case EraserMode:
        m_state = EraserDown;
        eraseAt(p);
        break;
    case TextMode: {
        const QList<QGraphicsItem *> under = items(p, Qt::IntersectsItemShape, Qt::DescendingOrder);
        // Only a text item that is topmost at the point is reused. Under another item it does not
        // count, and a new text is created above both.
        if (!under.isEmpty() && under.first()->type() == InkItemType::Text) {
            auto *text = static_cast<ink_graphics_text_item *>(under.first());
            // This press may take focus from another, empty editor. That editor is destroyed later
            // through the event queue, so it is not deleted while the press is still being
            // delivered.
            QGraphicsScene::mousePressEvent(event);
            emit selectedFont(text->font(), text->defaultTextColor());
            break;
        }
        auto *text = new ink_graphics_text_item(nullptr);
        text->setId(newItemId());
        creatConnect(text);
        text->setTextInteractionFlags(Qt::TextEditorInteraction);
        text->setPos(p);
        text->setFont(m_textFont);
        text->setDefaultTextColor(m_textColor);
        addCustomItem(text);
        // Forwarded after the new item is in the scene, so that the press can reach it and place
        // the caret.
        QGraphicsScene::mousePressEvent(event);
        break;
    }
    case ShapeMode:
        m_state = ShapeDrag;
        m_startPoint = p;
        creatShape(p);
        break;
    default:
        break;
    }
}

void ink_graphics_scene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF p = event->scenePos();
    switch (m_mode) {
    case NormalMode:
    case TextMode:
        QGraphicsScene::mouseMoveEvent(event);
        break;
    case PenMode:
    case LightPenMode:
        if (m_state == PenStroke) {
            // storeDrawLineTo runs while m_startPoint still holds the previous point of the
            // stroke; the update comes last.
            storeDrawLineTo(p);
            drawLineTo(p);
            m_startPoint = p;
        }
        break;
    case ShapeMode:
        if (m_state == ShapeDrag)
            drawShapeF(p);
        break;
    default:
        break;
    }
}

void ink_graphics_scene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The result is unused here; the call brings m_positions up to where the items were dropped.
    isMoved();
    if ((m_mode == PenMode || m_mode == LightPenMode) && m_state == PenStroke) {
        // Replaces the raw polyline shown during the drag with a curve computed from the collected
        // points. The item is missing if it was removed while the button was down.
        if (m_penItem)
            m_penItem->setPath(SmoothCurveGenerator2::generateSmoothCurve(m_strokePoints));
        m_strokePoints.clear();
    }
    // The state must be Idle before the queued actions are replayed, since the stroke or shape of
    // the user is finished now. The queue is copied and emptied first, so an action queued during
    // the replay is kept for the next release.
    m_state = Idle;
    const QList<QVariantMap> queued = m_queue;
    m_queue.clear();
    for (const QVariantMap &m : queued)
        drawAction(m);
    QGraphicsScene::mouseReleaseEvent(event);
}

void ink_graphics_scene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // Drawing tools drop double clicks, so the second press of a quick pair starts no new stroke
    // or shape.
    if (m_mode == NormalMode || m_mode == TextMode)
        QGraphicsScene::mouseDoubleClickEvent(event);
}

void ink_graphics_scene::keyPressEvent(QKeyEvent *event)
{
    const QList<QGraphicsItem *> selected = selectedItems();
    if (selected.isEmpty()) {
        // With nothing selected, the key is left to whoever handles it next and does not reach the
        // items.
        event->ignore();
        return;
    }
    if (event->key() != Qt::Key_Backspace) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    for (QGraphicsItem *item : selected) {
        // Backspace in a text that is being edited deletes a character, not the item, so the key
        // goes on to the editor.
        if (item->type() == InkItemType::Text
            && static_cast<ink_graphics_text_item *>(item)->textInteractionFlags() != Qt::NoTextInteraction) {
            QGraphicsScene::keyPressEvent(event);
            return;
        }
        // The list is a copy, so removing items from the scene does not disturb the loop.
        destroyItem(item);
    }
    QGraphicsScene::keyPressEvent(event);
}

void ink_graphics_scene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    // Accepts the drag anywhere in the scene, not just over items that take drops.
    event->accept();
}

void ink_graphics_scene::onSelectionChanged()
{
    if (m_fixingSelection)
        return;
    // The record is rebuilt from the new selection, so isMoved measures from where items stood
    // when they were selected.
    m_positions.clear();
    QList<QGraphicsItem *> fullScreen;
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        switch (item->type()) {
        case InkItemType::Pixmap:
            if (static_cast<ink_graphics_pixmap_item *>(item)->isFullScreen())
                fullScreen.append(item);
            Q_FALLTHROUGH();
        case InkItemType::Text:
        case InkItemType::Pen:
        case InkItemType::Line:
        case InkItemType::Rect:
        case InkItemType::Ellipse:
            m_positions.insert(itemId(item), item->scenePos());
            break;
        default: break;
        }
    }
    // setSelected(false) emits selectionChanged at once. The flag stops that nested call from
    // rebuilding the record, and the deselection waits until the loop over the selection is done.
    m_fixingSelection = true;
    for (QGraphicsItem *item : fullScreen)
        item->setSelected(false);
    m_fixingSelection = false;
}

void ink_graphics_scene::onEditorLostFocus(ink_graphics_text_item *item)
{
    clearTextSelection(item);
    qDebug() << "onEditorLostFocus" << item->toPlainText();
    if (!item->toPlainText().isEmpty())
        return;
    // The item is in the middle of its own focus handling (or of its removal):
    // take it out and destroy it once that is over.
    QPointer<ink_graphics_text_item> guard(item);
    QMetaObject::invokeMethod(
        this,
        [this, guard]() {
            // Things may have changed by the time this runs: the item may be destroyed, in another
            // scene, filled with text or focused again, and in those cases it is left alone. With
            // this scene as context, the call is dropped if the scene dies first.
            if (!guard || guard->scene() != this || !guard->toPlainText().isEmpty() || guard->hasFocus())
                return;
            disconnect(guard.data(), nullptr, this, nullptr);
            removeItem(guard.data());
            guard->deleteLater();
        },
        Qt::QueuedConnection);
}

void ink_graphics_scene::onClearTextFoucus(ink_graphics_text_item *item)
{
    clearTextSelection(item);
    // Besides dropping the selection, this ends editing; the text stays read-only until its
    // interaction flags are set again.
    item->setTextInteractionFlags(Qt::NoTextInteraction);
}

void ink_graphics_scene::onChangePixSize(QString, QRectF)
{
}

void ink_graphics_scene::onChangeShapeSize(QString, QRectF)
{
}

void ink_graphics_scene::onDownPictureFinished(QString path, QString url, QString error)
{
    qDebug() << "balckBoard down:" << path << url << error;
}
