#pragma once

#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include "update/updateinfo.h"

class KYUpdateDialog;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The start-up update check: reads the update description file of the
// configuration host, offers a newer client in the update dialog and reports the
// outcome through sigCheckUpdateFinished (see there).
class KYUpdateManager : public QObject
{
    Q_OBJECT
public:
    KYUpdateManager();
    ~KYUpdateManager() override;

    void startCheckUpdate();
    void startDownload();

    // True when latest is a newer dotted version than current.
    static bool isNeedUpdate(const QString &current, const QString &latest);
    bool parseUpdateInfo(const QJsonObject &object);

    const UpdateInfo &updateInfo() const { return m_updateInfo; }
    KYUpdateDialog *updateDialog() const { return m_dialog; }

signals:
    // (false, false) no offer or a declined optional one: go on; (true, false) the
    // dialog is shown; (true, true) updating: quit; (false, true) a forced update
    // was declined: quit.
    void sigCheckUpdateFinished(bool bUpdate, bool bQuit);

private slots:
    void onGetPackagesConfigFinished();
    void onTimerTimeout();
    void onStartUpdate();
    void onCancelUpdate();
    void onNetworkReplyFinished();
    void onReadyRead();
    void onDownloadProgress(qlonglong size, qlonglong total);
    void onWebsiteDownload();

private:
    void startUpdate();
    void downloadFinished();
    void error(const QString &message);

    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_checkTimer = nullptr;
    UpdateInfo m_updateInfo;
    KYUpdateDialog *m_dialog = nullptr;
    QString m_downloadDir;
    QString m_downloadFilePath;
    QFile m_downloadFile;
    QNetworkReply *m_downloadReply = nullptr;
    bool m_checkOver = false;
};

// MD5 of a whole file as lower-case hexadecimal, empty when it cannot be read.
QString GetMD5(const QString &path);
// Empties a folder (files and sub-folders); false when it does not exist.
bool ClearDirectory(const QString &path);
// True for an address the desktop may be asked to open as an update page: an
// absolute http or https address.
bool isWebAddress(const QString &address);
