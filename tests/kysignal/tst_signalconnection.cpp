// The signaling facade's connection against the real socket.io 2.5.1 server.
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "facadesetup.h"
#include "kytest.h"
#include "kysignalhandle.h"
#include "signalreceiver.h"

// The tests share one handle and one receiver and depend on their order: the clock test runs
// offline, the connect test logs in, the three after it need that login, and quitCloses() ends it.
// The certificate rows then connect again on their own. The log check stands last so that it
// covers the whole run.
class TestSignalConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void clockTicksWithoutServer();
    void connectReportsOpenThenNamespaces();
    void periodicSyncEvery31Ticks();
    void keepAliveWithoutDrop();
    void reconnectsAfterServerRestart();
    void quitCloses();
    void untrustedServerNeverOpens_data();
    void untrustedServerNeverOpens();
    void noTokenInAnyLog();

private:
    int syncCountSince(int base);
    bool waitForLogin();

    KyTest::ServiceDouble m_svc;
    KySignalHandle *m_handle = nullptr;
    // Created in initTestCase() and deleted in cleanupTestCase(); the handle comes from instance()
    // and is not deleted here.
    SignalReceiver *m_rx = nullptr;
};

void TestSignalConnection::initTestCase()
{
    // Installed before anything else so that messages from the start-up are checked too.
    SignalTest::LogCapture::install();
    QVERIFY(SignalTest::startDouble(m_svc, 500, 1500));
    SignalTest::prepareFacade(m_svc);
    m_handle = KySignalHandle::instance();
    m_rx = new SignalReceiver(m_handle);
}

void TestSignalConnection::cleanupTestCase()
{
    m_handle->quit();
    // Gives reports still on their way time to arrive while the receiver exists.
    QTest::qWait(200);
    delete m_rx;
}

// The double's records only grow during the run, so a caller passes an earlier count as base, or 0
// for the total.
int TestSignalConnection::syncCountSince(int base)
{
    return SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("sync_time_event")).size() - base;
}

// Waits up to 10 s for the room namespace; "/" alone is not enough. Clear the receiver before
// connecting, or a report from an earlier connection ends the wait at once.
bool TestSignalConnection::waitForLogin()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        int nsps = 0;
        for (const auto &r : qAsConst(m_rx->responses))
            nsps += r.code == SIGNAL_NSP_CONNECTED && r.text == QLatin1String("/teko");
        if (nsps > 0)
            return true;
        // Runs the event loop between looks, so that reports queued for this thread can be
        // delivered.
        QTest::qWait(20);
    }
    return false;
}

void TestSignalConnection::clockTicksWithoutServer()
{
    const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch());
    // The subtraction is unsigned. A clock that is 5 ms behind wraps to a huge number, and the
    // cast turns it back into -5 before the absolute value is taken.
    QVERIFY(qAbs(qint64(m_handle->getServerTime() - now)) < 2000);
    m_handle->updateServerTime(5000000);
    const quint64 set = m_handle->getServerTime();
    QVERIFY(set == 5000000 || set == 5001000); // a tick may land in between
    // Zero must be ignored and not taken as a time; otherwise the clock would jump back below the
    // value just read.
    m_handle->updateServerTime(0);
    QVERIFY(m_handle->getServerTime() >= set);
    // Three ticks of 1000 ms after 5000000. The value stands for about a second, long enough for
    // the polling to meet it.
    QTRY_COMPARE_WITH_TIMEOUT(m_handle->getServerTime(), quint64(5003000), 5000);
    // Puts real time back, as the later tests use the same handle.
    m_handle->updateServerTime(now);
}

void TestSignalConnection::connectReportsOpenThenNamespaces()
{
    m_rx->clear();
    QVERIFY(!m_handle->isLogin());
    m_handle->connectServer();
    QVERIFY(waitForLogin());
    QTRY_COMPARE(m_rx->count(SIGNAL_NSP_CONNECTED), 2);
    QCOMPARE(m_rx->codes(), (QList<int>{SIGNAL_OPEN, SIGNAL_NSP_CONNECTED, SIGNAL_NSP_CONNECTED}));
    // The open report must come first, but the order of the two namespaces is left free, so they
    // are sorted before comparing.
    QStringList nsps{m_rx->responses.at(1).text, m_rx->responses.at(2).text};
    nsps.sort();
    QCOMPARE(nsps, (QStringList{QStringLiteral("/"), QStringLiteral("/teko")}));
    for (const auto &r : qAsConst(m_rx->responses)) {
        QVERIFY(r.onGuiThread);
        QCOMPARE(r.value, 0);
        QVERIFY(!r.payload);
    }
    QVERIFY(m_handle->isLogin());
    // One clock sync when the room namespace opens, none for "/".
    QTRY_COMPARE(syncCountSince(0), 1);
    // Time for an unwanted second sync to arrive; the wait above would have ended at the first.
    QTest::qWait(1000);
    QCOMPARE(syncCountSince(0), 1);
    QVERIFY(SignalTest::events(m_svc, QStringLiteral("/"), QStringLiteral("sync_time_event")).isEmpty());

    const QJsonArray hs = SignalTest::records(m_svc, QStringLiteral("handshake"));
    QCOMPARE(hs.size(), 1);
    QCOMPARE(hs.at(0).toObject().value(QStringLiteral("pathname")).toString(), QStringLiteral("/socket.io/"));
    const QJsonObject q = hs.at(0).toObject().value(QStringLiteral("query")).toObject();
    const QJsonObject expected{{QStringLiteral("EIO"), QStringLiteral("4")},
                               {QStringLiteral("transport"), QStringLiteral("websocket")},
                               {QStringLiteral("classId"), QStringLiteral("123")},
                               {QStringLiteral("className"), QStringLiteral("Math")},
                               {QStringLiteral("classType"), QStringLiteral("2")},
                               {QStringLiteral("lessonId"), QStringLiteral("45")},
                               {QStringLiteral("live"), QStringLiteral("1")},
                               {QStringLiteral("ppId"), QStringLiteral("u1")},
                               {QStringLiteral("token"), KyUserInfo::instance()->courseInfo.token2},
                               {QStringLiteral("type"), QStringLiteral("7")}};
    // Compares the whole object, so an extra query parameter fails the test just as a missing one
    // does.
    QCOMPARE(q, expected);
}

void TestSignalConnection::periodicSyncEvery31Ticks()
{
    // 62 ticks in a row (no timer tick can come in between) send exactly two syncs,
    // wherever the count stood, and move the clock by 62 s.
    const int base = SignalTest::events(m_svc, QStringLiteral("/teko")).size();
    const quint64 before = m_handle->getServerTime();
    // The periodic sync comes every 31 ticks, so 62 hold two of them from any starting count. If
    // the next one is 11 ticks away, they fall on ticks 11 and 42, and the one after would be on
    // 73.
    for (int i = 0; i < 62; ++i)
        QVERIFY(QMetaObject::invokeMethod(m_handle, "onSyncTimeout", Qt::DirectConnection));
    QCOMPARE(m_handle->getServerTime(), before + 62000);
    // Sent after the syncs on the same link, so once it is recorded they must have been recorded
    // too.
    m_handle->historMessage(QStringLiteral("marker"));
    QStringList names;
    QTRY_VERIFY([&] {
        // The condition is evaluated again on each poll, so the list is rebuilt each time.
        names.clear();
        const QJsonArray all = SignalTest::events(m_svc, QStringLiteral("/teko"));
        for (int i = base; i < all.size(); ++i)
            names << all.at(i).toObject().value(QStringLiteral("event")).toString();
        return names.contains(QStringLiteral("history_message_event"));
    }());
    QCOMPARE(names, (QStringList{QStringLiteral("sync_time_event"), QStringLiteral("sync_time_event"),
                                 QStringLiteral("history_message_event")}));
}

void TestSignalConnection::keepAliveWithoutDrop()
{
    QVERIFY(m_handle->isLogin());
    m_rx->clear();
    // Counts packets of all types despite its name; it only marks where the loop below starts.
    const int pingsBefore = SignalTest::records(m_svc, QStringLiteral("packet")).size();
    QTest::qWait(3000); // six ping intervals of the double
    int pings = 0;
    const QJsonArray packets = SignalTest::records(m_svc, QStringLiteral("packet"));
    for (int i = pingsBefore; i < packets.size(); ++i)
        pings += packets.at(i).toObject().value(QStringLiteral("type")).toString() == QLatin1String("ping");
    // Six intervals of 500 ms fit into the wait, and one may be missed through timing.
    QVERIFY2(pings >= 5, qPrintable(QString::number(pings)));
    // No report of any kind: a drop that was mended quickly would still leave its close and open
    // codes here.
    QCOMPARE(m_rx->codes(), QList<int>{});
    QVERIFY(m_handle->isLogin());
}

void TestSignalConnection::reconnectsAfterServerRestart()
{
    QVERIFY(m_handle->isLogin());
    m_rx->clear();
    // Taken before the stop, so that the syncs sent after the restart can be counted exactly.
    const int syncs = syncCountSince(0);
    const int base = SignalTest::events(m_svc, QStringLiteral("/teko")).size();
    QVERIFY(SignalTest::stopServer(m_svc));
    QTRY_VERIFY(m_rx->count(SIGNAL_RECONNECT) >= 1);
    // The loss is reported before the first reconnect is announced.
    QCOMPARE(m_rx->codes().first(), int(SIGNAL_CLOSE));
    QVERIFY(!m_handle->isLogin());
    // Requests made while the server is down wait for the namespace.
    m_handle->onStartRecord();
    m_handle->getGroupMembers();
    // The second attempt is scheduled when the first fails, 5000 ms after the drop.
    QTRY_VERIFY_WITH_TIMEOUT(m_rx->count(SIGNAL_RECONNECT) >= 2, 9000);
    QList<qint64> at;
    for (const auto &r : qAsConst(m_rx->responses))
        if (r.code == SIGNAL_RECONNECT)
            at << r.atMs;
    // A reconnect is reported when it is scheduled, so the gap between the two reports is the
    // first delay of 5000 ms plus the time the attempt takes to fail.
    QVERIFY2(at.at(1) - at.at(0) >= 4800 && at.at(1) - at.at(0) < 6500, qPrintable(QString::number(at.at(1) - at.at(0))));
    // A periodic clock sync falls due while the link is down: the one sent when the
    // room namespace opens again is the only one.
    for (int i = 0; i < 31; ++i)
        QVERIFY(QMetaObject::invokeMethod(m_handle, "onSyncTimeout", Qt::DirectConnection));
    // Must happen before the second attempt runs, or a third with a longer delay would follow and
    // the count of two below would not hold.
    QVERIFY(SignalTest::startServer(m_svc));
    // The next attempt comes 7500 ms later and succeeds.
    QTRY_VERIFY_WITH_TIMEOUT(m_rx->count(SIGNAL_NSP_CONNECTED) == 2, 12000);
    qint64 openedAt = 0;
    for (const auto &r : qAsConst(m_rx->responses))
        if (r.code == SIGNAL_OPEN)
            openedAt = r.atMs;
    // 7500 ms is 1.5 times the first delay. The bound is somewhat lower to allow for timer slack.
    QVERIFY2(openedAt - at.at(1) >= 7000, qPrintable(QString::number(openedAt - at.at(1))));
    QCOMPARE(m_rx->count(SIGNAL_RECONNECT), 2);
    QVERIFY(m_handle->isLogin());
    QTRY_COMPARE(syncCountSince(0), syncs + 1);
    // Whatever was sent before the marker has arrived when the marker has.
    const int markers = SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("history_message_event")).size();
    m_handle->historMessage(QStringLiteral("marker"));
    QTRY_COMPARE(SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("history_message_event")).size(),
                 markers + 1);
    // Checked again after the marker: a held-back periodic sync would have arrived by now and made
    // the count one too high.
    QCOMPARE(syncCountSince(0), syncs + 1);
    QStringList names;
    const QJsonArray after = SignalTest::events(m_svc, QStringLiteral("/teko"));
    for (int i = base; i < after.size(); ++i)
        names << after.at(i).toObject().value(QStringLiteral("event")).toString();
    // The syncs are already counted above. What remains must be the requests made while the server
    // was down, in the order they were made, and then the marker.
    names.removeAll(QStringLiteral("sync_time_event"));
    QCOMPARE(names, (QStringList{QStringLiteral("open_record_event"), QStringLiteral("get_group_members_event"),
                                 QStringLiteral("history_message_event")}));
}

void TestSignalConnection::quitCloses()
{
    QVERIFY(m_handle->isLogin());
    m_rx->clear();
    m_handle->quit();
    QTRY_COMPARE(m_rx->codes(), QList<int>{SIGNAL_CLOSE});
    QVERIFY(!m_handle->isLogin());
    QTest::qWait(500);
    // A reconnect would be reported as soon as it was scheduled, so 500 ms is enough to show one
    // although its delay is 5000 ms.
    QCOMPARE(m_rx->codes(), QList<int>{SIGNAL_CLOSE});
}

void TestSignalConnection::untrustedServerNeverOpens_data()
{
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("reason");
    QTest::addRow("unknown CA") << QStringLiteral("untrusted") << QStringLiteral("self-signed certificate");
    QTest::addRow("wrong host name") << QStringLiteral("wrongname") << QStringLiteral("does not match the host name localhost");
}

void TestSignalConnection::untrustedServerNeverOpens()
{
    QFETCH(QString, cert);
    QFETCH(QString, reason);
    QVERIFY(SignalTest::startServer(m_svc, cert));
    const int handshakes = SignalTest::records(m_svc, QStringLiteral("handshake")).size();
    m_rx->clear();
    m_handle->connectServer();
    // Searches the log of the whole run, which is not cleared because noTokenInAnyLog() needs it.
    // The rows expect different texts, so one row cannot pass on another's message.
    QTRY_VERIFY(SignalTest::LogCapture::contains(reason));
    QTest::qWait(500);
    QVERIFY(!m_rx->codes().contains(SIGNAL_OPEN));
    QVERIFY(!m_rx->codes().contains(SIGNAL_NSP_CONNECTED));
    QVERIFY(!m_handle->isLogin());
    QCOMPARE(SignalTest::records(m_svc, QStringLiteral("handshake")).size(), handshakes);
    // Must come before the good server starts, or a pending retry could connect to it.
    m_handle->quit();
    // The close is reported even though the connection never opened.
    QTRY_VERIFY(m_rx->codes().contains(SIGNAL_CLOSE));
    QVERIFY(SignalTest::startServer(m_svc));
}

void TestSignalConnection::noTokenInAnyLog()
{
    const QStringList lines = SignalTest::LogCapture::lines();
    // These two checks prove that the capture holds the lines of the connection set-up. Without
    // them the checks below would also pass on an empty log.
    QVERIFY(!lines.filter(QStringLiteral("SocketIO connectServer:")).isEmpty());
    QVERIFY(!lines.filter(QStringLiteral("classId:")).isEmpty());
    QVERIFY(lines.filter(KyUserInfo::instance()->courseInfo.token2).isEmpty());
    QVERIFY(lines.filter(QStringLiteral("SECRET")).isEmpty());
    // Extends the check from the log to the files in the resources directory.
    QVERIFY(KyTest::filesContaining(KyTest::resourcesDir(), KyUserInfo::instance()->courseInfo.token2.toUtf8()).isEmpty());
}

QTEST_GUILESS_MAIN(TestSignalConnection)
#include "tst_signalconnection.moc"
