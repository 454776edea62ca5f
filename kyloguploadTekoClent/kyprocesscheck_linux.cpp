#include "kyprocesscheck.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real user id of a process from /proc/PID/status, or -1.
qint64 realUid(const QString &procDir)
{
    QFile status(procDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files of /proc report no size: read them whole rather than line by line.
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

// The executable file of a process (device and inode of the target of its "exe"
// link); false when it cannot be read (another user's process, a kernel thread).
bool executableFile(const QString &procDir, struct stat &file)
{
    const QByteArray link = QFile::encodeName(procDir + QStringLiteral("/exe"));
    return ::stat(link.constData(), &file) == 0;
}

} // namespace

bool checkProcessRunning(const qint64 &pid)
{
    struct stat own;
    if (!executableFile(QStringLiteral("/proc/self"), own))
        return false;
    const qint64 ownUid = qint64(::getuid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 other = entry.toLongLong(&isPid);
        if (!isPid || other == pid)
            continue;
        const QString procDir = QStringLiteral("/proc/") + entry;
        if (realUid(procDir) != ownUid)
            continue;
        struct stat file;
        if (executableFile(procDir, file) && file.st_dev == own.st_dev && file.st_ino == own.st_ino)
            return true;
    }
    return false;
}
