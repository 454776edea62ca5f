/*
 * Answers the platform questions from text files the Linux kernel and the distribution provide,
 * with uname as the fallback for the version. The two memory functions share one line reader and
 * fail as soon as a value they need is absent.
 */
#include "kysysteminfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <sys/utsname.h>

namespace {

// Reads "Key:   value kB" lines of /proc/meminfo.
bool meminfoKb(const char *key, quint64 &kb)
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The colon makes the match exact: "Inactive:" does not pick up the "Inactive(anon):" line.
    const QByteArray wanted = QByteArray(key) + ':';
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(wanted)) {
            bool ok = false;
            // For "MemTotal:  16314532 kB" the trimmed rest splits into "16314532" and "kB"; an
            // empty or non-numeric first part leaves ok false.
            kb = line.mid(wanted.size()).trimmed().split(' ').value(0).toULongLong(&ok);
            return ok;
        }
    }
    return false;
}

bool parseVersion(const QString &text, int &major, int &minor, int &patch)
{
    // Only the start is anchored and the later parts are optional: "5.15.0-91-generic" gives 5,
    // 15, 0 and "22.04" gives 22, 4, 0, since an empty capture converts to 0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?")).match(text);
    if (!m.hasMatch())
        return false;
    major = m.captured(1).toInt();
    minor = m.captured(2).toInt();
    patch = m.captured(3).toInt();
    return true;
}

} // namespace

namespace KySystemInfoPlatform {

bool freeMemoryBytes(quint64 &bytes)
{
    quint64 freeKb = 0, inactiveKb = 0;
    if (!meminfoKb("MemFree", freeKb) || !meminfoKb("Inactive", inactiveKb))
        return false;
    // The file's kB are units of 1024 bytes.
    bytes = (freeKb + inactiveKb) * 1024;
    return true;
}

bool totalMemoryBytes(quint64 &bytes)
{
    quint64 kb = 0;
    if (!meminfoKb("MemTotal", kb))
        return false;
    bytes = kb * 1024;
    return true;
}

bool osVersion(int &major, int &minor, int &patch)
{
    QFile f(QStringLiteral("/etc/os-release"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("VERSION_ID=")) {
                QString v = QString::fromUtf8(line.mid(11)).trimmed();
                v.remove(QLatin1Char('"'));
                if (parseVersion(v, major, minor, patch))
                    return true;
            }
        }
    }
    // Reached when os-release cannot be opened or has no numeric VERSION_ID; the numbers are then
    // those of the kernel release.
    utsname u{};
    if (uname(&u) == 0)
        return parseVersion(QString::fromLatin1(u.release), major, minor, patch);
    return false;
}

std::string hardwareModel()
{
    QFile f(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    return f.readAll().trimmed().toStdString();
}

} // namespace KySystemInfoPlatform
