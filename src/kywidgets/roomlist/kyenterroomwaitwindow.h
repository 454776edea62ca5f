#pragma once

#include "kywidgets_export.h"
#include "uicommon/kybasewindow.h"

class QLabel;
class QMovie;
class QPushButton;

// "Entering the classroom" window: a waiting look with an animation, and a failure
// look with the reason and the choices "I Know" and "Retry". The user cannot close it.
class KYWIDGETS_EXPORT KyEnterRoomWaitWindow : public KyBaseWindow
{
    Q_OBJECT
public:
    explicit KyEnterRoomWaitWindow(QWidget *parent = nullptr);
    ~KyEnterRoomWaitWindow() override;

    void showMess(const QString &text);

signals:
    void sigRoomVerifyFailed();
    void sigRoomVerifyRetry();

protected slots:
    void onBtIknowClicked();
    void onBtRetryClicked();

private:
    void showWaiting();

    QLabel *m_animationLabel = nullptr;
    QMovie *m_movie = nullptr;
    QLabel *m_waitingLabel = nullptr;
    QLabel *m_failureLabel = nullptr;
    QPushButton *m_iknowButton = nullptr;
    QPushButton *m_retryButton = nullptr;
};
