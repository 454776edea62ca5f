#include "kylogupload.h"

#include <JlCompress.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {

const char kRetryListName[] = "/uploaderror.ini";
const char kRetryArray[] = "uploaderror";

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Same size and same bytes.
bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

// A free name in folder for a file called name: the name itself, or the name with
// "_recovered" and a number before its suffix.
QString freeName(const QString &folder, const QString &name)
{
    QString candidate = folder + QLatin1Char('/') + name;
    const QFileInfo info(name);
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n) {
        candidate = QStringLiteral("%1/%2_recovered%3%4")
                        .arg(folder, info.completeBaseName(), QString::number(n),
                             info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    }
    return candidate;
}


} // namespace

KyLogUpLoad::KyLogUpLoad(QCoreApplication *app, QObject *parent)
    : QObject(parent)
    , m_logsFolder(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/logs")))
    , m_app(app)
{
    m_uploadTimer.setSingleShot(true);
    connect(&m_HttpUploadLog, &kyHttpUploadLog::finished, this, &KyLogUpLoad::OnFinish);
    connect(&m_uploadTimer, &QTimer::timeout, this, &KyLogUpLoad::OnTimeOut);
}

void KyLogUpLoad::Init(const QString &roomId, const QString &lessonId, const QString &userRole,
                       const QStringList &names, const QString &url)
{
    m_roomId = roomId;
    m_lessonId = lessonId;
    m_userRole = userRole;
    m_names = names;
    m_HttpUploadLog.setUrl(QUrl(url));
}

void KyLogUpLoad::Put(LOG_UPLOAD_TYPE type)
{
    m_uploadType = type;
    DealLastTimeZipfile();
    recoverLeftovers();
    switch (type) {
    case LOG_UPLOAD_START:
        AtStartLogUpLoad();
        break;
    case LOG_UPLOAD_RUN:
        AtRunLogUpLoad();
        break;
    case LOG_UPLOAD_EXIT:
        AtExitLogUpLoad();
        break;
    default:
        // Nothing would ever be queued: end instead of waiting for ever.
        qWarning().noquote() << (QStringLiteral("error(eType[0,2]) type:") + QString::number(int(type)));
        QMetaObject::invokeMethod(m_app, [app = m_app] { app->exit(-1); }, Qt::QueuedConnection);
        break;
    }
}

// The retry list is read but left as it is: it is rewritten only once an entry's
// upload has an outcome, so a run that dies on the way loses nothing.
void KyLogUpLoad::DealLastTimeZipfile()
{
    const QString path = m_logsFolder + QLatin1String(kRetryListName);
    if (!QFileInfo::exists(path))
        return;
    bool refused = false;
    {
        QSettings ini(path, QSettings::IniFormat);
        const int count = ini.beginReadArray(QLatin1String(kRetryArray));
        for (int i = 0; i < count; ++i) {
            ini.setArrayIndex(i);
            const ST_KY_UP_LOAD_DATA entry{ini.value(QStringLiteral("fileName")).toString(),
                                           ini.value(QStringLiteral("dest_file_path")).toString()};
            if (entry.file.isEmpty())
                continue;
            // Only zips of the tool's own folders are sent and moved; a listed path
            // elsewhere (or a link leading there) is forgotten.
            if (!isOwnFile(entry.file) || hasControlCharacter(entry.destination)) {
                qWarning().noquote() << (QStringLiteral("retry entry refused:") + entry.file);
                refused = true;
                continue;
            }
            m_zipQueue.append(entry);
            m_retryList.append(entry);
            qDebug().noquote() << (QString::number(i + 1) + QLatin1Char(':') + entry.file + QLatin1Char(':') + entry.destination);
        }
        ini.endArray();
    }
    if (refused)
        WriteErrorInfo();
}

bool KyLogUpLoad::isOwnFile(const QString &path) const
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    const QString root = QFileInfo(m_logsFolder).canonicalFilePath();
    const QString file = info.canonicalFilePath();
    return !root.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

// Staging folders of a run that ended before its zip was listed (killed while
// moving or zipping): the zip beside such a folder is incomplete and goes; the logs
// return to where they were collected from, so that this or a later run collects
// them again. A folder whose zip is listed had only its removal left to do.
void KyLogUpLoad::recoverLeftovers()
{
    static const QRegularExpression stagingName(QStringLiteral("^.+_\\d{4}-\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d\\d$"));
    const QFileInfoList folders =
        QDir(m_logsFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &folder : folders) {
        if (!stagingName.match(folder.fileName()).hasMatch())
            continue;
        const QString staging = folder.absoluteFilePath();
        const QString zip = staging + QStringLiteral(".zip");
        bool listed = false;
        for (const ST_KY_UP_LOAD_DATA &entry : qAsConst(m_retryList))
            listed = listed || QDir::cleanPath(entry.file) == QDir::cleanPath(zip);
        if (listed) {
            QDir(staging).removeRecursively();
            qDebug().noquote() << (QStringLiteral("staging folder of a listed zip removed:") + staging);
            continue;
        }
        if (QFileInfo(zip).isFile() && QFile::remove(zip))
            qDebug().noquote() << (QStringLiteral("incomplete zip removed:") + zip);
        moveBack(staging);
    }
}

// Moves the files of a staging folder back: files of its top to the logs folder,
// "crashes" to the dump folder, other sub-folders to the TAL log sets. A copy equal
// to the file still in place (a user-requested upload copies) is dropped instead.
void KyLogUpLoad::moveBack(const QString &staging)
{
    QDirIterator it(staging, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(staging).relativeFilePath(QFileInfo(file).absolutePath());
        QString targetFolder = m_logsFolder;
        if (relative == QLatin1String("crashes"))
            targetFolder += QStringLiteral("/crashes");
        else if (relative != QLatin1String("."))
            targetFolder += QStringLiteral("/tallogs/") + relative;
        QDir().mkpath(targetFolder);
        const QString name = QFileInfo(file).fileName();
        const QString inPlace = targetFolder + QLatin1Char('/') + name;
        if (QFileInfo(inPlace).isFile() && sameContent(file, inPlace)) {
            QFile::remove(file);
            continue;
        }
        const QString target = freeName(targetFolder, name);
        if (QFile::rename(file, target))
            qDebug().noquote() << (QStringLiteral("moved back :") + file + QLatin1Char(':') + target);
        else
            qWarning().noquote() << (QStringLiteral("move back fail:") + file + QLatin1Char(':') + target);
    }
    // Only empty folders go: anything that could not be moved back stays.
    QDirIterator dirs(staging, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList sub;
    while (dirs.hasNext())
        sub.prepend(dirs.next());
    for (const QString &d : qAsConst(sub))
        QDir().rmdir(d);
    QDir().rmdir(staging);
}

void KyLogUpLoad::AtStartLogUpLoad()
{
    qDebug().noquote() << (QStringLiteral("AtStartLogUpLoad...."));
    UpLoadForPath(m_logsFolder, QStringLiteral("log"), QString());
    UpLoadForPath(m_logsFolder + QStringLiteral("/crashes"), QStringLiteral("dmp"), QStringLiteral("crashes"));
    upLoad();
}

void KyLogUpLoad::AtRunLogUpLoad()
{
    qDebug().noquote() << (QStringLiteral("AtRunLogUpLoad...."));
    for (const QString &name : qAsConst(m_names)) {
        // The names are plain file names of the logs folder; one naming another
        // folder is not followed.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")) {
            qWarning().noquote() << (QStringLiteral("not a log file name:") + name);
            continue;
        }
        UpLoadForName(name, m_logsFolder + QLatin1Char('/') + name);
    }
    upLoad();
}

void KyLogUpLoad::AtExitLogUpLoad()
{
    qDebug().noquote() << (QStringLiteral("AtExitLogUpLoad...."));
    QTimer::singleShot(exitCollectDelayMs, this, [this] {
        UpLoadForPath(m_logsFolder, QStringLiteral("log"), QString());
        UpLoadForPath(m_logsFolder + QStringLiteral("/crashes"), QStringLiteral("dmp"), QStringLiteral("crashes"));
        UpLoadTallLog();
        upLoad();
    });
}

void KyLogUpLoad::UpLoadForPath(const QString &folder, const QString &suffix, const QString &destination)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo &info : files) {
        if (info.suffix() != suffix || m_names.contains(info.fileName()))
            continue;
        m_collectQueue.append({info.absoluteFilePath(), destination});
    }
}

void KyLogUpLoad::UpLoadForName(const QString &name, const QString &path)
{
    Q_UNUSED(name)
    m_collectQueue.append({path, QString()});
}

void KyLogUpLoad::UpLoadTallLog()
{
    const QString tallogs = m_logsFolder + QStringLiteral("/tallogs");
    qDebug().noquote() << (QStringLiteral("strTallLogPath:") + tallogs);
    const QStringList folders = QDir(tallogs).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &sub : folders)
        UpLoadForPath(tallogs + QLatin1Char('/') + sub, QStringLiteral("log"), sub);
}

bool KyLogUpLoad::stageItem(const QString &staging, const ST_KY_UP_LOAD_DATA &item)
{
    const QString name = QFileInfo(item.file).fileName();
    // Links are never followed: one could lead to a private file elsewhere.
    if (QFileInfo(item.file).isSymLink()) {
        qWarning().noquote() << (QStringLiteral("link skipped:") + item.file);
        return false;
    }
    QString targetFolder = staging;
    if (!item.destination.isEmpty()) {
        targetFolder += QLatin1Char('/') + item.destination;
        QDir().mkpath(targetFolder);
    }
    const QString target = targetFolder + QLatin1Char('/') + name;
    if (QFileInfo(target).isFile())
        QFile::remove(target);

    if (m_uploadType == LOG_UPLOAD_RUN) {
        const bool copied = QFile::copy(item.file, target);
        qDebug().noquote() << ((copied ? QStringLiteral("copy success :") : QStringLiteral("copy fail :")) + item.file
                + QLatin1Char(':') + target);
        return true;
    }
    if (!QFile::rename(item.file, target)) {
        qWarning().noquote() << (QStringLiteral("rename fail:") + item.file + QLatin1Char(':') + target);
        return false;
    }
    qDebug().noquote() << (QStringLiteral("rename success :") + item.file + QLatin1Char(':') + target);
    const QString sourceFolder = QFileInfo(item.file).absolutePath();
    QDir folder(sourceFolder);
    if (folder.isEmpty() && QDir().rmdir(sourceFolder))
        qDebug().noquote() << (QStringLiteral("rmdir:") + sourceFolder);
    return true;
}

void KyLogUpLoad::upLoad()
{
    if (m_collectQueue.isEmpty()) {
        UpLoadZipFile();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString time = now.toString(QStringLiteral("yyyy-MM-dd_hh_mm_ss"));
    const QString stagingName = QStringLiteral("%1_%2").arg(m_userRole, time);
    const QString staging = m_logsFolder + QLatin1Char('/') + stagingName;
    if (QDir(staging).exists() && QDir(staging).isEmpty())
        QDir().rmdir(staging);
    QDir().mkpath(staging);

    bool filled = false;
    for (const ST_KY_UP_LOAD_DATA &item : qAsConst(m_collectQueue))
        filled = stageItem(staging, item) || filled;
    m_collectQueue.clear();

    if (!filled) {
        qDebug().noquote() << (QStringLiteral("not need upload!"));
        if (QDir(staging).isEmpty())
            QDir().rmdir(staging);
        UpLoadZipFile();
        return;
    }

    const QString zipFile = QStringLiteral("%1/%2%3").arg(m_logsFolder, stagingName, QStringLiteral(".zip"));
    if (!JlCompress::compressDir(zipFile, staging, true)) {
        // The logs go back and wait for the next collection.
        qWarning().noquote() << (zipFile + QStringLiteral(" compression fail!"));
        QFile::remove(zipFile);
        moveBack(staging);
        UpLoadZipFile();
        return;
    }
    qDebug().noquote() << (zipFile + QStringLiteral(" compression success!"));
    const QString remotePath = QStringLiteral("tekoclientlog/%1/%2/%3")
                                   .arg(now.toString(QStringLiteral("yyyy-MM-dd")),
                                        QStringLiteral("%1_%2").arg(m_roomId, m_lessonId),
                                        QStringLiteral("%1_%2%3").arg(m_userRole, time, QStringLiteral(".zip")));
    const ST_KY_UP_LOAD_DATA entry{zipFile, remotePath};
    m_zipQueue.append(entry);
    // Listed before the staging folder goes and before its upload starts: a run that
    // ends on the way keeps it.
    m_retryList.append(entry);
    WriteErrorInfo();
    QDir(staging).removeRecursively();
    UpLoadZipFile();
}

void KyLogUpLoad::UpLoadZipFile()
{
    while (!m_zipQueue.isEmpty()) {
        const ST_KY_UP_LOAD_DATA entry = m_zipQueue.first();
        m_currentUpload = entry.file;
        m_uploadTimer.start(uploadTimeoutMs);
        if (m_HttpUploadLog.uploadLog(entry.file, entry.destination))
            return;
        // A zip that is gone or unreadable is dropped, not retried.
        m_uploadTimer.stop();
        m_zipQueue.removeFirst();
        forgetRetryEntry(entry.file);
        WriteErrorInfo();
    }
    m_uploadTimer.stop();
    QTimer::singleShot(exitDelayMs, this, &KyLogUpLoad::OnExit);
}

void KyLogUpLoad::OnFinish(bool bSuccess, QString strFileName, QString dest_file_path)
{
    m_uploadTimer.stop();
    for (int i = 0; i < m_zipQueue.size(); ++i) {
        if (m_zipQueue.at(i).file == m_currentUpload) {
            m_zipQueue.removeAt(i);
            break;
        }
    }
    qDebug().noquote() << ((bSuccess ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(',') + strFileName
            + QLatin1Char(',') + QString::number(m_uploadType));
    m_HttpUploadLog.DecrementPostNum();
    if (bSuccess) {
        forgetRetryEntry(strFileName);
        moveToUploaded(strFileName);
    } else {
        ++m_retryCount;
        qDebug().noquote() << (QString::number(m_retryCount) + QLatin1Char(':') + strFileName + QLatin1Char(':') + dest_file_path);
    }
    WriteErrorInfo();
    UpLoadZipFile();
}

void KyLogUpLoad::OnExit()
{
    qDebug().noquote() << (QStringLiteral("m_HttpUploadLog.GetPostNum():") + QString::number(m_HttpUploadLog.GetPostNum()));
    qDebug().noquote() << (QStringLiteral("exit!"));
    m_app->exit(0);
}

// An upload without an answer within its time limit counts as failed.
void KyLogUpLoad::OnTimeOut()
{
    if (m_zipQueue.isEmpty()) {
        m_uploadTimer.stop();
        return;
    }
    qWarning().noquote() << (QStringLiteral("upload timed out:") + m_currentUpload);
    if (m_HttpUploadLog.abortUpload())
        return; // the aborted upload reports its failure through OnFinish
    const ST_KY_UP_LOAD_DATA entry = m_zipQueue.first();
    OnFinish(false, entry.file, entry.destination);
}

void KyLogUpLoad::moveToUploaded(const QString &zipFile)
{
    if (!isOwnFile(zipFile))
        return;
    const QString folder = m_logsFolder + QStringLiteral("/uploaded");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString target = folder + QLatin1Char('/') + QFileInfo(zipFile).fileName();
    if (QFileInfo(target).isFile())
        QFile::remove(target);
    if (QFile::rename(zipFile, target))
        qDebug().noquote() << (QStringLiteral("rename success :") + zipFile + QLatin1Char(':') + target);
    else
        qWarning().noquote() << (QStringLiteral("rename fail:") + zipFile + QLatin1Char(':') + target);
}

void KyLogUpLoad::forgetRetryEntry(const QString &file)
{
    for (int i = 0; i < m_retryList.size(); ++i) {
        if (m_retryList.at(i).file == file) {
            m_retryList.removeAt(i);
            return;
        }
    }
}

// Rewrites the retry list from the zips still waiting for a successful upload
// (an empty list leaves an empty file).
void KyLogUpLoad::WriteErrorInfo()
{
    const QString path = m_logsFolder + QLatin1String(kRetryListName);
    QSettings ini(path, QSettings::IniFormat);
    ini.clear();
    if (!m_retryList.isEmpty()) {
        ini.beginWriteArray(QLatin1String(kRetryArray), m_retryList.size());
        for (int i = 0; i < m_retryList.size(); ++i) {
            ini.setArrayIndex(i);
            ini.setValue(QStringLiteral("fileName"), m_retryList.at(i).file);
            ini.setValue(QStringLiteral("dest_file_path"), m_retryList.at(i).destination);
        }
        ini.endArray();
    }
    ini.sync();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (ini.status() != QSettings::NoError)
        qWarning().noquote() << (QStringLiteral("retry list not written:") + path);
}
