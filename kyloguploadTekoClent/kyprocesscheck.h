#pragma once

#include <QtGlobal>

// True when another process of the log upload tool runs for the same user: a
// process other than pid whose executable is named "KyLogUpLoad" and is the very
// file this process runs. The process table is read directly; no shell or helper
// program is run.
bool checkProcessRunning(const qint64 &pid);
