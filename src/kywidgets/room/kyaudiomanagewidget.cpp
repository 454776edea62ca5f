/*
 * Lets the user manage the accompaniment files of a room and pick one to play. The stored paths
 * are read when the dialog is made, and each existing file becomes a row widget on a list item
 * that carries the full path. Clicks in a row arrive as signals, the sender tells the row, and
 * m_items leads from the row to its item. m_paths mirrors the rows and is what gets saved after a
 * change.
 */
#include "kyaudiomanagewidget.h"
#include "uicommon/kycompositing.h"
#include "kyaudioitemwidget.h"
#include "kyaudiomanagewidget_form.h"

#include "kyoption.h"
#include "kyuserinfo.h"
#include "uicommon/pmmessagebox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const char kListKey[] = "AudioFileList";
const QSize kRowSize(526, 80);
} // namespace

KyAudioManageWidget::KyAudioManageWidget(QWidget *parent)
    : FramelessDialog(parent)
    , ui(new Ui_KyAudioManageWidget)
{
    ui->setupUi(this);
    KyCompositing::setTranslucentWindow(this);
    setWindowFlags(windowFlags() | Qt::Tool);

    setWindowTitle(ui->titleBar->title());
    ui->titleBar->setMenuBtnVisible(false);
    ui->titleBar->setHelpBtnVisible(false);
    ui->titleBar->setTitleIconVisible(false);
    connect(ui->titleBar, &KyTitleBar::closeBtnClicked, this, &QWidget::close);
    connect(ui->titleBar, &KyTitleBar::minimizeBtnClicked, this, &FramelessDialog::showMinimized);
    connect(ui->pushButtonAdd, &QPushButton::clicked, this, &KyAudioManageWidget::onPushButtonAdd);
    // Comes last, since it fills the list widget made by setupUi(); the room id must be known by
    // now because it names the settings group.
    loadList();
}

KyAudioManageWidget::~KyAudioManageWidget()
{
    delete ui;
}

QString KyAudioManageWidget::groupName() const
{
    // Each room has its own list: room id 42 uses the group FileList42.
    return QStringLiteral("FileList") + QString::number(KyUserInfo::instance()->courseInfo.roomId);
}

void KyAudioManageWidget::loadList()
{
    const QStringList stored =
        KyOption::settings()->getOption(groupName(), QString::fromLatin1(kListKey)).toStringList();
    // Paths that no longer lead to a file get no row, and the shortened list is written back once
    // after the loop.
    bool skipped = false;
    for (const QString &path : stored) {
        if (QFileInfo(path).isFile())
            addItem(path);
        else
            skipped = true;
    }
    if (skipped)
        saveList();
}

void KyAudioManageWidget::saveList()
{
    KyOption::settings()->setOption(groupName(), QString::fromLatin1(kListKey), m_paths);
}

// Adds to the list, m_items and m_paths without saving; the callers save once after their loop.
void KyAudioManageWidget::addItem(QString name)
{
    auto *item = new QListWidgetItem(ui->listWidget);
    item->setData(Qt::UserRole, name);
    item->setSizeHint(kRowSize);
    auto *row = new KyAudioItemWidget(ui->listWidget);
    row->setFileName(name);
    ui->listWidget->setItemWidget(item, row);
    m_items.insert(row, item);
    m_paths.append(name);
    connect(row, &KyAudioItemWidget::playAudio, this, &KyAudioManageWidget::onAduioPlay);
    connect(row, &KyAudioItemWidget::deleteAudio, this, &KyAudioManageWidget::onAudioDelete);
}

void KyAudioManageWidget::onPushButtonAdd()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QStringList chosen = QFileDialog::getOpenFileNames(this, tr("Select a file"), desktop,
                                                             tr("Files (%1)").arg(
                                                                 QStringLiteral("*.mp3 *.aac *.ogg *.wav ")));
    bool added = false;
    for (const QString &path : chosen) {
        // Paths are compared as exact strings; a duplicate is reported and the rest of the choice
        // goes on. Cancelling the dialog gives an empty choice, and nothing is saved.
        if (m_paths.contains(path)) {
            PmMessageBox::warning(nullptr, tr("Warning"),
                                  tr("Selected files have been added") + QFileInfo(path).baseName(),
                                  PmMessageBox::Ok);
            continue;
        }
        addItem(path);
        added = true;
    }
    if (added)
        saveList();
}

void KyAudioManageWidget::onAudioDelete()
{
    // sender() is valid only while a signal runs the slot, so a direct call would find no row.
    deleteRow(qobject_cast<KyAudioItemWidget *>(sender()));
}

void KyAudioManageWidget::onAduioPlay()
{
    playRow(qobject_cast<KyAudioItemWidget *>(sender()));
}

void KyAudioManageWidget::deleteRow(KyAudioItemWidget *row)
{
    QListWidgetItem *item = m_items.value(row);
    if (!item)
        return;
    // The path is read from the item, so this has to come before the delete.
    m_paths.removeAll(item->data(Qt::UserRole).toString());
    ui->listWidget->takeItem(ui->listWidget->row(item));
    m_items.remove(row);
    delete item;
    // The row's own button is still reporting its click.
    row->deleteLater();
    saveList();
}

void KyAudioManageWidget::playRow(KyAudioItemWidget *row)
{
    QListWidgetItem *item = m_items.value(row);
    if (!item)
        return;
    emit playAudio(item->data(Qt::UserRole).toString());
    close();
}
