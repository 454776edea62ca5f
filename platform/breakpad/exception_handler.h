#pragma once

#include <string>

namespace google_breakpad {

// Catches the fatal signals of the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP) in any thread, writes a minidump "<dump folder>/<id>.dmp" from the
// signal handler (no heap use there) and then runs the minidump callback on a
// thread of its own while the crashed thread waits, at most a few seconds. Then the
// previous handlers are restored and the signal is raised again, so the process
// still ends by its signal.
class ExceptionHandler
{
public:
    // Called in the signal handler before anything is written; false skips the dump.
    typedef bool (*FilterCallback)(void *context);
    // Called on the handler thread after the dump was attempted.
    typedef bool (*MinidumpCallback)(const char *dump_dir, const char *minidump_id,
                                     void *context, bool succeeded);

    ExceptionHandler(const std::string &dump_path, FilterCallback filter,
                     MinidumpCallback callback, void *callback_context,
                     bool install_handler, const char *port_name);
    ~ExceptionHandler();

    std::string dump_path() const { return dump_path_; }

    // Longest wait of a crashed thread for the minidump callback.
    static void set_callback_timeout_ms(int ms);

    // Gives the calling thread an alternate signal stack when it has none, so a
    // stack overflow in it can still be reported. The installing thread gets one.
    static void InstallAlternateStackForThisThread();

private:
    ExceptionHandler(const ExceptionHandler &) = delete;
    ExceptionHandler &operator=(const ExceptionHandler &) = delete;

    friend struct HandlerAccess;

    std::string dump_path_;
    FilterCallback filter_;
    MinidumpCallback callback_;
    void *callback_context_;
    bool installed_;
    char dump_dir_[4096];
};

} // namespace google_breakpad
