#include "kyhttpdownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

KyHTTPDownload::KyHTTPDownload(QObject *parent)
    : QObject(parent)
{
}

KyHTTPDownload::~KyHTTPDownload()
{
    delete file;
}

void KyHTTPDownload::start_task(const QString &address, const QString &path, bool folder)
{
    url = address;
    localPath = path;
    isFolder = folder;
    start();
}

void KyHTTPDownload::start()
{
    auto *manager = new QNetworkAccessManager(this);
    reply = manager->get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));

    if (!localPath.isEmpty()) {
        if (isFolder) {
            filePath = localPath + QLatin1Char('/') + url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
            QDir().mkpath(localPath);
        } else {
            filePath = localPath;
        }
        if (QFile::exists(filePath))
            QFile::remove(filePath);
        delete file;
        file = new QFile(filePath);
        if (!file->open(QIODevice::WriteOnly)) {
            file->close();
            emit finished(QByteArray(), tr("write %1 file failed").arg(localPath));
            return;
        }
    }
    connect(reply, &QNetworkReply::downloadProgress, this, &KyHTTPDownload::downloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &KyHTTPDownload::httpReadyRead);
    connect(reply, &QNetworkReply::finished, this, &KyHTTPDownload::onFinished);
}

void KyHTTPDownload::stopTask()
{
    if (reply)
        reply->abort();
}

void KyHTTPDownload::httpReadyRead()
{
    auto *r = qobject_cast<QNetworkReply *>(sender());
    if (!r || localPath.isEmpty() || !file || !file->isOpen())
        return;
    file->write(r->readAll());
}

void KyHTTPDownload::onFinished()
{
    auto *r = qobject_cast<QNetworkReply *>(sender());
    if (!r)
        return;
    if (r->error() != QNetworkReply::NoError) {
        if (file && file->isOpen())
            file->close();
        emit finished(QByteArray(), r->errorString());
    } else if (!localPath.isEmpty()) {
        if (file) {
            file->write(r->readAll());
            file->flush();
            file->close();
        }
        emit finished(QByteArray(), QString());
    } else {
        emit finished(r->readAll(), QStringLiteral("local file is empty"));
    }
    if (r == reply)
        reply = nullptr;
    r->deleteLater();
}
