#pragma once

#include <cstddef>

struct KyLogEchoState;

// The standard-error echo of the main log, without a system call per record:
// records are gathered in memory under a short spin lock and written out by a
// background thread every few milliseconds, by flush(), and at exit. A standard
// error that does not take its data (a full pipe) costs the echo records beyond a
// cap, never a stalled logging call.
class KyLogEcho
{
public:
    KyLogEcho();
    ~KyLogEcho();
    KyLogEcho(const KyLogEcho &) = delete;
    KyLogEcho &operator=(const KyLogEcho &) = delete;

    void write(const char *data, std::size_t size);
    // Writes out what is gathered now, on the calling thread. While a crash is
    // being handled it waits for the writer thread only briefly.
    void flush();

private:
    KyLogEchoState *m_state;
};
