#include "kyprocesscheck.h"

#include <QByteArray>
#include <QVector>

#include <libproc.h>
#include <sys/proc.h>
#include <sys/proc_info.h>
#include <unistd.h>

bool checkProcessRunning(const qint64 &pid)
{
    const QByteArray toolName("KyLogUpLoad");
    const uid_t ownUid = ::getuid();
    const int count = proc_listallpids(nullptr, 0);
    if (count <= 0)
        return false;
    QVector<pid_t> pids(count + 32);
    const int found = proc_listallpids(pids.data(), int(pids.size() * sizeof(pid_t)));
    for (int i = 0; i < found; ++i) {
        const pid_t other = pids.at(i);
        if (other <= 0 || qint64(other) == pid)
            continue;
        struct proc_bsdinfo info;
        if (proc_pidinfo(other, PROC_PIDTBSDINFO, 0, &info, sizeof(info)) != int(sizeof(info)))
            continue;
        if (info.pbi_ruid != ownUid || info.pbi_status == SZOMB)
            continue;
        char path[PROC_PIDPATHINFO_MAXSIZE];
        const int n = proc_pidpath(other, path, sizeof(path));
        if (n <= 0)
            continue;
        const QByteArray exe(path, n);
        if (exe.mid(exe.lastIndexOf('/') + 1) == toolName)
            return true;
    }
    return false;
}
