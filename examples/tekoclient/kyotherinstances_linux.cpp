#include "kyotherinstances.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real user id of a process from /proc/PID/status, or -1.
qint64 realUid(const QString &procDir)
{
    QFile status(procDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files of /proc report no size: read them whole.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
            bool ok = false;
            const qint64 uid = fields.value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

// The file name of a process's executable, empty when it cannot be read.
QByteArray executableName(const QString &procDir)
{
    char target[PATH_MAX];
    const QByteArray link = QFile::encodeName(procDir + QStringLiteral("/exe"));
    const ssize_t n = ::readlink(link.constData(), target, sizeof(target) - 1);
    if (n <= 0)
        return QByteArray();
    QByteArray path(target, int(n));
    const QByteArray deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path.mid(path.lastIndexOf('/') + 1);
}

// Whether the process runs the same executable file as this one (device and inode of
// the file behind /proc/PID/exe), so that a copy from another bundle is left alone.
bool sameExecutable(const QString &procDir, const struct stat &own)
{
    struct stat other;
    if (::stat(QFile::encodeName(procDir + QStringLiteral("/exe")).constData(), &other) != 0)
        return false;
    return other.st_dev == own.st_dev && other.st_ino == own.st_ino;
}

} // namespace

QList<qint64> otherInstances(const QString &programName, qint64 ownPid)
{
    QList<qint64> found;
    const QByteArray wanted = QFile::encodeName(programName);
    const qint64 ownUid = qint64(::getuid());
    struct stat ownExe;
    if (::stat("/proc/self/exe", &ownExe) != 0)
        return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid <= 0 || pid == ownPid)
            continue;
        const QString procDir = QStringLiteral("/proc/") + entry;
        if (realUid(procDir) != ownUid)
            continue;
        if (executableName(procDir) == wanted && sameExecutable(procDir, ownExe))
            found << pid;
    }
    return found;
}
