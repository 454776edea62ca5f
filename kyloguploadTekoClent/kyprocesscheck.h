#pragma once

#include <QtGlobal>

// True when another copy of the log upload tool runs for the same user: a process
// other than pid whose executable is the same file as ours (a tool of another
// bundle is another file and does not count). The process table is read directly;
// no shell or helper program is run.
bool checkProcessRunning(const qint64 &pid);
