#pragma once

// Frames between a client and the relay: a 4-byte big-endian length, then the
// payload: one command byte followed by fields (8-byte big-endian integers and
// length-prefixed texts). Readers check every length against what is left.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pmsignalsdk.h"

namespace pomi {
namespace wire {

enum Command : uint8_t {
    Hello = 1,        // cookie
    HelloOk,
    Login,            // id, token
    LoginOk,          // session id
    Logout,
    Join,             // request id, user, room, token
    JoinResult,       // request id, ok, error
    Leave,            // request id
    LeaveResult,      // request id, ok
    Broadcast,        // request id, message, snapshot key, type, flags
    BroadcastIn,      // rpc
    RemoveSnapshot,   // request id, key
    Receipt,          // request id, ok, text
    ChatOut,          // request id, message
    ChatIn,           // user, message, session id, add time
    PkgOut,           // request id, message, type
    PkgIn,            // type, message
    UserIn,           // user
    UserOut,          // user
    UserDisconnect,   // user
    UserChanged,      // old user, new user
    UserNum,          // count
    Snapshot,         // count, then key and rpc for each
    SessionOff,
};

const uint32_t kMaxFrame = 8u * 1024u * 1024u;

class Writer
{
public:
    explicit Writer(Command command) { m_payload.push_back(char(command)); }
    Writer &integer(int64_t value);
    Writer &text(const std::string &value);
    Writer &user(const User &value);
    Writer &rpc(const Rpc &value);
    // Length prefix and payload.
    std::string frame() const;

private:
    std::string m_payload;
};

class Reader
{
public:
    explicit Reader(const std::string &payload) : m_data(payload) {}
    Command command();
    int64_t integer();
    std::string text();
    User user();
    Rpc rpc();
    bool ok() const { return m_ok; }

private:
    const std::string &m_data;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Collects received bytes and hands out whole payloads.
class FrameBuffer
{
public:
    void append(const char *data, size_t size) { m_buffer.append(data, size); }
    // 1 with a payload, 0 when more bytes are needed, -1 on a frame too large.
    int next(std::string &payload);

private:
    std::string m_buffer;
};

} // namespace wire
} // namespace pomi
