/*
 * Sends a document to the convert address as a multipart upload and reports the converted result,
 * or the failure, through signals. The address must be set before startUpload, which also records
 * the document type and the HTML choice that convertDocument later builds its form from. Running
 * uploads are kept in m_uploads, and an upload ends by its answer, by the shared timeout or by
 * cancelling; whichever comes first takes the reply off that list, so an upload reports no second
 * outcome. The separate form calls are posted without reading their answers, and their last body
 * is kept so that it can be posted again.
 */
#include "pmdocumentconvert.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

const int kRepeatIntervalMs = 3000;
// Ten minutes, counted from the start of the upload until its answer is complete, not just until
// the bytes are sent.
const int kDefaultUploadTimeoutMs = 600000;
const char kBoundary[] = "--------GI3Ef1ei4KM7KM7ae0ei4ei4ei4ae0";
// Property under which a reply carries its source file, so that closeUploadFile can find the file
// from the reply alone.
const char kFileProperty[] = "file";

const QStringList &pictureSuffixes()
{
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("jpeg")};
    return list;
}

const QStringList &pagedSuffixes()
{
    // PDF and Word files are in this list as well, so isPpt is true for them and not just for
    // slides.
    static const QStringList list{QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("pdf"),
                                  QStringLiteral("doc"), QStringLiteral("docx")};
    return list;
}

const QStringList &spreadsheetSuffixes()
{
    static const QStringList list{QStringLiteral("xls"), QStringLiteral("xlsx")};
    return list;
}

// The suffix of the file name (folders are ignored); a name without a dot is taken
// as a bare suffix, so both "/docs/a.png" and "png" are pictures.
bool hasSuffixIn(const QString &name, const QStringList &suffixes)
{
    // Only the part after the last dot counts: "a.b.PNG" gives "PNG", which matches in either
    // case. A name ending in a dot gives an empty suffix and matches no list.
    const QString fileName = QFileInfo(name).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? fileName : fileName.mid(dot + 1);
    return !suffix.isEmpty() && suffixes.contains(suffix, Qt::CaseInsensitive);
}

// The file name as the quoted filename parameter of a form-data part: UTF-8, with
// the quote and the line-break characters percent-encoded as browsers do, so no
// name can end the parameter or the header early.
QByteArray quotedFileName(const QString &name)
{
    QByteArray out;
    const QByteArray utf8 = name.toUtf8();
    out.reserve(utf8.size() + 2);
    out += '"';
    // Going byte by byte is sound because the bytes of a multi-byte UTF-8 character are all above
    // the ASCII range, so none can be taken for a quote or a line break.
    for (const char c : utf8) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    out += '"';
    return out;
}

void closeUploadFile(QNetworkReply *reply)
{
    if (auto *file = qobject_cast<QFile *>(reply->property(kFileProperty).value<QObject *>()))
        file->close();
}

} // namespace

PmDocumentConvert::PmDocumentConvert(QObject *parent)
    : QObject(parent)
    , m_repeatTimer(new QTimer(this))
    , m_uploadTimer(new QTimer(this))
{
    m_repeatTimer->setInterval(kRepeatIntervalMs);
    connect(m_repeatTimer, &QTimer::timeout, this, &PmDocumentConvert::onConvertTimeout);
    m_uploadTimer->setSingleShot(true);
    m_uploadTimer->setInterval(kDefaultUploadTimeoutMs);
    connect(m_uploadTimer, &QTimer::timeout, this, &PmDocumentConvert::OnUploadTimeout);
}

PmDocumentConvert::~PmDocumentConvert()
{
    // Replies and managers are children; make sure none reports into a dying object.
    for (QNetworkReply *reply : qAsConst(m_uploads))
        disconnect(reply, nullptr, this, nullptr);
}

void PmDocumentConvert::setConvertUrl(const QString &url)
{
    m_convertUrl = url;
}

void PmDocumentConvert::startUpload(const QString &path, bool bHtml)
{
    qDebug() << "m_convertUrl:" << m_convertUrl;
    m_convertState = StateUploading;
    m_bHtml = bHtml;
    m_sourcePath = path;
    m_suffix = QFileInfo(path).suffix();

    // Matching by contained text lets "pptx", "docx" and "xlsx" fall under the same type as their
    // older forms.
    if (m_suffix.contains(QLatin1String("ppt"), Qt::CaseInsensitive))
        m_docType = TypePpt;
    else if (m_suffix.contains(QLatin1String("pdf"), Qt::CaseInsensitive))
        m_docType = TypePdf;
    else if (m_suffix.contains(QLatin1String("doc"), Qt::CaseInsensitive))
        m_docType = TypeDoc;
    else if (m_suffix.contains(QLatin1String("xls"), Qt::CaseInsensitive))
        m_docType = TypeXls;
    else if (isPicture(m_suffix))
        m_docType = TypePicture;

    // Both early failures emit their signal before startUpload returns, so receivers must be
    // connected before the call. An empty address is reported as a convert failure, an unreadable
    // file as an upload failure.
    if (m_convertUrl.isEmpty()) {
        qWarning() << "document upload without a convert url";
        m_convertState = StateFailed;
        emit convertFailed(tr("convert url is empty!"));
        return;
    }

    // The file has no parent yet, which is why the failure branch deletes it by hand.
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning() << "document upload cannot open the file:" << path << file->errorString();
        delete file;
        m_convertState = StateFailed;
        emit uploadFailed(tr("The upload file cannot be opened"));
        return;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->setBoundary(QByteArray(kBoundary));

    QHttpPart formatPart;
    formatPart.setRawHeader("Content-Disposition", "form-data; name=\"outputFormat\"");
    formatPart.setBody("OUTPUT_FORMAT_HTML");

    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=" + quotedFileName(QFileInfo(path).fileName()));
    // The conversion service takes every document type under this one part type.
    filePart.setRawHeader("Content-Type", "image/png");
    filePart.setBodyDevice(file);
    // The part only borrows the device and reads it while sending, so the file has to live as long
    // as the multipart does.
    file->setParent(multiPart);

    multiPart->append(formatPart);
    multiPart->append(filePart);

    auto *manager = new QNetworkAccessManager(this);
    // Each upload has a manager of its own, which releaseUpload deletes together with the reply.
    QNetworkReply *reply = manager->post(QNetworkRequest(QUrl(m_convertUrl)), multiPart);
    // This completes the ownership chain: the reply owns the multipart and the multipart owns the
    // file, so deleting the reply frees all three.
    multiPart->setParent(reply);
    reply->setProperty(kFileProperty, QVariant::fromValue<QObject *>(file));
    // onUploadFinished ignores a reply that is not in this list, so the reply must be entered
    // before its answer can arrive.
    m_uploads.append(reply);

    connect(reply, &QNetworkReply::uploadProgress, this, &PmDocumentConvert::onUploadProgress);
    connect(reply, &QNetworkReply::finished, this, &PmDocumentConvert::onUploadFinished);
    // All uploads share one timer; starting another upload begins the countdown again for those
    // already running.
    m_uploadTimer->start();
}

bool PmDocumentConvert::isPicture(const QString &name)
{
    return hasSuffixIn(name, pictureSuffixes());
}

bool PmDocumentConvert::isPpt(const QString &name)
{
    return hasSuffixIn(name, pagedSuffixes());
}

bool PmDocumentConvert::isExcel(const QString &name)
{
    return hasSuffixIn(name, spreadsheetSuffixes());
}

void PmDocumentConvert::cancelConvert()
{
    // Cancelling emits no signal. A caller learns of it from getConvertState.
    qDebug() << "document upload cancelled, running uploads:" << m_uploads.size();
    m_uploadTimer->stop();
    abortUploads();
    m_convertState = StateCancelled;
}

int PmDocumentConvert::getConvertState() const
{
    return m_convertState;
}

void PmDocumentConvert::setUploadTimeout(int timeoutMs)
{
    // If the timer is already running, its countdown begins again from this call with the new
    // length.
    m_uploadTimer->setInterval(timeoutMs);
}

int PmDocumentConvert::uploadTimeout() const
{
    return m_uploadTimer->interval();
}

QNetworkAccessManager *PmDocumentConvert::getManager()
{
    // Every call makes a new manager, which lives as long as this object unless the caller deletes
    // it earlier.
    return new QNetworkAccessManager(this);
}

void PmDocumentConvert::convertDocument(const QString &downloadUrl, const QString &md5)
{
    QHash<QString, QString> params;
    params.insert(QStringLiteral("download_url"), downloadUrl);
    if (!md5.isEmpty())
        params.insert(QStringLiteral("md5"), md5);

    // Both helpers write into params by reference and choose the target: html for one HTML result,
    // jpg for pictures. The flag adds transform_type, which the PDF and spreadsheet cases go
    // without.
    const auto html = [&params](bool withTransform) {
        params.insert(QStringLiteral("target_type"), QStringLiteral("html"));
        if (withTransform)
            params.insert(QStringLiteral("transform_type"), QStringLiteral("2"));
        params.insert(QStringLiteral("task_type"), QStringLiteral("1"));
        params.insert(QStringLiteral("syn"), QStringLiteral("2"));
        params.insert(QStringLiteral("priority"), QStringLiteral("5"));
    };
    const auto pictures = [&params]() {
        params.insert(QStringLiteral("target_type"), QStringLiteral("jpg"));
        params.insert(QStringLiteral("task_type"), QStringLiteral("1"));
        params.insert(QStringLiteral("syn"), QStringLiteral("1"));
    };

    // A ppt with the HTML choice and no md5 gives, after sorting, download_url, priority=5,
    // source_type=ppt, syn=2, target_type=html, task_type=1 and transform_type=2. PDF files and
    // pictures take the html target whatever m_bHtml says.
    switch (m_docType) {
    case TypePpt:
        params.insert(QStringLiteral("source_type"), QStringLiteral("ppt"));
        m_bHtml ? html(true) : pictures();
        break;
    case TypePdf:
        params.insert(QStringLiteral("source_type"), QStringLiteral("pdf"));
        html(false);
        break;
    case TypeDoc:
        params.insert(QStringLiteral("source_type"), QStringLiteral("doc"));
        m_bHtml ? html(true) : pictures();
        break;
    case TypeXls:
        params.insert(QStringLiteral("source_type"), QStringLiteral("xls"));
        m_bHtml ? html(false) : pictures();
        break;
    case TypePicture:
        params.insert(QStringLiteral("source_type"), QStringLiteral("png"));
        html(true);
        break;
    default:
        break;
    }

    qDebug() << "start convert" << m_convertUrl << params;
    // The body is kept in a member because onConvertTimeout posts it again; convertById replaces
    // it in the same way.
    m_formBody = getParams(params);
    postForm();
}

void PmDocumentConvert::convertById(int id)
{
    QHash<QString, QString> params;
    params.insert(QStringLiteral("id"), QString::number(id));
    m_formBody = getParams(params);
    qDebug() << "start convert" << m_formBody;
    postForm();
}

QByteArray PmDocumentConvert::getParams(const QHash<QString, QString> &params)
{
    // QHash has no fixed order, so the keys are sorted to give the same body for the same
    // parameters.
    QStringList keys = params.keys();
    std::sort(keys.begin(), keys.end());
    QByteArray body;
    for (const QString &key : qAsConst(keys)) {
        if (!body.isEmpty())
            body += '&';
        body += key.toUtf8() + '=' + params.value(key).toUtf8();
    }
    return body;
}

void PmDocumentConvert::deleteReply(QNetworkReply *reply)
{
    if (!reply)
        return;
    // The form reply's manager was made for that one call in postForm, so it goes too. Deletion is
    // deferred because this runs inside the reply's own finished signal.
    if (QNetworkAccessManager *manager = reply->manager())
        manager->deleteLater();
    reply->deleteLater();
}

void PmDocumentConvert::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    emit uploadProgress(bytesSent, bytesTotal);
}

void PmDocumentConvert::onUploadFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // A reply that a cancel or a timeout has already taken off the list has had its outcome and is
    // ignored.
    if (!reply || !m_uploads.contains(reply))
        return;
    m_uploads.removeAll(reply);
    // The timer keeps running while another upload is still waiting for its answer.
    if (m_uploads.isEmpty())
        m_uploadTimer->stop();

    const QByteArray data = reply->readAll();
    // Closed at once, because the reply that owns the file is deleted only when control is back in
    // the event loop.
    closeUploadFile(reply);

    if (reply->error() != QNetworkReply::NoError) {
        const QString error = reply->errorString();
        qWarning() << "document upload reply " << error << reply->error();
        releaseUpload(reply);
        // Here and in the other branches the state is set before the signal, so a slot that asks
        // getConvertState sees the final value.
        m_convertState = StateFailed;
        emit uploadFailed(error);
        return;
    }
    releaseUpload(reply);
    qDebug() << "data:" << data;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        m_convertState = StateFailed;
        emit uploadFailed(tr("Upload the return data format error"));
        return;
    }
    const QJsonObject root = document.object();
    const QJsonObject head = root.value(QLatin1String("head")).toObject();
    const QJsonObject body = root.value(QLatin1String("body")).toObject();
    // A valid answer without a head, or one that is a JSON array, gives an empty resCode and fails
    // here with the same message as unreadable JSON.
    if (head.value(QLatin1String("resCode")).toString() != QLatin1String("SUCCESS")) {
        m_convertState = StateFailed;
        emit uploadFailed(tr("Upload the return data format error"));
        return;
    }

    const QString htmlHref = body.value(QLatin1String("htmlHref")).toString();
    const QString docId = body.value(QLatin1String("docId")).toString();
    const int pageSize = body.value(QLatin1String("pageSize")).toInt();
    const QVariantList docLinks = body.value(QLatin1String("docLinks")).toArray().toVariantList();
    const QString docName = body.value(QLatin1String("docName")).toString();
    qDebug() << "htmlHref:" << htmlHref << "docId:" << docId << "pageSize:" << pageSize
             << "docLinks:" << docLinks << "docName:" << docName;

    // A successful resCode is not enough: without an address for the result, the conversion counts
    // as failed. An absent pageSize is passed on as 0.
    if (!htmlHref.isEmpty()) {
        m_convertState = StateConverted;
        emit convertRestult(htmlHref, isPpt(m_suffix), docId, docLinks, pageSize, docName);
    } else {
        m_convertState = StateFailed;
        emit convertFailed(tr("convert file return error"));
    }
}

void PmDocumentConvert::onConvertFinished()
{
    // The form call's answer is not used; only the reply is released.
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        deleteReply(reply);
}

void PmDocumentConvert::onConvertTimeout()
{
    postForm();
}

void PmDocumentConvert::OnUploadTimeout()
{
    // One timeout ends every running upload and emits a single uploadFailed for all of them.
    m_uploadTimer->stop();
    qWarning() << "OnUploadTimeout";
    // The transfer ends here: a late answer must not report a second outcome.
    abortUploads();
    m_convertState = StateFailed;
    emit uploadFailed(tr("Upload the return data format error"));
}

void PmDocumentConvert::postForm()
{
    // Form replies are not entered in m_uploads, so neither cancelConvert nor the upload timeout
    // touches them; onConvertFinished frees the reply and this manager.
    auto *manager = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(m_convertUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = manager->post(request, m_formBody);
    connect(reply, &QNetworkReply::finished, this, &PmDocumentConvert::onConvertFinished);
}

void PmDocumentConvert::releaseUpload(QNetworkReply *reply)
{
    QNetworkAccessManager *manager = reply->manager();
    reply->deleteLater();
    if (manager)
        manager->deleteLater();
}

void PmDocumentConvert::abortUploads()
{
    // Works on a copy with the member list already emptied, so a reply being aborted no longer
    // counts as running.
    const QList<QNetworkReply *> uploads = m_uploads;
    m_uploads.clear();
    for (QNetworkReply *reply : uploads) {
        // Must come before abort, which emits finished itself and would otherwise call
        // onUploadFinished in the middle of the loop.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        closeUploadFile(reply);
        releaseUpload(reply);
    }
}

bool casePPTInsensitiveLessThan(const QString &s1, const QString &s2)
{
    // Compares the numbers before the first dot, so "2.png" sorts before "10.png", which plain
    // text order would reverse. A part that is no number counts as 0, so "cover.png" sorts before
    // "1.png". Names with equal numbers, such as "3.jpg" and "3.png", are equivalent, and their
    // order is up to the sort used.
    const int n1 = s1.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive).first().toInt();
    const int n2 = s2.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive).first().toInt();
    return n1 < n2;
}
