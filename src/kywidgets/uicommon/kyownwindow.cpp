#include "kyownwindow.h"

#include <QWidget>
#include <QWindow>

void kyUseOwnWindow(QWidget *panel)
{
    if (!panel || panel->isWindow() || panel->testAttribute(Qt::WA_NativeWindow))
        return;
    // Opaque: a change inside paints the panel, not the window's widgets beneath it
    // (which would be flushed, and composed, with the whole window).
    panel->setAutoFillBackground(true);
    panel->setAttribute(Qt::WA_DontCreateNativeAncestors);
    panel->setAttribute(Qt::WA_NativeWindow);
    // A window made for a widget already laid out starts at the widget's place in its
    // parent; its place is in the nearest window above it. Later moves place it so.
    QWindow *own = panel->windowHandle();
    QWidget *host = panel->nativeParentWidget();
    if (own && host)
        own->setGeometry(QRect(panel->mapTo(host, QPoint(0, 0)), panel->size()));
}
