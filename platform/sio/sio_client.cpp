/*
 * Runs Socket.IO namespaces over one Engine.IO WebSocket session, with reconnects and queued
 * sending. client and socket are thin fronts; client_impl owns an io_context and the one thread
 * that runs it, and public calls are posted there, so the connection state needs no lock. Incoming
 * frames go from the transport to onFrame, through the decoder to dispatch, and from there to
 * listeners on that network thread. An emitted event waits in its socket's queue until the
 * namespace opens, and afterwards goes through postWrite to write. Listeners, the socket table and
 * the closed flag are shared between threads under mutexes.
 */
#include "sio_client.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <set>
#include <thread>

// Has to stand before the rapidjson include, because the header reads it there.
#define RAPIDJSON_HAS_STDSTRING 1
#include <rapidjson/document.h>

#include "internal/sio_packet.h"
#include "internal/sio_transport.h"

namespace sio {

using detail::encoded_packet;
using detail::packet;

namespace {

// Keeps letters, digits and - _ . ~ and writes other bytes as % and two hex digits: "a b" becomes
// "a%20b", and a slash, 0x2F, becomes hex[2] and hex[15], "%2F". UTF-8 text is encoded byte by
// byte. The unsigned char keeps both indexes within 0 to 15.
std::string percentEncode(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

struct address
{
    // Set at the very end of parseAddress, so its early returns hand back an address that
    // requestConnect refuses.
    bool valid = false;
    bool tls = true;
    std::string host;
    std::string port;
};

address parseAddress(const std::string &uri)
{
    address a;
    std::string rest = uri;
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        std::string s = rest.substr(0, scheme);
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (s == "http" || s == "ws")
            a.tls = false;
        else if (s != "https" && s != "wss")
            return a;
        rest = rest.substr(scheme + 3);
    }
    const std::size_t end = rest.find_first_of("/?#");
    std::string hostPort = rest.substr(0, end);
    const std::size_t at = hostPort.rfind('@');
    if (at != std::string::npos)
        hostPort = hostPort.substr(at + 1);
    // An IPv6 literal contains colons itself, so the port is looked for after the bracket. In
    // "[::1]:8080" the bracket closes at index 4, which gives host "[::1]", brackets kept for the
    // URI, and port "8080" from index 6.
    if (!hostPort.empty() && hostPort[0] == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos)
            return a;
        a.host = hostPort.substr(0, close + 1);
        if (close + 1 < hostPort.size() && hostPort[close + 1] == ':')
            a.port = hostPort.substr(close + 2);
    } else {
        // Without a colon the position is npos, and substr then takes the whole text as the host.
        const std::size_t colon = hostPort.rfind(':');
        a.host = hostPort.substr(0, colon);
        if (colon != std::string::npos)
            a.port = hostPort.substr(colon + 1);
    }
    // Also covers an address that ends in a colon, such as "example.com:".
    if (a.port.empty())
        a.port = a.tls ? "443" : "80";
    a.valid = !a.host.empty() && a.port.find_first_not_of("0123456789") == std::string::npos;
    return a;
}

} // namespace

// Must be owned by a shared_ptr, since the sockets it creates get a weak pointer to it through
// weak_from_this().
class client_impl : public std::enable_shared_from_this<client_impl>
{
public:
    client_impl()
        : m_work(asio::make_work_guard(m_io))
        , m_pingTimer(m_io)
        , m_pongTimer(m_io)
        , m_reconnectTimer(m_io)
        , m_closeGuardTimer(m_io)
        , m_openTimer(m_io)
        , m_transport(detail::make_websocket_transport(m_io))
    {
        // The thread starts in the body, when the members it uses are built. The work guard keeps
        // run() from returning while there is nothing to do.
        m_thread = std::thread([this] { m_io.run(); });
    }

    ~client_impl() { shutdown(); }

    // Called by the client's destructor and again by this class's own; the second call finds the
    // thread no longer joinable and returns.
    void shutdown()
    {
        if (!m_thread.joinable())
            return;
        {
            // Listeners go first, so that closing below does not call into an owner that is being
            // destroyed.
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            m_open = nullptr;
            m_fail = nullptr;
            m_close = nullptr;
            m_reconnect = nullptr;
            m_socketOpen = nullptr;
            m_socketClose = nullptr;
        }
        // On the network thread this wait would block the very thread that has to do the closing,
        // so it is skipped there.
        if (std::this_thread::get_id() != m_thread.get_id()) {
            requestClose(true);
            std::unique_lock<std::mutex> lock(m_stateMutex);
            m_stateChanged.wait_for(lock, std::chrono::milliseconds(1500), [this] { return m_closedForGood; });
        }
        // Posted after the close request, so it runs behind doClose and ends whatever the wait
        // above did not see finished.
        asio::post(m_io, [this] {
            m_transport->abort();
            m_pingTimer.cancel();
            m_pongTimer.cancel();
            m_reconnectTimer.cancel();
            m_closeGuardTimer.cancel();
            m_openTimer.cancel();
        });
        // Without the guard run() returns as soon as no handler or wait is left, which is what the
        // join below relies on.
        m_work.reset();
        if (std::this_thread::get_id() == m_thread.get_id()) {
            m_thread.detach(); // destroyed from one of its own listeners
            return;
        }
        // The thread ends when its work is done; a connection that does not let go
        // within a second is cut off.
        std::mutex m;
        std::condition_variable cv;
        bool joined = false;
        std::thread stopper([&] {
            std::unique_lock<std::mutex> lock(m);
            if (!cv.wait_for(lock, std::chrono::milliseconds(1000), [&] { return joined; }))
                m_io.stop();
        });
        m_thread.join();
        {
            std::lock_guard<std::mutex> lock(m);
            joined = true;
        }
        cv.notify_all();
        stopper.join();
        // The network thread has ended, so nothing else uses the transport while it is destroyed.
        m_transport.reset();
    }

    // --- listeners -------------------------------------------------------------------
    template <typename F, typename... Args>
    void call(F client_impl::*member, Args &&...args)
    {
        // The listener is copied under the lock and called outside it. A listener may therefore
        // set or clear listeners itself, which would otherwise deadlock on this non-recursive
        // mutex.
        F f;
        {
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            f = this->*member;
        }
        if (f)
            f(std::forward<Args>(args)...);
    }

    std::mutex m_listenerMutex;
    client::con_listener m_open;
    client::con_listener m_fail;
    client::close_listener m_close;
    client::reconnect_listener m_reconnect;
    client::socket_listener m_socketOpen;
    client::socket_listener m_socketClose;

    std::atomic<int> m_reconnectAttempts{INT_MAX};
    std::atomic<unsigned> m_reconnectDelay{5000};
    std::atomic<unsigned> m_reconnectDelayMax{25000};
    // A copy of the open state for other threads, as m_state belongs to the network thread. It
    // stays true during st_closing, until finishClosed clears it.
    std::atomic<bool> m_opened{false};

    // --- calls from any thread -----------------------------------------------------
    void requestConnect(const std::string &uri, const std::map<std::string, std::string> &query)
    {
        const address a = parseAddress(uri);
        std::string target = (a.tls ? "wss://" : "ws://") + a.host + ":" + a.port + "/socket.io/";
        // Kept apart from the target, which is written to the log; the query values are not.
        std::string q = "?EIO=4&transport=websocket";
        for (const auto &kv : query)
            q += "&" + percentEncode(kv.first) + "=" + percentEncode(kv.second);
        asio::post(m_io, [this, a, target, q] {
            // A connect during a running attempt or an open session is ignored. During a reconnect
            // wait it goes on: the wait is cancelled and a new attempt starts at once with the
            // count at zero.
            if (m_state == st_connecting || m_state == st_open)
                return;
            m_reconnectTimer.cancel();
            {
                std::lock_guard<std::mutex> lock(m_stateMutex);
                m_closedForGood = false;
            }
            m_address = a;
            m_target = target;
            m_query = q;
            m_attemptsMade = 0;
            m_openedSinceConnect = false;
            if (!a.valid) {
                detail::log(log_level::error, "not a usable server address: " + target);
                // The state is settled before the fail listener runs; false means that the close
                // listener is not called.
                finishClosed(false);
                call(&client_impl::m_fail);
                return;
            }
            startAttempt();
        });
    }

    void requestClose(bool silent)
    {
        asio::post(m_io, [this, silent] { doClose(silent); });
    }

    // One socket per normalized namespace: a second call returns the same object. The posted
    // connectNamespace does nothing without an open session; in that case onEngineOpen connects
    // the namespace later.
    socket::ptr getSocket(const std::string &name)
    {
        const std::string nsp = detail::normalize_nsp(name);
        std::lock_guard<std::mutex> lock(m_socketMutex);
        auto it = m_sockets.find(nsp);
        if (it != m_sockets.end())
            return it->second;
        auto s = std::make_shared<socket>(weak_from_this(), nsp);
        m_sockets[nsp] = s;
        if (nsp != "/")
            asio::post(m_io, [this, nsp] { connectNamespace(nsp); });
        return s;
    }

    // A packet of an open namespace, from any thread: written on the network thread.
    void postWrite(const std::shared_ptr<socket> &s, socket::queued &&p)
    {
        // Held by a shared_ptr so that the handler can be copied without copying the packet, and
        // the packet can still be moved into requeue if writing fails.
        auto payload = std::make_shared<socket::queued>(std::move(p));
        std::weak_ptr<socket> ws = s;
        asio::post(m_io, [this, ws, payload] {
            auto s = ws.lock();
            if (!s)
                return;
            if (!write(*payload))
                requeue(*s, std::move(*payload));
        });
    }

    void postLeave(const std::string &nsp)
    {
        // The server is told only if a session is open. The names are removed in either case, so a
        // later client::socket() call creates a new socket.
        asio::post(m_io, [this, nsp] {
            if (m_state == st_open && nsp != "/")
                writeRaw(detail::encode_control(packet::type_disconnect, nsp).text);
            std::lock_guard<std::mutex> lock(m_socketMutex);
            m_sockets.erase(nsp);
            m_connectSent.erase(nsp);
        });
    }

    std::string sessionId()
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_sid;
    }

    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    // Starts as true, so sync_close on a client that never connected returns at once.
    bool m_closedForGood = true;
    std::string m_sid;

private:
    // Changed on the network thread only. st_waiting is the pause before a reconnect, st_closing
    // the time between our close request and the transport's answer.
    enum state { st_closed, st_connecting, st_open, st_closing, st_waiting };

    // --- network thread ---------------------------------------------------------------
    void startAttempt()
    {
        // The state has to be set before connect(), which may report a failure before it returns;
        // onTransportFail ignores failures in other states.
        m_state = st_connecting;
        m_decoder.reset();
        detail::log(log_level::debug, "connecting to " + m_target);
        detail::transport_handlers h;
        h.on_open = [this] {
            // The Engine.IO open packet follows; a server that never sends it fails
            // the attempt.
            m_openTimer.expires_after(std::chrono::milliseconds(10000));
            m_openTimer.async_wait([this](const asio::error_code &ec) {
                // A wait that has already expired can no longer be cancelled and arrives without
                // an error, so the state is tested too. abort() reports nothing, hence the direct
                // call to onTransportFail.
                if (!ec && m_state == st_connecting) {
                    m_transport->abort();
                    onTransportFail("no Engine.IO open packet");
                }
            });
        };
        h.on_fail = [this](const std::string &why) { onTransportFail(why); };
        h.on_close = [this](bool byUs, const std::string &why) { onTransportClose(byUs, why); };
        h.on_message = [this](const std::string &payload, bool binary) { onFrame(payload, binary); };
        m_transport->connect(m_target + m_query, m_address.host, m_address.tls, h);
    }

    void onTransportFail(const std::string &why)
    {
        if (m_state == st_closing) {
            finishClosed(true);
            return;
        }
        if (m_state != st_connecting)
            return;
        detail::log(log_level::warning, "connection to " + m_target + " failed: " + why);
        m_state = st_closed;
        // The first failed attempt after connect() is reported at once, later ones only when the
        // attempts run out. Passing !first on prevents a second report: with a limit of 0, the
        // first failure calls the fail listener here and scheduleReconnect then just closes.
        const bool first = !m_openedSinceConnect && m_attemptsMade == 0;
        if (first)
            call(&client_impl::m_fail);
        scheduleReconnect(!first);
    }

    // A WebSocket that closes before the Engine.IO open packet came counts as a failed attempt,
    // not as a lost connection.
    void onTransportClose(bool byUs, const std::string &why)
    {
        if (byUs || m_state == st_closing) {
            finishClosed(true);
            return;
        }
        if (m_state == st_open)
            handleDrop(why);
        else if (m_state == st_connecting)
            onTransportFail(why);
    }

    void onFrame(const std::string &payload, bool binary)
    {
        if (binary) {
            if (payload.empty() || payload[0] != 4)
                return;
            packet p;
            std::string error;
            const auto r = m_decoder.add_binary(std::make_shared<const std::string>(payload.substr(1)), p, &error);
            if (r == detail::packet_decoder::complete)
                dispatch(p);
            else if (r == detail::packet_decoder::invalid)
                detail::log(log_level::warning, "dropped a packet: " + error);
            return;
        }
        if (payload.empty())
            return;
        // The first character is the Engine.IO packet type: 0 open, 1 close, 2 ping, 3 pong, 4
        // message. The rest is passed on, so of "42[...]" the decoder sees "2[...]".
        switch (payload[0]) {
        case '0':
            onEngineOpen(payload.substr(1));
            break;
        case '1':
            if (m_state == st_open)
                handleDrop("the server closed the session");
            break;
        case '2':
            // The answer repeats the ping's data: "2probe" is answered with "3probe". The false
            // keeps writeRaw from adding the message type.
            writeRaw("3" + payload.substr(1), false);
            break;
        case '3':
            m_pongTimer.cancel();
            break;
        case '4': {
            // Messages that arrive while the session is being closed are ignored, so listeners get
            // no events from them.
            if (m_state != st_open)
                break;
            packet p;
            std::string error;
            const auto r = m_decoder.add_text(payload.substr(1), p, &error);
            if (r == detail::packet_decoder::complete)
                dispatch(p);
            else if (r == detail::packet_decoder::invalid)
                detail::log(log_level::warning, "dropped a packet: " + error);
            break;
        }
        default:
            break;
        }
    }

    void onEngineOpen(const std::string &json)
    {
        // A repeated open packet on a running session is ignored.
        if (m_state != st_connecting)
            return;
        m_openTimer.cancel();
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        // Used when the JSON cannot be parsed or lacks the field; the session is opened all the
        // same.
        int interval = 25000;
        int timeout = 5000;
        std::string sid;
        if (!doc.HasParseError() && doc.IsObject()) {
            if (doc.HasMember("pingInterval") && doc["pingInterval"].IsInt())
                interval = doc["pingInterval"].GetInt();
            if (doc.HasMember("pingTimeout") && doc["pingTimeout"].IsInt())
                timeout = doc["pingTimeout"].GetInt();
            if (doc.HasMember("sid") && doc["sid"].IsString())
                sid = doc["sid"].GetString();
        }
        // The lower limit keeps a zero or negative value from re-arming the timer without a pause.
        m_pingInterval = std::max(interval, 10);
        m_pingTimeout = std::max(timeout, 10);
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_sid = sid;
        }
        // Set before the listener call and the loop below, because connectNamespace returns unless
        // the state is st_open.
        m_state = st_open;
        m_opened = true;
        m_attemptsMade = 0;
        m_openedSinceConnect = true;
        // The server knows no namespaces in a new session, so each has to be requested again.
        m_connectSent.clear();
        detail::log(log_level::debug, "connected, ping interval " + std::to_string(m_pingInterval) + " ms");
        call(&client_impl::m_open);
        schedulePing();
        // The names are copied because connectNamespace locks m_socketMutex itself, and that mutex
        // is not recursive.
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> lock(m_socketMutex);
            for (const auto &s : m_sockets)
                names.push_back(s.first);
        }
        for (const auto &n : names)
            connectNamespace(n);
    }

    void connectNamespace(const std::string &nsp)
    {
        // getSocket's posted call and the loop in onEngineOpen can both arrive here for the same
        // namespace; m_connectSent lets just one request through.
        if (m_state != st_open || nsp == "/" || m_connectSent.count(nsp))
            return;
        {
            std::lock_guard<std::mutex> lock(m_socketMutex);
            // The socket may have been closed between the posting and this call.
            if (!m_sockets.count(nsp))
                return;
        }
        m_connectSent.insert(nsp);
        writeRaw(detail::encode_control(packet::type_connect, nsp).text);
    }

    void schedulePing()
    {
        m_pingTimer.expires_after(std::chrono::milliseconds(m_pingInterval));
        m_pingTimer.async_wait([this](const asio::error_code &ec) {
            if (ec || m_state != st_open)
                return;
            writeRaw("2", false);
            m_pongTimer.expires_after(std::chrono::milliseconds(m_pingTimeout));
            m_pongTimer.async_wait([this](const asio::error_code &ec2) {
                if (!ec2 && m_state == st_open)
                    handleDrop("no answer to a ping");
            });
            schedulePing();
        });
    }

    // Returns a shared pointer, so the socket stays valid after the lock is released, even if
    // another thread closes it.
    socket::ptr findSocket(const std::string &nsp, bool create)
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        auto it = m_sockets.find(nsp);
        if (it != m_sockets.end())
            return it->second;
        if (!create)
            return nullptr;
        auto s = std::make_shared<socket>(weak_from_this(), nsp);
        m_sockets[nsp] = s;
        return s;
    }

    // Handles one decoded packet. Listeners are copied under the socket's lock and called without
    // it, so they may call emit, on or close on the same socket.
    void dispatch(packet &p)
    {
        switch (p.kind) {
        case packet::type_connect: {
            // The "/" socket is created if nobody has asked for it yet; a connect packet for
            // another unknown namespace is ignored.
            auto s = findSocket(p.nsp, p.nsp == "/");
            if (!s)
                return;
            std::deque<socket::queued> pending;
            {
                std::lock_guard<std::mutex> lock(s->m_mutex);
                if (s->m_closed)
                    return;
                // The flag and the queue change under one lock. An emit that sees m_open posts its
                // packet, and that runs after this handler, so the queued packets go out before
                // the newer ones.
                s->m_open = true;
                pending.swap(s->m_queue);
            }
            call(&client_impl::m_socketOpen, p.nsp);
            while (!pending.empty()) {
                if (!write(pending.front())) {
                    // Lost the connection meanwhile: the rest waits for the next open.
                    std::lock_guard<std::mutex> lock(s->m_mutex);
                    s->m_open = false;
                    // Moving from back to front keeps the order: with b and c left, c goes in
                    // first and b before it, both ahead of what the queue holds.
                    while (!pending.empty()) {
                        s->m_queue.push_front(std::move(pending.back()));
                        pending.pop_back();
                    }
                    break;
                }
                pending.pop_front();
            }
            break;
        }
        case packet::type_disconnect: {
            auto s = findSocket(p.nsp, false);
            if (!s)
                return;
            {
                std::lock_guard<std::mutex> lock(s->m_mutex);
                s->m_open = false;
                // Final for this object: later emits are dropped and waiting ack listeners are
                // discarded uncalled. As it leaves the map, client::socket() will create a fresh
                // one.
                s->m_closed = true;
                s->m_queue.clear();
                s->m_acks.clear();
            }
            {
                std::lock_guard<std::mutex> lock(m_socketMutex);
                m_sockets.erase(p.nsp);
                m_connectSent.erase(p.nsp);
            }
            call(&client_impl::m_socketClose, p.nsp);
            break;
        }
        case packet::type_error: {
            auto s = findSocket(p.nsp, false);
            if (!s)
                return;
            socket::error_listener l;
            {
                std::lock_guard<std::mutex> lock(s->m_mutex);
                l = s->m_errorListener;
            }
            if (l)
                l(p.data ? p.data : null_message::create());
            break;
        }
        case packet::type_event: {
            auto s = findSocket(p.nsp, false);
            if (!s)
                return;
            // Needs an array whose first item is the event name. In ["move", x] the listener gets
            // x; with the name alone it gets a null pointer.
            const auto &values = p.data->get_vector();
            const std::string name = values[0]->get_string();
            socket::event_listener_aux l;
            {
                std::lock_guard<std::mutex> lock(s->m_mutex);
                const auto it = s->m_listeners.find(name);
                if (it != s->m_listeners.end())
                    l = it->second;
            }
            message::list ack;
            if (l)
                l(name, values.size() > 1 ? values[1] : message::ptr(), p.id >= 0, ack);
            // An id of 0 or more means that the server wants an answer. It goes out as soon as the
            // listener returns, and empty if there is no listener, so a listener has to fill ack
            // before it returns.
            if (p.id >= 0) {
                const encoded_packet e = detail::encode_packet(packet::type_ack, p.nsp, p.id, std::string(), ack.get_vector());
                write(socket::queued{e.text, e.attachments});
            }
            break;
        }
        case packet::type_ack: {
            auto s = findSocket(p.nsp, false);
            if (!s)
                return;
            socket::ack_listener l;
            {
                std::lock_guard<std::mutex> lock(s->m_mutex);
                const auto it = s->m_acks.find(p.id);
                if (it != s->m_acks.end()) {
                    l = it->second;
                    // Removed before the call, so the listener runs at most once; an unknown or
                    // repeated id is ignored.
                    s->m_acks.erase(it);
                }
            }
            if (l) {
                message::list args;
                for (const auto &v : p.data->get_vector())
                    args.push(v ? v : null_message::create());
                l(args);
            }
            break;
        }
        default:
            break;
        }
    }

    // Common path for a lost session. abort() comes first so that the transport does not report
    // the same loss again, and the flags and sockets are brought down before the close listener
    // runs, so it sees the client as closed.
    void handleDrop(const std::string &why)
    {
        detail::log(log_level::warning, "connection lost: " + why);
        m_transport->abort();
        m_pingTimer.cancel();
        m_pongTimer.cancel();
        m_decoder.reset();
        m_connectSent.clear();
        m_state = st_closed;
        m_opened = false;
        markSocketsDown();
        call(&client_impl::m_close, client::close_reason_drop);
        scheduleReconnect(true);
    }

    // Queues are kept, so packets emitted during the outage go out after the next connect. Ack
    // listeners are dropped, since their answers belonged to the lost session. The lock order,
    // table before socket, must be kept.
    void markSocketsDown()
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        for (auto &s : m_sockets) {
            std::lock_guard<std::mutex> l(s.second->m_mutex);
            s.second->m_open = false;
            s.second->m_acks.clear();
        }
    }

    void scheduleReconnect(bool reportFailure)
    {
        if (static_cast<long long>(m_attemptsMade) >= static_cast<long long>(m_reconnectAttempts.load())) {
            finishClosed(false);
            if (reportFailure)
                call(&client_impl::m_fail);
            return;
        }
        // The delay grows by half each time up to the maximum: with the defaults 5000, 7500,
        // 11250, 16875, then 25000 instead of 25312. Capping the exponent at 32 keeps the factor
        // finite however many attempts are made.
        const double factor = std::pow(1.5, static_cast<double>(std::min<unsigned>(m_attemptsMade, 32)));
        const double wanted = static_cast<double>(m_reconnectDelay.load()) * factor;
        const unsigned delay = static_cast<unsigned>(std::min(wanted, static_cast<double>(m_reconnectDelayMax.load())));
        ++m_attemptsMade;
        m_state = st_waiting;
        // The listener gets the number of the coming attempt, counted from 1, and the delay in
        // milliseconds.
        call(&client_impl::m_reconnect, m_attemptsMade, delay);
        m_reconnectTimer.expires_after(std::chrono::milliseconds(delay));
        m_reconnectTimer.async_wait([this](const asio::error_code &ec) {
            if (!ec && m_state == st_waiting)
                startAttempt();
        });
    }

    // Ends the session and its sockets. The sockets are swapped out of the table, so finishClosed
    // will not see them and they have to be marked closed here; a later connect starts with an
    // empty table.
    void doClose(bool silent)
    {
        m_notifyClose = !silent;
        std::map<std::string, socket::ptr> sockets;
        {
            std::lock_guard<std::mutex> lock(m_socketMutex);
            sockets.swap(m_sockets);
        }
        for (auto &s : sockets) {
            std::lock_guard<std::mutex> l(s.second->m_mutex);
            s.second->m_open = false;
            s.second->m_closed = true;
            s.second->m_queue.clear();
            s.second->m_acks.clear();
        }
        m_reconnectTimer.cancel();
        switch (m_state) {
        case st_open:
            for (const auto &s : sockets)
                if (s.first != "/")
                    writeRaw(detail::encode_control(packet::type_disconnect, s.first).text);
            writeRaw(detail::encode_control(packet::type_disconnect, "/").text);
            // Must come before m_transport->close(), which may call on_close before it returns;
            // onTransportClose then finds the right state.
            m_state = st_closing;
            m_pingTimer.cancel();
            m_pongTimer.cancel();
            m_transport->close();
            // Covers a server that does not answer the close within a second. If the close has
            // finished by then, the state no longer matches and the wait does nothing.
            m_closeGuardTimer.expires_after(std::chrono::milliseconds(1000));
            m_closeGuardTimer.async_wait([this](const asio::error_code &ec) {
                if (!ec && m_state == st_closing) {
                    m_transport->abort();
                    finishClosed(true);
                }
            });
            break;
        case st_connecting:
            m_transport->abort();
            finishClosed(true);
            break;
        case st_waiting:
            finishClosed(true);
            break;
        default:
            // The close listener is not called here, but finishClosed still runs to wake a waiting
            // sync_close.
            finishClosed(false);
            break;
        }
    }

    // Common end of the paths that give up the connection for good. report asks for the close
    // listener, which a silent close suppresses through m_notifyClose; that flag is set back at
    // the end for the next session.
    void finishClosed(bool report)
    {
        m_openTimer.cancel();
        m_pingTimer.cancel();
        m_pongTimer.cancel();
        m_reconnectTimer.cancel();
        m_closeGuardTimer.cancel();
        m_connectSent.clear();
        const bool wasClosing = m_state == st_closing || report;
        m_state = st_closed;
        m_opened = false;
        markSocketsDown();
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            // Set and signalled before the close listener is called, so sync_close may return
            // while that listener is still to run.
            m_closedForGood = true;
        }
        m_stateChanged.notify_all();
        if (wasClosing && report && m_notifyClose)
            call(&client_impl::m_close, client::close_reason_normal);
        m_notifyClose = true;
    }

    void requeue(socket &s, socket::queued &&p)
    {
        std::lock_guard<std::mutex> lock(s.m_mutex);
        if (s.m_closed)
            return;
        // Makes later emits queue up behind this packet instead of being posted ahead of it.
        s.m_open = false;
        s.m_queue.push_back(std::move(p));
    }

    // By default the Engine.IO message type is put in front, so "2[...]" goes out as "42[...]".
    bool writeRaw(const std::string &text, bool message = true)
    {
        if (!m_transport->is_open())
            return false;
        return m_transport->send(message ? "4" + text : text, false);
    }

    bool write(const socket::queued &p)
    {
        if (m_state != st_open || !m_transport->is_open())
            return false;
        if (!writeRaw(p.text))
            return false;
        // Attachments follow their text frame in order, because the receiver assigns them by
        // position. Writing happens on the network thread alone, so no other packet gets in
        // between.
        for (const auto &b : p.attachments) {
            std::string frame(1, '\x04');
            frame += *b;
            if (!m_transport->send(frame, true))
                return false;
        }
        return true;
    }

    // Declared first and therefore destroyed last, after the timers and the transport that refer
    // to it.
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    asio::steady_timer m_pingTimer;
    asio::steady_timer m_pongTimer;
    asio::steady_timer m_reconnectTimer;
    asio::steady_timer m_closeGuardTimer;
    asio::steady_timer m_openTimer;
    std::unique_ptr<detail::transport> m_transport;
    std::thread m_thread;

    state m_state = st_closed;
    bool m_openedSinceConnect = false;
    bool m_notifyClose = true;
    // Reconnects scheduled since the last connect() or the last opened session, whichever is
    // later.
    unsigned m_attemptsMade = 0;
    int m_pingInterval = 25000;
    int m_pingTimeout = 5000;
    address m_address;
    std::string m_target;
    std::string m_query;
    detail::packet_decoder m_decoder;
    std::set<std::string> m_connectSent;

    std::mutex m_socketMutex;
    std::map<std::string, socket::ptr> m_sockets;
};

// --- socket ----------------------------------------------------------------------------

socket::socket(const std::weak_ptr<client_impl> &client, const std::string &nsp)
    : m_client(client)
    , m_nsp(nsp)
{
}

socket::~socket() = default;

void socket::on(const std::string &event_name, const event_listener_aux &listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One listener per event name: a second call replaces the first.
    m_listeners[event_name] = listener;
}

void socket::off(const std::string &event_name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(event_name);
}

void socket::off_all()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.clear();
}

void socket::on_error(const error_listener &listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorListener = listener;
}

void socket::off_error()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorListener = nullptr;
}

// False from a lost connection until the server's connect packet for this namespace arrives again.
bool socket::opened() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void socket::emit(const std::string &name, const message::list &msglist, const ack_listener &ack)
{
    // -1 tells the encoder's side that no answer is wanted; ids for ack listeners start at 0 or
    // above.
    int id = -1;
    if (ack) {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextAckId++;
        if (m_nextAckId < 0)
            m_nextAckId = 0;
        // Registered before the packet is sent, so the answer cannot arrive ahead of its listener.
        m_acks[id] = ack;
    }
    encoded_packet e = detail::encode_packet(packet::type_event, m_nsp, id, name, msglist.get_vector());
    send_or_queue(queued{std::move(e.text), std::move(e.attachments)});
}

// Drops the packet if the socket is closed or the client is gone, queues it while the namespace is
// not open, and otherwise hands it to the network thread. The shared pointer c keeps the client
// alive during the call.
void socket::send_or_queue(queued &&p)
{
    std::shared_ptr<client_impl> c = m_client.lock();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_closed || !c)
        return;
    if (!m_open) {
        m_queue.push_back(std::move(p));
        return;
    }
    lock.unlock();
    c->postWrite(shared_from_this(), std::move(p));
}

// Takes effect for the caller at once, while telling the server is left to the network thread.
// Later calls return early. The socket close listener is not called on this path.
void socket::close()
{
    std::shared_ptr<client_impl> c = m_client.lock();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_open = false;
        m_queue.clear();
        m_acks.clear();
    }
    if (c)
        c->postLeave(m_nsp);
}

// --- client ----------------------------------------------------------------------------

client::client()
    : m_impl(std::make_shared<client_impl>())
{
}

client::~client()
{
    // Called explicitly because a socket in the middle of send_or_queue may hold the
    // implementation for a moment, in which case releasing m_impl alone would not end the thread
    // here.
    m_impl->shutdown();
}

// Uses the same mutex under which call() copies a listener, so the network thread never reads one
// half written.
#define SIO_SET_LISTENER(member, value)                          \
    do {                                                         \
        std::lock_guard<std::mutex> lock(m_impl->m_listenerMutex); \
        m_impl->member = value;                                  \
    } while (0)

void client::set_open_listener(const con_listener &l) { SIO_SET_LISTENER(m_open, l); }
void client::set_fail_listener(const con_listener &l) { SIO_SET_LISTENER(m_fail, l); }
void client::set_close_listener(const close_listener &l) { SIO_SET_LISTENER(m_close, l); }
void client::set_reconnect_listener(const reconnect_listener &l) { SIO_SET_LISTENER(m_reconnect, l); }
void client::set_socket_open_listener(const socket_listener &l) { SIO_SET_LISTENER(m_socketOpen, l); }
void client::set_socket_close_listener(const socket_listener &l) { SIO_SET_LISTENER(m_socketClose, l); }

// A listener that call() has already copied may still run after this returns.
void client::clear_con_listeners()
{
    std::lock_guard<std::mutex> lock(m_impl->m_listenerMutex);
    m_impl->m_open = nullptr;
    m_impl->m_fail = nullptr;
    m_impl->m_close = nullptr;
    m_impl->m_reconnect = nullptr;
}

void client::clear_socket_listeners()
{
    std::lock_guard<std::mutex> lock(m_impl->m_listenerMutex);
    m_impl->m_socketOpen = nullptr;
    m_impl->m_socketClose = nullptr;
}

// 0, also used for negative values, means no reconnects: the first failure or drop ends in the
// closed state.
void client::set_reconnect_attempts(int attempts) { m_impl->m_reconnectAttempts = std::max(attempts, 0); }
void client::set_reconnect_delay(unsigned millis) { m_impl->m_reconnectDelay = millis; }
void client::set_reconnect_delay_max(unsigned millis) { m_impl->m_reconnectDelayMax = millis; }

void client::connect(const std::string &uri) { m_impl->requestConnect(uri, {}); }

void client::connect(const std::string &uri, const std::map<std::string, std::string> &query)
{
    m_impl->requestConnect(uri, query);
}

socket::ptr client::socket(const std::string &nsp) { return m_impl->getSocket(nsp); }

// Returns before the connection is closed; the close listener follows with close_reason_normal if
// there was one to close.
void client::close() { m_impl->requestClose(false); }

// Waits until the network thread has closed, at most 3 seconds, which leaves room for the one
// second guard in doClose. Not for use inside a listener: it would block the thread that has to do
// the closing and run into the timeout.
void client::sync_close()
{
    m_impl->requestClose(false);
    std::unique_lock<std::mutex> lock(m_impl->m_stateMutex);
    m_impl->m_stateChanged.wait_for(lock, std::chrono::milliseconds(3000), [this] { return m_impl->m_closedForGood; });
}

bool client::opened() const { return m_impl->m_opened; }

// Empty before the first session; after a drop or close it still gives the last id, until the next
// open packet replaces it.
std::string client::get_sessionid() const { return m_impl->sessionId(); }

} // namespace sio
