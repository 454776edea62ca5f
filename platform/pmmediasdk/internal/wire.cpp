/*
 * Translates between values and the byte frames exchanged with the relay. Lengths take four bytes
 * and integers eight, high byte first. Writer collects a payload and frame() puts its length in
 * front; FrameBuffer cuts a byte stream back into payloads, which Reader must decode in the order
 * they were written.
 */
#include "wire.h"

namespace pomi {
namespace wire {

Writer &Writer::integer(int64_t value)
{
    // Unsigned, so shifting is well defined for negative values too; -1 becomes eight 0xff bytes.
    const uint64_t v = uint64_t(value);
    for (int shift = 56; shift >= 0; shift -= 8)
        m_payload.push_back(char((v >> shift) & 0xff));
    return *this;
}

Writer &Writer::text(const std::string &value)
{
    const uint32_t size = uint32_t(value.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        m_payload.push_back(char((size >> shift) & 0xff));
    m_payload.append(value);
    return *this;
}

Writer &Writer::user(const User &value)
{
    return integer(value.role()).text(value.userNickName()).text(value.loginId())
        .text(value.userId()).text(value.os());
}

Writer &Writer::rpc(const Rpc &value)
{
    return user(value.getUser()).integer(value.getType()).text(value.getMessage())
        .text(value.getSend_session_id());
}

std::string Writer::frame() const
{
    std::string out;
    const uint32_t size = uint32_t(m_payload.size());
    // A payload of 258 bytes gets the prefix 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((size >> shift) & 0xff));
    out.append(m_payload);
    return out;
}

Command Reader::command()
{
    if (m_pos + 1 > m_data.size()) {
        m_ok = false;
        return Command(0);
    }
    return Command(uint8_t(m_data[m_pos++]));
}

int64_t Reader::integer()
{
    // A failure sticks: later integers read as 0 and texts as empty, so callers can check ok()
    // once at the end.
    if (!m_ok || m_data.size() - m_pos < 8) {
        m_ok = false;
        return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | uint8_t(m_data[m_pos++]);
    return int64_t(v);
}

std::string Reader::text()
{
    if (!m_ok || m_data.size() - m_pos < 4) {
        m_ok = false;
        return std::string();
    }
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size = (size << 8) | uint8_t(m_data[m_pos++]);
    if (m_data.size() - m_pos < size) {
        m_ok = false;
        return std::string();
    }
    std::string out = m_data.substr(m_pos, size);
    m_pos += size;
    return out;
}

User Reader::user()
{
    User u;
    u.setRole(int(integer()));
    u.setUserNickName(text());
    u.setLoginId(text());
    u.setUserId(text());
    u.setOs(text());
    return u;
}

Rpc Reader::rpc()
{
    // Read into locals first, because C++ does not fix the order in which function arguments are
    // evaluated.
    const User sender = user();
    const int type = int(integer());
    const std::string message = text();
    const std::string session = text();
    return Rpc(sender, type, message, session);
}

// Returns 1 with a payload, 0 if more bytes are needed, and -1 if the announced length exceeds
// kMaxFrame.
int FrameBuffer::next(std::string &payload)
{
    if (m_buffer.size() < 4)
        return 0;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size = (size << 8) | uint8_t(m_buffer[size_t(i)]);
    if (size > kMaxFrame)
        return -1;
    if (m_buffer.size() - 4 < size)
        return 0;
    payload = m_buffer.substr(4, size);
    m_buffer.erase(0, 4 + size_t(size));
    return 1;
}

} // namespace wire
} // namespace pomi
