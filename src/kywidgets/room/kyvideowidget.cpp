/*
 * Keeps the latest QImage and draws it on the next paint event; the YUV and raw-data calls of the
 * interface do nothing.
 */
#include "kyvideowidget.h"

#include <QPainter>

KyVideoWidget::KyVideoWidget(QWidget *parent)
    : QWidget(parent)
{
}

void KyVideoWidget::setYUV420pParameters(int, int, int *)
{
}

void KyVideoWidget::setFrameData(const QByteArray &)
{
}

void KyVideoWidget::setQImageParameters(QImage::Format, int, int, int)
{
}

void KyVideoWidget::setImage(const QImage &image)
{
    // QImage is implicitly shared, so this copies no pixels.
    m_frame = image;
    update();
}

QWidget *KyVideoWidget::widget()
{
    return this;
}

void KyVideoWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_frame, m_frame.rect());
}
