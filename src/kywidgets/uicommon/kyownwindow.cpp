#include "kyownwindow.h"

#include <QWidget>

void kyUseOwnWindow(QWidget *panel)
{
    if (!panel || panel->isWindow() || panel->testAttribute(Qt::WA_NativeWindow))
        return;
    // Opaque: a change inside paints the panel, not the window's widgets beneath it
    // (which would be flushed, and composed, with the whole window).
    panel->setAutoFillBackground(true);
    panel->setAttribute(Qt::WA_DontCreateNativeAncestors);
    panel->setAttribute(Qt::WA_NativeWindow);
}
