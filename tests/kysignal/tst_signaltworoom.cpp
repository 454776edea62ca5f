// Two participants in one room through the real socket.io server (relaying like the
// lesson service): this process is the teacher, kysignal_peer the student.
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "facadesetup.h"
#include "kysignalhandle.h"
#include "kytest.h"
#include "signalreceiver.h"

class TestSignalTwoRoom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void bothJoin();
    void lessonStatesReachTheStudent_data();
    void lessonStatesReachTheStudent();
    void pageTurnReachesTheOtherSide();
    void documentsReachTheOtherSide();
    void grantReachesEveryone();
    void chatReachesTheOtherSide();
    void historyAnswersWithTheRoom();
    void lateJoinerGetsTheRoomState();
    void rejoinAfterServerRestartGetsTheLessonBack();
    void chatWrittenWhileDownArrivesOnceAfterTheRejoin();
    void chatWrittenOnBothSidesWhileDownArrivesOnce();
    void chatDuringARefreshWaitsForTheRejoin();
    void chatWhileTheOtherSideIsAwayWaitsForIt_data();
    void chatWhileTheOtherSideIsAwayWaitsForIt();
    void strangerCannotLead_data();
    void strangerCannotLead();
    void lessonEndReachesTheStudent();
    void endedLessonCannotBeEnteredAgain();
    void forgedConnectionCodeReachesNobody();
    void chatThatCannotGoOutIsReportedFailed();

private:
    bool peerSaid(const QString &line, int timeoutMs = 8000);
    bool peerSaidMatching(const QRegularExpression &re, int timeoutMs = 8000);
    void forgetPeer();
    QJsonArray answers(const QString &event) const;
    void tell(const QByteArray &command) { m_peer.write(command + '\n'); }

    KyTest::ServiceDouble m_svc;
    QProcess m_peer;
    QStringList m_peerLines;
    KySignalHandle *m_handle = nullptr;
    SignalReceiver *m_rx = nullptr;
};

void TestSignalTwoRoom::initTestCase()
{
    SignalTest::LogCapture::install();
    QVERIFY(SignalTest::startDouble(m_svc));
    QVERIFY(SignalTest::setRelay(m_svc, true));
    SignalTest::prepareFacade(m_svc);
    KyUserInfo *info = KyUserInfo::instance();
    info->loginInfo.userId = QStringLiteral("t1");
    info->loginInfo.userNickName = QStringLiteral("Tea");
    info->loginInfo.userRole = 1;
    QVERIFY(SignalTest::useRoomToken(m_svc));
    m_handle = KySignalHandle::instance();
    m_rx = new SignalReceiver(m_handle);

    m_peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_peer.start(KyTest::macosDir() + QStringLiteral("/kysignal_peer"),
                 {QStringLiteral("--user"), QStringLiteral("s1"), QStringLiteral("--nick"), QStringLiteral("Stu"),
                  QStringLiteral("--role"), QStringLiteral("2"), QStringLiteral("--token"),
                  m_svc.roomToken(QStringLiteral("s1"), 7, QStringLiteral("123"))});
    QVERIFY(m_peer.waitForStarted());
    m_handle->connectServer();
    QTRY_VERIFY(m_handle->isLogin());
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 1|/teko|0")));
    QVERIFY(peerSaid(QStringLiteral("R 1|/teko|0")));
}

void TestSignalTwoRoom::cleanupTestCase()
{
    m_peer.closeWriteChannel();
    if (!m_peer.waitForFinished(5000))
        m_peer.kill();
    m_handle->quit();
    QTest::qWait(200);
    delete m_rx;
}

bool TestSignalTwoRoom::peerSaid(const QString &line, int timeoutMs)
{
    return peerSaidMatching(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(line) + QLatin1Char('$')),
                            timeoutMs);
}

bool TestSignalTwoRoom::peerSaidMatching(const QRegularExpression &re, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        while (m_peer.canReadLine())
            m_peerLines << QString::fromUtf8(m_peer.readLine()).trimmed();
        if (!m_peerLines.filter(re).isEmpty())
            return true;
        QTest::qWait(20);
    }
    qWarning() << "peer said:" << m_peerLines;
    return false;
}

void TestSignalTwoRoom::forgetPeer()
{
    while (m_peer.canReadLine())
        m_peer.readLine();
    m_peerLines.clear();
}

// What the relay sent for an event, as it logged it.
QJsonArray TestSignalTwoRoom::answers(const QString &event) const
{
    QJsonArray out;
    for (const QJsonValue &v : SignalTest::records(m_svc, QStringLiteral("answer")))
        if (v.toObject().value(QStringLiteral("event")).toString() == event)
            out.append(v);
    return out;
}

void TestSignalTwoRoom::bothJoin()
{
    m_handle->joinGroup(QString());
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 7||0")));
    tell("join");
    QVERIFY(peerSaid(QStringLiteral("R 7||0")));
    // The teacher hears of the student; the user list shows both, teacher first.
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("otherIn Stu")));
    QTRY_COMPARE(m_handle->userListModel()->rowCount(), 2);
    QCOMPARE(m_handle->userListModel()->index(0, 0).data().toString(), QStringLiteral(" Teacher: Tea"));
    QCOMPARE(m_handle->userListModel()->index(1, 0).data().toString(), QStringLiteral(" Student: Stu"));
}

// Start, pause and resume of the teacher: the teacher has its answer, the student the
// lesson status with the start time the request carried and the line of the start.
void TestSignalTwoRoom::lessonStatesReachTheStudent_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("teacherAnswer");
    QTest::addColumn<QString>("studentStatus");
    QTest::addRow("start") << "start" << "1600000000" << "R 9||0" << "lesson 1|1600000000|2|1";
    QTest::addRow("pause") << "pause" << "1600000010" << "" << "lesson 1|1600000010|2|2";
    QTest::addRow("resume") << "resume" << "1600000020" << "" << "lesson 1|1600000020|2|1";
}

void TestSignalTwoRoom::lessonStatesReachTheStudent()
{
    QFETCH(QString, request);
    QFETCH(QString, startTime);
    QFETCH(QString, teacherAnswer);
    QFETCH(QString, studentStatus);
    const int answered = SignalTest::records(m_svc, QStringLiteral("answer")).size();
    if (request == QLatin1String("start"))
        m_handle->onStartLive(2, startTime);
    else if (request == QLatin1String("pause"))
        m_handle->onPauseLive(startTime);
    else
        m_handle->onRecoverLive(startTime);
    QVERIFY(peerSaid(studentStatus));
    if (!teacherAnswer.isEmpty())
        QTRY_VERIFY(m_rx->lines.contains(teacherAnswer));
    // Every request has its answer to the sender, and the teacher hears no status.
    QTRY_VERIFY(SignalTest::records(m_svc, QStringLiteral("answer")).size() >= answered + 2);
    QVERIFY(m_rx->lines.filter(QStringLiteral("lesson ")).isEmpty());
}

void TestSignalTwoRoom::pageTurnReachesTheOtherSide()
{
    // The page goes out as a number and arrives as that page (not page 0).
    m_handle->whiteboardPaint(QString(), QStringLiteral("d1"), 5, 2, 0);
    QVERIFY(peerSaid(QStringLiteral("paint 2|d1|5|")));
    tell("paint d2 7");
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("paint 2|d2|7|")));
}

// Documents opened and deleted by the teacher reach the student as the events its
// document view reads: the page links counted, the document id of a deletion.
void TestSignalTwoRoom::documentsReachTheOtherSide()
{
    const QStringList links{QStringLiteral("p1.html"), QStringLiteral("p2.html"), QStringLiteral("p3.html")};
    m_handle->whiteboardCreateDoc(QStringLiteral("d8"), QString(), QStringLiteral("Old"), QStringLiteral("https://docs/8"),
                                  QStringLiteral("https://docs/8/index.html"), 3, 1, links);
    QVERIFY(peerSaid(QStringLiteral("docCreate d8|Old|https://docs/8|https://docs/8/index.html|3|1")));
    m_handle->whiteboardDocDelete(QStringLiteral("d8"));
    QVERIFY(peerSaid(QStringLiteral("docDelete d8")));
    m_handle->whiteboardCreateDoc(QStringLiteral("d9"), QString(), QStringLiteral("Slides"), QStringLiteral("https://docs/9"),
                                  QStringLiteral("https://docs/9/index.html"), 3, 1, links);
    QVERIFY(peerSaid(QStringLiteral("docCreate d9|Slides|https://docs/9|https://docs/9/index.html|3|1")));
    m_handle->whiteboardPaint(QString(), QStringLiteral("d9"), 3, 2, 0);
    QVERIFY(peerSaid(QStringLiteral("paint 2|d9|3|")));
    m_handle->whiteboardPaint(QStringLiteral("{\"line\":1}"), QStringLiteral("d9"), 3, 1, 0);
    QVERIFY(peerSaid(QStringLiteral("paint 1|d9|3|{\"line\":1}")));
    // Neither comes back to the teacher.
    QVERIFY(m_rx->lines.filter(QStringLiteral("docCreate")).isEmpty());
}

void TestSignalTwoRoom::grantReachesEveryone()
{
    m_handle->onGrantPermissions(QStringLiteral("s1"), true, QString());
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 20|s1|0")));
    QVERIFY(peerSaid(QStringLiteral("R 20|s1|0")));
}

void TestSignalTwoRoom::chatReachesTheOtherSide()
{
    m_handle->updateServerTime(1600000000000ULL);
    m_handle->chat(QStringLiteral("hello student"));
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 19||0")));
    QVERIFY(peerSaid(QStringLiteral("chat t1|Tea|1600000000000|hello student|0")));
    tell("chat hi teacher");
    QVERIFY(peerSaid(QStringLiteral("R 19||0")));
    const QRegularExpression received(QStringLiteral("^chat s1\\|Stu\\|\\d{13}\\|hi teacher\\|0$"));
    QTRY_VERIFY(!m_rx->lines.filter(received).isEmpty());
}

// The history requests are answered with what the room holds.
void TestSignalTwoRoom::historyAnswersWithTheRoom()
{
    m_handle->historMessage(QString());
    m_handle->historyWhiteboard(1);
    QTRY_VERIFY(!answers(QStringLiteral("history_whiteboard_event")).isEmpty());
    QTRY_VERIFY(!answers(QStringLiteral("history_message_event")).isEmpty());
    const QJsonObject chats = answers(QStringLiteral("history_message_event")).last().toObject();
    QCOMPARE(chats.value(QStringLiteral("to")).toString(), QStringLiteral("self"));
    QStringList texts;
    for (const QJsonValue &m : chats.value(QStringLiteral("args")).toArray().at(0).toObject()
                                   .value(QStringLiteral("content")).toArray())
        texts << m.toObject().value(QStringLiteral("ppId")).toString() + QLatin1Char(':')
                     + m.toObject().value(QStringLiteral("content")).toString();
    QCOMPARE(texts, (QStringList{QStringLiteral("t1:hello student"), QStringLiteral("s1:hi teacher")}));
    const QJsonObject board = answers(QStringLiteral("history_whiteboard_event")).last().toObject()
                                  .value(QStringLiteral("args")).toArray().at(0).toObject()
                                  .value(QStringLiteral("content")).toObject();
    QCOMPARE(board.value(QStringLiteral("currentPageInfo")).toObject().value(QStringLiteral("docId")).toString(),
             QStringLiteral("d9"));
    QCOMPARE(board.value(QStringLiteral("docInfoList")).toArray().size(), 1);
}

// A student who leaves and comes back while the lesson runs learns the lesson, the
// whiteboard and the members from the room, as a late joiner would.
void TestSignalTwoRoom::lateJoinerGetsTheRoomState()
{
    tell("exit");
    QVERIFY(peerSaid(QStringLiteral("exit s1|Stu|7")));
    QTRY_COMPARE(m_handle->userListModel()->rowCount(), 1);
    forgetPeer();
    tell("join");
    QVERIFY(peerSaid(QStringLiteral("R 7||0")));
    QVERIFY(peerSaid(QStringLiteral("lesson 1|1600000020|2|1")));
    QVERIFY(peerSaidMatching(QRegularExpression(QStringLiteral(
        "^R 15\\|\\|0 \\[3,d9,\\{\"line\":1\\},d9:1:3:1:\\d+:Slides:https://docs/9:https://docs/9/index.html\\]$"))));
    QTRY_COMPARE(m_handle->userListModel()->rowCount(), 2);
}

// The signaling server goes away mid-lesson and comes back: both reconnect, join
// again and get the running lesson back.
void TestSignalTwoRoom::rejoinAfterServerRestartGetsTheLessonBack()
{
    m_rx->clear();
    forgetPeer();
    QVERIFY(SignalTest::stopServer(m_svc));
    QTRY_VERIFY_WITH_TIMEOUT(!m_handle->isLogin(), 10000);
    QVERIFY(SignalTest::startServer(m_svc));
    QTRY_VERIFY_WITH_TIMEOUT(m_rx->lines.contains(QStringLiteral("R 1|/teko|0")), 30000);
    QVERIFY(peerSaid(QStringLiteral("R 1|/teko|0"), 30000));
    QTRY_VERIFY(m_handle->isLogin());
    m_handle->joinGroup(QString());
    tell("join");
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("lesson 1|1600000020|2|1")));
    QVERIFY(peerSaid(QStringLiteral("lesson 1|1600000020|2|1")));
    m_handle->getGroupMembers();
    QTRY_COMPARE(m_handle->userListModel()->rowCount(), 2);
}

// Messages written while the signaling server is away wait for the room: after the
// reconnection and the join they reach the other side once each, in the order they
// were written, and each is reported sent.
void TestSignalTwoRoom::chatWrittenWhileDownArrivesOnceAfterTheRejoin()
{
    m_rx->clear();
    forgetPeer();
    QSignalSpy sent(m_handle, &KySignalHandle::sigChatMessageSent);
    QSignalSpy failed(m_handle, &KySignalHandle::sigChatMessageFailed);
    QVERIFY(SignalTest::stopServer(m_svc));
    QTRY_VERIFY_WITH_TIMEOUT(!m_handle->isLogin(), 10000);
    m_handle->chat(QStringLiteral("written while down 1"));
    m_handle->chat(QStringLiteral("written while down 2"));
    QVERIFY(SignalTest::startServer(m_svc));
    QTRY_VERIFY_WITH_TIMEOUT(m_rx->lines.contains(QStringLiteral("R 1|/teko|0")), 30000);
    QVERIFY(peerSaid(QStringLiteral("R 1|/teko|0"), 30000));
    tell("join");
    QVERIFY(peerSaid(QStringLiteral("R 7||0")));
    QCOMPARE(sent.count(), 0);
    m_handle->joinGroup(QString());
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 7||0")));
    m_handle->chat(QStringLiteral("written after"));
    QVERIFY(peerSaidMatching(QRegularExpression(QStringLiteral("^chat t1\\|Tea\\|\\d+\\|written after\\|0$"))));
    const QStringList got = m_peerLines.filter(QRegularExpression(QStringLiteral("^chat t1\\|")));
    QStringList texts;
    for (const QString &l : got)
        texts << l.section(QLatin1Char('|'), 3, 3);
    QCOMPARE(texts, (QStringList{QStringLiteral("written while down 1"), QStringLiteral("written while down 2"),
                                 QStringLiteral("written after")}));
    QCOMPARE(sent.count(), 3);
    QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("written while down 1"));
    QCOMPARE(sent.at(1).at(0).toString(), QStringLiteral("written while down 2"));
    QCOMPARE(failed.count(), 0);
}

// The chat lines one side received from the other (the texts, in order).
static QStringList chatTexts(const QStringList &lines, const QString &from)
{
    QStringList texts;
    for (const QString &l : lines.filter(QRegularExpression(QStringLiteral("^chat %1\\|").arg(from))))
        texts << l.section(QLatin1Char('|'), 3, 3);
    return texts;
}

// The whole signaling server restarts: both sides wrote while it was away and come
// back on the same schedule. The one that joins first finds nobody in the room; its
// lines wait, shown as waiting, until the other is there. Every line arrives once.
void TestSignalTwoRoom::chatWrittenOnBothSidesWhileDownArrivesOnce()
{
    m_rx->clear();
    forgetPeer();
    QSignalSpy held(m_handle, &KySignalHandle::sigChatMessageHeld);
    QSignalSpy sent(m_handle, &KySignalHandle::sigChatMessageSent);
    QSignalSpy failed(m_handle, &KySignalHandle::sigChatMessageFailed);
    QVERIFY(SignalTest::stopServer(m_svc));
    QTRY_VERIFY_WITH_TIMEOUT(!m_handle->isLogin(), 10000);
    QVERIFY(peerSaid(QStringLiteral("R 3||0"), 10000));
    m_handle->chat(QStringLiteral("teacher while down 1"));
    m_handle->chat(QStringLiteral("teacher while down 2"));
    tell("chat student while down 1");
    tell("chat student while down 2");
    QCOMPARE(held.count(), 2);
    QVERIFY(SignalTest::startServer(m_svc));
    QTRY_VERIFY_WITH_TIMEOUT(m_rx->lines.contains(QStringLiteral("R 1|/teko|0")), 30000);
    QVERIFY(peerSaid(QStringLiteral("R 1|/teko|0"), 30000));
    // The teacher is back in the room first, alone.
    m_handle->joinGroup(QString());
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 7||0")));
    const int listed = answers(QStringLiteral("get_group_members_event")).size();
    m_handle->getGroupMembers();
    QTRY_VERIFY(answers(QStringLiteral("get_group_members_event")).size() > listed);
    QCOMPARE(sent.count(), 0);
    tell("join");
    QVERIFY(peerSaid(QStringLiteral("R 7||0")));
    // One more line each way behind the held ones: when it is there, all are.
    QTRY_COMPARE(sent.count(), 2);
    m_handle->chat(QStringLiteral("teacher after"));
    tell("chat student after");
    QVERIFY(peerSaidMatching(QRegularExpression(QStringLiteral("^chat t1\\|Tea\\|\\d+\\|teacher after\\|0$"))));
    QTRY_VERIFY(chatTexts(m_rx->lines, QStringLiteral("s1")).contains(QStringLiteral("student after")));
    QCOMPARE(chatTexts(m_peerLines, QStringLiteral("t1")),
             (QStringList{QStringLiteral("teacher while down 1"), QStringLiteral("teacher while down 2"),
                          QStringLiteral("teacher after")}));
    QCOMPARE(chatTexts(m_rx->lines, QStringLiteral("s1")),
             (QStringList{QStringLiteral("student while down 1"), QStringLiteral("student while down 2"),
                          QStringLiteral("student after")}));
    QCOMPARE(sent.count(), 3);
    QCOMPARE(failed.count(), 0);
}

// A refresh leaves the room and joins it again: what is written in between waits for
// the join and goes out once after it, not while this side is out of the room.
void TestSignalTwoRoom::chatDuringARefreshWaitsForTheRejoin()
{
    m_rx->clear();
    forgetPeer();
    QSignalSpy held(m_handle, &KySignalHandle::sigChatMessageHeld);
    QSignalSpy sent(m_handle, &KySignalHandle::sigChatMessageSent);
    m_handle->exiGroup(QString(), QStringLiteral("t1"));
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("exit t1|Tea|6")));
    m_handle->chat(QStringLiteral("typed during the refresh"));
    QCOMPARE(held.count(), 1);
    // The room has answered a request made after the line: the line has not gone out.
    const int listed = answers(QStringLiteral("get_group_members_event")).size();
    m_handle->getGroupMembers();
    QTRY_VERIFY(answers(QStringLiteral("get_group_members_event")).size() > listed);
    for (const QJsonValue &a : answers(QStringLiteral("receive_message_event")))
        QVERIFY(!QJsonDocument(a.toObject()).toJson().contains("typed during the refresh"));
    QCOMPARE(sent.count(), 0);
    m_handle->joinGroup(QString());
    QVERIFY(peerSaidMatching(
        QRegularExpression(QStringLiteral("^chat t1\\|Tea\\|\\d+\\|typed during the refresh\\|0$"))));
    QTRY_COMPARE(sent.count(), 1);
    QCOMPARE(chatTexts(m_peerLines, QStringLiteral("t1")), QStringList{QStringLiteral("typed during the refresh")});
}

// The side that stays connected writes while the other is out of the room (it
// refreshes, or its connection dropped and the room announced its exit): the lines
// wait, shown as waiting, and reach the other side once each, in order, when it is
// back; nothing of them is relayed to the empty room.
void TestSignalTwoRoom::chatWhileTheOtherSideIsAwayWaitsForIt_data()
{
    QTest::addColumn<bool>("teacherAway");
    QTest::addColumn<bool>("drop");
    QTest::addRow("the student refreshes") << false << false;
    QTest::addRow("the teacher refreshes") << true << false;
    QTest::addRow("the student's connection drops") << false << true;
}

void TestSignalTwoRoom::chatWhileTheOtherSideIsAwayWaitsForIt()
{
    QFETCH(bool, teacherAway);
    QFETCH(bool, drop);
    m_rx->clear();
    forgetPeer();
    QSignalSpy held(m_handle, &KySignalHandle::sigChatMessageHeld);
    QSignalSpy sent(m_handle, &KySignalHandle::sigChatMessageSent);
    QSignalSpy failed(m_handle, &KySignalHandle::sigChatMessageFailed);
    const QStringList lines{QStringLiteral("while away 1"), QStringLiteral("while away 2")};
    const QStringList all = lines + QStringList{QStringLiteral("after")};
    const int chats = answers(QStringLiteral("receive_message_event")).size();
    if (teacherAway) {
        // The student writes while the teacher refreshes.
        m_handle->exiGroup(QString(), QStringLiteral("t1"));
        QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("exit t1|Tea|6")));
        for (const QString &l : lines)
            tell("chat " + l.toUtf8());
        QVERIFY(peerSaid(QStringLiteral("held ") + lines.last()));
        QVERIFY(m_peerLines.filter(QRegularExpression(QStringLiteral("^sent "))).isEmpty());
        m_handle->joinGroup(QString());
        QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 7||0")));
        m_handle->getGroupMembers();
        // One more line behind the waiting ones: when it is there, all are.
        QVERIFY(peerSaid(QStringLiteral("sent ") + lines.last()));
        tell("chat after");
        QTRY_VERIFY(chatTexts(m_rx->lines, QStringLiteral("s1")).contains(QStringLiteral("after")));
        QCOMPARE(chatTexts(m_rx->lines, QStringLiteral("s1")), all);
        QVERIFY(peerSaid(QStringLiteral("sent after")));
        QCOMPARE(m_peerLines.filter(QRegularExpression(QStringLiteral("^sent "))),
                 (QStringList{QStringLiteral("sent while away 1"), QStringLiteral("sent while away 2"),
                              QStringLiteral("sent after")}));
    } else {
        // The teacher writes while the student refreshes, or after its link dropped.
        if (drop) {
            QVERIFY(m_svc.control(QStringLiteral("signal/drop"),
                                  {{QStringLiteral("to"), QStringLiteral("ppId:s1")}, {QStringLiteral("mode"), QStringLiteral("destroy")}})
                        .value(QStringLiteral("dropped")).toInt() > 0);
        } else {
            tell("exit");
            QVERIFY(peerSaid(QStringLiteral("exit s1|Stu|7")));
        }
        QTRY_COMPARE(m_handle->userListModel()->rowCount(), 1);
        for (const QString &l : lines)
            m_handle->chat(l);
        QCOMPARE(held.count(), 2);
        // The room has answered a request made after the lines: none of them went out.
        const int listed = answers(QStringLiteral("get_group_members_event")).size();
        m_handle->getGroupMembers();
        QTRY_VERIFY(answers(QStringLiteral("get_group_members_event")).size() > listed);
        QCOMPARE(answers(QStringLiteral("receive_message_event")).size(), chats);
        QCOMPARE(sent.count(), 0);
        if (drop)
            QVERIFY(peerSaid(QStringLiteral("R 1|/teko|0"), 30000));
        tell("join");
        QTRY_COMPARE(sent.count(), 2);
        m_handle->chat(QStringLiteral("after"));
        QVERIFY(peerSaidMatching(QRegularExpression(QStringLiteral("^chat t1\\|Tea\\|\\d+\\|after\\|0$"))));
        QCOMPARE(chatTexts(m_peerLines, QStringLiteral("t1")), all);
        QCOMPARE(sent.count(), 3);
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(sent.at(i).at(0).toString(), all.at(i));
    }
    QCOMPARE(failed.count(), 0);
    QTRY_COMPARE(m_handle->userListModel()->rowCount(), 2);
}

// A connection that poses as the room's teacher (user type 6 in its query) with a
// token the double never handed out, or none, is not let in; with a student's own
// token it is that student, and the room passes none of the teacher's part from it:
// no start or stop, no switch request, no document. The lesson runs on.
void TestSignalTwoRoom::strangerCannotLead_data()
{
    QTest::addColumn<QString>("token"); // "student": the room token of the student s9
    QTest::addRow("made-up token") << "room.eyJwcElkIjoieDkiLCJ0eXBlIjo2LCJjbGFzc0lkIjoiMTIzIn0.forged";
    QTest::addRow("no token") << "";
    QTest::addRow("a student's own token") << "student";
}

void TestSignalTwoRoom::strangerCannotLead()
{
    QFETCH(QString, token);
    const bool student = token == QLatin1String("student");
    if (student)
        token = m_svc.roomToken(QStringLiteral("s9"), 7, QStringLiteral("123"));
    m_rx->clear();
    forgetPeer();
    const auto refusals = [this](const QString &reason) {
        int n = 0;
        for (const QJsonValue &v : SignalTest::records(m_svc, QStringLiteral("refused")))
            n += v.toObject().value(QStringLiteral("reason")).toString() == reason;
        return n;
    };
    const int strangers = refusals(QStringLiteral("no room token"));
    const int notTeacher = refusals(QStringLiteral("not the teacher"));
    const int notSender = refusals(QStringLiteral("not the sender of 28")) + refusals(QStringLiteral("not the sender of 32"));
    const int answered = SignalTest::records(m_svc, QStringLiteral("answer")).size();

    // The stranger: the teacher's role in its query (user type 6).
    QProcess stranger;
    stranger.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stranger.start(KyTest::macosDir() + QStringLiteral("/kysignal_peer"),
                   {QStringLiteral("--user"), student ? QStringLiteral("s9") : QStringLiteral("x9"), QStringLiteral("--nick"),
                    QStringLiteral("Boss"), QStringLiteral("--role"), QStringLiteral("1"), QStringLiteral("--token"), token});
    QVERIFY(stranger.waitForStarted());
    const auto finish = qScopeGuard([&stranger] {
        stranger.closeWriteChannel();
        if (!stranger.waitForFinished(5000))
            stranger.kill();
    });
    QStringList said;
    const auto strangerSaid = [&](const QString &line) {
        return QTest::qWaitFor([&] {
            while (stranger.canReadLine())
                said << QString::fromUtf8(stranger.readLine()).trimmed();
            return said.contains(line);
        }, 10000);
    };
    if (student) {
        // In the room as the student its token names.
        QVERIFY(strangerSaid(QStringLiteral("R 1|/teko|0")));
        stranger.write("join\n");
        QVERIFY(strangerSaid(QStringLiteral("R 7||0")));
        QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("otherIn Boss")));
    } else {
        // Refused at the handshake.
        QTRY_VERIFY_WITH_TIMEOUT(refusals(QStringLiteral("no room token")) > strangers, 10000);
    }
    stranger.write("join\nstart 4 1600000099\nbroadcast 28 4#9\nbroadcast 32 x\ndoc d66\nstop\n");
    if (student) {
        QTRY_COMPARE(refusals(QStringLiteral("not the teacher")), notTeacher + 3);
        QTRY_COMPARE(refusals(QStringLiteral("not the sender of 28")) + refusals(QStringLiteral("not the sender of 32")),
                     notSender + 2);
    }
    // The room's teacher and student hear nothing of it, and the lesson runs on.
    const int listed = answers(QStringLiteral("get_group_members_event")).size();
    m_handle->getGroupMembers();
    QTRY_VERIFY(answers(QStringLiteral("get_group_members_event")).size() > listed);
    const QJsonArray all = SignalTest::records(m_svc, QStringLiteral("answer"));
    for (int i = answered; i < all.size(); ++i) {
        // (what the room answers the stranger itself, its join, is its own business)
        if (all.at(i).toObject().value(QStringLiteral("to")).toString() == QLatin1String("self"))
            continue;
        const QString event = all.at(i).toObject().value(QStringLiteral("event")).toString();
        QVERIFY2(event != QLatin1String("lesson_status_event") && event != QLatin1String("general_event")
                     && event != QLatin1String("whiteboard_doc_create_event")
                     && event != QLatin1String("start_lesson_event") && event != QLatin1String("stop_lesson_event"),
                 qPrintable(event));
    }
    QVERIFY(m_rx->lines.filter(QRegularExpression(QStringLiteral("^(lesson|docCreate|R 28|R 32) "))).isEmpty());
    QVERIFY(m_peerLines.filter(QRegularExpression(QStringLiteral("^(lesson|docCreate|R 28|R 32) "))).isEmpty());
    const QJsonObject rooms = m_svc.control(QStringLiteral("signal/rooms")).value(QStringLiteral("rooms")).toObject();
    const QJsonObject lesson = rooms.value(QStringLiteral("123")).toObject().value(QStringLiteral("lesson")).toObject();
    QCOMPARE(lesson.value(QStringLiteral("status")).toInt(), 1);
    QCOMPARE(lesson.value(QStringLiteral("startTime")).toInt(), 1600000020);
    if (student) {
        stranger.write("exit\n");
        QTRY_COMPARE(m_handle->userListModel()->rowCount(), 2);
    }
}

void TestSignalTwoRoom::lessonEndReachesTheStudent()
{
    m_handle->onStopLive();
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 12||0")));
    // The end keeps the lesson's start time in seconds (the request carries the clock).
    QVERIFY(peerSaid(QStringLiteral("lesson 1|1600000020|2|4")));
    const QJsonObject rooms = m_svc.control(QStringLiteral("signal/rooms")).value(QStringLiteral("rooms")).toObject();
    QCOMPARE(rooms.value(QStringLiteral("123")).toObject().value(QStringLiteral("lesson")).toObject()
                 .value(QStringLiteral("status")).toInt(), 4);
}

// As the lesson service does: the room of a lesson that is over refuses the join
// (status 3, which the classroom reads as "the lesson is over").
void TestSignalTwoRoom::endedLessonCannotBeEnteredAgain()
{
    m_rx->clear();
    forgetPeer();
    m_handle->joinGroup(QString());
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 7||3")));
    QVERIFY(!m_rx->lines.contains(QStringLiteral("R 7||0")));
    bool refused = false;
    for (const QJsonValue &v : SignalTest::records(m_svc, QStringLiteral("refused")))
        refused |= v.toObject().value(QStringLiteral("event")).toString() == QLatin1String("join_group_event")
                   && v.toObject().value(QStringLiteral("reason")).toString() == QLatin1String("lesson over");
    QVERIFY(refused);
}

void TestSignalTwoRoom::forgedConnectionCodeReachesNobody()
{
    m_rx->clear();
    tell("broadcast 3 x");   // what a forged "general_event" would carry
    tell("broadcast 7 ok");
    tell("broadcast 30 1#0"); // a real room broadcast (a student's result), after them
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 30|1#0|-1")));
    QVERIFY(peerSaid(QStringLiteral("R 30|1#0|-1")));
    QCOMPARE(m_rx->lines, QStringList{QStringLiteral("R 30|1#0|-1")});
    QVERIFY(!m_peerLines.contains(QStringLiteral("R 3|x|-1")));
    QVERIFY(!m_peerLines.contains(QStringLiteral("R 7|ok|-1")));
    QVERIFY(m_handle->isLogin());
}

// A message waiting for the room when the client closes the connection is reported
// as not sent; nothing of it reaches the server later.
void TestSignalTwoRoom::chatThatCannotGoOutIsReportedFailed()
{
    QSignalSpy sent(m_handle, &KySignalHandle::sigChatMessageSent);
    QSignalSpy failed(m_handle, &KySignalHandle::sigChatMessageFailed);
    QVERIFY(SignalTest::stopServer(m_svc));
    QTRY_VERIFY_WITH_TIMEOUT(!m_handle->isLogin(), 10000);
    m_handle->chat(QStringLiteral("never out"));
    m_handle->quit();
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("never out"));
    QCOMPARE(sent.count(), 0);
    QVERIFY(SignalTest::startServer(m_svc));
}

QTEST_GUILESS_MAIN(TestSignalTwoRoom)
#include "tst_signaltworoom.moc"
