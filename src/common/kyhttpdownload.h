#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "kycommon_export.h"

class QFile;
class QNetworkReply;

// Fetches one address with a GET, writing the body into a file as it arrives or
// handing it over in memory at the end (an empty local path).
class KYCOMMON_EXPORT KyHTTPDownload : public QObject
{
    Q_OBJECT
public:
    explicit KyHTTPDownload(QObject *parent = nullptr);
    ~KyHTTPDownload() override;

    // path: the target file, or with isFolder the folder that receives the file named
    // after the address; empty: memory mode.
    void start_task(const QString &url, const QString &path, bool isFolder);
    void start();
    void stopTask();

signals:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    // error is empty on success; data is filled in memory mode only.
    void finished(const QByteArray &data, const QString &error);

public slots:
    void onFinished();
    void httpReadyRead();

private:
    QString url;
    QString localPath;
    bool isFolder = false;
    QNetworkReply *reply = nullptr;
    QString filePath;
    QFile *file = nullptr;
};
