#pragma once

// The room server of the loopback: rooms, members, snapshots and the fan-out of
// broadcasts, chat and packages, for clients connected over TCP on 127.0.0.1.
// Only connections that first present the cookie are served; the sender of every
// message is the session's own record, never what the message says.

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "wire.h"

namespace pomi {

class Relay
{
public:
    ~Relay() { stop(); }

    bool start();
    void stop();
    int port() const { return m_port; }
    std::string cookie() const { return m_cookie; }

private:
    struct Conn
    {
        int fd = -1;
        wire::FrameBuffer in;
        std::string out;
        bool hello = false;
        bool closing = false;  // closed once everything queued is written
        bool loggedIn = false;
        std::string loginId;
        std::string sessionId;
        std::string room;      // empty: in no room
        User user;
    };
    struct Room
    {
        std::string token;
        std::vector<int> members;  // connection ids in order of arrival
        RpcMap snapshots;
    };

    void run();
    void accept();
    void readFrom(int id);
    void handle(int id, const std::string &payload);
    void send(int id, const std::string &frame);
    void toRoom(const std::string &room, const std::string &frame, int except = -1);
    void leaveRoom(int id, wire::Command notice);
    void drop(int id, bool disconnected);
    void flush(Conn &conn);

    int m_listen = -1;
    int m_wake[2] = { -1, -1 };
    int m_port = 0;
    std::string m_cookie;
    std::thread m_thread;
    int m_nextId = 1;
    std::map<int, Conn> m_conns;
    std::map<std::string, Room> m_rooms;
};

// Random lower-case hex text of the given number of bytes.
std::string randomHex(size_t bytes);

} // namespace pomi
