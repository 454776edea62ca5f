/*
 * Replaces the system frame of a dialog with its own dragging and switches window flags around
 * minimising. showMinimized gives the window flags with a minimise button, and showEvent brings
 * the frameless flags back when the window system shows the dialog again. drawShadowedWidget
 * stands apart and uses no dialog state.
 */
#include "framelessdialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

namespace {
constexpr int kKeepInside = 50;
}

FramelessDialog::FramelessDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void FramelessDialog::showMinimized()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    QDialog::showMinimized();
}

void FramelessDialog::showEvent(QShowEvent *event)
{
    if (event->spontaneous()) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // setWindowFlags hides the window, so it must be shown again. This inner show is not
        // spontaneous, so the branch is not entered a second time.
        show();
    }
    QDialog::showEvent(event);
}

void FramelessDialog::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_dragOffset = event->globalPos() - pos();
    QDialog::mousePressEvent(event);
}

void FramelessDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        const QPoint target = event->globalPos() - m_dragOffset;
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
            // The range for the top left corner: on an area of 1920 x 1040 at (0, 0), a dialog of
            // 400 x 300 may go from (-350, -250) to (1869, 989). A target outside is ignored and
            // the dialog stays where it is.
            const QRect allowed(QPoint(available.left() + kKeepInside - width(),
                                       available.top() + kKeepInside - height()),
                                QPoint(available.right() - kKeepInside, available.bottom() - kKeepInside));
            if (allowed.contains(target)) {
                move(target);
                m_dragOffset = event->globalPos() - pos();
            }
        }
    }
    QDialog::mouseMoveEvent(event);
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QDialog::mouseReleaseEvent(event);
}

void FramelessDialog::drawShadowedWidget(QWidget *widget)
{
    if (!widget)
        return;
    const int w = widget->width();
    const int h = widget->height();
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRect(8, 10, w - 16, h - 20);
    painter.fillPath(path, Qt::white);
    for (int k = 0; k < 8; ++k) {
        // Alpha falls as the frames grow outwards by a pixel each: 30, 18, 5, then 0, so only the
        // first three are visible.
        const int alpha = std::max(0, 30 - static_cast<int>(std::floor(102.0 * k / 8)));
        painter.setPen(QColor(0, 0, 0, alpha));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(8 - k, 10 - k, w - 16 + 2 * k, h - 20 + 2 * k);
    }
}
