/*
 * Runs the dialog in which local files are picked and turned into upload rows. A picked path goes
 * through a duplicate check, gets a list item with a KyDocumentItemWidget on it, and is recorded
 * in m_items and m_paths before its upload starts. When a row asks to be removed, the same records
 * are undone, and when a row is clicked its result is passed on through docAdd and the dialog
 * hides. A stacked widget shows the list while there are rows and an empty page otherwise, so
 * adding and removing both have to keep its index in step with the list.
 */
#include "kydocumentmanagewidget.h"
#include "kyoption.h"
#include "uicommon/kycompositing.h"

#include "kydocumentitemwidget.h"
#include "uicommon/kytitlebar.h"
#include "uicommon/kyuserfolders.h"
#include "uicommon/pmmessagebox.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

// Builds the widget tree by hand. Object names are set alongside because the style sheet selects
// by them: renaming one without its rule loses that widget's look.
void Ui_KyDocumentManageWidget::setupUi(QWidget *form)
{
    // A name given by the caller beforehand is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("KyDocumentManageWidget"));
    form->setFixedSize(600, 590);
    // The numbers after a border-image cut the picture from the top, right, bottom and left. For
    // pushButtonAdd the right and left cuts add up to 302 in each state (301+1, 201+101, 101+201,
    // 1+301), so the strip shown keeps its width and moves 100 pixels to the right from normal to
    // hover, pressed and disabled.
    form->setStyleSheet(QStringLiteral(
        "#widget{border-width:20px;border-image:url(:/res/bg_shadow.png) 20 20 20 20;}"
        "#titleBar{border:2px;border-image:url(:/res/titlebar_bg.png);}"
        "#widgetBg{background-color:#F2F2F2;}"
        "#widget_2{background-color:#FFFFFF;}"
        "#pushButtonAdd{color:#FFFFFF;font-size:14px;min-width:98px;max-width:98px;min-height:32px;max-height:32px;"
        "border-image:url(:/btn/btn_9.png) 1 301 1 1;}"
        "#pushButtonAdd:hover{border-image:url(:/btn/btn_9.png) 1 201 1 101;}"
        "#pushButtonAdd:pressed{border-image:url(:/btn/btn_9.png) 1 101 1 201;}"
        "#pushButtonAdd:disabled{border-image:url(:/btn/btn_9.png) 1 1 1 301;}"
        "#listWidget{border:none;outline:0;background:#ffffff;padding-left:15px;padding-right:1px;}"
        "#listWidget::item{border-bottom:1px solid #E5E5E5;margin-right:9px;}"
        "QScrollBar:vertical{background:#ffffff;width:10px;}"
        "QScrollBar::handle:vertical{border-radius:5px;background:#c8c8c8;min-height:40px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"
        "#label{color:#ADADAD;font-size:13px;}"
        "#label_2{border-image:url(:/room/resources/document/uploadDocument.png);}"
        "#label_3{font-size:16px;color:#494949;}"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    widget = new QWidget(form);
    widget->setObjectName(QStringLiteral("widget"));
    // Makes the plain QWidget draw the border image that its style sheet rule gives it.
    widget->setAttribute(Qt::WA_StyledBackground);
    verticalLayout->addWidget(widget);
    verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    // Equal to the 20 pixel border of #widget, which keeps the content off the shadow picture: of
    // the 600 pixel width, 560 are left inside. Change both together.
    verticalLayout_2->setContentsMargins(20, 20, 20, 20);

    titleBar = new KyTitleBar(widget);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    // These properties are set by name, so a misspelt name is not a compile error: Qt would just
    // add a dynamic property of that name.
    titleBar->setProperty("icon", QPixmap(QStringLiteral(":/res/icon-list.png")));
    titleBar->setProperty("minimizeBtnVisible", false);
    titleBar->setProperty("detectBtnVisible", false);
    titleBar->setProperty("settingBtnVisible", false);
    titleBar->setProperty("title", QStringLiteral("添加文档"));
    verticalLayout_2->addWidget(titleBar);

    widgetBg = new QWidget(widget);
    widgetBg->setObjectName(QStringLiteral("widgetBg"));
    widgetBg->setAttribute(Qt::WA_StyledBackground);
    widgetBg->setFixedHeight(63);
    horizontalLayout = new QHBoxLayout(widgetBg);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(10, 0, 0, 0);
    pushButtonAdd = new QPushButton(QStringLiteral("添加文档"), widgetBg);
    pushButtonAdd->setObjectName(QStringLiteral("pushButtonAdd"));
    horizontalLayout->addWidget(pushButtonAdd);
    label = new QLabel(QStringLiteral("支持40MB以内的pdf、ppt、pptx、doc、docx、jpg、png等格式文件"), widgetBg);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout->addWidget(label);
    verticalLayout_2->addWidget(widgetBg);

    stackedWidget = new QStackedWidget(widget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Created without a parent; addWidget on the stacked widget below takes ownership. The same
    // goes for page_2.
    page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    verticalLayout_3 = new QVBoxLayout(page);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    listWidget = new QListWidget(page);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalLayout_3->addWidget(listWidget);
    // Added first, so the list is index 0 and the empty page, added next, is index 1.
    // onPushButtonAdd and onRemoveItem switch by these numbers.
    stackedWidget->addWidget(page);

    page_2 = new QWidget;
    page_2->setObjectName(QStringLiteral("page_2"));
    verticalLayout_4 = new QVBoxLayout(page_2);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    widget_2 = new QWidget(page_2);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    widget_2->setAttribute(Qt::WA_StyledBackground);
    verticalLayout_5 = new QVBoxLayout(widget_2);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(30);
    // This stretch and the one after label_3 share the spare height, which centres the picture and
    // its text vertically.
    verticalLayout_5->addStretch();
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    label_2 = new QLabel(widget_2);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFixedSize(135, 159);
    horizontalLayout_2->addWidget(label_2, 0, Qt::AlignHCenter);
    verticalLayout_5->addLayout(horizontalLayout_2);
    label_3 = new QLabel(QStringLiteral("你还没添加任何文档"), widget_2);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setAlignment(Qt::AlignCenter);
    verticalLayout_5->addWidget(label_3);
    verticalLayout_5->addStretch();
    verticalLayout_4->addWidget(widget_2);
    stackedWidget->addWidget(page_2);
    // Nothing added yet: the empty-library page.
    stackedWidget->setCurrentIndex(1);
    verticalLayout_2->addWidget(stackedWidget);
}

KyDocumentManageWidget::KyDocumentManageWidget(QWidget *parent)
    : FramelessDialog(parent)
    , form(new Ui_KyDocumentManageWidget)
{
    // Has to come first: the lines below use the child widgets, and the window title is read from
    // the title bar that setupUi fills in.
    form->setupUi(this);
    KyCompositing::setTranslucentWindow(this);
    // Combined with the current flags, so that the ones already set on the window are kept.
    setWindowFlags(windowFlags() | Qt::Tool);
    setWindowTitle(form->titleBar->title());
    form->titleBar->setMenuBtnVisible(false);
    form->titleBar->setHelpBtnVisible(false);
    form->titleBar->setTitleIconVisible(false);
    connect(form->titleBar, &KyTitleBar::closeBtnClicked, this, &QWidget::close);
    connect(form->titleBar, &KyTitleBar::minimizeBtnClicked, this, &FramelessDialog::showMinimized);
    connect(form->pushButtonAdd, &QPushButton::clicked, this, &KyDocumentManageWidget::onPushButtonAdd);
    qRegisterMetaType<QJsonArray>("QJsonArray");
    form->listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
}

KyDocumentManageWidget::~KyDocumentManageWidget()
{
    // Frees just the struct of pointers. The widgets it points to belong to their Qt parents and
    // go when the base class is destroyed.
    delete form;
}

namespace {

// Qt's own file dialog (where the desktop offers none of its own) cuts its date column
// at its first size: the name column takes what is left, the others fit their contents.
void widenDateColumn(QFileDialog *dialog)
{
    // Looks up the details view by the object name Qt gives it inside its own dialog. A platform
    // dialog has no such child, and then nothing is changed.
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView *header = details->header();
    // Otherwise the last column would take spare width as well, competing with the name column.
    header->setStretchLastSection(false);
    // Applies to all columns, so it must precede the next line, which makes an exception for
    // column 0. In the reverse order the name column would lose its stretch.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

} // namespace

// Asks for files and adds a row for each one not yet in the list. Cancelling yields an empty list,
// which leaves the remembered folder and the rows as they were.
void KyDocumentManageWidget::onPushButtonAdd()
{
    // Spaces separate the patterns inside the parentheses of a Qt name filter, so each piece ends
    // with one to keep it apart from the next.
    const QString filter = QStringLiteral("*.ppt *.pptx ") + QStringLiteral("*.doc *.docx ") +
                           QStringLiteral(" *.pdf ") + QStringLiteral("*.jpg *.png *.jpeg ");
    // Opens where the teacher last took a document from (or in an existing folder of
    // theirs), and wide enough that the file list's date column shows whole.
    const QString lastFolderGroup = QStringLiteral("DocumentLibrary");
    const QString lastFolderKey = QStringLiteral("lastFolder");
    const QString remembered = KyOption::userInfo()->getOption(lastFolderGroup, lastFolderKey).toString();
    QFileDialog chooser(this, tr("Select one file"), KyUserFolders::openFolder(remembered),
                        tr("Document files (%1)").arg(filter));
    // Lets several files be chosen in one go; each of them gets its own row and upload.
    chooser.setFileMode(QFileDialog::ExistingFiles);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    widenDateColumn(&chooser);
    const QStringList chosen = chooser.exec() == QDialog::Accepted ? chooser.selectedFiles() : QStringList();
    // The first file stands for the whole selection when the folder is stored.
    if (!chosen.isEmpty())
        KyOption::userInfo()->setOption(lastFolderGroup, lastFolderKey, QFileInfo(chosen.first()).absolutePath());
    // The set drops repeated paths but has no defined order, so rows may appear in another order
    // than the files were selected in.
    const QSet<QString> unique(chosen.cbegin(), chosen.cend());
    const QStringList paths = unique.values();
    qInfo() << paths;

    for (const QString &path : paths) {
        // Compares the full path as text. A file that was added earlier is reported and skipped,
        // and the loop goes on with the others; for picks A, B, C with B already listed, A and C
        // are still added.
        if (m_paths.contains(path)) {
            PmMessageBox::warning(nullptr, tr("Warning"),
                                  tr("Selected files have been added") + QFileInfo(path).baseName(),
                                  PmMessageBox::Ok, PmMessageBox::NoButton);
            continue;
        }
        // The first row replaces the empty page; for later rows the list is already showing.
        if (form->stackedWidget->currentIndex() != 0)
            form->stackedWidget->setCurrentIndex(0);
        auto *item = new QListWidgetItem;
        // The path travels with the item so that onRemoveItem can tell which entry of m_paths to
        // drop.
        item->setData(Qt::UserRole, path);
        // The item has no text of its own to size it, so the hint sets the row height of 80 pixels
        // for the widget placed on it.
        item->setSizeHint(QSize(526, 80));
        // The item must be in the list before setItemWidget, which finds the row through the
        // item's index.
        form->listWidget->addItem(item);
        auto *entry = new KyDocumentItemWidget(form->listWidget);
        form->listWidget->setItemWidget(item, entry);
        // Both records are made before startUpload. If the row asks for removal during that call,
        // onRemoveItem needs the entry in m_items, or it would return and leave the row standing.
        m_items.insert(entry, item);
        m_paths.append(path);
        // Connected before the upload starts: a failure reported at once (no
        // conversion address, say) still removes the entry.
        connect(entry, &KyDocumentItemWidget::removeItem, this, &KyDocumentManageWidget::onRemoveItem);
        connect(entry, &KyDocumentItemWidget::itemClicked, this, &KyDocumentManageWidget::onItemClicked);
        qInfo() << "onPushButtonAdd:" << path;
        entry->startUpload(path);
    }
}

// Works only as a slot called by a row's signal, since the row is taken from sender(). With no
// sender, or with one that is not in m_items, the lookup gives null and nothing happens, so a
// second request from the same row is harmless.
void KyDocumentManageWidget::onRemoveItem()
{
    auto *entry = qobject_cast<KyDocumentItemWidget *>(sender());
    QListWidgetItem *item = m_items.value(entry);
    if (!item)
        return;
    // Frees the path, so the same file can be picked again later. It is read here because the item
    // is deleted further down.
    m_paths.removeAll(item->data(Qt::UserRole).toString());
    // takeItem only detaches the item and hands over ownership, hence the delete below.
    form->listWidget->takeItem(form->listWidget->row(item));
    m_items.remove(entry);
    // The entry is still inside its own signal: it goes once control is back in the loop.
    entry->hide();
    entry->deleteLater();
    delete item;
    // With the last row gone, the empty page comes back.
    if (form->listWidget->count() == 0)
        form->stackedWidget->setCurrentIndex(1);
}

// Passes the result on unchanged. The dialog is only hidden, so its rows stay and are there when
// it is shown again.
void KyDocumentManageWidget::onItemClicked(QString url, bool isPpt, QString docId, QVariantList arry, int iSize,
                                           QString docName)
{
    emit docAdd(url, isPpt, docId, arry, iSize, docName);
    hide();
}
