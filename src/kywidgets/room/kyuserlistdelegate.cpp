/*
 * Paints the level column of a user list as a microphone with a green bar for the sound level, and
 * leaves the other columns to the standard delegate without the focus frame.
 */
#include "kyuserlistdelegate.h"

#include <kyuserlistmodel.h>

#include <QPainter>

namespace {
const int kLevelColumn = 1;
// The room user list's role numbers are the media uids plus 5 (6 teacher, 7 student).
const int kRoleToUid = 5;
}

KyUserListDelegate::KyUserListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_microphone(QStringLiteral(":/image/icon_microphone.png"))
{
}

void KyUserListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != kLevelColumn) {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        return;
    }
    const QRect cell = option.rect;
    // Centres the icon; in a cell smaller than the icon, qMax keeps it at the top left corner.
    const int left = cell.left() + qMax(0, cell.width() - m_microphone.width()) / 2;
    const int top = cell.top() + qMax(0, cell.height() - m_microphone.height()) / 2;
    painter->drawPixmap(left, top, m_microphone);
    const int level = levelOf(index);
    m_paintedLevels.insert(index.row(), level);
    if (level <= 0)
        return;
    // One pixel row per level step, filling the microphone's capsule upward.
    const QColor green(0x02, 0xC3, 0x86);
    // Both corners are included: level 3 fills rows top + 9 to top + 11, five pixels wide.
    painter->fillRect(QRect(QPoint(left + 7, top + 12 - level), QPoint(left + 11, top + 11)), green);
}

// A true value in the level column selects the local level. Otherwise role 7 gives uid 2, and a
// uid without an entry gets m_remoteLevel.
int KyUserListDelegate::levelOf(const QModelIndex &index) const
{
    if (index.siblingAtColumn(kLevelColumn).data(Qt::DisplayRole).toBool())
        return m_localLevel;
    const int uid = index.data(KyUserListModel::UserRoleRole).toInt() - kRoleToUid;
    return m_userLevels.value(uid, m_remoteLevel);
}

QSize KyUserListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() == kLevelColumn)
        return m_microphone.size();
    return QStyledItemDelegate::sizeHint(option, index);
}
