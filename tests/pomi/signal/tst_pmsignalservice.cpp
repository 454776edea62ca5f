/*
 * Runs one PmSignalService against the simulated SDK and a relay hosted in this process, and
 * checks its signals, user list, debug lines and the calls it makes. Every test gets a new service
 * and a new room from init(), usually goes through loginAndJoinRoom(), and then drives the service
 * or disturbs the SDK through pomi::sim. The SDK is one instance shared by all tests, so cleanup()
 * undoes held answers and network loss and logs out before the service is deleted. Results come
 * through the event loop, so spies are set up before the request they watch.
 */
#include "pmsignalservice.h"
#include "pmsdksimulation.h"
#include "pmsignalsdk.h"
#include "signaltestutil.h"

#include "kyuserinfo.h"
#include "kyuserlistmodel.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

// Compares whole lines, so the expected text must hold the call's name and all its logged
// arguments joined by "|".
bool hasCall(const std::vector<std::string> &calls, const std::string &line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

} // namespace

// One service in this process against the SDK and its relay (started here).
class TestPmSignalService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginAndJoin();
    void broadcastForms_data();
    void broadcastForms();
    void startClassFromSnapshot_data();
    void startClassFromSnapshot();
    void removeSnapshotResult_data();
    void removeSnapshotResult();
    void refusedJoin();
    void leaveAnswerBothSignalForms();
    void selfDisconnectReportedOnce();
    void logoutFromLogLine_data();
    void logoutFromLogLine();
    void destroyOutsideRoom();
    void destroyInRoom();
    void destroyWaitsForLostAnswers_data();
    void destroyWaitsForLostAnswers();
    void deletedWhileCallbacksRun();
    void releaseEndsSessionAndRestarts();

private:
    void loginAndJoinRoom(const QString &room, const QString &token = QString());
    // Different for each test and data row, so snapshots stored in one room are not delivered to
    // the next test.
    QString m_room;
    PmSignalService *m_service = nullptr;
};

void TestPmSignalService::initTestCase()
{
    MessageLog::install();
    pomi::sim::setCallLogEnabled(true);
}

// Runs before each data row as well as each plain test. Both logs are emptied after the service is
// built, so they start without the traces of its construction.
void TestPmSignalService::init()
{
    static int counter = 0;
    m_room = QStringLiteral("room-%1").arg(++counter);
    m_service = new PmSignalService;
    MessageLog::clear();
    pomi::sim::takeCallLog();
}

void TestPmSignalService::cleanup()
{
    // Runs after a failed test too, so a test that stopped halfway does not leave the SDK mute or
    // offline for the next one.
    pomi::sim::setAnswersHeld("removeSnapshot", false);
    pomi::sim::setAnswersHeld("leaveRoom", false);
    pomi::sim::setNetworkDown(false);
    // The stop line of this logout reaches this service, not the next test's.
    QSignalSpy logout(m_service, &KySignalService::logoutSucceeded);
    // Goes to the SDK directly, as the service may be in any state by now, even destroyed or
    // logged out.
    pomi::PmSignalSdk::getInstance()->logout();
    QTRY_VERIFY(!logout.isEmpty());
    delete m_service;
    m_service = nullptr;
}

// Leaves m_service logged in as t1 and joined to the room as a teacher with role 1. A failed check
// returns from this helper only; the calling test is marked as failed but goes on.
void TestPmSignalService::loginAndJoinRoom(const QString &room, const QString &token)
{
    QSignalSpy connected(m_service, &KySignalService::selfSignalConnect);
    QSignalSpy joined(m_service, &KySignalService::joinRoomResult);
    m_service->login(QStringLiteral("t1"));
    QVERIFY(connected.wait(5000));
    QVERIFY(m_service->isLogin());
    m_service->joinRoom(room, token, QStringLiteral("t1"), QStringLiteral("Teacher T"), 1);
    QVERIFY(joined.wait(5000));
    QCOMPARE(joined.at(0).at(0).toBool(), true);
}

void TestPmSignalService::loginAndJoin()
{
    QSignalSpy session(m_service, &KySignalService::sessionConnected);
    QSignalSpy other(m_service, &KySignalService::otherUserIn);
    // The user info is shared by the whole process, so it is emptied here for the later comparison
    // to prove that this join filled in the name.
    KyUserInfo::instance()->courseInfo.teacherRealName.clear();
    loginAndJoinRoom(m_room);
    QCOMPARE(session.count(), 1);
    QVERIFY(m_service->isJoinedRoom());

    QAbstractItemModel *model = m_service->userListModel();
    QCOMPARE(m_service->property("userListModel").value<QAbstractItemModel *>(), model);
    // The user list is filled a little after the join's answer, hence the repeated check.
    QTRY_COMPARE(model->rowCount(), 1);
    const QModelIndex row = model->index(0, 0);
    QCOMPARE(row.data(KyUserListModel::UserIdRole).toString(), QStringLiteral("t1"));
    QCOMPARE(row.data(KyUserListModel::MyselfRole).toBool(), true);
    QCOMPARE(row.data(KyUserListModel::PlatformRole).toString(), QStringLiteral("mac") + QSysInfo::productVersion());
    QCOMPARE(KyUserInfo::instance()->courseInfo.teacherRealName, QStringLiteral("Teacher T"));
    // Leaves time for a late otherUserIn; the service's own entry in the room must not be
    // announced as another user.
    QTest::qWait(100);
    QCOMPARE(other.count(), 0);

    int role = 0;
    QString nick;
    QString session2;
    m_service->getSelfProfile(role, nick, session2);
    QCOMPARE(role, 1);
    QCOMPARE(nick, QStringLiteral("Teacher T"));
    QCOMPARE(session2.size(), 16);

    const auto calls = pomi::sim::takeCallLog();
    QVERIFY(hasCall(calls, "login|t1|null|"));
    QVERIFY(hasCall(calls, "setRole|1"));
    // The empty field after the room is the token, which the helper leaves empty by default.
    QVERIFY(hasCall(calls, "joinRoom|t1|Teacher T|1|" + m_room.toStdString() + "||null"));
}

void TestPmSignalService::broadcastForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("call");
    // An empty third argument selects the SDK call with one text. With "snap" the call with a key
    // is used, and the key follows the message in the log line.
    QTest::addRow("one text") << QString() << "sendBroadcastRpc|hello|28|0|null";
    QTest::addRow("two texts") << "snap" << "sendBroadcastRpcKey|hello|snap|28|0|null";
}

void TestPmSignalService::broadcastForms()
{
    QFETCH(QString, text);
    QFETCH(QString, call);
    loginAndJoinRoom(m_room);
    // Drops the calls made by login and join, so that the log holds the broadcast alone.
    pomi::sim::takeCallLog();
    m_service->sendBroadcastRpc(28, QStringLiteral("hello"), text);
    QVERIFY(hasCall(pomi::sim::takeCallLog(), call.toStdString()));
}

void TestPmSignalService::startClassFromSnapshot_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<int>("line");
    // The signal needs the exact key "startclass" and a JSON message containing stat_time. A
    // vendor_line that is missing, a fraction or a text counts as 1, so 2.5 and "2" both give 1,
    // while 2 gives 2. A stat_time that is not text still starts the class, but with an empty
    // time.
    QTest::addRow("no line") << "startclass" << R"({"stat_time":"1700000000"})" << true << "1700000000" << 1;
    QTest::addRow("line 2") << "startclass" << R"({"stat_time":"1700000000","vendor_line":2})" << true << "1700000000" << 2;
    QTest::addRow("line not whole") << "startclass" << R"({"stat_time":"1","vendor_line":2.5})" << true << "1" << 1;
    QTest::addRow("line as text") << "startclass" << R"({"stat_time":"1","vendor_line":"2"})" << true << "1" << 1;
    QTest::addRow("time not text") << "startclass" << R"({"stat_time":17,"vendor_line":3})" << true << "" << 3;
    QTest::addRow("other case") << "startClass" << R"({"stat_time":"1"})" << false << "" << 0;
    QTest::addRow("no time") << "startclass" << R"({"vendor_line":2})" << false << "" << 0;
    QTest::addRow("not json") << "startclass" << "stat_time" << false << "" << 0;
}

void TestPmSignalService::startClassFromSnapshot()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(bool, emitted);
    QFETCH(QString, startTime);
    QFETCH(int, line);
    loginAndJoinRoom(m_room);
    QSignalSpy start(m_service, &KySignalService::startClass);
    QSignalSpy failed(m_service, &KySignalService::removeSnapshotFailed);
    // Stored under its key as a snapshot of the room, which a later join receives.
    m_service->sendBroadcastRpc(9, message, key);
    // Joining again delivers the room's snapshots; the removal's answer comes after them.
    m_service->joinRoom(m_room, QString(), QStringLiteral("t1"), QStringLiteral("Teacher T"), 1);
    // No snapshot has this key, so the answer is a failure. It serves as the end marker, which
    // lets the rows without a signal be checked without a fixed pause.
    m_service->removeSnapshot(QStringLiteral("absent"));
    QVERIFY(failed.wait(5000));
    QCOMPARE(start.count(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(start.at(0).at(0).toInt(), 9);
        QCOMPARE(start.at(0).at(1).toString(), startTime);
        QCOMPARE(start.at(0).at(2).toInt(), line);
    }
}

void TestPmSignalService::removeSnapshotResult_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addRow("stored key") << true;
    QTest::addRow("absent key") << false;
}

void TestPmSignalService::removeSnapshotResult()
{
    QFETCH(bool, stored);
    loginAndJoinRoom(m_room);
    // The row without this step relies on the new room having no snapshot under the key.
    if (stored)
        m_service->sendBroadcastRpc(9, QStringLiteral("{}"), QStringLiteral("startclass"));
    QSignalSpy ok(m_service, &KySignalService::removeSnapshotSucceeded);
    QSignalSpy failed(m_service, &KySignalService::removeSnapshotFailed);
    m_service->removeSnapshot(QStringLiteral("startclass"));
    // Adding both counts waits for either answer, and fails if both kinds came; the next line then
    // checks which one it was.
    QTRY_COMPARE(ok.count() + failed.count(), 1);
    QCOMPARE(ok.count(), stored ? 1 : 0);
    QVERIFY(hasCall(pomi::sim::takeCallLog(), "removeSnapshot|startclass|listener"));
    QVERIFY(MessageLog::contains(stored ? QStringLiteral("<><>: removeSnapshotSuccess")
                                        : QStringLiteral("<><>: removeSnapshotError")));
}

void TestPmSignalService::refusedJoin()
{
    // This join succeeds, so the token has gone through the whole join path before the log is
    // searched for it.
    loginAndJoinRoom(m_room, QStringLiteral("secret-token"));
    // Without a session the join is refused.
    QSignalSpy joined(m_service, &KySignalService::joinRoomResult);
    // Logs out behind the service's back, so that the refusal comes from the SDK and has to be
    // passed on with its error text.
    pomi::PmSignalSdk::getInstance()->logout();
    m_service->joinRoom(m_room, QString(), QStringLiteral("t1"), QStringLiteral("T"), 1);
    QVERIFY(joined.wait(5000));
    QCOMPARE(joined.at(0).at(0).toBool(), false);
    QCOMPARE(joined.at(0).at(1).toString(), QStringLiteral("not logged in"));
    // The token never reaches the log.
    for (const QString &line : MessageLog::lines())
        QVERIFY2(!line.contains(QLatin1String("secret-token")), qPrintable(line));
}

void TestPmSignalService::leaveAnswerBothSignalForms()
{
    loginAndJoinRoom(m_room);
    QTRY_COMPARE(m_service->userListModel()->rowCount(), 1);
    // The same answer is watched by signal name, through the base class and through the service
    // class. Receivers connected in any of these ways must get it exactly once.
    QSignalSpy byText(m_service, SIGNAL(leaveRoomResult(bool)));
    QSignalSpy byInterface(static_cast<KySignalService *>(m_service), &KySignalService::leaveRoomResult);
    QSignalSpy byService(m_service, &PmSignalService::leaveRoomResult);
    m_service->leaveRoom();
    QVERIFY(byService.wait(5000));
    // A doubled signal would arrive in this pause and raise one of the counts.
    QTest::qWait(50);
    QCOMPARE(byText.count(), 1);
    QCOMPARE(byInterface.count(), 1);
    QCOMPARE(byService.count(), 1);
    QCOMPARE(byService.at(0).at(0).toBool(), true);
    // Leaving empties the list, unlike a lost connection, which keeps it.
    QCOMPARE(m_service->userListModel()->rowCount(), 0);
    QVERIFY(!m_service->isJoinedRoom());
    QVERIFY(MessageLog::contains(QStringLiteral("PmSignalService LeaveRoomResult true")));
}

void TestPmSignalService::selfDisconnectReportedOnce()
{
    loginAndJoinRoom(m_room);
    // The own user is listed a moment after the join's answer.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->userListModel()->rowCount(), 1, 5000);
    QSignalSpy lost(m_service, &KySignalService::selfSignalDisconnect);
    QSignalSpy back(m_service, &KySignalService::selfSignalConnect);
    QSignalSpy rejoined(m_service, &KySignalService::joinRoomResult);
    pomi::sim::setNetworkDown(true);
    QVERIFY(lost.wait(5000));
    QTest::qWait(700);  // failed attempts while the network is down report no further loss
    QCOMPARE(lost.count(), 1);
    // The users stay listed during the loss, since the room is joined again once the network is
    // back.
    QCOMPARE(m_service->userListModel()->rowCount(), 1);
    pomi::sim::setNetworkDown(false);
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 5000);
    // The test makes no join call here; the join after reconnecting happens by itself and is
    // reported like a requested one.
    QTRY_COMPARE_WITH_TIMEOUT(rejoined.count(), 1, 5000);
    QCOMPARE(rejoined.at(0).at(0).toBool(), true);
    // A new loss after the connection came back is reported again.
    m_service->reconnectTcp();
    QTRY_COMPARE(lost.count(), 2);
    QTRY_COMPARE(back.count(), 2);
}

void TestPmSignalService::logoutFromLogLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("emitted");
    // The service learns of the finished logout from a log line of the SDK. The full phrase may
    // stand anywhere in the line, but a shortened one does not count.
    QTest::addRow("exact") << "StopService msg:signal is delete rtc rtc" << true;
    QTest::addRow("inside") << "12:00 [sdk] StopService msg:signal is delete rtc rtc (done)" << true;
    QTest::addRow("part") << "StopService msg:signal is delete rtc" << false;
}

void TestPmSignalService::logoutFromLogLine()
{
    QFETCH(QString, line);
    QFETCH(bool, emitted);
    QSignalSpy logout(m_service, &KySignalService::logoutSucceeded);
    pomi::sim::raiseLog(line.toStdString());
    // The exact phrase follows as a marker and yields one signal by itself, so a matching row ends
    // at 2 and the shortened one at 1.
    pomi::sim::raiseLog("StopService msg:signal is delete rtc rtc");
    QTRY_COMPARE(logout.count(), emitted ? 2 : 1);
    // Shows that no further signal follows once the expected count is reached.
    QTest::qWait(50);
    QCOMPARE(logout.count(), emitted ? 2 : 1);
}

void TestPmSignalService::destroyOutsideRoom()
{
    QSignalSpy connected(m_service, &KySignalService::selfSignalConnect);
    m_service->login(QStringLiteral("t1"));
    QVERIFY(connected.wait(5000));
    pomi::sim::takeCallLog();
    QSignalSpy logout(m_service, &KySignalService::logoutSucceeded);
    // With no room to leave and no answer outstanding, destroy() finishes before it returns: the
    // logout call is already logged and isDestorying() is false again. Only the SDK's confirmation
    // comes later.
    m_service->destroy();
    QVERIFY(hasCall(pomi::sim::takeCallLog(), "logout"));
    QVERIFY(!m_service->isDestorying());
    QVERIFY(!m_service->isLogin());
    QVERIFY(MessageLog::contains(QStringLiteral("PmSignal destroy end")));
    QVERIFY(logout.wait(5000));
    // A timer started by destroy() would have written its line within this pause.
    QTest::qWait(200);
    for (const QString &line : MessageLog::lines())
        QVERIFY2(!line.startsWith(QLatin1String("PmSignal Destroy end:")), "the timer ran");
}

void TestPmSignalService::destroyInRoom()
{
    loginAndJoinRoom(m_room);
    QSignalSpy left(m_service, &PmSignalService::leaveRoomResult);
    QSignalSpy logout(m_service, &KySignalService::logoutSucceeded);
    m_service->destroy();
    // In a room destroy() has to wait for the leave answer, so it returns with the work still
    // going on.
    QVERIFY(m_service->isDestorying());
    // A second call during that time only logs a line; the single leave result below shows that it
    // does not leave the room twice.
    m_service->destroy();
    QVERIFY(MessageLog::contains(QStringLiteral("PmSignal isDestorying")));
    QVERIFY(MessageLog::contains(QStringLiteral("PmSignal LeaveRoom begin 1")));
    QVERIFY(logout.wait(5000));
    QCOMPARE(left.count(), 1);
    QVERIFY(!m_service->isDestorying());
    QCOMPARE(m_service->userListModel()->rowCount(), 0);
    // The answer ended the wait at the tick after it came.
    const QStringList lines = MessageLog::lines().filter(QStringLiteral("PmSignal LeaveRoom end:"));
    QCOMPARE(lines.size(), 1);
    // The last word of the line is the tick count at which the wait ended. A leave that gets no
    // answer ends at 21, as destroyWaitsForLostAnswers() shows, so a smaller number means the
    // answer ended it.
    QVERIFY2(lines.at(0).section(QLatin1Char(' '), -1).toInt() < 21, qPrintable(lines.at(0)));
}

void TestPmSignalService::destroyWaitsForLostAnswers_data()
{
    QTest::addColumn<bool>("inRoom");
    QTest::addRow("outside a room") << false;
    QTest::addRow("in a room without a leave answer") << true;
}

void TestPmSignalService::destroyWaitsForLostAnswers()
{
    QFETCH(bool, inRoom);
    if (inRoom) {
        loginAndJoinRoom(m_room);
    } else {
        QSignalSpy connected(m_service, &KySignalService::selfSignalConnect);
        m_service->login(QStringLiteral("t1"));
        QVERIFY(connected.wait(5000));
    }
    // With both answers held back, each wait in destroy() has to run to its limit instead of being
    // ended by an answer.
    pomi::sim::setAnswersHeld("removeSnapshot", true);
    pomi::sim::setAnswersHeld("leaveRoom", true);
    // This request stays unanswered, which makes destroy() wait even outside a room.
    m_service->removeSnapshot(QStringLiteral("startclass"));
    QSignalSpy logout(m_service, &KySignalService::logoutSucceeded);
    m_service->destroy();
    QVERIFY(m_service->isDestorying());
    // The waits run one after the other, so this limit is longer than elsewhere.
    QVERIFY(logout.wait(10000));
    QVERIFY(!m_service->isDestorying());
    // In the room the traced order is: the wait for the removal ends at 31, leaving begins as
    // "begin 2" because it had to wait, and ends at 21 without an answer. Outside a room the leave
    // step is skipped and its count stays 0. Both rows then reach the logout.
    QVERIFY(MessageLog::contains(QStringLiteral("PmSignal waitRpc end: 31")));
    QCOMPARE(MessageLog::contains(QStringLiteral("PmSignal LeaveRoom begin 2")), inRoom);
    QVERIFY(MessageLog::contains(inRoom ? QStringLiteral("PmSignal LeaveRoom end: 21")
                                        : QStringLiteral("PmSignal LeaveRoom end: 0")));
    QVERIFY(MessageLog::contains(QStringLiteral("PmSignal Destroy end: 0")));
}

void TestPmSignalService::deletedWhileCallbacksRun()
{
    // Services come and go while the SDK delivers a stream of callbacks to them.
    loginAndJoinRoom(m_room);
    // Each short-lived service gets log lines of its own, while m_service keeps sending broadcasts
    // and removals. After one millisecond it is deleted, with callbacks possibly still on their
    // way to it.
    for (int i = 0; i < 20; ++i) {
        auto *service = new PmSignalService;
        for (int j = 0; j < 50; ++j)
            pomi::sim::raiseLog("line");
        m_service->sendBroadcastRpc(28, QStringLiteral("x"), QString());
        m_service->removeSnapshot(QStringLiteral("absent"));
        QTest::qWait(1);
        delete service;
    }
    // The service that lived through all this must still get its answers.
    QSignalSpy failed(m_service, &KySignalService::removeSnapshotFailed);
    m_service->removeSnapshot(QStringLiteral("absent"));
    QVERIFY(failed.wait(5000));
}

void TestPmSignalService::releaseEndsSessionAndRestarts()
{
    loginAndJoinRoom(m_room);
    QVERIFY(pomi::sim::hostsRelay());
    QVERIFY(QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pmsdk-sim/relay")));
    // Ends everything the SDK runs in this process without telling the service first. The service
    // must show neither a login nor a room right afterwards, and the relay's file must be gone.
    pomi::PmSignalSdk::getInstance()->release();
    QVERIFY(!m_service->isLogin());
    QVERIFY(!m_service->isJoinedRoom());
    QVERIFY(!pomi::sim::hostsRelay());
    QVERIFY(!QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pmsdk-sim/relay")));
    // The next login starts the threads (and a relay) again.
    loginAndJoinRoom(m_room);
    QVERIFY(pomi::sim::hostsRelay());
}

QTEST_GUILESS_MAIN(TestPmSignalService)
#include "tst_pmsignalservice.moc"
