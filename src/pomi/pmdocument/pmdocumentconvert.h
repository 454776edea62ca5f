#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "pomi_export.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Sends one local document (slides, PDF, word-processor or spreadsheet file, or a
// picture) to the document conversion server and reports the converted web page:
// its address, the document id, the page count, the links of the single pages and
// the document name.
//
// The upload is a multipart POST of the fields "outputFormat" ("OUTPUT_FORMAT_HTML")
// and "file" to the conversion address; the file is streamed from disk. One upload
// ends in exactly one of uploadFailed, convertFailed or convertRestult, unless it is
// cancelled, after which it reports nothing.
class POMI_EXPORT PmDocumentConvert : public QObject
{
    Q_OBJECT
public:
    // Document types; the form call names them "ppt", "pdf", "doc", "xls", "png".
    enum DocumentType { TypePpt = 0, TypePdf = 1, TypeDoc = 2, TypeXls = 3, TypePicture = 4 };
    // Conversion states.
    enum ConvertState { StateIdle = 0, StateUploading = 1, StateCancelled = 2, StateConverted = 3, StateFailed = 4 };

    explicit PmDocumentConvert(QObject *parent = nullptr);
    ~PmDocumentConvert() override;

    void setConvertUrl(const QString &url);
    // Uploads the file at path; bHtml chooses web pages (true) or pictures (false)
    // for the form call.
    void startUpload(const QString &path, bool bHtml);

    // Name tests on the file name's suffix (the text after its last dot; a name
    // without a dot is taken as a bare suffix), ignoring case.
    bool isPicture(const QString &name);
    bool isPpt(const QString &name);
    bool isExcel(const QString &name);

    // Aborts every running upload; nothing more is reported for them.
    void cancelConvert();
    int getConvertState() const;
    // Guard time of one upload (600000 ms unless changed).
    void setUploadTimeout(int timeoutMs);
    int uploadTimeout() const;

    QNetworkAccessManager *getManager();

    // The form-encoded conversion call, by download address or by document id.
    void convertDocument(const QString &downloadUrl, const QString &md5);
    void convertById(int id);
    QByteArray getParams(const QHash<QString, QString> &params);
    void deleteReply(QNetworkReply *reply);

signals:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void uploadFailed(QString error);
    void uploadFinished();
    void convertFailed(QString errStr);
    void convertRestult(QString url, bool bPpt, QString docId, QVariantList arry, int iSize, QString docName);

private slots:
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onUploadFinished();
    void onConvertFinished();
    void onConvertTimeout();
    void OnUploadTimeout();

private:
    void postForm();
    void releaseUpload(QNetworkReply *reply);
    void abortUploads();

    bool m_bHtml = true;
    QString m_sourcePath;
    QString m_suffix;
    QByteArray m_formBody;
    QTimer *m_repeatTimer = nullptr;
    int m_docType = TypePpt;
    int m_convertState = StateIdle;
    QString m_convertUrl;
    QTimer *m_uploadTimer = nullptr;
    QList<QNetworkReply *> m_uploads;
};

// Orders page file names by the number before their first dot ("2.jpg" before
// "10.jpg"); a name that does not start with a number counts 0.
POMI_EXPORT bool casePPTInsensitiveLessThan(const QString &s1, const QString &s2);
