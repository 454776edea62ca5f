// libFuzzer target: the socket.io packet decoder of platform/sio and the signaling
// client's JSON conversion (parse_json / get_json_str).
//
// Input: the first byte picks how the rest is fed; the rest is split at 0x1E bytes
// into frames (text packets, or binary attachments when a frame starts with 0x04).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kysignaljson.h"
#include "sio_packet.h"

namespace {

bool isNull(const sio::message::ptr &m)
{
    return !m || m->get_flag() == sio::message::flag_null;
}

// Whether back, read from the text written of tree, holds the same values: a double as
// the same number (an integral one may come back as an integer), an infinite one and an
// absent tree as null, strings byte for byte.
bool same(const sio::message::ptr &tree, const sio::message::ptr &back)
{
    if (isNull(tree))
        return isNull(back);
    if (!back)
        return false;
    switch (tree->get_flag()) {
    case sio::message::flag_double: {
        const double d = tree->get_double();
        if (!std::isfinite(d))
            return back->get_flag() == sio::message::flag_null;
        if (back->get_flag() == sio::message::flag_integer)
            return static_cast<double>(back->get_int()) == d;
        return back->get_flag() == sio::message::flag_double && back->get_double() == d;
    }
    case sio::message::flag_integer:
        return back->get_flag() == sio::message::flag_integer && back->get_int() == tree->get_int();
    case sio::message::flag_string:
        return back->get_flag() == sio::message::flag_string && back->get_string() == tree->get_string();
    case sio::message::flag_boolean:
        return back->get_flag() == sio::message::flag_boolean && back->get_bool() == tree->get_bool();
    case sio::message::flag_array: {
        if (back->get_flag() != sio::message::flag_array || back->get_vector().size() != tree->get_vector().size())
            return false;
        for (std::size_t i = 0; i < tree->get_vector().size(); ++i)
            if (!same(tree->get_vector()[i], back->get_vector()[i]))
                return false;
        return true;
    }
    case sio::message::flag_object: {
        if (back->get_flag() != sio::message::flag_object || back->get_map().size() != tree->get_map().size())
            return false;
        for (const auto &e : tree->get_map()) {
            const auto found = back->get_map().find(e.first);
            if (found == back->get_map().end() || !same(e.second, found->second))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const uint8_t mode = data[0] % 3;

    if (mode == 0 || mode == 2) {
        sio::detail::packet_decoder decoder;
        std::size_t start = 0;
        while (start <= input.size()) {
            std::size_t end = input.find('\x1e', start);
            if (end == std::string::npos)
                end = input.size();
            const std::string frame = input.substr(start, end - start);
            sio::detail::packet p;
            std::string error;
            sio::detail::packet_decoder::result r;
            if (!frame.empty() && frame[0] == '\x04')
                r = decoder.add_binary(std::make_shared<const std::string>(frame.substr(1)), p, &error);
            else
                r = decoder.add_text(frame, p, &error);
            if (r == sio::detail::packet_decoder::complete) {
                // What was decoded must encode again.
                std::string text;
                std::vector<sio::detail::buffer_ptr> attachments;
                sio::detail::write_json(text, p.data, &attachments);
                if (p.data && p.data->get_flag() == sio::message::flag_array && !p.data->get_vector().empty()) {
                    const auto &v = p.data->get_vector();
                    sio::detail::encode_packet(sio::detail::packet::type_event, p.nsp, p.id, v[0]->get_string(),
                                               std::vector<sio::message::ptr>(v.begin() + 1, v.end()));
                }
            }
            start = end + 1;
        }
    }
    if (mode == 1 || mode == 2) {
        const sio::message::ptr tree = parse_json_text(input);
        QString out;
        get_json_str(out, tree);
        // The written text is JSON that reads back to the same values (bytes that are not
        // UTF-8 come back as replacement characters).
        if (!out.contains(QChar(0xFFFD)) && out.size() < 100000 && !same(tree, parse_json_text(out.toStdString())))
            __builtin_trap();
    }
    return 0;
}
