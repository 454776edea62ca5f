#pragma once

#include "kywidgets_export.h"

class QWidget;

// Makes a panel of a window that holds web views a window of its own that paints all
// its pixels. A window with web views is composed through OpenGL whole on every
// flush (with the software OpenGL the client switches on, on every core); what
// changes inside such a panel is flushed to the panel's window alone. Call it when
// the panel starts to change often, not when it is made: the native window then
// costs the window's first picture nothing. Calling it again does nothing.
KYWIDGETS_EXPORT void kyUseOwnWindow(QWidget *panel);
