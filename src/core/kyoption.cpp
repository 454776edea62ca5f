/*
 * Wraps INI files in group and key access, and works out where the client's files live. Three
 * process-wide holders open their file on first use and keep it until exit. The user's info.ini is
 * special: it is copied from the resource folder into the writable data folder and restricted to
 * its owner. The copy and folder helpers serve that step and stand on their own, as does mSleep,
 * which waits without freezing the event loop.
 */
#include "kyoption.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

KyOption::KyOption(const QString &filePath)
    : m_settings(new QSettings(filePath, QSettings::IniFormat))
{
    // Has to come before the first read or write, so that non-ASCII text is stored as plain UTF-8
    // rather than as escape sequences.
    m_settings->setIniCodec("UTF-8");
}

KyOption::~KyOption()
{
    delete m_settings;
}

void KyOption::setOption(const QString &group, const QString &key, const QVariant &value)
{
    // The group stays active on the shared QSettings until endGroup; without that call the next
    // access would be nested, looking up "a/b/key" instead of "b/key".
    m_settings->beginGroup(group);
    m_settings->setValue(key, value);
    m_settings->endGroup();
    // Writes the change to disk at once instead of waiting for the event loop or the destructor,
    // and also picks up changes other processes made to the file.
    m_settings->sync();
}

QVariant KyOption::getOption(const QString &group, const QString &key, const QVariant &defaultValue)
{
    m_settings->beginGroup(group);
    const QVariant value = m_settings->value(key, defaultValue);
    m_settings->endGroup();
    return value;
}

bool KyOption::isExistKey(const QString &group, const QString &key)
{
    m_settings->beginGroup(group);
    // childKeys lists only the keys directly inside the group, so a key such as "sub/name" is not
    // found here. The case must match exactly.
    const bool exists = m_settings->childKeys().contains(key, Qt::CaseSensitive);
    m_settings->endGroup();
    return exists;
}

KyOption *KyOption::settings()
{
    // The path is worked out once, on the first call. That call needs an existing
    // QCoreApplication, because the path starts from applicationDirPath. Callers must not delete
    // the returned object.
    static KyOption holder(getSettingFile());
    return &holder;
}

KyOption *KyOption::userInfo()
{
    // getUserInfoFile may create the user's copy as a side effect. Its choice holds for the whole
    // process, even if the other file appears later.
    static KyOption holder(getUserInfoFile());
    return &holder;
}

KyOption *KyOption::videoSettings()
{
    static KyOption holder(getVideoSettingFile());
    return &holder;
}

QString KyOption::getSettingFile()
{
    return getDataPath() + QStringLiteral("/config/setting.ini");
}

namespace {

// On a folder the execute bit is the right to enter it; without it the owner could not open the
// files inside.
const QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

// The user's settings hold their logins: the data folder, its config folder and the
// file are the user's alone (also when an earlier version left them readable).
void makePrivate(const QString &userPath)
{
    // For "/data/App/config/info.ini" this gives "/data/App/config", and the loop handles its
    // parent "/data/App" before it.
    const QString config = QFileInfo(userPath).absolutePath();
    for (const QString &folder : {QFileInfo(config).absolutePath(), config}) {
        if (QFileInfo(folder).isDir())
            QFile::setPermissions(folder, kPrivateFolder);
    }
    // Before the first copy the file does not exist yet; the call then fails and the result is
    // ignored.
    QFile::setPermissions(userPath, kPrivateFile);
}

} // namespace

// Prefers the user's existing copy, then tries to make one from the resource file. If there is
// nothing to copy, or the copy fails, the resource path is returned, so the caller gets a path
// that may not exist.
QString KyOption::getUserInfoFile()
{
    const QString userPath = getAppDataPath() + QStringLiteral("/config/info.ini");
    const QString resourcePath = getDataPath() + QStringLiteral("/config/info.ini");
    if (QFile::exists(userPath)) {
        makePrivate(userPath);
        return userPath;
    }
    if (!QFile::exists(resourcePath))
        return resourcePath;
    // The folders are private before the copy lands in them.
    mkFilePath(userPath);
    makePrivate(userPath);
    if (copyFileToPath(resourcePath, userPath, false)) {
        // QFile::copy carries over the permissions of the source, so the new file needs its own
        // restriction; this also makes a copy of a read-only resource writable.
        makePrivate(userPath);
        return userPath;
    }
    return resourcePath;
}

QString KyOption::getVideoSettingFile()
{
    return getDataPath() + QStringLiteral("/config/video.ini");
}

QString KyOption::getUploadPath()
{
    return getDataPath() + QStringLiteral("/config/upload.ini");
}

QString KyOption::getDocDirPath()
{
    return getDataPath() + QStringLiteral("/docs/");
}

QString KyOption::getDataPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources");
}

QString KyOption::getAppDataPath()
{
    // The path is built from the application and organization names, so these must be set before
    // the first use of userInfo().
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

bool KyOption::settingsFileExist()
{
    return QFile::exists(getSettingFile());
}

bool KyOption::videoSettingsFileExist()
{
    return QFile::exists(getVideoSettingFile());
}

// Returns true when both paths are the same text, since there is nothing to do. With overwrite
// false an existing destination stays untouched and the result is false, because QFile::copy does
// not replace files.
bool KyOption::copyFileToPath(QString source, QString destination, bool overwrite)
{
    destination.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (source == destination)
        return true;
    if (!QFile::exists(source))
        return false;
    if (!QFileInfo::exists(destination))
        mkFilePath(destination);
    else if (overwrite)
        QFile::remove(destination);
    return QFile::copy(source, destination);
}

bool KyOption::copyDirectoryFiles(const QString &source, const QString &destination, bool overwrite)
{
    const QDir sourceDir(source);
    QDir targetDir(destination);
    // mkdir creates one level only, so the parent of the destination must already exist.
    if (!targetDir.exists() && !targetDir.mkdir(targetDir.absolutePath()))
        return false;

    const QFileInfoList entries = sourceDir.entryInfoList();
    for (const QFileInfo &entry : entries) {
        // entryInfoList reports these two as well; following them would recurse into the same
        // folder or climb out of it.
        if (entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String(".."))
            continue;
        const QString target = targetDir.filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyDirectoryFiles(entry.filePath(), target, overwrite))
                return false;
        } else {
            // Without overwrite, a file already at the target makes the copy below fail. The first
            // failure ends the whole run, and files copied so far remain.
            if (overwrite && targetDir.exists(entry.fileName()))
                targetDir.remove(entry.fileName());
            if (!QFile::copy(entry.filePath(), target))
                return false;
        }
    }
    return true;
}

void KyOption::mkFilePath(const QString &filePath)
{
    // Takes the folder part only: "a/b/c.ini" creates "a/b" and leaves the file itself to the
    // caller.
    const QDir dir = QFileInfo(filePath).absoluteDir();
    if (!dir.exists())
        QDir().mkpath(dir.absolutePath());
}

void KyOption::mkPath(const QString &path)
{
    QDir dir(path);
    if (!dir.exists())
        QDir().mkpath(path);
}

// Slots run during the wait, so on return the caller's state may have changed, and this function
// may even have been entered again.
void KyOption::mSleep(int ms)
{
    if (ms <= 0)
        return;
    // A local event loop rather than a polling loop: the thread sleeps until an
    // event or the deadline arrives.
    QElapsedTimer timer;
    timer.start();
    // The loop can end before the deadline. If 100 ms were asked for and it ends after 60, another
    // round waits for the remaining 40.
    while (timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(int(ms - timer.elapsed()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::AllEvents);
    }
}
