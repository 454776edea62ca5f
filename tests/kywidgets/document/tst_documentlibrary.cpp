// The document library against the service double's conversion endpoint: files
// chosen in the file dialog become entries that upload themselves, show the
// result and open or go; repeated files, unsupported files, cancelling and failed
// conversions and failed uploads. Uploads go to the path of the service address
// table's conversion address, on the double.
#include "kyoption.h"
#include "kyserveraddress.h"
#include "room/document/kydocumentitemwidget.h"
#include "room/document/kydocumentmanagewidget.h"
#include "kytest.h"
#include "servicedouble.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/pmmessagebox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

// Answers the modal boxes and file dialogs that open, in order: a file dialog takes
// the next list of file names, a box the next button text ("" closes it).
class Answerer : public QObject
{
public:
    QStringList boxTexts;
    QList<QStringList> files;
    QStringList buttons;
    // Of each file dialog: the folder it opened in, its filters, whether its date
    // column shows whole; grabbed into grabFile when set.
    QStringList folders;
    QStringList filters;
    QList<bool> datesWhole;
    QString grabFile;

    Answerer()
    {
        connect(&m_timer, &QTimer::timeout, this, &Answerer::poll);
        m_timer.start(30);
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            folders << dialog->directory().absolutePath();
            filters << dialog->nameFilters().join(QLatin1String(";;"));
            if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
                QHeaderView *header = details->header();
                datesWhole << (header->sectionSize(3) >= header->sectionSizeHint(3)
                               && header->sectionViewportPosition(3) + header->sectionSize(3) <= details->viewport()->width());
            }
            if (!grabFile.isEmpty()) {
                dialog->setViewMode(QFileDialog::Detail);
                dialog->grab().save(grabFile);
            }
            QStringList names = files.isEmpty() ? QStringList() : files.takeFirst();
            for (QString &n : names)
                n = QLatin1Char('"') + n + QLatin1Char('"');
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(names.join(QLatin1Char(' ')));
            QMetaObject::invokeMethod(dialog, names.isEmpty() ? "reject" : "accept", Qt::QueuedConnection);
            return;
        }
        if (!qobject_cast<PmMessageBox *>(modal) && !qobject_cast<KYSelectMsgBox *>(modal))
            return;
        QStringList labels;
        for (QLabel *l : modal->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                labels << l->text();
        boxTexts << labels.join(QLatin1Char('|'));
        const QString answer = buttons.isEmpty() ? QString() : buttons.takeFirst();
        for (QPushButton *b : modal->findChildren<QPushButton *>()) {
            if (!answer.isEmpty() && b->text() == answer && b->isVisible()) {
                b->click();
                return;
            }
        }
        if (auto *box = qobject_cast<QDialog *>(modal))
            box->reject();
    }

    QTimer m_timer;
};

QImage picture(const QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue).toImage();
}

} // namespace

class TestDocumentLibrary : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;
    QString desktop;
    QString uploadPath;

    QString makeFile(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(desktop).filePath(name);
        KyTest::writeFile(path, content);
        return path;
    }
    static KyDocumentItemWidget *entry(KyDocumentManageWidget &dialog, int row)
    {
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
        return qobject_cast<KyDocumentItemWidget *>(list->itemWidget(list->item(row)));
    }
    static QListWidget *list(KyDocumentManageWidget &dialog)
    {
        return dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
    }
    static QPushButton *button(QWidget *entry, const char *name)
    {
        return entry->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static QString info(QWidget *entry)
    {
        return entry->findChild<QLabel *>(QStringLiteral("labelUploadInfo"))->text();
    }

private slots:
    void initTestCase();
    void pictureAndUploadBySuffix_data();
    void pictureAndUploadBySuffix();
    void addConvertOpenAndDelete();
    void cancelAsksFirst();
    void failedUploadSaysSoAndRetries();
    void fileOverTheLimitIsNotSent();
    void fileDialogOpensInAFolderAndRemembersIt();
    void failedConversionRemovesEntry_data();
    void failedConversionRemovesEntry();
};

void TestDocumentLibrary::initTestCase()
{
    QVERIFY(svc.start());
    // The shipped address (compiled in here), moved onto the double as the demo does.
    uploadPath = QUrl(KyServerAddress::instance()->TransferUrl).path();
    QCOMPARE(uploadPath, QStringLiteral("/document/upload"));
    KyServerAddress::instance()->TransferUrl = svc.httpUrl() + uploadPath;
    desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QVERIFY(QDir().mkpath(desktop));
    // The tests choose their files by name on this run's desktop, whatever folder an
    // earlier run of the library left remembered in the shared settings.
    KyOption::userInfo()->setOption(QStringLiteral("DocumentLibrary"), QStringLiteral("lastFolder"), desktop);
}

void TestDocumentLibrary::pictureAndUploadBySuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("uploaded");
    QTest::addRow("PPTX in capitals") << "Deck.PPTX" << ":/res/icon_ppt.png" << true;
    QTest::addRow("word") << "letter.docx" << ":/res/icon_doc.png" << true;
    QTest::addRow("pdf") << "paper.pdf" << ":/res/icon_pdf.png" << true;
    QTest::addRow("picture") << "photo.JPG" << ":/res/icon_pic.png" << true;
    QTest::addRow("spreadsheet") << "sheet.xlsx" << ":/res/icon_xls.png" << false;
    QTest::addRow("other") << "notes.txt" << "" << false;
    // Only an http(s) address stands for a document already on the server; "http" in
    // a local path is just part of its name.
    QTest::addRow("folder named HTTP") << "HTTP/deck.pptx" << ":/res/icon_ppt.png" << true;
    QTest::addRow("http in the file name") << "https_basics.pptx" << ":/res/icon_ppt.png" << true;
    QTest::addRow("web address") << "https://127.0.0.1/docs/deck.pptx" << ":/res/icon_ppt.png" << false;
}

void TestDocumentLibrary::pictureAndUploadBySuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, picture);
    QFETCH(bool, uploaded);
    const QByteArray content = name.toUtf8() + " content";
    const bool address = name.contains(QLatin1String("://"));
    const QString path = address ? name : makeFile(name, content);
    const int before = svc.requests(uploadPath).size();
    KyDocumentItemWidget item;
    QSignalSpy clicked(&item, &KyDocumentItemWidget::itemClicked);
    item.startUpload(path);
    QCOMPARE(::picture(item.findChild<QLabel *>(QStringLiteral("labelPixmap"))),
             picture.isEmpty() ? QImage() : QPixmap(picture).toImage());
    auto *nameLabel = item.findChild<QWidget *>(QStringLiteral("labelFileName"));
    if (!uploaded) {
        QCOMPARE(nameLabel->property("text").toString(), QStringLiteral("Elided Label"));
        QCOMPARE(info(&item), QStringLiteral("完成"));
        // An address on the server shows no upload at all.
        QCOMPARE(item.findChild<QLabel *>(QStringLiteral("labelUploadInfo"))->isHidden(), address);
        QCOMPARE(item.findChild<QProgressBar *>()->isHidden(), address);
        QTest::qWait(300);
        QCOMPARE(svc.requests(uploadPath).size(), before);
        return;
    }
    QCOMPARE(info(&item), QStringLiteral("Uploading"));
    QVERIFY(!button(&item, "pushButtonCancel")->isHidden());
    QVERIFY(button(&item, "pushButtonOpen")->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(info(&item), QStringLiteral("Finished"), 10000);
    QVERIFY(item.findChild<QProgressBar *>()->isHidden());
    QVERIFY(button(&item, "pushButtonCancel")->isHidden());
    QVERIFY(!button(&item, "pushButtonDelete")->isHidden());
    button(&item, "pushButtonOpen")->click();
    QCOMPARE(clicked.count(), 1);
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    // The pages of the document come from the double's HTTPS port.
    const QString base = QStringLiteral("https://127.0.0.1:%1/docs/").arg(svc.info().value(QStringLiteral("httpsPort")).toInt()) + md5;
    QCOMPARE(clicked.at(0).at(0).toString(), base + QStringLiteral("/index.html"));
    QCOMPARE(clicked.at(0).at(2).toString(), md5);
    QCOMPARE(clicked.at(0).at(3).toList().size(), 2);
    QCOMPARE(clicked.at(0).at(4).toInt(), 2);
    QCOMPARE(clicked.at(0).at(5).toString(), QFileInfo(name).fileName());
    // Every document type goes out as the one part type the conversion service takes.
    QJsonObject upload;
    for (const QJsonValue &record : svc.requests())
        if (record.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("multipart"))
            upload = record.toObject();
    const QJsonArray parts = upload.value(QStringLiteral("parts")).toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(1).toObject().value(QStringLiteral("filename")).toString(), QFileInfo(name).fileName());
    QCOMPARE(parts.at(1).toObject().value(QStringLiteral("contentType")).toString(), QStringLiteral("image/png"));
}

void TestDocumentLibrary::addConvertOpenAndDelete()
{
    Answerer answers;
    KyDocumentManageWidget dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("添加文档"));
    QCOMPARE(dialog.size(), QSize(600, 590));
    auto *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QSignalSpy added(&dialog, &KyDocumentManageWidget::docAdd);
    dialog.show();
    // Nothing added yet: the empty-library page from the first opening on.
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(stack->currentWidget()->isVisible());
    const QString a = makeFile(QStringLiteral("alpha.pptx"), "alpha");
    const QString b = makeFile(QStringLiteral("beta.pdf"), "beta");

    // Picked twice in one choice: taken once, without a warning.
    answers.files << QStringList{QStringLiteral("alpha.pptx"), QStringLiteral("beta.pdf"), QStringLiteral("alpha.pptx")};
    dialog.onPushButtonAdd();
    QCOMPARE(list(dialog)->count(), 2);
    QVERIFY(answers.boxTexts.isEmpty());

    // Picked again later: refused with a warning naming the file.
    answers.files << QStringList{QStringLiteral("alpha.pptx")};
    answers.buttons << QStringLiteral("OK");
    dialog.onPushButtonAdd();
    QCOMPARE(list(dialog)->count(), 2);
    QCOMPARE(answers.boxTexts.size(), 1);
    QVERIFY(answers.boxTexts.first().contains(QStringLiteral("Selected files have been addedalpha")));

    for (int row = 0; row < 2; ++row)
        QTRY_COMPARE_WITH_TIMEOUT(info(entry(dialog, row)), QStringLiteral("Finished"), 10000);
    if (qEnvironmentVariableIsSet("KY_GRAB_DIR"))
        dialog.grab().save(QDir(qEnvironmentVariable("KY_GRAB_DIR")).filePath("library.png"));

    // Open hands the document on and hides the library.
    KyDocumentItemWidget *alpha = nullptr;
    for (int row = 0; row < 2; ++row)
        if (list(dialog)->item(row)->data(Qt::UserRole).toString() == a)
            alpha = entry(dialog, row);
    QVERIFY(alpha);
    button(alpha, "pushButtonOpen")->click();
    QCOMPARE(added.count(), 1);
    QVERIFY(added.at(0).at(0).toString().startsWith(QStringLiteral("https://")));
    QCOMPARE(added.at(0).at(5).toString(), QStringLiteral("alpha.pptx"));
    QVERIFY(dialog.isHidden());
    dialog.show();

    // Delete asks; "No" keeps the entry, "Yes" removes it and frees the path again.
    answers.buttons << QStringLiteral("No");
    button(alpha, "pushButtonDelete")->click();
    QCOMPARE(list(dialog)->count(), 2);
    answers.buttons << QStringLiteral("Yes");
    button(alpha, "pushButtonDelete")->click();
    QCOMPARE(list(dialog)->count(), 1);
    QVERIFY(answers.boxTexts.last().contains(QStringLiteral("Are you sure to delete files?")));
    answers.buttons << QStringLiteral("Yes");
    button(entry(dialog, 0), "pushButtonDelete")->click();
    QCOMPARE(list(dialog)->count(), 0);
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label_3"))->text(), QStringLiteral("你还没添加任何文档"));

    answers.files << QStringList{QStringLiteral("alpha.pptx")};
    dialog.onPushButtonAdd();
    QCOMPARE(list(dialog)->count(), 1);
    QCOMPARE(stack->currentIndex(), 0);
    Q_UNUSED(b)
}

void TestDocumentLibrary::cancelAsksFirst()
{
    Answerer answers;
    KyDocumentManageWidget dialog;
    dialog.show();
    makeFile(QStringLiteral("slow.ppt"), "slow");
    QVERIFY(svc.script(QStringLiteral("POST ") + uploadPath,
                       QJsonObject{{"delayMs", 1500},
                                   {"json", QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}},
                                                        {"body", QJsonObject{{"htmlHref", "http://127.0.0.1/x.html"},
                                                                             {"docId", "slow"}}}}}}));
    answers.files << QStringList{QStringLiteral("slow.ppt")};
    dialog.onPushButtonAdd();
    KyDocumentItemWidget *slow = entry(dialog, 0);
    QCOMPARE(info(slow), QStringLiteral("Uploading"));
    answers.buttons << QStringLiteral("No");
    button(slow, "pushButtonCancel")->click();
    QVERIFY(answers.boxTexts.last().contains(QStringLiteral("Are you sure to cancel?")));
    QCOMPARE(list(dialog)->count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(info(slow), QStringLiteral("Finished"), 10000);

    // Cancelling a second file while it uploads removes its entry.
    makeFile(QStringLiteral("slow2.ppt"), "slow2");
    QVERIFY(svc.script(QStringLiteral("POST ") + uploadPath, QJsonObject{{"delayMs", 1500}, {"json", QJsonObject{}}}));
    const int sent = svc.requests(uploadPath).size();
    answers.files << QStringList{QStringLiteral("slow2.ppt")};
    dialog.onPushButtonAdd();
    QVERIFY(svc.waitForRequests(uploadPath, sent + 1));
    QCOMPARE(list(dialog)->count(), 2);
    QPointer<KyDocumentItemWidget> second = entry(dialog, 1);
    answers.buttons << QStringLiteral("Yes");
    button(second, "pushButtonCancel")->click();
    QCOMPARE(list(dialog)->count(), 1);
    QTRY_VERIFY(second.isNull());
    QTest::qWait(1800); // the answer that still arrives reaches nobody
}

// A failed upload: the entry says so in the user's words, whole, and offers retry
// and delete instead of a cancel that has nothing left to cancel.
void TestDocumentLibrary::failedUploadSaysSoAndRetries()
{
    Answerer answers;
    KyDocumentManageWidget dialog;
    dialog.show();
    makeFile(QStringLiteral("refused.pptx"), "refused");
    QVERIFY(svc.script(QStringLiteral("POST ") + uploadPath, QJsonObject{{"status", 404}, {"json", QJsonObject{{"error", "no such path"}}}}));
    answers.files << QStringList{QStringLiteral("refused.pptx")};
    dialog.onPushButtonAdd();
    KyDocumentItemWidget *item = entry(dialog, 0);
    auto *text = item->findChild<QLabel *>(QStringLiteral("labelUploadInfo"));
    QTRY_COMPARE_WITH_TIMEOUT(text->text(), QStringLiteral("Upload failed, retry or delete"), 10000);
    QVERIFY(text->toolTip().contains(uploadPath)); // the service's own words stay at hand
    QVERIFY(button(item, "pushButtonCancel")->isHidden());
    QVERIFY(button(item, "pushButtonOpen")->isHidden());
    QVERIFY(!button(item, "pushButtonRetry")->isHidden());
    QVERIFY(!button(item, "pushButtonDelete")->isHidden());
    QVERIFY(item->findChild<QProgressBar *>()->isHidden());
    QTRY_VERIFY(text->width() >= text->sizeHint().width()); // nothing cut off
    if (qEnvironmentVariableIsSet("KY_GRAB_DIR"))
        dialog.grab().save(QDir(qEnvironmentVariable("KY_GRAB_DIR")).filePath("library-upload-failed.png"));

    // Retry uploads the same file again; this time it goes through.
    const int sent = svc.requests(uploadPath).size();
    button(item, "pushButtonRetry")->click();
    QCOMPARE(text->text(), QStringLiteral("Uploading"));
    QVERIFY(!button(item, "pushButtonCancel")->isHidden());
    QVERIFY(button(item, "pushButtonRetry")->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(text->text(), QStringLiteral("Finished"), 10000);
    QCOMPARE(svc.requests(uploadPath).size(), sent + 1);
    QVERIFY(button(item, "pushButtonRetry")->isHidden());
    QVERIFY(!button(item, "pushButtonOpen")->isHidden());
}

// The library takes files of up to 40 MB, as it says above its list: a larger one is
// refused in its entry, in the user's words, and never sent; it can be deleted.
void TestDocumentLibrary::fileOverTheLimitIsNotSent()
{
    Answerer answers;
    KyDocumentManageWidget dialog;
    dialog.show();
    const QString big = makeFile(QStringLiteral("big.pdf"), QByteArray());
    QFile file(big);
    QVERIFY(file.resize(40 * 1024 * 1024 + 1)); // sparse: no disk space taken
    file.close();
    const int sent = svc.requests(uploadPath).size();
    answers.files << QStringList{QStringLiteral("big.pdf")};
    dialog.onPushButtonAdd();
    KyDocumentItemWidget *item = entry(dialog, 0);
    auto *text = item->findChild<QLabel *>(QStringLiteral("labelUploadInfo"));
    QCOMPARE(text->text(), QStringLiteral("The file is larger than 40 MB"));
    QVERIFY(item->findChild<QProgressBar *>()->isHidden());
    QVERIFY(button(item, "pushButtonCancel")->isHidden());
    QVERIFY(button(item, "pushButtonRetry")->isHidden());
    QVERIFY(button(item, "pushButtonOpen")->isHidden());
    QVERIFY(!button(item, "pushButtonDelete")->isHidden());
    QTRY_VERIFY(text->width() >= text->sizeHint().width()); // nothing cut off

    // A file within the limit, added after it, is the only one the service sees.
    makeFile(QStringLiteral("small.pdf"), "small");
    answers.files << QStringList{QStringLiteral("small.pdf")};
    dialog.onPushButtonAdd();
    QVERIFY(svc.waitForRequests(uploadPath, sent + 1));
    QTRY_COMPARE_WITH_TIMEOUT(info(entry(dialog, 1)), QStringLiteral("Finished"), 10000);
    const QJsonArray requests = svc.requests(uploadPath);
    QCOMPARE(requests.size(), sent + 1);
    QVERIFY(requests.last().toObject().value(QStringLiteral("body")).toString().contains(QLatin1String("small.pdf")));

    answers.buttons << QStringLiteral("Yes");
    button(item, "pushButtonDelete")->click();
    QCOMPARE(list(dialog)->count(), 1);
}

// The file dialog opens in a folder of the user's that exists (here the desktop: the
// home has no documents folder), then where the last document came from; its filter
// names documents; its date column shows whole.
void TestDocumentLibrary::fileDialogOpensInAFolderAndRemembersIt()
{
    Answerer answers;
    if (qEnvironmentVariableIsSet("KY_GRAB_DIR"))
        answers.grabFile = QDir(qEnvironmentVariable("KY_GRAB_DIR")).filePath(QStringLiteral("library-file-dialog.png"));
    KyDocumentManageWidget dialog;
    dialog.show();
    const QString lessons = desktop + QStringLiteral("/lessons");
    QVERIFY(QDir().mkpath(lessons));
    const QString deck = lessons + QStringLiteral("/week 1.pptx");
    QVERIFY(KyTest::writeFile(deck, "week 1"));
    answers.files << QStringList{deck};
    dialog.onPushButtonAdd();
    answers.files << QStringList();
    dialog.onPushButtonAdd();
    QCOMPARE(answers.folders, (QStringList{QDir(desktop).absolutePath(), QDir(lessons).absolutePath()}));
    QCOMPARE(answers.filters.first(),
             QStringLiteral("Document files (*.ppt *.pptx *.doc *.docx *.pdf *.jpg *.png *.jpeg )"));
    QCOMPARE(answers.datesWhole, (QList<bool>{true, true}));
    QTRY_COMPARE_WITH_TIMEOUT(info(entry(dialog, 0)), QStringLiteral("Finished"), 10000);
    // The other tests choose their files by name on the desktop.
    KyOption::userInfo()->setOption(QStringLiteral("DocumentLibrary"), QStringLiteral("lastFolder"), desktop);
}

void TestDocumentLibrary::failedConversionRemovesEntry_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::addRow("no address in the answer") << true;
    QTest::addRow("no conversion address configured") << false; // reported before the upload starts
}

void TestDocumentLibrary::failedConversionRemovesEntry()
{
    QFETCH(bool, withAddress);
    const QString configured = KyServerAddress::instance()->TransferUrl;
    if (!withAddress)
        KyServerAddress::instance()->TransferUrl.clear();
    Answerer answers;
    KyDocumentManageWidget dialog;
    dialog.show();
    makeFile(QStringLiteral("broken.docx"), "broken");
    QVERIFY(svc.script(QStringLiteral("POST ") + uploadPath,
                       QJsonObject{{"json", QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}},
                                                        {"body", QJsonObject{{"docId", "no-address"}}}}}}));
    answers.files << QStringList{QStringLiteral("broken.docx")};
    answers.buttons << QStringLiteral("OK");
    dialog.onPushButtonAdd();
    KyServerAddress::instance()->TransferUrl = configured;
    QTRY_COMPARE_WITH_TIMEOUT(list(dialog)->count(), 0, 10000);
    QVERIFY(answers.boxTexts.last().contains(QStringLiteral("convert file failed:")));
    QCOMPARE(dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(), 1);
    svc.reset();
}

QTEST_MAIN(TestDocumentLibrary)
#include "tst_documentlibrary.moc"
