/*
 * Shows a placeholder child until the first image arrives, then keeps the latest image and paints
 * it stretched over the whole widget, without keeping its proportions.
 */
#include "camerarenderwidget.h"

#include <QPainter>

CameraRenderWidget::CameraRenderWidget(int width, int height, QWidget *parent)
    : QWidget(parent)
{
    resize(width, height);
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("cameraPlaceholder"));
    m_placeholder->setGeometry(0, 0, width, height);
    m_placeholder->setStyleSheet(QStringLiteral(
        "QWidget#cameraPlaceholder{background-image:url(:/image/detection/no_camera.svg);"
        "background-position:center;background-repeat:no-repeat;background-color:#F3F8FC;}"));
}

void CameraRenderWidget::onImageChange(QImage image)
{
    // The placeholder is a child and would cover whatever paintEvent() draws, so it goes with the
    // first image; the null pointer makes later calls skip this.
    if (m_placeholder) {
        delete m_placeholder;
        m_placeholder = nullptr;
    }
    m_image = image;
    update();
}

void CameraRenderWidget::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image, m_image.rect());
}
