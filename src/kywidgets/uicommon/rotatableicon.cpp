/*
 * Draws a picture turned by an angle that grows with each tick of the widget's own timer.
 * startAnimation() and stopAnimation() control the timer, and the angle survives a stop, so a
 * restart goes on from there.
 */
#include "rotatableicon.h"

#include <QPainter>
#include <QTimerEvent>

RotatableIcon::RotatableIcon(QWidget *parent)
    : QWidget(parent)
{
}

RotatableIcon::RotatableIcon(const QString &path, QWidget *parent)
    : QWidget(parent)
{
    setPixmapName(path);
}

void RotatableIcon::setPixmapName(const QString &path)
{
    m_pixmap = QPixmap(path);
    if (!m_pixmap.isNull())
        resize(m_pixmap.size());
}

void RotatableIcon::setMinLoops(int loops)
{
    m_minLoops = loops;
}

void RotatableIcon::setRotateSpeed(double degreesPerTick)
{
    if (qFuzzyCompare(degreesPerTick, m_rotateSpeed))
        return;
    m_rotateSpeed = degreesPerTick;
    emit rotateSpeedChanged();
}

void RotatableIcon::startAnimation(int intervalMs)
{
    if (m_timerId != 0)
        return;
    m_timerId = startTimer(intervalMs, Qt::CoarseTimer);
}

void RotatableIcon::stopAnimation()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = 0;
}

void RotatableIcon::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId)
        return;
    m_angle += m_rotateSpeed;
    update();
    // With the defaults of 3 loops and 5 degrees, the limit is 1080 and tick 217 (1085 degrees) is
    // the first to pass it. The angle is not wrapped, so later ticks emit the signal too.
    if (m_angle > m_minLoops * 360.0)
        emit runMinLoopsEnough();
}

void RotatableIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the picture's centre, turns, and moves back; otherwise it would swing
    // around its top left corner.
    painter.translate(m_pixmap.width() / 2.0, m_pixmap.height() / 2.0);
    painter.rotate(m_angle);
    painter.translate(-m_pixmap.width() / 2.0, -m_pixmap.height() / 2.0);
    painter.drawPixmap(0, 0, m_pixmap);
}
