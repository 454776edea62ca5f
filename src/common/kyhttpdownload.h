#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "kycommon_export.h"

class QNetworkReply;
class QSaveFile;
class QTimer;

// Fetches one address with a GET, writing the body into a file as it arrives or
// handing it over in memory at the end (an empty local path).
//
// In file mode the body goes into a temporary file beside the target, which takes
// the target's name only when the transfer is complete: a failed or stopped
// transfer leaves no file at the target path. A transfer that receives nothing for
// stallTimeoutMs() (default 30000 ms: nothing arrives while connecting, answering
// or sending) fails with its own error text. A body without a length that only the
// closing of the connection ends is never complete (a reset looks the same).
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

    void setStallTimeoutMs(int timeoutMs);
    int stallTimeoutMs() const;

signals:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    // error is empty on success; data is filled in memory mode only.
    void finished(const QByteArray &data, const QString &error);

public slots:
    void onFinished();
    void httpReadyRead();

private:
    // Why a reply that finished without error may still be cut short; empty when its
    // body had an end of its own.
    QString endUnknown(QNetworkReply *r) const;

    QString url;
    QString localPath;
    bool isFolder = false;
    QNetworkReply *reply = nullptr;
    QString filePath;
    QSaveFile *file = nullptr;
    QTimer *stallTimer = nullptr;
    bool stalled = false;
};
