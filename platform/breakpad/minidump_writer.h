#pragma once

#include <signal.h>
#include <stdint.h>
#include <sys/types.h>
#include <ucontext.h>

namespace google_breakpad {

// What the signal handler captured of a crash.
struct CrashContext
{
    int signo = 0;
    int code = 0;
    uint64_t address = 0;
    pid_t tid = 0;
    ucontext_t context;
#if defined(__x86_64__)
    struct _libc_fpstate fpstate;
#endif
};

// Facts gathered once at installation (they need calls that are not safe in a
// signal handler).
void PrepareMinidumpWriter();

// Writes a minidump of the calling process to path (created, never overwritten).
// Safe in a signal handler: static buffers and system calls only. Returns whether
// the whole file was written.
bool WriteMinidump(const char *path, const CrashContext &crash);

} // namespace google_breakpad
