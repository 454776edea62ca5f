/*
 * Spins one picture under a fixed one. The timer calls updateAngle(), which advances the angle and
 * asks for a repaint; setBackgroundPixmap() also sets the widget's size.
 */
#include "rotatewidget.h"

#include <QPainter>
#include <QTimer>

RotateWidget::RotateWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &RotateWidget::updateAngle);
}

void RotateWidget::setBackgroundPixmap(const QPixmap &pixmap)
{
    m_background = pixmap;
    setFixedSize(pixmap.size());
}

void RotateWidget::startAnimation(const QPixmap &pixmap, int intervalMs, int step)
{
    m_pixmap = pixmap;
    m_step = step;
    // With an interval of 0 or less only the picture and step change; the timer is left as it was.
    if (intervalMs > 0) {
        m_timer->setInterval(intervalMs);
        m_timer->start();
    }
}

void RotateWidget::stop()
{
    m_timer->stop();
}

void RotateWidget::updateAngle()
{
    // The reset comes one tick after 360 is reached or passed: a step of 50 gives 350, 400, 0.
    if (m_angle >= 360)
        m_angle = 0;
    else
        m_angle += m_step;
    update();
}

void RotateWidget::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.save();
    painter.translate(w / 2.0, h / 2.0);
    painter.rotate(m_angle);
    painter.translate(-w / 2.0, -h / 2.0);
    const int pw = m_pixmap.width();
    const int ph = m_pixmap.height();
    // Centres the picture: width 100 and picture 40 give 49 - 19 = 30.
    painter.drawPixmap(QRect((w - 1) / 2 - (pw - 1) / 2, (h - 1) / 2 - (ph - 1) / 2, pw, ph), m_pixmap);
    painter.restore();
    if (!m_background.isNull())
        painter.drawPixmap(QRect(0, 0, w, h), m_background);
}
