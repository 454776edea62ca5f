// Our socket.io client against the real socket.io 2.5.1 server of the service double.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <map>
#include <thread>

#include "servicedouble.h"
#include "signaltestsupport.h"
#include "sio_client.h"

// The socket's emit, not Qt's keyword.
#undef emit

namespace {

// What the client's listeners reported, in order, from the network thread.
class Recorder
{
public:
    // Runs on the network thread while the test thread polls, hence the lock here and in the
    // readers.
    void add(const QString &what)
    {
        QMutexLocker lock(&m_mutex);
        m_items << what;
    }
    // Hands out a copy taken under the lock. Two calls can see different states, so a check over
    // several entries should work on one copy.
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }
    int count(const QString &what) const { return items().count(what); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_items.clear();
    }

    // Call before connect(), or early reports are missed. The listeners keep a bare this, so the
    // recorder must outlive any callback of the client.
    void attach(sio::client &c)
    {
        c.set_open_listener([this] { add(QStringLiteral("open")); });
        c.set_fail_listener([this] { add(QStringLiteral("fail")); });
        c.set_close_listener([this](const sio::client::close_reason &r) {
            // Keeps a requested end ("close") apart from a lost link ("drop"); the tests rely on
            // the two words.
            add(r == sio::client::close_reason_normal ? QStringLiteral("close") : QStringLiteral("drop"));
        });
        c.set_reconnect_listener([this](unsigned attempt, unsigned delay) {
            // The text holds the attempt number, then its delay in milliseconds: "reconnect 2 150"
            // is the second attempt, 150 ms away.
            add(QStringLiteral("reconnect %1 %2").arg(attempt).arg(delay));
        });
        c.set_socket_open_listener([this](const std::string &nsp) {
            add(QStringLiteral("nsp ") + QString::fromStdString(nsp));
        });
    }

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

QMutex g_sioLogMutex;
QStringList g_sioLog;

void captureSioLog(sio::log_level, const std::string &text)
{
    // Uses a lock of its own, as the client may log while a test reads or clears the list.
    QMutexLocker lock(&g_sioLogMutex);
    g_sioLog << QString::fromStdString(text);
}

QString sioLog()
{
    QMutexLocker lock(&g_sioLogMutex);
    return g_sioLog.join(QLatin1Char('\n'));
}

QStringList eventNames(const QJsonArray &records)
{
    QStringList names;
    // A record without an "event" field gives an empty name instead of being skipped, so positions
    // in the result match those in the input.
    for (const QJsonValue &v : records)
        names << v.toObject().value(QStringLiteral("event")).toString();
    return names;
}

} // namespace

// All tests share one double, whose records pile up over the whole run and survive a server
// restart. Qt Test runs the slots in declaration order, and the first two tests count records from
// zero, so a test that connects or emits on "/teko" must not be put before them. Later tests
// remember the size at their start and look only at what follows.
class TestSioClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void handshakeAndNamespaces();
    void packetsWaitForTheNamespace();
    void eventsAndAcknowledgements();
    void malformedPacketsAreDropped();
    void keepAliveOverSeveralIntervals();
    void reconnectsWithGrowingDelay();
    void closeStopsReconnecting();
    void givesUpAfterTheLastAttempt();
    void refusesUntrustedPeers_data();
    void refusesUntrustedPeers();

private:
    // The connection query: the double lets in only a client with a room token it
    // handed out.
    std::map<std::string, std::string> query() const { return {{"token", m_token}}; }

    KyTest::ServiceDouble m_svc;
    std::string m_token;
};

void TestSioClient::initTestCase()
{
    // Set before any client exists, so the log checks also cover the first connection.
    sio::set_log_handler(&captureSioLog);
    // Short times keep the run quick: a ping every 400 ms and 1500 ms of grace make 1900 ms until
    // a silent client is dropped.
    QVERIFY(SignalTest::startDouble(m_svc, 400, 1500));
    m_token = m_svc.roomToken(QStringLiteral("sio"), 7, QStringLiteral("123")).toStdString();
    QVERIFY(!m_token.empty());
}

void TestSioClient::init()
{
    // Runs before each test and data row, so a test may leave the server stopped or running with a
    // bad certificate.
    QVERIFY(SignalTest::startServer(m_svc)); // a fresh server with the good certificate
}

void TestSioClient::handshakeAndNamespaces()
{
    Recorder rec;
    sio::client c;
    rec.attach(c);
    // The namespace is registered before connecting, so it is joined as part of the connection
    // set-up.
    c.socket("/teko");
    // The class name holds a space, "&" and "=", which would split or garble the query if they
    // were not escaped. The "/teko" path in the address must not change the request path, which is
    // checked below to stay "/socket.io/".
    c.connect(SignalTest::signalUrl(m_svc).toStdString() + "/teko",
              {{"token", m_token}, {"className", "tok en&="}, {"classId", "123"}});
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /teko")));
    // The transport opens before any namespace does, so "open" has to be the first report.
    QCOMPARE(rec.items().first(), QStringLiteral("open"));
    QVERIFY(rec.items().contains(QStringLiteral("nsp /")));
    QVERIFY(c.opened());
    QVERIFY(!c.get_sessionid().empty());

    const QJsonArray hs = SignalTest::records(m_svc, QStringLiteral("handshake"));
    // Exactly one record, because no earlier test has connected.
    QCOMPARE(hs.size(), 1);
    const QJsonObject h = hs.at(0).toObject();
    QCOMPARE(h.value(QStringLiteral("pathname")).toString(), QStringLiteral("/socket.io/"));
    QCOMPARE(h.value(QStringLiteral("transport")).toString(), QStringLiteral("websocket"));
    const QJsonObject q = h.value(QStringLiteral("query")).toObject();
    QCOMPARE(q.value(QStringLiteral("EIO")).toString(), QStringLiteral("4"));
    QCOMPARE(q.value(QStringLiteral("transport")).toString(), QStringLiteral("websocket"));
    QCOMPARE(q.value(QStringLiteral("token")).toString(), QString::fromStdString(m_token));
    QCOMPARE(q.value(QStringLiteral("className")).toString(), QStringLiteral("tok en&="));
    QCOMPARE(q.value(QStringLiteral("classId")).toString(), QStringLiteral("123"));
    // SNI carries the host name.
    const QJsonArray tls = SignalTest::records(m_svc, QStringLiteral("tls"));
    QVERIFY(!tls.isEmpty());
    QCOMPARE(tls.last().toObject().value(QStringLiteral("servername")).toString(), QStringLiteral("localhost"));
    // The query (and so the token) never reaches our log.
    QVERIFY(!sioLog().contains(QStringLiteral("tok")));
    // The check above looks for "tok", which starts both the key "token" and the class name, so a
    // logged query shows up even in part. This one looks for the token's own value.
    QVERIFY(!sioLog().contains(QString::fromStdString(m_token)));
    c.sync_close();
}

void TestSioClient::packetsWaitForTheNamespace()
{
    sio::client c;
    Recorder rec;
    rec.attach(c);
    sio::socket::ptr s = c.socket("teko"); // a missing leading "/" is added
    QCOMPARE(s->get_namespace(), std::string("/teko"));
    // Both packets are emitted before connect() and have to be held until "/teko" is open.
    s->emit("first");
    s->emit("second", sio::message::list("x"));
    // Emits from another thread while the connection comes up keep their order.
    std::atomic<bool> go{false};
    // The thread spins until connect() has been called, so its 50 emits fall into the set-up,
    // where packets change from being held to being sent directly. That switch is where the order
    // could break.
    std::thread other([&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 50; ++i)
            s->emit("n" + std::to_string(i));
    });
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), query());
    go = true;
    other.join();
    // 52 is the two early packets plus the 50 from the thread. The count starts from zero, as the
    // test before this one sends nothing on "/teko".
    QTRY_COMPARE(SignalTest::events(m_svc, QStringLiteral("/teko")).size(), 52);
    const QStringList names = eventNames(SignalTest::events(m_svc, QStringLiteral("/teko")));
    QCOMPARE(names.mid(0, 2), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(names.at(2 + i), QStringLiteral("n%1").arg(i));
    // The record's args leave out the event name, so the second packet shows just ["x"].
    QCOMPARE(SignalTest::events(m_svc, QStringLiteral("/teko")).at(1).toObject().value(QStringLiteral("args")),
             QJsonValue(QJsonArray{QStringLiteral("x")}));
    c.sync_close();
}

void TestSioClient::eventsAndAcknowledgements()
{
    sio::client c;
    Recorder rec;
    rec.attach(c);
    sio::socket::ptr s = c.socket("/teko");
    QMutex mutex;
    QList<QByteArray> got;
    // The server's answer should arrive as an acknowledgement, not as an event. An "echo" event
    // would add an entry here and upset the count of three below.
    s->on("echo", [&](const std::string &, const sio::message::ptr &m, bool, sio::message::list &) {
        QMutexLocker lock(&mutex);
        got << QByteArray::number(m ? m->get_flag() : -1);
    });
    s->on("pushed", [&](const std::string &name, const sio::message::ptr &m, bool, sio::message::list &) {
        QMutexLocker lock(&mutex);
        QByteArray line = QByteArray::fromStdString(name) + ':';
        if (m && m->get_flag() == sio::message::flag_object) {
            // Writes each key with the number of its value's kind, so that an integer and a double
            // can be told apart in the text compared below.
            for (const auto &kv : m->get_map())
                line += QByteArray::fromStdString(kv.first) + '=' + QByteArray::number(kv.second->get_flag()) + ';';
        } else {
            // An event without arguments arrives with a null message, which must be tested before
            // it is used.
            line += m ? "kind " + QByteArray::number(m->get_flag()) : QByteArray("none");
        }
        got << line;
    });
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), query());
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /teko")));

    // An acknowledged event: the server's answer carries our values back, byte
    // buffers and nested trees included.
    auto obj = std::static_pointer_cast<sio::object_message>(sio::object_message::create());
    // This is -(2^53 - 1), the lowest integer in the range that JavaScript numbers hold exactly,
    // so it must come back from the server unchanged.
    obj->insert("n", sio::int_message::create(-9007199254740991LL));
    obj->insert("d", sio::double_message::create(2.5));
    // The length is given because the text holds a NUL, at which a plain literal would end. The 8
    // bytes are a, NUL, b, a quote, a backslash, a newline and the two UTF-8 bytes of one accented
    // letter, so JSON escaping is covered both ways.
    obj->insert("s", sio::string_message::create(std::string("a\0b\"\\\n\xc3\xa9", 8)));
    // Starts with a NUL, so the length of 3 is needed here too. The byte 0xff cannot occur in
    // UTF-8, so these bytes would not survive being sent as text.
    obj->insert("b", sio::binary_message::create(std::make_shared<const std::string>("\x00\x01\xff", 3)));
    auto arr = std::static_pointer_cast<sio::array_message>(sio::array_message::create());
    arr->push(sio::bool_message::create(true));
    arr->push(sio::null_message::create());
    obj->insert("a", arr);
    std::atomic<bool> acked{false};
    sio::message::ptr back;
    // The callback runs off the test thread. It sets acked last, so once the wait below sees true,
    // the answer is already stored.
    s->emit("echo", sio::message::list(obj), [&](const sio::message::list &answer) {
        QMutexLocker lock(&mutex);
        // An empty answer becomes a null pointer, which fails the check below instead of reading
        // an element that does not exist.
        back = answer.size() ? answer.at(0) : sio::message::ptr();
        acked = true;
    });
    QTRY_VERIFY(acked.load());
    {
        QMutexLocker lock(&mutex);
        QVERIFY(back && back->get_flag() == sio::message::flag_object);
        const auto &m = back->get_map();
        QCOMPARE(m.at("n")->get_int(), -9007199254740991LL);
        QCOMPARE(m.at("d")->get_double(), 2.5);
        QCOMPARE(m.at("s")->get_string(), std::string("a\0b\"\\\n\xc3\xa9", 8));
        QCOMPARE(m.at("b")->get_flag(), sio::message::flag_binary);
        QCOMPARE(*m.at("b")->get_binary(), std::string("\x00\x01\xff", 3));
        QCOMPARE(m.at("a")->get_vector().size(), std::size_t(2));
        QCOMPARE(m.at("a")->get_vector().at(1)->get_flag(), sio::message::flag_null);
    }

    // Server pushes: an object, a text, and an event without value.
    QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("pushed"), {QJsonObject{{QStringLiteral("k"), 1}, {QStringLiteral("j"), 1.5}}}));
    QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("pushed"), {QStringLiteral("text")}));
    QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("pushed"), {}));
    QTRY_COMPARE(got.size(), 3);
    // For {k: 1, j: 1.5} the keys come out sorted: j is a double (kind 1) and k an integer (kind
    // 0). The bare text that follows is kind 2.
    QCOMPARE(got.at(0), QByteArray("pushed:j=1;k=0;"));
    QCOMPARE(got.at(1), QByteArray("pushed:kind 2"));
    QCOMPARE(got.at(2), QByteArray("pushed:none"));
    c.sync_close();
}

void TestSioClient::malformedPacketsAreDropped()
{
    sio::client c;
    Recorder rec;
    rec.attach(c);
    sio::socket::ptr s = c.socket("/teko");
    std::atomic<int> good{0};
    s->on("good", [&](const std::string &, const sio::message::ptr &, bool, sio::message::list &) { ++good; });
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), query());
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /teko")));
    // In socket.io framing "2/teko," starts an event for that namespace. The cases are an array
    // left open, an object in place of the array, a name that is a number, an unknown packet type,
    // a placeholder numbered 7 with one attachment announced, an acknowledgement id beyond 32 bits
    // and 3000 nested arrays. Only the last entry is well formed.
    const QStringList bad{QStringLiteral("2/teko,[\"good\""), QStringLiteral("2/teko,{\"a\":1}"),
                          QStringLiteral("2/teko,[1,2]"), QStringLiteral("9"), QStringLiteral("51-/teko,[\"good\",{\"_placeholder\":true,\"num\":7}]"),
                          QStringLiteral("2/teko,99999999999[\"good\"]"), QStringLiteral("2/teko,") + QString(3000, QLatin1Char('[')),
                          QStringLiteral("2/teko,[\"good\"]")};
    for (const QString &raw : bad)
        QVERIFY(SignalTest::emitRaw(m_svc, raw));
    // The valid packet is sent last on the same link, so when it arrives the bad ones have been
    // handled. Several of those also carry the name "good"; accepting one would push the counter
    // past 1.
    QTRY_COMPARE(good.load(), 1);
    // A bad packet costs only itself, not the connection.
    QVERIFY(!rec.items().contains(QStringLiteral("drop")));
    QVERIFY(sioLog().contains(QStringLiteral("dropped a packet")));
    c.sync_close();
}

void TestSioClient::keepAliveOverSeveralIntervals()
{
    // The client pings every 400 ms; the double drops a client silent for 1900 ms.
    sio::client c;
    Recorder rec;
    rec.attach(c);
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), query());
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /")));
    // The packet records include those of earlier tests, so the loop below starts after them.
    const int before = SignalTest::records(m_svc, QStringLiteral("packet")).size();
    QTest::qWait(3000);
    int pings = 0;
    const QJsonArray packets = SignalTest::records(m_svc, QStringLiteral("packet"));
    for (int i = before; i < packets.size(); ++i)
        pings += packets.at(i).toObject().value(QStringLiteral("type")).toString() == QLatin1String("ping");
    // 3000 ms hold seven full intervals of 400 ms; asking for five leaves room for a slow machine.
    QVERIFY2(pings >= 5, qPrintable(QString::number(pings)));
    QCOMPARE(rec.count(QStringLiteral("drop")), 0);
    // A second "open" would mean that the link was lost and mended during the wait.
    QCOMPARE(rec.count(QStringLiteral("open")), 1);
    c.sync_close();
}

void TestSioClient::reconnectsWithGrowingDelay()
{
    sio::client c;
    Recorder rec;
    rec.attach(c);
    c.set_reconnect_delay(100);
    // Each delay is 1.5 times the one before, cut to whole milliseconds and capped here: 100, 150,
    // 225, 337 (from 337.5), then 400 in place of 506.
    c.set_reconnect_delay_max(400);
    sio::socket::ptr s = c.socket("/teko");
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), query());
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /teko")));
    rec.clear();
    const int base = SignalTest::events(m_svc, QStringLiteral("/teko")).size();

    QVERIFY(SignalTest::stopServer(m_svc));
    // The server stays down until the fifth attempt is announced, so the capped delay is seen as
    // well.
    QTRY_VERIFY(rec.count(QStringLiteral("reconnect 5 400")) == 1);
    // Emitted on the same socket object while there is no link; both packets must be held until
    // "/teko" opens again.
    s->emit("while_down_1");
    s->emit("while_down_2");
    QVERIFY(SignalTest::startServer(m_svc));
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /teko")));
    const QStringList items = rec.items();
    // Only the first six reports are fixed. More attempts may follow before the restarted server
    // accepts one.
    QCOMPARE(items.mid(0, 6), (QStringList{QStringLiteral("drop"), QStringLiteral("reconnect 1 100"),
                                           QStringLiteral("reconnect 2 150"), QStringLiteral("reconnect 3 225"),
                                           QStringLiteral("reconnect 4 337"), QStringLiteral("reconnect 5 400")}));
    QVERIFY(items.contains(QStringLiteral("open")));
    QVERIFY(items.contains(QStringLiteral("nsp /")));
    // Nothing emitted while down is lost.
    QTRY_COMPARE(eventNames(SignalTest::events(m_svc, QStringLiteral("/teko"))).mid(base),
                 (QStringList{QStringLiteral("while_down_1"), QStringLiteral("while_down_2")}));

    // A dropped link (no close handshake) is noticed and mended the same way.
    rec.clear();
    // A connection that succeeded resets the back-off, so this loss starts again at attempt 1 with
    // 100 ms.
    m_svc.control(QStringLiteral("signal/drop"), {{QStringLiteral("mode"), QStringLiteral("destroy")}});
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /teko")));
    QCOMPARE(rec.items().first(), QStringLiteral("drop"));
    QCOMPARE(rec.items().at(1), QStringLiteral("reconnect 1 100"));
    c.sync_close();
}

void TestSioClient::closeStopsReconnecting()
{
    sio::client c;
    Recorder rec;
    rec.attach(c);
    c.set_reconnect_delay(100);
    sio::socket::ptr s = c.socket("/teko");
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), query());
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /teko")));
    const int base = SignalTest::events(m_svc, QStringLiteral("/teko")).size();
    const int closes = SignalTest::records(m_svc, QStringLiteral("close")).size();
    c.close();
    QTRY_COMPARE(rec.count(QStringLiteral("close")), 1);
    QVERIFY(!c.opened());
    // The server must record the close too, which shows that the end reached it and was not only
    // reported on this side.
    QTRY_VERIFY(SignalTest::records(m_svc, QStringLiteral("close")).size() > closes);
    s->emit("after_close"); // the old socket is gone with the connection
    // Five times the reconnect delay of 100 ms, so an attempt that was still pending would show
    // up.
    QTest::qWait(500);
    QCOMPARE(rec.count(QStringLiteral("open")), 1);
    QVERIFY(rec.items().filter(QStringLiteral("reconnect")).isEmpty());
    // The same client connects again; a new socket holds its packets until then.
    c.socket("/teko")->emit("after_reconnect");
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), query());
    // Nothing but the new packet may follow base; "after_close" must not be delivered late over
    // the new connection.
    QTRY_COMPARE(eventNames(SignalTest::events(m_svc, QStringLiteral("/teko"))).mid(base),
                 QStringList{QStringLiteral("after_reconnect")});
    c.sync_close();
}

void TestSioClient::givesUpAfterTheLastAttempt()
{
    sio::client c;
    Recorder rec;
    rec.attach(c);
    // Two attempts, after 100 and then 150 ms, and "fail" once the second has failed too.
    c.set_reconnect_attempts(2);
    c.set_reconnect_delay(100);
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), query());
    QTRY_VERIFY(rec.items().contains(QStringLiteral("nsp /")));
    rec.clear();
    QVERIFY(SignalTest::stopServer(m_svc));
    QTRY_VERIFY(rec.items().contains(QStringLiteral("fail")));
    // A third attempt would wait 225 ms, so 400 ms is long enough to show that none is made.
    QTest::qWait(400);
    QCOMPARE(rec.items(), (QStringList{QStringLiteral("drop"), QStringLiteral("reconnect 1 100"),
                                       QStringLiteral("reconnect 2 150"), QStringLiteral("fail")}));
    QVERIFY(!c.opened());
}

void TestSioClient::refusesUntrustedPeers_data()
{
    // Each row names the certificate that the server is started with and a text that the client's
    // log must give as the reason for refusing it.
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("reason");
    QTest::addRow("unknown CA") << QStringLiteral("untrusted") << QStringLiteral("self-signed certificate");
    QTest::addRow("wrong host name") << QStringLiteral("wrongname") << QStringLiteral("does not match the host name localhost");
}

void TestSioClient::refusesUntrustedPeers()
{
    QFETCH(QString, cert);
    QFETCH(QString, reason);
    QVERIFY(SignalTest::startServer(m_svc, cert));
    {
        QMutexLocker lock(&g_sioLogMutex);
        // Cleared so that the reason found below comes from this row and not from an earlier one.
        g_sioLog.clear();
    }
    // Read after the server has started and before the client connects, so a single new handshake
    // would change the count.
    const int handshakes = SignalTest::records(m_svc, QStringLiteral("handshake")).size();
    sio::client c;
    Recorder rec;
    rec.attach(c);
    c.set_reconnect_delay(200);
    c.connect(SignalTest::signalUrl(m_svc).toStdString(), {{"token", "secret-token"}});
    // The delay is 1.5 times 200 ms. Seeing the second attempt announced means that two
    // connections were refused, so a bad certificate is retried like any other failed connection.
    QTRY_VERIFY(rec.count(QStringLiteral("reconnect 2 300")) == 1);
    QVERIFY(!rec.items().contains(QStringLiteral("open")));
    // The peer is refused during the TLS set-up, before the HTTP request that carries the query.
    // The server therefore sees no handshake and no token.
    QCOMPARE(SignalTest::records(m_svc, QStringLiteral("handshake")).size(), handshakes);
    QVERIFY2(sioLog().contains(reason), qPrintable(sioLog()));
    QVERIFY(!sioLog().contains(QStringLiteral("secret-token")));
    c.sync_close();
}

QTEST_GUILESS_MAIN(TestSioClient)
#include "tst_sioclient.moc"
