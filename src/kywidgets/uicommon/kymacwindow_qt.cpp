// Window calls for platforms without the native window API: plain Qt.
#include "kymacwindow.h"

#include <QWidget>

void macFramelessWindowHint(QWidget *widget)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    const bool wasVisible = window->isVisible();
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    if (wasVisible)
        window->show();
}

void macShowMinimized(QWidget *widget)
{
    if (widget)
        widget->window()->showMinimized();
}

QWidget *changeWidgetToMacNativeWidget(QWidget *widget, int x, int y)
{
    Q_UNUSED(widget)
    Q_UNUSED(x)
    Q_UNUSED(y)
    // No native window hosting here; nothing calls this outside macOS.
    return nullptr;
}
