#include "kymappedlog_p.h"

#include "kylogcrash_p.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>

#include <chrono>
#include <cstring>
#include <thread>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Address space reserved for one file; a file that grows beyond it is continued
// with plain writes.
constexpr std::uint64_t kWindowBytes = 64ull << 30;
constexpr std::uint64_t kSmallWindowBytes = 1ull << 30;
// Longest wait for the growth lock while a crash is being reported.
constexpr int kCrashLockWaitMs = 250;
// Longest wait at close for records that are still being copied.
constexpr int kCloseWaitMs = 2000;
// Smallest growth: with less than a chunk free the file takes what fits, in pages.
constexpr std::uint64_t kPageBytes = 4096;
// After a growth failed (a full disk) the next attempt waits this long: until then a
// record beyond the allocated space is given up at once.
constexpr std::int64_t kGrowRetryMs = 1000;
// The finished part of the mapping that stays resident behind the end.
constexpr std::uint64_t kKeptBehindBytes = 8ull << 20;

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char kRecordEnd[] = "\r\n\n";

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// The writing threads' busy marks, one cache line each. A thread takes a free slot
// at its first record and gives it back when it ends; `in` names the file it is
// writing into at the moment.
struct alignas(64) WriterSlot
{
    std::atomic<const void *> in{nullptr};
    std::atomic<bool> owned{false};
};
constexpr int kSlots = 512;
WriterSlot s_slots[kSlots];

// Set when the thread's holder is gone (on the main thread before the static
// objects, which may still log): the thread has no slot from then on.
thread_local bool t_slotGone = false;

struct SlotHolder
{
    WriterSlot *slot = nullptr;
    bool tried = false;
    ~SlotHolder()
    {
        t_slotGone = true;
        if (slot)
            slot->owned.store(false, std::memory_order_release);
    }
};
thread_local SlotHolder t_slot;

// This thread's slot; null when all are taken or the thread gave its slot back (the
// thread counts in m_writers then).
WriterSlot *ownSlot()
{
    if (t_slotGone)
        return nullptr;
    SlotHolder &h = t_slot;
    if (h.slot || h.tried)
        return h.slot;
    h.tried = true;
    for (WriterSlot &s : s_slots) {
        bool expected = false;
        if (!s.owned.load(std::memory_order_relaxed) && s.owned.compare_exchange_strong(expected, true)) {
            h.slot = &s;
            break;
        }
    }
    return h.slot;
}

// Faults [from, to) of the mapping in as if written, without writing: records
// copied there meanwhile are kept.
void faultIn(char *from, char *to)
{
    static std::atomic<bool> populateWorks{true};
    if (populateWorks.load(std::memory_order_relaxed)) {
        if (madvise(from, size_t(to - from), MADV_POPULATE_WRITE) == 0)
            return;
        if (errno == EINVAL)
            populateWorks.store(false); // an older kernel
        else
            return;
    }
    // A locked add of zero to one byte per page: a write fault that cannot lose a
    // byte a writer puts there at the same time.
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    for (char *p = from; p < to; p += page)
        __atomic_fetch_add(reinterpret_cast<unsigned char *>(p), 0, __ATOMIC_RELAXED);
}

// Files this process writes through a mapping: a repair pass must never cut them
// under its own live mapping (two starts within the same second share a name).
std::mutex s_openFilesLock;
QList<QPair<dev_t, ino_t>> s_openFiles;

bool isOwnOpenFile(const struct stat &st)
{
    std::lock_guard<std::mutex> guard(s_openFilesLock);
    return s_openFiles.contains(qMakePair(st.st_dev, st.st_ino));
}

// Copies front to back, so that a copy cut short by the end of the process leaves
// a prefix of the record followed by zero bytes (which repair() recognises).
inline void forwardCopy(char *dst, const char *src, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64)
        std::memcpy(dst + i, src + i, 64);
    for (; i + 8 <= n; i += 8)
        std::memcpy(dst + i, src + i, 8);
    for (; i < n; ++i)
        dst[i] = src[i];
}

// Start of the record that holds position pos: just after the last record end
// before it, or from.
std::uint64_t recordStart(const char *data, std::uint64_t from, std::uint64_t pos)
{
    const std::size_t endLength = sizeof kRecordEnd - 1;
    while (pos > from) {
        if (pos - from >= endLength && std::memcmp(data + pos - endLength, kRecordEnd, endLength) == 0)
            return pos;
        --pos;
    }
    return from;
}

// Cuts the zero padding of a file that the caller holds locked; drops the partly
// copied records that zero runs inside the file mark. Unless forced, a file that
// does not end in a zero byte is left as it is without being read.
bool repairLocked(int fd, bool force)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::uint64_t size = std::uint64_t(st.st_size);
    if (size == 0)
        return true;
    char last = 1;
    if (!force && (pread(fd, &last, 1, off_t(size - 1)) != 1 || last != 0))
        return true;
    // Read through a mapping, a hole of a file on a full file system (a file an
    // earlier version extended without allocating it) is a SIGBUS: holes are
    // allocated first, or the file is cut at its first hole.
    if (std::uint64_t(st.st_blocks) * 512 < size && posix_fallocate(fd, 0, off_t(size)) != 0) {
        const off_t hole = lseek(fd, 0, SEEK_HOLE);
        if (hole < 0)
            return false;
        if (std::uint64_t(hole) < size) {
            if (ftruncate(fd, hole) != 0)
                return false;
            size = std::uint64_t(hole);
            if (size == 0)
                return true;
        }
    }
    char *data = static_cast<char *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (data == MAP_FAILED)
        return false;
    std::uint64_t end = size;
    while (end >= 8) {
        std::uint64_t word;
        std::memcpy(&word, data + end - 8, 8);
        if (word != 0)
            break;
        end -= 8;
    }
    while (end > 0 && data[end - 1] == 0)
        --end;
    // A record cut short at the very end.
    if (end < size)
        end = recordStart(data, 0, end);
    // A record whose copy was cut short: its prefix, then zero bytes.
    std::uint64_t read = 0;
    std::uint64_t write = 0;
    while (read < end) {
        const char *zero = static_cast<const char *>(std::memchr(data + read, 0, end - read));
        if (!zero) {
            std::memmove(data + write, data + read, end - read);
            write += end - read;
            break;
        }
        const std::uint64_t runStart = std::uint64_t(zero - data);
        std::uint64_t runEnd = runStart;
        while (runEnd < end && data[runEnd] == 0)
            ++runEnd;
        const std::uint64_t keep = recordStart(data, read, runStart);
        std::memmove(data + write, data + read, keep - read);
        write += keep - read;
        read = runEnd;
    }
    munmap(data, size);
    return ftruncate(fd, off_t(write)) == 0;
}

} // namespace

KyMappedLog::~KyMappedLog()
{
    close();
}

bool KyMappedLog::open(const QString &path, bool *busy)
{
    if (busy)
        *busy = false;
    close();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Another process writes a file of this name (a second copy started in the
    // same second): two writers would place records over each other.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (busy)
            *busy = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    repairLocked(fd, false);
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }

    void *window = mmap(nullptr, kWindowBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    std::uint64_t windowBytes = kWindowBytes;
    if (window == MAP_FAILED) {
        window = mmap(nullptr, kSmallWindowBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        windowBytes = kSmallWindowBytes;
    }
    if (window == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    {
        std::lock_guard<std::mutex> guard(s_openFilesLock);
        s_openFiles.append(qMakePair(st.st_dev, st.st_ino));
    }
    m_base = static_cast<char *>(window);
    m_window = windowBytes;
    m_end.store(std::uint64_t(st.st_size));
    m_mapped.store(0);
    m_released = std::uint64_t(st.st_size) & ~(kChunkBytes - 1);
    m_growFailedMs.store(0);
    m_holes.store(false);
    m_closing.store(false);
    if (!grow(std::uint64_t(st.st_size) + 1, true)) {
        close();
        return false;
    }
    m_ready.store(std::uint64_t(st.st_size) & ~std::uint64_t(4095));
    m_aheadStop = false;
    m_aheadPending.store(true);
    m_ahead = std::thread([this] { runAhead(); });
    return true;
}

void KyMappedLog::runAhead()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> l(m_aheadLock);
            m_aheadWake.wait(l, [this] { return m_aheadStop || m_aheadPending.load(); });
            if (m_aheadStop)
                return;
        }
        m_aheadPending.store(false);
        const std::uint64_t end = m_end.load(std::memory_order_relaxed);
        releaseBehind(std::min(end, m_mapped.load(std::memory_order_acquire)));
        const std::uint64_t target = std::min(end + kAheadBytes, m_window);
        if (!grow(target, true))
            continue;
        // In steps, so that close() does not wait long.
        std::uint64_t ready = m_ready.load(std::memory_order_relaxed);
        while (ready < target) {
            const std::uint64_t step = std::min<std::uint64_t>(target - ready, 1ull << 20);
            faultIn(m_base + ready, m_base + ready + step);
            ready += step;
            m_ready.store(ready, std::memory_order_release);
            std::lock_guard<std::mutex> l(m_aheadLock);
            if (m_aheadStop)
                return;
        }
    }
}

void KyMappedLog::releaseBehind(std::uint64_t end)
{
    // Whole chunks well behind the end hold finished records only: their pages leave
    // the process (the page cache keeps them and writes them out as before; a writer
    // still copying into one faults the same page in again).
    if (end < kKeptBehindBytes)
        return;
    const std::uint64_t to = (end - kKeptBehindBytes) & ~(kChunkBytes - 1);
    if (to <= m_released)
        return;
    if (madvise(m_base + m_released, to - m_released, MADV_DONTNEED) == 0)
        m_released = to;
}

bool KyMappedLog::writersBusy() const
{
    if (m_writers.load() != 0)
        return true;
    for (const WriterSlot &s : s_slots)
        if (s.in.load() == this)
            return true;
    return false;
}

bool KyMappedLog::grow(std::uint64_t needed, bool wait)
{
    std::unique_lock<std::mutex> lock(m_growLock, std::defer_lock);
    if (!wait) {
        if (!lock.try_lock())
            return true; // another thread is growing the file already
    } else if (KyLogCrash::crashHandling()) {
        // The stopped thread may hold the lock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCrashLockWaitMs);
        while (!lock.try_lock()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::yield();
        }
    } else {
        lock.lock();
    }
    std::uint64_t mapped = m_mapped.load(std::memory_order_relaxed);
    if (mapped < needed) {
        const std::int64_t failedMs = m_growFailedMs.load(std::memory_order_relaxed);
        if (failedMs != 0 && steadyMs() - failedMs < kGrowRetryMs)
            return false;
    }
    while (mapped < needed) {
        if (mapped >= m_window)
            return false;
        std::uint64_t length = std::min(kChunkBytes, m_window - mapped);
        // Blocks are allocated now: a full disk fails here and not as a SIGBUS later.
        // With less than a chunk free the file takes what fits.
        while (posix_fallocate(m_fd, off_t(mapped), off_t(length)) != 0) {
            if (length <= kPageBytes) {
                m_growFailedMs.store(std::max<std::int64_t>(steadyMs(), 1), std::memory_order_relaxed);
                return false;
            }
            length = std::max(kPageBytes, length / 2);
        }
        void *chunk = mmap(m_base + mapped, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, m_fd,
                           off_t(mapped));
        if (chunk == MAP_FAILED)
            return false;
        // A child forked to start a program (the crash capture relaunching the
        // client) must not keep the file, and with it the lock, until it execs.
        madvise(chunk, length, MADV_DONTFORK);
        mapped += length;
        m_mapped.store(mapped, std::memory_order_release);
    }
    return true;
}

bool KyMappedLog::append(const char *data, std::size_t size)
{
    // Busy in this thread's slot (a record logged while this thread is inside
    // append(), from a signal handler, keeps the outer mark).
    WriterSlot *slot = ownSlot();
    const void *outer = nullptr;
    if (slot) {
        outer = slot->in.load(std::memory_order_relaxed);
        slot->in.store(this);
    } else {
        m_writers.fetch_add(1);
    }
    auto done = [&] {
        if (slot)
            slot->in.store(outer, std::memory_order_release);
        else
            m_writers.fetch_sub(1, std::memory_order_release);
    };
    if (m_closing.load() || m_fd < 0) {
        done();
        return false;
    }
    const std::uint64_t offset = m_end.fetch_add(size, std::memory_order_relaxed);
    const std::uint64_t stop = offset + size;
    bool placed = true;
    if (stop > m_window) {
        // Beyond the mapping window: plain writes from here on.
        placed = pwrite(m_fd, data, size, off_t(offset)) == ssize_t(size);
    } else {
        const std::uint64_t mapped = m_mapped.load(std::memory_order_acquire);
        if (stop > mapped)
            placed = grow(stop, true); // the thread ahead fell behind
        // Half of the lead used up: the thread ahead goes on.
        const std::uint64_t ready = m_ready.load(std::memory_order_relaxed);
        if (stop + kAheadBytes / 2 > ready && ready < m_window
            && !m_aheadPending.load(std::memory_order_relaxed) && !m_aheadPending.exchange(true)) {
            { std::lock_guard<std::mutex> l(m_aheadLock); }
            m_aheadWake.notify_one();
        }
        if (placed)
            forwardCopy(m_base + offset, data, size);
    }
    if (!placed) {
        // The end counts placed records only: taken back unless a later record was
        // given its place meanwhile (its own growth then leaves zero bytes here).
        std::uint64_t expected = stop;
        if (!m_end.compare_exchange_strong(expected, offset))
            m_holes.store(true, std::memory_order_relaxed);
    }
    done();
    return placed;
}

void KyMappedLog::close()
{
    if (m_fd < 0)
        return;
    m_closing.store(true);
    if (m_ahead.joinable()) {
        {
            std::lock_guard<std::mutex> l(m_aheadLock);
            m_aheadStop = true;
        }
        m_aheadWake.notify_one();
        m_ahead.join();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
    while (writersBusy()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // A writer that never ends (a stopped thread): leave the mapping in place;
            // the next start cuts the file.
            return;
        }
        std::this_thread::yield();
    }
    munmap(m_base, m_window);
    {
        std::lock_guard<std::mutex> guard(s_openFilesLock);
        s_openFiles.removeOne(qMakePair(dev_t(m_dev), ino_t(m_ino)));
    }
    // Never beyond what the file holds: records that found no space were not placed,
    // and an extension would only add holes (unallocated pages).
    std::uint64_t end = m_end.load();
    struct stat st;
    if (fstat(m_fd, &st) == 0 && end > std::uint64_t(st.st_size))
        end = std::uint64_t(st.st_size);
    if (ftruncate(m_fd, off_t(end)) != 0 || m_holes.load())
        repairLocked(m_fd, true);
    ::close(m_fd);
    m_fd = -1;
    m_base = nullptr;
    m_window = 0;
    m_mapped.store(0);
    m_ready.store(0);
    m_end.store(0);
}

bool KyMappedLog::repair(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return true;
    struct stat st;
    char last = 1;
    bool done = true;
    if (fstat(fd, &st) == 0 && isOwnOpenFile(st)) {
        ::close(fd);
        return true;
    }
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
        && pread(fd, &last, 1, st.st_size - 1) == 1 && last == 0) {
        // Zero padding at the end: the run ended without closing the file.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            repairLocked(fd, false);
        else
            done = false;
    }
    ::close(fd);
    return done;
}

QStringList KyMappedLog::repairFolder(const QString &dir)
{
    QStringList held;
    // Only the main logs are mapped (their names are their opening time); the other
    // logs of a run are written plainly and never padded.
    const QStringList names = QDir(dir).entryList({QStringLiteral("[0-9]*.log")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = dir + QLatin1Char('/') + name;
        if (!repair(path))
            held << path;
    }
    return held;
}
