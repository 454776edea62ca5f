#pragma once

// One SDK thread: a queue of timed tasks and an optional periodic tick. stop()
// returns only after the thread has ended, so nothing it runs outlives stop().

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace talsim {

class Worker
{
public:
    using Clock = std::chrono::steady_clock;

    Worker(std::string name, int tickMs = 0, std::function<void(Clock::time_point)> tick = {});
    ~Worker();

    void post(std::function<void()> task, int delayMs = 0);
    // Ends the thread after the task running now; pending tasks are dropped.
    // Never called on the worker's own thread.
    void stop();
    // Waits until every task due by now has run.
    bool flush(int timeoutMs);
    bool onWorkerThread() const;

private:
    void loop();

    std::string m_name;
    int m_tickMs;
    std::function<void(Clock::time_point)> m_tick;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ran;
    std::multimap<Clock::time_point, std::function<void()>> m_queue;
    uint64_t m_posted = 0;
    uint64_t m_done = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

// Threads of the SDK that run now.
extern std::atomic<int> g_liveThreads;

} // namespace talsim
