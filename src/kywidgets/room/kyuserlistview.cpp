#include "kyuserlistview.h"
#include "kyuserlistdelegate.h"
#include "uicommon/kyownwindow.h"

#include <QHeaderView>

namespace {
int levelOf(int pcm)
{
    return pcm * 12 / 32768;
}
// Ten pictures a second: smooth enough to follow speech.
constexpr int kLevelRepaintMs = 100;
// Five reports in a row missing.
constexpr int kSilentAfterMs = 1000;
const int kLevelColumn = 1;
// The microphone column's width: the picture (20 pixels) with room on both sides. A
// fixed width, so that an arrival does not measure every row again.
const int kLevelColumnWidth = 30;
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
    m_levelTimer.setParent(this);
    m_levelTimer.setObjectName(QStringLiteral("levelRepaintTimer"));
    m_levelTimer.setSingleShot(true);
    m_levelTimer.setInterval(kLevelRepaintMs);
    connect(&m_levelTimer, &QTimer::timeout, this, &KyUserListView::repaintChangedLevels);
    for (QTimer *silence : { &m_localSilence, &m_remoteSilence }) {
        silence->setParent(this);
        silence->setSingleShot(true);
        silence->setInterval(kSilentAfterMs);
    }
    connect(&m_localSilence, &QTimer::timeout, this, [this] {
        m_delegate->setLocalLevel(0);
        scheduleLevelRepaint();
    });
    connect(&m_remoteSilence, &QTimer::timeout, this, [this] {
        m_delegate->silenceRemoteLevels();
        scheduleLevelRepaint();
    });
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
    horizontalHeader()->setSectionResizeMode(kLevelColumn, QHeaderView::Fixed);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    resizeColumnsToContents();
    resizeRowsToContents();
    horizontalHeader()->resizeSection(kLevelColumn, kLevelColumnWidth);
}

void KyUserListView::onLocalPCMChanged(int pcm)
{
    m_delegate->setLocalLevel(levelOf(pcm));
    m_localSilence.start();
    scheduleLevelRepaint();
}

void KyUserListView::onRemotePCMChanged(int pcm)
{
    m_delegate->setRemoteLevel(levelOf(pcm));
    m_remoteSilence.start();
    scheduleLevelRepaint();
}

void KyUserListView::scheduleLevelRepaint()
{
    // Nothing is drawn while the list cannot be seen; showing it paints it whole.
    if (!isVisible() || window()->isMinimized())
        return;
    // From the first level on the list is a window of its own.
    kyUseOwnWindow(this);
    if (!m_levelTimer.isActive())
        m_levelTimer.start();
}

void KyUserListView::repaintChangedLevels()
{
    QAbstractItemModel *m = model();
    if (!m || !isVisible() || window()->isMinimized())
        return;
    const int rows = m->rowCount(rootIndex());
    for (int row = 0; row < rows; ++row) {
        const QModelIndex cell = m->index(row, kLevelColumn, rootIndex());
        if (m_delegate->levelOf(cell) == m_delegate->paintedLevel(row))
            continue;
        const QRect rect = visualRect(cell);
        if (rect.isValid() && rect.intersects(viewport()->rect()))
            viewport()->update(rect);
    }
}

void KyUserListView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Levels that came while hidden or minimised.
    if (!m_levelTimer.isActive() && !window()->isMinimized())
        m_levelTimer.start();
}

void KyUserListView::onUserPCMChanged(int uid, int pcm)
{
    m_delegate->setUserLevel(uid, levelOf(pcm));
    m_remoteSilence.start();
    scheduleLevelRepaint();
}
