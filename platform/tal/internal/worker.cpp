/*
 * Runs queued tasks and an optional periodic tick on one thread. One mutex guards the queue, the
 * counters and the stop flag. post() files a task by due time and wakes loop(), which releases the
 * mutex while work runs, so a task may itself call post(). flush() waits on the completed count
 * that loop() advances.
 */
#include "worker.h"

#include <sys/prctl.h>

#include <vector>

namespace talsim {

std::atomic<int> g_liveThreads{ 0 };

Worker::Worker(std::string name, int tickMs, std::function<void(Clock::time_point)> tick)
    : m_name(std::move(name))
    , m_tickMs(tickMs)
    , m_tick(std::move(tick))
{
    ++g_liveThreads;
    m_thread = std::thread([this] { loop(); });
}

Worker::~Worker()
{
    stop();
}

void Worker::post(std::function<void()> task, int delayMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return;
    m_queue.emplace(Clock::now() + std::chrono::milliseconds(delayMs), std::move(task));
    ++m_posted;
    m_wake.notify_all();
}

void Worker::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_wake.notify_all();
        m_ran.notify_all();
    }
    // After the first join the thread is no longer joinable, so the destructor's stop() after an
    // explicit one neither joins nor decrements the count again.
    if (m_thread.joinable()) {
        m_thread.join();
        --g_liveThreads;
    }
}

bool Worker::flush(int timeoutMs)
{
    if (onWorkerThread())
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Tasks posted for later than now are not waited for.
    const Clock::time_point now = Clock::now();
    uint64_t notDue = 0;
    for (const auto &entry : m_queue)
        notDue += entry.first > now ? 1 : 0;
    // With 5 posted, 3 done and 1 due later, the target is 4, so one more completion ends the
    // wait.
    const uint64_t target = m_posted - notDue;
    return m_ran.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return m_stopping || m_done >= target; });
}

bool Worker::onWorkerThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void Worker::loop()
{
    // Linux thread names hold 16 bytes including the terminating null, hence the cut to 15.
    prctl(PR_SET_NAME, m_name.substr(0, 15).c_str(), 0, 0, 0);
    Clock::time_point nextTick = Clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        const Clock::time_point now = Clock::now();
        if (!m_queue.empty() && m_queue.begin()->first <= now) {
            // The task leaves the queue before the unlock, because post() or stop() may change the
            // queue while it runs.
            std::function<void()> task = std::move(m_queue.begin()->second);
            m_queue.erase(m_queue.begin());
            lock.unlock();
            task();
            lock.lock();
            ++m_done;
            m_ran.notify_all();
            continue;
        }
        if (m_tick && now >= nextTick) {
            lock.unlock();
            m_tick(now);
            lock.lock();
            // Counted from this tick's start, so ticks missed during a long task are not made up.
            nextTick = now + std::chrono::milliseconds(m_tickMs);
            continue;
        }
        Clock::time_point until = m_tick ? nextTick : now + std::chrono::hours(1);
        if (!m_queue.empty() && m_queue.begin()->first < until)
            until = m_queue.begin()->first;
        m_wake.wait_until(lock, until);
    }
}

} // namespace talsim
