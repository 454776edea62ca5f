#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sio_export.h"
#include "sio_message.h"

// Qt defines emit as an empty macro; the member of that name needs it out of the way.
#ifdef emit
#pragma push_macro("emit")
#undef emit
#define SIO_QT_EMIT_PUSHED
#endif

namespace sio {

class client_impl;

// One namespace of a client. Listeners run on the client's network thread; emit may
// be called from any thread. Packets emitted while the namespace is not open wait
// in order until it opens.
class SIO_EXPORT socket : public std::enable_shared_from_this<socket>
{
public:
    typedef std::shared_ptr<socket> ptr;
    typedef std::function<void(const std::string &name, const message::ptr &message, bool need_ack,
                               message::list &ack_message)>
        event_listener_aux;
    typedef std::function<void(const message::ptr &message)> error_listener;
    typedef std::function<void(const message::list &)> ack_listener;

    ~socket();

    void on(const std::string &event_name, const event_listener_aux &listener);
    void off(const std::string &event_name);
    void off_all();
    void on_error(const error_listener &listener);
    void off_error();

    // Sends the event with its values; with an ack listener the server's
    // acknowledgement is handed to it.
    void emit(const std::string &name, const message::list &msglist = nullptr, const ack_listener &ack = nullptr);

    // Leaves the namespace; packets still waiting are dropped.
    void close();

    const std::string &get_namespace() const { return m_nsp; }
    bool opened() const;

    socket(const std::weak_ptr<client_impl> &client, const std::string &nsp);

private:
    friend class client_impl;
    struct queued
    {
        std::string text;
        std::vector<std::shared_ptr<const std::string>> attachments;
    };

    void send_or_queue(queued &&p);

    std::weak_ptr<client_impl> m_client;
    const std::string m_nsp;
    mutable std::mutex m_mutex;
    bool m_open = false;
    bool m_closed = false;
    std::deque<queued> m_queue;
    std::map<std::string, event_listener_aux> m_listeners;
    error_listener m_errorListener;
    std::map<int, ack_listener> m_acks;
    int m_nextAckId = 0;
};

} // namespace sio

#ifdef SIO_QT_EMIT_PUSHED
#pragma pop_macro("emit")
#undef SIO_QT_EMIT_PUSHED
#endif
