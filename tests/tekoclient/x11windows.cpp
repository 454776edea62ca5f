/*
 * Queries and drives the X server through short-lived connections: each public call that talks to
 * the server opens its own display and drops it on return. Window ids belong to the server, so an
 * id from one call still works in the next. topLevel() builds the list from the root window's
 * children, and mappedOf() filters it by process. Without a display, the calls return an empty
 * list, false or a null image.
 */
#include "x11windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace X11Windows {
namespace {

struct DisplayHolder
{
    Display *d = XOpenDisplay(nullptr);
    ~DisplayHolder() { if (d) XCloseDisplay(d); }
};

// Gives -1 unless the property holds exactly one 32-bit CARDINAL.
qint64 windowPid(Display *d, ::Window w)
{
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    qint64 pid = -1;
    // Xlib hands format 32 items back as longs, even where long is 64 bits, hence the cast to
    // unsigned long.
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data && count == 1 && format == 32)
        pid = qint64(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

QString windowTitle(Display *d, ::Window w)
{
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", True);
    QString title;
    if (netName != None && utf8 != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title.
        if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success && data)
            title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        if (data)
            XFree(data);
    }
    return title;
}

} // namespace

QList<Window> topLevel()
{
    QList<Window> result;
    DisplayHolder h;
    if (!h.d)
        return result;
    ::Window root = DefaultRootWindow(h.d), parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(h.d, root, &root, &parent, &children, &n))
        return result;
    // XQueryTree lists children from bottom to top of the stack, and the result keeps that order.
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(h.d, children[i], &attrs))
            continue;
        Window w;
        w.id = children[i];
        w.geometry = QRect(attrs.x, attrs.y, attrs.width, attrs.height);
        w.mapped = attrs.map_state == IsViewable;
        w.pid = windowPid(h.d, children[i]);
        w.title = windowTitle(h.d, children[i]);
        result << w;
    }
    if (children)
        XFree(children);
    return result;
}

QList<Window> mappedOf(qint64 pid)
{
    QList<Window> result;
    // Windows one pixel wide or high are left out, even when mapped.
    for (const Window &w : topLevel())
        if (w.mapped && w.pid == pid && w.geometry.width() > 1 && w.geometry.height() > 1)
            result << w;
    return result;
}

bool requestClose(unsigned long id)
{
    DisplayHolder h;
    if (!h.d)
        return false;
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = id;
    ev.xclient.message_type = XInternAtom(h.d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(h.d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. A true result
    // means it was sent, not that the window closed.
    const bool ok = XSendEvent(h.d, id, False, NoEventMask, &ev) != 0;
    XFlush(h.d);
    return ok;
}

QImage grab(const QRect &area)
{
    DisplayHolder h;
    if (!h.d)
        return QImage();
    ::Window root = DefaultRootWindow(h.d);
    XWindowAttributes attrs;
    XGetWindowAttributes(h.d, root, &attrs);
    // A null area means the whole screen. Others are clipped, as XGetImage fails outside the root:
    // x -10, width 100 becomes x 0, width 90.
    QRect r = area.isNull() ? QRect(0, 0, attrs.width, attrs.height) : area.intersected(QRect(0, 0, attrs.width, attrs.height));
    if (r.isEmpty())
        return QImage();
    XImage *img = XGetImage(h.d, root, r.x(), r.y(), unsigned(r.width()), unsigned(r.height()), AllPlanes, ZPixmap);
    if (!img)
        return QImage();
    QImage out(r.width(), r.height(), QImage::Format_RGB32);
    // Format_RGB32 expects the top byte to be 0xff, so 0x00336699 is stored as 0xff336699.
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            out.setPixel(x, y, QRgb(XGetPixel(img, x, y)) | 0xff000000u);
    XDestroyImage(img);
    return out;
}

} // namespace X11Windows
