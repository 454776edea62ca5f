#pragma once

#include "global.h"
#include "kywidgets_export.h"

#include <QImage>
#include <QWidget>

class KyCameraWidget;
class QPushButton;
class Ui_KyVideoAreaWidget;

// The classroom's video panel: the remote slot with the local slot as a
// picture-in-picture in its lower right corner, and a toggle in its upper left
// corner that asks for the enlarged video.
class KYWIDGETS_EXPORT KyVideoAreaWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyVideoAreaWidget(QWidget *parent = nullptr);
    ~KyVideoAreaWidget() override;

    // Global::Role of this user: 1 teacher, 2 student, 4 assistant.
    void setUserRole(int role);
    void startPublishCamera();
    // Role 1: the teacher's slot (local), role 2: the student's slot (remote).
    void startOrStopAssistantStream(bool start, Global::Role role);
    KyCameraWidget *cameraWidget() const;

signals:
    void changeVideoMax(bool max);

public slots:
    void onPlayImageChanged(QImage image);
    void onAssistantPlayImageChanged(QImage image, Global::Role role);
    void onPublishImageChanged(QImage image);
    void onPlayStreamStop();
    void onPlayStreamStart();
    void stopPublishCamera();

private slots:
    void onChangeVideo();

private:
    Ui_KyVideoAreaWidget *ui = nullptr;
    QPushButton *m_changeButton = nullptr;
    int m_userRole = 0;
};
