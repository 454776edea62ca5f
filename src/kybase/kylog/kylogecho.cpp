#include "kylogecho_p.h"

#include "kylogcrash_p.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <algorithm>

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(20);
// Gathered bytes that wake the writer thread before its interval ends.
constexpr std::size_t kWakeBytes = 256 * 1024;
// Gathered bytes beyond which records are not echoed (standard error is stuck).
constexpr std::size_t kCapBytes = 4 * 1024 * 1024;
constexpr int kCrashWaitMs = 250;

} // namespace

// Shared with the writer thread, which is detached: the state is never freed, so
// that the thread cannot outlive it at process exit.
struct KyLogEchoState
{
    std::atomic_flag spin = ATOMIC_FLAG_INIT;
    std::string gathered;
    std::string writing;
    std::atomic<bool> wakePending{false};
    std::mutex output; // one writer of standard error at a time, in order
    std::mutex wakeLock;
    std::condition_variable wake;
    std::once_flag start;

    void lock()
    {
        int spins = 0;
        while (spin.test_and_set(std::memory_order_acquire)) {
            if (++spins < 200) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else {
                sched_yield();
            }
        }
    }
    void unlock() { spin.clear(std::memory_order_release); }

    // Takes what is gathered and writes it; the caller holds `output`. While a
    // crash is handled, a standard error that takes nothing for a moment is given up.
    void drain(bool crash)
    {
        lock();
        writing.swap(gathered);
        unlock();
        std::size_t done = 0;
        while (done < writing.size()) {
            std::size_t chunk = writing.size() - done;
            if (crash) {
                struct pollfd p = {2, POLLOUT, 0};
                if (poll(&p, 1, kCrashWaitMs) != 1 || !(p.revents & POLLOUT))
                    break;
                chunk = std::min<std::size_t>(chunk, PIPE_BUF);
            }
            const ssize_t n = ::write(2, writing.data() + done, chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // standard error is gone or refuses: the echo is lost
            done += std::size_t(n);
        }
        writing.clear();
    }

    void run()
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> l(wakeLock);
                wake.wait_for(l, kFlushInterval, [this] { return wakePending.load(); });
                wakePending.store(false);
            }
            std::lock_guard<std::mutex> out(output);
            drain(false);
        }
    }
};

KyLogEcho::KyLogEcho()
    : m_state(new KyLogEchoState)
{
    m_state->gathered.reserve(kWakeBytes * 2);
    m_state->writing.reserve(kWakeBytes * 2);
}

KyLogEcho::~KyLogEcho()
{
    flush();
    // m_state stays: the writer thread may still look at it.
}

void KyLogEcho::write(const char *data, std::size_t size)
{
    KyLogEchoState *s = m_state;
    std::call_once(s->start, [s] {
        std::thread([s] { s->run(); }).detach();
    });
    s->lock();
    const std::size_t gathered = s->gathered.size();
    const bool fits = gathered + size <= kCapBytes;
    if (fits)
        s->gathered.append(data, size);
    s->unlock();
    if (fits && gathered + size >= kWakeBytes && !s->wakePending.exchange(true))
        s->wake.notify_one();
}

void KyLogEcho::flush()
{
    KyLogEchoState *s = m_state;
    std::unique_lock<std::mutex> out(s->output, std::defer_lock);
    if (KyLogCrash::crashHandling()) {
        // The writer thread may be stuck on a full pipe, or stopped.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCrashWaitMs);
        while (!out.try_lock()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::yield();
        }
    } else {
        out.lock();
    }
    s->drain(KyLogCrash::crashHandling());
}
