// The classroom window's relays walked in-process: the real signaling client against
// the service double's room relay, the simulated media engine, the real panels and
// pages under X. Documents and page turns to the room and back, live pen data, the
// accompaniment, the enlarged video, camera states per role, and a join flood.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "../kywidgets/webview/webtest.h"
#include "agorasimulation.h"
#include "classroomtest.h"
#include "clientprocess.h"
#include "kymainwindow.h"
#include "kymainwindow_p.h"
#include "kymediamanager.h"
#include "kyoption.h"
#include "kyservertime.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "kyvendormanager.h"
#include "room/document/kydocumentadaptwidget.h"
#include "room/document/kydocumenttoolbar.h"
#include "room/document/kydocumentwidget.h"
#include "room/document/kythumbnaillist.h"
#include "room/kytitlewidget.h"
#include "room/kycamerawidget.h"
#include "room/kyvideoareawidget.h"
#include "room/taskbar/kyaudioplayerbar.h"
#include "uicommon/kycompositing.h"
#include "vendoragora.h"
#include "webview/kywebview.h"

class TestRelays : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;

    KyMainWindow *makeWindow(int role)
    {
        KyUserInfo *user = KyUserInfo::instance();
        user->loginInfo.userRole = role;
        user->loginInfo.userId = role == 1 ? QStringLiteral("t-1") : (role == 2 ? QStringLiteral("s-1") : QStringLiteral("a-1"));
        user->loginInfo.userNickName = role == 1 ? QStringLiteral("Teacher") : QStringLiteral("Student");
        user->loginInfo.isShowUserGuide = true; // no guide over the window
        user->courseInfo.roomType = 1;
        user->courseInfo.roomId = 4343;
        user->courseInfo.durationMinutes = 60;
        user->courseInfo.startTime = QDateTime::currentDateTime().addSecs(-300);
        user->courseInfo.endTime = user->courseInfo.startTime.addSecs(3600);
        auto *w = new KyMainWindow(KySignalHandle::instance(), QStringLiteral("3.2.0"));
        w->resize(1280, 760);
        w->show();
        return w;
    }

    // The window in class and publishing: a student's as after the lesson status of
    // the room, a teacher's (which takes no status it did not cause) as after its own
    // start came back from the room.
    static void startLesson(KyMainWindow *w)
    {
        // The line is shared by the windows of this process: it starts unpublished.
        if (KyMediaManager *media = KyMainWindowPrivate::media()) {
            media->stopPublish();
            QTRY_VERIFY_WITH_TIMEOUT(!media->isPublishing(), 10000);
        }
        const QString start = QString::number(KyServerTime::instance()->getServerTime() - 10);
        if (KyUserInfo::instance()->loginInfo.userRole == Global::Teacher)
            w->onStartClass(1, start, 2);
        else
            emit KySignalHandle::instance()->sigUpdateLessonStatus(1, start, 2, 1);
        QTRY_VERIFY_WITH_TIMEOUT(w->roomStates() & RoomInClass, 10000);
        KyMediaManager *media = KyMainWindowPrivate::media();
        QTRY_VERIFY_WITH_TIMEOUT(media && media->isPublishing(), 10000);
    }

    // What this client sent to the room relay: the events of one name, their payloads.
    QList<QJsonObject> sent(const QString &event, int from = 0) const
    {
        QList<QJsonObject> out;
        const QJsonArray all = svc.requests(QStringLiteral("/signal/event"));
        for (int i = from; i < all.size(); ++i) {
            const QJsonObject e = all.at(i).toObject();
            if (e.value(QStringLiteral("event")).toString() == event)
                out << e.value(QStringLiteral("args")).toArray().at(0).toObject();
        }
        return out;
    }
    int eventCount() const { return svc.requests(QStringLiteral("/signal/event")).size(); }

    // The teacher's window in class with the document `doc` shared with the room;
    // false when it did not get that far.
    bool teacherSharing(QScopedPointer<KyMainWindow> &w, const QString &doc)
    {
        w.reset(makeWindow(1));
        startLesson(w.data());
        if (QTest::currentTestFailed())
            return false;
        const int opened = eventCount();
        w->privateData()->documentWidget->addDoc(doc, {}, 2, QStringLiteral("Deck"),
                                                 svc.httpUrl() + QStringLiteral("/docs/%1/index.html").arg(doc), true,
                                                 false);
        return QTest::qWaitFor([&] { return sent(QStringLiteral("whiteboard_doc_create_event"), opened).size() == 1; },
                               5000);
    }
    // A join report of the member `id` from the server.
    void reportJoin(const QString &id)
    {
        svc.control(QStringLiteral("signal/emit"),
                    QJsonObject{{"event", "other_join_group_event"},
                                {"args", QJsonArray{QJsonObject{{"status", 0},
                                                                {"content", QJsonObject{{"ppId", id},
                                                                                        {"nickNameExt", "Stu"},
                                                                                        {"type", 7}}}}}},
                                {"to", "all"}});
    }

    static KyWebView *shownPage(KyDocumentWidget *doc)
    {
        auto *host = qobject_cast<KyDocumentAdaptWidget *>(doc->getStackedWidget()->currentWidget());
        return host ? qobject_cast<KyWebView *>(host->getWidget()) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ClassroomTest::pointAtRelay(svc));
        // The windows' connection is the teacher's; it joins the room once.
        KyUserInfo *user = KyUserInfo::instance();
        user->courseInfo.roomId = 4343;
        user->loginInfo.userId = QStringLiteral("t-1");
        user->loginInfo.userRole = 1;
        QVERIFY(ClassroomTest::logIn(svc));
        KySignalHandle::instance()->joinGroup(QString());
    }

    void cleanupTestCase()
    {
        ClassroomTest::logOut();
    }

    // The document type the room is told: a whiteboard first, then slides, else 2;
    // the page follows 1500 ms later, page 1 when the record has none.
    void documentShare_data()
    {
        QTest::addColumn<bool>("white");
        QTest::addColumn<bool>("ppt");
        QTest::addColumn<QVariant>("page");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sentPage");
        QTest::addRow("whiteboard before slides") << true << true << QVariant() << 0 << 1;
        QTest::addRow("slides") << false << true << QVariant(3) << 1 << 3;
        QTest::addRow("other document") << false << false << QVariant() << 2 << 1;
        QTest::addRow("page 0 is page 1") << false << true << QVariant(0) << 1 << 1;
    }
    void documentShare()
    {
        QFETCH(bool, white);
        QFETCH(bool, ppt);
        QFETCH(QVariant, page);
        QFETCH(int, type);
        QFETCH(int, sentPage);
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        const int from = eventCount();
        const QString base = svc.httpUrl() + QStringLiteral("/docs/d7/");
        QVariantMap record{{"id", "doc-7"}, {"url", QString(base + "index.html")}, {"iSize", 2},
                           {"white", white}, {"ppt", ppt},
                           {"jsonArry", QVariantList{QString(base + "1.html"), QString(base + "2.html")}}};
        if (page.isValid())
            record.insert("page", page);
        QElapsedTimer clock;
        clock.start();
        w->OnSendOpenDoc(record);
        QTRY_COMPARE(sent(QStringLiteral("whiteboard_doc_create_event"), from).size(), 1);
        const QJsonObject share = sent(QStringLiteral("whiteboard_doc_create_event"), from).first();
        QCOMPARE(share.value("docId").toString(), QStringLiteral("doc-7"));
        QCOMPARE(share.value("docType").toInt(), type);
        QCOMPARE(share.value("docLinkSuffix").toString(), record.value("url").toString());
        QCOMPARE(share.value("docLinks").toArray().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("whiteboard_paint_event"), from).size(), 1, 5000);
        QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
        const QJsonObject turn = sent(QStringLiteral("whiteboard_paint_event"), from).first();
        QCOMPARE(turn.value("currentDoc").toString(), QStringLiteral("doc-7"));
        QCOMPARE(turn.value("currentPage").toInt(), sentPage);
        QCOMPARE(turn.value("operationType").toInt(), 2);
        QCOMPARE(turn.value("interval").toInt(), 0);
    }

    // A page turned before the share's own page message is due: the turn stands, the
    // share's page does not follow it and take the others back.
    void turnSoonAfterShare()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        const int from = eventCount();
        const QString base = svc.httpUrl() + QStringLiteral("/docs/d8/");
        const QVariantMap record{{"id", "doc-8"}, {"url", QString(base + "index.html")}, {"iSize", 2},
                                 {"white", false}, {"ppt", true},
                                 {"jsonArry", QVariantList{QString(base + "1.html"), QString(base + "2.html")}}};
        w->OnSendOpenDoc(record);
        QTRY_COMPARE(sent(QStringLiteral("whiteboard_doc_create_event"), from).size(), 1);
        QVariantMap turn = record;
        turn.insert("page", 2);
        w->OnSendPageChanged(turn);
        QTRY_COMPARE(sent(QStringLiteral("whiteboard_paint_event"), from).size(), 1);
        // Past the share's delay, a second share's page message marks the time.
        QVariantMap other = record;
        other.insert("id", "doc-9");
        w->OnSendOpenDoc(other);
        QTRY_VERIFY_WITH_TIMEOUT(sent(QStringLiteral("whiteboard_paint_event"), from).size() >= 2, 5000);
        const QList<QJsonObject> pages = sent(QStringLiteral("whiteboard_paint_event"), from);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).value("currentPage").toInt(), 2);
        QCOMPARE(pages.at(1).value("currentDoc").toString(), QStringLiteral("doc-9"));
    }

    // Live pen data goes to the room with its page; coming back from the room it
    // reaches the student's page of that document, and a page jump turns it.
    void livePenData()
    {
        QScopedPointer<KyMainWindow> teacher(makeWindow(1));
        const int from = eventCount();
        teacher->OnsendPenActionLiveChanged(QStringLiteral("doc-8"), QStringLiteral("{\"x\":[1,2]}"), 2);
        QTRY_COMPARE(sent(QStringLiteral("whiteboard_paint_event"), from).size(), 1);
        const QJsonObject live = sent(QStringLiteral("whiteboard_paint_event"), from).first();
        QCOMPARE(live.value("operationType").toInt(), 1);
        QCOMPARE(live.value("currentPage").toInt(), 2);
        QCOMPARE(live.value("currentDoc").toString(), QStringLiteral("doc-8"));
        const QJsonObject inner = QJsonDocument::fromJson(live.value("content").toString().toUtf8()).object();
        QCOMPARE(inner.value("data").toString(), QStringLiteral("{\"x\":[1,2]}"));
        teacher.reset();

        QScopedPointer<KyMainWindow> student(makeWindow(2));
        KyDocumentWidget *doc = student->privateData()->documentWidget;
        const auto emitToMe = [&](const QString &event, const QJsonObject &content) {
            svc.control(QStringLiteral("signal/emit"),
                        QJsonObject{{"event", event},
                                    {"args", QJsonArray{QJsonObject{{"status", 0}, {"content", content}}}},
                                    {"to", "all"}});
        };
        emitToMe(QStringLiteral("whiteboard_doc_create_event"),
                 QJsonObject{{"docId", "doc-8"}, {"docName", "Deck"},
                             {"docLinkSuffix", QString(svc.httpUrl() + "/docs/d8/index.html")},
                             {"docLinks", QJsonArray{"a", "b"}}, {"docType", 1}});
        QTRY_VERIFY_WITH_TIMEOUT(shownPage(doc) && shownPage(doc)->id() == QLatin1String("doc-8"), 10000);
        KyWebView *page = shownPage(doc);
        QVERIFY(page->isPpt());
        QVERIFY(WebTest::waitFor(page, QStringLiteral("window.pomi"), 20000));
        QJsonObject content{{"data", "{\"x\":[1,2]}"}};
        emitToMe(QStringLiteral("whiteboard_paint_event"),
                 QJsonObject{{"operationType", 1}, {"currentDoc", "doc-8"}, {"currentPage", 1},
                             {"content", QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}});
        QTRY_VERIFY_WITH_TIMEOUT(!WebTest::calls(page).filter(QStringLiteral("pomiActionLive")).isEmpty(), 10000);
        emitToMe(QStringLiteral("whiteboard_paint_event"),
                 QJsonObject{{"operationType", 2}, {"currentDoc", "doc-8"}, {"currentPage", 2}, {"content", ""}});
        QVERIFY(WebTest::waitFor(page, QStringLiteral("window.slide === 2")));

        // A document of type 2 is no slide show.
        emitToMe(QStringLiteral("whiteboard_doc_create_event"),
                 QJsonObject{{"docId", "doc-9"}, {"docLinkSuffix", QString(svc.httpUrl() + "/docs/d9/index.html")},
                             {"docType", 2}});
        QTRY_VERIFY_WITH_TIMEOUT(shownPage(doc)->id() == QLatin1String("doc-9"), 10000);
        QVERIFY(!shownPage(doc)->isPpt());
        QVERIFY(!shownPage(doc)->isWhite());
    }

    // The accompaniment: a new file closes the one playing; pause, seek and volume
    // reach the engine; the bar sits at the bottom of the document area above the
    // teacher's page bar, over none of the window's controls in every layout (the page
    // bar coming up under it, the window restored to its first size, the video
    // enlarged and back), with its microphone switch while publishing. Without a
    // compositor only its white panel is drawn, not its shadow margin.
    void accompaniment()
    {
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        startLesson(w.data());
        if (QTest::currentTestFailed())
            return;
        KyAudioPlayerBar *bar = w->privateData()->audioPlayerBar;
        const QString one = KyOption::getDataPath() + QStringLiteral("/config/testsound.mp3");
        const QString two = KyOption::getDataPath() + QStringLiteral("/config/sound.wav");
        w->onPlayAudio(one);
        QTRY_VERIFY(agora::sim::mixingPlaying());
        QVERIFY(QString::fromStdString(agora::sim::parameter("che.audio.start_file_as_playout")).contains("testsound.mp3"));
        w->onPlayAudio(two);
        QVERIFY(agora::sim::mixingPlaying());
        QVERIFY(QString::fromStdString(agora::sim::parameter("che.audio.start_file_as_playout")).contains("sound.wav"));
        QVERIFY(bar->findChild<QWidget *>(QStringLiteral("pushButtonMute"))->isVisible()); // publishing
        QVERIFY(bar->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        KyMainWindowPrivate *d = w->privateData();
        KyDocumentWidget *doc = d->documentWidget;
        auto *pageBar = doc->findChild<QWidget *>(QStringLiteral("pagenatorLayout"));
        QVERIFY(pageBar);
        const auto globalRect = [](const QWidget *widget) {
            return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        };
        const auto shown = [&] { return bar->shownRect().translated(bar->geometry().topLeft()); };
        const QString grabs = QStringLiteral(KY_BUILD_DIR "/grabs/tekoclient");
        QVERIFY(QDir().mkpath(grabs));
        // Where the bar stands in one layout: within the document area, above the page
        // bar while that takes room, centred, over no control.
        const auto placedWell = [&](const QString &layout, bool enlarged) {
            const QRect area = globalRect(doc);
            const bool pages = pageBar->isVisible() && pageBar->height() > 0;
            const int bottom = pages ? globalRect(pageBar).top() - 1 : area.bottom();
            if (shown().bottom() != bottom || qAbs(shown().center().x() - area.center().x()) > 1
                || !area.contains(shown()))
                return QStringLiteral("%1: bar at %2,%3 %4x%5, area %6,%7 %8x%9, page bar top %10")
                    .arg(layout).arg(shown().x()).arg(shown().y()).arg(shown().width()).arg(shown().height())
                    .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()).arg(globalRect(pageBar).top());
            QList<QWidget *> controls{ pageBar, d->titleWidget, d->documentToolBar, d->thumbnailList,
                                        w->findChild<QWidget *>(QStringLiteral("widgetLeftTool")),
                                        w->findChild<QSplitter *>(QStringLiteral("splitter")) };
            // The enlarged video's own buttons are controls too.
            if (enlarged)
                for (QAbstractButton *b : d->videoAreaWidget->findChildren<QAbstractButton *>())
                    controls << b;
            for (const QWidget *control : controls) {
                if (control && control->isVisible() && shown().intersects(globalRect(control)))
                    return QStringLiteral("%1: bar over %2 (%3)").arg(layout, control->objectName(),
                                                                     QString::fromLatin1(control->metaObject()->className()));
            }
            return QString();
        };
        const QWidget *panel = bar->findChild<QWidget *>(QStringLiteral("widget_2"));
        QVERIFY(panel);
        const struct
        {
            const char *name;
            std::function<void()> apply;
            bool enlarged;
        } layouts[] = {
            { "no-pages", [] {}, false },
            // The teacher's page bar comes up under the bar.
            { "pages", [doc] { QMetaObject::invokeMethod(doc, "onShowPagenator", Q_ARG(int, 2), Q_ARG(int, 1)); }, false },
            // The window restored to its first size: a narrower document area.
            { "restored", [&w] { w->resize(1080, 720); }, false },
            { "restored-enlarged", [&w] { w->onDealChangeVideo(true); }, true },
            { "enlarged", [&w] { w->resize(1280, 760); }, true },
            { "pages-again", [&w] { w->onDealChangeVideo(false); }, false },
            { "whole-screen", [&w] { w->setGeometry(QGuiApplication::primaryScreen()->availableGeometry()); }, false },
        };
        for (const auto &layout : layouts) {
            layout.apply();
            const QString name = QString::fromLatin1(layout.name);
            QTRY_VERIFY2(placedWell(name, layout.enlarged).isEmpty(), qPrintable(placedWell(name, layout.enlarged)));
            // Without a compositor the shadow margin would be drawn opaque: only the
            // white panel is shown (the window's shape); the window beneath shows
            // around it.
            QCOMPARE(bar->mask().isEmpty(), KyCompositing::running());
            if (!KyCompositing::running())
                QCOMPARE(bar->mask(), QRegion(QRect(panel->mapTo(bar, QPoint(0, 0)), panel->size())));
            const QRect window = w->frameGeometry();
            QVERIFY(QGuiApplication::primaryScreen()
                        ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                        .save(grabs + QStringLiteral("/accompaniment_%1.png").arg(name)));
        }
        QVERIFY(doc->findChild<QWidget *>(QStringLiteral("pagenator"))->isVisible());
        // Paused, the file stays where it is put (in seconds); resumed, it goes on.
        w->onPauseAudio(true);
        w->onAudioSeekChanged(1);
        QCOMPARE(agora::sim::mixingPositionMs(), 1000);
        QTest::qWait(200);
        QCOMPARE(agora::sim::mixingPositionMs(), 1000);
        w->onPauseAudio(false);
        QTRY_VERIFY(agora::sim::mixingPositionMs() > 1000 || !agora::sim::mixingPlaying());
        w->onAudioVolumeChanged(37);
        QCOMPARE(QString::fromStdString(agora::sim::parameter("che.audio.set_file_as_playout_volume")), QStringLiteral("37"));
        w->onCloseAudio();
        QTRY_VERIFY(!agora::sim::mixingPlaying());
    }

    // Under a compositor (xcompmgr -c) a window drawn over the classroom leaves
    // nothing of itself behind once it is gone: the screen shows the classroom as the
    // classroom draws itself where the accompaniment box and the refresh hint stood.
    void windowsLeaveNothingBehind()
    {
        const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (xcompmgr.isEmpty())
            QSKIP("xcompmgr is not installed (scripts/install-deps.sh installs it)");
        QScopedPointer<KyMainWindow> w(makeWindow(1));
        startLesson(w.data());
        if (QTest::currentTestFailed())
            return;
        QProcess compositor;
        compositor.start(xcompmgr, {QStringLiteral("-c")});
        QVERIFY(compositor.waitForStarted());
        const auto stopCompositor = qScopeGuard([&compositor] {
            compositor.terminate();
            compositor.waitForFinished(10000);
            if (!QTest::qWaitFor([] { return !KyCompositing::running(); }, 10000))
                qWarning("the compositor did not stop");
        });
        QTRY_VERIFY_WITH_TIMEOUT(KyCompositing::running(), 10000);
        // What the screen shows of a rectangle next to the classroom's own picture.
        const auto leftOver = [&w](const QRect &global) {
            const QRect r = global.intersected(w->frameGeometry());
            const QImage own = w->grab(QRect(w->mapFromGlobal(r.topLeft()), r.size())).toImage();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
            if (own.size() != screen.size())
                return 255.0;
            qint64 sum = 0;
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x) {
                    const QRgb p = own.pixel(x, y), q = screen.pixel(x, y);
                    sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
                }
            return double(sum) / (3.0 * r.width() * r.height());
        };
        // The accompaniment box, opened and closed.
        QRect boxRect;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(QTest::qWaitForWindowExposed(box));
            boxRect = box->frameGeometry();
            // The user looks and moves the pointer over it before it goes.
            for (QWidget *button : box->findChildren<QPushButton *>())
                if (button->isVisible())
                    QTest::mouseMove(button);
            box->close();
        });
        w->onShowAudio();
        QVERIFY(!boxRect.isEmpty());
        QTRY_VERIFY2(leftOver(boxRect) < 3, qPrintable(QString::number(leftOver(boxRect))));
        // The refresh hint, while the pointer is on 刷新 and after it left.
        auto *refresh = w->privateData()->titleWidget->findChild<QWidget *>(QStringLiteral("btnRefresh"));
        QVERIFY(refresh);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(refresh, &enter);
        QWidget *hint = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("MessageTip"))
                hint = top;
        QVERIFY(hint);
        QVERIFY(QTest::qWaitForWindowExposed(hint));
        const QRect hintRect = hint->frameGeometry();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(refresh, &leave);
        QVERIFY(!hint->isVisible());
        QTRY_VERIFY2(leftOver(hintRect) < 3, qPrintable(QString::number(leftOver(hintRect))));
    }

    // Enlarging and shrinking twice leaves the video in the right-hand column and the
    // pages in the document area; the tool bar follows, never for an assistant.
    void videoEnlargeAndShrink_data()
    {
        QTest::addColumn<int>("role");
        QTest::addRow("teacher") << 1;
        QTest::addRow("assistant") << 4;
    }
    void videoEnlargeAndShrink()
    {
        QFETCH(int, role);
        QScopedPointer<KyMainWindow> w(makeWindow(role));
        KyMainWindowPrivate *d = w->privateData();
        QWidget *video = d->videoAreaWidget;
        QWidget *pages = d->documentWidget->getStackedWidget();
        auto *splitter = w->findChild<QSplitter *>(QStringLiteral("splitter"));
        QVERIFY(splitter);
        QVERIFY(splitter->indexOf(video) >= 0);
        for (int round = 0; round < 2; ++round) {
            w->onDealChangeVideo(true);
            QVERIFY(splitter->indexOf(pages) >= 0);
            QVERIFY(d->documentWidget->isAncestorOf(video));
            QVERIFY(!d->documentToolBar->isEnabled());
            w->onDealChangeVideo(false);
            QVERIFY(splitter->indexOf(video) >= 0);
            QVERIFY(d->documentWidget->isAncestorOf(pages));
            QCOMPARE(d->documentToolBar->isEnabled(), role != 4);
        }
    }

    // Camera states: the local and remote slots for teacher and student; the
    // assistant's view of the teacher (local flag) or the student.
    void cameraStates_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("slot");
        QTest::addRow("teacher, own camera") << 1 << true << "localWidget";
        QTest::addRow("teacher, student's camera") << 1 << false << "remoteWidget";
        QTest::addRow("student, own camera") << 2 << true << "localWidget";
        QTest::addRow("student, teacher's camera") << 2 << false << "remoteWidget";
        QTest::addRow("assistant, teacher") << 4 << true << "localWidget";
        QTest::addRow("assistant, student") << 4 << false << "remoteWidget";
    }
    void cameraStates()
    {
        QFETCH(int, role);
        QFETCH(bool, local);
        QFETCH(QString, slot);
        QScopedPointer<KyMainWindow> w(makeWindow(role));
        KyVideoAreaWidget *area = w->privateData()->videoAreaWidget;
        auto *shown = area->findChild<KyCameraWidget *>(slot);
        auto *other = area->findChild<KyCameraWidget *>(slot == QLatin1String("localWidget") ? "remoteWidget" : "localWidget");
        QVERIFY(shown && other);
        const int otherBefore = other->currentIndex();
        w->onCameraStateChange(local, true);
        QCOMPARE(shown->currentIndex(), 1);
        QCOMPARE(other->currentIndex(), otherBefore);
        w->onCameraStateChange(local, false);
        QCOMPARE(shown->currentIndex(), 0);
    }

    // A member whose join arrives three hundred times gets the teacher's document
    // once: the arrivals close together are served by one re-share.
    void joinFloodSharesOnce()
    {
        QScopedPointer<KyMainWindow> w;
        QVERIFY(teacherSharing(w, QStringLiteral("d5")));
        const int from = eventCount();
        for (int i = 0; i < 300; ++i)
            reportJoin(QStringLiteral("s-flood"));
        // A round trip behind the three hundred: the relay's answer to a chat message.
        const int marker = eventCount();
        KySignalHandle::instance()->chat(QStringLiteral("after the flood"));
        QTRY_VERIFY(!sent(QStringLiteral("chat_event"), marker).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("whiteboard_doc_create_event"), from).size(), 1, 10000);
        QTest::qWait(500);
        QCOMPARE(sent(QStringLiteral("whiteboard_doc_create_event"), from).size(), 1);
    }

    // A member listed already whose join report comes again (a new connection after
    // a network change, before the old one timed out) is served a re-share too.
    void memberNewConnectionShares()
    {
        QScopedPointer<KyMainWindow> w;
        QVERIFY(teacherSharing(w, QStringLiteral("d6")));
        const int from = eventCount();
        for (int report = 1; report <= 2; ++report) {
            reportJoin(QStringLiteral("s-moving"));
            QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("whiteboard_doc_create_event"), from).size(), report, 10000);
        }
    }

    // One connection that joins under three hundred ids: the room takes one identity
    // per connection (the one its room token names) and announces one member, and the
    // teacher shares once.
    void onePeerPosingAsMany()
    {
        QScopedPointer<KyMainWindow> w;
        QVERIFY(teacherSharing(w, QStringLiteral("d8")));
        const QString token = svc.control(QStringLiteral("signal/token"),
                                          QJsonObject{{"ppId", "s-many"}, {"type", 7}, {"classId", "4343"}})
                                  .value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());
        QJsonArray events;
        for (int i = 0; i < 300; ++i)
            events.append(QJsonArray{QStringLiteral("join_group_event"),
                                     QJsonObject{{"ppId", QStringLiteral("s-fake-%1").arg(i)}, {"nickNameExt", "Fake"}}});
        const int from = eventCount();
        const int answers = svc.requests(QStringLiteral("/signal/answer")).size();
        QVERIFY(ClassroomTest::runRoomPeer(svc, 4343, QStringLiteral("s-many"), 7, events, token));
        int arrivals = 0;
        const QJsonArray all = svc.requests(QStringLiteral("/signal/answer"));
        for (int i = answers; i < all.size(); ++i)
            arrivals += all.at(i).toObject().value(QStringLiteral("event")).toString()
                        == QLatin1String("other_join_group_event");
        QCOMPARE(arrivals, 1);
        int refusedJoins = 0;
        for (const QJsonValue &v : svc.requests(QStringLiteral("/signal/refused")))
            refusedJoins += v.toObject().value(QStringLiteral("reason")).toString() == QLatin1String("another identity");
        QCOMPARE(refusedJoins, 300);
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("whiteboard_doc_create_event"), from).size(), 1, 10000);
    }
};

KY_WEBTEST_MAIN(TestRelays)
#include "tst_relays.moc"
