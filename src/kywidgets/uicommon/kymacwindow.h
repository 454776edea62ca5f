#pragma once

#include "kywidgets_export.h"

class QWidget;

// Window calls of the classroom-wide title-bar treatment. On macOS they act on the
// widget's native window; elsewhere they reach the same visible effect through Qt.

// Hides the system title bar's look and its standard buttons (elsewhere: frameless hint).
KYWIDGETS_EXPORT void macFramelessWindowHint(QWidget *widget);
// Minimises the widget's window.
KYWIDGETS_EXPORT void macShowMinimized(QWidget *widget);
// Puts the widget into a new native window at (x, y); returns the hosting widget, or
// null for a null widget and on platforms without native hosting.
KYWIDGETS_EXPORT QWidget *changeWidgetToMacNativeWidget(QWidget *widget, int x, int y);
