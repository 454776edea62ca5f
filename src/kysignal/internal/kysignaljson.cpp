#include "kysignaljson.h"

#include <cstdio>

namespace {

// Deeper trees are cut off (as empty trees) rather than converted recursively.
constexpr int kMaxDepth = 200;

sio::message::ptr convert(const rapidjson::Value &v, const std::vector<std::shared_ptr<const std::string>> &buffers,
                          int depth)
{
    if (depth > kMaxDepth)
        return sio::message::ptr();
    if (v.IsInt64())
        return sio::int_message::create(v.GetInt64());
    if (v.IsDouble())
        return sio::double_message::create(v.GetDouble());
    if (v.IsString())
        return sio::string_message::create(std::string(v.GetString(), v.GetStringLength()));
    if (v.IsArray()) {
        auto a = sio::array_message::create();
        for (const auto &e : v.GetArray())
            a->get_vector().push_back(convert(e, buffers, depth + 1));
        return a;
    }
    if (v.IsObject()) {
        const auto ph = v.FindMember("_placeholder");
        if (ph != v.MemberEnd() && ph->value.IsBool() && ph->value.GetBool()) {
            const auto num = v.FindMember("num");
            if (num == v.MemberEnd() || !num->value.IsInt64())
                return sio::message::ptr();
            const int64_t n = num->value.GetInt64();
            if (n < 0 || n >= static_cast<int64_t>(buffers.size()))
                return sio::message::ptr();
            return sio::binary_message::create(buffers[static_cast<std::size_t>(n)]);
        }
        auto o = sio::object_message::create();
        auto &map = o->get_map();
        for (const auto &m : v.GetObject()) // a repeated key keeps the later value
            map[std::string(m.name.GetString(), m.name.GetStringLength())] = convert(m.value, buffers, depth + 1);
        return o;
    }
    if (v.IsBool())
        return sio::bool_message::create(v.GetBool());
    if (v.IsNull())
        return sio::null_message::create();
    return sio::message::ptr(); // an unsigned number beyond the signed 64-bit range
}

void appendString(std::string &out, const std::string &s)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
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
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

void write(std::string &out, const sio::message::ptr &m)
{
    if (!m) {
        out += "null";
        return;
    }
    switch (m->get_flag()) {
    case sio::message::flag_integer:
        out += std::to_string(m->get_int());
        break;
    case sio::message::flag_double: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", m->get_double());
        out += buf;
        break;
    }
    case sio::message::flag_string:
        appendString(out, m->get_string());
        break;
    case sio::message::flag_binary:
        appendString(out, m->get_binary() ? *m->get_binary() : std::string());
        break;
    case sio::message::flag_array: {
        out.push_back('[');
        bool first = true;
        for (const auto &e : m->get_vector()) {
            if (!first)
                out.push_back(',');
            first = false;
            write(out, e);
        }
        out.push_back(']');
        break;
    }
    case sio::message::flag_object: {
        out.push_back('{');
        bool first = true;
        for (const auto &e : m->get_map()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendString(out, e.first);
            out.push_back(':');
            write(out, e.second);
        }
        out.push_back('}');
        break;
    }
    case sio::message::flag_boolean:
        out += m->get_bool() ? "true" : "false";
        break;
    case sio::message::flag_null:
        out += "null";
        break;
    }
}

} // namespace

sio::message::ptr parse_json(const rapidjson::Value &value, const std::vector<std::shared_ptr<const std::string>> &buffers)
{
    return convert(value, buffers, 0);
}

sio::message::ptr parse_json_text(const std::string &text)
{
    rapidjson::Document doc;
    // Strict parsing; iterative, so deeply nested text cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError())
        return sio::null_message::create();
    return parse_json(doc, {});
}

void get_json_str(QString &out, const sio::message::ptr &tree)
{
    std::string text;
    write(text, tree);
    out += QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
