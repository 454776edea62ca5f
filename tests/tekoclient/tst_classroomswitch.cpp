// The media line switch of the classroom window in one process: the real signaling
// client against the service double's room relay, the simulated media engines, and
// a second connection of our own socket.io client in the same room, as a stranger
// who never joins or as another member (the other side of the switch).
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

#include <atomic>

#include "classroomtest.h"
#include "clientprocess.h"
#include "kymainwindow.h"
#include "kymainwindow_p.h"
#include "kymediamanager.h"
#include "kyoption.h"
#include "kyreportpoint.h"
#include "kyservertime.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "kyvendormanager.h"
#include "vendor.h"
#include "room/vendorswitchmessagebox.h"
#include "room/vendorswitchmessagetips.h"
#include "sio_client.h"
#include "vendoragora.h"

// The socket's emit, not Qt's keyword (Qt signals below use Q_EMIT).
#undef emit

namespace {

const int kRoom = 4343;

// Another connection to the room through our socket.io client, with the room token
// the double hands out for that member: it joins as the member or stays a stranger,
// and sends what a client sends.
class RoomConnection
{
public:
    RoomConnection(const KyTest::ServiceDouble &svc, const QString &ppId, int userType)
        : m_ppId(ppId.toStdString())
    {
        const std::string url = svc.info().value(QStringLiteral("signal")).toString().toStdString();
        const std::string token = svc.roomToken(ppId, userType, QString::number(kRoom)).toStdString();
        m_client.set_reconnect_attempts(0);
        m_client.set_socket_open_listener([this](const std::string &nsp) {
            if (nsp == "/teko")
                m_open = true;
        });
        m_socket = m_client.socket("/teko");
        m_socket->on("join_group_event",
                     [this](const std::string &, const sio::message::ptr &, bool, sio::message::list &) { m_joined = true; });
        m_client.connect(url, {{"classId", std::to_string(kRoom)}, {"className", "Switch"}, {"classType", "2"},
                               {"lessonId", "45"}, {"live", "1"}, {"ppId", m_ppId}, {"token", token},
                               {"type", std::to_string(userType)}});
    }
    ~RoomConnection() { m_client.sync_close(); }

    bool waitOpen() { return QTest::qWaitFor([this] { return m_open.load(); }, 20000); }
    bool join()
    {
        auto data = std::make_shared<sio::object_message>();
        data->insert("content", std::string());
        data->insert("ppId", m_ppId);
        data->insert("nickName", m_ppId);
        data->insert("nickNameExt", m_ppId);
        data->insert("createTime", sio::int_message::create(0));
        data->insert("deviceCode", sio::int_message::create(0));
        m_socket->emit("join_group_event", sio::message::ptr(data));
        ++m_sent;
        return QTest::qWaitFor([this] { return m_joined.load(); }, 20000);
    }
    // An event with the given members (texts, or numbers for the keys in numbers).
    void send(const QString &event, const QJsonObject &members)
    {
        auto data = std::make_shared<sio::object_message>();
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it.value().isDouble())
                data->insert(it.key().toStdString(), sio::int_message::create(qint64(it.value().toDouble())));
            else
                data->insert(it.key().toStdString(), it.value().toString().toStdString());
        }
        m_socket->emit(event.toStdString(), sio::message::ptr(data));
        ++m_sent;
    }
    // Events sent by send() and broadcast() so far, and the connection's session.
    int sent() const { return m_sent; }
    QString sessionId() { return QString::fromStdString(m_client.get_sessionid()); }
    void broadcast(const QString &content)
    {
        send(QStringLiteral("general_event"), {{QStringLiteral("content"), content}, {QStringLiteral("liveDuration"), 0}});
    }

private:
    std::string m_ppId;
    int m_sent = 0;
    sio::client m_client;
    sio::socket::ptr m_socket;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_joined{false};
};

QString labelTexts(QWidget *w)
{
    QString text;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w))
            text += l->text() + QLatin1Char('\n');
    return text;
}

} // namespace

class TestClassroomSwitch : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;
    QScopedPointer<KyMainWindow> w;
    QStringList handled; // room broadcasts as the GUI thread got them, after the window

    void setRole(int role)
    {
        KyUserInfo *user = KyUserInfo::instance();
        user->loginInfo.userRole = role;
        user->loginInfo.userId = role == 1 ? QStringLiteral("t-1") : QStringLiteral("s-1");
        user->loginInfo.userNickName = role == 1 ? QStringLiteral("Teacher") : QStringLiteral("Student");
        user->loginInfo.isShowUserGuide = false;
        user->courseInfo.roomType = 1;
        user->courseInfo.roomId = kRoom;
        user->courseInfo.roomName = QStringLiteral("Switch");
        user->courseInfo.durationMinutes = 60;
        user->courseInfo.startTime = QDateTime::currentDateTime().addSecs(-300);
        user->courseInfo.endTime = user->courseInfo.startTime.addSecs(3600);
    }

    KyMainWindowPrivate *makeWindow(int role)
    {
        setRole(role);
        w.reset(new KyMainWindow(KySignalHandle::instance(), QStringLiteral("3.2.0")));
        w->resize(1280, 760);
        w->show();
        return w->privateData();
    }


    // The texts of the room broadcasts the double received from the connections.
    QStringList broadcastsReceived() const
    {
        QStringList out;
        for (const QJsonValue &v : svc.requests(QStringLiteral("/signal/event"))) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("event")).toString() == QLatin1String("general_event"))
                out << o.value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("content")).toString();
        }
        return out;
    }
    QJsonArray eventsReceived(const QString &event) const
    {
        QJsonArray out;
        for (const QJsonValue &v : svc.requests(QStringLiteral("/signal/event")))
            if (v.toObject().value(QStringLiteral("event")).toString() == event)
                out.append(v);
        return out;
    }
    QStringList refused() const
    {
        QStringList out;
        for (const QJsonValue &v : svc.requests(QStringLiteral("/signal/refused")))
            out << v.toObject().value(QStringLiteral("event")).toString();
        return out;
    }

    // Every broadcast the room relayed to the window before this one has been
    // handled by the window: a marker that no window acts on (a request for line 3,
    // which does not exist) goes through the room from the window's own connection,
    // the teacher's, and the receiver after the window sees it. What other
    // connections sent before must have reached the room first: their client sends
    // on a thread of its own, and the marker could overtake it.
    bool settled(std::initializer_list<RoomConnection *> senders = {})
    {
        for (RoomConnection *c : senders) {
            const QString sid = c->sessionId();
            const int sent = c->sent();
            auto arrived = [&] {
                int n = 0;
                for (const QJsonValue &v : svc.requests(QStringLiteral("/signal/event")))
                    n += v.toObject().value(QStringLiteral("sid")).toString() == sid;
                return n >= sent;
            };
            if (!QTest::qWaitFor(arrived, 20000))
                return false;
        }
        static int n = 0;
        const QString marker = QStringLiteral("3#%1").arg(++n);
        KySignalHandle::instance()->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH, marker);
        return QTest::qWaitFor([&] { return handled.contains(QStringLiteral("28 ") + marker); }, 20000);
    }

    // The analytics events sent since `from` (the collector's request count).
    QStringList reports(int from, QList<QJsonObject> *properties = nullptr) const
    {
        kyReportPoint::finishPending(10000);
        QStringList names;
        const QJsonArray all = svc.requests(QStringLiteral("/sa"));
        for (int i = from; i < all.size(); ++i) {
            const QString data = all.at(i).toObject().value(QStringLiteral("query")).toObject()
                                     .value(QStringLiteral("data")).toString();
            const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromBase64(data.toLatin1())).object();
            names << event.value(QStringLiteral("event")).toString();
            if (properties)
                *properties << event.value(QStringLiteral("properties")).toObject();
        }
        return names;
    }

    // The teacher's switch to a line up to the point where it takes part (its own
    // request came back from the room); the index the student answers with.
    int teacherSwitchesTo(int line)
    {
        const int counter = KyMainWindow::vendorSelectCounter();
        w->onVendorSelectChange(line);
        if (!QTest::qWaitFor([&] { return w->selectIndex() == counter + 2; }, 20000))
            return -1;
        return counter + 2;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ClassroomTest::pointAtRelay(svc));
        // The window's connection is the teacher's; it joins the room once.
        setRole(1);
        KySignalHandle *signal = KySignalHandle::instance();
        connect(signal, &KySignalHandle::sigSignalResponse, this,
                [this](KySignalEventType type, const QString &text, int, void *record) {
                    handled << QStringLiteral("%1 %2").arg(int(type)).arg(text);
                    if (!w)
                        ClassroomTest::dropRecord(type, record);
                });
        QVERIFY(ClassroomTest::logIn(svc));
        signal->joinGroup(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!svc.requests(QStringLiteral("/signal/answer")).isEmpty(), 20000);
    }

    void cleanupTestCase()
    {
        w.reset();
        ClassroomTest::logOut();
    }

    void init()
    {
        handled.clear();
    }

    // Every test starts on line 2 again, without a window.
    void cleanup()
    {
        w.reset();
        svc.control(QStringLiteral("signal/config"), QJsonObject{{QStringLiteral("relay"), true}});
        KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
    }

    // A switch that does not finish ends by its guard: no answer from the room, this
    // side's stop not done in time (the simulated line stops 3.5 s after it is asked
    // to; its late report is stale then), or a line that cannot be built here (line
    // 1, told to the room as a line not supported; the guard then outlasts the stop).
    void guards_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("relay");
        QTest::addColumn<int>("rebuildGuardMs");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("unsupportedSent");
        QTest::addRow("teacher, no answer from the room") << 1 << 4 << false << 300 << int(SwitchNoAnswer) << false;
        QTest::addRow("teacher, stop not done in time") << 1 << 4 << true << 300 << int(SwitchFailed) << false;
        QTest::addRow("student, stop not done in time") << 2 << 4 << true << 300 << int(StudentSwitchAccident) << false;
        QTest::addRow("teacher cannot build line 1") << 1 << 1 << true << 6000 << int(SwitchFailed) << true;
        QTest::addRow("student cannot build line 1") << 2 << 1 << true << 6000 << int(StudentSwitchAccident) << true;
    }
    void guards()
    {
        QFETCH(int, role);
        QFETCH(int, line);
        QFETCH(bool, relay);
        QFETCH(int, rebuildGuardMs);
        QFETCH(int, state);
        QFETCH(bool, unsupportedSent);
        KyMainWindowPrivate *d = makeWindow(role);
        d->switchRequestGuardMs = 300;
        d->switchRebuildGuardMs = rebuildGuardMs;
        svc.control(QStringLiteral("signal/config"), QJsonObject{{QStringLiteral("relay"), relay}});
        QSignalSpy stopReports(KyMainWindowPrivate::vendor(), &Vendor::enableChangeVendor);
        int index = 0;
        if (role == 1) {
            w->onVendorSelectChange(line);
            index = w->selectIndex() + 1;
        } else {
            // The teacher's request, through the room.
            index = KyMainWindow::vendorSelectCounter() + 10;
            KySignalHandle::instance()->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH,
                                                         QStringLiteral("%1#%2").arg(line).arg(index));
            ++index;
        }
        QCOMPARE(int(GetSwitchMessBoxState()), int(role == 1 ? SwitchingBySelf : NoSwitchBox));
        QTRY_COMPARE_WITH_TIMEOUT(int(GetSwitchMessBoxState()), state, 20000);
        QCOMPARE(w->selectIndex(), -1);
        if (relay) {
            // The stop's report, late or not, builds nothing after the guard.
            QVERIFY(stopReports.size() == 1 || stopReports.wait(20000));
            bool flushed = false;
            QMetaObject::invokeMethod(this, [&] { flushed = true; }, Qt::QueuedConnection);
            QTRY_VERIFY(flushed);
        }
        QCOMPARE(int(GetSwitchMessBoxState()), state);
        QCOMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);
        if (unsupportedSent)
            QTRY_VERIFY_WITH_TIMEOUT(broadcastsReceived().contains(QStringLiteral("30:1#%1").arg(index)), 20000);
        else
            QVERIFY(!broadcastsReceived().contains(QStringLiteral("30:1#%1").arg(index)));
    }

    // The student's answer decides the teacher's end of a switch to line 4; the
    // unsupported-line layout only for the answer that the line is not supported.
    void studentResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("detail");
        QTest::addRow("success") << 0 << int(SwitchSucceeded) << 4 << "You successfully switch to the line";
        QTest::addRow("line not supported") << 1 << int(StudentSwitchFailed) << 2
                                            << "The other party’s computer system does not support the line";
        QTest::addRow("failure") << 2 << int(StudentSwitchFailed) << 2
                                 << "Teacher switch is successful, but students fail to switch";
    }
    void studentResults()
    {
        QFETCH(int, result);
        QFETCH(int, state);
        QFETCH(int, line);
        QFETCH(QString, detail);
        makeWindow(1);
        RoomConnection student(svc, QStringLiteral("s-9"), 7);
        QVERIFY(student.waitOpen());
        QVERIFY(student.join());
        const int index = teacherSwitchesTo(4);
        QVERIFY(index > 0);
        student.broadcast(QStringLiteral("30:%1#%2").arg(result).arg(index));
        QTRY_COMPARE_WITH_TIMEOUT(int(GetSwitchMessBoxState()), state, 20000);
        QCOMPARE(w->currentLine(), line);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 4); // the teacher's own part succeeded
        auto *box = w->findChild<VendorSwitchMessageBox *>();
        QVERIFY(box);
        QVERIFY2(labelTexts(box).contains(detail), qPrintable(labelTexts(box)));
        QCOMPARE(w->selectIndex(), -1);
    }

    // Strangers and members of the room that send what only a switch in progress or
    // the teacher may send: the relay takes the room broadcast only from members, the
    // lesson control and the switch requests (28, 32) only from the teacher and the
    // switch results only from students, and a request or result that belongs to no
    // switch in progress changes nothing on either side. A result from a member that
    // is no student does not decide the teacher's running switch ("%index" stands
    // for the index the teacher's switch waits for).
    void othersMoveNothing_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("joins");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<bool>("refusedByRoom");
        QTest::addColumn<int>("userType");
        QTest::addColumn<bool>("teacherSwitching");
        const auto general = [](const QString &content) {
            return QJsonObject{{QStringLiteral("content"), content}, {QStringLiteral("liveDuration"), 0}};
        };
        const QJsonObject start{{QStringLiteral("endTime"), 1900000000}, {QStringLiteral("startTime"), 1},
                                {QStringLiteral("liveDuration"), 0}, {QStringLiteral("vendorLine"), QStringLiteral("4")}};
        const QJsonObject pause{{QStringLiteral("startTime"), 1}, {QStringLiteral("liveDuration"), 0}};
        const QJsonObject stop{{QStringLiteral("startTime"), 1000}, {QStringLiteral("liveDuration"), 0}};
        const int student = 7;
        for (const bool joins : {false, true}) {
            const char *who = joins ? "member" : "stranger";
            QTest::addRow("%s: 29 to line 4, teacher", who)
                << 1 << joins << "general_event" << general("29:4#0") << !joins << student << false;
            QTest::addRow("%s: 29 to line 4, student", who)
                << 2 << joins << "general_event" << general("29:4#0") << !joins << student << false;
            QTest::addRow("%s: 29 to line 1 at -1, teacher", who)
                << 1 << joins << "general_event" << general("29:1#-1") << !joins << student << false;
            QTest::addRow("%s: 28 at -1, teacher", who)
                << 1 << joins << "general_event" << general("28:4#-1") << true << student << false;
            QTest::addRow("%s: 28 at -1, student", who)
                << 2 << joins << "general_event" << general("28:4#-1") << true << student << false;
            QTest::addRow("%s: result at -1, teacher", who)
                << 1 << joins << "general_event" << general("30:0#-1") << !joins << student << false;
            QTest::addRow("%s: result at 0, teacher", who)
                << 1 << joins << "general_event" << general("30:1#0") << !joins << student << false;
            QTest::addRow("%s: start on line 4", who) << 2 << joins << "start_lesson_event" << start << true << student
                                                      << false;
            QTest::addRow("%s: pause", who) << 2 << joins << "pause_lesson_event" << pause << true << student << false;
            QTest::addRow("%s: resume", who) << 2 << joins << "recover_lesson_event" << pause << true << student
                                             << false;
            QTest::addRow("%s: stop", who) << 2 << joins << "stop_lesson_event" << stop << true << student << false;
        }
        QTest::addRow("stranger: unsupported line")
            << 1 << false << "general_event" << general("33:") << true << student << false;
        const QString fresh = QString::number(KyMainWindow::vendorSelectCounter() + 500);
        const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
        QTest::addRow("member: 28 with a fresh index")
            << 2 << true << "general_event" << general(QStringLiteral("28:2#") + fresh) << true << student << false;
        QTest::addRow("member: 32")
            << 2 << true << "general_event" << general(QStringLiteral("32:") + now + QStringLiteral("#4")) << true
            << student << false;
        QTest::addRow("teacher-typed member: result for the teacher's switch")
            << 1 << true << "general_event" << general(QStringLiteral("30:0#%index")) << true << 6 << true;
    }
    void othersMoveNothing()
    {
        QFETCH(int, role);
        QFETCH(bool, joins);
        QFETCH(QString, event);
        QFETCH(QJsonObject, members);
        QFETCH(bool, refusedByRoom);
        QFETCH(int, userType);
        QFETCH(bool, teacherSwitching);
        KyMainWindowPrivate *d = makeWindow(role);
        // The student follows a running lesson, so that lesson control would show.
        const QString start = QString::number(KyServerTime::instance()->getServerTime() - 100);
        if (role == 2) {
            w->onStartClass(1, start, 2);
            QTRY_VERIFY(KyMainWindowPrivate::media()->isPublishing());
        }
        const int roomStates = w->roomStates();
        KyMediaManager *media = KyMainWindowPrivate::media();
        const bool publishing = media->isPublishing();

        RoomConnection other(svc, QStringLiteral("x-1"), userType);
        QVERIFY(other.waitOpen());
        if (joins)
            QVERIFY(other.join());
        int index = 0;
        if (teacherSwitching) {
            index = teacherSwitchesTo(4);
            QVERIFY(index > 0);
            members[QStringLiteral("content")] =
                members.value(QStringLiteral("content")).toString().replace(QStringLiteral("%index"),
                                                                           QString::number(index));
        }
        const int refusedBefore = refused().size();
        const int received = eventsReceived(event).size();
        other.send(event, members);
        QTRY_VERIFY_WITH_TIMEOUT(eventsReceived(event).size() > received, 20000);
        QCOMPARE(refused().size() > refusedBefore, refusedByRoom);
        QVERIFY(settled());
        if (teacherSwitching) {
            // The switch still waits for the student's own result.
            QVERIFY(!d->studentResultReceived);
            QCOMPARE(w->selectIndex(), index);
            QVERIFY(GetSwitchMessBoxState() != SwitchSucceeded);
            return;
        }

        QCOMPARE(int(GetSwitchMessBoxState()), int(NoSwitchBox));
        QCOMPARE(w->selectIndex(), -1);
        QCOMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);
        QCOMPARE(KyMainWindowPrivate::media(), media); // not rebuilt
        QCOMPARE(media->isPublishing(), publishing);
        QCOMPARE(w->roomStates(), roomStates);
        if (role == 2)
            QCOMPARE(d->start_time, start);
        QVERIFY(!d->peerLacksLine);
        QVERIFY(!d->unsupportedLineTips);
    }

    // A student that gets the same request twice takes part once; requests of an
    // ended switch change nothing; the next request is a switch of its own.
    void copiesAndStaleAnswers()
    {
        makeWindow(2);
        const int index = KyMainWindow::vendorSelectCounter() + 10;
        const QString request = QStringLiteral("4#%1").arg(index);
        KySignalHandle *signal = KySignalHandle::instance();
        signal->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH, request);
        signal->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH, request);
        const QString result = QStringLiteral("30:0#%1").arg(index + 1);
        QTRY_VERIFY_WITH_TIMEOUT(broadcastsReceived().contains(result), 20000);
        QTRY_COMPARE(int(GetSwitchMessBoxState()), int(StudentSwitched));
        QCOMPARE(w->currentLine(), 4);
        // Requests of the ended switch in 29 form.
        signal->sendBroadcastRpc(RPC_VENDOR_TEACHER_SWITCH, QStringLiteral("2#%1").arg(index + 1));
        signal->sendBroadcastRpc(RPC_VENDOR_TEACHER_SWITCH, QStringLiteral("2#-1"));
        QVERIFY(settled());
        QCOMPARE(broadcastsReceived().count(result), 1);
        QCOMPARE(w->currentLine(), 4);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 4);
        QCOMPARE(w->selectIndex(), -1);
        QVERIFY(GetSwitchMessBoxState() == StudentSwitched || GetSwitchMessBoxState() == NoSwitchBox);
        // The next switch starts afresh: what the last one left counts no more.
        const QString back = QStringLiteral("30:0#%1").arg(index + 3);
        signal->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH, QStringLiteral("2#%1").arg(index + 2));
        QTRY_VERIFY_WITH_TIMEOUT(broadcastsReceived().contains(back), 20000);
        QTRY_COMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);
    }

    // A teacher whose client restarted counts its switches from the start again: its
    // request with the index the student handled last is a new switch, and the
    // student ends on the new line, answering the index the teacher waits for.
    void restartedTeacherReusesIndex()
    {
        makeWindow(2);
        const int index = KyMainWindow::vendorSelectCounter() + 10;
        KySignalHandle *signal = KySignalHandle::instance();
        signal->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH, QStringLiteral("4#%1").arg(index));
        const QString result = QStringLiteral("30:0#%1").arg(index + 1);
        QTRY_VERIFY_WITH_TIMEOUT(broadcastsReceived().contains(result), 20000);
        QTRY_COMPARE(w->currentLine(), 4);
        QTRY_VERIFY(GetSwitchMessBoxState() == StudentSwitched || GetSwitchMessBoxState() == NoSwitchBox);
        // The restarted teacher: the same index, to line 2.
        signal->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH, QStringLiteral("2#%1").arg(index));
        QTRY_COMPARE_WITH_TIMEOUT(broadcastsReceived().count(result), 2, 20000);
        QTRY_COMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);
        QCOMPARE(w->selectIndex(), -1);
    }

    // A student in class whose part of a switch is done and that hears no start on
    // the new line gives the switch up when its guard runs out: back on the line it
    // had, publishing, the failure shown.
    void studentWithoutStartGoesBack()
    {
        KyMainWindowPrivate *d = makeWindow(2);
        d->switchRebuildGuardMs = 8000;
        w->onStartClass(1, QString::number(KyServerTime::instance()->getServerTime() - 100), 2);
        QTRY_VERIFY(KyMainWindowPrivate::media()->isPublishing());
        const int index = KyMainWindow::vendorSelectCounter() + 10;
        KySignalHandle::instance()->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH, QStringLiteral("4#%1").arg(index));
        QTRY_VERIFY_WITH_TIMEOUT(broadcastsReceived().contains(QStringLiteral("30:0#%1").arg(index + 1)), 20000);
        QTRY_COMPARE(int(GetSwitchMessBoxState()), int(StudentSwitched));
        QCOMPARE(w->currentLine(), 4);
        QVERIFY(!KyMainWindowPrivate::media()->isPublishing());
        QTRY_COMPARE_WITH_TIMEOUT(int(GetSwitchMessBoxState()), int(SwitchNoAnswer), 20000);
        QCOMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(KyMainWindowPrivate::media()->isPublishing(), 10000);
        QCOMPARE(w->roomStates(), int(RoomInClass));
    }

    // The teacher's side: a result for another index or a stop report for another
    // index do not end the switch; the right result does; after it, a stale result
    // and a copy of the request change nothing.
    void teacherIgnoresOtherIndexes()
    {
        makeWindow(1);
        RoomConnection student(svc, QStringLiteral("s-9"), 7);
        QVERIFY(student.waitOpen());
        QVERIFY(student.join());
        const int index = teacherSwitchesTo(4);
        QVERIFY(index > 0);
        student.broadcast(QStringLiteral("30:0#%1").arg(index - 1));
        student.broadcast(QStringLiteral("30:0#%1").arg(index + 1));
        student.broadcast(QStringLiteral("28:4#%1").arg(index));
        w->onEnableChangeVendor(index + 3);
        QVERIFY(settled({&student}));
        QCOMPARE(w->selectIndex(), index);
        QVERIFY(!w->privateData()->studentResultReceived);
        QCOMPARE(int(GetSwitchMessBoxState()), int(SwitchingBySelf));
        student.broadcast(QStringLiteral("30:0#%1").arg(index));
        QTRY_COMPARE_WITH_TIMEOUT(int(GetSwitchMessBoxState()), int(SwitchSucceeded), 20000);
        QCOMPARE(w->currentLine(), 4);
        student.broadcast(QStringLiteral("30:1#%1").arg(index));
        student.broadcast(QStringLiteral("28:2#%1").arg(index - 1));
        QVERIFY(settled({&student}));
        QCOMPARE(w->currentLine(), 4);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 4);
        QVERIFY(!w->privateData()->peerLacksLine);
        // The success box closes itself after its countdown.
        QVERIFY(GetSwitchMessBoxState() == SwitchSucceeded || GetSwitchMessBoxState() == NoSwitchBox);
    }

    // The student's answer comes in before the teacher's own rebuild is done, and
    // twice: the teacher waits for its own part, counts the answer once, ends on the
    // line it built and shows, and reports the end once.
    void earlyAnswerCountsOnce()
    {
        makeWindow(1);
        const int reportsBefore = svc.requests(QStringLiteral("/sa")).size();
        const int counter = KyMainWindow::vendorSelectCounter();
        const QString answer = QStringLiteral("0#%1").arg(counter + 2);
        // Right after the window has taken part, before the vendor's report of its
        // stop reaches it (that report is queued while the window handles the request).
        bool answered = false;
        bool teacherWasDone = true;
        QString request;
        QMetaObject::Connection hook = connect(KySignalHandle::instance(), &KySignalHandle::sigSignalResponse, this,
                                               [&](KySignalEventType type, const QString &text) {
            if (type != RPC_VENDOR_STUDENT_SWITCH || answered)
                return;
            request = text;
            teacherWasDone = w->privateData()->teacherResultReceived;
            answered = true;
            w->onSignalResponse(RPC_VENDOR_STUDENT_RESULT, answer, -1, nullptr);
            w->onSignalResponse(RPC_VENDOR_STUDENT_RESULT, answer, -1, nullptr);
        });
        w->onVendorSelectChange(4);
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        disconnect(hook);
        QCOMPARE(request, QStringLiteral("4#%1").arg(counter + 1));
        QVERIFY(!teacherWasDone);
        QTRY_COMPARE_WITH_TIMEOUT(int(GetSwitchMessBoxState()), int(SwitchSucceeded), 20000);
        QCOMPARE(w->currentLine(), 4);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 4);
        QVERIFY(settled());
        QCOMPARE(reports(reportsBefore).count(QStringLiteral("tekoclient_switch_line_end")), 1);
    }

    // Two copies of the answer queued behind each other once the teacher has built
    // its line: the first ends the switch, the second belongs to no switch any more
    // (no second success, no second end report, no second publishing start).
    void queuedCopiesEndTheSwitchOnce()
    {
        KyMainWindowPrivate *d = makeWindow(1);
        const int reportsBefore = svc.requests(QStringLiteral("/sa")).size();
        const int index = teacherSwitchesTo(4);
        QVERIFY(index > 0);
        QTRY_VERIFY_WITH_TIMEOUT(d->teacherResultReceived, 20000);
        for (int i = 0; i < 2; ++i)
            QMetaObject::invokeMethod(w.data(), "onSignalResponse", Qt::QueuedConnection,
                                      Q_ARG(KySignalEventType, RPC_VENDOR_STUDENT_RESULT),
                                      Q_ARG(QString, QStringLiteral("0#%1").arg(index)), Q_ARG(int, -1),
                                      Q_ARG(void *, nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(int(GetSwitchMessBoxState()), int(SwitchSucceeded), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(KyMainWindowPrivate::media()->isPublishing(), 20000);
        QVERIFY(settled());
        QCOMPARE(reports(reportsBefore).count(QStringLiteral("tekoclient_switch_line_end")), 1);
    }

    // A switch step runs no events of its own: a broadcast waiting in the queue is
    // handled after the step, not inside it.
    void switchStepRunsNoEvents()
    {
        makeWindow(1);
        QMetaObject::invokeMethod(w.data(), "onSignalResponse", Qt::QueuedConnection,
                                  Q_ARG(KySignalEventType, RPC_VENDOR_UNSUPPORTED), Q_ARG(QString, QString()),
                                  Q_ARG(int, -1), Q_ARG(void *, nullptr));
        w->onVendorSelectChange(4);
        QVERIFY(!w->privateData()->unsupportedLineTips);
        QTRY_VERIFY(w->privateData()->unsupportedLineTips);
    }

    // A switch during class: the teacher announces the lesson on the new line to the
    // room and to the lesson service, and ends the class on the old line and starts
    // it on the new one in the analytics.
    void switchDuringClass()
    {
        KyMainWindowPrivate *d = makeWindow(1);
        RoomConnection student(svc, QStringLiteral("s-9"), 7);
        QVERIFY(student.waitOpen());
        QVERIFY(student.join());
        // The teacher starts the lesson with the start button, as in class.
        w->on_pushButtonStart_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(w->roomStates() & RoomInClass, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(KyMainWindowPrivate::media()->isPublishing(), 20000);
        const QString start = d->start_time;
        QVERIFY(!start.isEmpty());
        QVERIFY(kyReportPoint::finishPending(10000));
        const int reportsBefore = svc.requests(QStringLiteral("/sa")).size();
        const int startsBefore = eventsReceived(QStringLiteral("start_lesson_event")).size();
        const int index = teacherSwitchesTo(4);
        QVERIFY(index > 0);
        student.broadcast(QStringLiteral("30:0#%1").arg(index));
        QTRY_VERIFY_WITH_TIMEOUT(broadcastsReceived().contains(QStringLiteral("32:%1#4").arg(start)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(eventsReceived(QStringLiteral("start_lesson_event")).size() > startsBefore, 20000);
        const QJsonObject sent = eventsReceived(QStringLiteral("start_lesson_event")).last().toObject()
                                     .value(QStringLiteral("args")).toArray().at(0).toObject();
        QCOMPARE(sent.value(QStringLiteral("vendorLine")).toString(), QStringLiteral("4"));
        QCOMPARE(qint64(sent.value(QStringLiteral("startTime")).toDouble()), start.toLongLong());
        QVERIFY(d->startRequested);
        QTRY_VERIFY_WITH_TIMEOUT(KyMainWindowPrivate::media()->isPublishing(), 20000);
        // Each event goes out on its own request: their order at the collector is free.
        QList<QJsonObject> properties;
        const QStringList names = reports(reportsBefore, &properties);
        QCOMPARE(names.count(QStringLiteral("tekoclient_switch_line_end")), 1);
        QCOMPARE(names.count(QStringLiteral("tekoclient_class_end")), 1);
        QCOMPARE(names.count(QStringLiteral("tekoclient_class_start")), 1);
        const QJsonObject end = properties.at(names.indexOf(QStringLiteral("tekoclient_switch_line_end")));
        QCOMPARE(end.value(QStringLiteral("is_success")).toBool(), true);
        QCOMPARE(end.value(QStringLiteral("switch_line_index")).toInt(), 4);
        QCOMPARE(properties.at(names.indexOf(QStringLiteral("tekoclient_class_start")))
                     .value(QStringLiteral("cur_line_index")).toInt(), 4);
    }

    // The student's side of a switch during class: it stops and builds the line, and
    // the teacher's announcement starts its lesson again on that line with the
    // room's start time.
    void studentRestartsOnTheNewLine()
    {
        KyMainWindowPrivate *d = makeWindow(2);
        RoomConnection teacher(svc, QStringLiteral("t-9"), 6);
        QVERIFY(teacher.waitOpen());
        QVERIFY(teacher.join());
        const qint64 now = KyServerTime::instance()->getServerTime();
        w->onStartClass(1, QString::number(now - 600), 2);
        QTRY_VERIFY(KyMainWindowPrivate::media()->isPublishing());
        const int index = KyMainWindow::vendorSelectCounter() + 10;
        teacher.broadcast(QStringLiteral("28:4#%1").arg(index));
        QTRY_COMPARE_WITH_TIMEOUT(int(GetSwitchMessBoxState()), int(StudentSwitched), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(broadcastsReceived().contains(QStringLiteral("30:0#%1").arg(index + 1)), 20000);
        QCOMPARE(w->currentLine(), 4);
        QVERIFY(!KyMainWindowPrivate::media()->isPublishing());
        const QString start = QString::number(now - 100);
        teacher.broadcast(QStringLiteral("32:%1#4").arg(start));
        QTRY_VERIFY_WITH_TIMEOUT(KyMainWindowPrivate::media()->isPublishing(), 20000);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 4);
        QCOMPARE(d->start_time, start);
        // The clock runs from the announced start (not from the earlier one, nor from 0).
        QVERIFY2(w->lessonSeconds() >= 100 && w->lessonSeconds() < 160, qPrintable(QString::number(w->lessonSeconds())));
        QVERIFY(w->roomStates() & RoomInClass);
    }

    // A lesson announced on line 1, which cannot be built here: the student tells the
    // room that the line is not supported and stays on its line; the teacher shows
    // one notice however often it is told, and the student's answer, which belongs
    // to no switch, changes nothing.
    void lessonOnLine1()
    {
        makeWindow(2);
        RoomConnection teacher(svc, QStringLiteral("t-9"), 6);
        QVERIFY(teacher.waitOpen());
        QVERIFY(teacher.join());
        const int before = broadcastsReceived().size();
        teacher.broadcast(QStringLiteral("32:%1#1").arg(KyServerTime::instance()->getServerTime()));
        QTRY_VERIFY_WITH_TIMEOUT(broadcastsReceived().mid(before).contains(QStringLiteral("33:")), 20000);
        QVERIFY(broadcastsReceived().mid(before).contains(QStringLiteral("30:1#-1")));
        QCOMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);

        KyMainWindowPrivate *d = makeWindow(1);
        RoomConnection student(svc, QStringLiteral("s-9"), 7);
        QVERIFY(student.waitOpen());
        QVERIFY(student.join());
        student.broadcast(QStringLiteral("30:1#-1"));
        for (int i = 0; i < 50; ++i)
            student.broadcast(QStringLiteral("33:"));
        QVERIFY(settled({&student}));
        QCOMPARE(w->findChildren<VendorSwitchMessageTips *>().size(), 1);
        QVERIFY(d->unsupportedLineTips && d->unsupportedLineTips->isVisible());
        QVERIFY(labelTexts(d->unsupportedLineTips).contains(
            QStringLiteral("The student computer system does not support this line")));
        QVERIFY(!d->peerLacksLine);
        QCOMPARE(int(GetSwitchMessBoxState()), int(NoSwitchBox));
        // Closed, the notice is made again for the next report.
        d->unsupportedLineTips->close();
        QTRY_VERIFY(!d->unsupportedLineTips);
        student.broadcast(QStringLiteral("33:"));
        QTRY_VERIFY_WITH_TIMEOUT(d->unsupportedLineTips && d->unsupportedLineTips->isVisible(), 20000);
    }
};

QTEST_MAIN(TestClassroomSwitch)
#include "tst_classroomswitch.moc"
