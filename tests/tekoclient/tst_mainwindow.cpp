// The classroom window in-process: the real signaling client against the service
// double's room relay, the simulated media engine, the real panels under X.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QFileInfo>
#include <QScreen>
#include <QScopeGuard>
#include <QSharedPointer>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextEdit>
#include <QtTest>

#include "agorasimulation.h"
#include "classroomtest.h"
#include "clientprocess.h"
#include "kymainwindow.h"
#include "kymainwindow_p.h"
#include "kymediamanager.h"
#include "uicommon/kymessagetip.h"
#include "kynetworkrequest.h"
#include "kyoption.h"
#include "kyreportpoint.h"
#include "kyservertime.h"
#include "kysignalhandle.h"
#include "kysignalrecords.h"
#include "kyuserinfo.h"
#include "kyvendormanager.h"
#include "room/document/kythumbnaillist.h"
#include "room/document/kydocumenttoolbar.h"
#include "room/kyaudiomanagewidget.h"
#include "room/kynetworkstatuswindow.h"
#include "room/kytitlewidget.h"
#include "room/kyuserlistview.h"
#include "room/kyvideoareawidget.h"
#include "room/vendorselectbutton.h"
#include "room/vendorswitchmessagebox.h"
#include "room/vendorswitchmessagetips.h"
#include "room/screenshot/screenshot.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/messagetip.h"
#include "uicommon/pmmessagebox.h"
#include "userchat/kychatbrowser.h"
#include "userchat/kychatwidget.h"
#include "uicommon/messagetipbar.h"
#include "room/document/kydocumentwidget.h"
#include "webview/kywebview.h"
#include "vendoragora.h"

namespace {

QString labelTexts(QWidget *w)
{
    QString text;
    for (QLabel *l : w->findChildren<QLabel *>())
        text += l->text() + QLatin1Char('\n');
    return text;
}

template<typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

// Answers the next modal box of the window from inside its event loop: records
// its texts and presses the button with the given text (or closes it).
class BoxAnswerer : public QObject
{
public:
    BoxAnswerer(QWidget *window, const QString &button)
        : m_window(window)
        , m_button(button)
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QStringList texts;
    // Per box, its visible buttons joined by "|".
    QStringList buttons;
    int answered = 0;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !m_window)
            return;
        bool ours = false;
        for (QWidget *p = modal; p && !ours; p = p->parentWidget())
            ours = p == m_window;
        if (!ours)
            return;
        texts << labelTexts(modal);
        QStringList shown;
        for (QPushButton *b : modal->findChildren<QPushButton *>()) {
            if (b->isVisible() && !b->text().isEmpty())
                shown << b->text();
        }
        buttons << shown.join(QLatin1Char('|'));
        for (QPushButton *b : modal->findChildren<QPushButton *>()) {
            if (b->isVisible() && b->text() == m_button) {
                ++answered;
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        ++answered;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }
    QPointer<QWidget> m_window;
    QString m_button;
    QTimer m_timer;
};

// Qt's and our own warnings about connections that did not resolve.
QStringList g_connectWarnings;
QtMessageHandler g_previousHandler = nullptr;
void catchConnectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && (text.contains(QLatin1String("QObject::connect")) || text.contains(QLatin1String("connection failed"))))
        g_connectWarnings << text;
    g_previousHandler(type, context, text);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;

    void setRole(int role, int roomType = 1)
    {
        KyUserInfo *user = KyUserInfo::instance();
        user->loginInfo.userRole = role;
        user->loginInfo.userId = role == 1 ? QStringLiteral("t-1") : QStringLiteral("s-1");
        user->loginInfo.userNickName = role == 1 ? QStringLiteral("Teacher") : QStringLiteral("Student");
        user->loginInfo.isShowUserGuide = false;
        user->courseInfo.roomType = roomType;
        user->courseInfo.roomId = 4242;
        user->courseInfo.roomName = QStringLiteral("Speaking practice");
        user->courseInfo.durationMinutes = 60;
        user->courseInfo.startTime = QDateTime::currentDateTime().addSecs(-300);
        user->courseInfo.endTime = user->courseInfo.startTime.addSecs(3600);
    }

    // The window of the role, its user connected as itself.
    KyMainWindow *makeWindow(int role, int roomType = 1)
    {
        setRole(role, roomType);
        if (!ClassroomTest::connectAs(svc))
            qWarning("the signaling client did not connect as the user of the role %d", role);
        auto *w = new KyMainWindow(KySignalHandle::instance(), QStringLiteral("3.2.0"));
        w->resize(1280, 760);
        w->show();
        return w;
    }

    static KyMainWindowPrivate *priv(const QScopedPointer<KyMainWindow> &w) { return w->privateData(); }

    // ---- the relay speaks to the real client -----------------------------------------
    // Each sends one event from the socket.io server to this process's client and
    // returns once the client's signal for it has been handled on the GUI thread (a
    // box the window runs for it has been answered by then): the counting connection
    // is queued after the window's own.
    bool relaySend(const QString &event, const QJsonObject &data, const int &seen)
    {
        svc.control(QStringLiteral("signal/emit"),
                    QJsonObject{{QStringLiteral("nsp"), QStringLiteral("/teko")},
                                {QStringLiteral("event"), event},
                                {QStringLiteral("args"), QJsonArray{data}},
                                {QStringLiteral("to"), QStringLiteral("all")}});
        return QTest::qWaitFor([&seen] { return seen > 0; }, 15000);
    }
    bool relayJoinResult(int status)
    {
        int seen = 0;
        QObject context;
        connect(KySignalHandle::instance(), &KySignalHandle::sigSignalResponse, &context,
                [&seen](KySignalEventType type, QString, int, void *) { seen += type == SIGNAL_JOIN_GROUP; },
                Qt::QueuedConnection);
        return relaySend(QStringLiteral("join_group_event"),
                         QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("content"), QString()}}, seen);
    }
    bool relayBroadcast(int code, const QString &text)
    {
        int seen = 0;
        QObject context;
        connect(KySignalHandle::instance(), &KySignalHandle::sigSignalResponse, &context,
                [&seen, code, text](KySignalEventType type, QString value, int, void *) {
                    seen += int(type) == code && value == text;
                },
                Qt::QueuedConnection);
        return relaySend(QStringLiteral("general_event"),
                         QJsonObject{{QStringLiteral("status"), 0},
                                     {QStringLiteral("content"), QStringLiteral("%1:%2").arg(code).arg(text)}},
                         seen);
    }
    bool relayLessonStatus(int status, qint64 startTime, int line)
    {
        int seen = 0;
        QObject context;
        connect(KySignalHandle::instance(), &KySignalHandle::sigUpdateLessonStatus, &context, [&seen] { ++seen; },
                Qt::QueuedConnection);
        const QJsonObject content{{QStringLiteral("lessonStatus"), status},
                                  {QStringLiteral("startTime"), startTime},
                                  {QStringLiteral("vendorLine"), QString::number(line)}};
        return relaySend(QStringLiteral("lesson_status_event"),
                         QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("content"), content}}, seen);
    }
    bool relayUserIn(const QString &id, const QString &nick)
    {
        int seen = 0;
        QObject context;
        connect(KySignalHandle::instance(), &KySignalHandle::otherUserIn, &context, [&seen] { ++seen; },
                Qt::QueuedConnection);
        const QJsonObject content{{QStringLiteral("ppId"), id}, {QStringLiteral("nickNameExt"), nick},
                                  {QStringLiteral("type"), 2}};
        return relaySend(QStringLiteral("other_join_group_event"),
                         QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("content"), content}}, seen);
    }

    // Where the analytics events sent from now on begin (those on their way count before).
    int analyticsMark()
    {
        kyReportPoint::finishPending(10000);
        return svc.requests(QStringLiteral("/sa")).size();
    }
    // The names of the analytics events sent since the first `from` requests.
    QStringList analyticsEvents(int from)
    {
        kyReportPoint::finishPending(10000);
        QStringList names;
        const QJsonArray all = svc.requests(QStringLiteral("/sa"));
        for (int i = from; i < all.size(); ++i) {
            const QString data = all.at(i).toObject().value(QStringLiteral("query")).toObject()
                                     .value(QStringLiteral("data")).toString();
            names << QJsonDocument::fromJson(QByteArray::fromBase64(data.toLatin1())).object()
                         .value(QStringLiteral("event")).toString();
        }
        return names;
    }
    // The signaling events this client sent since the first `from`.
    QStringList sentSignalEvents(int from)
    {
        QStringList names;
        const QJsonArray all = svc.requests(QStringLiteral("/signal/event"));
        for (int i = from; i < all.size(); ++i)
            names << all.at(i).toObject().value(QStringLiteral("event")).toString();
        return names;
    }
    // Runs the lesson until publishing runs: the teacher presses the start button,
    // the others follow the room's report that it runs.
    bool startLesson(KyMainWindow *w)
    {
        if (KyUserInfo::instance()->loginInfo.userRole == 1)
            QMetaObject::invokeMethod(w->privateData()->titleWidget, "startClicked");
        else
            w->onStartClass(1, QString::number(KyServerTime::instance()->getServerTime() - 60), 2);
        return QTest::qWaitFor([] {
            KyMediaManager *media = KyMainWindowPrivate::media();
            return media && media->isPublishing();
        }, 10000);
    }
    // What one test left behind goes, however it ended: publishing and the room's lesson.
    auto endMediaLater()
    {
        return qScopeGuard([this] { endMedia(); });
    }
    void endMedia()
    {
        KyMediaManager *media = KyMainWindowPrivate::media();
        if (media && media->isPublishing())
            media->stopPublish();
        if (!QTest::qWaitFor([media] { return !media || !media->isPublishing(); }, 10000))
            qWarning("the media still publishes after the test");
        svc.control(QStringLiteral("signal/config"), QJsonObject{{QStringLiteral("resetRooms"), true}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ClassroomTest::pointAtRelay(svc));
        setRole(1);
        QVERIFY(ClassroomTest::logIn(svc));
    }

    void cleanupTestCase()
    {
        ClassroomTest::logOut();
    }

    // What each role sees: the teacher's tool column, thumbnails, dialogs and lesson
    // buttons; the others' chat title; the assistant's tool bar disabled; no video
    // area in a room without cameras.
    void panels_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("roomType");
        QTest::addRow("teacher") << 1 << 1;
        QTest::addRow("student") << 2 << 1;
        QTest::addRow("assistant") << 4 << 1;
        QTest::addRow("student without video") << 2 << 0;
    }
    void panels()
    {
        QFETCH(int, role);
        QFETCH(int, roomType);
        g_connectWarnings.clear();
        g_previousHandler = qInstallMessageHandler(catchConnectWarnings);
        QScopedPointer<KyMainWindow> w(makeWindow(role, roomType));
        qInstallMessageHandler(g_previousHandler);
        // Every connection of the window, those made by name included, resolved.
        QVERIFY2(g_connectWarnings.isEmpty(), qPrintable(g_connectWarnings.join(QLatin1Char('\n'))));
        KyMainWindowPrivate *d = w->privateData();
        const bool teacher = role == 1;
        QCOMPARE(d->thumbnailList->isVisible(), teacher);
        // The web pages come one turn after the window's first paint: the tips page
        // in the document area, the chat's page.
        QStackedWidget *pages = d->documentWidget->getStackedWidget();
        const int pagesBefore = pages->count();
        auto *chat = d->chatWidget->findChild<KyChatBrowser *>(QStringLiteral("textBrowser"));
        QVERIFY(chat);
        QVERIFY(!chat->webView());
        QTRY_COMPARE(pages->count(), pagesBefore + 1);
        QVERIFY(pages->currentWidget()->findChild<KyWebView *>());
        QTRY_VERIFY(chat->webView());
        // The teacher's boxes are made when first opened; the others never have them.
        QVERIFY(!d->audioManageWidget && !d->documentManageWidget);
        QCOMPARE(d->audioBox() != nullptr, teacher);
        QCOMPARE(d->documentBox() != nullptr, teacher);
        QCOMPARE(d->audioManageWidget != nullptr, teacher);
        QCOMPARE(d->documentManageWidget != nullptr, teacher);
        QCOMPARE(child<QWidget>(d->titleWidget, "beginStackedWidget")->isVisible(), teacher);
        QCOMPARE(d->documentToolBar->isEnabled(), role != 4);
        QCOMPARE(d->videoAreaWidget->isVisible(), roomType == 1);
        // The right column holds video, user list and chat in that order, and nothing else.
        auto *column = w->findChild<QSplitter *>(QStringLiteral("splitter"));
        QVERIFY(column);
        QCOMPARE(column->count(), 3);
        QCOMPARE(column->widget(0), static_cast<QWidget *>(d->videoAreaWidget));
        QCOMPARE(column->widget(1), static_cast<QWidget *>(d->userListView));
        QCOMPARE(column->widget(2), static_cast<QWidget *>(d->chatWidget));
        QVERIFY(!child<QPushButton>(d->titleWidget, "pushButtonStart")->isEnabled());
        QCOMPARE(w->currentLine(), 2);
        QCOMPARE(w->roomStates(), int(RoomReady));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    }

    // The window's connections deliver: a join result enables the start button and
    // tells the chat who this is; the lesson status starts the clock; a title bar
    // close asks the quit question; the connection tip follows the events.
    void wiringDelivers()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        KyMainWindowPrivate *d = w->privateData();
        KySignalHandle *signal = KySignalHandle::instance();
        emit signal->sigSignalResponse(SIGNAL_JOIN_GROUP, QString(), 0, nullptr);
        QTRY_VERIFY(d->joined);
        QVERIFY(child<QPushButton>(d->titleWidget, "pushButtonStart")->isEnabled());
        emit signal->sigSignalResponse(SIGNAL_OPEN, QString(), 0, nullptr);
        QTRY_VERIFY(labelTexts(d->connectionTip).contains(QStringLiteral("Server connected successfully")));
        emit signal->sigSignalResponse(SIGNAL_RECONNECT, QString(), 0, nullptr);
        QTRY_VERIFY(labelTexts(d->connectionTip).contains(QStringLiteral("The server is reconnecting...")));

        // Codes 8 and 15 hand over their payloads; the window takes them.
        emit signal->sigSignalResponse(SIGNAL_STREAM_CHANNEL, QString(), 0, new StreamChannelInfo);
        emit signal->sigSignalResponse(SIGNAL_WHITEBOARD_INIT, QString(), 0, new WhiteboardInitInfo);

        const QString start = QString::number(KyServerTime::instance()->getServerTime() - 100);
        emit signal->sigUpdateLessonStatus(1, start, 2, 1);
        QTRY_VERIFY(w->roomStates() & RoomInClass);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(d->titleWidget, "timeLabel")->text(),
                                  QStringLiteral("In class 00:01:41"), 5000);
        KyMediaManager *media = KyMainWindowPrivate::media();
        QTRY_VERIFY(media->isPublishing());

        BoxAnswerer stay(w.data(), QStringLiteral("Stay in the classroom"));
        QMetaObject::invokeMethod(d->titleWidget, "sig_close", Qt::QueuedConnection);
        QTRY_VERIFY(stay.answered >= 1);
        QVERIFY(stay.texts.join(QString()).contains(QStringLiteral("Are you sure to quit room?")));
        QVERIFY(w->isVisible());
        QVERIFY(!w->isleaving());

        // The lesson ends: the student's window goes back to waiting.
        emit signal->sigUpdateLessonStatus(1, start, 2, 4);
        QTRY_COMPARE(w->roomStates(), int(RoomReady));
        QTRY_VERIFY(!media->isPublishing());
        QCOMPARE(w->lessonSeconds(), 101);
    }

    // The lesson clock: hours beyond 23 for the teacher; a start in the future, an
    // unreadable one or one from long ago starts at 0 or at the lesson's length.
    void clock_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QString>("afterTick");
        // "now-N" and "now+N": that far from the server clock when the lesson starts.
        QTest::addRow("student, started 100 s ago") << 2 << "now-100" << "In class 00:01:41";
        QTest::addRow("student, empty start") << 2 << QString() << "In class 00:00:01";
        QTest::addRow("student, start in the future") << 2 << "now+5000" << "In class 00:00:01";
        QTest::addRow("student, unreadable start") << 2 << "12ab" << "In class 00:00:01";
        QTest::addRow("student, start of long ago") << 2 << "1" << "In class 01:00:01";
    }
    void clock()
    {
        QFETCH(int, role);
        QFETCH(QString, startTime);
        QFETCH(QString, afterTick);
        QScopedPointer<KyMainWindow> w(makeWindow(role));
        if (startTime.startsWith(QLatin1String("now")))
            startTime = QString::number(KyServerTime::instance()->getServerTime() + startTime.mid(3).toLongLong());
        w->onStartClass(1, startTime, 2);
        w->privateData()->clockTimer->stop();
        w->onUpdateTime();
        QCOMPARE(child<QLabel>(w->privateData()->titleWidget, "timeLabel")->text(), afterTick);
    }
    void teacherClockHours()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        w->privateData()->startSeconds = 89999;
        w->onUpdateTime();
        QCOMPARE(child<QPushButton>(w->privateData()->titleWidget, "pushButtonStop")->text(),
                 QStringLiteral("Exit course 25:00:00"));
    }

    // Dragging keeps 50 pixels on the desktop; a maximised window does not move.
    void dragLimits()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        w->showNormal();
        w->resize(800, 600);
        w->move(100, 100);
        QTRY_COMPARE(w->pos(), QPoint(100, 100));
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        auto drag = [&](const QPoint &from, const QPoint &to) {
            QMouseEvent press(QEvent::MouseButtonPress, w->mapFromGlobal(from), from, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(w.data(), &press);
            QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w.data(), &move);
            QMouseEvent release(QEvent::MouseButtonRelease, w->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(w.data(), &release);
        };
        const QPoint grab = w->pos() + QPoint(400, 300);
        drag(grab, grab + QPoint(200, 100));
        QTRY_COMPARE(w->pos(), QPoint(300, 200));
        const QPoint grab2 = w->pos() + QPoint(400, 300);
        // So far right that less than 50 pixels would stay: refused.
        drag(grab2, grab2 + QPoint(avail.right() - 300, 0));
        QCOMPARE(w->pos(), QPoint(300, 200));
        const QPoint grab3 = w->pos() + QPoint(400, 300);
        drag(grab3, grab3 + QPoint(avail.right() - 50 - 300 - 1, 0));
        QTRY_COMPARE(w->pos().x(), avail.right() - 50 - 1);
    }

    // The system's close command asks the same question and never closes the window.
    void closeCommandAsks()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        BoxAnswerer stay(w.data(), QStringLiteral("Stay in the classroom"));
        QTimer::singleShot(0, w.data(), [&] { w->close(); });
        QTRY_VERIFY(stay.answered >= 1);
        QVERIFY(stay.texts.join(QString()).contains(QStringLiteral("Please inform the other party")));
        QVERIFY(w->isVisible());
    }

    // Missing devices: one box with the combined text, or the text of the missing one.
    void deviceCheck_data()
    {
        QTest::addColumn<bool>("microphones");
        QTest::addColumn<bool>("loudspeakers");
        QTest::addColumn<QString>("text");
        QTest::addRow("neither") << false << false << "Please insert microphone and loudspeaker";
        QTest::addRow("no microphone") << false << true << "Please insert the microphone,";
        QTest::addRow("no loudspeaker") << true << false << "Please insert the loudspeaker,";
        QTest::addRow("both") << true << true << QString();
    }
    void deviceCheck()
    {
        QFETCH(bool, microphones);
        QFETCH(bool, loudspeakers);
        QFETCH(QString, text);
        const std::vector<agora::sim::Device> one{{"dev-1", "Device 1"}};
        agora::sim::setRecordingDevices(microphones ? one : std::vector<agora::sim::Device>());
        agora::sim::setPlaybackDevices(loudspeakers ? one : std::vector<agora::sim::Device>());
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        BoxAnswerer ok(w.data(), QStringLiteral("OK"));
        // The check runs its box inside the call: once the call returned, every box
        // it showed has been answered.
        bool checked = false;
        QTimer::singleShot(0, w.data(), [&] {
            w->onCheckDevice();
            checked = true;
        });
        QTRY_VERIFY(checked);
        QCOMPARE(ok.answered, text.isEmpty() ? 0 : 1);
        if (!text.isEmpty())
            QVERIFY2(ok.texts.join(QString()).contains(text), qPrintable(ok.texts.join(QString())));
        agora::sim::setRecordingDevices(one);
        agora::sim::setPlaybackDevices(one);
    }

    // The line hint: once per teacher user, never for students.
    void lineHintOnce()
    {
        KyOption::userInfo()->setOption(QStringLiteral("UserInfo"), QStringLiteral("HasShowVendorSwitch"), false);
        {
            QScopedPointer<KyMainWindow> w(makeWindow(2));
            w->onShowSwitchTip();
            QVERIFY(!w->privateData()->switchTip->isVisible());
        }
        {
            QScopedPointer<KyMainWindow> w(makeWindow(1));
            w->onShowSwitchTip();
            QVERIFY(w->privateData()->switchTip->isVisible());
        }
        QVERIFY(KyOption::userInfo()->getOption(QStringLiteral("UserInfo"), QStringLiteral("HasShowVendorSwitch")).toBool());
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        w->onShowSwitchTip();
        QVERIFY(!w->privateData()->switchTip->isVisible());
    }

    // Room broadcasts: unknown lines and malformed texts change nothing; a request
    // already handled is not handled twice.
    void broadcasts()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        KySignalHandle *signal = KySignalHandle::instance();
        KyMainWindowPrivate *d = w->privateData();
        d->nSelectIndex = 8;
        // Emitted on the window's own thread: each event is handled within its emit.
        emit signal->sigSignalResponse(RPC_VENDOR_STUDENT_SWITCH, QStringLiteral("2#7"), 0, nullptr);
        QCOMPARE(w->selectIndex(), 8);
        emit signal->sigSignalResponse(RPC_VENDOR_STUDENT_SWITCH, QStringLiteral("3#20"), 0, nullptr);
        emit signal->sigSignalResponse(RPC_Start_Speak, QStringLiteral("12345#3"), 0, nullptr);
        emit signal->sigSignalResponse(RPC_Start_Speak, QStringLiteral("12345"), 0, nullptr);
        emit signal->sigUpdateLessonStatus(1, QStringLiteral("12345"), 7, 1);
        QCOMPARE(w->selectIndex(), 8);
        QCOMPARE(w->roomStates(), int(RoomReady));
        QCOMPARE(w->currentLine(), 2);
    }

    // Leaving: the window emits leaving() once whatever asks for it, and once
    // being left no lesson step takes it back.
    void leavingOnce()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        QSignalSpy leaving(w.data(), &KyMainWindow::leaving);
        w->onStartClass(1, QString(), 2);
        w->onQuitRoom();
        w->onQuitRoom();
        QCOMPARE(leaving.size(), 1);
        QVERIFY(w->isleaving());
        w->onUpdateLessonStatus(1, QString(), 2, 1);
        w->onUpdateLessonStatus(1, QString(), 2, 2);
        w->onUpdateLessonStatus(1, QString(), 2, 4);
        QVERIFY(w->isleaving());
        QCOMPARE(leaving.size(), 1);
        w->disConnects();
    }

    // A login from elsewhere during class: the conflict box once, and a stop that
    // follows neither clears the leaving state nor shows the box again.
    void loginConflictSticks()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        QSignalSpy leaving(w.data(), &KyMainWindow::leaving);
        w->onStartClass(1, QString(), 2);
        BoxAnswerer ok(w.data(), QStringLiteral("OK"));
        QTimer::singleShot(0, w.data(), [&] { w->handleLoginConflict(); });
        QTRY_COMPARE(ok.answered, 1);
        QVERIFY(ok.texts.join(QString()).contains(QStringLiteral("Your account is being used")));
        QTRY_COMPARE(leaving.size(), 1);
        // A box would run inside these calls and be answered there.
        w->onUpdateLessonStatus(1, QString(), 2, 2);
        w->onUpdateLessonStatus(1, QString(), 2, 4);
        QCOMPARE(ok.answered, 1);
        QVERIFY(w->isleaving());
        QCOMPARE(leaving.size(), 1);
    }

    // ---- signaling events not walked above ----------------------------------------------

    // A failed join shows its box only for the window's first join result, with the
    // text that fits the result; its one button leaves the classroom.
    void joinFailureBox_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("joinedBefore");
        QTest::addColumn<QString>("text");
        QTest::addRow("failed") << 1 << false << "join room failed,Please check the network!";
        QTest::addRow("no permission") << 2 << false << "You have no permission to enter this classroom";
        QTest::addRow("lesson over") << 5 << false << "This lesson is over, its classroom cannot be entered any more";
        QTest::addRow("failure after a join") << 1 << true << QString();
    }
    void joinFailureBox()
    {
        QFETCH(int, result);
        QFETCH(bool, joinedBefore);
        QFETCH(QString, text);
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        KyMainWindowPrivate *d = w->privateData();
        QSignalSpy leaving(w.data(), &KyMainWindow::leaving);
        BoxAnswerer exitCourse(w.data(), QStringLiteral("Exit course"));
        if (joinedBefore) {
            QVERIFY(relayJoinResult(0));
            QVERIFY(d->joined);
        }
        QVERIFY(relayJoinResult(result));
        if (text.isEmpty()) {
            QCOMPARE(exitCourse.answered, 0);
            QCOMPARE(leaving.size(), 0);
            return;
        }
        QCOMPARE(exitCourse.answered, 1);
        QCOMPARE(exitCourse.buttons, QStringList{QStringLiteral("Exit course")});
        const QString shown = exitCourse.texts.join(QString());
        QVERIFY2(shown.contains(text), qPrintable(shown));
        if (result != 1)
            QVERIFY2(!shown.contains(QStringLiteral("check the network")), qPrintable(shown));
        QTRY_COMPARE(leaving.size(), 1);
    }

    // Room broadcasts 30, 32 and 33 as the relay brings them, per role.
    void roomBroadcasts_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("peerLacksLine");
        QTest::addColumn<bool>("lessonStarts");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("unsupportedTip");
        const QString start = QString::number(KyServerTime::instance()->getServerTime() - 100);
        // A student's result for a switch the teacher is not running changes nothing.
        QTest::addRow("30 on the teacher's window") << 1 << 30 << "1#12" << true << false << false << QString() << false;
        QTest::addRow("30 on a student's window") << 2 << 30 << "1#12" << true << false << false << QString() << false;
        QTest::addRow("32 to a student") << 2 << 32 << start + "#2" << true << false << true << QString() << false;
        QTest::addRow("32 to an assistant") << 4 << 32 << start + "#2" << true << false << true << QString() << false;
        QTest::addRow("32 to a student without microphone")
            << 2 << 32 << start + "#2" << false << false << false << "no mic, please insert!" << false;
        QTest::addRow("32 to the teacher") << 1 << 32 << start + "#2" << true << false << false << QString() << false;
        QTest::addRow("33 to the teacher") << 1 << 33 << QString() << true << false << false << QString() << true;
        QTest::addRow("33 to a student") << 2 << 33 << QString() << true << false << false << QString() << false;
    }
    void roomBroadcasts()
    {
        QFETCH(int, role);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, microphone);
        QFETCH(bool, peerLacksLine);
        QFETCH(bool, lessonStarts);
        QFETCH(QString, box);
        QFETCH(bool, unsupportedTip);
        const std::vector<agora::sim::Device> one{{"dev-1", "Device 1"}};
        agora::sim::setRecordingDevices(microphone ? one : std::vector<agora::sim::Device>());
        const auto devicesBack = qScopeGuard([&one] { agora::sim::setRecordingDevices(one); });
        QScopedPointer<KyMainWindow> w(makeWindow(role));
        const auto cleanup = endMediaLater();
        KyMainWindowPrivate *d = w->privateData();
        BoxAnswerer ok(w.data(), QStringLiteral("OK"));
        QVERIFY(relayBroadcast(code, text));
        QCOMPARE(d->peerLacksLine, peerLacksLine);
        QCOMPARE(ok.answered, box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            const QString shown = ok.texts.join(QString());
            QVERIFY2(shown.contains(box) && shown.contains(QStringLiteral("error")), qPrintable(shown));
        }
        QCOMPARE(bool(w->roomStates() & RoomInClass), lessonStarts);
        if (lessonStarts) {
            QCOMPARE(d->start_time, text.section(QLatin1Char('#'), 0, 0));
            QTRY_VERIFY(KyMainWindowPrivate::media()->isPublishing());
        }
        VendorSwitchMessageTips *tips = w->findChild<VendorSwitchMessageTips *>();
        QCOMPARE(tips && tips->isVisible(), unsupportedTip);
        if (unsupportedTip)
            QVERIFY(labelTexts(tips).contains(QStringLiteral("does not support this line")));
    }

    // Lesson status from the relay: line 0 changes nothing, not even the line button;
    // a pause shows the resume button on the windows that are not a student's.
    void lessonStatus_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("roomState");
        QTest::addColumn<QString>("page");
        QTest::addRow("line 0") << 2 << 1 << 0 << int(RoomReady) << "pushButtonStart";
        QTest::addRow("line 0, teacher") << 1 << 2 << 0 << int(RoomReady) << "pushButtonStart";
        QTest::addRow("paused, teacher") << 1 << 2 << 4 << int(RoomPaused) << "pushButtonRecover";
        QTest::addRow("paused, assistant") << 4 << 2 << 4 << int(RoomPaused) << "pushButtonRecover";
    }
    void lessonStatus()
    {
        QFETCH(int, role);
        QFETCH(int, status);
        QFETCH(int, line);
        QFETCH(int, roomState);
        QFETCH(QString, page);
        QScopedPointer<KyMainWindow> w(makeWindow(role));
        KyMainWindowPrivate *d = w->privateData();
        d->vendorSelectButton->SetCurrentLine(2);
        // A teacher's window takes the room's status as the answer to its own join.
        d->lessonStatusExpected = role == 1;
        d->joinAnswered.start();
        QVERIFY(relayLessonStatus(status, 1700000000, line));
        QCOMPARE(w->roomStates(), roomState);
        QCOMPARE(d->vendorSelectButton->currentLine(), line == 0 ? 2 : line);
        QCOMPARE(child<QStackedWidget>(d->titleWidget, "beginStackedWidget")->currentWidget()->objectName(), page);
        if (status == 2 && line != 0)
            QCOMPARE(d->start_time, QStringLiteral("1700000000"));
        QCOMPARE(w->currentLine(), 2);
    }

    // Arrivals: the first one plays the arrival sound and writes one notice into the
    // chat; later ones neither.
    void arrivalNoticeOnce()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        QVERIFY(QFileInfo::exists(KyOption::getDataPath() + QStringLiteral("/config/online.wav")));
        KyChatBrowser *browser = w->findChild<KyChatBrowser *>();
        QVERIFY(browser);
        // The chat page is made once the window has been painted.
        QTRY_VERIFY_WITH_TIMEOUT(browser->isPageReady(), 20000);
        const QPointer<KyWebView> chat = browser->webView();
        // The page's text; the answer may come after the wait gave up, so it lands in
        // storage of its own.
        auto chatText = [chat] {
            auto answer = QSharedPointer<QString>::create();
            auto done = QSharedPointer<bool>::create(false);
            if (!chat)
                return QString();
            chat->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                        [answer, done](const QVariant &v) {
                                            *answer = v.toString();
                                            *done = true;
                                        });
            if (!QTest::qWaitFor([done] { return *done; }, 10000))
                return QString();
            return *answer;
        };
        QVERIFY(relayUserIn(QStringLiteral("s-7"), QStringLiteral("Anna")));
        QTRY_COMPARE_WITH_TIMEOUT(chatText().count(QStringLiteral("Anna: online")), 1, 15000);
        QVERIFY(relayUserIn(QStringLiteral("s-8"), QStringLiteral("Ben")));
        // Anna's second join report (a new connection of hers): announced again, but
        // the notice is the first arrival's only; a new member's arrival behind it
        // shows that the report has been read.
        svc.control(QStringLiteral("signal/emit"),
                    QJsonObject{{QStringLiteral("nsp"), QStringLiteral("/teko")},
                                {QStringLiteral("event"), QStringLiteral("other_join_group_event")},
                                {QStringLiteral("args"), QJsonArray{QJsonObject{
                                     {QStringLiteral("status"), 0},
                                     {QStringLiteral("content"), QJsonObject{{QStringLiteral("ppId"), QStringLiteral("s-7")},
                                                                             {QStringLiteral("nickNameExt"), QStringLiteral("Anna")},
                                                                             {QStringLiteral("type"), 2}}}}}},
                                {QStringLiteral("to"), QStringLiteral("all")}});
        QVERIFY(relayUserIn(QStringLiteral("s-9"), QStringLiteral("Carl")));
        const QString text = chatText();
        QCOMPARE(text.count(QStringLiteral("online")), 1);
        QVERIFY(!text.contains(QStringLiteral("Ben")));
    }

    // ---- every way out ------------------------------------------------------------------

    // Closing the window: the question depends on the role, the lesson and the line
    // switch; a confirmed answer sends what ends the lesson and leaves.
    void waysOut_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("inClass");
        QTest::addColumn<int>("switchState");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<bool>("endsLesson");
        QTest::addColumn<bool>("publishingAfter");
        const QString wait = QStringLiteral("In the switch line, please wait for the handover to complete");
        const QString quit = QStringLiteral("Are you sure to quit room?");
        const QString quitButtons = QStringLiteral("Quit|Stay in the classroom");
        QTest::addRow("teacher switching") << 1 << true << int(SwitchingBySelf) << wait << "Got it" << "Got it"
                                           << false << false << true;
        QTest::addRow("student, teacher switching") << 2 << true << int(SwitchingByTeacher) << wait << "Got it"
                                                    << "Got it" << false << false << true;
        QTest::addRow("publishing teacher ends") << 1 << true << int(NoSwitchBox) << "Whether to end the course!"
                                                 << "end the course|Quit temporarily" << "end the course" << true
                                                 << true << false;
        for (int failed : {int(TeacherSwitchFailed), int(StudentSwitchFailed), int(SwitchFailed)})
            QTest::addRow("teacher after failed switch %d", failed)
                << 1 << true << failed << quit << quitButtons << "Quit" << true << true << false;
        QTest::addRow("teacher before class") << 1 << false << int(NoSwitchBox) << quit << quitButtons << "Quit"
                                              << true << false << false;
        QTest::addRow("student in class") << 2 << true << int(NoSwitchBox) << quit << quitButtons << "Quit" << true
                                          << false << false;
        QTest::addRow("assistant in class") << 4 << true << int(NoSwitchBox) << quit << quitButtons << "Quit"
                                            << true << false << true;
        QTest::addRow("student stays") << 2 << true << int(NoSwitchBox) << quit << quitButtons
                                       << "Stay in the classroom" << false << false << true;
    }
    void waysOut()
    {
        QFETCH(int, role);
        QFETCH(bool, inClass);
        QFETCH(int, switchState);
        QFETCH(QString, question);
        QFETCH(QString, buttons);
        QFETCH(QString, press);
        QFETCH(bool, leaves);
        QFETCH(bool, endsLesson);
        QFETCH(bool, publishingAfter);
        QScopedPointer<KyMainWindow> w(makeWindow(role));
        const auto cleanup = endMediaLater();
        if (inClass) {
            QVERIFY(startLesson(w.data()));
            QVERIFY(w->roomStates() & RoomInClass);
        }
        if (switchState != NoSwitchBox) {
            bool created = false;
            GetSwitchMessBox(created, VendorSwitchState(switchState), 4, w.data())
                ->SetSwitchState(VendorSwitchState(switchState), 4);
            QCOMPARE(GetSwitchMessBoxState(), VendorSwitchState(switchState));
        }
        const int analytics = analyticsMark();
        const int signalEvents = svc.requests(QStringLiteral("/signal/event")).size();
        const int preStops = svc.requests(QStringLiteral("/classApi/preStopLive")).size();
        const int finStops = svc.requests(QStringLiteral("/classApi/finStopLive")).size();
        QSignalSpy leaving(w.data(), &KyMainWindow::leaving);
        BoxAnswerer answer(w.data(), press);
        QMetaObject::invokeMethod(priv(w)->titleWidget, "sig_close", Qt::QueuedConnection);
        QTRY_COMPARE(answer.answered, 1);
        QVERIFY2(answer.texts.join(QString()).contains(question), qPrintable(answer.texts.join(QString())));
        QCOMPARE(answer.buttons.value(0), buttons);
        // The quitting answers arrive queued, after the box's own loop.
        QCoreApplication::sendPostedEvents();
        if (leaves)
            QTRY_COMPARE(leaving.size(), 1);
        QCOMPARE(leaving.size(), leaves ? 1 : 0);
        QCOMPARE(w->isleaving(), leaves);
        // The two calls go out together; either may be logged first.
        QVERIFY(svc.waitForRequests(QStringLiteral("/classApi/preStopLive"), preStops + (endsLesson ? 1 : 0)));
        QVERIFY(svc.waitForRequests(QStringLiteral("/classApi/finStopLive"), finStops + (endsLesson ? 1 : 0)));
        QCOMPARE(svc.requests(QStringLiteral("/classApi/preStopLive")).size(), preStops + (endsLesson ? 1 : 0));
        QCOMPARE(svc.requests(QStringLiteral("/classApi/finStopLive")).size(), finStops + (endsLesson ? 1 : 0));
        QCOMPARE(analyticsEvents(analytics).count(QStringLiteral("tekoclient_class_end")), endsLesson ? 1 : 0);
        QTRY_COMPARE(sentSignalEvents(signalEvents).count(QStringLiteral("stop_lesson_event")), endsLesson ? 1 : 0);
        KyMediaManager *media = KyMainWindowPrivate::media();
        QTRY_COMPARE(media->isPublishing(), publishingAfter);
        if (!publishingAfter)
            QVERIFY(!media->isPlaying());
        // A second close of a window being left asks nothing.
        if (leaves) {
            w->handleClose();
            QCOMPARE(answer.answered, 1);
        }
    }

    // A publishing teacher leaves for a while (the lesson pauses, the window stays);
    // closing the paused window can only end the lesson: 5, the room's stop and 7
    // go out, no class-end event (the pause sent it), no publishing to stop.
    void pausedTeacherEnds()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        const auto cleanup = endMediaLater();
        QVERIFY(startLesson(w.data()));
        KyMediaManager *media = KyMainWindowPrivate::media();
        {
            BoxAnswerer later(w.data(), QStringLiteral("Quit temporarily"));
            QMetaObject::invokeMethod(priv(w)->titleWidget, "sig_close", Qt::QueuedConnection);
            QTRY_COMPARE(later.answered, 1);
            QTRY_VERIFY_WITH_TIMEOUT(w->roomStates() & RoomPaused, 10000);
            QTRY_VERIFY(!media->isPublishing());
        }
        QVERIFY(!w->isleaving());
        QCOMPARE(child<QStackedWidget>(priv(w)->titleWidget, "beginStackedWidget")->currentWidget()->objectName(),
                 QStringLiteral("pushButtonRecover"));
        const int analytics = analyticsMark();
        const int signalEvents = svc.requests(QStringLiteral("/signal/event")).size();
        const int finStops = svc.requests(QStringLiteral("/classApi/finStopLive")).size();
        QSignalSpy leaving(w.data(), &KyMainWindow::leaving);
        BoxAnswerer end(w.data(), QStringLiteral("end the course"));
        QMetaObject::invokeMethod(priv(w)->titleWidget, "sig_close", Qt::QueuedConnection);
        QTRY_COMPARE(end.answered, 1);
        QVERIFY(end.texts.join(QString()).contains(QStringLiteral("Whether to end the course!")));
        QVERIFY(end.texts.join(QString()).contains(QStringLiteral("you will not be able to re-enter")));
        QCOMPARE(end.buttons.value(0), QStringLiteral("end the course"));
        QTRY_COMPARE(leaving.size(), 1);
        QVERIFY(svc.waitForRequests(QStringLiteral("/classApi/finStopLive"), finStops + 1));
        QTRY_COMPARE(sentSignalEvents(signalEvents).count(QStringLiteral("stop_lesson_event")), 1);
        QVERIFY(!analyticsEvents(analytics).contains(QStringLiteral("tekoclient_class_end")));
        QVERIFY(!media->isPublishing());
    }

    // A login elsewhere during class: one class-end event, publishing stops, the box
    // says so, and while it is up a reconnected namespace does not join again.
    void loginConflictInClass()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        const auto cleanup = endMediaLater();
        QVERIFY(startLesson(w.data()));
        KyMediaManager *media = KyMainWindowPrivate::media();
        const int analytics = analyticsMark();
        QSignalSpy leaving(w.data(), &KyMainWindow::leaving);
        int namespaceOpened = 0;
        connect(KySignalHandle::instance(), &KySignalHandle::sigSignalResponse, w.data(),
                [&namespaceOpened](KySignalEventType type, const QString &nsp, int, void *) {
                    if (type == SIGNAL_NSP_CONNECTED && nsp == QLatin1String("/teko"))
                        ++namespaceOpened;
                },
                Qt::QueuedConnection);
        // From inside the box's loop: what runs meanwhile, then its button.
        bool publishingWhileBox = true;
        int signalEvents = -1;
        QStringList sentWhileBox;
        QString boxText;
        QString boxButtons;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            if (signalEvents < 0) {
                boxText = labelTexts(box);
                for (QPushButton *b : box->findChildren<QPushButton *>())
                    boxButtons += b->isVisible() ? b->text() : QString();
                signalEvents = svc.requests(QStringLiteral("/signal/event")).size();
                namespaceOpened = 0;
                svc.control(QStringLiteral("signal/drop"),
                            QJsonObject{{QStringLiteral("to"), QStringLiteral("all")},
                                        {QStringLiteral("mode"), QStringLiteral("destroy")}});
                return;
            }
            if (namespaceOpened == 0 || media->isPublishing())
                return;
            publishingWhileBox = media->isPublishing();
            // The namespace's own packets are logged by the double as they arrive.
            sentWhileBox = sentSignalEvents(signalEvents);
            poll.stop();
            for (QPushButton *b : box->findChildren<QPushButton *>()) {
                if (b->isVisible() && b->text() == QLatin1String("OK"))
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        poll.start();
        QTimer::singleShot(0, w.data(), [&] { w->handleLoginConflict(); });
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), 40000);
        QTRY_COMPARE(leaving.size(), 1);
        QVERIFY2(boxText.contains(QStringLiteral("Your account is being used")), qPrintable(boxText));
        QCOMPARE(boxButtons, QStringLiteral("OK"));
        QVERIFY(!publishingWhileBox);
        QVERIFY2(!sentWhileBox.contains(QStringLiteral("join_group_event")), qPrintable(sentWhileBox.join(',')));
        QCOMPARE(analyticsEvents(analytics).count(QStringLiteral("tekoclient_class_end")), 1);
        QVERIFY(w->isleaving());
    }

    // ---- network state ----------------------------------------------------------------

    // The media line's network quality in the title bar and in the pop-up, which opens
    // with the state last shown; while the media connection is down every report is
    // bad; the weak-network tip shows once per window.
    void networkStates_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("mediaDown");
        QTest::addColumn<QString>("titleRow");
        QTest::addColumn<QString>("popupText");
        QTest::addColumn<bool>("weakTip");
        const QString bad = QStringLiteral("Too bad! Network instability");
        QTest::addRow("great") << 1 << false << "60 0 0 0" << "The network is great" << false;
        QTest::addRow("fine") << 2 << false << "20 0 40 0" << "Poor! Maybe jammed" << false;
        QTest::addRow("bad") << 4 << false << "0 0 60 0" << bad << true;
        QTest::addRow("unknown") << 0 << false << "60 0 0 0" << bad << false;
        QTest::addRow("great while the media line is down") << 1 << true << "0 0 60 0" << bad << true;
    }
    void networkStates()
    {
        QFETCH(int, quality);
        QFETCH(bool, mediaDown);
        QFETCH(QString, titleRow);
        QFETCH(QString, popupText);
        QFETCH(bool, weakTip);
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        KyMainWindowPrivate *d = w->privateData();
        KyMediaManager *media = KyMainWindowPrivate::media();
        QSignalSpy reported(media, &KyMediaManager::meidaNetworkState);
        if (mediaDown) {
            QSignalSpy down(media, &KyMediaManager::mediaDisconnect);
            agora::sim::reportConnectionState(agora::rtc::CONNECTION_STATE_TYPE(4),
                                              agora::rtc::CONNECTION_CHANGED_REASON_TYPE(0));
            QTRY_COMPARE(down.size(), 1);
            QTRY_VERIFY(!d->signalState);
            d->messageTipBar->hide();
            d->weakNetworkTipShown = false;
        }
        QWidget *icon = child<QWidget>(d->titleWidget, "btnNetState");
        agora::sim::reportNetworkQuality(0, quality, quality);
        QTRY_VERIFY(reported.size() >= 1);
        QTRY_VERIFY2(icon->styleSheet().contains(titleRow), qPrintable(icon->styleSheet()));
        QCOMPARE(d->messageTipBar->isVisible(), weakTip);
        auto popupShows = [d](const QString &text) {
            KyNetworkStatusWindow *popup = d->networkStatusWindow;
            if (!popup || !popup->isVisible())
                return false;
            for (QLabel *l : popup->findChildren<QLabel *>()) {
                if (l->isVisible() && l->text().startsWith(text))
                    return true;
            }
            return false;
        };
        const QPoint at = icon->mapToGlobal(QPoint(icon->width() / 2, icon->height()));
        w->onNetworkStatusAction(at, true);
        QVERIFY2(popupShows(popupText), qPrintable(labelTexts(d->networkStatusWindow)));
        QVERIFY(icon->styleSheet().contains(titleRow));
        for (QLabel *l : d->networkStatusWindow->findChildren<QLabel *>()) {
            if (l->text().endsWith(QLatin1String("KB/s")))
                QCOMPARE(l->text(), QStringLiteral("0KB/s"));
        }
        // Out and in again: a new pop-up with the same state.
        w->onNetworkStatusAction(at, false);
        QVERIFY(!d->networkStatusWindow);
        w->onNetworkStatusAction(at, true);
        QVERIFY(popupShows(popupText));
        // The tip once per window: a second bad report shows none.
        d->messageTipBar->hide();
        agora::sim::reportNetworkQuality(0, 5, 5);
        QTRY_VERIFY(reported.size() >= 2);
        QTRY_VERIFY(popupShows(QStringLiteral("Too bad!")));
        QCOMPARE(d->messageTipBar->isVisible(), !weakTip);
        w->onNetworkStatusAction(at, false);
    }

    // A media error gives the lesson buttons back and shows what went wrong.
    void mediaErrorGivesButtonsBack()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        const auto cleanup = endMediaLater();
        KyMainWindowPrivate *d = w->privateData();
        agora::sim::setJoinChannelResult(-17);
        w->onStartClass(1, QString::number(KyServerTime::instance()->getServerTime()), 2);
        agora::sim::setJoinChannelResult(0);
        // The start took the buttons; the error gives them back.
        QTRY_VERIFY(d->messageBox->isVisible());
        for (const char *name : {"btnSysSet", "btnRefresh", "pushButtonStart", "pushButtonStop"})
            QVERIFY2(child<QPushButton>(d->titleWidget, name)->isEnabled(), name);
        QVERIFY(labelTexts(d->messageBox).contains(QStringLiteral("joinChannel failed")));
        d->messageBox->hide();
    }

    // A box open when the window is taken down ends first, so it never outlives it.
    void boxEndsWithWindow()
    {
        QPointer<KyMainWindow> w(makeWindow(2));
        bool returned = false;
        QTimer::singleShot(0, w.data(), [&] {
            w->signalNotLogin();
            returned = true;
        });
        // From inside the box's own loop: the window is taken down.
        bool sawBox = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (QApplication::activeModalWidget() && w) {
                sawBox = true;
                w->disConnects();
            }
        });
        poll.start();
        QTRY_VERIFY(returned);
        QVERIFY(sawBox);
        poll.stop();
        w->deleteLater();
        QTRY_VERIFY(w.isNull());
    }

    // Taking the window down runs none of its slots on the half-destroyed object: the
    // audio bar, destroyed with the window's children, says it closes, and nobody answers.
    void teardownRunsNoSlot()
    {
        KyMainWindow *w = makeWindow(1);
        static QStringList seen;
        static QtMessageHandler previous = nullptr;
        seen.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.contains(QLatin1String("KyMainWindow::onCloseAudio")))
                seen << text;
            previous(type, context, text);
        });
        w->disConnects();
        delete w;
        qInstallMessageHandler(previous);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char('\n'))));
    }

    // The chat panel in its place keeps its own look: the input without a frame, the
    // emoticon and screenshot buttons with their pictures.
    void chatPanelKeepsItsLook()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        KyChatWidget *chat = w->findChild<KyChatWidget *>();
        QVERIFY(chat);
        auto *input = chat->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QVERIFY(input);
        QTRY_VERIFY(input->isVisible());
        QCOMPARE(input->frameWidth(), 0);
        auto *face = chat->findChild<QWidget *>(QStringLiteral("faceButton"));
        QVERIFY(face && face->isVisible());
        QVERIFY2(chat->styleSheet().contains(QLatin1String("#faceButton")), "the panel's own style");
        const QImage picture = face->grab().toImage();
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                dark += QColor(picture.pixel(x, y)).lightness() < 160 ? 1 : 0;
        QVERIFY2(dark > 10, qPrintable(QString::number(dark)));
    }

    // Two screenshots in the same second keep both pictures.
    void screenshotsKeepBoth()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                               + QStringLiteral("/kaiyo/Capture");
        QDir(folder).removeRecursively();
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ScreenShot::setCaptureFunction([picture](const QRect &) { return QPixmap::fromImage(picture); });
        for (int i = 0; i < 2; ++i) {
            w->onCutPicture();
            QVERIFY(w->privateData()->screenShot);
            QMetaObject::invokeMethod(w->privateData()->screenShot.data(), "sig_close", Q_ARG(int, 0));
        }
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
        QCOMPARE(files.size(), 2);
        for (const QString &f : files)
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d(_\\d+)?\\.png$"))
                         .match(f).hasMatch(), qPrintable(f));
    }

    // A switch that succeeds outside class restarts publishing but announces no
    // lesson and sends no class events; the buttons come back.
    void switchOutsideClass()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        KyMainWindowPrivate *d = w->privateData();
        KySignalHandle::instance()->joinGroup(QString());
        QTRY_VERIFY_WITH_TIMEOUT(d->joined, 10000);
        const int before = svc.requests(QStringLiteral("/sa")).size();
        const int counter = KyMainWindow::vendorSelectCounter();
        w->onVendorSelectChange(4);
        QCOMPARE(w->selectIndex(), counter + 1);
        // The room relays the request back; the teacher takes part.
        QTRY_COMPARE_WITH_TIMEOUT(w->selectIndex(), counter + 2, 15000);
        // The student's result for the same index.
        emit KySignalHandle::instance()->sigSignalResponse(RPC_VENDOR_STUDENT_RESULT,
                                                           QStringLiteral("0#%1").arg(counter + 2), 0, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(w->currentLine(), 4, 25000);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 4);
        QCOMPARE(w->selectIndex(), -1);
        QTRY_VERIFY(child<QPushButton>(d->titleWidget, "btnSysSet")->isEnabled());
        // Every event the switch sent has been answered by the collector.
        QVERIFY(kyReportPoint::finishPending(10000));
        QStringList names;
        const QJsonArray all = svc.requests(QStringLiteral("/sa"));
        for (int i = before; i < all.size(); ++i) {
            const QString data = all.at(i).toObject().value(QStringLiteral("query")).toObject()
                                     .value(QStringLiteral("data")).toString();
            names << QJsonDocument::fromJson(QByteArray::fromBase64(data.toLatin1())).object()
                         .value(QStringLiteral("event")).toString();
        }
        QVERIFY(!names.contains(QStringLiteral("tekoclient_class_start")));
        QVERIFY(!names.contains(QStringLiteral("tekoclient_class_end")));
        // And back to line 2 for the tests that follow.
        KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
    }

    void init()
    {
        KyUserInfo::instance()->loginInfo.isShowUserGuide = false;
    }

    // The real client: when the namespace opens again after a dropped connection
    // the window joins the group again, and the relay's answer lets it in.
    void rejoinAfterDrop()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(2));
        QVERIFY(!w->privateData()->joined);
        const int joins = svc.requests(QStringLiteral("/signal/event")).size();
        svc.control(QStringLiteral("signal/drop"), QJsonObject{{QStringLiteral("to"), QStringLiteral("all")},
                                                               {QStringLiteral("mode"), QStringLiteral("destroy")}});
        QTRY_VERIFY_WITH_TIMEOUT(w->privateData()->joined, 30000);
        bool joinSent = false;
        const QJsonArray events = svc.requests(QStringLiteral("/signal/event"));
        for (int i = joins; i < events.size(); ++i)
            joinSent |= events.at(i).toObject().value(QStringLiteral("event")).toString() == QLatin1String("join_group_event");
        QVERIFY(joinSent);
    }

    // ---- the lesson's life cycle and the refresh, against the relay and the service --

private:
    static QJsonObject classAnswer(const QString &code, int delayMs = 0)
    {
        QJsonObject answer{{QStringLiteral("status"), 200},
                           {QStringLiteral("json"),
                            QJsonObject{{QStringLiteral("head"), QJsonObject{{QStringLiteral("resCode"), code},
                                                                            {QStringLiteral("resMessage"), code}}},
                                        {QStringLiteral("body"), QJsonObject{}}}}};
        if (delayMs > 0)
            answer.insert(QStringLiteral("delayMs"), delayMs);
        return answer;
    }
    // Marks in the double's log: what it received after the mark.
    int logMark() const { return svc.requests().size(); }
    QJsonArray since(int mark, const QString &path) const
    {
        QJsonArray out;
        const QJsonArray all = svc.requests();
        for (int i = mark; i < all.size(); ++i) {
            if (all.at(i).toObject().value(QStringLiteral("path")).toString() == path)
                out.append(all.at(i));
        }
        return out;
    }
    // The class life-cycle calls of one step since the mark.
    int calls(int mark, const QString &step) const { return since(mark, QStringLiteral("/classApi/") + step).size(); }
    // The room's lesson as the relay keeps it (null before any).
    QJsonValue roomLesson()
    {
        return svc.control(QStringLiteral("signal/rooms")).value(QStringLiteral("rooms")).toObject()
            .value(QStringLiteral("4242")).toObject().value(QStringLiteral("lesson"));
    }

    // The events this client sent on "/teko" since the mark, by name, with their payloads.
    QList<QPair<QString, QJsonObject>> sentEvents(int mark) const
    {
        QList<QPair<QString, QJsonObject>> out;
        const QJsonArray all = since(mark, QStringLiteral("/signal/event"));
        for (int i = 0; i < all.size(); ++i) {
            const QJsonObject o = all.at(i).toObject();
            if (o.value(QStringLiteral("nsp")).toString() == QLatin1String("/teko"))
                out << qMakePair(o.value(QStringLiteral("event")).toString(),
                                 o.value(QStringLiteral("args")).toArray().at(0).toObject());
        }
        return out;
    }
    QStringList sentEventNames(int from) const
    {
        QStringList names;
        for (const auto &e : sentEvents(from))
            names << e.first;
        return names;
    }
    QStringList analyticsSince(int mark) const
    {
        QStringList names;
        const QJsonArray all = since(mark, QStringLiteral("/sa"));
        for (int i = 0; i < all.size(); ++i) {
            const QString data = all.at(i).toObject().value(QStringLiteral("query")).toObject()
                                     .value(QStringLiteral("data")).toString();
            names << QJsonDocument::fromJson(QByteArray::fromBase64(data.toLatin1())).object()
                         .value(QStringLiteral("event")).toString();
        }
        return names;
    }

    // A window of the given role that has joined a room without a lesson, with the
    // service's default answers and the media stopped.
    KyMainWindow *joinedWindow(int role)
    {
        svc.reset();
        svc.control(QStringLiteral("signal/config"), QJsonObject{{QStringLiteral("resetRooms"), true}});
        KyMediaManager *media = KyMainWindowPrivate::media();
        if (media->isPublishing())
            media->stopPublish();
        if (!QTest::qWaitFor([&] { return !media->isPublishing(); }, 10000))
            return nullptr;
        KyMainWindow *w = makeWindow(role);
        KySignalHandle::instance()->joinGroup(QString());
        if (!QTest::qWaitFor([&] { return w->privateData()->joined; }, 15000)) {
            delete w;
            return nullptr;
        }
        return w;
    }
    static QPushButton *titleButton(KyMainWindow *w, const char *name)
    {
        return child<QPushButton>(w->privateData()->titleWidget, name);
    }
    // The title's buttons that a refresh or a lesson step turns off, as "name=0/1".
    static QString buttonStates(KyMainWindow *w, bool teacher)
    {
        QStringList out;
        QList<const char *> names{"btnSysSet", "btnRefresh", "btnSysClose", "btnSysCheck"};
        if (teacher)
            names << "pushButtonStart" << "pushButtonStop";
        for (const char *name : names)
            out << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(titleButton(w, name)->isEnabled() ? 1 : 0);
        out << QStringLiteral("line=%1").arg(
            w->privateData()->vendorSelectButton->findChild<QPushButton *>()->isEnabled() ? 1 : 0);
        return out.join(QLatin1Char(' '));
    }
    static QString allEnabled(bool teacher)
    {
        return teacher ? QStringLiteral("btnSysSet=1 btnRefresh=1 btnSysClose=1 btnSysCheck=1 pushButtonStart=1 "
                                        "pushButtonStop=1 line=1")
                       : QStringLiteral("btnSysSet=1 btnRefresh=1 btnSysClose=1 btnSysCheck=1 line=1");
    }
    // The teacher starts with the button; true once the lesson runs and publishes
    // with the buttons back.
    bool teacherStarts(KyMainWindow *w)
    {
        w->on_pushButtonStart_clicked();
        KyMediaManager *media = KyMainWindowPrivate::media();
        return QTest::qWaitFor([&] {
            return (w->roomStates() & RoomInClass) && media->isPublishing()
                && titleButton(w, "pushButtonStop")->isEnabled();
        }, 15000);
    }
    bool teacherPauses(KyMainWindow *w)
    {
        w->onLeaveTempoararily();
        return QTest::qWaitFor([&] { return w->roomStates() == RoomPaused; }, 15000);
    }

private slots:
    // A refresh before class and in class, teacher and student: the exit, the
    // re-join, the join result's screen, the guard stopped by it, the lesson back
    // (in class) or a start afterwards (before class) that goes the whole way, and
    // every button back at the end.
    void refresh_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("inClass");
        QTest::addRow("teacher before class") << 1 << false;
        QTest::addRow("teacher in class") << 1 << true;
        QTest::addRow("student before class") << 2 << false;
        QTest::addRow("student in class") << 2 << true;
    }
    void refresh()
    {
        QFETCH(int, role);
        QFETCH(bool, inClass);
        const bool teacher = role == 1;
        QScopedPointer<KyMainWindow> w(joinedWindow(role));
        QVERIFY(w);
        KyMainWindowPrivate *d = w->privateData();
        KyMediaManager *media = KyMainWindowPrivate::media();
        KySignalHandle *signal = KySignalHandle::instance();
        const QString start = QString::number(KyServerTime::instance()->getServerTime() - 100);
        if (inClass) {
            if (teacher) {
                QVERIFY(teacherStarts(w.data()));
            } else {
                // The room's teacher starts a lesson, which the student's window
                // learns from the room's lesson status.
                const QJsonArray events{QJsonArray{
                    QStringLiteral("start_lesson_event"),
                    QJsonObject{{QStringLiteral("startTime"), start.toLongLong()},
                                {QStringLiteral("endTime"), start.toLongLong() + 3600},
                                {QStringLiteral("liveDuration"), 0}, {QStringLiteral("vendorLine"), "2"}}}};
                QVERIFY(ClassroomTest::runRoomPeer(svc, 4242, QStringLiteral("t-1"), 6, events));
                QTRY_VERIFY_WITH_TIMEOUT(roomLesson().isObject(), 10000);
                QTRY_VERIFY_WITH_TIMEOUT(media->isPublishing(), 10000);
            }
            QTRY_COMPARE(buttonStates(w.data(), teacher), allEnabled(teacher));
        }

        const int mark = logMark();
        w->onRefresh();
        QVERIFY(w->roomStates() & RoomRefreshing);
        QVERIFY(d->refreshTimer->isActive());
        QCOMPARE(buttonStates(w.data(), teacher),
                 teacher ? QStringLiteral("btnSysSet=0 btnRefresh=0 btnSysClose=0 btnSysCheck=0 pushButtonStart=0 "
                                          "pushButtonStop=0 line=0")
                         : QStringLiteral("btnSysSet=0 btnRefresh=0 btnSysClose=0 btnSysCheck=0 line=0"));
        QVERIFY(labelTexts(d->messageTipBar).contains(QStringLiteral("Refresh, please wait...")));
        if (!teacher && inClass) {
            QVERIFY(!d->clockTimer->isActive());
            QCOMPARE(child<QLabel>(d->titleWidget, "timeLabel")->text(), QStringLiteral("in class 00:00:00"));
        }
        // The exit, the relay's exit event back, the re-join 2 s later.
        QTRY_VERIFY_WITH_TIMEOUT(sentEventNames(mark).contains(QStringLiteral("join_group_event")), 15000);
        QCOMPARE(sentEventNames(mark).first(), QStringLiteral("exit_group_event"));
        if (inClass) {
            // The lesson comes back from the room; the refresh ends once publishing runs.
            QTRY_COMPARE_WITH_TIMEOUT(w->roomStates(), int(RoomInClass), 15000);
            QVERIFY(media->isPublishing());
            QTRY_COMPARE(buttonStates(w.data(), teacher), allEnabled(teacher));
            if (teacher) {
                // Following the room: no second start with the service or the room.
                QCOMPARE(calls(mark, QStringLiteral("preStartLive")), 0);
                QVERIFY(!sentEventNames(mark).contains(QStringLiteral("start_lesson_event")));
            }
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(labelTexts(d->messageTipBar).contains(QStringLiteral("Refresh the success")),
                                     15000);
            // The flag stays until a lesson starts.
            QCOMPARE(w->roomStates(), int(RoomReady | RoomRefreshing));
            QCOMPARE(buttonStates(w.data(), teacher), allEnabled(teacher));
        }
        QVERIFY(!d->refreshTimer->isActive());

        if (!inClass) {
            // A start after the refresh.
            const int startMark = logMark();
            if (teacher) {
                QVERIFY(teacherStarts(w.data()));
                QCOMPARE(calls(startMark, QStringLiteral("preStartLive")), 1);
                QTRY_COMPARE(calls(startMark, QStringLiteral("finStartLive")), 1);
                QVERIFY(sentEventNames(startMark).contains(QStringLiteral("start_lesson_event")));
            } else {
                emit signal->sigUpdateLessonStatus(1, start, 2, 1);
                QTRY_VERIFY_WITH_TIMEOUT(media->isPublishing(), 10000);
            }
            QCOMPARE(w->roomStates(), int(RoomInClass));
            QTRY_COMPARE(buttonStates(w.data(), teacher), allEnabled(teacher));
            if (!teacher)
                QVERIFY(d->clockTimer->isActive());
        }
    }

    // The 15 s guard: when it fires before the re-join it gives back the buttons the
    // user needs to try again or leave; the join result then ends the refresh.
    void refreshGuard()
    {
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyMainWindowPrivate *d = w->privateData();
        // Shorter than the re-join's delay.
        d->refreshTimer->setInterval(100);
        w->onRefresh();
        QTRY_VERIFY(!d->refreshTimer->isActive());
        QCOMPARE(buttonStates(w.data(), true), QStringLiteral("btnSysSet=1 btnRefresh=1 btnSysClose=1 "
                                                              "btnSysCheck=1 pushButtonStart=0 pushButtonStop=0 line=0"));
        QVERIFY(w->roomStates() & RoomRefreshing);
        QTRY_VERIFY_WITH_TIMEOUT(labelTexts(d->messageTipBar).contains(QStringLiteral("Refresh the success")), 15000);
        QCOMPARE(buttonStates(w.data(), true), allEnabled(true));
    }

    // Every answer of the life cycle that is not success: the boxes, the state after
    // them, and the pause that follows a failure of 2, 3 or 4 (through 8 and 9, as
    // every pause), in either order of the start's two answers.
    void lifeCycleFailures_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("paused");
        const QString failed = QStringLiteral("The current live broadcast failed to start");
        const QString ended = QStringLiteral("The current course has ended");
        QTest::addRow("start refused") << "POST /classApi/preStartLive" << classAnswer("FAIL") << false << failed
                                       << false;
        QTest::addRow("start of a closed lesson")
            << "POST /classApi/preStartLive" << classAnswer("LESSON_CLOSED") << false << ended << false;
        QTest::addRow("finishing call refused after the start")
            << "POST /classApi/finStartLive" << classAnswer("FAIL", 1000) << false << failed << true;
        QTest::addRow("recording start refused") << "POST /classApi/startRecord" << classAnswer("FAIL") << false
                                                 << failed << true;
        QTest::addRow("recording information refused")
            << "POST /classApi/updateLiveInfo" << classAnswer("FAIL") << false << failed << true;
        QTest::addRow("recording without a file name")
            << "POST /teko/agora-adapter/createchannel"
            << QJsonObject{{QStringLiteral("status"), 200},
                           {QStringLiteral("json"),
                            QJsonObject{{QStringLiteral("head"), QJsonObject{{QStringLiteral("resCode"), "SUCCESS"}}},
                                        {QStringLiteral("body"), QJsonObject{{QStringLiteral("fileName"), ""}}}}}}
            << false << failed << true;
        QTest::addRow("resume refused") << "POST /classApi/preRecoverLive" << classAnswer("FAIL") << true << failed
                                        << true;
        QTest::addRow("resume of a closed lesson")
            << "POST /classApi/finRecoverLive" << classAnswer("LESSON_CLOSED") << true << ended << true;
    }
    void lifeCycleFailures()
    {
        QFETCH(QString, route);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, resume);
        QFETCH(QString, text);
        QFETCH(bool, paused);
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyMediaManager *media = KyMainWindowPrivate::media();
        if (resume) {
            QVERIFY(teacherStarts(w.data()));
            QVERIFY(teacherPauses(w.data()));
        }
        QVERIFY(svc.script(route, answer));
        const int mark = logMark();
        BoxAnswerer ok(w.data(), QStringLiteral("OK"));
        if (resume)
            w->on_pushButtonRecover_clicked();
        else
            w->on_pushButtonStart_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(ok.answered, 1, 15000);
        QVERIFY2(ok.texts.join(QString()).contains(text), qPrintable(ok.texts.join(QString())));
        if (resume) {
            // The lesson stays paused; nothing goes to the room.
            QCOMPARE(w->roomStates(), int(RoomPaused));
            QVERIFY(!sentEventNames(mark).contains(QStringLiteral("recover_lesson_event")));
            QVERIFY(!media->isPublishing());
        } else if (!paused) {
            // The start failed: no lesson, the button back for another try.
            QCOMPARE(w->roomStates(), int(RoomReady));
            QVERIFY(titleButton(w.data(), "pushButtonStart")->isEnabled());
            QVERIFY(!sentEventNames(mark).contains(QStringLiteral("start_lesson_event")));
            QVERIFY(!media->isPublishing());
        } else {
            // The lesson started, then pauses as every pause does: 8, 9, the room.
            QTRY_COMPARE_WITH_TIMEOUT(w->roomStates(), int(RoomPaused), 15000);
            QCOMPARE(calls(mark, QStringLiteral("prePauseLive")), 1);
            QCOMPARE(calls(mark, QStringLiteral("finPauseLive")), 1);
            const QStringList names = sentEventNames(mark);
            QVERIFY2(names.indexOf(QStringLiteral("start_lesson_event")) >= 0
                         && names.indexOf(QStringLiteral("start_lesson_event"))
                                < names.indexOf(QStringLiteral("pause_lesson_event")),
                     qPrintable(names.join(QLatin1Char(' '))));
            QVERIFY(w->privateData()->pauseTimer->isActive());
            QTRY_VERIFY(!media->isPublishing());
        }
        QCOMPARE(ok.answered, 1);
    }

    // The start's two answers out of order: call 4 fails before call 1 succeeds.
    // Nothing reaches the room before the start; the lesson starts with the time of
    // the button, then pauses through the service; the pause time runs only then.
    void lifeCycleOutOfOrder()
    {
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyMainWindowPrivate *d = w->privateData();
        QVERIFY(svc.script(QStringLiteral("POST /classApi/preStartLive"), classAnswer(QStringLiteral("SUCCESS"), 2500)));
        QVERIFY(svc.script(QStringLiteral("POST /classApi/finStartLive"), classAnswer(QStringLiteral("FAIL"))));
        const int mark = logMark();
        QSignalSpy answers(KyNetworkRequest::instance(), &KyNetworkRequest::signalProRs);
        BoxAnswerer ok(w.data(), QStringLiteral("OK"));
        w->on_pushButtonStart_clicked();
        const QString clicked = d->start_time;
        // Call 4 has answered (the window took the answer before the spy), call 1 not yet:
        // nothing has moved.
        QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), 10000);
        QCOMPARE(answers.first().at(0).toInt(), 4);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(w->roomStates(), int(RoomReady));
        QVERIFY(!d->pauseTimer->isActive());
        QCOMPARE(ok.answered, 0);
        QVERIFY(sentEventNames(mark).isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(ok.answered, 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(w->roomStates(), int(RoomPaused), 15000);
        QCOMPARE(calls(mark, QStringLiteral("prePauseLive")), 1);
        QCOMPARE(calls(mark, QStringLiteral("finPauseLive")), 1);
        const auto events = sentEvents(mark);
        QStringList names;
        for (const auto &e : events)
            names << e.first;
        const int started = names.indexOf(QStringLiteral("start_lesson_event"));
        const int pausedAt = names.indexOf(QStringLiteral("pause_lesson_event"));
        QVERIFY2(started >= 0 && started < pausedAt, qPrintable(names.join(QLatin1Char(' '))));
        // The room learns the start time of the button, not one moved on by a pause.
        QCOMPARE(events.at(started).second.value(QStringLiteral("startTime")).toVariant().toLongLong(),
                 clicked.toLongLong());
        QCOMPARE(events.at(pausedAt).second.value(QStringLiteral("startTime")).toVariant().toLongLong(),
                 clicked.toLongLong());
        QVERIFY(d->pauseTimer->isActive());
        QVERIFY(kyReportPoint::finishPending(10000));
        const QStringList reported = analyticsSince(mark);
        QVERIFY2(reported.indexOf(QStringLiteral("tekoclient_class_start")) >= 0
                     && reported.indexOf(QStringLiteral("tekoclient_class_start"))
                            < reported.indexOf(QStringLiteral("tekoclient_class_end")),
                 qPrintable(reported.join(QLatin1Char(' '))));
    }

    // Answers for a step the lesson is not at change nothing.
    void lifeCycleStrayAnswers()
    {
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyNetworkRequest *api = KyNetworkRequest::instance();
        BoxAnswerer ok(w.data(), QStringLiteral("OK"));
        const int mark = logMark();
        for (int type : {1, 2, 3, 4, 9, 10, 11})
            emit api->signalProRs(type, type == 9 || type == 1 ? 0 : 1);
        QCOMPARE(w->roomStates(), int(RoomReady));
        QCOMPARE(ok.answered, 0);
        QVERIFY(!w->privateData()->pauseTimer->isActive());
        QVERIFY(!KyMainWindowPrivate::media()->isPublishing());
        QVERIFY(sentEventNames(mark).isEmpty());
    }

    // Start or resume without a microphone or a loudspeaker: the box, no call.
    void lessonDevicesMissing_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("microphones");
        QTest::addColumn<QString>("text");
        QTest::addRow("start without microphone") << false << false << "Please insert microphone, then click";
        QTest::addRow("start without loudspeaker") << false << true << "Please insert audio, then click";
        QTest::addRow("resume without microphone") << true << false << "Please insert microphone, then click";
        QTest::addRow("resume without loudspeaker") << true << true << "Please insert audio, then click";
    }
    void lessonDevicesMissing()
    {
        QFETCH(bool, resume);
        QFETCH(bool, microphones);
        QFETCH(QString, text);
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        if (resume) {
            QVERIFY(teacherStarts(w.data()));
            QVERIFY(teacherPauses(w.data()));
        }
        const std::vector<agora::sim::Device> one{{"dev-1", "Device 1"}};
        agora::sim::setRecordingDevices(microphones ? one : std::vector<agora::sim::Device>());
        agora::sim::setPlaybackDevices(std::vector<agora::sim::Device>());
        const int mark = logMark();
        BoxAnswerer ok(w.data(), QStringLiteral("OK"));
        bool clicked = false;
        QTimer::singleShot(0, w.data(), [&] {
            if (resume)
                w->on_pushButtonRecover_clicked();
            else
                w->on_pushButtonStart_clicked();
            clicked = true;
        });
        QTRY_VERIFY(clicked);
        agora::sim::setRecordingDevices(one);
        agora::sim::setPlaybackDevices(one);
        QCOMPARE(ok.answered, 1);
        QVERIFY2(ok.texts.join(QString()).contains(text), qPrintable(ok.texts.join(QString())));
        QCOMPARE(calls(mark, QStringLiteral("preStartLive")), 0);
        QCOMPARE(calls(mark, QStringLiteral("preRecoverLive")), 0);
        QCOMPARE(w->roomStates(), int(resume ? RoomPaused : RoomReady));
    }

    // The recording follows publishing: its start (with names) goes to the service
    // and the room, its stop at the pause too; a resume announces a start time later
    // by the pause's length, so the students' clocks leave the pause out.
    void recordingAndResume()
    {
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyMainWindowPrivate *d = w->privateData();
        const int mark = logMark();
        QVERIFY(teacherStarts(w.data()));
        QTRY_COMPARE(calls(mark, QStringLiteral("startRecord")), 1);
        QTRY_COMPARE(calls(mark, QStringLiteral("updateLiveInfo")), 1);
        QTRY_VERIFY(sentEventNames(mark).contains(QStringLiteral("open_record_event")));
        QVERIFY(KyUserInfo::instance()->recordInfo.fileName.endsWith(QStringLiteral(".mp4")));
        QCOMPARE(KyUserInfo::instance()->recordInfo.vender, QStringLiteral("AGORA"));
        const qlonglong started = d->start_time.toLongLong();

        QVERIFY(teacherPauses(w.data()));
        QTRY_COMPARE(calls(mark, QStringLiteral("stopRecord")), 1);
        QTRY_VERIFY(sentEventNames(mark).contains(QStringLiteral("stop_record_event")));
        // Ninety seconds of pause, quickly.
        d->pauseTimer->setInterval(5);
        QTRY_VERIFY_WITH_TIMEOUT(d->start_time.toLongLong() >= started + 90, 10000);
        const int resumeMark = logMark();
        w->on_pushButtonRecover_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(w->roomStates(), int(RoomInClass), 15000);
        QVERIFY(!d->pauseTimer->isActive());
        QCOMPARE(calls(resumeMark, QStringLiteral("preRecoverLive")), 1);
        QCOMPARE(calls(resumeMark, QStringLiteral("finRecoverLive")), 1);
        QTRY_VERIFY(sentEventNames(resumeMark).contains(QStringLiteral("recover_lesson_event")));
        qlonglong announced = 0;
        for (const auto &e : sentEvents(resumeMark))
            if (e.first == QLatin1String("recover_lesson_event"))
                announced = e.second.value(QStringLiteral("startTime")).toVariant().toLongLong();
        QVERIFY2(announced >= started + 90, qPrintable(QString::number(announced - started)));
        QCOMPARE(QString::number(announced), d->start_time);
        QTRY_VERIFY_WITH_TIMEOUT(KyMainWindowPrivate::media()->isPublishing(), 10000);
    }

    // The start button from the click until the chain ends: three clicks, one start.
    void startClickedOnce()
    {
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        QVERIFY(svc.script(QStringLiteral("POST /classApi/preStartLive"), classAnswer(QStringLiteral("SUCCESS"), 1500)));
        const int mark = logMark();
        QPushButton *start = titleButton(w.data(), "pushButtonStart");
        QVERIFY(start->isEnabled());
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(start, Qt::LeftButton);
            QVERIFY(!start->isEnabled());
        }
        QTRY_VERIFY_WITH_TIMEOUT((w->roomStates() & RoomInClass) && KyMainWindowPrivate::media()->isPublishing(),
                                 15000);
        QTRY_COMPARE(calls(mark, QStringLiteral("startRecord")), 1);
        QCOMPARE(calls(mark, QStringLiteral("preStartLive")), 1);
        QCOMPARE(calls(mark, QStringLiteral("finStartLive")), 1);
        QCOMPARE(sentEventNames(mark).count(QStringLiteral("start_lesson_event")), 1);
    }

    // A life-cycle call without an answer. A start's or a resume's: the box; a late
    // answer closes it and goes on; one whose box the user closed still waits (the
    // service may have started or resumed the lesson): a late success starts or
    // resumes the lesson whole, past the request time-out too, a late failure shows
    // its box, and the start button stays off until then. A pause's: the same box
    // after its own time, the lesson running, and a pause whose box was closed still
    // waits: its late success pauses the lesson as any. The finishing and recording
    // calls (4, 2, 3) of a running lesson: past the request time-out only a line in
    // the log, the lesson running and publishing. A pause the service refuses: the
    // failure box, the lesson running.
    void requestWithoutAnswer_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addRow("start, no answer") << "start";
        QTest::addRow("start, late answer") << "late start";
        QTest::addRow("start, late success after the box closed") << "closed, late success";
        QTest::addRow("start, late success after the request time-out") << "timed out, late success";
        QTest::addRow("start, late failure after the box closed") << "closed, late failure";
        QTest::addRow("resume, late success after the box closed") << "closed, late resume";
        QTest::addRow("finishing call, no answer") << "in class finStartLive 4";
        QTest::addRow("recording start, no answer") << "in class startRecord 2";
        QTest::addRow("recording information, no answer") << "in class updateLiveInfo 3";
        QTest::addRow("pause, no answer") << "pause";
        QTest::addRow("pause, late answer") << "pause, late answer";
        QTest::addRow("pause, late success after the box closed") << "pause, late success";
        QTest::addRow("pause, refused") << "pause refused prePauseLive";
        QTest::addRow("pause, finishing call refused") << "pause refused finPauseLive";
    }
    void requestWithoutAnswer()
    {
        QFETCH(QString, what);
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyMainWindowPrivate *d = w->privateData();
        KyNetworkRequest *api = KyNetworkRequest::instance();
        const auto restoreTimeout = qScopeGuard([api] { api->setRequestTimeoutMs(KyNetworkRequest::defaultRequestTimeoutMs); });
        const QString timeoutText = QStringLiteral("网络异常，稍后再试!");
        const QString failedText = QStringLiteral("The current live broadcast failed to start");
        const QStringList words = what.split(QLatin1Char(' '));
        if (what.startsWith(QLatin1String("in class"))) {
            // Shortened, the request time-out passes while the lesson runs.
            static QAtomicInt timedOut;
            static QtMessageHandler previous = nullptr;
            timedOut = 0;
            previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (text.contains(QLatin1String("no answer within 1000 ms")))
                    timedOut.ref();
                previous(type, context, text);
            });
            const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previous); });
            QVERIFY(svc.script(QStringLiteral("POST /classApi/") + words.at(2), QJsonObject{{QStringLiteral("noAnswer"), true}}));
            api->setRequestTimeoutMs(1000);
            const int mark = logMark();
            BoxAnswerer ok(w.data(), QStringLiteral("OK"));
            QVERIFY(teacherStarts(w.data()));
            QTRY_COMPARE_WITH_TIMEOUT(calls(mark, words.at(2)), 1, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(int(timedOut) >= 1, 15000);
            // Nothing else came of it: no box, no pause, the lesson runs and publishes.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(ok.texts, QStringList());
            QCOMPARE(d->pauseAwaiting, 0);
            QCOMPARE(w->roomStates(), int(RoomInClass));
            QVERIFY(KyMainWindowPrivate::media()->isPublishing());
            QVERIFY(titleButton(w.data(), "pushButtonStop")->isEnabled());
            QCOMPARE(calls(mark, QStringLiteral("prePauseLive")), 0);
            QVERIFY(!sentEventNames(mark).contains(QStringLiteral("pause_lesson_event")));
            return;
        }
        if (what.startsWith(QLatin1String("pause"))) {
            QVERIFY(teacherStarts(w.data()));
            const bool refused = what.startsWith(QLatin1String("pause refused"));
            const bool lateSuccess = what == QLatin1String("pause, late success");
            const bool lateAnswer = what == QLatin1String("pause, late answer");
            QJsonObject answer{{QStringLiteral("noAnswer"), true}};
            if (refused)
                answer = classAnswer(QStringLiteral("FAIL"));
            else if (lateSuccess || lateAnswer)
                answer = classAnswer(QStringLiteral("SUCCESS"), 1500);
            QVERIFY(svc.script(QStringLiteral("POST /classApi/") + (refused ? words.at(2) : QStringLiteral("prePauseLive")),
                               answer));
            d->pauseRequestTimer->setInterval(200);
            const int mark = logMark();
            if (lateAnswer) {
                // The box stays until the answer closes it; the pause goes on.
                QStringList seen;
                QTimer poll;
                poll.setInterval(50);
                connect(&poll, &QTimer::timeout, this, [&] {
                    if (QWidget *modal = QApplication::activeModalWidget())
                        if (!seen.contains(labelTexts(modal)))
                            seen << labelTexts(modal);
                });
                poll.start();
                w->onLeaveTempoararily();
                QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 10000);
                QVERIFY2(seen.first().contains(timeoutText), qPrintable(seen.first()));
                QTRY_COMPARE_WITH_TIMEOUT(w->roomStates(), int(RoomPaused), 15000);
                QVERIFY(!QApplication::activeModalWidget());
                QCOMPARE(calls(mark, QStringLiteral("finPauseLive")), 1);
                QTRY_COMPARE(sentEventNames(mark).count(QStringLiteral("pause_lesson_event")), 1);
                QCOMPARE(seen.size(), 1);
                return;
            }
            BoxAnswerer ok(w.data(), QStringLiteral("OK"));
            w->onLeaveTempoararily();
            QTRY_COMPARE_WITH_TIMEOUT(ok.answered, 1, 10000);
            QVERIFY2(ok.texts.join(QString()).contains(refused ? failedText : timeoutText),
                     qPrintable(ok.texts.join(QString())));
            if (lateSuccess) {
                // Closed before the answer came, the pause still waits; the answer pauses.
                QTRY_COMPARE_WITH_TIMEOUT(w->roomStates(), int(RoomPaused), 15000);
                QCOMPARE(calls(mark, QStringLiteral("finPauseLive")), 1);
                QTRY_COMPARE(sentEventNames(mark).count(QStringLiteral("pause_lesson_event")), 1);
                QTRY_VERIFY(!KyMainWindowPrivate::media()->isPublishing());
                QCOMPARE(ok.answered, 1);
                return;
            }
            // No answer: the pause still waits; refused: it is over. The lesson runs.
            QCOMPARE(d->pauseAwaiting, refused ? 0 : int(PROCOMRQ_PRE_PAUSE_LIVE));
            QCOMPARE(w->roomStates(), int(RoomInClass));
            QVERIFY(KyMainWindowPrivate::media()->isPublishing());
            QVERIFY(!sentEventNames(mark).contains(QStringLiteral("pause_lesson_event")));
            if (refused)
                QCOMPARE(calls(mark, QStringLiteral("finPauseLive")), words.at(2) == QLatin1String("finPauseLive") ? 1 : 0);
            QCOMPARE(ok.answered, 1);
            return;
        }
        const bool late = what == QLatin1String("late start");
        const bool timedOutSuccess = what == QLatin1String("timed out, late success");
        const bool lateSuccess = what == QLatin1String("closed, late success") || timedOutSuccess;
        const bool lateFailure = what == QLatin1String("closed, late failure");
        const bool lateResume = what == QLatin1String("closed, late resume");
        if (lateResume) {
            QVERIFY(teacherStarts(w.data()));
            QVERIFY(teacherPauses(w.data()));
        }
        // The service's client gives a start 5 s before it reports no answer.
        QJsonObject answer{{QStringLiteral("noAnswer"), true}};
        if (late || lateSuccess || lateResume)
            answer = classAnswer(QStringLiteral("SUCCESS"), late ? 6500 : 7500);
        else if (lateFailure)
            answer = classAnswer(QStringLiteral("FAIL"), 7500);
        QVERIFY(svc.script(lateResume ? QStringLiteral("POST /classApi/preRecoverLive")
                                      : QStringLiteral("POST /classApi/preStartLive"),
                           answer));
        // Passed long before the answer comes, the request time-out changes nothing.
        if (timedOutSuccess)
            api->setRequestTimeoutMs(2000);
        const int mark = logMark();
        QStringList seen;
        const bool closeBox = !late;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            const QString text = labelTexts(modal);
            if (!seen.contains(text))
                seen << text;
            if (closeBox)
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
        });
        poll.start();
        if (lateResume)
            w->on_pushButtonRecover_clicked();
        else
            w->on_pushButtonStart_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 15000);
        QVERIFY2(seen.first().contains(timeoutText), qPrintable(seen.join(QStringLiteral(" || "))));
        if (late) {
            QVERIFY(!titleButton(w.data(), "pushButtonStart")->isEnabled());
            // The late answer closes the box and the lesson starts.
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(w->roomStates() & RoomInClass, 15000);
            QTRY_VERIFY(sentEventNames(mark).contains(QStringLiteral("start_lesson_event")));
            QCOMPARE(seen.size(), 1);
            return;
        }
        if (lateResume) {
            // The box closed by the user leaves the resume waiting (the service may have
            // resumed): its late success resumes the lesson whole.
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QCOMPARE(w->roomStates(), int(RoomPaused));
            QCOMPARE(d->resumeAwaiting, int(PROCOMRQ_PRE_RECOVER_LIVE));
            QTRY_VERIFY_WITH_TIMEOUT(w->roomStates() == RoomInClass && KyMainWindowPrivate::media()->isPublishing(),
                                     15000);
            QCOMPARE(calls(mark, QStringLiteral("finRecoverLive")), 1);
            QTRY_COMPARE(sentEventNames(mark).count(QStringLiteral("recover_lesson_event")), 1);
            QCOMPARE(seen.size(), 1);
            return;
        }
        // The box closed by the user leaves the start waiting, its button off.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w->roomStates(), int(RoomReady));
        QVERIFY(d->startPending);
        QVERIFY(!titleButton(w.data(), "pushButtonStart")->isEnabled());
        if (lateSuccess) {
            // Started whole: publishing, the room told, the stop button on.
            QTRY_VERIFY_WITH_TIMEOUT((w->roomStates() & RoomInClass) && KyMainWindowPrivate::media()->isPublishing()
                                         && titleButton(w.data(), "pushButtonStop")->isEnabled(),
                                     15000);
            QTRY_COMPARE(sentEventNames(mark).count(QStringLiteral("start_lesson_event")), 1);
            QCOMPARE(calls(mark, QStringLiteral("preStartLive")), 1);
            QVERIFY(!d->startPending);
            QCOMPARE(seen.size(), 1);
        } else if (lateFailure) {
            QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 15000);
            QVERIFY2(seen.at(1).contains(failedText), qPrintable(seen.at(1)));
            QTRY_VERIFY(titleButton(w.data(), "pushButtonStart")->isEnabled());
            QCOMPARE(w->roomStates(), int(RoomReady));
            QVERIFY(!d->startPending);
            QVERIFY(!sentEventNames(mark).contains(QStringLiteral("start_lesson_event")));
        } else {
            QCOMPARE(seen.size(), 1);
        }
    }

    // A start right after a refused one: the first call's watchdog, still running while
    // the second waits, reports no time-out for it.
    void startAfterRefusedStart()
    {
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        QVERIFY(svc.script(QStringLiteral("POST /classApi/preStartLive"),
                           QJsonArray{classAnswer(QStringLiteral("FAIL"), 2000),
                                      classAnswer(QStringLiteral("SUCCESS"), 4000)}));
        const int mark = logMark();
        BoxAnswerer ok(w.data(), QStringLiteral("OK"));
        w->on_pushButtonStart_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(ok.answered, 1, 10000);
        QVERIFY(ok.texts.join(QString()).contains(QStringLiteral("The current live broadcast failed to start")));
        QTRY_VERIFY(titleButton(w.data(), "pushButtonStart")->isEnabled());
        QSignalSpy timeouts(KyNetworkRequest::instance(), &KyNetworkRequest::signalStartClassTimeout);
        w->on_pushButtonStart_clicked();
        QTRY_VERIFY_WITH_TIMEOUT((w->roomStates() & RoomInClass) && KyMainWindowPrivate::media()->isPublishing(),
                                 15000);
        QVERIFY(timeouts.isEmpty());
        QCOMPARE(ok.answered, 1);
        QCOMPARE(calls(mark, QStringLiteral("preStartLive")), 2);
        QCOMPARE(sentEventNames(mark).count(QStringLiteral("start_lesson_event")), 1);
    }

    // The teacher's window runs the lesson: room statuses it did not cause (a
    // pause, a start on another line, a resume, an end, sent to it by the server)
    // leave its running lesson as it is.
    void foreignLessonStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::addRow("pause") << 2 << "2";
        QTest::addRow("start on another line") << 1 << "4";
        QTest::addRow("resume") << 3 << "2";
        QTest::addRow("end") << 4 << "2";
    }
    void foreignLessonStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, line);
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyMainWindowPrivate *d = w->privateData();
        QVERIFY(teacherStarts(w.data()));
        const QString startTime = d->start_time;
        QSignalSpy statuses(KySignalHandle::instance(), &KySignalHandle::sigUpdateLessonStatus);
        const qlonglong other = KyServerTime::instance()->getServerTime() - 1000;
        svc.control(QStringLiteral("signal/emit"),
                    QJsonObject{{QStringLiteral("event"), QStringLiteral("lesson_status_event")},
                                {QStringLiteral("args"),
                                 QJsonArray{QJsonObject{{QStringLiteral("status"), 0},
                                                        {QStringLiteral("sysTime"), other * 1000},
                                                        {QStringLiteral("content"),
                                                         QJsonObject{{QStringLiteral("lessonStatus"), status},
                                                                     {QStringLiteral("startTime"), other},
                                                                     {QStringLiteral("vendorLine"), line}}}}}}});
        QTRY_COMPARE(statuses.size(), 1);
        // The window's queued delivery was posted before the spy saw the signal.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->roomStates(), int(RoomInClass));
        QCOMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);
        QCOMPARE(d->start_time, startTime);
        QVERIFY(KyMainWindowPrivate::media()->isPublishing());
        QVERIFY(!d->pauseTimer->isActive());
        QVERIFY(titleButton(w.data(), "pushButtonStop")->isEnabled());
    }

    // A student's connection that poses as the teacher (type 6 in its query, the
    // student's own room token) and starts a lesson on line 4, before any lesson and
    // after a service restart that lost the room: the room takes the connection for
    // what its token says and passes nothing, and a status the room sends long after
    // the teacher's join is no answer to it. The teacher stays where it is, nothing
    // published or recorded.
    void forgedTeacherMovesNothing_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addRow("before any lesson") << false;
        QTest::addRow("after a service restart") << true;
    }
    void forgedTeacherMovesNothing()
    {
        QFETCH(bool, restart);
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyMainWindowPrivate *d = w->privateData();
        d->joinStatusWindowMs = 300;
        const int mark = logMark();
        if (restart) {
            const qint64 joinedAt = d->joinAnswered.msecsSinceReference();
            svc.control(QStringLiteral("signal/start"));
            svc.control(QStringLiteral("signal/config"), QJsonObject{{QStringLiteral("resetRooms"), true}});
            QTRY_VERIFY_WITH_TIMEOUT(d->joinAnswered.msecsSinceReference() != joinedAt, 30000);
        }
        const QString token = svc.control(QStringLiteral("signal/token"),
                                          QJsonObject{{"ppId", "s-1"}, {"type", 7}, {"classId", "4242"}})
                                  .value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());
        const qlonglong other = KyServerTime::instance()->getServerTime() - 3009;
        const QJsonArray events{
            QJsonArray{QStringLiteral("start_lesson_event"),
                       QJsonObject{{QStringLiteral("startTime"), other}, {QStringLiteral("endTime"), other + 3600},
                                   {QStringLiteral("liveDuration"), 0}, {QStringLiteral("vendorLine"), "4"}}},
        };
        QVERIFY(ClassroomTest::runRoomPeer(svc, 4242, QStringLiteral("s-1"), 6, events, token));
        QVERIFY(since(mark, QStringLiteral("/signal/refused")).size() >= 1);
        QCOMPARE(roomLesson(), QJsonValue(QJsonValue::Null));
        // The service itself tells the room of a lesson, long after the join.
        QTRY_VERIFY(d->joinAnswered.elapsed() > d->joinStatusWindowMs);
        QVERIFY(relayLessonStatus(1, other, 4));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->roomStates(), int(RoomReady));
        QCOMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);
        QVERIFY(!KyMainWindowPrivate::media()->isPublishing());
        QCOMPARE(calls(mark, QStringLiteral("startRecord")), 0);
        QCOMPARE(calls(mark, QStringLiteral("preStartLive")), 0);
        QVERIFY(since(mark, QStringLiteral("/teko/agora-adapter/createchannel")).isEmpty());
        QVERIFY(titleButton(w.data(), "pushButtonStart")->isEnabled());
    }

    // The same from another member of the room: a raw client with the student's
    // role joins and sends a pause, a start on another line, a resume and an end.
    // Whatever the room passes on, the teacher's running lesson stays as it is.
    void lessonEventsFromAStudent()
    {
        QScopedPointer<KyMainWindow> w(joinedWindow(1));
        QVERIFY(w);
        KyMainWindowPrivate *d = w->privateData();
        QVERIFY(teacherStarts(w.data()));
        const QString startTime = d->start_time;
        const qlonglong other = KyServerTime::instance()->getServerTime() - 1000;
        const QJsonArray events{
            QJsonArray{QStringLiteral("pause_lesson_event"),
                       QJsonObject{{QStringLiteral("startTime"), other}, {QStringLiteral("liveDuration"), 0}}},
            QJsonArray{QStringLiteral("start_lesson_event"),
                       QJsonObject{{QStringLiteral("startTime"), other}, {QStringLiteral("endTime"), other + 3600},
                                   {QStringLiteral("liveDuration"), 0}, {QStringLiteral("vendorLine"), "4"}}},
            QJsonArray{QStringLiteral("recover_lesson_event"),
                       QJsonObject{{QStringLiteral("startTime"), other}, {QStringLiteral("endTime"), other + 3600},
                                   {QStringLiteral("liveDuration"), 0}}},
            QJsonArray{QStringLiteral("stop_lesson_event"),
                       QJsonObject{{QStringLiteral("startTime"), other * 1000}, {QStringLiteral("liveDuration"), 0}}},
            // Last, a chat line: the room passes it on after everything before it.
            QJsonArray{QStringLiteral("chat_event"),
                       QJsonObject{{QStringLiteral("from"), QStringLiteral("s-intruder")},
                                   {QStringLiteral("content"), QStringLiteral("after the lesson events")},
                                   {QStringLiteral("createTime"), other * 1000}}},
        };
        QSignalSpy chats(KySignalHandle::instance(), &KySignalHandle::sigReceivedChatMessage);
        QVERIFY(ClassroomTest::runRoomPeer(svc, 4242, QStringLiteral("s-intruder"), 2, events));
        // The chat line reached this client after everything the peer sent before it.
        QTRY_VERIFY_WITH_TIMEOUT(!chats.isEmpty(), 10000);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->roomStates(), int(RoomInClass));
        QCOMPARE(w->currentLine(), 2);
        QCOMPARE(KyMainWindowPrivate::vendorIndex(), 2);
        QCOMPARE(d->start_time, startTime);
        QVERIFY(KyMainWindowPrivate::media()->isPublishing());
        QVERIFY(titleButton(w.data(), "pushButtonStop")->isEnabled());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
