#pragma once

// The callback thread of an SDK singleton: runs posted calls one at a time, in
// order, holding the dispatch lock, which listener removal takes as well (it is
// recursive, so a callback may remove listeners).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pomi {

class Dispatcher
{
public:
    ~Dispatcher() { stop(); }

    void post(std::function<void()> call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_queue.push_back(std::move(call));
        m_wake.notify_one();
    }

    // Drops what has not run yet and joins the thread (not from the thread itself).
    void stop()
    {
        std::thread thread;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_thread.joinable())
                return;
            if (m_thread.get_id() == std::this_thread::get_id())
                return;
            m_stopping = true;
            m_queue.clear();
            m_wake.notify_one();
            thread = std::move(m_thread);
        }
        thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = false;
    }

    std::recursive_mutex &dispatchLock() { return m_dispatchLock; }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            std::function<void()> call = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            {
                std::lock_guard<std::recursive_mutex> dispatch(m_dispatchLock);
                call();
            }
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::thread m_thread;
    bool m_stopping = false;
    std::recursive_mutex m_dispatchLock;
};

// A listener list whose calls and removals go through a dispatcher's lock.
template <typename T>
class ListenerList
{
public:
    explicit ListenerList(Dispatcher &dispatcher) : m_dispatcher(dispatcher) {}

    void add(T *listener)
    {
        if (!listener)
            return;
        std::lock_guard<std::recursive_mutex> lock(m_dispatcher.dispatchLock());
        for (T *l : m_list)
            if (l == listener)
                return;
        m_list.push_back(listener);
    }

    void remove(T *listener)
    {
        std::lock_guard<std::recursive_mutex> lock(m_dispatcher.dispatchLock());
        for (auto it = m_list.begin(); it != m_list.end(); ++it) {
            if (*it == listener) {
                m_list.erase(it);
                return;
            }
        }
    }

    // Called on the dispatcher thread (the lock is held): a listener removed by an
    // earlier one in the same round is skipped.
    template <typename F>
    void each(F f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_dispatcher.dispatchLock());
        const std::vector<T *> copy = m_list;
        for (T *l : copy) {
            bool present = false;
            for (T *c : m_list)
                present = present || c == l;
            if (present)
                f(l);
        }
    }

private:
    Dispatcher &m_dispatcher;
    std::vector<T *> m_list;
};

} // namespace pomi
