/*
 * Supplies the answers a node gives when asked for a kind it is not: 0, false or a shared empty
 * object. Function-local statics let the const accessors return references that stay valid.
 */
#include "sio_message.h"

namespace sio {

message::~message() = default;

int64_t message::get_int() const { return 0; }
double message::get_double() const { return 0.0; }
bool message::get_bool() const { return false; }

const std::string &message::get_string() const
{
    static const std::string empty;
    return empty;
}

const std::shared_ptr<const std::string> &message::get_binary() const
{
    static const std::shared_ptr<const std::string> empty;
    return empty;
}

const std::vector<message::ptr> &message::get_vector() const
{
    static const std::vector<ptr> empty;
    return empty;
}

std::vector<message::ptr> &message::get_vector()
{
    // Only array nodes hold elements; anything pushed here is dropped again.
    static thread_local std::vector<ptr> scratch;
    scratch.clear();
    return scratch;
}

const std::map<std::string, message::ptr> &message::get_map() const
{
    static const std::map<std::string, ptr> empty;
    return empty;
}

std::map<std::string, message::ptr> &message::get_map()
{
    // One map per thread, so callers on different threads never touch the same one; the next call
    // on this thread empties it.
    static thread_local std::map<std::string, ptr> scratch;
    scratch.clear();
    return scratch;
}

} // namespace sio
