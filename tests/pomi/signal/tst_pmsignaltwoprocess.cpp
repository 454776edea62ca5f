/*
 * Runs one signalling client in this process against a second one in a peer process, both in the
 * room "lesson-1". The cases run in declaration order and build on each other: initTestCase logs
 * both in and joins this side, peerJoins brings in the student, the cases after it rely on both
 * being present, and the last two end the peer and then this login. The peer takes commands as
 * string lists, and its reports are awaited by their leading fields. Effects on this side are read
 * from signal spies, the user list model and the message log.
 */
#include "pmdocumenthandle.h"
#include "pmsdksimulation.h"
#include "pmsignalservice.h"
#include "pmsignalsdk.h"
#include "pmuserchathandle.h"
#include "signaltestutil.h"

#include "kyuserinfo.h"
#include "kyuserlistmodel.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

// This process and a peer process in one room, meeting through the SDK's relay
// (started by the peer, which logs in first).
class TestPmSignalTwoProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void peerJoins();
    void broadcastsFromOthersOnly();
    void chatBothWays();
    void documentMessagesReceived_data();
    void documentMessagesReceived();
    void documentMessagesSent();
    void roomTokenGuardsTheRoom();
    void peerLeavesAndCrashes();
    void relayMovesWhenItsHostEnds();
    void loginConflict();

private:
    void marker();
    Peer *m_peer = nullptr;
    PmSignalService *m_service = nullptr;
    PmUserChatHandle *m_chat = nullptr;
    PmDocumentHandle *m_document = nullptr;
    QString m_peerSession;
    int m_marker = 0;
};

void TestPmSignalTwoProcess::initTestCase()
{
    // Installed before anything logs in, because peerLeavesAndCrashes later searches the captured
    // messages.
    MessageLog::install();
    // Registered so that QSignalSpy can record the chat argument and queued connections can carry
    // it.
    qRegisterMetaType<KyChatInfo>("KyChatInfo");
    m_peer = new Peer(this);
    QVERIFY(m_peer->start());
    m_peer->send({ "login", "s1" });
    const QStringList up = m_peer->waitFor({ "selfSignalConnect" });
    QVERIFY(!up.isEmpty());
    // Field 0 is the report's name and field 1 the peer's session id, which chatBothWays compares
    // with the id of a received message.
    m_peerSession = up.value(1);

    m_service = new PmSignalService;
    m_chat = new PmUserChatHandle;
    m_document = new PmDocumentHandle;
    // Both spies exist before login() so that a quick answer cannot slip by unrecorded.
    QSignalSpy connected(m_service, &KySignalService::selfSignalConnect);
    QSignalSpy joined(m_service, &KySignalService::joinRoomResult);
    m_service->login(QStringLiteral("t1"));
    QVERIFY(connected.wait(5000));
    // The relay has to belong to the peer at this point: relayMovesWhenItsHostEnds kills the peer
    // and expects the relay to turn up in this process.
    QVERIFY(!pomi::sim::hostsRelay());
    m_service->joinRoom(QStringLiteral("lesson-1"), QString(), QStringLiteral("t1"), QStringLiteral("Teacher T"), 1);
    QVERIFY(joined.wait(5000));
    QVERIFY(joined.at(0).at(0).toBool());
}

void TestPmSignalTwoProcess::cleanupTestCase()
{
    // The two handles go before the service, in the reverse of the order in which they were
    // created.
    delete m_document;
    delete m_chat;
    delete m_service;
}

void TestPmSignalTwoProcess::peerJoins()
{
    QSignalSpy other(m_service, &KySignalService::otherUserIn);
    // Emptied first, so that the name found below can only have been set by this join.
    KyUserInfo::instance()->courseInfo.studentName.clear();
    m_peer->send({ "join", "lesson-1", "", "s1", "Stu", "2" });
    QVERIFY(other.wait(5000));
    QCOMPARE(other.at(0).at(0).toString(), QStringLiteral("Stu"));
    QCOMPARE(KyUserInfo::instance()->courseInfo.studentName, QStringLiteral("Stu"));
    QVERIFY(!m_peer->waitFor({ "otherUserIn", "Teacher T" }).isEmpty());

    QAbstractItemModel *model = m_service->userListModel();
    // The model may be updated after otherUserIn is emitted, so the row count is polled and not
    // compared at once.
    QTRY_COMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data(KyUserListModel::UserRoleRole).toInt(), 1);
    QCOMPARE(model->index(1, 0).data(KyUserListModel::UserNameRole).toString(), QStringLiteral("Stu"));
    QCOMPARE(model->index(1, 0).data(KyUserListModel::MyselfRole).toBool(), false);

    // Joining again lists the room in its order (the student first); the view still
    // shows the teacher first.
    m_service->leaveRoom();
    // The list has to be empty before joining again. Otherwise the wait for two rows below could
    // be met by the old rows.
    QTRY_COMPARE(model->rowCount(), 0);
    m_service->joinRoom(QStringLiteral("lesson-1"), QString(), QStringLiteral("t1"), QStringLiteral("Teacher T"), 1);
    QTRY_COMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data(KyUserListModel::UserIdRole).toString(), QStringLiteral("t1"));
    QCOMPARE(model->index(1, 0).data(KyUserListModel::UserIdRole).toString(), QStringLiteral("s1"));
}

void TestPmSignalTwoProcess::broadcastsFromOthersOnly()
{
    QSignalSpy received(m_service, &KySignalService::rpcReceive);
    m_service->sendBroadcastRpc(28, QStringLiteral("mine"), QString());
    QVERIFY(!m_peer->waitFor({ "rpcReceive", "28", "Teacher T", "mine" }).isEmpty());
    m_peer->send({ "rpc", "30", "theirs", "" });
    QVERIFY(received.wait(5000));
    // Gives an echo of our own "mine" time to arrive. Without this pause a count of 1 would only
    // show that nothing else had come yet.
    QTest::qWait(100);
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toInt(), 30);
    QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("Stu"));
    QCOMPARE(received.at(0).at(2).toString(), QStringLiteral("theirs"));
}

void TestPmSignalTwoProcess::chatBothWays()
{
    QSignalSpy chat(m_chat, &PmUserChatHandle::reciverMessage);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    m_peer->send({ "chat", "hi there" });
    QVERIFY(chat.wait(5000));
    const KyChatInfo info = chat.at(0).at(0).value<KyChatInfo>();
    QCOMPARE(info.message(), QStringLiteral("hi there"));
    QCOMPARE(info.nickName(), QStringLiteral("Stu"));
    // The message id is the sender's session and not the user id "s1".
    QCOMPARE(info.id(), m_peerSession);
    QCOMPARE(info.type(), KyChatInfo::ChatMessage);
    // Both bounds are inclusive because the time is in whole seconds: a message sent within the
    // second in which the test began carries the same value as before.
    QVERIFY(info.timestamp() >= before && info.timestamp() <= QDateTime::currentSecsSinceEpoch());

    // An empty text still goes out; our own message does not come back to us.
    m_chat->sendMessage(QString());
    const QStringList got = m_peer->waitFor({ "chat" });
    QCOMPARE(got.value(3), QString());
    // This is the line that proves arrival. A wait that ends with an empty list would also give an
    // empty field 3, but not this name.
    QCOMPARE(got.value(2), QStringLiteral("Teacher T"));
    QTest::qWait(100);
    QCOMPARE(chat.count(), 1);
}

// The peer sends a marker document after each case; once it is here, every signal
// of the case has been delivered.
void TestPmSignalTwoProcess::marker()
{
    // openDoc is emitted on the SDK's thread: it reaches this thread queued.
    const QString text = QStringLiteral("marker-%1").arg(++m_marker);
    // The counter makes each marker text unique, so one left over from an earlier case cannot end
    // this wait.
    bool arrived = false;
    // With this as context object the lambda runs on the test's own thread, while the wait below
    // turns the event loop. The flag therefore needs no lock.
    const QMetaObject::Connection c = connect(m_document, &PmDocumentHandle::openDoc, this,
                                              [&](const QString &info) { arrived = arrived || info == text; });
    m_peer->send({ "raw", "2001", text });
    QTRY_VERIFY_WITH_TIMEOUT(arrived, 5000);
    disconnect(c);
}

void TestPmSignalTwoProcess::documentMessagesReceived_data()
{
    // A negative type selects the package channel: -2005 is sent as "pkg" with 2005, while 2003 is
    // sent as "raw" with 2003.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");  // signal and arguments, "" for nothing
    QTest::addRow("page") << 2003 << R"({"id":"d1","page":3,"step":0})" << "jumpDoc d1 3 0";
    // A page message is dropped when "ppt" is false, but the row above shows that a missing "ppt"
    // still jumps.
    QTest::addRow("page of no slides") << 2003 << R"({"id":"d1","page":3,"step":0,"ppt":false})" << "";
    QTest::addRow("page without step") << 2003 << R"({"id":"d1","page":3})" << "";
    // A fractional page is neither rounded nor cut: 2.5 arrives as page 0, and the valid step is
    // kept.
    QTest::addRow("page not whole") << 2003 << R"({"id":"d1","page":2.5,"step":1,"ppt":true})" << "jumpDoc d1 0 1";
    QTest::addRow("pen") << 2004 << R"({"id":"d1","data":"x"})" << "pptAction d1 x";
    // The signal still comes, with two empty arguments. Only the two spaces of the format string
    // are left after the name.
    QTest::addRow("pen not json") << 2004 << "no json" << "pptAction  ";
    QTest::addRow("close") << 2002 << R"({"id":"d1"})" << "";
    // The text of an open message is passed on unparsed, so broken JSON reaches the receiver as it
    // was sent.
    QTest::addRow("open not json") << 2001 << "{raw" << "openDoc {raw";
    QTest::addRow("other code") << 2099 << R"({"id":"d1"})" << "";
    QTest::addRow("live package") << -2005 << R"({"id":"d2","data":"y"})" << "pptActionLive d2 y";
}

void TestPmSignalTwoProcess::documentMessagesReceived()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QStringList seen;
    QMetaObject::Connection c[4];
    c[0] = connect(m_document, &PmDocumentHandle::jumpDoc, this, [&](const QString &id, int page, int step) {
        seen << QStringLiteral("jumpDoc %1 %2 %3").arg(id).arg(page).arg(step);
    });
    c[1] = connect(m_document, &PmDocumentHandle::pptAction, this, [&](const QString &id, const QString &a) {
        seen << QStringLiteral("pptAction %1 %2").arg(id, a);
    });
    c[2] = connect(m_document, &PmDocumentHandle::pptActionLive, this, [&](const QString &id, const QString &a) {
        seen << QStringLiteral("pptActionLive %1 %2").arg(id, a);
    });
    c[3] = connect(m_document, &PmDocumentHandle::openDoc, this, [&](const QString &info) {
        // Markers arrive through openDoc as well and must not count as a result. A test message
        // may therefore not begin with "marker-".
        if (!info.startsWith(QLatin1String("marker-")))
            seen << QStringLiteral("openDoc %1").arg(info);
    });
    if (type < 0)
        m_peer->send({ "pkg", QString::number(-type), message });
    else
        m_peer->send({ "raw", QString::number(type), message });
    // The marker goes by broadcast and says nothing about packages, so the signal itself is
    // awaited first. A package row that expects no signal would time out here.
    if (type < 0)
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000);  // packages and broadcasts are separate channels
    marker();
    // The lambdas refer to the local list, and m_document outlives this call, so they have to be
    // cut off before it returns.
    for (auto &connection : c)
        disconnect(connection);
    // Comparing the whole list also catches a repeated signal or an additional one.
    QCOMPARE(seen, expected.isEmpty() ? QStringList() : QStringList { expected });
}

void TestPmSignalTwoProcess::documentMessagesSent()
{
    m_peer->forget();  // the peer's own earlier broadcasts
    int ownAction = 0;
    const QMetaObject::Connection c = connect(m_document, &PmDocumentHandle::pptAction, this, [&] { ++ownAction; });
    QSignalSpy ownLive(m_document, &PmDocumentHandle::pptActionLive);

    m_document->sendCloseDocRpc(QStringLiteral("d1"));
    // Exact text can be compared because QJsonObject writes its keys in sorted order.
    QCOMPARE(m_peer->waitFor({ "rawrpc", "2002" }).value(2), QStringLiteral(R"({"id":"d1"})"));

    m_document->sendPenActionChanged(QStringLiteral("d1"), QStringLiteral("stroke"));
    // Parsed and compared by field, so this check does not depend on the order of the keys.
    const QJsonObject pen = QJsonDocument::fromJson(m_peer->waitFor({ "rawrpc", "2004" }).value(2).toUtf8()).object();
    QCOMPARE(pen.value("id").toString(), QStringLiteral("d1"));
    QCOMPARE(pen.value("data").toString(), QStringLiteral("stroke"));

    QVariantMap page { { "id", "d2" }, { "page", 3 }, { "step", 1 } };
    m_document->sendPageChangedRpc(page);
    QCOMPARE(m_peer->waitFor({ "rawrpc", "2003" }).value(2), QStringLiteral(R"({"id":"d2","page":3,"step":1})"));
    m_document->sendOpenDocRpc(QVariantMap { { "docId", "d3" } });
    QCOMPARE(m_peer->waitFor({ "rawrpc", "2001" }).value(2), QStringLiteral(R"({"docId":"d3"})"));

    // Live pen actions come back to the sender as well.
    m_document->sendPenActionLiveChanged(QStringLiteral("d1"), QStringLiteral("live"));
    QVERIFY(!m_peer->waitFor({ "pptActionLive", "d1", "live" }).isEmpty());
    QTRY_COMPARE(ownLive.count(), 1);
    // The peer has seen our pen action by now, so an echo of it gets until the marker's arrival to
    // raise the counter.
    marker();
    disconnect(c);
    QCOMPARE(ownAction, 0);
}

void TestPmSignalTwoProcess::roomTokenGuardsTheRoom()
{
    Peer other;
    QVERIFY(other.start());
    other.send({ "login", "s2" });
    QVERIFY(!other.waitFor({ "selfSignalConnect" }).isEmpty());
    // The token differs from the one the other members joined with. The login succeeded, so the
    // refusal comes from the join alone.
    other.send({ "join", "lesson-1", "wrong", "s2", "Sam", "2" });
    QCOMPARE(other.waitFor({ "joinRoomResult" }), QStringList({ "joinRoomResult", "0", "room token mismatch" }));
}

void TestPmSignalTwoProcess::peerLeavesAndCrashes()
{
    QAbstractItemModel *model = m_service->userListModel();
    m_peer->send({ "leave" });
    QVERIFY(!m_peer->waitFor({ "leaveRoomResult", "1" }).isEmpty());
    QTRY_COMPARE(model->rowCount(), 1);
    QVERIFY(MessageLog::contains(QStringLiteral("Stu Leaves.")));
    // The student comes back so that the counts below start from two rows. The relay case also
    // ends this same peer.
    m_peer->send({ "join", "lesson-1", "", "s1", "Stu", "2" });
    QTRY_COMPARE(model->rowCount(), 2);

    Peer other;
    QVERIFY(other.start());
    other.send({ "login", "s3" });
    other.send({ "join", "lesson-1", "", "s3", "Sol", "4" });
    QTRY_COMPARE(model->rowCount(), 3);
    // Unlike the orderly leave above, the process ends without a word. The row has to go because
    // the connection is lost, taking the count from 3 to 2.
    other.kill();
    QTRY_COMPARE(model->rowCount(), 2);
    QVERIFY(MessageLog::contains(QStringLiteral("<><>s3: onUserDisconnect")));
}

void TestPmSignalTwoProcess::relayMovesWhenItsHostEnds()
{
    QSignalSpy lost(m_service, &KySignalService::selfSignalDisconnect);
    QSignalSpy back(m_service, &KySignalService::selfSignalConnect);
    QSignalSpy joined(m_service, &KySignalService::joinRoomResult);
    // Killing the peer takes the relay down with it. From here on nothing is called on the
    // service: it has to reconnect and join the room again by itself.
    m_peer->kill();
    QVERIFY(lost.wait(5000));
    // Only our own row is kept while the connection is gone.
    QCOMPARE(m_service->userListModel()->rowCount(), 1);
    // The counts are polled because the spies may already hold the signal, and QSignalSpy::wait()
    // would then wait for another one.
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 1, 5000);
    QVERIFY(joined.last().at(0).toBool());
    // The relay has moved: initTestCase found this false for the same process.
    QVERIFY(pomi::sim::hostsRelay());
    QVERIFY(m_service->isJoinedRoom());
}

// The same user id logs in from another process, and the newer login wins: the peer connects while
// this service reports the conflict and loses both its login and its room. It runs last because no
// case could use the service afterwards.
void TestPmSignalTwoProcess::loginConflict()
{
    QSignalSpy conflict(m_service, &KySignalService::loginConflict);
    Peer other;
    QVERIFY(other.start());
    other.send({ "login", "t1" });
    QVERIFY(!other.waitFor({ "selfSignalConnect" }).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(conflict.count(), 1, 5000);
    QVERIFY(!m_service->isLogin());
    QVERIFY(!m_service->isJoinedRoom());
}

QTEST_GUILESS_MAIN(TestPmSignalTwoProcess)
#include "tst_pmsignaltwoprocess.moc"
