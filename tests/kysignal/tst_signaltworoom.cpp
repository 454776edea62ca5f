// Two participants in one room through the real socket.io server (relaying like the
// lesson service): this process is the teacher, kysignal_peer the student.
#include <QProcess>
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
    void lessonStartReachesTheStudent();
    void pageTurnReachesTheOtherSide();
    void chatReachesTheOtherSide();
    void forgedConnectionCodeReachesNobody();

private:
    bool peerSaid(const QString &line, int timeoutMs = 8000);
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
    m_handle = KySignalHandle::instance();
    m_rx = new SignalReceiver(m_handle);

    m_peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_peer.start(KyTest::macosDir() + QStringLiteral("/kysignal_peer"),
                 {QStringLiteral("--user"), QStringLiteral("s1"), QStringLiteral("--nick"), QStringLiteral("Stu"),
                  QStringLiteral("--role"), QStringLiteral("2")});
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
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        while (m_peer.canReadLine())
            m_peerLines << QString::fromUtf8(m_peer.readLine()).trimmed();
        if (m_peerLines.contains(line))
            return true;
        QTest::qWait(20);
    }
    qWarning() << "peer said:" << m_peerLines;
    return false;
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

void TestSignalTwoRoom::lessonStartReachesTheStudent()
{
    m_handle->onStartLive(2, QStringLiteral("1600000000"));
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 9||0"))); // the teacher's own answer
    QVERIFY(peerSaid(QStringLiteral("lesson 1|1600000000|2|1")));
}

void TestSignalTwoRoom::pageTurnReachesTheOtherSide()
{
    // The page goes out as a number and arrives as that page (not page 0).
    m_handle->whiteboardPaint(QString(), QStringLiteral("d1"), 5, 2, 0);
    QVERIFY(peerSaid(QStringLiteral("paint 2|d1|5|")));
    tell("paint d2 7");
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("paint 2|d2|7|")));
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

void TestSignalTwoRoom::forgedConnectionCodeReachesNobody()
{
    m_rx->clear();
    tell("broadcast 3 x");   // what a forged "general_event" would carry
    tell("broadcast 7 ok");
    tell("broadcast 28 1#0"); // a real room broadcast, after them
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("R 28|1#0|-1")));
    QVERIFY(peerSaid(QStringLiteral("R 28|1#0|-1")));
    QCOMPARE(m_rx->lines, QStringList{QStringLiteral("R 28|1#0|-1")});
    QVERIFY(!m_peerLines.contains(QStringLiteral("R 3|x|-1")));
    QVERIFY(!m_peerLines.contains(QStringLiteral("R 7|ok|-1")));
    QVERIFY(m_handle->isLogin());
}

QTEST_GUILESS_MAIN(TestSignalTwoRoom)
#include "tst_signaltworoom.moc"
