/*
 * Declares the text annotation as a QGraphicsTextItem with an id, an own type number and stream
 * operators. The three protected handlers switch editing on and off and suppress the context menu,
 * and lostFocus reports the end of an edit.
 */
#pragma once

#include "kywidgets_export.h"
#include "ink_graphics_types.h"

#include <QGraphicsTextItem>

class QDataStream;

// An editable text label: not interactive until a double click, back to plain
// text when it loses focus.
class KYWIDGETS_EXPORT ink_graphics_text_item : public QGraphicsTextItem
{
    Q_OBJECT

public:
    // Must match what type() returns, since qgraphicsitem_cast compares the two.
    enum { Type = InkItemType::Text };

    explicit ink_graphics_text_item(QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }

    QString getId() const { return id; }
    void setId(const QString &value) { id = value; }

    friend KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_text_item &item);
    friend KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_text_item &item);

signals:
    // Passes the item itself, so one slot can serve many labels.
    void lostFocus(ink_graphics_text_item *item);
    void selectedChange(QGraphicsItem *item);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    // Part of the stream record: loading replaces the id the item had.
    QString id;
};


KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_text_item &item);
KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_text_item &item);
