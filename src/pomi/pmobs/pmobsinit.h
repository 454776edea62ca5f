#pragma once

#include <QThread>

#include <vector>

#include "pmobsplatform.h"
#include "pomi_export.h"

// Starts the composition core once per process: module folders, data folder, plug-in
// modules, audio and video. Runs on a worker thread while the caller waits in a
// local event loop (its thread keeps processing events meanwhile).
class POMI_EXPORT PmOBSInit
{
public:
    // True once the core has started successfully; a failed start is tried again
    // by the next call.
    static bool bOBSInitialized;

    static void initOBSModules();
};

class POMI_EXPORT PmObsInitThread : public QThread
{
    Q_OBJECT
public:
    // monitors: the screens as read on the caller's (GUI) thread.
    explicit PmObsInitThread(const std::vector<MonitorInfo> &monitors, QObject *parent = nullptr);

    bool result() const { return m_result; }

protected:
    void run() override;

private:
    bool m_result = true;
    std::vector<MonitorInfo> m_monitors;
};
