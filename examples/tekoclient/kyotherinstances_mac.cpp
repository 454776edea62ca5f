#include "kyotherinstances.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

#include <libproc.h>
#include <sys/proc_info.h>
#include <unistd.h>

// The process table through libproc: ids, owners and executable paths, no shell.
QList<qint64> otherInstances(const QString &programName, qint64 ownPid)
{
    QList<qint64> found;
    const QByteArray wanted = QFile::encodeName(programName);
    const uid_t ownUid = ::getuid();
    const int count = proc_listallpids(nullptr, 0);
    if (count <= 0)
        return found;
    QVector<pid_t> pids(count + 16);
    const int n = proc_listallpids(pids.data(), int(pids.size() * sizeof(pid_t)));
    for (int i = 0; i < n; ++i) {
        const pid_t pid = pids.at(i);
        if (pid <= 0 || qint64(pid) == ownPid)
            continue;
        struct proc_bsdinfo info;
        if (proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof(info)) != int(sizeof(info)))
            continue;
        if (info.pbi_ruid != ownUid)
            continue;
        char path[PROC_PIDPATHINFO_MAXSIZE];
        if (proc_pidpath(pid, path, sizeof(path)) <= 0)
            continue;
        QByteArray p(path);
        if (p.mid(p.lastIndexOf('/') + 1) == wanted)
            found << qint64(pid);
    }
    return found;
}
