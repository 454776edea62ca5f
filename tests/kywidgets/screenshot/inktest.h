/*
 * Feeds synthetic mouse and key events straight into a graphics scene, without a view. The mouse
 * shorthands build on one function, and drag chains them into a gesture. Delivery is synchronous,
 * so the scene has reacted when a helper returns.
 */
#pragma once

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

// Scene-level input, as a view would deliver it.
namespace InkTest {

inline void mouse(QGraphicsScene &scene, QEvent::Type type, QPointF p, Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(p);
    e.setScreenPos(p.toPoint());
    e.setLastScenePos(p);
    // A move reports no button of its own, only the held one in buttons(); a release names its
    // button but holds none.
    e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    e.setButtonDownScenePos(button, p);
    e.setAccepted(false);
    QCoreApplication::sendEvent(&scene, &e);
}

inline void press(QGraphicsScene &s, QPointF p) { mouse(s, QEvent::GraphicsSceneMousePress, p); }
inline void move(QGraphicsScene &s, QPointF p) { mouse(s, QEvent::GraphicsSceneMouseMove, p); }
inline void release(QGraphicsScene &s, QPointF p) { mouse(s, QEvent::GraphicsSceneMouseRelease, p); }

inline void drag(QGraphicsScene &s, QPointF from, const QList<QPointF> &path)
{
    press(s, from);
    for (const QPointF &p : path)
        move(s, p);
    // With an empty path this is a plain click at the start point.
    release(s, path.isEmpty() ? from : path.last());
}

inline void key(QGraphicsScene &s, int key, const QString &text = QString())
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&s, &e);
}

} // namespace InkTest
