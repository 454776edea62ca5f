#pragma once

#include <QString>

// Process-wide switches that must be set before the application object exists.
class KyApplicationSupport
{
public:
    void setHighDpiSupport(const QString &programPath);
    // false: the network bearer is polled only every 10000000 ms.
    void setCheckWifi(bool check);
    void setUseSoftwareOpenGL();
    // Without TZ, the C library reads the zone file again at every local time
    // conversion (each resource's modification time, each log stamp); naming the
    // system's zone file in TZ, when the user set none, makes it read once.
    void setTimeZoneReadOnce();
};
