/*
 * Uploads one file at a time as a multipart form post and turns the server's JSON answer into a
 * single finished() signal. uploadLog opens the file, sends the destination as two request headers
 * and returns at once; onUploadFinished later judges the reply and cleans up. m_reply marks the
 * running upload, and the paths travel as properties on the reply itself. setUrl must come before
 * the first upload, since each post reuses m_request.
 */
#include "kyhttpuploadlog.h"

#include <QDebug>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QStringList>

namespace {

// A header value that is sent even when empty.
QByteArray headerValue(const QString &text)
{
    const QByteArray value = text.toLocal8Bit();
    // setRawHeader drops a header whose value is null, and an empty but non-null array keeps it.
    return value.isNull() ? QByteArray("") : value;
}

} // namespace

kyHttpUploadLog::kyHttpUploadLog(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
}

kyHttpUploadLog::kyHttpUploadLog(const QUrl &url, QObject *parent)
    : kyHttpUploadLog(parent)
{
    setUrl(url);
}

void kyHttpUploadLog::setUrl(const QUrl &url) { m_request.setUrl(url); }

QString kyHttpUploadLog::remoteUrl() const { return m_request.url().toString(); }

int kyHttpUploadLog::GetPostNum() const { return m_postNum; }

// Completion does not lower the count here: the receiver of finished() does, as
// KyLogUpLoad::OnFinish shows.
void kyHttpUploadLog::DecrementPostNum() { --m_postNum; }

QString kyHttpUploadLog::loggableUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

bool kyHttpUploadLog::abortUpload()
{
    if (!m_reply || m_reply->isFinished())
        return false;
    // Aborting makes the reply emit finished(), so onUploadFinished does the cleanup and reports
    // the failure.
    m_reply->abort();
    return true;
}

// True means only that the upload started and finished() will follow. On false no signal comes, so
// the caller must go on by itself.
bool kyHttpUploadLog::uploadLog(const QString &abs_file_path, const QString &dest_file_path)
{
    if (!QFileInfo::exists(abs_file_path)) {
        qWarning().noquote() << QStringLiteral("upload file does not exist:") + abs_file_path;
        return false;
    }
    // "a/b/c.zip" gives folder "a/b" and name "c.zip"; "c.zip" alone gives an empty folder.
    // Keeping empty parts guarantees takeLast an element even for an empty path.
    QStringList parts = dest_file_path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    const QString fileName = parts.takeLast();
    const QString folderName = parts.join(QLatin1Char('/'));
    qDebug().noquote() << QStringLiteral("fileName=") + fileName + QStringLiteral(" folderName=") + folderName;

    QFile *file = new QFile(abs_file_path);
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("upload file cannot be read:") + abs_file_path;
        delete file;
        return false;
    }
    m_currentFile = abs_file_path;
    m_file = file;

    QHttpMultiPart *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\""
                          + QFileInfo(abs_file_path).fileName().toLocal8Bit() + '"');
    part.setRawHeader("Content-Type", "text/plain");
    part.setBodyDevice(file);
    // The body is read during the transfer, so the file must stay open and alive after this method
    // returns. The part does not own it; the chain file, multiPart, reply frees all three
    // together.
    file->setParent(multiPart);
    multiPart->append(part);

    m_request.setRawHeader("fileName", headerValue(fileName));
    m_request.setRawHeader("folder", headerValue(folderName));
    QNetworkReply *reply = m_manager.post(m_request, multiPart);
    multiPart->setParent(reply);
    m_reply = reply;
    // onError only logs; the verdict comes from finished(), which also follows an error.
    connect(reply, &QNetworkReply::errorOccurred, this, &kyHttpUploadLog::onError);
    connect(reply, &QNetworkReply::finished, this, &kyHttpUploadLog::onUploadFinished);
    reply->setProperty("abs_file_path", abs_file_path);
    reply->setProperty("dest_file_path", dest_file_path);

    ++m_postNum;
    qDebug().noquote() << QStringLiteral("m_request head:") + QString::fromLocal8Bit(m_request.rawHeader("fileName"))
                              + QLatin1Char(':') + QString::fromLocal8Bit(m_request.rawHeader("folder"));
    return true;
}

void kyHttpUploadLog::onError(QNetworkReply::NetworkError err)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(err);
    qWarning().noquote() << QStringLiteral("upload network error:") + QString::fromLatin1(name ? name : "unknown");
}

void kyHttpUploadLog::onUploadFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before the signal, because a receiver may start the next upload from within
    // finished() and set m_reply anew.
    m_reply = nullptr;
    if (m_file)
        m_file->close();
    m_file = nullptr;

    const QString absFilePath = reply->property("abs_file_path").toString();
    const QString destFilePath = reply->property("dest_file_path").toString();
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    // A clean transfer is not enough: head.resCode must be exactly "SUCCESS". Invalid JSON or a
    // missing key yields false.
    const bool success = reply->error() == QNetworkReply::NoError && answer.isObject()
        && answer.object().value(QStringLiteral("head")).toObject().value(QStringLiteral("resCode")).toString()
            == QLatin1String("SUCCESS");
    if (success) {
        qDebug().noquote() << QStringLiteral("Upload to ") + loggableUrl(m_request.url()) + QStringLiteral(" success!");
    } else {
        // Qt's error texts quote the address as requested: log it in its safe form.
        QString reason = reply->errorString();
        const QUrl url = reply->url();
        for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
            reason.replace(form, loggableUrl(url));
        qWarning("Upload error: %d - %s", int(reply->error()), qPrintable(reason));
    }
    // Deferred, since this slot runs inside the reply's own signal.
    reply->deleteLater();
    emit finished(success, absFilePath, destFilePath);
}
