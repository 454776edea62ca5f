/*
 * Plays a strip of equally wide frames. setInfo() has to come first, since it cuts the strip and
 * creates one timer for each direction; until then the start calls do nothing. Both timers work on
 * the same index, so each start call stops the opposite timer. A tick copies a frame to m_shown,
 * which is what paintEvent() draws.
 */
#include "dynamicwidget.h"

#include <QPainter>
#include <QTimer>

DynamicWidget::DynamicWidget(QWidget *parent)
    : QWidget(parent)
{
}

void DynamicWidget::setInfo(const QPixmap &strip, bool loop, int count, int intervalMs)
{
    if (m_frames.isEmpty() && !m_forward) {
        m_forward = new QTimer(this);
        m_forward->setInterval(intervalMs);
        connect(m_forward, &QTimer::timeout, this, &DynamicWidget::updateClockwise);
        m_backward = new QTimer(this);
        m_backward->setInterval(intervalMs);
        connect(m_backward, &QTimer::timeout, this, &DynamicWidget::updateCounterclockwise);
    }
    m_frames.clear();
    m_loop = loop;
    m_count = qMax(count, 0);
    // Integer division: a strip 100 wide with 3 frames gives 33 each and leaves out the last
    // column. A strip narrower than the count gives 0 and therefore no frames.
    const int frameWidth = m_count > 0 ? strip.width() / m_count : 0;
    for (int i = 0; i < m_count && frameWidth > 0; ++i)
        m_frames.append(strip.copy(i * frameWidth, 0, frameWidth, strip.height()));
    // Set again from the list, so that the count matches the frames that really exist.
    m_count = m_frames.size();
    m_shown = m_frames.isEmpty() ? QPixmap() : m_frames.first();
    setFixedSize(m_shown.size());
    m_index = 0;
    update();
}

void DynamicWidget::startClockwise()
{
    if (!m_forward)
        return;
    m_backward->stop();
    m_index = 0;
    m_forward->start();
}

void DynamicWidget::startCounterclockwise()
{
    if (!m_forward)
        return;
    m_forward->stop();
    // Playing backwards continues from the current index; at 0 there is nothing to go back to.
    if (m_index != 0)
        m_backward->start();
}

void DynamicWidget::stopAnim()
{
    if (m_forward) {
        m_forward->stop();
        m_backward->stop();
    }
    m_index = 0;
    m_shown = m_frames.isEmpty() ? QPixmap() : m_frames.first();
    update();
}

void DynamicWidget::updateClockwise()
{
    if (m_index >= m_count)
        return;
    // The index names the frame to show on this tick and is moved on afterwards, so between ticks
    // it is not the frame on screen.
    m_shown = m_frames.at(m_index);
    update();
    if (m_index == m_count - 1) {
        if (!m_loop) {
            m_forward->stop();
            emit animFinished();
        }
        m_index = 1;
        return;
    }
    ++m_index;
}

void DynamicWidget::updateCounterclockwise()
{
    // QList::at() needs a valid index, so a tick outside the range is dropped.
    if (m_index < 0 || m_index >= m_count)
        return;
    m_shown = m_frames.at(m_index);
    update();
    if (m_index == 0)
        m_backward->stop();
    --m_index;
}

void DynamicWidget::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), m_shown);
}
