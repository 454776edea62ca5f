/*
 * Lists the screens through Qt and switches deferred window updates through functions looked up at
 * run time. The two parts share no state; the lookup result lives in function statics and serves
 * later calls.
 */
#include "pmobsplatform.h"

#include <QDebug>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <dlfcn.h>

void GetMonitors(std::vector<MonitorInfo> &monitors)
{
    monitors.clear();
    // Without a GUI application the list stays empty, and the core start-up then uses its fallback
    // canvas size.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        MonitorInfo info;
        if (screen) {
            const QRect frame = screen->geometry();
            const qreal ratio = screen->devicePixelRatio();
            info.x = int(frame.x() * ratio);
            info.y = int(frame.y() * ratio);
            // Qt reports logical pixels, so a width of 1536 at ratio 1.25 becomes 1920.
            info.cx = int(frame.width() * ratio);
            info.cy = int(frame.height() * ratio);
        }
        monitors.push_back(info);
        qDebug() << "=========" << info.x << info.y << info.cx << info.cy;
    }
}

void EnableOSXVSync(bool enable)
{
    typedef int (*SetDebugOptions)(int);
    typedef int (*DeferredUpdates)(int);
    static bool initialized = false;
    static bool valid = false;
    static SetDebugOptions set_debug_options = nullptr;
    static DeferredUpdates deferred_updates = nullptr;

    if (!initialized) {
        // Set before the lookup, so a failed one is not repeated on later calls.
        initialized = true;
        void *quartzCore = dlopen("/System/Library/Frameworks/QuartzCore.framework/QuartzCore", RTLD_LAZY);
        if (quartzCore) {
            set_debug_options = reinterpret_cast<SetDebugOptions>(dlsym(quartzCore, "CGSSetDebugOptions"));
            deferred_updates = reinterpret_cast<DeferredUpdates>(dlsym(quartzCore, "CGSDeferredUpdates"));
            // Both symbols must resolve, since the switch below calls them as a pair.
            valid = set_debug_options && deferred_updates;
        }
    }
    if (valid) {
        set_debug_options(enable ? 0 : 0x08000000);
        deferred_updates(enable ? 1 : 0);
    }
}
