#pragma once

#include <functional>
#include <memory>
#include <string>

namespace asio {
class io_context;
}

namespace sio {
namespace detail {

// What the transport reports about its current connection, on the network thread.
struct transport_handlers
{
    std::function<void()> on_open;
    std::function<void(const std::string &why)> on_fail;
    // byUs: the close was asked for with close().
    std::function<void(bool byUs, const std::string &why)> on_close;
    std::function<void(const std::string &payload, bool binary)> on_message;
};

// One WebSocket connection at a time (ws or wss), driven on the network thread.
class transport
{
public:
    virtual ~transport();

    // Starts a connection to the ws:// or wss:// address; the handlers report
    // its life. A connection already running is dropped silently first.
    virtual void connect(const std::string &uri, const std::string &host, bool tls,
                         const transport_handlers &handlers) = 0;
    virtual bool send(const std::string &payload, bool binary) = 0;
    // Closes the current connection normally; on_close(true, ...) follows.
    virtual void close() = 0;
    // Drops the current connection without reporting anything more.
    virtual void abort() = 0;
    virtual bool is_open() const = 0;
};

std::unique_ptr<transport> make_websocket_transport(asio::io_context &io);

} // namespace detail
} // namespace sio
