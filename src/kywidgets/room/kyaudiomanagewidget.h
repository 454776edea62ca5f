#pragma once

#include "kywidgets_export.h"
#include "uicommon/framelessdialog.h"

#include <QHash>
#include <QStringList>

class KyAudioItemWidget;
class QListWidgetItem;
class Ui_KyAudioManageWidget;

// The teacher's list of accompaniment files for the current room: add files from
// disk, remove them, pick one to play. The list is kept per room in the settings.
class KYWIDGETS_EXPORT KyAudioManageWidget : public FramelessDialog
{
    Q_OBJECT
public:
    explicit KyAudioManageWidget(QWidget *parent = nullptr);
    ~KyAudioManageWidget() override;

    QStringList fileList() const { return m_paths; }

signals:
    void playAudio(QString filename);

private slots:
    void onPushButtonAdd();
    void addItem(QString name);
    void onAudioDelete();
    void onAduioPlay();

private:
    void loadList();
    void saveList();
    void deleteRow(KyAudioItemWidget *row);
    void playRow(KyAudioItemWidget *row);
    QString groupName() const;

    Ui_KyAudioManageWidget *ui = nullptr;
    QStringList m_paths;
    QHash<KyAudioItemWidget *, QListWidgetItem *> m_items;
};
