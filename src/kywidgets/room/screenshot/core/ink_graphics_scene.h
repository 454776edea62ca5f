#pragma once

#include "kywidgets_export.h"
#include "ink_graphics_types.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QGraphicsScene>
#include <QMap>
#include <QPainterPath>
#include <QPen>
#include <QVariantMap>

#include <limits>

class QDataStream;
class ink_graphics_pen_item;
class ink_graphics_shape_item;
class ink_graphics_line_item;
class ink_graphics_text_item;

// The drawing surface for annotations: turns mouse and key input into items by the
// current tool, keeps their ids, stacking and position record, mirrors its drawing
// as action maps and replays received ones scaled to its own size.
class KYWIDGETS_EXPORT ink_graphics_scene : public QGraphicsScene
{
    Q_OBJECT

public:
    // Tools (mode()).
    enum Mode { NoMode = -1, NormalMode = 0, PenMode = 1, LightPenMode = 2, EraserMode = 3, TextMode = 5, ShapeMode = 6 };
    // Drawing states (drawingState()).
    enum State { Idle = 0, PenStroke = 2, EraserDown = 4, ShapeDrag = 5 };
    // Shape numbers of setShapeInfo.
    enum Shape { ShapeLine = 0, ShapeRect = 1, ShapeEllipse = 2, ShapeArrow = 3 };

    explicit ink_graphics_scene(QObject *parent = nullptr);
    ~ink_graphics_scene() override;

    // Tool selection.
    void setNoMode();
    void setNormalMode();
    void setPenInfo(int type, int width, QColor color);
    void setShapeInfo(int shape, int width, QColor color);
    void setTextFont(QFont font, QColor color);
    void setPenEraserMode();
    void penDeleteMode();

    void addCustomItem(QGraphicsItem *item);
    void removeCustomItem(QGraphicsItem *item);
    void removeNoDeleteItem(QGraphicsItem *item);
    void resetSize(QSizeF size);
    void setId(const QString &id);
    QString id() const;
    bool isMoved();
    void creatConnect(ink_graphics_text_item *item);
    // Removes and destroys every item; text items are disconnected first so none
    // reacts to its own removal.
    void clear();

    QPen getLightPen(QPen pen);
    QPixmap getCursorPixmap(int kind, int size, QColor color);

    // Stroke and shape building.
    void drawPointF(QPointF point);
    void drawLineTo(QPointF point);
    void storeDrawPoint(QPointF point, QString itemId);
    void storeDrawLineTo(QPointF point);
    void drawPoint(QPointF point, QColor color, int width, QString itemId);
    void creatShape(QPointF point);
    void drawShapeF(QPointF point);

    // Outgoing actions.
    void storeAction(QVariantMap m);
    void sendLineAction();
    void sendEraser(QPointF point);
    void sendClear();
    void sendDelete(QVariantList list);
    void sendText(ink_graphics_text_item *item, int kind);
    void sendShape();
    void sendMoveAction();
    void sendResize(QString itemId, QPointF pos, QRectF rect);
    void setSlider(double value);
    // Replays one received action at once.
    void drawAction(QVariantMap m);

    int getSaveItemsNums() const;

    // State, for the views and tests.
    int mode() const { return m_mode; }
    int drawingState() const { return m_state; }
    int shapeNumber() const { return m_shape; }
    ink_graphics_pen_item *currentPenItem() const { return m_penItem; }
    ink_graphics_shape_item *currentShapeItem() const { return m_shapeItem; }
    ink_graphics_line_item *currentLineItem() const { return m_lineItem; }
    QMap<QString, QPointF> positionRecord() const { return m_positions; }
    QVariantList outgoingPoints() const { return m_points; }
    int queuedActions() const { return m_queue.size(); }

    // The id of a pen, text, picture, line, rectangle or ellipse item (empty for
    // every other item); the lookups by id use it.
    static QString itemId(const QGraphicsItem *item);
    QGraphicsItem *findItem(const QString &itemId) const;
    // An item was moved to z by other means than adding it: items added later
    // stack above it.
    void noteZValue(qreal z);

    friend KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_scene &scene);
    friend KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_scene &scene);

signals:
    void itemRemove(QGraphicsItem *item);
    void itemAdd(QGraphicsItem *item);
    void selectedFont(QFont font, QColor color);
    void newPaintAction(QVariantMap m);
    void sliderChanged(double value);

public slots:
    void receiveDrawAction(QVariantMap m);

private slots:
    void onSelectionChanged();
    void onEditorLostFocus(ink_graphics_text_item *item);
    void onClearTextFoucus(ink_graphics_text_item *item);
    void onChangePixSize(QString id, QRectF rect);
    void onChangeShapeSize(QString id, QRectF rect);
    void onDownPictureFinished(QString path, QString url, QString error);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    QVariantMap actionBase(int type, bool withSize) const;
    void stackOnTop(QGraphicsItem *item);
    // The loader's side of addCustomItem: top is the highest z value so far
    // (topZValue() before the first item) and moves up with each item.
    qreal topZValue() const;
    void addLoadedItem(QGraphicsItem *item, qreal &top);
    // itemAdd and the item's connections, the end of every addition.
    void announceAdded(QGraphicsItem *item);
    void eraseAt(QPointF point);
    void destroyItem(QGraphicsItem *item);
    void forget(QGraphicsItem *item);
    void disconnectTextItems();
    void setItemsCursor(bool hover, const QCursor *cursor);
    void endTextFocus();
    static void setItemId(QGraphicsItem *item, const QString &id);
    void applyText(ink_graphics_text_item *item, const QVariantMap &entry, double sx, double sy);

    void onDealDrawPath(const QVariantMap &m, double sx, double sy);
    void onDealDrawEraser(const QVariantMap &m, double sx, double sy);
    void onDealDrawText(const QVariantMap &m, double sx, double sy);
    void onDealChangeText(const QVariantMap &m, double sx, double sy);
    void onDealMove(const QVariantMap &m, double sx, double sy);
    void onDealDelete(const QVariantMap &m);
    void onDealResize(const QVariantMap &m, double sx, double sy);
    void onDealDrawLine(const QVariantMap &m, double sx, double sy);
    void onDealDrawShape(const QVariantMap &m, double sx, double sy, int type);

    QString m_id;
    int m_mode = NormalMode;
    qreal m_topZ = std::numeric_limits<qreal>::lowest();
    int m_state = Idle;
    ink_graphics_pen_item *m_penItem = nullptr;
    ink_graphics_shape_item *m_shapeItem = nullptr;
    ink_graphics_line_item *m_lineItem = nullptr;
    int m_penWidth = 0;
    QColor m_penColor;
    QColor m_textColor;
    QFont m_textFont;
    int m_shape = ShapeLine;
    QColor m_shapeColor;
    int m_shapePenWidth = 0;
    QPainterPath m_path;
    QCursor m_standardCursor;
    QPointF m_startPoint = QPointF(0, 0);
    QList<QPointF> m_strokePoints;
    QVariantList m_points;
    QList<QVariantMap> m_queue;
    QMap<QString, QPointF> m_positions;
    bool m_fixingSelection = false;
};

KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_scene &scene);
KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_scene &scene);
