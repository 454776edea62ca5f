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
// Gathered bytes that wake the writer thread before its interval ends (the record
// that crosses this mark wakes it, no other).
constexpr std::size_t kWakeBytes = 256 * 1024;
// Gathered bytes beyond which a logging call waits for the writer thread.
constexpr std::size_t kCapBytes = 4 * 1024 * 1024;
// Largest single write: each return of write() shows that the output takes data.
constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr int kCrashWaitMs = 250;

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Shared with the writer thread, which is detached: the state is never freed, so
// that the thread cannot outlive it at process exit.
struct KyLogEchoState
{
    int fd = 2;
    int stuckMs = KyLogEcho::kStuckMs;
    std::atomic_flag spin = ATOMIC_FLAG_INIT;
    std::string gathered;
    std::string writing;
    std::uint64_t takes = 0; // times the writer took the gathered records (under spin)
    int waiters = 0;         // logging calls waiting for room (under spin)
    std::atomic<int> waitingNow{0};
    std::atomic<bool> wakePending{false};
    std::mutex output; // one writer of the output at a time, in order
    std::mutex wakeLock;
    std::condition_variable wake;
    std::mutex roomLock;
    std::condition_variable room;
    // When the output last took data, or a writer began to write.
    std::atomic<std::int64_t> progressMs{0};
    std::atomic<bool> stuck{false};
    std::atomic<std::uint64_t> dropped{0};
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

    void wakeWriter()
    {
        if (!wakePending.exchange(true)) {
            { std::lock_guard<std::mutex> l(wakeLock); }
            wake.notify_one();
        }
    }

    // Takes what is gathered and writes it; the caller holds `output`. While a
    // crash is handled, a standard error that takes nothing for a moment is given up.
    void drain(bool crash)
    {
        progressMs.store(nowMs(), std::memory_order_relaxed);
        lock();
        writing.swap(gathered);
        ++takes;
        const bool notify = waiters > 0;
        unlock();
        if (notify) {
            { std::lock_guard<std::mutex> l(roomLock); }
            room.notify_all();
        }
        std::size_t done = 0;
        while (done < writing.size()) {
            std::size_t chunk = std::min(writing.size() - done, kWriteChunk);
            if (crash) {
                struct pollfd p = {fd, POLLOUT, 0};
                if (poll(&p, 1, kCrashWaitMs) != 1 || !(p.revents & POLLOUT))
                    break;
                chunk = std::min<std::size_t>(chunk, PIPE_BUF);
            }
            const ssize_t n = ::write(fd, writing.data() + done, chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the output is gone or refuses: the echo is lost
            done += std::size_t(n);
            progressMs.store(nowMs(), std::memory_order_relaxed);
            stuck.store(false, std::memory_order_relaxed);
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

    // Waits until the writer took the gathered records (seen: `takes` when the
    // caller found no room). False when the output is stuck.
    bool waitForRoom(std::uint64_t seen)
    {
        waitingNow.fetch_add(1);
        const std::int64_t since = nowMs();
        wakeWriter();
        bool ok = true;
        {
            std::unique_lock<std::mutex> l(roomLock);
            for (;;) {
                lock();
                const bool taken = takes != seen;
                unlock();
                if (taken)
                    break;
                // Nothing taken for stuckMs, counted from the start of this wait at
                // the earliest.
                if (nowMs() - std::max(since, progressMs.load(std::memory_order_relaxed)) > stuckMs) {
                    stuck.store(true);
                    ok = false;
                    break;
                }
                room.wait_for(l, std::chrono::milliseconds(50));
            }
        }
        lock();
        --waiters;
        unlock();
        waitingNow.fetch_sub(1);
        return ok;
    }
};

KyLogEcho::KyLogEcho(int fd, int stuckMs)
    : m_state(new KyLogEchoState)
{
    m_state->fd = fd;
    m_state->stuckMs = stuckMs;
    m_state->progressMs.store(nowMs());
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
    for (;;) {
        s->lock();
        const std::size_t gathered = s->gathered.size();
        // A record larger than the cap goes alone.
        if (gathered + size <= kCapBytes || gathered == 0) {
            s->gathered.append(data, size);
            s->unlock();
            if (gathered < kWakeBytes && gathered + size >= kWakeBytes)
                s->wakeWriter();
            return;
        }
        // No room. While the output is stuck, or a crash is handled (the writer
        // thread may be stopped), the record is not echoed.
        if (s->stuck.load(std::memory_order_relaxed) || KyLogCrash::crashHandling()) {
            s->unlock();
            s->dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const std::uint64_t seen = s->takes;
        ++s->waiters;
        s->unlock();
        if (!s->waitForRoom(seen)) {
            s->dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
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

std::uint64_t KyLogEcho::dropped() const
{
    return m_state->dropped.load();
}

int KyLogEcho::waitingForRoom() const
{
    return m_state->waitingNow.load();
}
