// Messages per second and acknowledged round-trip p50 of our socket.io client against
// the socket.io 2.5.1 server of the service double, beside the Node socket.io-client
// 2.5.0 on the same server in the same run; prints the ratios.
//   bench_kysignal [MESSAGES] [ROUNDTRIPS] [PASSES]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "sio_client.h"

#undef emit

namespace {

struct Result
{
    double throughput = 0;
    double p50Ms = 0;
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

bool ours(const std::string &url, int messages, int rounds, Result &out)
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
    c.connect(url);
    {
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, std::chrono::seconds(10), [&] { return open; }))
            return false;
    }
    const sio::message::ptr p = payload();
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
    std::sort(times.begin(), times.end());
    out.throughput = messages / seconds;
    out.p50Ms = times[times.size() / 2];
    c.sync_close();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int messages = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2000;
    const QString src = QStringLiteral(KY_SOURCE_DIR);

    QTemporaryDir dir;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("node"), {src + QStringLiteral("/tests/service/server.js"), QStringLiteral("--dir"), dir.path()});
    if (!server.waitForStarted() || !server.waitForReadyRead(20000)) {
        std::fprintf(stderr, "service double did not start\n");
        return 1;
    }
    const QJsonObject info = QJsonDocument::fromJson(server.readLine()).object();
    const QString url = info.value(QStringLiteral("signal")).toString();
    const QString ca = info.value(QStringLiteral("ca")).toString();
    qputenv("SSL_CERT_FILE", ca.toLocal8Bit());
    sio::set_log_handler([](sio::log_level, const std::string &) {});

    // The two clients take turns (the order swapped every pass, so that neither
    // always finds the server warm); the medians of the passes are printed.
    const int passes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::vector<double> nodeRate, nodeP50, ownRate, ownP50;
    auto runNode = [&]() {
        QProcess n;
        n.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        n.start(QStringLiteral("node"), {src + QStringLiteral("/bench/kysignal/node-client.js"), url, ca,
                                          QString::number(messages), QString::number(rounds)});
        if (!n.waitForFinished(180000) || n.exitCode() != 0)
            return false;
        const QJsonObject r = QJsonDocument::fromJson(n.readAllStandardOutput()).object();
        nodeRate.push_back(r.value(QStringLiteral("throughput")).toDouble());
        nodeP50.push_back(r.value(QStringLiteral("p50Ms")).toDouble());
        return true;
    };
    auto runOwn = [&]() {
        Result r;
        if (!ours(url.toStdString(), messages, rounds, r))
            return false;
        ownRate.push_back(r.throughput);
        ownP50.push_back(r.p50Ms);
        return true;
    };
    for (int pass = 0; pass < passes; ++pass) {
        const bool nodeFirst = pass % 2 == 0;
        if (!(nodeFirst ? runNode() : runOwn()) || !(nodeFirst ? runOwn() : runNode())) {
            std::fprintf(stderr, "a client failed\n");
            return 1;
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Result node{median(nodeRate), median(nodeP50)};
    Result own{median(ownRate), median(ownP50)};
    server.closeWriteChannel();
    server.waitForFinished(3000);

    std::printf("socket.io over wss, %d echoed messages, %d acknowledged round trips, median of %d passes\n",
                messages, rounds, passes);
    std::printf("%-28s %14s %12s\n", "client", "messages/s", "p50 ms");
    std::printf("%-28s %14.0f %12.3f\n", "ours (sio, websocketpp)", own.throughput, own.p50Ms);
    std::printf("%-28s %14.0f %12.3f\n", "node socket.io-client 2.5.0", node.throughput, node.p50Ms);
    std::printf("throughput ratio ours/node: %.2f (target >= 1.5)\n", own.throughput / node.throughput);
    std::printf("p50 ratio node/ours:        %.2f (target >= 1)\n", node.p50Ms / own.p50Ms);
    return 0;
}
