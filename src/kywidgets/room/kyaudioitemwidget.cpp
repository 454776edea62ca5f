/*
 * Wires one accompaniment row: clicks on its two buttons leave as signals without arguments, so a
 * receiver with several rows has to tell them apart by the sender.
 */
#include "kyaudioitemwidget.h"
#include "kyaudioitemwidget_form.h"

#include <QFileInfo>

KyAudioItemWidget::KyAudioItemWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KyAudioItemWidget)
{
    ui->setupUi(this);
    connect(ui->pushButtonOpen, &QPushButton::clicked, this, &KyAudioItemWidget::playAudio);
    connect(ui->pushButtonDelete, &QPushButton::clicked, this, &KyAudioItemWidget::deleteAudio);
}

KyAudioItemWidget::~KyAudioItemWidget()
{
    delete ui;
}

void KyAudioItemWidget::setFileName(const QString &path)
{
    ui->labelFileName->setText(QFileInfo(path).baseName());
}
