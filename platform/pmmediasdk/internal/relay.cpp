/*
 * Runs a loopback room server on one poll thread. Bytes read from a connection collect in its
 * input buffer until a whole frame is there; handle then updates the session and room tables and
 * queues the answers, which flush writes as far as the socket takes them. The connection and room
 * maps have no lock: while the thread runs only it touches them, and stop clears them after
 * joining it. A connection must say hello with the cookie, then log in, before it can join a room.
 */
#include "relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>

namespace pomi {

using namespace wire;

// Each byte becomes two digits, high half first, so 0x3f gives "3f" and 16 bytes give 32
// characters.
std::string randomHex(size_t bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned v = device() & 0xff;
        out.push_back(digits[v >> 4]);
        out.push_back(digits[v & 15]);
    }
    return out;
}

bool Relay::start()
{
    // Makes a repeated start begin from empty tables and closed descriptors.
    stop();
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0)
        return false;
    // The port stays 0, so the system picks a free one; getsockname below reads back which.
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The pipe comes last in the chain, so on any failure the listening socket is the one
    // descriptor to close.
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listen, 64) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0
        || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    // Port and cookie are set before the thread exists, so run sees them without a lock.
    m_cookie = randomHex(16);
    m_thread = std::thread([this] { run(); });
    return true;
}

void Relay::stop()
{
    // The byte in the pipe ends poll at once instead of after its timeout. The join must come
    // before the closing below, because run uses the same descriptors and maps.
    if (m_thread.joinable()) {
        const char c = 1;
        (void)::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (auto &entry : m_conns)
        ::close(entry.second.fd);
    m_conns.clear();
    m_rooms.clear();
    if (m_listen >= 0)
        ::close(m_listen);
    for (int &fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    m_listen = -1;
    m_port = 0;
}

void Relay::run()
{
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<int> ids;
        // Slots 0 and 1 are fixed, so the connection at ids[i] has its result in fds[i + 2].
        fds.push_back({ m_wake[0], POLLIN, 0 });
        fds.push_back({ m_listen, POLLIN, 0 });
        for (auto &entry : m_conns) {
            // A closing connection is no longer read, and POLLOUT is requested only with output
            // waiting; an idle socket is nearly always writable and would keep poll from sleeping.
            short events = entry.second.closing ? 0 : POLLIN;
            if (!entry.second.out.empty())
                events |= POLLOUT;
            fds.push_back({ entry.second.fd, events, 0 });
            ids.push_back(entry.first);
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        // Connections accepted here are not in ids and get their first read in the next round.
        if (fds[1].revents & POLLIN)
            accept();
        for (size_t i = 0; i < ids.size(); ++i) {
            auto it = m_conns.find(ids[i]);
            if (it == m_conns.end())
                continue;
            const short revents = fds[i + 2].revents;
            if (revents & POLLOUT)
                flush(it->second);
            if (revents & (POLLIN | POLLHUP | POLLERR))
                readFrom(ids[i]);
        }
        // Connections told to go away close once their last frame is written.
        std::vector<int> done;
        for (auto &entry : m_conns)
            if (entry.second.closing && entry.second.out.empty())
                done.push_back(entry.first);
        for (int id : done) {
            ::close(m_conns[id].fd);
            m_conns.erase(id);
        }
    }
}

void Relay::accept()
{
    // The listening socket does not block, so this takes the whole backlog and ends when accept4
    // has nothing more.
    for (;;) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        int one = 1;
        // Small frames go out at once instead of waiting to be merged with later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Conn conn;
        conn.fd = fd;
        // Ids count up and are not reset by stop. Unlike descriptors, which the system reuses, an
        // old id therefore does not come to mean a newer connection.
        m_conns[m_nextId++] = std::move(conn);
    }
}

// Reads until the socket has no more data, handling each whole frame as it appears. The connection
// is looked up again on every pass because handle may have erased it or marked it closing; in the
// latter case frames still buffered are ignored.
void Relay::readFrom(int id)
{
    char buffer[65536];
    for (;;) {
        auto it = m_conns.find(id);
        if (it == m_conns.end() || it->second.closing)
            return;
        const ssize_t n = ::read(it->second.fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            drop(id, true);
            return;
        }
        // EAGAIN or EINTR: poll reports the socket again if data remains.
        if (n < 0)
            return;
        it->second.in.append(buffer, size_t(n));
        std::string payload;
        for (;;) {
            auto conn = m_conns.find(id);
            if (conn == m_conns.end() || conn->second.closing)
                return;
            // Negative means the stream cannot be split into frames and ends the connection; zero
            // means the rest of a frame has yet to arrive.
            const int got = conn->second.in.next(payload);
            if (got < 0) {
                drop(id, true);
                return;
            }
            if (got == 0)
                break;
            handle(id, payload);
        }
    }
}

// Appends before writing, so frames keep their order behind output still waiting. It does not
// erase the connection even when writing fails, so references held by callers stay valid.
void Relay::send(int id, const std::string &frame)
{
    auto it = m_conns.find(id);
    if (it == m_conns.end() || it->second.fd < 0)
        return;
    it->second.out.append(frame);
    flush(it->second);
}

void Relay::flush(Conn &conn)
{
    while (!conn.out.empty()) {
        // A partial write keeps the remainder: if 60 of 100 bytes are taken, 40 stay queued and
        // run waits for POLLOUT. MSG_NOSIGNAL turns a write to a closed peer into an error instead
        // of a SIGPIPE that would end the process.
        const ssize_t n = ::send(conn.fd, conn.out.data(), conn.out.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            conn.out.clear();  // the peer is gone; its read side notices
            return;
        }
        conn.out.erase(0, size_t(n));
    }
}

void Relay::toRoom(const std::string &room, const std::string &frame, int except)
{
    auto it = m_rooms.find(room);
    if (it == m_rooms.end())
        return;
    const std::vector<int> members = it->second.members;
    for (int member : members)
        if (member != except)
            send(member, frame);
}

// Takes the connection out of its room and tells those who remain, first who left and then the new
// count. The id must be known, since the lookup would otherwise create an entry. Does nothing for
// a connection in no room.
void Relay::leaveRoom(int id, Command notice)
{
    Conn &conn = m_conns[id];
    if (conn.room.empty())
        return;
    const std::string name = conn.room;
    conn.room.clear();
    auto room = m_rooms.find(name);
    if (room == m_rooms.end())
        return;
    auto &members = room->second.members;
    members.erase(std::remove(members.begin(), members.end(), id), members.end());
    // The room's token and snapshots go with its last member; the next to join under this name
    // starts afresh.
    if (members.empty()) {
        m_rooms.erase(room);
        return;
    }
    toRoom(name, Writer(notice).user(conn.user).frame());
    toRoom(name, Writer(UserNum).integer(int64_t(members.size())).frame());
}

// Closes at once and discards unsent output, unlike the closing flag, which lets queued frames out
// first. The flag only selects the notice the room gets.
void Relay::drop(int id, bool disconnected)
{
    auto it = m_conns.find(id);
    if (it == m_conns.end())
        return;
    leaveRoom(id, disconnected ? UserDisconnect : UserOut);
    ::close(it->second.fd);
    m_conns.erase(id);
}

// Carries out one command. A known command with unreadable fields is ignored without an answer,
// while an unexpected command ends the connection. Request numbers are echoed so that the client
// can match answers to its calls. After drop the conn pointer is dangling, so those paths must
// leave at once.
void Relay::handle(int id, const std::string &payload)
{
    Reader r(payload);
    const Command command = r.command();
    Conn *conn = &m_conns[id];
    if (!conn->hello) {
        if (command != Hello || r.text() != m_cookie || !r.ok()) {
            drop(id, false);
            return;
        }
        conn->hello = true;
        send(id, Writer(HelloOk).frame());
        return;
    }
    switch (command) {
    case Login: {
        const std::string loginId = r.text();
        (void)r.text();  // token: accounts are not checked by the loopback
        if (!r.ok() || loginId.empty())
            break;
        // The same account elsewhere loses its session.
        std::vector<int> others;
        for (auto &entry : m_conns)
            if (entry.first != id && entry.second.loggedIn && entry.second.loginId == loginId)
                others.push_back(entry.first);
        for (int other : others) {
            leaveRoom(other, UserOut);
            Conn &old = m_conns[other];
            old.loggedIn = false;
            // Set before SessionOff is queued; send does not look at the flag, and run closes the
            // socket once that frame is out.
            old.closing = true;
            send(other, Writer(SessionOff).frame());
        }
        conn = &m_conns[id];
        // Logging in again on the same connection also gives up its room.
        if (!conn->room.empty())
            leaveRoom(id, UserOut);
        conn = &m_conns[id];
        conn->loggedIn = true;
        conn->loginId = loginId;
        conn->sessionId = randomHex(8);
        send(id, Writer(LoginOk).text(conn->sessionId).frame());
        break;
    }
    // Gets no answer; run closes the connection when earlier output is written.
    case Logout:
        leaveRoom(id, UserOut);
        m_conns[id].loggedIn = false;
        m_conns[id].closing = true;
        break;
    case Join: {
        const int64_t request = r.integer();
        User user = r.user();
        const std::string roomName = r.text();
        const std::string token = r.text();
        if (!r.ok())
            break;
        if (!conn->loggedIn) {
            send(id, Writer(JoinResult).integer(request).integer(0).text("not logged in").frame());
            break;
        }
        if (roomName.empty()) {
            send(id, Writer(JoinResult).integer(request).integer(0).text("no room id").frame());
            break;
        }
        // A different token is refused unless the caller is the room's sole member.
        auto existing = m_rooms.find(roomName);
        if (existing != m_rooms.end() && existing->second.token != token
            && !(existing->second.members.size() == 1 && existing->second.members[0] == id)) {
            send(id, Writer(JoinResult).integer(request).integer(0).text("room token mismatch").frame());
            break;
        }
        // Done after all checks, so a refused join leaves the caller in its present room.
        if (!conn->room.empty() && conn->room != roomName)
            leaveRoom(id, UserOut);
        conn = &m_conns[id];
        // Creates the room if needed; the first to arrive sets its token.
        Room &room = m_rooms[roomName];
        if (room.members.empty())
            room.token = token;
        const User old = conn->user;
        const bool member = conn->room == roomName;
        conn->user = user;
        conn->room = roomName;
        // Joining the same room again only updates the user's details; the others see a change,
        // not an arrival.
        if (member) {
            toRoom(roomName, Writer(UserChanged).user(old).user(user).frame(), id);
        } else {
            // Another session of the same user in this room is replaced.
            int replaced = -1;
            for (int other : room.members)
                if (m_conns[other].user.userId() == user.userId())
                    replaced = other;
            if (replaced >= 0) {
                const User before = m_conns[replaced].user;
                // The replaced connection stays open and logged in but is in no room. The newcomer
                // takes its slot: with members 3 and 5, connection 7 joining as the user of 5
                // gives 3 and 7. The count is unchanged, so the others get no UserNum.
                m_conns[replaced].room.clear();
                std::replace(room.members.begin(), room.members.end(), replaced, id);
                toRoom(roomName, Writer(UserChanged).user(before).user(user).frame(), id);
            } else {
                room.members.push_back(id);
                toRoom(roomName, Writer(UserIn).user(user).frame(), id);
                toRoom(roomName, Writer(UserNum).integer(int64_t(room.members.size())).frame(), id);
            }
        }
        // The joiner gets the result first, then every member including itself, the count, and
        // finally the snapshots as a number followed by key and message pairs.
        send(id, Writer(JoinResult).integer(request).integer(1).text(std::string()).frame());
        for (int other : room.members)
            send(id, Writer(UserIn).user(m_conns[other].user).frame());
        send(id, Writer(UserNum).integer(int64_t(room.members.size())).frame());
        Writer snapshot(Snapshot);
        snapshot.integer(int64_t(room.snapshots.size()));
        for (const auto &entry : room.snapshots)
            snapshot.text(entry.first).rpc(entry.second);
        send(id, snapshot.frame());
        break;
    }
    case Leave: {
        const int64_t request = r.integer();
        if (!r.ok())
            break;
        // Read before leaveRoom, which clears the name.
        const bool inRoom = !conn->room.empty();
        leaveRoom(id, UserOut);
        send(id, Writer(LeaveResult).integer(request).integer(inRoom ? 1 : 0).frame());
        break;
    }
    case Broadcast: {
        const int64_t request = r.integer();
        const std::string message = r.text();
        const std::string key = r.text();
        const int64_t type = r.integer();
        (void)r.integer();  // flags
        if (!r.ok())
            break;
        if (conn->room.empty()) {
            send(id, Writer(Receipt).integer(request).integer(0).text("not in a room").frame());
            break;
        }
        const Rpc rpc(conn->user, int(type), message, conn->sessionId);
        // A keyed broadcast is also kept for later joiners, replacing the previous one under that
        // key; without a key it reaches present members only.
        if (!key.empty())
            m_rooms[conn->room].snapshots[key] = rpc;
        // No exception is passed, so the sender receives its own broadcast too, ahead of the
        // receipt.
        toRoom(conn->room, Writer(BroadcastIn).rpc(rpc).frame());
        send(id, Writer(Receipt).integer(request).integer(1).text(std::string()).frame());
        break;
    }
    case RemoveSnapshot: {
        const int64_t request = r.integer();
        const std::string key = r.text();
        if (!r.ok())
            break;
        bool removed = false;
        // The other members are not told of the removal.
        if (!conn->room.empty())
            removed = m_rooms[conn->room].snapshots.erase(key) > 0;
        send(id, Writer(Receipt).integer(request).integer(removed ? 1 : 0)
                     .text(removed ? std::string() : std::string("no such snapshot")).frame());
        break;
    }
    case ChatOut: {
        const int64_t request = r.integer();
        const std::string message = r.text();
        if (!r.ok())
            break;
        if (conn->room.empty()) {
            send(id, Writer(Receipt).integer(request).integer(0).text("not in a room").frame());
            break;
        }
        // Stamped with the relay's clock in nanoseconds, so all members see the same time for a
        // message.
        const int64_t addTime = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch()).count();
        toRoom(conn->room, Writer(ChatIn).user(conn->user).text(message).text(conn->sessionId)
                               .integer(addTime).frame());
        send(id, Writer(Receipt).integer(request).integer(1).text(std::string()).frame());
        break;
    }
    case PkgOut: {
        const int64_t request = r.integer();
        const std::string message = r.text();
        const int64_t type = r.integer();
        if (!r.ok())
            break;
        if (conn->room.empty()) {
            send(id, Writer(Receipt).integer(request).integer(0).text("not in a room").frame());
            break;
        }
        // Goes out with the type ahead of the text, the reverse of how it came in, and without
        // naming the sender.
        toRoom(conn->room, Writer(PkgIn).integer(type).text(message).frame());
        send(id, Writer(Receipt).integer(request).integer(1).text(std::string()).frame());
        break;
    }
    // Also reached by a second Hello, since the first one is handled above the switch.
    default:
        drop(id, true);
        break;
    }
}

} // namespace pomi
