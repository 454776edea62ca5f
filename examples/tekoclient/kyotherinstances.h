#pragma once

#include <QList>
#include <QtGlobal>

// Other running copies of this program for this user: processes other than ownPid
// whose executable is the same file as ours. A copy started from another bundle or
// installation is a different file and does not count. The process table is read
// directly; no shell or helper program is run.
QList<qint64> otherInstances(qint64 ownPid);
