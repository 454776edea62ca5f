#pragma once

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

// Sends one zip file to the log upload service as a multipart form upload and
// reports the service's verdict through finished(). One upload runs at a time.
class kyHttpUploadLog : public QObject
{
    Q_OBJECT
public:
    explicit kyHttpUploadLog(QObject *parent = nullptr);
    kyHttpUploadLog(const QUrl &url, QObject *parent = nullptr);

    void setUrl(const QUrl &url);
    QString remoteUrl() const;

    int GetPostNum() const;
    void DecrementPostNum();

    // Ends the running upload; it then reports finished(false, ...). False when no
    // upload runs.
    bool abortUpload();

    // An address as it may be logged: without user information and query.
    static QString loggableUrl(const QUrl &url);

signals:
    void finished(bool bSuccess, QString strFileName, QString folderName);

public slots:
    bool uploadLog(const QString &abs_file_path, const QString &dest_file_path);

private slots:
    void onError(QNetworkReply::NetworkError err);
    void onUploadFinished();

private:
    QNetworkAccessManager m_manager;
    QNetworkRequest m_request;
    QPointer<QNetworkReply> m_reply;
    QPointer<QFile> m_file;
    QString m_currentFile;
    int m_postNum = 0;
};
