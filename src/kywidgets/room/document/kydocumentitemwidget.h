/*
 * Declares one row of the upload list: a widget that takes a local path, reports upload and
 * conversion through its private slots, and tells its owner the outcome by signals.
 * KyDocumentManageWidget creates each row, connects removeItem and itemClicked, and calls
 * startUpload last, so that a signal sent during the start is already heard. The row keeps the
 * conversion result in its own fields.
 */
#pragma once

#include "kywidgets_export.h"

#include <QVariantList>
#include <QWidget>

class ElidedLabel;
class PmDocumentConvert;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// Plain holder of the row's child widgets and layouts; each pointer is null until setupUi has run.
struct Ui_KyDocumentItemWidget
{
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *labelPixmap = nullptr;
    ElidedLabel *labelFileName = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QProgressBar *progressBar = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *labelUploadInfo = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QPushButton *pushButtonOpen = nullptr;
    QPushButton *pushButtonCancel = nullptr;
    QPushButton *pushButtonDelete = nullptr;
    QPushButton *pushButtonRetry = nullptr;

    void setupUi(QWidget *form);
};

// One entry of the document library: uploads its file to the conversion service,
// shows the progress and the result and, once converted, opens or deletes it.
class KYWIDGETS_EXPORT KyDocumentItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyDocumentItemWidget(QWidget *parent = nullptr);
    ~KyDocumentItemWidget() override;

    void startUpload(const QString &path);

signals:
    // KyDocumentManageWidget::onRemoveItem finds the row through sender(), so the row itself has
    // to emit this.
    void removeItem();
    void itemClicked(QString url, bool isPpt, QString docId, QVariantList arry, int iSize, QString docName);
    void deleteDoc(QString url);

private slots:
    void onUploadFailed(QString error);
    void onUploadFinished();
    void onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onConvertFailed(QString error);
    void onConvertRestult(QString url, bool bPpt, QString docId, QVariantList arry, int iSize, QString docName);
    void on_pushButtonOpen_clicked();
    void on_pushButtonDelete_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonRetry_clicked();

private:
    void upload();

    Ui_KyDocumentItemWidget *form = nullptr;
    PmDocumentConvert *m_convert = nullptr;
    QString m_path;
    bool m_onServer = false;
    // From here to m_docName the fields match, in type and order, the six arguments of
    // onConvertRestult and itemClicked.
    QString m_url;
    bool m_isPpt = true;
    QString m_docId;
    QVariantList m_links;
    int m_pageCount = 0;
    QString m_docName;
};
