/*
 * Looks for a newer program version and leads the user to it. startCheckUpdate fetches a JSON
 * configuration under a time limit; if its version is higher than ours and its package address is
 * acceptable, a dialog offers the update, and accepting opens that address through the desktop.
 * startDownload is a separate route that stores a package in a folder of the user and checks it
 * against an MD5 hash. Results go out through sigCheckUpdateFinished, which can fire more than
 * once for one check.
 */
#include "kyupdatemanager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <limits>

#include "kyoption.h"
#include "kyserveraddress.h"
#include "kyuserinfo.h"

#include "update/kyupdatedialog.h"
#include "uicommon/kyselectmsgbox.h"

namespace {
const int kCheckTimeoutMs = 10000;

QString textMember(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Only a real JSON boolean counts: the text "true" or the number 1 gives def.
bool boolMember(const QJsonObject &o, const char *key, bool def)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : def;
}
} // namespace

// The result is lower-case hex and comparisons with it are case-sensitive, so the configured hash
// must be lower case too. A file that cannot be read gives an empty string.
QString GetMD5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Empties the directory but keeps the directory itself. The result says just whether it existed;
// entries that could not be removed are not reported.
bool ClearDirectory(const QString &path)
{
    QDir dir(path);
    if (!dir.exists())
        return false;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A link to a directory is removed as a link; descending into it would delete files
        // outside this tree. A real subdirectory is emptied first, as rmdir takes only empty ones.
        if (entry.isDir() && !entry.isSymLink()) {
            ClearDirectory(entry.absoluteFilePath());
            dir.rmdir(entry.fileName());
        } else {
            dir.remove(entry.fileName());
        }
    }
    return true;
}

// Requires a host as well as the scheme, so text without a scheme, which parses as a mere path, is
// refused.
bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

KYUpdateManager::KYUpdateManager()
    : m_manager(new QNetworkAccessManager)
    , m_checkTimer(new QTimer(this))
{
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(kCheckTimeoutMs);
    connect(m_checkTimer, &QTimer::timeout, this, &KYUpdateManager::onTimerTimeout);
}

KYUpdateManager::~KYUpdateManager()
{
    qDebug() << "delete KYUpdateManager";
    if (m_downloadReply) {
        m_downloadReply->abort();
        delete m_downloadReply;
        m_downloadReply = nullptr;
    }
    // The manager is the parent of its replies: deleting it before the reply is dealt with would
    // leave m_downloadReply pointing at freed memory.
    delete m_manager;
    m_manager = nullptr;
    delete m_dialog;
    m_dialog = nullptr;
}

void KYUpdateManager::startCheckUpdate()
{
    const QString address = KyServerAddress::instance()->TekoAliyuncsUrl + QStringLiteral("/config/packages.cfg")
                            + QStringLiteral("?requesttime=") + QString::number(QDateTime::currentSecsSinceEpoch());
    QNetworkReply *reply = m_manager->get(QNetworkRequest(QUrl(address)));
    connect(reply, &QNetworkReply::finished, this, &KYUpdateManager::onGetPackagesConfigFinished);
    m_checkTimer->start(kCheckTimeoutMs);
}

// Ends the check as "no update". The request is not aborted; m_checkOver makes its late answer be
// ignored, so that the result is not reported twice.
void KYUpdateManager::onTimerTimeout()
{
    qDebug() << "get app config timeout.";
    m_checkOver = true;
    emit sigCheckUpdateFinished(false, false);
}

void KYUpdateManager::onGetPackagesConfigFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (m_checkOver) {
        qDebug() << "packages config after the time-out, ignored";
        return;
    }
    m_checkTimer->stop();
    m_checkOver = true;
    const QByteArray body = reply->readAll();
    qDebug() << "packages config :" << body;

    // There is no separate test for network errors: an empty or broken body fails to parse and
    // leaves result false.
    bool result = false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject top = doc.object();
        if (top.contains(QLatin1String("latestVersion"))) {
            m_updateInfo.currentVersion = KyUserInfo::instance()->clientVersion;
            m_updateInfo.latestVersion = textMember(top, "latestVersion");
        }
        if (!m_updateInfo.latestVersion.isEmpty()
            && isNeedUpdate(m_updateInfo.currentVersion, m_updateInfo.latestVersion)
            && top.value(QLatin1String("default")).isObject()) {
            result = parseUpdateInfo(top.value(QLatin1String("default")).toObject());
        }
    }
    if (result) {
        emit sigCheckUpdateFinished(true, false);
        startUpdate();
    } else {
        emit sigCheckUpdateFinished(false, false);
    }
}

// Compares the versions part by part, as numbers where both parts are numbers: from 1.9.0 to
// 1.10.0 the parts 9 and 10 decide, and the answer is true, where a text comparison would say
// false. Other parts are compared as text. If all shared parts are equal, extra parts in latest
// count as newer (1.2 to 1.2.0 is true), while extra parts in current do not (1.2.1 to 1.2 is
// false).
bool KYUpdateManager::isNeedUpdate(const QString &current, const QString &latest)
{
    if (current == latest)
        return false;
    const QStringList cur = current.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList lat = latest.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (int i = 0; i < lat.size(); ++i) {
        if (i >= cur.size())
            return true;
        bool okCur = false;
        bool okLat = false;
        const qlonglong c = cur.at(i).toLongLong(&okCur, 10);
        const qlonglong l = lat.at(i).toLongLong(&okLat, 10);
        if (okCur && okLat) {
            if (c != l)
                return l > c;
            continue;
        }
        if (cur.at(i) == lat.at(i))
            continue;
        return cur.at(i) < lat.at(i);
    }
    return false;
}

// Reads into a local copy first, so that a refused offer leaves m_updateInfo unchanged. A missing
// updateAll counts as true, the other two flags as false.
bool KYUpdateManager::parseUpdateInfo(const QJsonObject &object)
{
    UpdateInfo info;
    info.silentInstall = boolMember(object, "silentInstall", false);
    info.forcedToUpdate = boolMember(object, "forcedToUpdate", false);
    info.updateAll = boolMember(object, "updateAll", true);
    info.updateContent = textMember(object, "updateContent");
    info.macSetupPackage = textMember(object, "macSetupPackage");
    info.packageName = textMember(object, "packageName");
    info.setupPackage = textMember(object, "setupPackage");
    info.packageHash = textMember(object, "packageHash");
    const QJsonValue size = object.value(QLatin1String("packageSize"));
    if (size.isDouble()) {
        const double d = size.toDouble();
        // Accepts whole numbers from 0 to 2147483647; for a value such as 12.5 the field keeps its
        // default.
        if (d == double(qint64(d)) && d >= 0 && d <= double(std::numeric_limits<qint32>::max()))
            info.packageSize = qint32(d);
    }
    if (info.macSetupPackage.isEmpty())
        return false;
    // The address is handed to the desktop: only a web page is accepted, never a
    // local file or another program's link scheme.
    if (!isWebAddress(info.macSetupPackage)) {
        qWarning() << "update package address is no web address, no offer";
        return false;
    }
    // Copied field by field because currentVersion and latestVersion were already set by the
    // caller; assigning info as a whole would overwrite them.
    m_updateInfo.silentInstall = info.silentInstall;
    m_updateInfo.forcedToUpdate = info.forcedToUpdate;
    m_updateInfo.updateAll = info.updateAll;
    m_updateInfo.updateContent = info.updateContent;
    m_updateInfo.packageName = info.packageName;
    m_updateInfo.macSetupPackage = info.macSetupPackage;
    m_updateInfo.setupPackage = info.setupPackage;
    m_updateInfo.packageHash = info.packageHash;
    m_updateInfo.packageSize = info.packageSize;
    return true;
}

void KYUpdateManager::startUpdate()
{
    // One dialog serves all offers. The connections are made together with it, since repeating
    // them would call the slots several times per click.
    if (!m_dialog) {
        m_dialog = new KYUpdateDialog(nullptr);
        connect(m_dialog, &KYUpdateDialog::sigStartUpdate, this, &KYUpdateManager::onStartUpdate);
        connect(m_dialog, &KYUpdateDialog::sigCancelUpdate, this, &KYUpdateManager::onCancelUpdate);
    }
    m_dialog->show();
    m_dialog->showUpdate(m_updateInfo);
}

void KYUpdateManager::onStartUpdate()
{
    QDesktopServices::openUrl(QUrl(m_updateInfo.macSetupPackage));
    emit sigCheckUpdateFinished(true, true);
}

void KYUpdateManager::onCancelUpdate()
{
    qDebug() << "cancel update";
    if (m_downloadReply) {
        m_downloadReply->abort();
        m_downloadReply->deleteLater();
        m_downloadReply = nullptr;
    }
    // Also reached from Cancel in the error box. The second value lets the listener see that the
    // refused update was a forced one.
    emit sigCheckUpdateFinished(false, m_updateInfo.forcedToUpdate);
}

void KYUpdateManager::startDownload()
{
    // A folder of this user only (a shared temporary folder would let another user
    // put a package there), and a name of our own: the service's name is not used.
    m_downloadDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/update");
    if (!QDir().mkpath(m_downloadDir)
        || !QFile::setPermissions(m_downloadDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        qDebug() << "create dir failed:" << m_downloadDir;
        error(tr("create dir failed"));
        return;
    }
    // GetMD5 returns an empty string for an unreadable file, which would equal an empty expected
    // hash; refusing it here keeps the later comparisons meaningful.
    if (m_updateInfo.packageHash.isEmpty()) {
        qDebug() << "update package without hash";
        error(tr("download error"));
        return;
    }
    m_downloadFilePath = m_downloadDir + QStringLiteral("/TekoClient-update.pkg");
    // A package left by an earlier run is used again if its hash still matches; otherwise the
    // folder is emptied for a fresh download.
    if (QFile::exists(m_downloadFilePath) && GetMD5(m_downloadFilePath) == m_updateInfo.packageHash) {
        downloadFinished();
        return;
    }
    ClearDirectory(m_downloadDir);
    m_downloadFile.setFileName(m_downloadFilePath);
    if (!m_downloadFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "create file failed:" << m_downloadFilePath;
        error(tr("create file failed"));
        return;
    }
    m_downloadReply = m_manager->get(QNetworkRequest(QUrl(m_updateInfo.setupPackage)));
    connect(m_downloadReply, &QNetworkReply::finished, this, &KYUpdateManager::onNetworkReplyFinished);
    connect(m_downloadReply, &QNetworkReply::readyRead, this, &KYUpdateManager::onReadyRead);
    connect(m_downloadReply, &QNetworkReply::downloadProgress, this, &KYUpdateManager::onDownloadProgress);
}

void KYUpdateManager::onReadyRead()
{
    if (m_downloadReply && m_downloadFile.isOpen())
        m_downloadFile.write(m_downloadReply->readAll());
}

void KYUpdateManager::onDownloadProgress(qlonglong size, qlonglong total)
{
    if (m_dialog)
        m_dialog->downloadProgress(size, total);
}

void KYUpdateManager::onNetworkReplyFinished()
{
    if (!m_downloadReply)
        return;
    const bool failed = m_downloadReply->error() != QNetworkReply::NoError;
    if (m_downloadFile.isOpen())
        m_downloadFile.write(m_downloadReply->readAll());
    m_downloadReply->deleteLater();
    m_downloadReply = nullptr;
    // The file must be closed before GetMD5 opens it by path, or bytes still in the write buffer
    // would be missing from the hash.
    m_downloadFile.flush();
    m_downloadFile.close();
    if (failed || GetMD5(m_downloadFilePath) != m_updateInfo.packageHash) {
        // A package that does not match its hash is never kept, let alone started.
        QFile::remove(m_downloadFilePath);
        error(tr("download error"));
        return;
    }
    downloadFinished();
}

void KYUpdateManager::downloadFinished()
{
    const bool started = QProcess::startDetached(m_downloadFilePath, {});
    qDebug() << "start update file bRet:" << (started ? "true" : "false");
    emit sigCheckUpdateFinished(true, true);
}

void KYUpdateManager::error(const QString &message)
{
    qDebug() << "update error:" << message;
    KYSelectMsgBox *box = new KYSelectMsgBox(m_dialog);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setMessage(message);
    box->setLeftBtText(tr("Cancel"));
    box->setRightBtText(tr("Download official website"));
    // With no close button the user leaves through one of the two buttons, whose slots send the
    // final signal.
    box->hideCloseBt();
    connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KYUpdateManager::onCancelUpdate);
    connect(box, &KYSelectMsgBox::sigRightBtClicked, this, &KYUpdateManager::onWebsiteDownload);
    box->show();
}

void KYUpdateManager::onWebsiteDownload()
{
    const QString page = KyOption::settings()->getOption(QStringLiteral("Url"), QStringLiteral("DownloadPageUrl"),
                                                         QStringLiteral("https://www.teko.example.invalid/download.html")).toString();
    // A configured page that is no web address is not opened, yet the signal is sent so that the
    // check still ends.
    if (isWebAddress(page))
        QDesktopServices::openUrl(QUrl(page));
    emit sigCheckUpdateFinished(true, true);
}
