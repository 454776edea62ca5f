/*
 * Tells whether another live process of the same user runs the same executable file as this one,
 * matched by device and inode, so that its path or name does not matter.
 */
#include "kyprocesscheck.h"

#include <QVector>

#include <libproc.h>
#include <sys/proc.h>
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

bool checkProcessRunning(const qint64 &pid)
{
    struct stat own;
    if (!executableFile(::getpid(), own))
        return false;
    const uid_t ownUid = ::getuid();
    const int count = proc_listallpids(nullptr, 0);
    if (count <= 0)
        return false;
    // Processes can start between the two calls, so 32 spare entries are added to the first count.
    QVector<pid_t> pids(count + 32);
    const int found = proc_listallpids(pids.data(), int(pids.size() * sizeof(pid_t)));
    for (int i = 0; i < found; ++i) {
        const pid_t other = pids.at(i);
        if (other <= 0 || qint64(other) == pid)
            continue;
        struct proc_bsdinfo info;
        // Any other size gives no usable record, for example when the process has ended meanwhile.
        if (proc_pidinfo(other, PROC_PIDTBSDINFO, 0, &info, sizeof(info)) != int(sizeof(info)))
            continue;
        if (info.pbi_ruid != ownUid || info.pbi_status == SZOMB)
            continue;
        struct stat file;
        if (executableFile(other, file) && file.st_dev == own.st_dev && file.st_ino == own.st_ino)
            return true;
    }
    return false;
}
