#pragma once

// The in-house signaling SDK: login, rooms, room broadcasts (RPCs) with stored
// snapshots, chat and TCP packages. Every callback runs on the SDK's own callback
// thread, one at a time and in the order the events happened. Removing a listener
// waits for a callback running into it, so once a remove call returns the listener
// is never called again. Texts are UTF-8.

#include <cstdint>
#include <map>
#include <string>

#include "pmmediasdk_export.h"

namespace pomi {

// One participant.
class User
{
public:
    void setRole(int role) { m_role = role; }
    void setUserNickName(const std::string &nickName) { m_nickName = nickName; }
    void setLoginId(const std::string &loginId) { m_loginId = loginId; }
    void setUserId(const std::string &userId) { m_userId = userId; }
    void setOs(const std::string &os) { m_os = os; }

    int role() const { return m_role; }
    std::string userNickName() const { return m_nickName; }
    std::string loginId() const { return m_loginId; }
    std::string userId() const { return m_userId; }
    std::string os() const { return m_os; }

private:
    int m_role = 0;
    std::string m_nickName;
    std::string m_loginId;
    std::string m_userId;
    std::string m_os;
};

// One room broadcast as the room delivers it; the sender is filled in by the room.
class Rpc
{
public:
    Rpc() = default;
    Rpc(const User &user, int type, const std::string &message, const std::string &sessionId)
        : m_user(user), m_type(type), m_message(message), m_sessionId(sessionId) {}

    User getUser() const { return m_user; }
    int getType() const { return m_type; }
    std::string getMessage() const { return m_message; }
    std::string getSend_session_id() const { return m_sessionId; }

private:
    User m_user;
    int m_type = 0;
    std::string m_message;
    std::string m_sessionId;
};

// The stored broadcasts of a room, by snapshot key.
typedef std::map<std::string, Rpc> RpcMap;

// One chat message; the add time is in nanoseconds since the epoch.
class Chat
{
public:
    Chat() = default;
    Chat(const User &user, const std::string &message, const std::string &sessionId, int64_t addTime)
        : m_user(user), m_message(message), m_sessionId(sessionId), m_addTime(addTime) {}

    User getUser() const { return m_user; }
    std::string getMessage() const { return m_message; }
    std::string getSend_session_id() const { return m_sessionId; }
    int64_t getAdd_time() const { return m_addTime; }

private:
    User m_user;
    std::string m_message;
    std::string m_sessionId;
    int64_t m_addTime = 0;
};

// One package of the TCP broadcast channel.
class Pkg
{
public:
    Pkg() = default;
    Pkg(int type, const std::string &message) : m_type(type), m_message(message) {}

    int getType() const { return m_type; }
    std::string getMessage() const { return m_message; }

private:
    int m_type = 0;
    std::string m_message;
};

// One log line of the signaling side.
class Log
{
public:
    Log() = default;
    explicit Log(const std::string &text) : m_text(text) {}
    std::string getLog() const { return m_text; }

private:
    std::string m_text;
};

// Result of one request. The SDK calls the forms with a text; by default they
// call the forms without one.
class ReceiptListener
{
public:
    virtual ~ReceiptListener() {}
    virtual void onSuccess() {}
    virtual void onSuccess(const std::string &info) { (void)info; onSuccess(); }
    virtual void onError() {}
    virtual void onError(const std::string &error) { (void)error; onError(); }
};

class RpcListener
{
public:
    virtual ~RpcListener() {}
    virtual void onRpcReceive(const Rpc &rpc) { (void)rpc; }
    virtual void onSnapshotReceive(const RpcMap &snapshot) { (void)snapshot; }
};

class ConnectListener
{
public:
    virtual ~ConnectListener() {}
    virtual void onSessionDisconnected() {}
    virtual void onSessionConnected() {}
    virtual void onSessionFailed() {}
    virtual void onSessionOff() {}
    virtual void onSessionPackageLost() {}
    virtual void onServerArrChanged() {}
    virtual void onServerArrFinshed(int count) { (void)count; }
};

class UserListener
{
public:
    virtual ~UserListener() {}
    virtual void onUserOut(const User &user) { (void)user; }
    virtual void onUserDisconnect(const User &user) { (void)user; }
    virtual void onUserIn(const User &user) { (void)user; }
    virtual void onUserChanged(const User &oldUser, const User &newUser) { (void)oldUser; (void)newUser; }
    virtual void onUserNumChanged(int count) { (void)count; }
    virtual void onSelfDisconnect() {}
    virtual void onSelfConnect() {}
    // The answer to a room join.
    virtual void onLoginResult(bool ok, const std::string &error) { (void)ok; (void)error; }
    virtual void onLoginEnd() {}
    virtual void onLogin() {}
    virtual void onLogout() {}
    virtual void onLeaveRoomResult(bool ok) { (void)ok; }
    virtual void onLoginConnect() {}
};

class LogListener
{
public:
    virtual ~LogListener() {}
    virtual void onLogRecv(const Log &log) { (void)log; }
};

class ChatListener
{
public:
    virtual ~ChatListener() {}
    virtual void onChatReceive(const Chat &chat) { (void)chat; }
};

class PkgListener
{
public:
    virtual ~PkgListener() {}
    virtual void onPkgReceive(const Pkg &pkg) { (void)pkg; }
};

class PmSignalSdkPrivate;

// The process-wide signaling client. Safe to call from any thread.
class PMMEDIASDK_EXPORT PmSignalSdk
{
public:
    static PmSignalSdk *getInstance();

    void addRpcListener(RpcListener *listener);
    void removeRpcListener(RpcListener *listener);
    void addConnectListener(ConnectListener *listener);
    void removeConnectListener(ConnectListener *listener);
    void addUserListener(UserListener *listener);
    void removeUserListener(UserListener *listener);
    void addLogListener(LogListener *listener);
    void removeLogListener(LogListener *listener);
    void addChatListener(ChatListener *listener);
    void removeChatListener(ChatListener *listener);
    void addPkgListener(PkgListener *listener);
    void removePkgListener(PkgListener *listener);
    // Forgets every pending result addressed to the listener (waits for one that
    // is being delivered), so that it may be deleted before its answer comes.
    void removeReceiptListener(ReceiptListener *listener);

    // Opens the session for the id (answered after a short delay); the text is the
    // login token of the account, empty when the room needs none.
    void login(const std::string &id, ReceiptListener *receipt, const std::string &token);
    // Leaves the room, closes the session and stops the signal service.
    void logout();
    bool isLogin();
    bool isJoinedRoom();
    void setRole(int role);
    // Joins the room; the first joiner's token guards the room. The answer is
    // onLoginResult.
    void joinRoom(const User &user, const std::string &roomId, const std::string &roomToken,
                  ReceiptListener *receipt);
    void leaveRoom(ReceiptListener *receipt);
    // Broadcast to everyone in the room, the sender included.
    void sendBroadcastRpc(const std::string &message, int64_t type, int flags, ReceiptListener *receipt);
    // The same, also stored as the room's snapshot under the key, which later
    // joiners receive with onSnapshotReceive.
    void sendBroadcastRpc(const std::string &message, const std::string &snapshotKey, int64_t type,
                          int flags, ReceiptListener *receipt);
    void removeSnapshot(const std::string &snapshotKey, ReceiptListener *receipt);
    void sendBroadcastChat(const std::string &message, ReceiptListener *receipt);
    void sendTcpBroadcastPkg(const std::string &message, int64_t type, ReceiptListener *receipt);

    int getSelfRole();
    User getSelfUser();
    std::string getSelfSessionId();
    std::string getUserId();
    // Drops the connection and connects again at once.
    void reconnectTcp();

    // Ends the session and joins the SDK's threads before it returns; nothing is
    // called back afterwards until the next login.
    void release();

private:
    PmSignalSdk();
    ~PmSignalSdk();
    PmSignalSdk(const PmSignalSdk &) = delete;
    PmSignalSdk &operator=(const PmSignalSdk &) = delete;

    PmSignalSdkPrivate *d;
};

} // namespace pomi
