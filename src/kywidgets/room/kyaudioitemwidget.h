#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class Ui_KyAudioItemWidget;

// One row of the accompaniment list: the file's base name, play and delete.
class KYWIDGETS_EXPORT KyAudioItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyAudioItemWidget(QWidget *parent = nullptr);
    ~KyAudioItemWidget() override;

    // Shows the name without folder and without anything from its first dot on.
    void setFileName(const QString &path);

signals:
    void playAudio();
    void deleteAudio();

private:
    Ui_KyAudioItemWidget *ui = nullptr;
};
