// A second participant in its own process. Commands arrive on standard input, one
// line each, fields separated by blanks and percent-encoded; every event is printed
// the same way on standard output.
//   login ID | join ROOM TOKEN USERID NICK ROLE | leave | logout | rpc TYPE MESSAGE KEY
//   raw TYPE MESSAGE (one-text SDK broadcast) | pkg TYPE MESSAGE | chat TEXT | quit
#include "pmdocumenthandle.h"
#include "pmsignalservice.h"
#include "pmsignalsdk.h"
#include "pmuserchathandle.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>

namespace {

// Encoding each field keeps a blank or line break inside it from being read as a separator: {
// "chat", "a b" } goes out as "chat a%20b". An empty field leaves nothing between its two blanks,
// so the reader still counts it and later fields keep their positions.
void print(const QStringList &fields)
{
    QByteArrayList encoded;
    for (const QString &f : fields)
        encoded << f.toUtf8().toPercentEncoding();
    const QByteArray line = encoded.join(' ') + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Standard output is a pipe when Peer starts this process, and a pipe is buffered in blocks.
    // Without the flush an event would sit here while the test waits for it.
    fflush(stdout);
}

// Raw broadcasts and packages as they arrive (handed to the main thread first).
class RawListener : public QObject, public pomi::RpcListener, public pomi::PkgListener
{
    Q_OBJECT
public:
    // Called by the SDK. The arguments are copied into a queued event, so rpc need not outlive the
    // call, and show() prints once the main loop gets to it. The slot is looked up by its name and
    // argument types at run time, so a change to show() must be repeated in the strings and Q_ARG
    // lists here.
    void onRpcReceive(const pomi::Rpc &rpc) override
    {
        QMetaObject::invokeMethod(this, "show", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("rawrpc")),
                                  Q_ARG(int, rpc.getType()), Q_ARG(QString, QString::fromStdString(rpc.getMessage())));
    }
    void onPkgReceive(const pomi::Pkg &pkg) override
    {
        QMetaObject::invokeMethod(this, "show", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("rawpkg")),
                                  Q_ARG(int, pkg.getType()), Q_ARG(QString, QString::fromStdString(pkg.getMessage())));
    }
public slots:
    void show(QString kind, int type, QString message) { print({ kind, QString::number(type), message }); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PmSignalService service;
    PmUserChatHandle chat;
    PmDocumentHandle document;
    RawListener raw;
    pomi::PmSignalSdk *sdk = pomi::PmSignalSdk::getInstance();
    sdk->addRpcListener(&raw);
    sdk->addPkgListener(&raw);

    // These lambdas are connected without a receiver object, so each runs directly in the thread
    // that emits the signal.
    QObject::connect(&service, &KySignalService::selfSignalConnect, [sdk] {
        print({ QStringLiteral("selfSignalConnect"), QString::fromStdString(sdk->getSelfSessionId()) });
    });
    QObject::connect(&service, &KySignalService::selfSignalDisconnect, [] { print({ QStringLiteral("selfSignalDisconnect") }); });
    QObject::connect(&service, &KySignalService::loginConflict, [] { print({ QStringLiteral("loginConflict") }); });
    // The flag is printed as a digit: a successful join starts "joinRoomResult 1", a refused one
    // "joinRoomResult 0" followed by the error text.
    QObject::connect(&service, &KySignalService::joinRoomResult, [](bool ok, const QString &error) {
        print({ QStringLiteral("joinRoomResult"), QString::number(ok), error });
    });
    QObject::connect(&service, &KySignalService::otherUserIn, [](const QString &nick) {
        print({ QStringLiteral("otherUserIn"), nick });
    });
    QObject::connect(&service, &KySignalService::rpcReceive, [](int type, const QString &nick, const QString &message) {
        print({ QStringLiteral("rpcReceive"), QString::number(type), nick, message });
    });
    QObject::connect(&service, &PmSignalService::leaveRoomResult, [](bool ok) {
        print({ QStringLiteral("leaveRoomResult"), QString::number(ok) });
    });
    QObject::connect(&chat, &PmUserChatHandle::reciverMessage, [](const KyChatInfo &info) {
        print({ QStringLiteral("chat"), info.id(), info.nickName(), info.message(), QString::number(info.timestamp()) });
    });
    QObject::connect(&document, &PmDocumentHandle::pptActionLive, [](const QString &id, const QString &data) {
        print({ QStringLiteral("pptActionLive"), id, data });
    });

    // Watching the descriptor from the event loop lets commands and SDK events share the main
    // thread; a blocking read would hold up the queued raw events.
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    // Bytes of a line that has not ended yet, kept from one activation to the next.
    QByteArray pending;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        // Reads the descriptor itself, past stdio: lines left in a stdio buffer would not wake the
        // notifier again.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero means the other end closed the pipe, so the peer ends together with the test that
        // started it. A read error ends it too.
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        int end = -1;
        // One read can bring several lines or a part of one. From "leave\nlog" the first command
        // runs now, and "log" waits in pending for its remainder.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            QStringList f;
            // Split first and decode afterwards; the other way round, a decoded "%20" would cut
            // its field in two.
            for (const QByteArray &part : line.split(' '))
                f << QString::fromUtf8(QByteArray::fromPercentEncoding(part));
            // value() gives an empty string for a field that is not there, and toInt() gives 0 for
            // text that is no number. So "join r1" joins with empty token, user and nick, and role
            // 0.
            const QString command = f.value(0);
            if (command == QLatin1String("login"))
                service.login(f.value(1));
            else if (command == QLatin1String("join"))
                service.joinRoom(f.value(1), f.value(2), f.value(3), f.value(4), f.value(5).toInt());
            else if (command == QLatin1String("leave"))
                service.leaveRoom();
            else if (command == QLatin1String("logout"))
                service.logout();
            else if (command == QLatin1String("rpc"))
                service.sendBroadcastRpc(f.value(1).toInt(), f.value(2), f.value(3));
            else if (command == QLatin1String("raw"))
                sdk->sendBroadcastRpc(f.value(2).toStdString(), f.value(1).toLongLong(), 0, nullptr);
            else if (command == QLatin1String("pkg"))
                sdk->sendTcpBroadcastPkg(f.value(2).toStdString(), f.value(1).toLongLong(), nullptr);
            else if (command == QLatin1String("chat"))
                chat.sendMessage(f.value(1));
            else if (command == QLatin1String("quit"))
                app.quit();
            // Follows every line, unknown commands included. It tells that the call returned, not
            // that the SDK has answered; answers come as events of their own. After "quit" it is
            // still printed, because quit() merely asks the loop to end.
            print({ QStringLiteral("done"), command });
        }
    });
    // Printed once the signals and the notifier are connected. Peer::start() waits for this line
    // before the test sends anything.
    print({ QStringLiteral("ready") });
    const int code = app.exec();
    // The SDK was given a pointer to a local object, so the listener is taken off before main
    // returns and destroys it.
    sdk->removeRpcListener(&raw);
    sdk->removePkgListener(&raw);
    return code;
}

#include "pmsignalpeer.moc"
