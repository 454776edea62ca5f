#pragma once

#include "kywidgets_export.h"

#include <QTableView>
#include <QTimer>

class KyUserListDelegate;

// The classroom's list of the people in the room: role and name, and a microphone
// level for each row: the local user's own level, and for every other participant its
// own level (the common remote level where the line gives none per participant).
class KYWIDGETS_EXPORT KyUserListView : public QTableView
{
    Q_OBJECT
public:
    explicit KyUserListView(QWidget *parent = nullptr);
    ~KyUserListView() override;

    void setModel(QAbstractItemModel *model) override;
    KyUserListDelegate *levelDelegate() const { return m_delegate; }

public slots:
    // pcm: sample amplitude 0 to 32767.
    void onLocalPCMChanged(int pcm);
    void onRemotePCMChanged(int pcm);
    // uid: the participant's media uid (the row's role number minus 5).
    void onUserPCMChanged(int uid, int pcm);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Level reports come every 50 ms per side; the microphones follow at a rate a
    // person can see, and only the cells whose level changed are repainted.
    void scheduleLevelRepaint();
    void repaintChangedLevels();

    KyUserListDelegate *m_delegate = nullptr;
    QTimer m_levelTimer;
    // A side that reports no level for a while is silent (its engine stopped
    // reporting: a device test ended, publishing stopped): its meters fall to 0.
    QTimer m_localSilence;
    QTimer m_remoteSilence;
};
