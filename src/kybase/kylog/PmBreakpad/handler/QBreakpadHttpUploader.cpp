/*
 * Posts a dump as a form of three parts (program name, version, file) and hands the server's
 * answer on through finished(). uploadDump() opens the file and starts the request;
 * onUploadFinished() reads the reply, removes the dump on success and resets the state. m_reply
 * and m_file describe a single transfer.
 */
#include "QBreakpadHttpUploader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>

QBreakpadHttpUploader::QBreakpadHttpUploader(QObject *parent)
    : QObject(parent)
{
}

QBreakpadHttpUploader::QBreakpadHttpUploader(const QUrl &url, QObject *parent)
    : QObject(parent)
    , m_request(url)
{
}

QBreakpadHttpUploader::~QBreakpadHttpUploader()
{
    if (m_reply) {
        qWarning("m_reply is not Q_NULLPTR");
        m_reply->deleteLater();
    }
    delete m_file;
}

QString QBreakpadHttpUploader::remoteUrl() const
{
    return m_request.url().toString();
}

void QBreakpadHttpUploader::setUrl(const QUrl &url)
{
    m_request.setUrl(url);
}

void QBreakpadHttpUploader::uploadDump(const QString &abs_file_path)
{
    const QByteArray name = QCoreApplication::applicationName().toLatin1();
    const QByteArray version = QCoreApplication::applicationVersion().toLatin1();

    QHttpPart prodPart;
    prodPart.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant(QByteArray("form-data; name=\"prod\"")));
    prodPart.setBody(name);
    QHttpPart verPart;
    verPart.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant(QByteArray("form-data; name=\"ver\"")));
    verPart.setBody(version);

    const QString fileName = QFileInfo(abs_file_path).fileName();
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QVariant(QByteArray("form-data; name=\"upload_file_minidump\"; filename=\"")
                                + fileName.toUtf8() + QByteArray("\"")));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QVariant(QByteArray("application/octet-stream")));

    delete m_file;
    m_file = new QFile(abs_file_path);
    // When the file cannot be opened, no request is sent and finished() is not emitted.
    if (!m_file->open(QIODevice::ReadOnly)) {
        delete m_file;
        m_file = nullptr;
        return;
    }
    // The form reads the file while it is being sent, so the file has to stay open until the reply
    // has finished.
    filePart.setBodyDevice(m_file);

    QHttpMultiPart *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    m_file->setParent(multiPart);
    multiPart->append(prodPart);
    multiPart->append(verPart);
    multiPart->append(filePart);

    m_request.setRawHeader("User-Agent", name + '/' + version);
    m_reply = m_manager.post(m_request, multiPart);
    // The form must live as long as the request, and the reply that can own it exists only after
    // post().
    multiPart->setParent(m_reply);

    connect(m_reply.data(), &QNetworkReply::uploadProgress, this, &QBreakpadHttpUploader::onUploadProgress);
    connect(m_reply.data(), &QNetworkReply::errorOccurred, this, &QBreakpadHttpUploader::onError);
    connect(m_reply.data(), &QNetworkReply::finished, this, &QBreakpadHttpUploader::onUploadFinished);
}

void QBreakpadHttpUploader::onUploadProgress(qint64 sent, qint64 total)
{
    qDebug("upload progress: %lld/%lld", sent, total);
}

// Only logs: the reply's finished signal follows an error too, and the clean-up happens there.
void QBreakpadHttpUploader::onError(QNetworkReply::NetworkError err)
{
    qDebug() << err;
}

void QBreakpadHttpUploader::onUploadFinished()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    QByteArray data = reply->readAll();
    // The answer ends at its first zero byte: "ok", a zero byte and "xyz" give "ok".
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    const QString answer = QString::fromUtf8(data);
    qDebug() << "Upload finished";
    qDebug() << "Answer: " << answer;

    // The file object belongs to the multipart form, which belongs to the reply.
    const QString path = m_file ? m_file->fileName() : QString();
    // After an error the dump stays on disk.
    if (reply->error() != QNetworkReply::NoError) {
        qWarning("Upload error: %d - %s", int(reply->error()), qUtf8Printable(reply->errorString()));
    } else {
        qDebug() << "Upload to " << remoteUrl() << " success!";
        // Closed first, since some platforms refuse to remove an open file.
        if (m_file)
            m_file->close();
        QFile::remove(path);
    }
    // Emitted after an error as well, so its arrival does not prove that the dump was accepted.
    emit finished(answer);

    reply->close();
    reply->deleteLater();
    m_reply = nullptr;
    // Deleting the file takes it out of the form's children, so the deferred deletion of the reply
    // does not free it again.
    delete m_file;
    m_file = nullptr;
}
