#include "QBreakpadHandler.h"

#include "QBreakpadHandler_p.h"
#include "kylogcrash_p.h"

#include <exception_handler.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

template class Singleton<QBreakpadHandler>;

namespace {
const char kDumpGroup[] = "DumpRecord";
const char kDumpKey[] = "IsDump";

// A client that crashes again and again is started again at most once in this
// span, however long each run lasted. The time of the last relaunch is kept beside
// the dumps (the log upload tool only takes the ".dmp" files of that folder).
constexpr qint64 kRelaunchSpanSeconds = 60;
const char kRelaunchStamp[] = "/relaunch.time";

// Seconds since the epoch of the last relaunch, or -1.
qint64 lastRelaunch(const QString &dumpPath)
{
    QFile stamp(dumpPath + QLatin1String(kRelaunchStamp));
    if (dumpPath.isEmpty() || !stamp.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 seconds = stamp.read(32).trimmed().toLongLong(&ok);
    return ok ? seconds : -1;
}

void recordRelaunch(const QString &dumpPath, qint64 now)
{
    if (dumpPath.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(dumpPath + QLatin1String(kRelaunchStamp));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const QByteArray text = QByteArray::number(now);
    if (::write(fd, text.constData(), size_t(text.size())) < 0) {
        // Nothing more to do: the next crash relaunches again.
    }
    ::close(fd);
}
} // namespace

bool DumpCallback(const char *dump_dir, const char *minidump_id, void *context, bool succeeded)
{
    Q_UNUSED(context)
    // From here on the log may be locked by the stopped thread: never wait for it
    // without bound.
    KyLogCrash::enterCrashHandling();

    const QString dumpFile = QString::fromUtf8(dump_dir ? dump_dir : "") + QLatin1Char('/')
        + QString::fromUtf8(minidump_id ? minidump_id : "") + QLatin1String(".dmp");
    qDebug("%s, dump path: %s\n", succeeded ? "Succeed to write minidump" : "Failed to write minidump",
           qUtf8Printable(dumpFile));

    QBreakpadHandler *handler = Singleton<QBreakpadHandler>::instance();
    if (succeeded && !handler->uploadPath().isEmpty()) {
        const bool started = QProcess::startDetached(handler->uploadPath(), {dumpFile});
        qDebug() << "start uploader" << handler->uploadPath() << started;
    }
    handler->launchClient();
    return succeeded;
}

QBreakpadHandler::QBreakpadHandler()
    : QObject(nullptr)
    , d(new QBreakpadHandlerPrivate)
{
}

QBreakpadHandler::~QBreakpadHandler()
{
    // The exception handler stays installed while the rest of the process exits.
    delete d;
}

QString QBreakpadHandler::version()
{
    return QStringLiteral("%1.%2.%3").arg(0).arg(4).arg(0);
}

void QBreakpadHandler::setDumpPath(const QString &path)
{
    QString absolute = path;
    if (QDir::isRelativePath(absolute))
        absolute = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + path);
    QDir().mkpath(absolute);
    if (!QFileInfo(absolute).isDir()) {
        qDebug("Failed to set dump path which not exists: %s", qUtf8Printable(absolute));
        return;
    }
    d->dumpPath = absolute;
    d->exceptionHandler = new google_breakpad::ExceptionHandler(
        absolute.toUtf8().toStdString(), nullptr, DumpCallback, nullptr, true, nullptr);
}

QString QBreakpadHandler::dumpPath() const
{
    return d->dumpPath;
}

void QBreakpadHandler::setUploadPath(const QString &path)
{
    d->uploadPath = path;
}

QString QBreakpadHandler::uploadPath() const
{
    return d->uploadPath;
}

void QBreakpadHandler::setLaunchPath(const QString &path)
{
    d->launchPath = path;
}

QString QBreakpadHandler::launchPath() const
{
    return d->launchPath;
}

void QBreakpadHandler::setDumpRecordPath(const QString &path)
{
    d->dumpRecordPath = path;
}

QString QBreakpadHandler::dumpRecordPath() const
{
    return d->dumpRecordPath;
}

void QBreakpadHandler::setUploadUrl(const QUrl &url)
{
    if (url.isValid() && !url.isEmpty())
        d->uploadUrl = url;
}

QString QBreakpadHandler::uploadUrl() const
{
    return d->uploadUrl.toString();
}

QStringList QBreakpadHandler::dumpFileList() const
{
    if (d->dumpPath.isEmpty())
        return {};
    return QDir(d->dumpPath).entryList({QStringLiteral("*.dmp")});
}

void QBreakpadHandler::setDumpRecord(bool isDump)
{
    qDebug() << "d->dumpRecordPath" << d->dumpRecordPath;
    if (d->dumpRecordPath.isEmpty())
        return;
    QSettings settings(d->dumpRecordPath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QLatin1String(kDumpGroup));
    settings.setValue(QLatin1String(kDumpKey), isDump);
    settings.endGroup();
    settings.sync();
}

bool QBreakpadHandler::dumpRecord() const
{
    if (d->dumpRecordPath.isEmpty())
        return false;
    QSettings settings(d->dumpRecordPath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(QLatin1String(kDumpGroup) + QLatin1Char('/') + QLatin1String(kDumpKey), false).toBool();
}

void QBreakpadHandler::launchClient()
{
    qDebug() << "launch client" << d->launchPath;
    // A mark that is still set means the relaunched client crashed again before it
    // got far enough to clear it: starting it once more would loop for ever.
    const bool crashedBefore = dumpRecord();
    setDumpRecord(true);
    if (crashedBefore) {
        qDebug() << "crash mark still set, the client is not started again";
        return;
    }
    if (d->launchPath.isEmpty())
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 last = lastRelaunch(d->dumpPath);
    // A time ahead of the clock (the clock was set back) does not count.
    if (last >= 0 && last <= now && now - last < kRelaunchSpanSeconds) {
        qDebug() << "client relaunched" << now - last << "s ago, not started again";
        return;
    }
    recordRelaunch(d->dumpPath, now);
    QProcess::startDetached(d->launchPath, {});
}
