/*
 * Declares atomic switches that one thread can set while the network thread reads them, plus a
 * call list guarded by its own mutex.
 */
#pragma once

// Process-wide settings of the simulation hooks.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace pomi {
namespace sim {

struct State
{
    std::atomic<int> loginDelayMs { 100 };
    std::atomic<bool> networkDown { false };
    std::atomic<bool> holdRemoveSnapshot { false };
    std::atomic<bool> holdLeaveRoom { false };
    std::atomic<bool> callLogEnabled { false };
    // Guards callLog.
    std::mutex callLogMutex;
    std::vector<std::string> callLog;
};

State &state();
void recordCall(const std::string &line);

} // namespace sim
} // namespace pomi
