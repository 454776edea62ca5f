#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sio_message.h"

namespace sio {
namespace detail {

typedef std::shared_ptr<const std::string> buffer_ptr;

// One socket.io 2.x packet.
struct packet
{
    enum type {
        type_connect = 0,
        type_disconnect = 1,
        type_event = 2,
        type_ack = 3,
        type_error = 4,
        type_binary_event = 5,
        type_binary_ack = 6,
    };

    type kind = type_event;
    std::string nsp = "/";
    int id = -1;           // -1: no acknowledgement id
    message::ptr data;     // the decoded JSON value (an array for events and acks)
};

// An encoded packet: the text frame (without the Engine.IO type) and the binary
// attachments that follow it.
struct encoded_packet
{
    std::string text;
    std::vector<buffer_ptr> attachments;
};

// Builds the packet of an event (or an acknowledgement, with kind type_ack) whose data
// array holds the name (when not empty) and the values; byte buffers become
// attachments.
encoded_packet encode_packet(packet::type kind, const std::string &nsp, int id,
                             const std::string &name, const std::vector<message::ptr> &values);
encoded_packet encode_control(packet::type kind, const std::string &nsp);

// Writes a message tree as compact JSON; byte buffers become placeholders counted by
// *attachments (written as strings when attachments is null). Absent trees are null.
void write_json(std::string &out, const message::ptr &m, std::vector<buffer_ptr> *attachments);

// Decodes socket.io packets frame by frame; a packet with attachments is complete
// once all of its binary frames have arrived.
class packet_decoder
{
public:
    enum result { complete, need_binary, invalid };

    // A text payload (the part after the Engine.IO message type).
    result add_text(const std::string &payload, packet &out, std::string *error = nullptr);
    // A binary attachment of the pending packet.
    result add_binary(const buffer_ptr &buffer, packet &out, std::string *error = nullptr);
    void reset();

private:
    result finish(packet &out, std::string *error);

    bool m_pending = false;
    packet m_packet;
    std::string m_json;
    std::size_t m_expected = 0;
    std::vector<buffer_ptr> m_buffers;
};

// Normalises a namespace: empty -> "/", a missing leading "/" is added.
std::string normalize_nsp(const std::string &nsp);

} // namespace detail
} // namespace sio
