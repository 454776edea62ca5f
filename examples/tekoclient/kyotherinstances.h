#pragma once

#include <QList>
#include <QString>

// Other running copies of a program of this user: processes other than ownPid whose
// executable file is named exactly programName and is the very file this process
// runs (a copy installed elsewhere is another program). The process table is read
// directly; no shell or helper program is run.
QList<qint64> otherInstances(const QString &programName, qint64 ownPid);
