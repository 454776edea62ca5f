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
    // The level a row's microphone shows now, and the one it showed when last painted
    // (-1: not painted yet).
    int levelFor(const QModelIndex &index) const;
    int paintedLevel(int row) const { return m_paintedLevels.value(row, -1); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPixmap m_microphone;
    int m_localLevel = 0;
    int m_remoteLevel = 0;
    mutable QHash<int, int> m_paintedLevels; // row -> level
};
