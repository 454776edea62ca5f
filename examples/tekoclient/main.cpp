/*
 * Configures the platform settings, runs the GUI with an optional first argument, and finishes
 * pending report points before returning the event loop's result.
 */
#include "kyapplicationsupport.h"
#include "kylaunch.h"
#include "kyreportpoint.h"
#include "qtsingleapplication.h"

int main(int argc, char *argv[])
{
    KyApplicationSupport support;
    support.setHighDpiSupport(QString::fromLocal8Bit(argv[0]));
    support.setCheckWifi(false);
    support.setUseSoftwareOpenGL();
    support.setTimeZoneReadOnce();

    QtSingleApplication app(argc, argv, true);
    int result = 0;
    {
        // The inner scope destroys launch before finishPending runs.
        KYLaunch launch(&app, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
        result = app.exec();
    }
    kyReportPoint::finishPending(1500);
    return result;
}
