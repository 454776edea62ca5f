#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// The top-level windows of the X server the test runs on (DISPLAY), seen from
// outside the program that owns them, as a user's desktop would see them.
namespace X11Windows {

struct Window
{
    unsigned long id = 0;
    QString title;
    QRect geometry;
    qint64 pid = -1;   // _NET_WM_PID, -1 when not set
    bool mapped = false;
};

QList<Window> topLevel();
// The mapped top-level windows of one process.
QList<Window> mappedOf(qint64 pid);
// Asks a window to close the way a window manager does (WM_DELETE_WINDOW).
bool requestClose(unsigned long id);
// The whole screen, or one area of it.
QImage grab(const QRect &area = QRect());

} // namespace X11Windows
