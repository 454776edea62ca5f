// Who is in the room, through the real socket.io server relaying like the lesson
// service: this process is the teacher, kysignal_peer processes are the others. A
// member arrives once however often it joins, leaves only with its last connection,
// and another connection with this user's own id never takes this user out.
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <memory>

#include "facadesetup.h"
#include "kysignalhandle.h"
#include "kytest.h"
#include "signalreceiver.h"

namespace {

// One kysignal_peer: a participant in its own process.
class Peer
{
public:
    // The member of room 123 with the room token the double hands out for it.
    Peer(const KyTest::ServiceDouble &svc, const QString &id, const QString &nick, int role)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(KyTest::macosDir() + QStringLiteral("/kysignal_peer"),
                        {QStringLiteral("--user"), id, QStringLiteral("--nick"), nick, QStringLiteral("--role"),
                         QString::number(role), QStringLiteral("--token"),
                         svc.roomToken(id, role + 5, QStringLiteral("123"))});
    }
    ~Peer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool started() { return m_process.waitForStarted(10000) && said(QStringLiteral("R 1|/teko|0")); }
    void tell(const QByteArray &command) { m_process.write(command + '\n'); }
    // Waits until the peer printed the line (count times in all).
    bool said(const QString &line, int count = 1, int timeoutMs = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            if (m_lines.count(line) >= count)
                return true;
            QTest::qWait(20);
        }
        qWarning() << "peer said:" << m_lines;
        return false;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

class TestSignalMembers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void joinFloodArrivesOnce();
    void secondConnectionKeepsTheMember();
    void ownIdLeavingElsewhereKeepsTheList();
    void ownLeaveEmptiesTheList();

private:
    QStringList rows() const;
    int arrivals() const { return m_rx->lines.filter(QRegularExpression(QStringLiteral("^otherIn "))).size(); }
    int relayed(const QString &event) const;
    void join();
    void barrier();

    KyTest::ServiceDouble m_svc;
    KySignalHandle *m_handle = nullptr;
    SignalReceiver *m_rx = nullptr;
};

void TestSignalMembers::initTestCase()
{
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
    m_handle->connectServer();
    QTRY_VERIFY_WITH_TIMEOUT(m_rx->lines.contains(QStringLiteral("R 1|/teko|0")), 15000);
}

void TestSignalMembers::cleanupTestCase()
{
    m_handle->quit();
    delete m_rx;
}

// Each case starts joined, with only this user in the list.
void TestSignalMembers::init()
{
    m_rx->clear();
    m_handle->clearUserList();
    join();
}

void TestSignalMembers::join()
{
    const int joins = m_rx->lines.count(QStringLiteral("R 7||0"));
    m_handle->joinGroup(QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_rx->lines.count(QStringLiteral("R 7||0")), joins + 1, 10000);
    QTRY_COMPARE(rows(), QStringList{QStringLiteral(" Teacher: Tea")});
}

// Everything the server sent this connection before now has been handled: a chat
// message's answer comes back behind it.
void TestSignalMembers::barrier()
{
    const int answers = m_rx->lines.count(QStringLiteral("R 19||0"));
    m_handle->chat(QStringLiteral("barrier"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rx->lines.count(QStringLiteral("R 19||0")), answers + 1, 10000);
}

QStringList TestSignalMembers::rows() const
{
    QStringList out;
    QAbstractItemModel *model = m_handle->userListModel();
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data().toString();
    return out;
}

// How many times the relay sent the event to this room so far.
int TestSignalMembers::relayed(const QString &event) const
{
    int n = 0;
    for (const QJsonValue &v : SignalTest::records(m_svc, QStringLiteral("answer")))
        n += v.toObject().value(QStringLiteral("event")).toString() == event;
    return n;
}

// A member that sends its join thirty times over one connection is listed once and
// announced at every report (the window serves them with one re-share), and leaves
// the list when that connection leaves.
void TestSignalMembers::joinFloodArrivesOnce()
{
    Peer student(m_svc, QStringLiteral("s1"), QStringLiteral("Stu"), 2);
    QVERIFY(student.started());
    const int before = relayed(QStringLiteral("other_join_group_event"));
    for (int i = 0; i < 30; ++i)
        student.tell("join");
    QVERIFY(student.said(QStringLiteral("R 7||0"), 30));
    // Every report has reached this side (the relay logs each before it goes out).
    QTRY_COMPARE(relayed(QStringLiteral("other_join_group_event")), before + 30);
    barrier();
    QCOMPARE(rows(), (QStringList{QStringLiteral(" Teacher: Tea"), QStringLiteral(" Student: Stu")}));
    QTRY_COMPARE(arrivals(), 30);

    student.tell("exit");
    QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList{QStringLiteral(" Teacher: Tea")}, 10000);
    QCOMPARE(m_rx->lines.filter(QStringLiteral("exit ")).size(), 0);
}

// The same student on two connections: the list keeps it until both have left; its
// second connection is announced again (it needs the lesson's document anew).
void TestSignalMembers::secondConnectionKeepsTheMember()
{
    Peer first(m_svc, QStringLiteral("s2"), QStringLiteral("Two"), 2);
    Peer second(m_svc, QStringLiteral("s2"), QStringLiteral("Two"), 2);
    QVERIFY(first.started());
    QVERIFY(second.started());
    first.tell("join");
    QVERIFY(first.said(QStringLiteral("R 7||0")));
    QTRY_VERIFY(m_rx->lines.contains(QStringLiteral("otherIn Two")));
    second.tell("join");
    QVERIFY(second.said(QStringLiteral("R 7||0")));
    const QStringList both{QStringLiteral(" Teacher: Tea"), QStringLiteral(" Student: Two")};
    QTRY_COMPARE(rows(), both);

    const int lists = relayed(QStringLiteral("get_group_members_event"));
    first.tell("exit");
    QVERIFY(first.said(QStringLiteral("exit s2|Two|7")));
    // The leave makes this side ask who is still there; the answer keeps the student.
    QTRY_COMPARE_WITH_TIMEOUT(relayed(QStringLiteral("get_group_members_event")), lists + 1, 10000);
    barrier();
    QCOMPARE(rows(), both);
    QCOMPARE(arrivals(), 2);

    second.tell("exit");
    QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList{QStringLiteral(" Teacher: Tea")}, 10000);
}

// A connection that joins with this user's id and leaves (an older copy of the same
// account, or anyone using the id) leaves this user's list as it was.
void TestSignalMembers::ownIdLeavingElsewhereKeepsTheList()
{
    Peer student(m_svc, QStringLiteral("s3"), QStringLiteral("Three"), 2);
    QVERIFY(student.started());
    student.tell("join");
    QVERIFY(student.said(QStringLiteral("R 7||0")));
    const QStringList both{QStringLiteral(" Teacher: Tea"), QStringLiteral(" Student: Three")};
    QTRY_COMPARE(rows(), both);

    Peer copy(m_svc, QStringLiteral("t1"), QStringLiteral("Tea"), 1);
    QVERIFY(copy.started());
    copy.tell("join");
    QVERIFY(copy.said(QStringLiteral("R 7||0")));
    const int exits = relayed(QStringLiteral("exit_group_event"));
    copy.tell("exit");
    QVERIFY(copy.said(QStringLiteral("exit t1|Tea|6")));
    QTRY_COMPARE_WITH_TIMEOUT(relayed(QStringLiteral("exit_group_event")), exits + 1, 10000);
    barrier();
    QCOMPARE(rows(), both);
    QCOMPARE(m_rx->lines.filter(QStringLiteral("exit ")).size(), 0);
    QCOMPARE(arrivals(), 1);
    student.tell("exit");
    QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList{QStringLiteral(" Teacher: Tea")}, 10000);
}

// This connection's own leave (the refresh) still empties the list and is reported.
void TestSignalMembers::ownLeaveEmptiesTheList()
{
    m_handle->exiGroup(QString(), QStringLiteral("t1"));
    QTRY_VERIFY_WITH_TIMEOUT(m_rx->lines.contains(QStringLiteral("exit t1|Tea|6")), 10000);
    QTRY_VERIFY(rows().isEmpty());
    join();
}

QTEST_GUILESS_MAIN(TestSignalMembers)
#include "tst_signalmembers.moc"
