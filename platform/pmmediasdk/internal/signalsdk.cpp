/*
 * Runs the client end of a signalling protocol over a loopback TCP relay, which is started inside
 * this process when none answers. Public calls store the wanted login and room under one mutex,
 * append frames to an output buffer and wake a network thread. That thread connects, sends, reads
 * and retries, and turns incoming frames into dispatcher jobs that call the listeners. Receipts
 * are tracked by request number, so an answer finds its listener, or nobody once it was removed.
 * login() has to come first: it starts the thread, and joinRoom() is refused without it. The sim
 * functions change settings the thread consults.
 */
#include "pmsignalsdk.h"
#include "pmsdksimulation.h"

#include "dispatcher.h"
#include "relay.h"
#include "simstate.h"
#include "wire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pomi {

using namespace wire;

namespace {

// Uses the steady clock, so retry times and deadlines don't jump when the wall clock is changed.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Keeps pointer values out of the call log, so recorded lines are the same from run to run.
const char *receiptText(ReceiptListener *receipt)
{
    return receipt ? "listener" : "null";
}

// Processes that resolve the same folder share one relay. An environment variable that is set but
// empty counts as unset; with neither set, user 1000 gets /tmp/pmsdk-sim-1000. The mkdir result is
// ignored because the folder usually exists already, and mode 0700 keeps other users out of a
// folder created here.
std::string simFolder()
{
    std::string folder;
    if (const char *dir = std::getenv("PMSDK_SIM_DIR"); dir && *dir)
        folder = dir;
    else if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        folder = std::string(runtime) + "/pmsdk-sim";
    else
        folder = "/tmp/pmsdk-sim-" + std::to_string(geteuid());
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

// Expects the port and the cookie separated by white space, as writeRelayFile() leaves them. A
// missing file leaves port at 0 and so gives false; "40123 abc" gives true, "70000 abc" false
// because the port is out of range.
bool readRelayFile(int &port, std::string &cookie)
{
    std::ifstream in(simFolder() + "/relay");
    port = 0;
    cookie.clear();
    in >> port >> cookie;
    return port > 0 && port < 65536 && !cookie.empty();
}

// Writes a temporary file and renames it over the real one, so a concurrent reader sees the old
// line or the new one but not half of it. The process id in the name keeps two writers apart, and
// mode 0600 is there because the cookie is in the file.
void writeRelayFile(int port, const std::string &cookie)
{
    const std::string path = simFolder() + "/relay";
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = std::to_string(port) + " " + cookie + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    if (written)
        ::rename(tmp.c_str(), path.c_str());
    else
        ::unlink(tmp.c_str());
}

// False on timeout and on a poll error, and also when poll reports just a hang-up or error without
// the requested event.
bool waitFd(int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    const int n = ::poll(&p, 1, timeoutMs);
    return n > 0 && (p.revents & events);
}

// A connection that has passed the cookie check, or -1.
int connectRelay(int port, const std::string &cookie)
{
    // The socket stays non-blocking for its whole life; readSocket() depends on that to stop when
    // the input is drained.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        int error = 0;
        socklen_t len = sizeof error;
        // A non-blocking connect normally reports EINPROGRESS. The socket turns writable on
        // failure as well as on success, so SO_ERROR has to be read to tell the two apart.
        if (errno != EINPROGRESS || !waitFd(fd, POLLOUT, 500)
            || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The relay must accept the cookie before anything else is sent. The frame has to go out in a
    // single send; a short count is treated as a failed connection.
    const std::string hello = Writer(Hello).text(cookie).frame();
    if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())) {
        ::close(fd);
        return -1;
    }
    FrameBuffer in;
    std::string payload;
    // One deadline covers the whole answer, so a reply that trickles in cannot extend the wait
    // beyond about a second.
    const int64_t deadline = nowMs() + 1000;
    while (nowMs() < deadline) {
        if (!waitFd(fd, POLLIN, int(deadline - nowMs())))
            break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        in.append(buffer, size_t(n));
        // The first complete frame decides: HelloOk hands the descriptor to the caller, any other
        // command closes it.
        if (in.next(payload) == 1) {
            Reader r(payload);
            if (r.command() == HelloOk)
                return fd;
            break;
        }
    }
    ::close(fd);
    return -1;
}

} // namespace

// Holds the state behind PmSignalSdk and the thread that owns the socket traffic. The want* fields
// say what the caller asked for, while phase and joined say what the connection has reached; run()
// keeps moving the second towards the first.
class PmSignalSdkPrivate
{
public:
    // Idle has no usable session, LoginSent waits for LoginOk, and Up is the phase in which
    // requests are accepted.
    enum Phase { Idle, LoginSent, Up };
    // Lets handle() tell which request an answer belongs to; KindRemoveSnapshot is needed so its
    // answers can be held back.
    enum Kind { KindReceipt, KindJoin, KindLeave, KindRemoveSnapshot };

    // A request on its way to an answer. A null receipt means nobody is waiting, either from the
    // start or because the listener was removed since.
    struct Pending
    {
        Kind kind = KindReceipt;
        ReceiptListener *receipt = nullptr;
    };

    PmSignalSdkPrivate()
        : rpcListeners(dispatcher), connectListeners(dispatcher), userListeners(dispatcher),
          logListeners(dispatcher), chatListeners(dispatcher), pkgListeners(dispatcher)
    {
    }

    ~PmSignalSdkPrivate() { release(); }

    // Has to stay declared ahead of the listener lists: members are built in declaration order,
    // and each list is constructed with the dispatcher.
    Dispatcher dispatcher;
    ListenerList<RpcListener> rpcListeners;
    ListenerList<ConnectListener> connectListeners;
    ListenerList<UserListener> userListeners;
    ListenerList<LogListener> logListeners;
    ListenerList<ChatListener> chatListeners;
    ListenerList<PkgListener> pkgListeners;

    std::mutex mutex;  // everything below
    bool wantLogin = false;
    std::string loginId;
    std::string loginToken;
    // Parked until LoginOk arrives, then given a request number and answered like other receipts.
    ReceiptListener *loginReceipt = nullptr;
    // Earliest steady-clock time for the next connection attempt; it carries both the simulated
    // login delay and the 300 ms retry pause.
    int64_t nextAttemptMs = 0;
    // Stays set across a lost connection, which is what makes handle() join the room again after
    // the next LoginOk.
    bool wantRoom = false;
    User roomUser;
    std::string roomId;
    std::string roomToken;
    // Waits here when joinRoom() is called before the login has finished.
    ReceiptListener *joinReceipt = nullptr;
    int role = 0;
    bool joined = false;
    std::string sessionId;
    Phase phase = Idle;
    bool reconnectNow = false;
    // Set by logout() so that run() closes the socket after the Logout frame has left the buffer.
    bool closeAfterFlush = false;
    // Request numbers keep counting up over reconnects, so a late job for an old request cannot
    // hit a newer entry.
    int64_t nextRequest = 1;
    std::map<int64_t, Pending> pending;

    // Network thread.
    std::thread thread;
    bool stopping = false;
    // Pipe that interrupts poll(): index 0 is polled and drained by the thread, index 1 is written
    // by wakeUp().
    int wake[2] = { -1, -1 };
    int fd = -1;
    // Bytes received but not yet forming a complete frame; reset with the connection, since a
    // leftover fragment would misalign the next stream.
    FrameBuffer in;
    // Encoded frames not yet accepted by the kernel. A partial send removes just the bytes that
    // went out.
    std::string out;
    Relay relay;
    bool hosting = false;
    int port = 0;

    // Does nothing while a thread is attached, so login() can call it each time. The pipe is
    // created once and reused after release().
    void startThread()
    {
        if (thread.joinable())
            return;
        if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        stopping = false;
        thread = std::thread([this] { run(); });
    }

    // The pipe is non-blocking, so a full pipe drops the byte without stalling the caller; the
    // bytes already in it are enough to wake the thread.
    void wakeUp()
    {
        if (wake[1] >= 0) {
            const char c = 1;
            (void)::write(wake[1], &c, 1);
        }
    }

    void log(const std::string &text)
    {
        dispatcher.post([this, text] {
            logListeners.each([&](LogListener *l) { l->onLogRecv(Log(text)); });
        });
    }

    template <typename F>
    void postUser(F f)
    {
        dispatcher.post([this, f] { userListeners.each(f); });
    }

    template <typename F>
    void postConnect(F f)
    {
        dispatcher.post([this, f] { connectListeners.each(f); });
    }

    // Delivers the answer of a request to its receipt listener, if it still has one.
    void postReceipt(int64_t request, bool ok, const std::string &text)
    {
        dispatcher.post([this, request, ok, text] {
            ReceiptListener *receipt = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                auto it = pending.find(request);
                if (it == pending.end())
                    return;
                // The entry is taken out under the lock and the listener called after it is freed,
                // so a callback can call back into the SDK without deadlocking on the mutex.
                receipt = it->second.receipt;
                pending.erase(it);
            }
            if (!receipt)
                return;
            if (ok)
                receipt->onSuccess(text);
            else
                receipt->onError(text);
        });
    }

    // A request that cannot go out: its receipt hears the error (mutex held).
    void refuse(ReceiptListener *receipt, const std::string &error)
    {
        if (!receipt)
            return;
        const int64_t request = nextRequest++;
        pending[request] = { KindReceipt, receipt };
        postReceipt(request, false, error);
    }

    // Registers the request and returns the number to put in its frame; the mutex must be held, as
    // both the counter and the map change.
    int64_t track(Kind kind, ReceiptListener *receipt)
    {
        const int64_t request = nextRequest++;
        pending[request] = { kind, receipt };
        return request;
    }

    void queue(const std::string &frame)
    {
        out.append(frame);
        wakeUp();
    }

    // Used for the first join and for joining again after a reconnect. It sends the stored room
    // fields, so they must be set beforehand.
    void sendJoin(ReceiptListener *receipt)
    {
        const int64_t request = track(KindJoin, receipt);
        queue(Writer(Join).integer(request).user(roomUser).text(roomId).text(roomToken).frame());
    }

    // The connection is gone (mutex held).
    void lose(bool failed)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        out.clear();
        in = FrameBuffer();
        // Remembered before the reset, because the choice of events below depends on the phase
        // that was lost.
        const Phase was = phase;
        phase = Idle;
        joined = false;
        for (auto it = pending.begin(); it != pending.end();) {
            // Entries with a receipt must stay in the map until the posted job looks them up and
            // erases them; entries without one have no such job and go now.
            if (it->second.receipt) {
                postReceipt(it->first, false, "connection lost");
                ++it;
            } else {
                it = pending.erase(it);
            }
        }
        if (was == Up) {
            log("signal connection lost, session " + sessionId);
            postConnect([](ConnectListener *l) { l->onSessionDisconnected(); });
            postUser([](UserListener *l) { l->onSelfDisconnect(); });
        } else if (failed) {
            postConnect([](ConnectListener *l) { l->onSessionFailed(); });
        }
    }

    void run();
    void connectOnce();
    void readSocket();
    void handle(const std::string &payload);

    // Shuts down in a fixed order: the thread is stopped and joined first, then the connection
    // state is cleared, then a hosted relay is stopped, and the dispatcher last. It also runs from
    // the destructor, so a second call has to find nothing left to undo.
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            wantLogin = false;
            wantRoom = false;
            wakeUp();
        }
        // Joined with the mutex free, because run() needs it to get out of its loop.
        if (thread.joinable())
            thread.join();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (fd >= 0)
                ::close(fd);
            fd = -1;
            out.clear();
            phase = Idle;
            joined = false;
            pending.clear();
            loginReceipt = nullptr;
            joinReceipt = nullptr;
            stopping = false;
        }
        if (hosting) {
            int filePort = 0;
            std::string cookie;
            // The file is removed if it still names this relay's port; another process may have
            // published its own relay there in the meantime.
            if (readRelayFile(filePort, cookie) && filePort == relay.port())
                ::unlink((simFolder() + "/relay").c_str());
            relay.stop();
            hosting = false;
        }
        port = 0;
        dispatcher.stop();
    }
};

// Network thread loop. The mutex is held except around poll() and connectOnce(), so after either
// of them the shared state has to be looked at afresh.
void PmSignalSdkPrivate::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (fd >= 0 && (sim::state().networkDown || reconnectNow)) {
            // reconnectTcp() asks for a new attempt at once, while a simulated network failure
            // waits 300 ms.
            const bool now = reconnectNow;
            reconnectNow = false;
            lose(false);
            nextAttemptMs = now ? nowMs() : nowMs() + 300;
        }
        if (fd < 0 && wantLogin && nowMs() >= nextAttemptMs) {
            if (sim::state().networkDown) {
                // No socket is open here, so this serves to report onSessionFailed, about every
                // 300 ms for as long as the network is down and a login is wanted.
                lose(true);
                nextAttemptMs = nowMs() + 300;
            } else {
                // connectOnce() locks the mutex itself and may block for a second or more. The
                // loop then starts over, because a stop or logout may have come in meanwhile.
                lock.unlock();
                connectOnce();
                lock.lock();
                continue;
            }
        }
        // An empty buffer means the Logout frame has been handed to the kernel, so closing now
        // does not cut it off.
        if (fd >= 0 && closeAfterFlush && out.empty()) {
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
            fd = -1;
            closeAfterFlush = false;
            phase = Idle;
        }
        // POLLOUT is requested just when there is something to send; an idle socket is nearly
        // always writable and would make poll() return at once in a busy loop.
        pollfd fds[2] = { { wake[0], POLLIN, 0 }, { fd, short(POLLIN | (out.empty() ? 0 : POLLOUT)), 0 } };
        const nfds_t count = fd >= 0 ? 2 : 1;
        int timeoutMs = 100;
        // Shortens the wait to the next attempt: due in 40 ms gives 40, due in 300 ms gives 100,
        // and overdue gives 0, since a negative value would make poll() wait forever.
        if (fd < 0 && wantLogin)
            timeoutMs = int(std::max<int64_t>(0, std::min<int64_t>(100, nextAttemptMs - nowMs())));
        lock.unlock();
        ::poll(fds, count, timeoutMs);
        lock.lock();
        if (fds[0].revents & POLLIN) {
            char drain[64];
            // Reads until the pipe is empty, so many wake-ups collapse into one pass of the loop.
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
        }
        // login() or logout() may have closed the socket while the mutex was free; the poll
        // results count only if the descriptor is still the one polled.
        if (count == 2 && fd >= 0 && fds[1].fd == fd) {
            if (fds[1].revents & POLLOUT) {
                const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
                if (n > 0)
                    out.erase(0, size_t(n));
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    lose(false), nextAttemptMs = nowMs() + 300;
            }
            // Checked again because a failed send above has already closed the socket. Hang-ups
            // and errors go to readSocket() too, where read() reveals them.
            if (fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
                readSocket();
        }
    }
}

// Finds the relay (or starts it), then sends the login (mutex not held on entry).
void PmSignalSdkPrivate::connectOnce()
{
    int filePort = 0;
    std::string cookie;
    int socket = -1;
    // Tries the published relay without the lock first, which is the common case once some process
    // is hosting.
    if (readRelayFile(filePort, cookie))
        socket = connectRelay(filePort, cookie);
    if (socket < 0) {
        const std::string lockPath = simFolder() + "/relay.lock";
        const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Lets one process at a time decide about starting a relay; the others block here until it
        // has published its port.
        if (lockFd >= 0)
            ::flock(lockFd, LOCK_EX);
        // Second look under the lock: another process may have started its relay while this one
        // was waiting.
        if (readRelayFile(filePort, cookie))
            socket = connectRelay(filePort, cookie);
        // A relay already hosted here is not started twice. The file is written before the lock is
        // released, so the next process to get the lock finds it.
        if (socket < 0 && !hosting && relay.start()) {
            hosting = true;
            writeRelayFile(relay.port(), relay.cookie());
            filePort = relay.port();
            socket = connectRelay(filePort, relay.cookie());
        }
        if (lockFd >= 0) {
            ::flock(lockFd, LOCK_UN);
            ::close(lockFd);
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (socket < 0) {
        lose(true);
        nextAttemptMs = nowMs() + 300;
        return;
    }
    // logout() or release() may have run while the mutex was free, in which case the fresh
    // connection is no longer wanted.
    if (!wantLogin || stopping) {
        ::close(socket);
        return;
    }
    fd = socket;
    port = filePort;
    phase = LoginSent;
    postUser([](UserListener *l) { l->onLoginConnect(); });
    // The id and token are read here, under the mutex, so a login() made during the connection
    // attempt supplies the values sent.
    queue(Writer(Login).text(loginId).text(loginToken).frame());
}

// Reads until the socket has no more data and handles each complete frame on the way (mutex held).
// A closed stream, a read error or an oversized frame drops the connection and schedules a retry
// in 300 ms.
void PmSignalSdkPrivate::readSocket()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            lose(false);
            nextAttemptMs = nowMs() + 300;
            return;
        }
        if (n < 0)
            return;
        in.append(buffer, size_t(n));
        std::string payload;
        for (;;) {
            const int got = in.next(payload);
            if (got < 0) {
                lose(false);
                nextAttemptMs = nowMs() + 300;
                return;
            }
            if (got == 0)
                break;
            handle(payload);
            // handle() may have dropped the connection, as SessionOff does; the descriptor and the
            // frame buffer are then gone and the loop must not go on.
            if (fd < 0)
                return;
        }
    }
}

// One frame from the relay (mutex held).
void PmSignalSdkPrivate::handle(const std::string &payload)
{
    Reader r(payload);
    const Command command = r.command();
    switch (command) {
    case LoginOk: {
        sessionId = r.text();
        phase = Up;
        log("StartService msg:signal login ok, user " + loginId + ", session " + sessionId);
        postConnect([](ConnectListener *l) { l->onSessionConnected(); });
        postUser([](UserListener *l) { l->onSelfConnect(); });
        postUser([](UserListener *l) { l->onLoginEnd(); });
        // The receipt moves into the pending map, so it is answered once and not again by the
        // LoginOk of a later reconnect.
        if (loginReceipt) {
            const int64_t request = track(KindReceipt, loginReceipt);
            loginReceipt = nullptr;
            postReceipt(request, true, sessionId);
        }
        // Covers a joinRoom() made before the login finished as well as a room held before a
        // reconnect. In the second case joinReceipt is null and the join goes out without a
        // listener.
        if (wantRoom) {
            ReceiptListener *receipt = joinReceipt;
            joinReceipt = nullptr;
            sendJoin(receipt);
        }
        break;
    }
    case SessionOff:
        log("signal session taken off by another login of " + loginId);
        // Clearing this keeps run() from logging in again and pushing off the login that has just
        // taken over. Listeners get the disconnect events from lose() first, then onSessionOff.
        wantLogin = false;
        wantRoom = false;
        lose(false);
        phase = Idle;
        postConnect([](ConnectListener *l) { l->onSessionOff(); });
        break;
    case JoinResult: {
        const int64_t request = r.integer();
        const bool ok = r.integer() != 0;
        const std::string error = r.text();
        auto it = pending.find(request);
        const bool tracked = it != pending.end();
        // Without a receipt the entry can go at once; with one it must stay for the job posted
        // below.
        if (tracked && !it->second.receipt)
            pending.erase(it);
        joined = ok;
        // A refused join is not repeated after the next reconnect.
        if (!ok)
            wantRoom = false;
        log(std::string("signal join room ") + roomId + (ok ? " ok" : " failed: " + error));
        postUser([ok, error](UserListener *l) { l->onLoginResult(ok, error); });
        if (tracked)
            postReceipt(request, ok, error);
        break;
    }
    case LeaveResult: {
        const int64_t request = r.integer();
        const bool ok = r.integer() != 0;
        // A held answer is dropped, not delayed: the request is forgotten, joined keeps its value
        // and no listener hears of it, even if the hold is lifted later.
        if (sim::state().holdLeaveRoom) {
            pending.erase(request);
            break;
        }
        joined = false;
        log(std::string("signal leave room ") + (ok ? "ok" : "failed"));
        postUser([ok](UserListener *l) { l->onLeaveRoomResult(ok); });
        postReceipt(request, ok, std::string());
        break;
    }
    case Receipt: {
        const int64_t request = r.integer();
        const bool ok = r.integer() != 0;
        const std::string text = r.text();
        auto it = pending.find(request);
        // The request is no longer known, for example because the connection it belonged to was
        // lost.
        if (it == pending.end())
            break;
        if (it->second.kind == KindRemoveSnapshot && sim::state().holdRemoveSnapshot) {
            pending.erase(it);
            break;
        }
        postReceipt(request, ok, text);
        break;
    }
    case BroadcastIn: {
        const Rpc rpc = r.rpc();
        // A payload that ended too early leaves the reader not ok, and the event is dropped; the
        // other incoming events below follow the same rule.
        if (r.ok())
            dispatcher.post([this, rpc] { rpcListeners.each([&](RpcListener *l) { l->onRpcReceive(rpc); }); });
        break;
    }
    case Snapshot: {
        const int64_t count = r.integer();
        RpcMap snapshot;
        // Stops as soon as the data runs out, whatever the count says. Complete entries read
        // before that are still delivered, and a repeated key keeps its last value.
        for (int64_t i = 0; i < count && r.ok(); ++i) {
            const std::string key = r.text();
            const Rpc rpc = r.rpc();
            if (r.ok())
                snapshot[key] = rpc;
        }
        dispatcher.post([this, snapshot] {
            rpcListeners.each([&](RpcListener *l) { l->onSnapshotReceive(snapshot); });
        });
        break;
    }
    case ChatIn: {
        const User user = r.user();
        const std::string message = r.text();
        const std::string session = r.text();
        const int64_t addTime = r.integer();
        const Chat chat(user, message, session, addTime);
        if (r.ok())
            dispatcher.post([this, chat] { chatListeners.each([&](ChatListener *l) { l->onChatReceive(chat); }); });
        break;
    }
    case PkgIn: {
        const int64_t type = r.integer();
        const Pkg pkg(int(type), r.text());
        if (r.ok())
            dispatcher.post([this, pkg] { pkgListeners.each([&](PkgListener *l) { l->onPkgReceive(pkg); }); });
        break;
    }
    case UserIn: {
        const User user = r.user();
        if (r.ok())
            postUser([user](UserListener *l) { l->onUserIn(user); });
        break;
    }
    case UserOut: {
        const User user = r.user();
        if (r.ok())
            postUser([user](UserListener *l) { l->onUserOut(user); });
        break;
    }
    case UserDisconnect: {
        const User user = r.user();
        if (r.ok())
            postUser([user](UserListener *l) { l->onUserDisconnect(user); });
        break;
    }
    case UserChanged: {
        const User before = r.user();
        const User after = r.user();
        if (r.ok())
            postUser([before, after](UserListener *l) { l->onUserChanged(before, after); });
        break;
    }
    case UserNum: {
        const int count = int(r.integer());
        if (r.ok())
            postUser([count](UserListener *l) { l->onUserNumChanged(count); });
        break;
    }
    default:
        break;
    }
}

namespace {
// Lets the sim functions reach the instance's private part without access to the class; null
// before construction and from the start of destruction.
std::atomic<PmSignalSdkPrivate *> g_private { nullptr };
}

PmSignalSdk::PmSignalSdk()
    : d(nullptr)
{
    sim::state();  // outlives the client, whose threads read it
    d = new PmSignalSdkPrivate;
    g_private = d;
}

PmSignalSdk::~PmSignalSdk()
{
    g_private = nullptr;
    delete d;
}

PmSignalSdk *PmSignalSdk::getInstance()
{
    static PmSignalSdk instance;
    return &instance;
}

void PmSignalSdk::addRpcListener(RpcListener *l) { d->rpcListeners.add(l); }
void PmSignalSdk::removeRpcListener(RpcListener *l) { d->rpcListeners.remove(l); }
void PmSignalSdk::addConnectListener(ConnectListener *l) { d->connectListeners.add(l); }
void PmSignalSdk::removeConnectListener(ConnectListener *l) { d->connectListeners.remove(l); }
void PmSignalSdk::addUserListener(UserListener *l) { d->userListeners.add(l); }
void PmSignalSdk::removeUserListener(UserListener *l) { d->userListeners.remove(l); }
void PmSignalSdk::addLogListener(LogListener *l) { d->logListeners.add(l); }
void PmSignalSdk::removeLogListener(LogListener *l) { d->logListeners.remove(l); }
void PmSignalSdk::addChatListener(ChatListener *l) { d->chatListeners.add(l); }
void PmSignalSdk::removeChatListener(ChatListener *l) { d->chatListeners.remove(l); }
void PmSignalSdk::addPkgListener(PkgListener *l) { d->pkgListeners.add(l); }
void PmSignalSdk::removePkgListener(PkgListener *l) { d->pkgListeners.remove(l); }

// Clears the listener from the places where a receipt can wait. Queued answers then find a null
// receipt and call nobody. A null argument returns early, as it would match entries that have no
// receipt.
void PmSignalSdk::removeReceiptListener(ReceiptListener *listener)
{
    if (!listener)
        return;
    // The dispatch lock comes before the mutex; code taking them in the opposite order could
    // deadlock with this method.
    std::lock_guard<std::recursive_mutex> dispatch(d->dispatcher.dispatchLock());
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto &entry : d->pending)
        if (entry.second.receipt == listener)
            entry.second.receipt = nullptr;
    if (d->loginReceipt == listener)
        d->loginReceipt = nullptr;
    if (d->joinReceipt == listener)
        d->joinReceipt = nullptr;
}

// Stores the credentials and schedules the attempt; the connection itself is made by the network
// thread. The call log shows that a token was passed but not its value.
void PmSignalSdk::login(const std::string &id, ReceiptListener *receipt, const std::string &token)
{
    sim::recordCall("login|" + id + "|" + receiptText(receipt) + "|" + (token.empty() ? "" : "***"));
    std::lock_guard<std::mutex> lock(d->mutex);
    d->startThread();
    d->postUser([](UserListener *l) { l->onLogin(); });
    d->log("StartService msg:signal login begin, user " + id);
    if (id.empty()) {
        d->log("StartService msg:signal login refused: no user id");
        d->postConnect([](ConnectListener *l) { l->onSessionFailed(); });
        d->refuse(receipt, "no user id");
        return;
    }
    // Already logged in under this id: the receipt succeeds with the current session id, and the
    // new token is not stored.
    if (d->wantLogin && d->loginId == id && d->phase == PmSignalSdkPrivate::Up) {
        if (receipt)
            d->postReceipt(d->track(PmSignalSdkPrivate::KindReceipt, receipt), true, d->sessionId);
        return;
    }
    // Drops the old connection directly instead of through lose(), so listeners get no disconnect
    // events for a login that is being replaced.
    if (d->fd >= 0) {
        ::close(d->fd);
        d->fd = -1;
        d->out.clear();
        d->in = FrameBuffer();
        d->phase = PmSignalSdkPrivate::Idle;
        d->joined = false;
    }
    d->wantLogin = true;
    d->loginId = id;
    d->loginToken = token;
    d->loginReceipt = receipt;
    // With the default delay of 100 ms, the attempt is due 100 ms from now; the wake-up lets run()
    // work out its poll timeout again.
    d->nextAttemptMs = nowMs() + sim::state().loginDelayMs;
    d->wakeUp();
}

// Sends a Logout frame if a login is under way or done, and leaves the closing to run(). The
// wanted login and room are cleared at once, so no reconnect follows.
void PmSignalSdk::logout()
{
    sim::recordCall("logout");
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->fd >= 0 && d->phase != PmSignalSdkPrivate::Idle) {
        d->queue(Writer(Logout).frame());
        d->closeAfterFlush = true;
    } else if (d->fd >= 0) {
        ::close(d->fd);
        d->fd = -1;
    }
    d->wantLogin = false;
    d->wantRoom = false;
    d->joined = false;
    // The phase survives until run() has flushed the buffer and closed the socket.
    d->phase = d->fd >= 0 ? d->phase : PmSignalSdkPrivate::Idle;
    for (auto &entry : d->pending)
        if (entry.second.receipt)
            d->postReceipt(entry.first, false, "logged out");
    d->loginReceipt = nullptr;
    d->joinReceipt = nullptr;
    d->postUser([](UserListener *l) { l->onLogout(); });
    d->log("StopService msg:signal is delete rtc rtc");
    d->wakeUp();
}

// Tests wantLogin as well, because the phase can still be Up for a moment after logout().
bool PmSignalSdk::isLogin()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->wantLogin && d->phase == PmSignalSdkPrivate::Up;
}

bool PmSignalSdk::isJoinedRoom()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->joined;
}

// Kept locally for getSelfRole(); nothing is sent, and a join carries the role inside the User
// given to joinRoom().
void PmSignalSdk::setRole(int role)
{
    sim::recordCall("setRole|" + std::to_string(role));
    std::lock_guard<std::mutex> lock(d->mutex);
    d->role = role;
}

// Remembers the room before sending, so the join can wait for LoginOk and be repeated after a
// reconnect. Without a wanted login it fails through both onLoginResult and the receipt.
void PmSignalSdk::joinRoom(const User &user, const std::string &roomId, const std::string &roomToken,
                           ReceiptListener *receipt)
{
    sim::recordCall("joinRoom|" + user.userId() + "|" + user.userNickName() + "|" + std::to_string(user.role())
                    + "|" + roomId + "|" + (roomToken.empty() ? "" : "***") + "|" + receiptText(receipt));
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->wantLogin) {
        d->postUser([](UserListener *l) { l->onLoginResult(false, "not logged in"); });
        d->refuse(receipt, "not logged in");
        return;
    }
    d->wantRoom = true;
    d->roomUser = user;
    d->roomId = roomId;
    d->roomToken = roomToken;
    if (d->phase == PmSignalSdkPrivate::Up)
        d->sendJoin(receipt);
    else
        d->joinReceipt = receipt;
}

void PmSignalSdk::leaveRoom(ReceiptListener *receipt)
{
    sim::recordCall(std::string("leaveRoom|") + receiptText(receipt));
    std::lock_guard<std::mutex> lock(d->mutex);
    // Cleared before the phase check, so leaving while disconnected still prevents an automatic
    // join later. While connected, joined changes when the LeaveResult arrives, not here.
    d->wantRoom = false;
    if (d->phase != PmSignalSdkPrivate::Up) {
        d->joined = false;
        d->postUser([](UserListener *l) { l->onLeaveRoomResult(false); });
        d->refuse(receipt, "not connected");
        return;
    }
    d->queue(Writer(Leave).integer(d->track(PmSignalSdkPrivate::KindLeave, receipt)).frame());
}

void PmSignalSdk::sendBroadcastRpc(const std::string &message, int64_t type, int flags, ReceiptListener *receipt)
{
    sim::recordCall("sendBroadcastRpc|" + message + "|" + std::to_string(type) + "|" + std::to_string(flags)
                    + "|" + receiptText(receipt));
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->phase != PmSignalSdkPrivate::Up) {
        d->refuse(receipt, "not connected");
        return;
    }
    // Sends an empty snapshot key, so both overloads produce the same frame layout.
    d->queue(Writer(Broadcast).integer(d->track(PmSignalSdkPrivate::KindReceipt, receipt))
                 .text(message).text(std::string()).integer(type).integer(flags).frame());
}

void PmSignalSdk::sendBroadcastRpc(const std::string &message, const std::string &snapshotKey, int64_t type,
                                   int flags, ReceiptListener *receipt)
{
    sim::recordCall("sendBroadcastRpcKey|" + message + "|" + snapshotKey + "|" + std::to_string(type) + "|"
                    + std::to_string(flags) + "|" + receiptText(receipt));
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->phase != PmSignalSdkPrivate::Up) {
        d->refuse(receipt, "not connected");
        return;
    }
    d->queue(Writer(Broadcast).integer(d->track(PmSignalSdkPrivate::KindReceipt, receipt))
                 .text(message).text(snapshotKey).integer(type).integer(flags).frame());
}

void PmSignalSdk::removeSnapshot(const std::string &snapshotKey, ReceiptListener *receipt)
{
    sim::recordCall("removeSnapshot|" + snapshotKey + "|" + receiptText(receipt));
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->phase != PmSignalSdkPrivate::Up) {
        d->refuse(receipt, "not connected");
        return;
    }
    // Tracked under its own kind, because setAnswersHeld() can hold back these answers separately.
    d->queue(Writer(RemoveSnapshot).integer(d->track(PmSignalSdkPrivate::KindRemoveSnapshot, receipt))
                 .text(snapshotKey).frame());
}

void PmSignalSdk::sendBroadcastChat(const std::string &message, ReceiptListener *receipt)
{
    sim::recordCall("sendBroadcastChat|" + message + "|" + receiptText(receipt));
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->phase != PmSignalSdkPrivate::Up) {
        d->refuse(receipt, "not connected");
        return;
    }
    d->queue(Writer(ChatOut).integer(d->track(PmSignalSdkPrivate::KindReceipt, receipt)).text(message).frame());
}

void PmSignalSdk::sendTcpBroadcastPkg(const std::string &message, int64_t type, ReceiptListener *receipt)
{
    sim::recordCall("sendTcpBroadcastPkg|" + message + "|" + std::to_string(type) + "|" + receiptText(receipt));
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->phase != PmSignalSdkPrivate::Up) {
        d->refuse(receipt, "not connected");
        return;
    }
    d->queue(Writer(PkgOut).integer(d->track(PmSignalSdkPrivate::KindReceipt, receipt))
                 .text(message).integer(type).frame());
}

int PmSignalSdk::getSelfRole()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->role;
}

User PmSignalSdk::getSelfUser()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->roomUser;
}

std::string PmSignalSdk::getSelfSessionId()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->sessionId;
}

std::string PmSignalSdk::getUserId()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->loginId;
}

// Just raises a flag; run() drops the connection and retries. With no connection the flag stays
// false, otherwise the next one made would be dropped again.
void PmSignalSdk::reconnectTcp()
{
    sim::recordCall("reconnectTcp");
    std::lock_guard<std::mutex> lock(d->mutex);
    d->reconnectNow = d->fd >= 0;
    d->wakeUp();
}

void PmSignalSdk::release()
{
    d->release();
}

namespace sim {

State &state()
{
    static State s;
    return s;
}

void recordCall(const std::string &line)
{
    State &s = state();
    // Checked before locking, so a disabled log costs no more than an atomic read.
    if (!s.callLogEnabled)
        return;
    std::lock_guard<std::mutex> lock(s.callLogMutex);
    s.callLog.push_back(line);
}

void setLoginDelayMs(int delayMs) { state().loginDelayMs = delayMs < 0 ? 0 : delayMs; }

// Sets the flag before the wake-up, so the thread sees it on its next pass. getInstance() is
// called first to make sure g_private is set.
void setNetworkDown(bool down)
{
    state().networkDown = down;
    PmSignalSdk::getInstance();
    if (PmSignalSdkPrivate *p = g_private) {
        std::lock_guard<std::mutex> lock(p->mutex);
        p->wakeUp();
    }
}

void raiseLog(const std::string &text)
{
    PmSignalSdk::getInstance();
    if (PmSignalSdkPrivate *p = g_private)
        p->log(text);
}

// Returns 0 while there is no open connection, even if a port is remembered from an earlier one.
int relayPort()
{
    PmSignalSdk::getInstance();
    PmSignalSdkPrivate *p = g_private;
    if (!p)
        return 0;
    std::lock_guard<std::mutex> lock(p->mutex);
    return p->fd >= 0 ? p->port : 0;
}

// Stays true after a disconnect or logout, since the hosted relay runs on until release().
bool hostsRelay()
{
    PmSignalSdk::getInstance();
    PmSignalSdkPrivate *p = g_private;
    if (!p)
        return false;
    std::lock_guard<std::mutex> lock(p->mutex);
    return p->hosting;
}

// Knows "removeSnapshot" and "leaveRoom"; other names change nothing.
void setAnswersHeld(const std::string &kind, bool held)
{
    if (kind == "removeSnapshot")
        state().holdRemoveSnapshot = held;
    else if (kind == "leaveRoom")
        state().holdLeaveRoom = held;
}

void setCallLogEnabled(bool enabled)
{
    state().callLogEnabled = enabled;
}

// Swaps the list out under the lock, so each recorded line is returned by one call and the log
// starts empty again.
std::vector<std::string> takeCallLog()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.callLogMutex);
    std::vector<std::string> out;
    out.swap(s.callLog);
    return out;
}

} // namespace sim
} // namespace pomi
