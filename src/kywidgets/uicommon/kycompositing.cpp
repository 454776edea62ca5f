/*
 * Decides how a window with see-through margins is drawn and keeps the windows under it fresh.
 * Each window set up here gets one shared event filter, with or without a compositor; when the
 * window hides or moves, the filter asks the application's other visible windows to update the
 * part it covered.
 */
#include "kycompositing.h"

#include <QApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QWidget>

namespace KyCompositing {
namespace {

class BeneathRepainter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(watched);
        if (window && window->isWindow()) {
            if (event->type() == QEvent::Hide)
                repaintOthers(window, window->frameGeometry());
            else if (event->type() == QEvent::Move && window->isVisible())
                repaintOthers(window, QRect(static_cast<QMoveEvent *>(event)->oldPos(), window->frameGeometry().size()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void repaintOthers(const QWidget *gone, const QRect &covered)
    {
        for (QWidget *other : QApplication::topLevelWidgets()) {
            if (other == gone || !other->isVisible())
                continue;
            // In the other window's own coordinates: for one at (100, 100) sized 400 x 300, a
            // covered 200 x 100 area at (450, 350) leaves 50 x 50 to update.
            const QRect beneath = QRect(other->mapFromGlobal(covered.topLeft()), covered.size()).intersected(other->rect());
            if (!beneath.isEmpty())
                other->update(beneath);
        }
    }
};

} // namespace

void repaintBeneathWhenGone(QWidget *window)
{
    // The application owns the filter; QPointer turns null if it is destroyed, so a later call
    // makes a new one.
    static QPointer<BeneathRepainter> repainter;
    if (!repainter)
        repainter = new BeneathRepainter(qApp);
    window->removeEventFilter(repainter);
    window->installEventFilter(repainter);
}

void setTranslucentWindow(QWidget *window)
{
    repaintBeneathWhenGone(window);
    if (running()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    window->setAutoFillBackground(true);
}

} // namespace KyCompositing
