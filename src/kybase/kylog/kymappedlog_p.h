#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// The main log file, written without a system call per record and still complete
// after the process is killed or crashes.
//
// The file is mapped shared into a fixed window of address space and grown ahead
// in large chunks with fallocate (a full disk then shows as a failed growth, never
// as a SIGBUS on a write; with less than a chunk free it grows by what fits). Whole
// chunks well behind the end are released from the process, so that its resident
// part stays bounded whatever the size of the file. A record takes its place with one atomic add on the end
// offset and is copied into the mapping: once append() returned, the bytes are in
// the page cache and survive the end of the process. At close the file is cut to
// the length of its records; after a run that ended without closing, repair() cuts
// the unused chunk space (zero bytes) at the next start.
//
// While a process writes a file it holds an exclusive flock on it, so that a later
// start never cuts a file a live process is still writing.
//
// A background thread keeps the file allocated, mapped and faulted in (writable)
// ahead of the end, so that writers neither fault on the mapping nor wait on each
// other's faults. Each writing thread marks itself busy in a slot of its own (no
// counter that all threads update); close() waits for the slots.
class KyMappedLog
{
public:
    KyMappedLog() = default;
    ~KyMappedLog();
    KyMappedLog(const KyMappedLog &) = delete;
    KyMappedLog &operator=(const KyMappedLog &) = delete;

    // Opens (or creates, mode 0600) the file and continues it at its end. A file
    // that a live process is writing is not opened: busy is set then.
    bool open(const QString &path, bool *busy = nullptr);
    bool isOpen() const { return m_fd >= 0; }
    // Appends one record; safe on any thread. False when the record could not be
    // placed (no file, closing, the disk full).
    bool append(const char *data, std::size_t size);
    // Waits for the records being copied, then cuts the file to its records.
    void close();

    // Cuts the zero padding that an unclean end left in a log file, together with
    // a record that was only partly copied when the process ended. Returns false
    // when the file is still held by a live process (nothing is changed then). A
    // file this process writes through a KyMappedLog is never touched.
    static bool repair(const QString &path);
    // repair() on every main log of the folder (a "*.log" named by its opening
    // time); returns the files that were held by a live process.
    static QStringList repairFolder(const QString &dir);

    // Growth chunk; the file on disk is a multiple of it while it is being written.
    static constexpr std::uint64_t kChunkBytes = 8ull << 20;

    // Bytes kept faulted in ahead of the end.
    static constexpr std::uint64_t kAheadBytes = 8ull << 20;

private:
    bool grow(std::uint64_t needed, bool wait);
    void runAhead();
    void releaseBehind(std::uint64_t end);
    bool writersBusy() const;

    int m_fd = -1;
    std::uint64_t m_dev = 0;
    std::uint64_t m_ino = 0;
    char *m_base = nullptr;
    std::uint64_t m_window = 0;          // reserved address space (bytes)
    std::atomic<std::uint64_t> m_end{0};    // next free offset
    std::atomic<std::uint64_t> m_mapped{0}; // allocated and mapped from offset 0
    std::atomic<int> m_writers{0};          // writers without a slot of their own
    std::atomic<std::uint64_t> m_ready{0};  // faulted in from offset 0
    std::atomic<bool> m_aheadPending{false};
    bool m_aheadStop = false;
    std::mutex m_aheadLock;
    std::condition_variable m_aheadWake;
    std::thread m_ahead;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_holes{false};       // zero bytes between records (one found no space)
    std::atomic<std::int64_t> m_growFailedMs{0}; // when a growth last failed (steady ms)
    std::uint64_t m_released = 0;           // released from the process below (thread ahead)
    std::mutex m_growLock;
};
