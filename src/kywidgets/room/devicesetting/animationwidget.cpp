/*
 * Draws the radar from one 10 ms timer: every tick turns the pointer, and every eighth tick, 80 ms
 * apart, moves the ring one step on from the size and opacity kept in m_diameter and m_alpha.
 */
#include "animationwidget.h"

#include "uicommon/rotatewidget.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>

AnimationWidget::AnimationWidget(QWidget *parent)
    : QWidget(parent)
{
    resize(400, 400);
    m_ring = new QLabel(this);
    m_pointer = new RotateWidget(this);
    m_pointer->startAnimation(QPixmap(QStringLiteral(":/image/detection/radar_pointer.svg")), 0, 5);
    m_pointer->setGeometry((400 - 272) / 2, (400 - 272) / 2, 272, 272);
    m_timer = new QTimer(this);
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &AnimationWidget::onTimeout);
    m_timer->start();
}

void AnimationWidget::onTimeout()
{
    m_pointer->updateAngle();
    if (++m_ticks % 8 != 0)
        return;
    m_ring->setGeometry((width() - m_diameter) / 2, (height() - m_diameter) / 2, m_diameter, m_diameter);
    m_ring->setStyleSheet(QStringLiteral("QLabel{border-style:solid;border-width:1px;"
                                         "border-color:rgba(2,195,134,%1);border-radius:%2px;}")
                              .arg(m_alpha)
                              .arg(m_diameter / 2));
    m_diameter += 50;
    // Six steps make a cycle: opacity runs 255, 204 and so on down to 0 while the diameter goes
    // from 200 to 450, and the next value, -51, ends it.
    m_alpha -= 51;
    if (m_alpha < 0) {
        m_ring->hide();
        if (m_cycles++ >= 5) {
            m_ring->show();
            m_cycles = 0;
        }
        m_alpha = 255;
        m_diameter = 200;
    }
}

void AnimationWidget::restart()
{
    m_timer->stop();
    m_alpha = 1;
    m_diameter = 200;
    m_cycles = 0;
    m_ring->show();
    m_timer->start();
}
