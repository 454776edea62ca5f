/*
 * Joins a QObject, for the signal and the slots, with a QGraphicsItem and the handle zones;
 * QObject stands first among the bases, as moc requires. A subclass supplies start(), stop(),
 * pause() and resume(). The handlers work on the shared picture and rect, and on the scene size
 * given to the constructor or setSceneSize().
 */
#pragma once

#include "kywidgets_export.h"
#include "ink_graphics_types.h"
#include "ink_resize_zones.h"

#include <QGraphicsItem>
#include <QObject>
#include <QPixmap>

// Base of the pictures of the annotation scene: a rectangle that can be resized by
// eight handle zones, snapped to the scene's borders, locked, stacked and shown
// full screen.
class KYWIDGETS_EXPORT ink_graphics_abstract_item : public QObject, public QGraphicsItem, protected InkResizeZones
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    enum { Type = InkItemType::Abstract };

    ink_graphics_abstract_item(double sceneWidth, double sceneHeight, QObject *parent = nullptr);

    QRectF boundingRect() const override;
    int type() const override;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setSize(QSizeF pictureSize, QSizeF minimumSize);
    void resize(QSizeF size);
    void setSceneSize(QSizeF size);
    bool isLock() const { return locked; }
    bool isFullScreen() const { return fullScreen; }
    void showFullScreen();
    // Chooses what a double click fills: the scene's first view, or fullWidth by fullHeight. The
    // call itself switches nothing.
    void setShowFullScreen(bool fit) { fitView = fit; }
    void fitScreen() {}
    void setboundingRect(const QRectF &r);
    bool needResize(QPointF pos);
    void autoWelt();
    void resetMovePos(int toOrigin);

    QString getId() const { return id; }
    void setId(const QString &value) { id = value; }
    QPixmap getPicture() const { return picture; }

signals:
    // Sent when the mouse releases a handle, with the rectangle in item coordinates.
    void changeSize(QString id, QRectF rect);

public slots:
    void onBringToBack();
    void onBringToFront();
    void onDeleteItem();
    void onLock();
    void onUnlock();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;


    bool resizing = false;
    QPixmap picture;
    // In item coordinates; its place in the scene is pos() plus its top left corner.
    QRectF rect = QRectF(0, 0, 0, 0);
    // Size last given to setSize() or resize(), the source of the aspect ratio in mouse resizing.
    int pixWidth = 0;
    int pixHeight = 0;
    int sceneWidth = 0;
    int sceneHeight = 0;
    int minWidth = 160;
    int minHeight = 110;
    bool fullScreen = false;
    // Geometry from before full screen, meaningful only once that was entered.
    QPointF savedPos = QPointF(0, 0);
    int savedWidth = 0;
    int savedHeight = 0;
    bool locked = false;
    QPointF pressPos = QPointF(0, 0);
    bool fitView = true;
    int fullWidth = 0;
    int fullHeight = 0;
    QString id;
};
