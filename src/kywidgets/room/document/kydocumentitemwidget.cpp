/*
 * Shows one document as a row and takes it from a local file through upload and conversion to an
 * entry that can be opened. startUpload picks the icon and either marks the document as already on
 * the server or hands the file to upload. From there the converter's signals drive the row:
 * progress, then a busy bar while converting, then the result or a failure. Each state is
 * expressed by which buttons are visible, and m_onServer decides what a cancel does. The row does
 * not delete itself; it emits removeItem and leaves the rest to the receiver.
 */
#include "kydocumentitemwidget.h"

#include "kyserveraddress.h"
#include "pmdocumentconvert.h"
#include "uicommon/elidedlabel.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/pmmessagebox.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

void Ui_KyDocumentItemWidget::setupUi(QWidget *form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("KyDocumentItemWidget"));
    form->resize(498, 80);
    form->setFixedHeight(80);
    form->setWindowTitle(QStringLiteral("Form"));
    form->setStyleSheet(QStringLiteral(
        "#DocumentItemWidget{background-color:#ffffff;}"
        "#labelFileName{font-size:16px;color:#333333;}"
        "#labelUploadInfo{font-size:14px;color:#adadad;}"
        "QPushButton{border:none;font-size:16px;}"
        "#pushButtonOpen{color:#01c386;}#pushButtonOpen:hover{color:#0ec498;}#pushButtonOpen:pressed{color:#01a371;}"
        "#pushButtonRetry{color:#01c386;}#pushButtonRetry:hover{color:#0ec498;}#pushButtonRetry:pressed{color:#01a371;}"
        "#pushButtonCancel,#pushButtonDelete{color:#ed0021;}"
        "QProgressBar{border-radius:5px;background:#d4d4d4;}"
        "QProgressBar::chunk{border-radius:5px;background:#02c386;}"));

    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(30);
    horizontalLayout->setContentsMargins(20, 0, 30, 0);

    labelPixmap = new QLabel(form);
    labelPixmap->setObjectName(QStringLiteral("labelPixmap"));
    labelPixmap->setFixedSize(37, 43);
    labelPixmap->setAlignment(Qt::AlignCenter);
    horizontalLayout->addWidget(labelPixmap);

    labelFileName = new ElidedLabel(form);
    labelFileName->setObjectName(QStringLiteral("labelFileName"));
    labelFileName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    labelFileName->setText(QStringLiteral("Elided Label"));
    horizontalLayout->addWidget(labelFileName, 9);

    verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setSizeConstraint(QLayout::SetMinimumSize);
    verticalLayout_2->addStretch();
    progressBar = new QProgressBar(form);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setFixedSize(120, 10);
    progressBar->setValue(100);
    progressBar->setTextVisible(false);
    verticalLayout_2->addWidget(progressBar);
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(-1, -1, 5, 0);
    horizontalLayout_2->addStretch();
    labelUploadInfo = new QLabel(form);
    labelUploadInfo->setObjectName(QStringLiteral("labelUploadInfo"));
    labelUploadInfo->setAlignment(Qt::AlignCenter);
    labelUploadInfo->setText(QStringLiteral("完成"));
    horizontalLayout_2->addWidget(labelUploadInfo);
    verticalLayout_2->addLayout(horizontalLayout_2);
    verticalLayout_2->addStretch();
    horizontalLayout->addLayout(verticalLayout_2);

    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->addStretch();
    // The object name serves twice: the style sheet above selects by it, and connectSlotsByName
    // finds the click slot by it.
    auto button = [form](const char *name, const QString &text) {
        auto *b = new QPushButton(text, form);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setMinimumSize(40, 16);
        b->setMaximumWidth(40);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    pushButtonOpen = button("pushButtonOpen", QStringLiteral("打开"));
    pushButtonCancel = button("pushButtonCancel", QStringLiteral("取消"));
    pushButtonDelete = button("pushButtonDelete", QStringLiteral("删除"));
    pushButtonRetry = button("pushButtonRetry", QStringLiteral("重试"));
    verticalLayout->addWidget(pushButtonOpen);
    verticalLayout->addWidget(pushButtonRetry);
    verticalLayout->addWidget(pushButtonCancel);
    verticalLayout->addWidget(pushButtonDelete);
    verticalLayout->addStretch();
    horizontalLayout->addLayout(verticalLayout);

    // Must come after all buttons exist and have their names. It pairs each with a slot of the
    // form on_pushButtonOpen_clicked, so renaming a button or slot breaks the link without a
    // compile error, and an extra connect would run the slot twice.
    QMetaObject::connectSlotsByName(form);
}

KyDocumentItemWidget::KyDocumentItemWidget(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_KyDocumentItemWidget)
{
    form->setupUi(this);
    // With these two hidden, a new row shows Open and Delete beside the finished text and full bar
    // from setupUi, until startUpload changes it.
    form->pushButtonCancel->hide();
    form->pushButtonRetry->hide();
    // The converter is a child of the row, so Qt deletes it along with the row.
    m_convert = new PmDocumentConvert(this);
    m_convert->setConvertUrl(KyServerAddress::instance()->TransferUrl);
    connect(m_convert, &PmDocumentConvert::uploadFailed, this, &KyDocumentItemWidget::onUploadFailed);
    connect(m_convert, &PmDocumentConvert::uploadFinished, this, &KyDocumentItemWidget::onUploadFinished);
    connect(m_convert, &PmDocumentConvert::uploadProgress, this, &KyDocumentItemWidget::onUploadProgress);
    connect(m_convert, &PmDocumentConvert::convertFailed, this, &KyDocumentItemWidget::onConvertFailed);
    connect(m_convert, &PmDocumentConvert::convertRestult, this, &KyDocumentItemWidget::onConvertRestult);
}

KyDocumentItemWidget::~KyDocumentItemWidget()
{
    // The form object is no QObject and has no parent, so it is freed by hand. The widgets it
    // points to belong to the row.
    delete form;
}

void KyDocumentItemWidget::startUpload(const QString &path)
{
    const QFileInfo file(path);
    // This is everything after the first dot: "unit.1.pptx" gives "1.pptx", while baseName below
    // gives "unit". That is why the tests look for a part of the suffix instead of comparing it
    // whole; "ppt" then covers "pptx" too. The first match in the chain wins.
    const QString suffix = file.completeSuffix();
    auto has = [&suffix](const char *pattern) { return suffix.contains(QLatin1String(pattern), Qt::CaseInsensitive); };
    QString picture;
    if (has("ppt"))
        picture = QStringLiteral(":/res/icon_ppt.png");
    else if (has("doc"))
        picture = QStringLiteral(":/res/icon_doc.png");
    else if (has("xls"))
        picture = QStringLiteral(":/res/icon_xls.png");
    else if (has("pdf"))
        picture = QStringLiteral(":/res/icon_pdf.png");
    else if (m_convert->isPicture(path))
        picture = QStringLiteral(":/res/icon_pic.png");
    // An unknown type leaves the icon label as it is.
    if (!picture.isEmpty())
        form->labelPixmap->setPixmap(QPixmap(picture));

    // An http(s) address names a document already on the server; a local path is a
    // file to upload, whatever its folders or its name hold ("HTTP/", "https_basics.pptx").
    const QString scheme = QUrl(path).scheme();
    // A Windows path such as "C:/a.ppt" parses with the scheme "c", so it fails both comparisons
    // and counts as a local file.
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        m_onServer = true;
        form->labelUploadInfo->hide();
        form->progressBar->hide();
        return;
    }
    // Fewer types are uploaded than have an icon: a file with the suffix "xls" gets its picture
    // above but no upload starts.
    if (has("ppt") || has("doc") || has("pdf") || m_convert->isPicture(path)) {
        // Kept in a member so that a retry can send the same file again.
        m_path = path;
        form->labelFileName->setText(file.baseName());
        upload();
    }
}

namespace {

// What the library announces above its list ("支持40MB以内"): a larger file is not sent.
const qint64 kMaxUploadBytes = 40 * 1024 * 1024;

} // namespace

// Entry point for both the first attempt and a retry, so it sets every button and the bar anew
// instead of relying on the state before.
void KyDocumentItemWidget::upload()
{
    // The size is read again on each attempt. A file of exactly 41943040 bytes still passes; one
    // byte more is refused.
    if (QFileInfo(m_path).size() > kMaxUploadBytes) {
        qWarning() << "document not uploaded, larger than" << kMaxUploadBytes << "bytes:" << m_path
                   << QFileInfo(m_path).size();
        form->labelUploadInfo->setText(tr("The file is larger than 40 MB"));
        form->labelUploadInfo->setToolTip(QString());
        form->progressBar->hide();
        form->pushButtonCancel->hide();
        form->pushButtonOpen->hide();
        // No retry is offered, as the same file would be refused again; only Delete remains.
        form->pushButtonRetry->hide();
        form->pushButtonDelete->show();
        return;
    }
    form->pushButtonCancel->show();
    form->pushButtonOpen->hide();
    form->pushButtonDelete->hide();
    form->pushButtonRetry->hide();
    form->labelUploadInfo->setText(tr("Uploading"));
    form->labelUploadInfo->setToolTip(QString());
    // The bar counts in bytes and takes int values, hence the cap. An empty file gives the range 0
    // to 0, which Qt draws as a busy bar.
    form->progressBar->setRange(0, int(qMin<qint64>(QFileInfo(m_path).size(), INT_MAX)));
    form->progressBar->setValue(0);
    form->progressBar->show();
    // Started last, so that a signal emitted during this call changes a row already in its
    // uploading state.
    m_convert->startUpload(m_path, true);
}

void KyDocumentItemWidget::onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // The range was set from the file size in upload. QProgressBar ignores a value above its
    // maximum, so a larger byte count leaves the bar where it stands.
    Q_UNUSED(bytesTotal)
    form->progressBar->setValue(int(qMin<qlonglong>(bytesSent, INT_MAX)));
}

// The service's error text is for the log (and the tooltip); the entry says in the
// user's words that the upload failed and offers what can be done about it.
void KyDocumentItemWidget::onUploadFailed(QString error)
{
    qWarning() << "document upload failed:" << error;
    form->labelUploadInfo->setText(tr("Upload failed, retry or delete"));
    form->labelUploadInfo->setToolTip(error);
    form->progressBar->hide();
    form->pushButtonCancel->hide();
    form->pushButtonOpen->hide();
    form->pushButtonRetry->show();
    form->pushButtonDelete->show();
}

void KyDocumentItemWidget::onUploadFinished()
{
    // From here on a cancel keeps the row, since the document has reached the server.
    m_onServer = true;
    form->labelUploadInfo->setText(tr("Transfering"));
    // Equal limits turn the bar into a busy indicator for the conversion, for which no progress
    // signal is connected.
    form->progressBar->setRange(0, 0);
}

void KyDocumentItemWidget::onConvertFailed(QString error)
{
    auto *box = new KYSelectMsgBox(this);
    // The box is on the heap and deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setMessage(tr("convert file failed:%1").arg(error));
    box->setLeftBtText(tr("OK"));
    box->showLeftBtOnly();
    box->hideCloseBt();
    // Signal to signal: pressing OK makes the row emit removeItem. The connection has to stand
    // before exec, which blocks until the box is closed.
    connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KyDocumentItemWidget::removeItem);
    box->exec();
}

void KyDocumentItemWidget::onConvertRestult(QString url, bool bPpt, QString docId, QVariantList arry, int iSize,
                                            QString docName)
{
    form->labelUploadInfo->setText(tr("Finished"));
    form->progressBar->hide();
    QUrl address(url);
    // Forces https whatever scheme the service returned; host, path and an explicit port stay
    // unchanged.
    address.setScheme(QStringLiteral("https"));
    m_url = address.toString();
    // These values are only stored here; they leave the row when Open is clicked.
    m_isPpt = bPpt;
    m_docId = docId;
    m_links = arry;
    m_pageCount = iSize;
    m_docName = docName;
    form->labelUploadInfo->setToolTip(QString());
    form->pushButtonCancel->hide();
    form->pushButtonRetry->hide();
    form->pushButtonOpen->show();
    form->pushButtonDelete->show();
}

void KyDocumentItemWidget::on_pushButtonOpen_clicked()
{
    emit itemClicked(m_url, m_isPpt, m_docId, m_links, m_pageCount, m_docName);
}

void KyDocumentItemWidget::on_pushButtonDelete_clicked()
{
    // Answer 0 is the first button, Yes. The cancel slot below uses the same numbering but tests
    // for the opposite and returns early.
    if (PmMessageBox::information(nullptr, tr("Information"), tr("Are you sure to delete files?"), tr("Yes"),
                                  tr("No"), 0) == 0)
        emit removeItem();
}

void KyDocumentItemWidget::on_pushButtonRetry_clicked()
{
    // Goes through the size check again, using the path startUpload stored.
    upload();
}

void KyDocumentItemWidget::on_pushButtonCancel_clicked()
{
    if (PmMessageBox::information(nullptr, tr("Information"), tr("Are you sure to cancel?"), tr("Yes"), tr("No"),
                                  0) != 0)
        return;
    m_convert->cancelConvert();
    // Read after the question is answered, so an upload that finished while the dialog was open
    // counts as being on the server. In that case the row stays with Delete as its one button;
    // otherwise it asks to be removed at once.
    if (m_onServer) {
        form->pushButtonCancel->hide();
        form->pushButtonOpen->hide();
        form->labelUploadInfo->hide();
        form->progressBar->hide();
        form->pushButtonDelete->show();
    } else {
        emit removeItem();
    }
}
