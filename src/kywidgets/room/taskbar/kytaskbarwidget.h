#pragma once

#include "kywidgets_export.h"

#include <QPoint>
#include <QWidget>

class Ui_KyTaskBarWidget;

// The network-quality icon of the classroom title bar. Hovering it asks for the
// network status pop-up below it.
class KYWIDGETS_EXPORT KyTaskBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyTaskBarWidget(QWidget *parent = nullptr);
    ~KyTaskBarWidget() override;

    // Global::NetworkState: 3 great, 2 fine, 1 bad; other values change nothing.
    void updateNetworkState(int state);
    void updateUpSpeed(long speed);
    void updateDownSpeed(long speed);
    // The middle of the bottom edge in global coordinates.
    QPoint getNetworkStatusWindowPosition() const;

signals:
    void networkStatusAction(QPoint point, bool show);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void delayEmitNetworkStatusAction();

private:
    Ui_KyTaskBarWidget *ui = nullptr;
};
