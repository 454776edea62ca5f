#include "kyhttpdownload.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace {
const int kDefaultStallTimeoutMs = 30000;
}

KyHTTPDownload::KyHTTPDownload(QObject *parent)
    : QObject(parent)
    , stallTimer(new QTimer(this))
{
    stallTimer->setSingleShot(true);
    stallTimer->setInterval(kDefaultStallTimeoutMs);
    connect(stallTimer, &QTimer::timeout, this, [this] {
        if (!reply)
            return;
        stalled = true;
        reply->abort();
    });
}

KyHTTPDownload::~KyHTTPDownload()
{
    // An unfinished temporary file is removed with its object.
    delete file;
}

void KyHTTPDownload::setStallTimeoutMs(int timeoutMs)
{
    stallTimer->setInterval(qMax(1, timeoutMs));
}

int KyHTTPDownload::stallTimeoutMs() const
{
    return stallTimer->interval();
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
            // The file is named after the last part of the address's path; a query or
            // a name that would lead out of the folder is no part of it.
            QString name = QUrl(url, QUrl::TolerantMode).fileName();
            if (name == QLatin1String("..") || name == QLatin1String("."))
                name.clear();
            filePath = localPath + QLatin1Char('/') + name;
            QDir().mkpath(localPath);
        } else {
            filePath = localPath;
        }
        // A file already there stays until the new one is complete: the temporary
        // file replaces it only then.
        delete file;
        file = new QSaveFile(filePath);
        if (!file->open(QIODevice::WriteOnly)) {
            delete file;
            file = nullptr;
            emit finished(QByteArray(), tr("write %1 file failed").arg(localPath));
            return;
        }
    }
    stalled = false;
    connect(reply, &QNetworkReply::downloadProgress, this, &KyHTTPDownload::downloadProgress);
    connect(reply, &QNetworkReply::downloadProgress, stallTimer, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::metaDataChanged, stallTimer, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::readyRead, this, &KyHTTPDownload::httpReadyRead);
    connect(reply, &QNetworkReply::finished, this, &KyHTTPDownload::onFinished);
    stallTimer->start();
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

QString KyHTTPDownload::endUnknown(QNetworkReply *r) const
{
    // A body with a length, or chunked, has an end of its own: a connection that breaks
    // before it fails the transfer. A body that only the closing of the connection ends
    // cannot be told from one cut by a reset (the network layer reports both alike), so
    // it is never taken as complete.
    if (r->hasRawHeader("Content-Length")
        || r->rawHeader("Transfer-Encoding").toLower().contains("chunked"))
        return QString();
    return tr("the server sent %1 without a length: its end cannot be told from a broken connection")
        .arg(r->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

void KyHTTPDownload::onFinished()
{
    auto *r = qobject_cast<QNetworkReply *>(sender());
    if (!r)
        return;
    if (r == reply)
        stallTimer->stop();
    if (r->error() != QNetworkReply::NoError) {
        if (file && r == reply) {
            file->cancelWriting();
            delete file;   // removes the temporary file
            file = nullptr;
        }
        const QString error = stalled && r == reply
            ? tr("no data received for %1 s").arg(stallTimer->interval() / 1000.0)
            : r->errorString();
        emit finished(QByteArray(), error);
    } else if (!endUnknown(r).isEmpty()) {
        if (file && r == reply) {
            file->cancelWriting();
            delete file;   // removes the temporary file
            file = nullptr;
        }
        emit finished(QByteArray(), endUnknown(r));
    } else if (!localPath.isEmpty()) {
        QString error;
        if (file && r == reply) {
            file->write(r->readAll());
            if (!file->commit())
                error = tr("write %1 file failed").arg(localPath);
            delete file;
            file = nullptr;
        }
        emit finished(QByteArray(), error);
    } else {
        emit finished(r->readAll(), QStringLiteral("local file is empty"));
    }
    if (r == reply)
        reply = nullptr;
    r->deleteLater();
}
