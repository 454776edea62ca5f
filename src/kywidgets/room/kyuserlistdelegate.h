#pragma once

#include "kywidgets_export.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints the room user list: the row text, and in column 1 a microphone that fills
// with green as the speaker gets louder.
class KYWIDGETS_EXPORT KyUserListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit KyUserListDelegate(QObject *parent = nullptr);

    // Levels 0 to 11.
    void setLocalLevel(int level) { m_localLevel = level; }
    void setRemoteLevel(int level) { m_remoteLevel = level; }
    int localLevel() const { return m_localLevel; }
    int remoteLevel() const { return m_remoteLevel; }
    // One remote participant's level, by its media uid; a row whose participant has
    // one shows it instead of the common remote level.
    void setUserLevel(int uid, int level) { m_userLevels.insert(uid, level); }
    // Every remote level, the common one and each participant's, back to 0.
    void silenceRemoteLevels()
    {
        m_remoteLevel = 0;
        m_userLevels.clear();
    }
    // The level the row of a participant shows.
    int levelOf(const QModelIndex &index) const;
    // The level a row's microphone showed when last painted (-1: not painted yet).
    int paintedLevel(int row) const { return m_paintedLevels.value(row, -1); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPixmap m_microphone;
    int m_localLevel = 0;
    int m_remoteLevel = 0;
    QHash<int, int> m_userLevels;
    mutable QHash<int, int> m_paintedLevels; // row -> level
};
