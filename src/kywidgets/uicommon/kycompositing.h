#pragma once

#include "kywidgets_export.h"

class QWidget;

// Windows with see-through parts (shadows, rounded corners, the guide's dimming) need
// a compositing window manager: without one the X server shows every transparent
// pixel black.
namespace KyCompositing {

// True where see-through windows are drawn as such (always off X11).
KYWIDGETS_EXPORT bool running();

// A window drawn with see-through margins where that works; otherwise an opaque
// window whose margins take the window colour, a plain frame around its contents.
KYWIDGETS_EXPORT void setTranslucentWindow(QWidget *window);

// When `window` hides or moves away, the application's other windows draw again
// what it covered. Under a compositor a window drawn with OpenGL (one holding a web
// page) can otherwise keep pixels of a see-through window that stood over it, such
// as a tip's shadow, until something else draws there.
KYWIDGETS_EXPORT void repaintBeneathWhenGone(QWidget *window);

} // namespace KyCompositing
