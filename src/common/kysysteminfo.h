#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

#include "kycommon_export.h"

// One screen, in device pixels.
struct KYCOMMON_EXPORT KyMonitorInfo
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Small questions about the machine: free memory, screens, OS version, model.
class KYCOMMON_EXPORT KySystemInfo
{
public:
    static KySystemInfo *instance();
    virtual ~KySystemInfo();

    // Free memory as a whole percentage of physical memory.
    int memFree();
    // Free (free + inactive) memory in MiB; 0 when it cannot be read.
    qint64 getMemFreeTotal();
    // Physical memory in MiB; 0 when it cannot be read.
    int getMemTotal();
    int getMainScreenWidth();
    int getMainScreenHeight();
    std::string getOs();
    std::string getSystemName();
    // The platform tag the service expects.
    std::string getSystemType();

    // (free MiB * 100) / total MiB, 0 when the total is unknown.
    static int freePercent(qint64 freeMiB, qint64 totalMiB);

protected:
    KySystemInfo();
};

KYCOMMON_EXPORT void KyGetMonitors(std::vector<KyMonitorInfo> &monitors);
KYCOMMON_EXPORT std::string getSystemVersion();
KYCOMMON_EXPORT std::string getSystemInfoName();

// The platform layer behind the class (one file per platform).
namespace KySystemInfoPlatform {
// Free and inactive memory in bytes; false when the statistics cannot be read.
bool freeMemoryBytes(quint64 &bytes);
// Physical memory in bytes; false when it cannot be read.
bool totalMemoryBytes(quint64 &bytes);
// OS version numbers; false when unknown.
bool osVersion(int &major, int &minor, int &patch);
// The raw hardware model text, empty when unknown.
std::string hardwareModel();
} // namespace KySystemInfoPlatform
