/*
 * Turns message trees into socket.io packet text and back, carrying byte buffers beside the JSON.
 * When encoding, write_json builds the body and collects the attachments, after which the header
 * can state their number. When decoding, add_text splits the header from the JSON and either
 * finishes at once or waits while add_binary gathers the announced frames; finish then parses,
 * fills the placeholders and checks the shape. A packet_decoder holds one pending packet, so
 * frames have to be passed in the order they arrived.
 */
#include "sio_packet.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#define RAPIDJSON_HAS_STDSTRING 1
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace sio {
namespace detail {

namespace {

// Deeper payloads are refused rather than converted recursively.
constexpr int kMaxDepth = 200;

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t utf8SequenceLength(const std::string &s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    uint32_t cp = 0;
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, and 0xF5 upwards would exceed
    // 0x10FFFF, so they yield 0 like stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Well-formed bytes can still encode a forbidden value: E0 80 80 yields cp 0, which needs one
    // byte and not three, and ED A0 80 yields 0xD800, a surrogate.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void writeString(std::string &out, const std::string &s)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
            }
            ++i;
            continue;
        }
        const std::size_t n = utf8SequenceLength(s, i);
        // Skipping a single byte after a failure keeps the valid text that follows: 41 FF 42 comes
        // out as A, U+FFFD, B.
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // a text frame must be valid UTF-8
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    out.push_back('"');
}

void writeDouble(std::string &out, double v)
{
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale. 3.0 is written as 3, which fromJson turns into an int_message.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Recurses with depth 0 at the root. tooDeep is set but not cleared here, so one branch beyond the
// limit marks the whole result as unusable, though its siblings are still converted.
message::ptr fromJson(const rapidjson::Value &v, int depth, bool *tooDeep)
{
    if (depth > kMaxDepth) {
        *tooDeep = true;
        return null_message::create();
    }
    // IsNumber also holds for integers, so this test has to come first. An integer too large for
    // int64 becomes a double.
    if (v.IsInt64())
        return int_message::create(v.GetInt64());
    if (v.IsNumber())
        return double_message::create(v.GetDouble());
    if (v.IsString())
        return string_message::create(std::string(v.GetString(), v.GetStringLength()));
    if (v.IsBool())
        return bool_message::create(v.GetBool());
    if (v.IsArray()) {
        auto a = array_message::create();
        for (const auto &e : v.GetArray())
            a->get_vector().push_back(fromJson(e, depth + 1, tooDeep));
        return a;
    }
    if (v.IsObject()) {
        auto o = object_message::create();
        for (const auto &m : v.GetObject())
            o->get_map()[std::string(m.name.GetString(), m.name.GetStringLength())] =
                fromJson(m.value, depth + 1, tooDeep);
        return o;
    }
    return null_message::create();
}

// Replaces {"_placeholder":true,"num":n} objects by the attachments they name.
bool fillPlaceholders(message::ptr &m, const std::vector<buffer_ptr> &buffers)
{
    if (!m)
        return true;
    if (m->get_flag() == message::flag_array) {
        for (auto &e : m->get_vector())
            if (!fillPlaceholders(e, buffers))
                return false;
    } else if (m->get_flag() == message::flag_object) {
        auto &map = m->get_map();
        const auto ph = map.find("_placeholder");
        // Only the boolean true makes an object a placeholder; otherwise it is ordinary data and
        // its members are searched. Once it counts, a missing or non-integer num fails the whole
        // packet.
        if (ph != map.end() && ph->second && ph->second->get_flag() == message::flag_boolean && ph->second->get_bool()) {
            const auto num = map.find("num");
            if (num == map.end() || !num->second || num->second->get_flag() != message::flag_integer)
                return false;
            const int64_t n = num->second->get_int();
            if (n < 0 || n >= static_cast<int64_t>(buffers.size()))
                return false;
            // m refers to the slot in the parent container, so this swaps the node in place. It
            // can free the object that map and num point into, which is why the index was copied
            // and nothing touches them afterwards.
            m = binary_message::create(buffers[static_cast<std::size_t>(n)]);
            return true;
        }
        for (auto &e : map)
            if (!fillPlaceholders(e.second, buffers))
                return false;
    }
    return true;
}

} // namespace

std::string normalize_nsp(const std::string &nsp)
{
    if (nsp.empty())
        return "/";
    if (nsp[0] != '/')
        return "/" + nsp;
    return nsp;
}

void write_json(std::string &out, const message::ptr &m, std::vector<buffer_ptr> *attachments)
{
    if (!m) {
        out += "null";
        return;
    }
    switch (m->get_flag()) {
    case message::flag_integer: {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, m->get_int());
        out.append(buf, r.ptr);
        break;
    }
    case message::flag_double:
        writeDouble(out, m->get_double());
        break;
    case message::flag_string:
        writeString(out, m->get_string());
        break;
    case message::flag_binary:
        // With a list given, the index is its size before the push, so the first buffer met gets
        // num 0. A null buffer still takes a slot as an empty one, keeping later numbers aligned.
        if (attachments) {
            out += "{\"_placeholder\":true,\"num\":";
            out += std::to_string(attachments->size());
            out += "}";
            attachments->push_back(m->get_binary() ? m->get_binary() : std::make_shared<const std::string>());
        } else {
            writeString(out, m->get_binary() ? *m->get_binary() : std::string());
        }
        break;
    case message::flag_array: {
        out.push_back('[');
        bool first = true;
        for (const auto &e : m->get_vector()) {
            if (!first)
                out.push_back(',');
            first = false;
            write_json(out, e, attachments);
        }
        out.push_back(']');
        break;
    }
    case message::flag_object: {
        out.push_back('{');
        bool first = true;
        for (const auto &e : m->get_map()) {
            if (!first)
                out.push_back(',');
            first = false;
            writeString(out, e.first);
            out.push_back(':');
            write_json(out, e.second, attachments);
        }
        out.push_back('}');
        break;
    }
    case message::flag_boolean:
        out += m->get_bool() ? "true" : "false";
        break;
    case message::flag_null:
        out += "null";
        break;
    }
}

namespace {
// Writes what precedes the data: a binary event with one attachment, namespace /chat and id 7
// gives 51-/chat,7. The enum values are the wire digits.
void writeHeader(std::string &text, packet::type kind, std::size_t attachments, const std::string &nsp, int id)
{
    text.push_back(static_cast<char>('0' + kind));
    if (kind == packet::type_binary_event || kind == packet::type_binary_ack) {
        text += std::to_string(attachments);
        text.push_back('-');
    }
    if (nsp != "/") {
        text += nsp;
        text.push_back(',');
    }
    if (id >= 0)
        text += std::to_string(id);
}
} // namespace

encoded_packet encode_packet(packet::type kind, const std::string &nsp, int id,
                             const std::string &name, const std::vector<message::ptr> &values)
{
    encoded_packet p;
    std::string body;
    body.push_back('[');
    bool first = true;
    if (!name.empty()) {
        writeString(body, name);
        first = false;
    }
    for (const auto &v : values) {
        if (!first)
            body.push_back(',');
        first = false;
        write_json(body, v, &p.attachments);
    }
    body.push_back(']');
    // The count is known only after the body is written, so the kind is settled here: with
    // attachments type_ack (3) becomes type_binary_ack (6) and other kinds become
    // type_binary_event (5).
    if (!p.attachments.empty())
        kind = kind == packet::type_ack ? packet::type_binary_ack : packet::type_binary_event;
    writeHeader(p.text, kind, p.attachments.size(), normalize_nsp(nsp), id);
    p.text += body;
    return p;
}

encoded_packet encode_control(packet::type kind, const std::string &nsp)
{
    encoded_packet p;
    writeHeader(p.text, kind, 0, normalize_nsp(nsp), -1);
    return p;
}

void packet_decoder::reset()
{
    m_pending = false;
    m_packet = packet();
    m_json.clear();
    m_expected = 0;
    m_buffers.clear();
}

packet_decoder::result packet_decoder::add_text(const std::string &payload, packet &out, std::string *error)
{
    const auto fail = [&](const char *why) {
        if (error)
            *error = why;
        reset();
        return invalid;
    };
    if (m_pending)
        reset(); // a text frame while attachments were due: the earlier packet is lost
    if (payload.empty() || payload[0] < '0' || payload[0] > '6')
        return fail("unknown packet type");
    packet p;
    p.kind = static_cast<packet::type>(payload[0] - '0');
    std::size_t i = 1;
    std::size_t attachments = 0;
    if (p.kind == packet::type_binary_event || p.kind == packet::type_binary_ack) {
        const std::size_t dash = payload.find('-', i);
        // One to six digits are accepted, which bounds the count at 999999 and keeps the sum below
        // from overflowing.
        if (dash == std::string::npos || dash == i || dash - i > 6)
            return fail("bad attachment count");
        for (std::size_t k = i; k < dash; ++k) {
            if (payload[k] < '0' || payload[k] > '9')
                return fail("bad attachment count");
            attachments = attachments * 10 + static_cast<std::size_t>(payload[k] - '0');
        }
        i = dash + 1;
    }
    // Without a comma the rest of the payload is the namespace, as in 0/chat, and no data remains.
    // A query is cut off, so 0/chat?a=1, gives /chat as well.
    if (i < payload.size() && payload[i] == '/') {
        const std::size_t comma = payload.find(',', i);
        const std::size_t end = comma == std::string::npos ? payload.size() : comma;
        p.nsp = payload.substr(i, end - i);
        const std::size_t query = p.nsp.find('?');
        if (query != std::string::npos)
            p.nsp.resize(query);
        i = comma == std::string::npos ? payload.size() : comma + 1;
    }
    if (i < payload.size() && payload[i] >= '0' && payload[i] <= '9') {
        // id is at most 0x7fffffff before each step, so the 64-bit product fits and the range test
        // can follow it.
        int64_t id = 0;
        while (i < payload.size() && payload[i] >= '0' && payload[i] <= '9') {
            id = id * 10 + (payload[i] - '0');
            if (id > 0x7fffffff)
                return fail("bad packet id");
            ++i;
        }
        p.id = static_cast<int>(id);
    }
    // The header is done and i stands at the data: 2/chat,7["hi"] leaves ["hi"]. It stays unparsed
    // until the attachments are in, since finish fills the placeholders right after parsing.
    m_packet = p;
    m_json = payload.substr(i);
    m_expected = attachments;
    m_buffers.clear();
    if (attachments > 0) {
        m_pending = true;
        return need_binary;
    }
    return finish(out, error);
}

packet_decoder::result packet_decoder::add_binary(const buffer_ptr &buffer, packet &out, std::string *error)
{
    if (!m_pending) {
        if (error)
            *error = "unexpected binary frame";
        return invalid;
    }
    m_buffers.push_back(buffer);
    if (m_buffers.size() < m_expected)
        return need_binary;
    m_pending = false;
    return finish(out, error);
}

packet_decoder::result packet_decoder::finish(packet &out, std::string *error)
{
    // The state moves into locals and the decoder is reset first, so each return below leaves it
    // ready for the next packet. out keeps its old value on failure.
    packet p = m_packet;
    const std::string json = std::move(m_json);
    const std::vector<buffer_ptr> buffers = std::move(m_buffers);
    reset();
    if (!json.empty()) {
        rapidjson::Document doc;
        // The iterative parser does not recurse, so deep nesting cannot exhaust the call stack
        // before fromJson applies its depth limit.
        doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
        if (doc.HasParseError()) {
            if (error)
                *error = std::string("bad JSON: ") + rapidjson::GetParseError_En(doc.GetParseError());
            return invalid;
        }
        bool tooDeep = false;
        p.data = fromJson(doc, 0, &tooDeep);
        if (tooDeep) {
            if (error)
                *error = "payload nested too deeply";
            return invalid;
        }
        // Runs even when no attachments came: a placeholder in a plain event then has no valid
        // index and the packet is refused.
        if (!fillPlaceholders(p.data, buffers)) {
            if (error)
                *error = "bad attachment placeholder";
            return invalid;
        }
    }
    const bool needsArray = p.kind == packet::type_event || p.kind == packet::type_binary_event
        || p.kind == packet::type_ack || p.kind == packet::type_binary_ack;
    if (needsArray && (!p.data || p.data->get_flag() != message::flag_array)) {
        if (error)
            *error = "event without data array";
        return invalid;
    }
    // The array check above must come first, since this reads the vector. An event needs a string
    // as its first element, whereas an acknowledgement may carry an empty array.
    if ((p.kind == packet::type_event || p.kind == packet::type_binary_event)
        && (p.data->get_vector().empty() || !p.data->get_vector()[0]
            || p.data->get_vector()[0]->get_flag() != message::flag_string)) {
        if (error)
            *error = "event without name";
        return invalid;
    }
    // The attachments now sit in the tree, so callers get the plain kinds.
    if (p.kind == packet::type_binary_event)
        p.kind = packet::type_event;
    if (p.kind == packet::type_binary_ack)
        p.kind = packet::type_ack;
    out = std::move(p);
    return complete;
}

} // namespace detail
} // namespace sio
