#pragma once

#include <functional>
#include <string>

#include "sio_export.h"

namespace sio {

enum class log_level { debug, info, warning, error };

// Where the library's own diagnostic lines go (standard error for warnings and
// errors until a handler is set). The lines never hold the connection's query.
typedef std::function<void(log_level level, const std::string &text)> log_handler;
SIO_EXPORT void set_log_handler(const log_handler &handler);

namespace detail {
void log(log_level level, const std::string &text);
} // namespace detail

} // namespace sio
