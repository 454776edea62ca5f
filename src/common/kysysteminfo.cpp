/*
 * Turns the platform layer's raw byte counts, version numbers and model text into the figures
 * callers ask for, and reads the screens from Qt. Nothing is cached: each call queries the system
 * again. A figure that cannot be read comes back as 0.
 */
#include "kysysteminfo.h"

#include <QGuiApplication>
#include <QScreen>

KySystemInfo::KySystemInfo() = default;
KySystemInfo::~KySystemInfo() = default;

KySystemInfo *KySystemInfo::instance()
{
    static KySystemInfo info;
    return &info;
}

int KySystemInfo::freePercent(qint64 freeMiB, qint64 totalMiB)
{
    if (totalMiB <= 0)
        return 0;
    // Multiplying first keeps the integer division from dropping to 0: 3000 of 16000 MiB gives
    // 300000 / 16000 = 18.
    return int((freeMiB * 100) / totalMiB);
}

int KySystemInfo::memFree()
{
    return freePercent(getMemFreeTotal(), getMemTotal());
}

qint64 KySystemInfo::getMemFreeTotal()
{
    quint64 bytes = 0;
    if (!KySystemInfoPlatform::freeMemoryBytes(bytes))
        return 0;
    // Shifting by 20 divides by 1048576 and rounds down to whole MiB.
    return qint64(bytes >> 20);
}

int KySystemInfo::getMemTotal()
{
    quint64 bytes = 0;
    if (!KySystemInfoPlatform::totalMemoryBytes(bytes))
        return 0;
    return int(bytes >> 20);
}

int KySystemInfo::getMainScreenWidth()
{
    std::vector<KyMonitorInfo> monitors;
    KyGetMonitors(monitors);
    return monitors.empty() ? 0 : monitors.front().width;
}

int KySystemInfo::getMainScreenHeight()
{
    std::vector<KyMonitorInfo> monitors;
    KyGetMonitors(monitors);
    return monitors.empty() ? 0 : monitors.front().height;
}

std::string KySystemInfo::getOs()
{
    return getSystemVersion();
}

std::string KySystemInfo::getSystemName()
{
    return getSystemInfoName();
}

std::string KySystemInfo::getSystemType()
{
    return "MAC";
}

void KyGetMonitors(std::vector<KyMonitorInfo> &monitors)
{
    monitors.clear();
    // The screen list needs a QGuiApplication; with a plain QCoreApplication, or none, the list
    // stays empty and the main screen's width and height are 0.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        // Qt reports geometry in device-independent pixels, so a 1440 x 900 screen with ratio 2 is
        // stored as 2880 x 1800.
        const QRect g = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        KyMonitorInfo m;
        m.x = int(g.x() * ratio);
        m.y = int(g.y() * ratio);
        m.width = int(g.width() * ratio);
        m.height = int(g.height() * ratio);
        monitors.push_back(m);
    }
}

std::string getSystemVersion()
{
    int major = 0, minor = 0, patch = 0;
    KySystemInfoPlatform::osVersion(major, minor, patch);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string getSystemInfoName()
{
    return KySystemInfoPlatform::hardwareModel();
}
