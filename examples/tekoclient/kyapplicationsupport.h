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
};
