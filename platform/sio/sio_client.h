#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "sio_export.h"
#include "sio_log.h"
#include "sio_message.h"
#include "sio_socket.h"

namespace sio {

class client_impl;

// A socket.io 2.x client (Engine.IO 3 framing over a WebSocket, ws or wss). One
// network thread per client runs every listener and handler; the calls below may be
// made from any thread.
class SIO_EXPORT client
{
public:
    enum close_reason {
        close_reason_normal,
        close_reason_drop,
    };

    typedef std::function<void()> con_listener;
    typedef std::function<void(const close_reason &reason)> close_listener;
    typedef std::function<void(unsigned attempt, unsigned delay)> reconnect_listener;
    typedef std::function<void(const std::string &nsp)> socket_listener;

    client();
    ~client();

    void set_open_listener(const con_listener &l);
    void set_fail_listener(const con_listener &l);
    void set_close_listener(const close_listener &l);
    // Called when a reconnection attempt is scheduled, with its number and delay.
    void set_reconnect_listener(const reconnect_listener &l);
    void set_socket_open_listener(const socket_listener &l);
    void set_socket_close_listener(const socket_listener &l);
    void clear_con_listeners();
    void clear_socket_listeners();

    // Reconnection: attempts after a drop or a failed attempt (default unlimited),
    // the first delay (default 5000 ms), growing by 1.5 per attempt already made
    // up to the maximum (default 25000 ms). The attempt count restarts after every
    // successful open.
    void set_reconnect_attempts(int attempts);
    void set_reconnect_delay(unsigned millis);
    void set_reconnect_delay_max(unsigned millis);

    // Connects to the host and port of the address (http, https, ws or wss; the
    // path is ignored: the handshake goes to /socket.io/) with the query pairs.
    void connect(const std::string &uri);
    void connect(const std::string &uri, const std::map<std::string, std::string> &query);

    // The socket of a namespace ("" and "/" are the default one), made on first use.
    ::sio::socket::ptr socket(const std::string &nsp = std::string());

    // Leaves every namespace, closes the connection and stops reconnecting.
    void close();
    // Like close(), and waits until the connection is closed.
    void sync_close();

    bool opened() const;
    std::string get_sessionid() const;

private:
    std::shared_ptr<client_impl> m_impl;
};

} // namespace sio
