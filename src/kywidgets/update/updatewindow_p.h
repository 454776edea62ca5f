#pragma once

class FramelessDialog;
class PmUpdateBottom;
class PmUpdateTop;

namespace KyUpdateWindow {

// The window both update dialogs share: frameless and translucent, 628 x 498, the
// shadowed background "widgetUpdateBg" holding the upper pane (300 high) over the
// lower one, and the style sheet of the "update" bundle. Registers that bundle.
void build(FramelessDialog *window, PmUpdateTop **top, PmUpdateBottom **bottom);

} // namespace KyUpdateWindow
