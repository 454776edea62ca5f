#include "kyuserlistview.h"
#include "kyuserlistdelegate.h"

#include <QHeaderView>

namespace {
int levelOf(int pcm)
{
    return pcm * 12 / 32768;
}
} // namespace

KyUserListView::KyUserListView(QWidget *parent)
    : QTableView(parent)
    , m_delegate(new KyUserListDelegate(nullptr))
{
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setShowGrid(false);
    setStyleSheet(QStringLiteral("font-size: 14px; background: #ffffff; color: #494949"));
}

KyUserListView::~KyUserListView()
{
    setItemDelegate(nullptr);
    delete m_delegate;
}

void KyUserListView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (!model || model->columnCount(QModelIndex()) != 2)
        return;
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    resizeColumnsToContents();
    resizeRowsToContents();
}

void KyUserListView::onLocalPCMChanged(int pcm)
{
    m_delegate->setLocalLevel(levelOf(pcm));
    viewport()->repaint();
}

void KyUserListView::onRemotePCMChanged(int pcm)
{
    m_delegate->setRemoteLevel(levelOf(pcm));
    viewport()->repaint();
}

void KyUserListView::onUserPCMChanged(int uid, int pcm)
{
    m_delegate->setUserLevel(uid, levelOf(pcm));
    viewport()->repaint();
}
