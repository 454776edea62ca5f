#pragma once

#include <QMouseEvent>
#include <QString>
#include <QWidget>

// Pieces shared by the small frameless boxes: their drop shadow, title text and
// close button looks, and the drag by the title strip.
namespace KyMsgBoxParts {

// Drop shadow of blur radius 10, black, offset (0, 0).
void addShadow(QWidget *widget);
QString titleLabelStyle(int fontPx);
QString closeButtonStyle();

// Drag by the top strip of a window: a left press less than stripHeight pixels below
// the window frame's top starts it, moves follow while the left button is held.
class TitleDrag
{
public:
    void press(QWidget *window, QMouseEvent *event, int stripHeight)
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_offset = event->globalPos() - window->frameGeometry().topLeft();
        m_dragging = m_offset.y() < stripHeight;
    }
    void move(QWidget *window, QMouseEvent *event, int stripHeight)
    {
        if ((event->buttons() & Qt::LeftButton) && m_offset.y() < stripHeight && m_offset.y() != -1
            && m_dragging)
            window->move(event->globalPos() - m_offset);
    }
    void release(QMouseEvent *event)
    {
        if (event->button() == Qt::LeftButton)
            m_dragging = false;
    }

private:
    QPoint m_offset = QPoint(0, -1);
    bool m_dragging = false;
};

} // namespace KyMsgBoxParts
