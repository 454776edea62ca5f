/*
 * Turns the two buttons of the card into signals: starting the tour also hides the card, while
 * ending it leaves the hiding to the receiver of finished().
 */
#include "kyuersguidefirst.h"
#include "kyuersguidefirst_form.h"

#include "uicommon/basestylewidget.h"

KYUersguideFirst::KYUersguideFirst(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KYUersguideFirst)
{
    ui->setupUi(this);
}

KYUersguideFirst::~KYUersguideFirst()
{
    delete ui;
}

void KYUersguideFirst::on_btnBegin_clicked()
{
    emit begin();
    hide();
}

void KYUersguideFirst::on_btnEnd_clicked()
{
    emit finished();
}

void KYUersguideFirst::paintEvent(QPaintEvent *)
{
    BaseStyleWidget::paintStyleSheet(this);
}
