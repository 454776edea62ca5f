#pragma once

#include <cstddef>
#include <cstdint>

#include "kylog_export.h"

struct KyLogEchoState;

// The standard-error echo of the main log, without a system call per record:
// records are gathered in memory under a short spin lock and written out by a
// background thread every few milliseconds (sooner once a good amount is gathered),
// by flush(), and at exit. Handing a record over never wakes that thread by itself.
// When the gathered records reach their cap, a logging call waits until the writer
// took them; only a standard error that takes nothing for stuckMs (a reader that
// stopped, as in a crash) makes the echo give records up, until it takes data again.
class KYLOG_EXPORT KyLogEcho
{
public:
    static constexpr int kStuckMs = 2000;

    explicit KyLogEcho(int fd = 2, int stuckMs = kStuckMs);
    ~KyLogEcho();
    KyLogEcho(const KyLogEcho &) = delete;
    KyLogEcho &operator=(const KyLogEcho &) = delete;

    void write(const char *data, std::size_t size);
    // Writes out what is gathered now, on the calling thread. While a crash is
    // being handled it waits for the writer thread only briefly.
    void flush();

    // Records given up because the output was stuck.
    std::uint64_t dropped() const;
    // Logging calls waiting for room now.
    int waitingForRoom() const;

private:
    KyLogEchoState *m_state;
};
