/*
 * Passes diagnostic lines to one process-wide handler guarded by a mutex, or to standard error
 * from warning level up while none is set.
 */
#include "sio_log.h"

#include <cstdio>
#include <mutex>

namespace sio {

namespace {
std::mutex &logMutex()
{
    static std::mutex m;
    return m;
}
log_handler &currentHandler()
{
    static log_handler h;
    return h;
}
} // namespace

void set_log_handler(const log_handler &handler)
{
    std::lock_guard<std::mutex> lock(logMutex());
    currentHandler() = handler;
}

namespace detail {

void log(log_level level, const std::string &text)
{
    // Copied under the lock and called outside it, so a handler may itself log or set another.
    log_handler h;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        h = currentHandler();
    }
    if (h) {
        h(level, text);
    } else if (level >= log_level::warning) {
        std::fprintf(stderr, "sio: %s\n", text.c_str());
    }
}

} // namespace detail
} // namespace sio
