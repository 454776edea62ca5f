// libFuzzer target: the socket.io packet decoder of platform/sio and the signaling
// client's JSON conversion (parse_json / get_json_str).
//
// Input: the first byte picks how the rest is fed; the rest is split at 0x1E bytes
// into frames (text packets, or binary attachments when a frame starts with 0x04).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kysignaljson.h"
#include "sio_packet.h"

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
        // The written text parses again to the same text.
        QString again;
        get_json_str(again, parse_json_text(out.toStdString()));
        if (tree && tree->get_flag() != sio::message::flag_double && again != out && !out.contains(QChar(0xFFFD))
            && out.size() < 100000)
            __builtin_trap();
    }
    return 0;
}
