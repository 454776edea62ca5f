#include "kyapplicationsupport.h"

#include <QCoreApplication>

#include <time.h>

void KyApplicationSupport::setHighDpiSupport(const QString &programPath)
{
    Q_UNUSED(programPath)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
}

void KyApplicationSupport::setCheckWifi(bool check)
{
    if (!check)
        qputenv("QT_BEARER_POLL_TIMEOUT", QByteArray::number(10000000));
}

void KyApplicationSupport::setUseSoftwareOpenGL()
{
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
}

void KyApplicationSupport::setTimeZoneReadOnce()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The same zone the C library uses without TZ: local times stay as they were.
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
