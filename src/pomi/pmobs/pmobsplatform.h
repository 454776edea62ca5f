#pragma once

#include <vector>

#include "pomi_export.h"

// One screen in backing (device) pixels, fractions dropped.
struct MonitorInfo
{
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

// Clears the list and appends one record per screen, in the system's order. Reads
// the screens of the GUI application: call it on the GUI thread.
POMI_EXPORT void GetMonitors(std::vector<MonitorInfo> &monitors);

// Switches the window server's deferred updates off (false) while a composition
// exists and on again (true) afterwards, where the platform offers the private calls
// for it; elsewhere it does nothing, now and later.
void EnableOSXVSync(bool enable);
