#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "kyhttpuploadlog.h"

class QCoreApplication;

// The first argument of the tool: when the GUI program started it.
enum LOG_UPLOAD_TYPE : int {
    LOG_UPLOAD_START = 0, // the GUI program entered a classroom
    LOG_UPLOAD_RUN = 1,   // the user asked for an upload
    LOG_UPLOAD_EXIT = 2,  // the GUI program quits
};

// One queued item: a file to stage (destination = sub-folder in the staging folder)
// or a zip to upload (destination = remote path).
struct ST_KY_UP_LOAD_DATA
{
    QString file;
    QString destination;
};

// Collects log files and crash dumps of the logs folder into a staging folder, zips
// it and uploads the zip after the zips of earlier runs that failed. The retry list
// "uploaderror.ini" always names every zip whose upload has not succeeded yet.
class KyLogUpLoad : public QObject
{
    Q_OBJECT
public:
    explicit KyLogUpLoad(QCoreApplication *app, QObject *parent = nullptr);

    void Init(const QString &roomId, const QString &lessonId, const QString &userRole,
              const QStringList &names, const QString &url);
    void Put(LOG_UPLOAD_TYPE type);

    QString logsFolder() const { return m_logsFolder; }

    static constexpr int uploadTimeoutMs = 10000;
    static constexpr int exitDelayMs = 2000;
    static constexpr int exitCollectDelayMs = 5000;

protected slots:
    void OnFinish(bool bSuccess, QString strFileName, QString dest_file_path);
    void OnExit();
    void OnTimeOut();

private:
    void DealLastTimeZipfile();
    // A regular file (no link) inside the logs folder, the only files this tool sends
    // or moves from its retry list.
    bool isOwnFile(const QString &path) const;
    void recoverLeftovers();
    void moveBack(const QString &staging);
    void AtStartLogUpLoad();
    void AtRunLogUpLoad();
    void AtExitLogUpLoad();
    void UpLoadForPath(const QString &folder, const QString &suffix, const QString &destination);
    void UpLoadForName(const QString &name, const QString &path);
    void UpLoadTallLog();
    void upLoad();
    bool stageItem(const QString &staging, const ST_KY_UP_LOAD_DATA &item);
    void UpLoadZipFile();
    void moveToUploaded(const QString &zipFile);
    void WriteErrorInfo();
    void forgetRetryEntry(const QString &file);

    QString m_roomId;
    QString m_lessonId;
    QString m_userRole;
    QString m_logsFolder;
    QString m_currentUpload;
    QStringList m_names;
    int m_uploadType = LOG_UPLOAD_START;
    QCoreApplication *m_app = nullptr;
    kyHttpUploadLog m_HttpUploadLog;
    QList<ST_KY_UP_LOAD_DATA> m_collectQueue;
    QList<ST_KY_UP_LOAD_DATA> m_zipQueue;
    QTimer m_uploadTimer;
    int m_retryCount = 0;
    // Zips whose upload has not succeeded: the content of the retry list.
    QList<ST_KY_UP_LOAD_DATA> m_retryList;
};
