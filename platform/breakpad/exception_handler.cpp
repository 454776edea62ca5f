/*
 * Catches fatal signals, writes a minidump inside the crashing process and then passes the signal
 * on. The constructor prepares the dump writer, a helper thread and an alternate stack before it
 * installs the signal handler, so that little has to be set up during a crash. The signal handler
 * fills static buffers, writes the dump and wakes the helper thread through one pipe to run the
 * callback, then waits for a limited time on a second pipe. Finally it restores the earlier
 * handlers and sends the signal again. Only the first crashing thread goes this way, as g_crashing
 * is not set back.
 */
#include "exception_handler.h"

#include "minidump_writer.h"

#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace google_breakpad {

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kOtherCrashWaitMs = 30000;

// Uses the same index as kSignals.
struct sigaction g_previous[kSignalCount];
bool g_signalsInstalled = false;
std::mutex g_installMutex; // installation only, never in the signal path

std::atomic<ExceptionHandler *> g_current{nullptr};
std::atomic<int> g_crashing{0};
std::atomic<int> g_callbackTimeoutMs{5000};

// The handler thread waits on the request pipe and answers on the reply pipe.
int g_requestPipe[2] = {-1, -1};
int g_replyPipe[2] = {-1, -1};
bool g_threadStarted = false;

// Passed from the crashing thread to the helper thread. It is filled before the byte is written to
// the request pipe and read after that byte arrives, so it needs no lock. It is static because the
// heap may be unusable during a crash.
struct Request
{
    ExceptionHandler::MinidumpCallback callback;
    void *context;
    bool succeeded;
    char dumpDir[4096];
    // An id needs 37 bytes: 32 hex digits, 4 dashes and the terminator.
    char id[40];
};
Request g_request;
CrashContext g_crash;
// The longest name fits: 4095 characters of directory, a slash, 36 of id, 4 of extension and the
// terminator make 4137 of 4144 bytes.
char g_dumpFile[4096 + 48];

pid_t currentTid()
{
    return pid_t(syscall(SYS_gettid));
}

int64_t monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleepMs(int ms)
{
    struct timespec ts = {ms / 1000, long(ms % 1000) * 1000000L};
    // nanosleep() writes the remaining time back into ts, so an interrupted sleep continues with
    // the rest instead of starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Runs the callback on an ordinary thread, outside the signal handler's restrictions. The byte
// read has no meaning of its own; it only says that g_request is ready. End of file or a read
// error ends the thread.
void *handlerThreadMain(void *)
{
    for (;;) {
        char byte = 0;
        const ssize_t n = read(g_requestPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        if (g_request.callback) {
            g_request.callback(g_request.dumpDir, g_request.id, g_request.context,
                               g_request.succeeded);
        }
        // Answered even when there was no callback, because the crashing thread waits for this
        // byte.
        const char done = 'd';
        while (write(g_replyPipe[1], &done, 1) < 0 && errno == EINTR) {
        }
    }
}

// If a pipe or the thread cannot be created, g_threadStarted stays false: a crash then still
// writes its dump but runs no callback.
void startHandlerThread()
{
    if (g_threadStarted)
        return;
    if (pipe2(g_requestPipe, O_CLOEXEC) != 0)
        return;
    if (pipe2(g_replyPipe, O_CLOEXEC) != 0)
        return;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    g_threadStarted = pthread_create(&thread, &attr, handlerThreadMain, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (g_threadStarted)
        pthread_setname_np(thread, "crash-handler");
}

void restoreHandlers()
{
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction previous = g_previous[i];
        // An ignored signal would be dropped when raised again and the process would carry on
        // after the crash, so the default action replaces it.
        if (previous.sa_handler == SIG_IGN) {
            memset(&previous, 0, sizeof(previous));
            previous.sa_handler = SIG_DFL;
        }
        if (sigaction(kSignals[i], &previous, nullptr) != 0)
            signal(kSignals[i], SIG_DFL);
    }
}

void fallBackToDefault()
{
    for (int i = 0; i < kSignalCount; ++i)
        signal(kSignals[i], SIG_DFL);
}

// The signal stays blocked until the handler returns; then the restored handler
// (or the default action) ends the process. A hardware fault would recur anyway, a
// sent signal or a trap would not.
void raiseAgain(int signo)
{
    // Aimed at this very thread, so the signal stays pending here until the handler returns.
    syscall(SYS_tgkill, getpid(), currentTid(), signo);
}

// Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits. out needs room for
// 37 characters.
void formatId(const uint8_t *bytes, char *out)
{
    static const char hex[] = "0123456789abcdef";
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[o++] = '-';
        out[o++] = hex[bytes[i] >> 4];
        out[o++] = hex[bytes[i] & 0xf];
    }
    out[o] = 0;
}

void newDumpId(char *out)
{
    uint8_t bytes[16];
    memset(bytes, 0, sizeof(bytes));
    // Without random bytes, the time and the process id tell dumps apart; bytes 12 to 15 then stay
    // 0.
    if (syscall(SYS_getrandom, bytes, sizeof(bytes), 0) != long(sizeof(bytes))) {
        const int64_t t = monotonicMs();
        const pid_t pid = getpid();
        memcpy(bytes, &t, sizeof(t));
        memcpy(bytes + 8, &pid, sizeof(pid));
    }
    // These two lines mark the id as a version 4 UUID: 0xab in byte 6 becomes 0x4b, and 0xff in
    // byte 8 becomes 0xbf.
    bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80);
    formatId(bytes, out);
}

// Appends the whole text or nothing: if text and terminator do not fit, the buffer stays as it
// was. The length does not count the terminator.
void appendText(char *buffer, size_t capacity, size_t *length, const char *text)
{
    const size_t n = strlen(text);
    if (*length + n + 1 > capacity)
        return;
    memcpy(buffer + *length, text, n);
    *length += n;
    buffer[*length] = 0;
}

// The time limit keeps a hanging callback from holding up the end of the process. The remaining
// time is computed anew after an interruption: with a limit of 5000 ms and a signal after 2000,
// poll() runs again with 3000.
void waitForCallback()
{
    const int64_t deadline = monotonicMs() + g_callbackTimeoutMs.load();
    for (;;) {
        const int64_t left = deadline - monotonicMs();
        if (left <= 0)
            return;
        struct pollfd p = {g_replyPipe[0], POLLIN, 0};
        const int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0) {
            char byte;
            while (read(g_replyPipe[0], &byte, 1) < 0 && errno == EINTR) {
            }
        }
        return;
    }
}

} // namespace

struct HandlerAccess
{
    static void handleCrash(ExceptionHandler *handler, int signo, siginfo_t *info, void *uc)
    {
        // A filter that returns false suppresses both dump and callback, but signalHandler() still
        // passes the signal on.
        if (handler->filter_ && !handler->filter_(handler->callback_context_))
            return;

        g_crash.signo = signo;
        g_crash.code = info ? info->si_code : 0;
        g_crash.address = info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
        g_crash.tid = currentTid();
        if (uc) {
            memcpy(&g_crash.context, uc, sizeof(ucontext_t));
#if defined(__x86_64__)
            const ucontext_t *u = static_cast<const ucontext_t *>(uc);
            // The context holds only a pointer to the floating point registers, which lie in the
            // signal frame, so their contents are copied separately.
            if (u->uc_mcontext.fpregs)
                memcpy(&g_crash.fpstate, u->uc_mcontext.fpregs, sizeof(g_crash.fpstate));
#endif
        }

        newDumpId(g_request.id);
        size_t length = 0;
        g_dumpFile[0] = 0;
        appendText(g_dumpFile, sizeof(g_dumpFile), &length, handler->dump_dir_);
        appendText(g_dumpFile, sizeof(g_dumpFile), &length, "/");
        appendText(g_dumpFile, sizeof(g_dumpFile), &length, g_request.id);
        appendText(g_dumpFile, sizeof(g_dumpFile), &length, ".dmp");
        const bool succeeded = WriteMinidump(g_dumpFile, g_crash);

        if (!handler->callback_)
            return;
        g_request.callback = handler->callback_;
        g_request.context = handler->callback_context_;
        g_request.succeeded = succeeded;
        // Copies the full size of the destination, so dump_dir_ must be at least that large.
        memcpy(g_request.dumpDir, handler->dump_dir_, sizeof(g_request.dumpDir));
        if (g_threadStarted) {
            const char byte = 'c';
            ssize_t n;
            while ((n = write(g_requestPipe[1], &byte, 1)) < 0 && errno == EINTR) {
            }
            if (n == 1)
                waitForCallback();
        }
    }
};

namespace {

void signalHandler(int signo, siginfo_t *info, void *uc)
{
    int expected = 0;
    if (!g_crashing.compare_exchange_strong(expected, 1)) {
        // Another thread is already reporting a crash; it ends the process. Should
        // it not, die of this signal after a while.
        for (int waited = 0; waited < kOtherCrashWaitMs; waited += 50)
            sleepMs(50);
        // Reached after 600 sleeps of 50 ms, 30 seconds in all. Default actions are set here
        // instead of the earlier handlers, so that the raised signal ends the process.
        fallBackToDefault();
        raiseAgain(signo);
        return;
    }
    if (ExceptionHandler *handler = g_current.load())
        HandlerAccess::handleCrash(handler, signo, info, uc);
    restoreHandlers();
    raiseAgain(signo);
}

void installSignals()
{
    // A second pass would save signalHandler as its own predecessor, and restoring would lead back
    // into it.
    if (g_signalsInstalled)
        return;
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    // Blocking all handled signals keeps the handler from being entered again on the same thread;
    // a hardware fault inside it ends the process instead.
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaddset(&action.sa_mask, kSignals[i]);
    action.sa_sigaction = signalHandler;
    // SA_ONSTACK matters for a stack overflow, where the normal stack has no room left for the
    // handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], nullptr, &g_previous[i]);
        sigaction(kSignals[i], &action, nullptr);
    }
    g_signalsInstalled = true;
}

void uninstallSignals()
{
    if (!g_signalsInstalled)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_signalsInstalled = false;
}

} // namespace

ExceptionHandler::ExceptionHandler(const std::string &dump_path, FilterCallback filter,
                                   MinidumpCallback callback, void *callback_context,
                                   bool install_handler, const char *port_name)
    : dump_path_(dump_path)
    , filter_(filter)
    , callback_(callback)
    , callback_context_(callback_context)
    , installed_(false)
{
    (void)port_name; // dumps are always written in-process
    memset(dump_dir_, 0, sizeof(dump_dir_));
    // A longer path is cut off; the memset before guarantees the terminator.
    strncpy(dump_dir_, dump_path.c_str(), sizeof(dump_dir_) - 1);
    if (!install_handler)
        return;
    std::lock_guard<std::mutex> lock(g_installMutex);
    PrepareMinidumpWriter();
    startHandlerThread();
    InstallAlternateStackForThisThread();
    installSignals();
    // Set after the preparations; a signal that arrives earlier is passed on without a dump.
    g_current.store(this);
    installed_ = true;
}

ExceptionHandler::~ExceptionHandler()
{
    if (!installed_)
        return;
    std::lock_guard<std::mutex> lock(g_installMutex);
    ExceptionHandler *self = this;
    // If a newer handler has become current, the exchange fails and the signals stay installed for
    // it.
    if (g_current.compare_exchange_strong(self, nullptr))
        uninstallSignals();
}

void ExceptionHandler::set_callback_timeout_ms(int ms)
{
    g_callbackTimeoutMs.store(ms);
}

// An alternate stack belongs to the calling thread only, so other threads have to call this
// themselves. An existing stack of at least 256 KiB is kept.
void ExceptionHandler::InstallAlternateStackForThisThread()
{
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)
        && current.ss_size >= kAltStackSize)
        return;
    void *memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack;
    memset(&stack, 0, sizeof(stack));
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0)
        munmap(memory, kAltStackSize);
}

} // namespace google_breakpad
