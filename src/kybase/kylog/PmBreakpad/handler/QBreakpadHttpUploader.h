#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "kylog_export.h"

class QFile;

// Sends one minidump to a crash report server as a multipart form and deletes the
// file once the server accepted it.
class KYLOG_EXPORT QBreakpadHttpUploader : public QObject
{
    Q_OBJECT

public:
    explicit QBreakpadHttpUploader(QObject *parent = nullptr);
    QBreakpadHttpUploader(const QUrl &url, QObject *parent = nullptr);
    ~QBreakpadHttpUploader() override;

    QString remoteUrl() const;
    void setUrl(const QUrl &url);

signals:
    void finished(QString answer);

public slots:
    void uploadDump(const QString &abs_file_path);

private slots:
    void onUploadProgress(qint64 sent, qint64 total);
    void onError(QNetworkReply::NetworkError err);
    void onUploadFinished();

private:
    QNetworkAccessManager m_manager;
    QNetworkRequest m_request;
    QPointer<QNetworkReply> m_reply;
    QFile *m_file = nullptr;
};
