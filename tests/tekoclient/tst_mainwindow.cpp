// The classroom window in-process: the real signaling client against the service
// double's room relay, the simulated media engine, the real panels under X.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QtTest>

#include "agorasimulation.h"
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
#include "room/kytitlewidget.h"
#include "room/kyuserlistview.h"
#include "room/kyvideoareawidget.h"
#include "room/screenshot/screenshot.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/messagetip.h"
#include "uicommon/pmmessagebox.h"
#include "room/document/kydocumentwidget.h"
#include "userchat/kychatbrowser.h"
#include "userchat/kychatwidget.h"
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

    KyMainWindow *makeWindow(int role, int roomType = 1)
    {
        setRole(role, roomType);
        auto *w = new KyMainWindow(KySignalHandle::instance(), QStringLiteral("3.2.0"));
        w->resize(1280, 760);
        w->show();
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(svc.start());
        svc.trustCa();
        QVERIFY(ClientSetup::pointSettingsAt(svc));
        svc.control(QStringLiteral("signal/config"), QJsonObject{{QStringLiteral("relay"), true}});
        KyOption::settings()->setOption(QStringLiteral("Url"), QStringLiteral("kYsignalUrl"),
                                        svc.info().value(QStringLiteral("signal")).toString());
        KyOption::settings()->setOption(QStringLiteral("Url"), QStringLiteral("nsp"), QStringLiteral("/teko"));
        setRole(1);
        KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
        KyServerTime::instance()->setServerTime(uint(QDateTime::currentSecsSinceEpoch()));
        KySignalHandle *signal = KySignalHandle::instance();
        signal->connectServer();
        QTRY_VERIFY_WITH_TIMEOUT(signal->isLogin(), 20000);
    }

    void cleanupTestCase()
    {
        KySignalHandle::instance()->quit();
        KyVendorManager::instance()->deleteCurVendor();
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
        const qint64 now = KyServerTime::instance()->getServerTime();
        QTest::addRow("student, started 100 s ago") << 2 << QString::number(now - 100) << "In class 00:01:41";
        QTest::addRow("student, empty start") << 2 << QString() << "In class 00:00:01";
        QTest::addRow("student, start in the future") << 2 << QString::number(now + 5000) << "In class 00:00:01";
        QTest::addRow("student, unreadable start") << 2 << "12ab" << "In class 00:00:01";
        QTest::addRow("student, start of long ago") << 2 << "1" << "In class 01:00:01";
    }
    void clock()
    {
        QFETCH(int, role);
        QFETCH(QString, startTime);
        QFETCH(QString, afterTick);
        QScopedPointer<KyMainWindow> w(makeWindow(role));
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

    // A box open when the window is taken down ends first, so it never outlives it.
    void boxEndsWithWindow()
    {
        QPointer<KyMainWindow> w(makeWindow(2));
        bool returned = false;
        QTimer::singleShot(0, w.data(), [&] {
            w->OnSignalStartClassTimeout(1);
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
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
