#include "kysignaljson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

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

// A number text beyond the range of a double (the reader has checked its syntax): the
// infinity of its sign when it is too large, the zero of its sign when too small.
double beyondRange(const char *s, const char *end)
{
    const bool minus = *s == '-';
    const double zero = minus ? -0.0 : 0.0;
    const double infinity = minus ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    const char *e = std::find_if(s, end, [](char c) { return c == 'e' || c == 'E'; });
    const char *point = std::find(s, e, '.');
    const char *first = std::find_if(s, e, [](char c) { return c >= '1' && c <= '9'; });
    if (first == e)
        return zero;
    // Decimal exponent of the first non-zero digit, then the text's own exponent: a value
    // out of range is at least 1e308 or below 1e-323, so the sign of their sum decides.
    long long magnitude = first < point ? point - first - 1 : -(first - point);
    if (e != end) {
        const char *c = e + 1;
        const bool negative = *c == '-';
        if (*c == '-' || *c == '+')
            ++c;
        long long exponent = 0;
        for (; c != end; ++c)
            exponent = std::min<long long>(exponent * 10 + (*c - '0'), 1000000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0 ? infinity : zero;
}

// Passes the reader's events to the document, reading each number itself: an integer
// as before (signed, else unsigned 64-bit, else a double), every other number as the
// double nearest to its text. The reader's own conversion can be off by a few units
// in the last place and takes some finite numbers near the largest double as infinite.
struct ExactNumbers
{
    rapidjson::Document &doc;

    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned u) { return doc.Uint(u); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t u) { return doc.Uint64(u); }
    bool Double(double d) { return doc.Double(d); }
    bool String(const char *s, rapidjson::SizeType n, bool copy) { return doc.String(s, n, copy); }
    bool StartObject() { return doc.StartObject(); }
    bool Key(const char *s, rapidjson::SizeType n, bool copy) { return doc.Key(s, n, copy); }
    bool EndObject(rapidjson::SizeType n) { return doc.EndObject(n); }
    bool StartArray() { return doc.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return doc.EndArray(n); }

    bool RawNumber(const char *s, rapidjson::SizeType n, bool)
    {
        const char *end = s + n;
        if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            int64_t i = 0;
            auto r = std::from_chars(s, end, i);
            if (r.ec == std::errc() && r.ptr == end)
                return doc.Int64(i);
            uint64_t u = 0;
            r = std::from_chars(s, end, u);
            if (r.ec == std::errc() && r.ptr == end)
                return doc.Uint64(u);
        }
        double d = 0;
        const auto r = std::from_chars(s, end, d);
        if (r.ec == std::errc::result_out_of_range)
            d = beyondRange(s, end);
        else if (r.ec != std::errc() || r.ptr != end)
            return false;
        return doc.Double(d);
    }
};

// Feeds one text through the reader into a document (see ExactNumbers).
struct TextSource
{
    const std::string &text;
    bool parsed = false;

    bool operator()(rapidjson::Document &doc)
    {
        rapidjson::MemoryStream memory(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(memory);
        ExactNumbers handler{doc};
        rapidjson::Reader reader;
        // Strict parsing; iterative, so deeply nested text cannot exhaust the stack.
        parsed = !reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(in, handler)
                      .IsError();
        return parsed;
    }
};

// A double in the %g form with as many significant digits as read back to the same
// value: six where they do (as %g writes them), up to seventeen. JSON has no infinity
// or NaN: those are written as null.
void appendDouble(std::string &out, double v)
{
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    // The shortest exact digits, to count them.
    const auto shortest = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    int digits = 0;
    for (const char *c = buf; c != shortest.ptr && *c != 'e'; ++c)
        digits += *c >= '0' && *c <= '9';
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::max(digits, 6));
    out.append(buf, written.ptr);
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
    case sio::message::flag_double:
        appendDouble(out, m->get_double());
        break;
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
    TextSource source{text};
    doc.Populate(source);
    if (!source.parsed)
        return sio::null_message::create();
    return parse_json(doc, {});
}

void get_json_str(QString &out, const sio::message::ptr &tree)
{
    std::string text;
    write(text, tree);
    out += QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
