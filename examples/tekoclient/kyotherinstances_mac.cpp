/*
 * Lists the other processes of the same real user that run our executable file, by taking one
 * snapshot of all pids and filtering it by owner and then by device and inode.
 */
#include "kyotherinstances.h"

#include <QVector>

#include <libproc.h>
#include <sys/proc_info.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The executable file of a process (device and inode); false when unreadable.
bool executableFile(pid_t pid, struct stat &file)
{
    char path[PROC_PIDPATHINFO_MAXSIZE];
    if (proc_pidpath(pid, path, sizeof(path)) <= 0)
        return false;
    return ::stat(path, &file) == 0;
}

} // namespace

// The process table through libproc: ids, owners and executable paths, no shell.
QList<qint64> otherInstances(qint64 ownPid)
{
    QList<qint64> found;
    struct stat own;
    if (!executableFile(::getpid(), own))
        return found;
    const uid_t ownUid = ::getuid();
    const int count = proc_listallpids(nullptr, 0);
    if (count <= 0)
        return found;
    // The first call only sized the table; the 16 spare slots take in processes that start before
    // the second call fills it.
    QVector<pid_t> pids(count + 16);
    const int n = proc_listallpids(pids.data(), int(pids.size() * sizeof(pid_t)));
    for (int i = 0; i < n; ++i) {
        const pid_t pid = pids.at(i);
        if (pid <= 0 || qint64(pid) == ownPid)
            continue;
        struct proc_bsdinfo info;
        // A process that has ended since the snapshot returns fewer bytes than the structure and
        // is passed over.
        if (proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof(info)) != int(sizeof(info)))
            continue;
        if (info.pbi_ruid != ownUid)
            continue;
        struct stat other;
        if (executableFile(pid, other) && other.st_dev == own.st_dev && other.st_ino == own.st_ino)
            found << qint64(pid);
    }
    return found;
}
