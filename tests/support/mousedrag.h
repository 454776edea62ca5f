#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <memory>

namespace KyTest {

// A drag with the left button held along the points (in the widget's coordinates),
// one event a turn of the event loop as a hand would give them: press at the first
// point, moves through the others, release at the last. A web view gets them on the
// widget its page draws into. `done` is called after the release.
inline void drag(QWidget *widget, const QVector<QPoint> &points, std::function<void()> done = {})
{
    if (!widget || points.isEmpty())
        return;
    QPointer<QWidget> target = widget;
    if (auto *view = qobject_cast<QWebEngineView *>(widget))
        if (view->focusProxy())
            target = view->focusProxy();
    const QPoint offset = target->mapFrom(widget, QPoint(0, 0));
    // Each pending step holds the stepping function; the function itself holds only a
    // weak reference, so it goes with the last step (or with the widget).
    auto step = std::make_shared<std::function<void(int)>>();
    const std::weak_ptr<std::function<void(int)>> self = step;
    *step = [=](int i) {
        if (!target)
            return;
        const QPoint local = points.at(qMin(i, points.size() - 1)) + offset;
        const QPoint global = target->mapToGlobal(local);
        const bool first = i == 0;
        const bool last = i == points.size();
        const QEvent::Type type = first ? QEvent::MouseButtonPress : last ? QEvent::MouseButtonRelease : QEvent::MouseMove;
        QMouseEvent event(type, local, target->window()->mapFromGlobal(global), global,
                          first || last ? Qt::LeftButton : Qt::NoButton, last ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        if (last) {
            if (done)
                done();
            return;
        }
        const auto next = self.lock();
        QTimer::singleShot(16, target, [next, i] { (*next)(i + 1); });
    };
    (*step)(0);
}

} // namespace KyTest
