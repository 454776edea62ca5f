// Messages per second, acknowledged round-trip p50 and the client's own CPU time per
// message of our socket.io client against the socket.io 2.5.1 server of the service
// double, beside the Node socket.io-client 2.5.0 on the same server in the same run;
// prints the ratios and checks that both clients delivered every message.
//
// Two servers, one after the other: the service double (its signaling server), and
// a socket.io 2.5.1 server that only echoes (echo-server.js). The double normally
// writes two log lines per received packet, 35-46 us of its CPU per message: a
// ceiling for any client; the bench starts it without that log
// (--signal-no-packet-log), or with it given --logged. Even so the double's server
// stays near one busy core; the echo-only server is the one that is not the
// bottleneck, and its ratio is the one held against the goal.
//   bench_kysignal [--logged] [MESSAGES] [ROUNDTRIPS] [PASSES]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "sio_client.h"

#undef emit

namespace {

// CPU seconds (user and system) the process has used so far.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the file (utime, stime), counted after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds (user and system) of this process, every thread included.
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Result
{
    double throughput = 0;
    double p50Ms = 0;
    double cpuUs = 0; // client CPU time over both parts
};

sio::message::ptr payload()
{
    auto content = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    content->insert("docId", sio::string_message::create("d1"));
    content->insert("currentPage", sio::int_message::create(3));
    content->insert("data", sio::string_message::create(std::string(64, 'x')));
    auto o = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    o->insert("status", sio::int_message::create(0));
    o->insert("sysTime", sio::int_message::create(1600000000000LL));
    o->insert("content", content);
    return o;
}

bool ours(const std::string &url, const std::string &token, int messages, int rounds, Result &out)
{
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int got = 0;
    sio::client c;
    c.set_socket_open_listener([&](const std::string &nsp) {
        if (nsp == "/teko") {
            std::lock_guard<std::mutex> l(m);
            open = true;
            cv.notify_all();
        }
    });
    sio::socket::ptr s = c.socket("/teko");
    s->on("echo", [&](const std::string &, const sio::message::ptr &, bool, sio::message::list &) {
        std::lock_guard<std::mutex> l(m);
        if (++got == messages)
            cv.notify_all();
    });
    c.connect(url, {{"token", token}});
    {
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, std::chrono::seconds(10), [&] { return open; }))
            return false;
    }
    const sio::message::ptr p = payload();
    const double cpu0 = ownCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < messages; ++i)
        s->emit("echo", sio::message::list(p));
    {
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, std::chrono::seconds(120), [&] { return got == messages; }))
            return false;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        bool acked = false;
        const auto s0 = std::chrono::steady_clock::now();
        s->emit("echo", sio::message::list(p), [&](const sio::message::list &) {
            std::lock_guard<std::mutex> l(m);
            acked = true;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, std::chrono::seconds(10), [&] { return acked; }))
            return false;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count());
    }
    out.cpuUs = (ownCpuSeconds() - cpu0) * 1e6;
    std::sort(times.begin(), times.end());
    out.throughput = messages / seconds;
    out.p50Ms = times[times.size() / 2];
    c.sync_close();
    return true;
}



struct Figures
{
    Result own;
    Result node;
    double ownServerUs = 0;
    double nodeServerUs = 0;
    double rateRatio = 0; // median of the passes' ratios ours/node
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The two clients take turns against one server (the order swapped every pass, so
// that neither always finds the server warm); medians of the passes.
bool measure(const QString &url, const QString &ca, const QString &token, qint64 serverPid, int messages, int rounds,
             int passes, Figures &out)
{
    const QString src = QStringLiteral(KY_SOURCE_DIR);
    std::vector<double> nodeRate, nodeP50, ownRate, ownP50, nodeServerUs, ownServerUs, nodeCpuUs, ownCpuUs;
    // The server's CPU time per echoed message while each client runs.
    auto serverUsPerMessage = [&](double before) {
        return (cpuSeconds(serverPid) - before) * 1e6 / double(messages + rounds);
    };
    auto runNode = [&]() {
        const double before = cpuSeconds(serverPid);
        QProcess n;
        n.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        n.start(QStringLiteral("node"), {src + QStringLiteral("/bench/kysignal/node-client.js"), url, ca,
                                          QString::number(messages), QString::number(rounds), token});
        if (!n.waitForFinished(180000) || n.exitCode() != 0)
            return false;
        const QJsonObject r = QJsonDocument::fromJson(n.readAllStandardOutput()).object();
        nodeRate.push_back(r.value(QStringLiteral("throughput")).toDouble());
        nodeP50.push_back(r.value(QStringLiteral("p50Ms")).toDouble());
        nodeCpuUs.push_back(r.value(QStringLiteral("cpuUs")).toDouble() / double(messages + rounds));
        nodeServerUs.push_back(serverUsPerMessage(before));
        return true;
    };
    auto runOwn = [&]() {
        const double before = cpuSeconds(serverPid);
        Result r;
        if (!ours(url.toStdString(), token.toStdString(), messages, rounds, r))
            return false;
        ownRate.push_back(r.throughput);
        ownP50.push_back(r.p50Ms);
        ownCpuUs.push_back(r.cpuUs / double(messages + rounds));
        ownServerUs.push_back(serverUsPerMessage(before));
        return true;
    };
    for (int pass = 0; pass < passes; ++pass) {
        const bool nodeFirst = pass % 2 == 0;
        if (!(nodeFirst ? runNode() : runOwn()) || !(nodeFirst ? runOwn() : runNode())) {
            std::fprintf(stderr, "a client failed against %s\n", qPrintable(url));
            return false;
        }
    }
    // Ratios within each pass (the two clients ran back to back), then their median.
    std::vector<double> rateRatios;
    for (size_t i = 0; i < ownRate.size(); ++i)
        rateRatios.push_back(ownRate[i] / nodeRate[i]);
    out.own = Result{median(ownRate), median(ownP50), median(ownCpuUs)};
    out.node = Result{median(nodeRate), median(nodeP50), median(nodeCpuUs)};
    out.ownServerUs = median(ownServerUs);
    out.nodeServerUs = median(nodeServerUs);
    out.rateRatio = median(rateRatios);
    return true;
}

// Every figure must be there: both clients got every echo and ack (or the pass
// failed), so a zero here is a broken measurement.
bool complete(const Figures &f)
{
    return f.own.throughput > 0 && f.node.throughput > 0 && f.own.p50Ms > 0 && f.node.p50Ms > 0 && f.own.cpuUs > 0
        && f.node.cpuUs > 0;
}

void print(const char *server, const Figures &f)
{
    std::printf("\nserver: %s\n", server);
    std::printf("%-28s %14s %12s %18s %18s\n", "client", "messages/s", "p50 ms", "client CPU us/msg",
                "server CPU us/msg");
    std::printf("%-28s %14.0f %12.3f %18.2f %18.2f\n", "ours (sio, websocketpp)", f.own.throughput, f.own.p50Ms,
                f.own.cpuUs, f.ownServerUs);
    std::printf("%-28s %14.0f %12.3f %18.2f %18.2f\n", "node socket.io-client 2.5.0", f.node.throughput,
                f.node.p50Ms, f.node.cpuUs, f.nodeServerUs);
    std::printf("throughput ratio ours/node: %.2f (median of the passes' ratios)\n", f.rateRatio);
    std::printf("p50 ratio node/ours:        %.2f\n", f.node.p50Ms / f.own.p50Ms);
    std::printf("client CPU per message node/ours: %.2f\n", f.node.cpuUs / f.own.cpuUs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool logged = args.removeAll(QStringLiteral("--logged")) > 0;
    const int messages = args.size() > 0 ? std::max(1, args.at(0).toInt()) : 20000;
    const int rounds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 2000;
    const int passes = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    const QString src = QStringLiteral(KY_SOURCE_DIR);

    QTemporaryDir dir;
    // The double lets in only clients with a room token it signed: its key is the
    // bench's, and so is the token of both clients.
    const QString keyFile = dir.path() + QStringLiteral("/room.key");
    {
        QFile key(keyFile);
        QByteArray bytes(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        if (!key.open(QIODevice::WriteOnly) || key.write(bytes.toHex()) <= 0) {
            std::fprintf(stderr, "cannot write the room key\n");
            return 1;
        }
    }
    QProcess maker;
    maker.start(QStringLiteral("node"), {src + QStringLiteral("/tests/service/roomtoken.js"), keyFile,
                                         QStringLiteral("bench"), QStringLiteral("7"), QStringLiteral("1")});
    const QString token = maker.waitForFinished(20000) ? QString::fromLatin1(maker.readAllStandardOutput()).trimmed()
                                                       : QString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "no room token\n");
        return 1;
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList serverArgs{src + QStringLiteral("/tests/service/server.js"), QStringLiteral("--dir"), dir.path(),
                           QStringLiteral("--room-key"), keyFile};
    if (!logged)
        serverArgs << QStringLiteral("--signal-no-packet-log");
    server.start(QStringLiteral("node"), serverArgs);
    if (!server.waitForStarted() || !server.waitForReadyRead(20000)) {
        std::fprintf(stderr, "service double did not start\n");
        return 1;
    }
    const QJsonObject info = QJsonDocument::fromJson(server.readLine()).object();
    const QString url = info.value(QStringLiteral("signal")).toString();
    const QString ca = info.value(QStringLiteral("ca")).toString();
    qputenv("SSL_CERT_FILE", ca.toLocal8Bit());
    sio::set_log_handler([](sio::log_level, const std::string &) {});

    // The echo-only server, with the double's certificate for localhost.
    QProcess echo;
    echo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    echo.start(QStringLiteral("node"), {src + QStringLiteral("/bench/kysignal/echo-server.js"),
                                        dir.path() + QStringLiteral("/server.key"),
                                        dir.path() + QStringLiteral("/server.pem")});
    if (!echo.waitForStarted() || !echo.waitForReadyRead(20000)) {
        std::fprintf(stderr, "echo server did not start\n");
        return 1;
    }
    const int echoPort = QJsonDocument::fromJson(echo.readLine()).object().value(QStringLiteral("port")).toInt();
    const QString echoUrl = QStringLiteral("https://localhost:%1").arg(echoPort);

    Figures onDouble, onEcho;
    if (!measure(url, ca, token, server.processId(), messages, rounds, passes, onDouble)
        || !measure(echoUrl, ca, token, echo.processId(), messages, rounds, passes, onEcho))
        return 1;
    server.closeWriteChannel();
    server.waitForFinished(3000);
    echo.closeWriteChannel();
    echo.waitForFinished(3000);

    std::printf("socket.io over wss, %d echoed messages, %d acknowledged round trips, median of %d passes\n",
                messages, rounds, passes);
    std::printf("this machine: %d hardware threads\n", QThread::idealThreadCount());
    print(logged ? "service double, signaling server writing its packet log (two lines per message)"
                 : "service double, signaling server with its packet log off",
          onDouble);
    print("socket.io 2.5.1 that only echoes (echo-server.js)", onEcho);
    std::printf("\ngoal: throughput ratio >= 1.50 on the server that is not the bottleneck: %.2f %s\n",
                onEcho.rateRatio, onEcho.rateRatio >= 1.5 ? "(met)" : "(not met)");
    if (!complete(onDouble) || !complete(onEcho)) {
        std::fprintf(stderr, "incomplete measurement\n");
        return 1;
    }
    return 0;
}
