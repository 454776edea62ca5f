// Writing the scene's items to a data stream and reading them back.
#include "ink_graphics_scene.h"
#include "ink_graphics_line_item.h"
#include "ink_graphics_pen_item.h"
#include "ink_graphics_pixmap_item.h"
#include "ink_graphics_shape_item.h"
#include "ink_graphics_text_item.h"
#include "ink_stream_guard.h"

#include <QDataStream>

namespace {

// Decides which items are counted and written. A type added here also needs a case in both stream
// operators.
bool isSaved(int type)
{
    switch (type) {
    case InkItemType::Text:
    case InkItemType::Pixmap:
    case InkItemType::Pen:
    case InkItemType::Line:
    case InkItemType::Rect:
    case InkItemType::Ellipse: return true;
    default: return false;
    }
}

} // namespace

// Uses the same filter as operator<<, so the count at the head of the stream equals the number of
// records after it.
int ink_graphics_scene::getSaveItemsNums() const
{
    int count = 0;
    const QList<QGraphicsItem *> all = items();
    for (const QGraphicsItem *item : all) {
        if (isSaved(item->type()))
            ++count;
    }
    return count;
}

// Writes the count, then a type tag and the item's own data for each record, topmost item first.
QDataStream &operator<<(QDataStream &out, const ink_graphics_scene &scene)
{
    out << qint32(scene.getSaveItemsNums());
    const QList<QGraphicsItem *> all = scene.items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        const int type = item->type();
        if (!isSaved(type))
            continue;
        out << qint32(type);
        switch (type) {
        case InkItemType::Text: out << *static_cast<ink_graphics_text_item *>(item); break;
        case InkItemType::Pixmap: out << *static_cast<ink_graphics_pixmap_item *>(item); break;
        case InkItemType::Pen: out << *static_cast<ink_graphics_pen_item *>(item); break;
        case InkItemType::Line: out << *static_cast<ink_graphics_line_item *>(item); break;
        // Rectangles and ellipses share one record format, and only the tag tells them apart on
        // reading. Any other type let through by isSaved would also be written as a shape here.
        default: out << *static_cast<ink_graphics_shape_item *>(item); break;
        }
    }
    return out;
}

// Reads one record into a new item; the item is destroyed when the record is
// damaged. Returns the item, or nullptr.
template<typename Item, typename... Args>
static Item *readItem(QDataStream &in, const QRectF &sceneRect, Args... args)
{
    auto *item = new Item(args...);
    // Attached before reading because the item belongs to no scene yet, and its stream operator
    // needs the target size to scale the saved geometry.
    item->setData(InkSceneRectKey, sceneRect);
    in >> *item;
    if (in.status() != QDataStream::Ok) {
        delete item;
        return nullptr;
    }
    return item;
}

// Adds the loaded items to those already in the scene, which is not cleared. A count of zero or
// less adds nothing.
QDataStream &operator>>(QDataStream &in, ink_graphics_scene &scene)
{
    qint32 count = 0;
    in >> count;
    const QRectF rect = scene.sceneRect();
    qreal top = scene.topZValue();
    // The count is only a promise: reading stops at the first damaged record or
    // unknown tag, keeping what was read before it.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        // Tested before the next record is read, so a count equal to the limit loads in full. With
        // one more, the items up to the limit are kept and the stream is marked corrupt.
        if (i == InkStreamGuard::maxItems) {
            in.setStatus(QDataStream::ReadCorruptData);
            break;
        }
        qint32 tag = 0;
        in >> tag;
        if (in.status() != QDataStream::Ok)
            break;
        switch (tag) {
        case InkItemType::Text: {
            auto *item = new ink_graphics_text_item(nullptr);
            item->setData(InkSceneRectKey, rect);
            in >> *item;
            // A text without an id is dropped, but its record has been read completely, so the
            // stream stands at the next tag. This break leaves only the switch; the loop condition
            // then decides whether to go on.
            if (in.status() != QDataStream::Ok || item->getId().isEmpty()) {
                delete item;
                break;
            }
            scene.creatConnect(item);
            scene.addLoadedItem(item, top);
            break;
        }
        case InkItemType::Pixmap:
            if (auto *item = readItem<ink_graphics_pixmap_item>(in, rect, rect.width(), rect.height(), nullptr)) {
                // A pixmap item that reports no image is discarded in the same way, without ending
                // the load.
                if (item->isExist())
                    scene.addLoadedItem(item, top);
                else
                    delete item;
            }
            break;
        case InkItemType::Pen:
            if (auto *item = readItem<ink_graphics_pen_item>(in, rect, nullptr)) {
                if (item->getId().isEmpty())
                    delete item;
                else
                    scene.addLoadedItem(item, top);
            }
            break;
        case InkItemType::Line:
            if (auto *item = readItem<ink_graphics_line_item>(in, rect, nullptr))
                scene.addLoadedItem(item, top);
            break;
        case InkItemType::Rect:
            if (auto *item = readItem<ink_graphics_rect_item>(in, rect, nullptr))
                scene.addLoadedItem(item, top);
            break;
        case InkItemType::Ellipse:
            if (auto *item = readItem<ink_graphics_ellipse_item>(in, rect, nullptr))
                scene.addLoadedItem(item, top);
            break;
        // An item read here is owned by this function until addLoadedItem takes it, hence the
        // deletes above; at this point none is pending.
        default:
            // Records carry no length: nothing after an unknown tag can be read.
            in.setStatus(QDataStream::ReadCorruptData);
            return in;
        }
    }
    return in;
}
