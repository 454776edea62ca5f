/*
 * Shows the network state as one row of a picture and reports the pointer entering or leaving that
 * icon. An event filter on the button turns both events into networkStatusAction, with the point
 * where a pop-up belongs.
 */
#include "kytaskbarwidget.h"
#include "kytaskbarwidget_form.h"

#include <QEvent>
#include <QTimer>

KyTaskBarWidget::KyTaskBarWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KyTaskBarWidget)
{
    ui->setupUi(this);
    ui->btnNetState->installEventFilter(this);
    // Runs once control is back in the event loop, so whoever creates the widget can connect to
    // the signal first.
    QTimer::singleShot(0, this, &KyTaskBarWidget::delayEmitNetworkStatusAction);
}

KyTaskBarWidget::~KyTaskBarWidget()
{
    delete ui;
}

void KyTaskBarWidget::updateNetworkState(int state)
{
    // The picture holds four rows of 20 pixels; the border image shows one of them.
    switch (state) {
    case 3:
        ui->btnNetState->setStyleSheet(QStringLiteral("border-image: url(:/res/img_interS.png) 60 0 0 0"));
        break;
    case 2:
        ui->btnNetState->setStyleSheet(QStringLiteral("border-image:url(:/res/img_interS.png) 20 0 40 0"));
        break;
    case 1:
        ui->btnNetState->setStyleSheet(QStringLiteral("border-image:url(:/res/img_interS.png) 0 0 60 0"));
        break;
    default:
        break;
    }
}

void KyTaskBarWidget::updateUpSpeed(long)
{
}

void KyTaskBarWidget::updateDownSpeed(long)
{
}

QPoint KyTaskBarWidget::getNetworkStatusWindowPosition() const
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    return QPoint(topLeft.x() + width() / 2, topLeft.y() + height());
}

bool KyTaskBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->btnNetState) {
        if (event->type() == QEvent::Enter)
            emit networkStatusAction(getNetworkStatusWindowPosition(), true);
        else if (event->type() == QEvent::Leave)
            emit networkStatusAction(getNetworkStatusWindowPosition(), false);
    }
    return QWidget::eventFilter(watched, event);
}

void KyTaskBarWidget::delayEmitNetworkStatusAction()
{
    emit networkStatusAction(getNetworkStatusWindowPosition(), false);
}
