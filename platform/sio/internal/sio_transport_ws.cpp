// The WebSocket transport over websocketpp: the TLS and the plain client live here
// and only here (instantiating them is slow to compile).
#define ASIO_STANDALONE
#include "sio_transport.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include "sio_log.h"
#include "sio_rng.h"

namespace sio {
namespace detail {

transport::~transport() = default;

namespace {

// The stock client configurations with the masking keys drawn from OpenSSL.
struct tls_config : websocketpp::config::asio_tls_client
{
    // websocketpp takes its masking key generator from the configuration's rng_type, so
    // redeclaring the name here hides the stock one inherited from the base.
    typedef masking_key_generator<uint32_t, concurrency_type> rng_type;
};
struct plain_config : websocketpp::config::asio_client
{
    typedef masking_key_generator<uint32_t, concurrency_type> rng_type;
};

typedef websocketpp::client<tls_config> tls_client;
typedef websocketpp::client<plain_config> plain_client;

// Why the peer's certificate was refused, filled during the handshake.
struct verify_state
{
    // Stays empty unless the verify callback refuses a certificate; the fail handler uses that to
    // tell a TLS refusal from other failures.
    std::string reason;
};

// Wraps one client so that both kinds get the same set-up while websocket_transport is being
// constructed, before a connection can be made.
template <typename Client>
class endpoint_holder
{
public:
    explicit endpoint_holder(asio::io_context &io)
    {
        // Neither access nor error lines: the handshake address carries the token.
        m_client.clear_access_channels(websocketpp::log::alevel::all);
        m_client.clear_error_channels(websocketpp::log::elevel::all);
        // The client runs on the caller's io_context and has no thread of its own, so its handlers
        // run on whichever thread runs that loop.
        m_client.init_asio(&io);
    }
    Client m_client;
};

// Holds at most one live connection, in the slot that matches its kind. Handlers capture the value
// of m_generation at their creation and do nothing once it has moved on, so late events of an old
// connection cannot reach the new one.
class websocket_transport : public transport
{
public:
    explicit websocket_transport(asio::io_context &io)
        : m_tls(io)
        , m_plain(io)
    {
        // websocketpp calls this while it creates a TLS connection, inside get_connection().
        // makeContext() reads m_host and m_verify, so connect() has to set both before it calls
        // start().
        m_tls.m_client.set_tls_init_handler([this](websocketpp::connection_hdl) { return makeContext(); });
    }

    ~websocket_transport() override { abort(); }

    void connect(const std::string &uri, const std::string &host, bool tls, const transport_handlers &handlers) override
    {
        // Has to come first: abort() ends the previous connection silently and also blanks
        // m_handlers, which is filled again right below.
        abort();
        m_handlers = handlers;
        m_host = host;
        m_isTls = tls;
        m_open = false;
        m_closing = false;
        // A new object for this attempt, so a refusal noted for an earlier connection cannot be
        // reported for this one. The old context keeps its own reference.
        m_verify = std::make_shared<verify_state>();
        ++m_generation;
        if (tls)
            start(m_tls.m_client, uri, m_tlsConnection);
        else
            start(m_plain.m_client, uri, m_plainConnection);
    }

    // True means that websocketpp accepted the message for sending, not that the peer has it.
    // While m_open is true the slot chosen by m_isTls is set, because abort() and dropConnection()
    // clear both together.
    bool send(const std::string &payload, bool binary) override
    {
        if (!m_open)
            return false;
        websocketpp::lib::error_code ec;
        const auto op = binary ? websocketpp::frame::opcode::binary : websocketpp::frame::opcode::text;
        if (m_isTls)
            ec = m_tlsConnection->send(payload, op);
        else
            ec = m_plainConnection->send(payload, op);
        return !ec;
    }

    // Starts the closing handshake; the result normally comes later through the close handler,
    // with byUs true because of m_closing. When websocketpp refuses, as it does before the
    // connection is open, on_close is called from within this method, so the caller must have its
    // own state ready beforehand.
    void close() override
    {
        if (!m_tlsConnection && !m_plainConnection)
            return;
        m_closing = true;
        websocketpp::lib::error_code ec;
        if (m_isTls && m_tlsConnection)
            m_tlsConnection->close(websocketpp::close::status::normal, "", ec);
        else if (m_plainConnection)
            m_plainConnection->close(websocketpp::close::status::normal, "", ec);
        if (ec) {
            // Not open yet (or already gone): end the attempt here.
            const auto handlers = m_handlers;
            abort();
            if (handlers.on_close)
                handlers.on_close(true, ec.message());
        }
    }

    // Ends the connection without calling a handler, so a caller that needs a report must make it
    // itself. The generation moves first, which silences whatever terminate() still sets off.
    void abort() override
    {
        ++m_generation;
        m_open = false;
        websocketpp::lib::error_code ec;
        if (m_tlsConnection) {
            // The local copy keeps the connection alive until terminate() has returned, although
            // the slot is already empty.
            auto c = m_tlsConnection;
            m_tlsConnection.reset();
            clearHandlers(c);
            if (c->get_state() != websocketpp::session::state::closed)
                c->terminate(ec);
        }
        if (m_plainConnection) {
            auto c = m_plainConnection;
            m_plainConnection.reset();
            clearHandlers(c);
            if (c->get_state() != websocketpp::session::state::closed)
                c->terminate(ec);
        }
        m_handlers = transport_handlers();
    }

    bool is_open() const override { return m_open; }

private:
    // The handlers capture a bare this, and asio may keep the connection alive longer than the
    // transport, so they are taken off before it is let go.
    template <typename Con>
    static void clearHandlers(const Con &c)
    {
        c->set_open_handler(nullptr);
        c->set_fail_handler(nullptr);
        c->set_close_handler(nullptr);
        c->set_message_handler(nullptr);
    }

    std::shared_ptr<asio::ssl::context> makeContext()
    {
        auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
        asio::error_code ec;
        ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
                             | asio::ssl::context::no_sslv3 | asio::ssl::context::single_dh_use,
                         ec);
        ctx->set_verify_mode(asio::ssl::verify_peer, ec);
        // A failure here is only logged. Peer checking stays on, so a chain without a known issuer
        // is still refused in the handshake.
        ctx->set_default_verify_paths(ec);
        if (ec)
            log(log_level::warning, "TLS: cannot load the default trust store: " + ec.message());
        // Copies for the callback, which lives in the context and therefore must not depend on the
        // transport.
        const std::string host = m_host;
        const std::shared_ptr<verify_state> state = m_verify;
        ctx->set_verify_callback([host, state](bool preverified, asio::ssl::verify_context &vctx) {
            X509_STORE_CTX *store = vctx.native_handle();
            const int depth = X509_STORE_CTX_get_error_depth(store);
            // host_name_verification passes a failed preverification on, accepts certificates
            // above the leaf as they are, and compares the name at depth 0.
            const bool ok = asio::ssl::host_name_verification(host)(preverified, vctx);
            // Keeps the first refusal, which is the cause; later ones would overwrite it with a
            // consequence.
            if (!ok && state->reason.empty()) {
                const int err = X509_STORE_CTX_get_error(store);
                std::string subject;
                if (X509 *cert = X509_STORE_CTX_get_current_cert(store)) {
                    char buf[256] = {0};
                    X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf - 1);
                    subject = buf;
                }
                // If OpenSSL itself found no error, the refusal can only come from the name
                // comparison, for which it has no error text.
                if (!preverified || err != X509_V_OK)
                    state->reason = std::string(X509_verify_cert_error_string(err));
                else
                    state->reason = "certificate does not match the host name " + host;
                state->reason += " (depth " + std::to_string(depth) + ", subject " + subject + ")";
            }
            return ok;
        }, ec);
        return ctx;
    }

    // Creates the connection, attaches the handlers and starts connecting. A URI that websocketpp
    // cannot use is reported through on_fail before this returns, with the slot still empty.
    template <typename Client, typename Con>
    void start(Client &client, const std::string &uri, Con &slot)
    {
        websocketpp::lib::error_code ec;
        auto con = client.get_connection(uri, ec);
        if (ec) {
            const auto handlers = m_handlers;
            if (handlers.on_fail)
                handlers.on_fail("bad address: " + ec.message());
            return;
        }
        slot = con;
        const unsigned generation = m_generation;
        con->set_open_handler([this, generation](websocketpp::connection_hdl) {
            if (generation != m_generation)
                return;
            m_open = true;
            if (m_handlers.on_open)
                m_handlers.on_open();
        });
        con->set_fail_handler([this, generation, &client](websocketpp::connection_hdl hdl) {
            if (generation != m_generation)
                return;
            websocketpp::lib::error_code lookup;
            auto con = client.get_con_from_hdl(hdl, lookup);
            std::string why = con ? con->get_ec().message() : std::string("connection failed");
            // The reason from the verify callback replaces the general error text, which would not
            // say what was wrong with the certificate.
            if (m_verify && !m_verify->reason.empty())
                why = "TLS certificate verification failed: " + m_verify->reason;
            // Copy, drop, then call: on_fail may start a new connection, and dropping after the
            // call would discard that one.
            const auto handlers = m_handlers;
            dropConnection();
            if (handlers.on_fail)
                handlers.on_fail(why);
        });
        con->set_close_handler([this, generation, &client](websocketpp::connection_hdl hdl) {
            if (generation != m_generation)
                return;
            const bool byUs = m_closing;
            websocketpp::lib::error_code lookup;
            auto con = client.get_con_from_hdl(hdl, lookup);
            std::string why = "closed";
            if (con) {
                // A server that closes with code 1000 gives "close code 1000"; an error on the
                // connection is appended after a comma.
                why = "close code " + std::to_string(con->get_remote_close_code());
                if (con->get_ec())
                    why += ", " + con->get_ec().message();
            }
            const auto handlers = m_handlers;
            dropConnection();
            if (handlers.on_close)
                handlers.on_close(byUs, why);
        });
        con->set_message_handler([this, generation](websocketpp::connection_hdl, typename Client::message_ptr msg) {
            if (generation != m_generation)
                return;
            if (m_handlers.on_message)
                m_handlers.on_message(msg->get_payload(), msg->get_opcode() == websocketpp::frame::opcode::binary);
        });
        client.connect(con);
    }

    // Forgets the finished connection (its handlers stay until it is destroyed).
    void dropConnection()
    {
        // Runs inside one of the connection's own handlers, so unlike abort() it does not replace
        // them, which would destroy the function being executed. The new generation silences them
        // instead.
        ++m_generation;
        m_open = false;
        m_tlsConnection.reset();
        m_plainConnection.reset();
    }

    endpoint_holder<tls_client> m_tls;
    endpoint_holder<plain_client> m_plain;
    tls_client::connection_ptr m_tlsConnection;
    plain_client::connection_ptr m_plainConnection;
    transport_handlers m_handlers;
    std::shared_ptr<verify_state> m_verify;
    std::string m_host;
    bool m_isTls = true;
    bool m_open = false;
    bool m_closing = false;
    // Compared for equality only, so wrapping past the maximum does no harm.
    unsigned m_generation = 0;
};

} // namespace

std::unique_ptr<transport> make_websocket_transport(asio::io_context &io)
{
    // The clients keep a pointer to io, so io must outlive the returned transport.
    return std::make_unique<websocket_transport>(io);
}

} // namespace detail
} // namespace sio
