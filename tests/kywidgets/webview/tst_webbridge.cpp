// The page bridge against a real page in the web engine: calls from the page reach
// the client's "pomi" object on the GUI thread, and every page function the client
// runs arrives at the page with exactly the values it was given.
#include "webview/kywebview.h"
#include "webtest.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <signal.h>

namespace {

// Every message of the process, for checks of what the view logs.
QStringList g_messages;
// Guards g_messages, since Qt calls the message handler on whichever thread logs.
QMutex g_messagesLock;
// Null until initTestCase installs keepMessage; afterwards the handler that was in place before.
QtMessageHandler g_previousHandler = nullptr;

// Keeps a copy of the text and passes the message on, so the normal test output stays complete.
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        // The inner block ends the lock before the previous handler runs, so other threads that
        // log do not wait for its output.
        QMutexLocker lock(&g_messagesLock);
        g_messages << text;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

QUrl bridgePage()
{
    return QUrl::fromLocalFile(QStringLiteral(SRCDIR "/data/bridge.html"));
}

} // namespace

// Each test builds its own view, so no page state carries over to the next. Page to client is
// tested by running script that calls pomi and watching the view's signals; client to page by
// reading the page's "calls" list. The tests count on takeCalls to empty that list, while calls
// leaves it as it is.
class TestWebBridge : public QObject
{
    Q_OBJECT

private:
    // Loads the test page into the view and waits for its channel.
    bool open(KyWebView *view)
    {
        // The spy has to exist before loadUrl, or a quick finish could be missed and the wait
        // would run out.
        QSignalSpy loaded(view, &KyWebView::loadViewFinished);
        view->loadUrl(bridgePage());
        if (!loaded.wait(20000))
            return false;
        // A finished load does not yet mean that the page's script can reach pomi, so the page's
        // own flag is awaited too.
        return WebTest::waitFor(view, QStringLiteral("window.bridgeReady"));
    }
    // Drops the script's result: what a pomi call causes shows up later as a signal or a page
    // call, which the callers wait for.
    void pageSays(KyWebView *view, const QString &script)
    {
        WebTest::eval(view, script);
    }

private slots:
    void initTestCase()
    {
        // Installed before the first test and left in place, so the render process test can search
        // the log afterwards.
        g_previousHandler = qInstallMessageHandler(keepMessage);
    }

    void pageCallsArriveOnTheGuiThread()
    {
        KyWebView view;
        view.resize(640, 360);
        view.setID(QStringLiteral("page-7"));
        // Holds both a dash and a double colon, so the cleaning shows at the end of the test:
        // "ab-12::x" becomes "ab12x".
        view.setUserId(QStringLiteral("ab-12::x"));
        view.setIsTeacher(true);
        view.setIsGetImage(true);
        view.show();
        QSignalSpy images(&view, &KyWebView::pptImageChanged);
        QVERIFY(open(&view));
        QVERIFY(!images.isEmpty()); // a snapshot after the load
        QCOMPARE(images.last().at(0).value<QImage>().size(), view.size());

        bool offThread = false;
        auto checkThread = [&] { offThread |= QThread::currentThread() != qApp->thread(); };
        // The direct connection runs the check on the thread that emits. An automatic one would
        // queue the call over to the GUI thread, and an emission from elsewhere would go
        // unnoticed.
        connect(&view, &KyWebView::pageChanged, this, checkThread, Qt::DirectConnection);
        connect(&view, &KyWebView::penActionChanged, this, checkThread, Qt::DirectConnection);
        connect(&view, &KyWebView::closeAppraise, this, checkThread, Qt::DirectConnection);

        QSignalSpy pages(&view, &KyWebView::pageChanged);
        QSignalSpy paints(&view, &KyWebView::penActionChanged);
        QSignalSpy live(&view, &KyWebView::penActionLiveChanged);
        QSignalSpy closes(&view, &KyWebView::closeAppraise);

        // Slide, step and last slide index become the signal's last three arguments. Slide 3 and
        // index 9 also become the view's current page and page count, read back below.
        pageSays(&view, QStringLiteral("pomi.pptChanged('{\"slide\":3,\"step\":1,\"lastSlideIndex\":9}')"));
        QTRY_COMPARE(pages.count(), 1);
        QCOMPARE(pages.at(0), (QVariantList{QString(), 3, 1, 9}));
        QCOMPARE(view.getCurrentPage(), 3);
        QCOMPARE(view.getPageCount(), 9);

        pageSays(&view, QStringLiteral("pomi.pptPaint('stroke 1')"));
        QTRY_COMPARE(paints.count(), 1);
        QCOMPARE(paints.at(0), (QVariantList{QStringLiteral("page-7"), QStringLiteral("stroke 1")}));
        pageSays(&view, QStringLiteral("pomi.pptPaintLive('live 1')"));
        QTRY_COMPARE(live.count(), 1);
        // The 3 is the current page set by the slide report above, so that report has to come
        // first.
        QCOMPARE(live.at(0), (QVariantList{QStringLiteral("page-7"), QStringLiteral("live 1"), 3}));

        // Only a JSON object whose "closeAppraise" is true asks to close.
        pageSays(&view, QStringLiteral("pomi.kaiAction('{\"closeAppraise\":false}');"
                                       "pomi.kaiAction('closeAppraise');"
                                       "pomi.kaiAction('{\"closeAppraise\":\"yes\"}');"
                                       "pomi.kaiAction('{\"closeAppraise\":true}')"));
        QTRY_COMPARE(closes.count(), 1);
        // QTRY_COMPARE returns at the first close. The extra wait gives a wrong second one time to
        // arrive before the count is checked again.
        QTest::qWait(200);
        QCOMPARE(closes.count(), 1);

        // The pen-ready report prepares the canvas with the cleaned user id.
        WebTest::takeCalls(&view);
        pageSays(&view, QStringLiteral("pomi.pptChanged('pomiPrepared')"));
        // Waits for both page calls before taking the list; taking it earlier could split them.
        // The exact comparison then rules out a third, and 640 by 360 is the size given to the
        // view at the start.
        QTRY_VERIFY(WebTest::eval(&view, QStringLiteral("calls.length")).toInt() >= 2);
        QCOMPARE(WebTest::takeCalls(&view),
                 (QStringList{QStringLiteral("pomiCanvasInit(ab12x)"), QStringLiteral("pomiWinResize(640,360)")}));
        // Checked last, so it covers the emissions of the whole test.
        QVERIFY(!offThread);
    }

    void textsReachThePageExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("quotes") << QStringLiteral("say \"hi\" and 'bye'");
        QTest::addRow("backslashes") << QStringLiteral("C:\\temp\\ \\\" \\\\n");
        QTest::addRow("line breaks") << QStringLiteral("one\ntwo\r\nthree\rfour\tend");
        // JSON allows these two characters raw inside a string, but JavaScript before ES2019
        // treats them as line ends that break a string literal.
        QTest::addRow("unicode line separators") << QString(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b")
                                                            + QChar(0x2029) + QStringLiteral("c"));
        QTest::addRow("script end") << QStringLiteral("</script><script>pomiClear()</script>");
        // Pasted unescaped between double quotes, this would close the string, run pomiClear() and
        // open another call that keeps the syntax valid. The last check of the test looks for
        // exactly that call.
        QTest::addRow("breakout") << QStringLiteral("\"); pomiClear(); (\"");
        // Two control characters, then one character of three UTF-8 bytes and one of four. The
        // last takes two UTF-16 units in a QString, which must stay together on the way.
        QTest::addRow("control and wide") << QString(QStringLiteral("x") + QChar(0x01) + QChar(0x7f)
                                                     + QString::fromUtf8("\xe4\xbd\xa0\xf0\x9f\x98\x80"));
        QTest::addRow("drawing data") << QStringLiteral("{\"points\":[[1,2],[3,4]],\"text\":\"a\\\"b\"}");
    }
    // The test relies on a round trip: what goes in through setPptAction and setPptLiveAction
    // comes back through the two pen signals, so one comparison covers both directions.
    void textsReachThePageExactly()
    {
        QFETCH(QString, text);
        KyWebView view;
        view.setID(QStringLiteral("d1"));
        view.setIsCanPen(true);
        QVERIFY(open(&view));
        QSignalSpy paints(&view, &KyWebView::penActionChanged);
        QSignalSpy live(&view, &KyWebView::penActionLiveChanged);
        view.setPptAction(text);
        view.setPptLiveAction(text);
        QTRY_COMPARE(paints.count(), 1);
        QTRY_COMPARE(live.count(), 1);
        QCOMPARE(paints.at(0).at(1).toString(), text);
        QCOMPARE(live.at(0).at(1).toString(), text);

        // A user id and a font family go out the same way.
        view.setUserId(text);
        // The text serves as a family name. The check below compares with font.family() and not
        // with the text, so it holds whatever QFont makes of an unusual name.
        QFont font(text);
        font.setPointSize(18);
        view.setTextFont(font, QColor(Qt::red));
        view.setPenRevoke();
        QString cleaned = text;
        // Dashes go first, and the order matters: ":-:" becomes "::" and then nothing, while the
        // other order would leave "::" behind.
        cleaned.remove(QLatin1Char('-'));
        cleaned.remove(QStringLiteral("::"));
        // Filters a copy, so the full list is still there for the last check. JSON keeps the
        // arguments apart and typed, where a joined text could hide a wrongly split one.
        const QVariant back = WebTest::eval(
            &view, QStringLiteral("JSON.stringify(calls.filter(function(c){return c[0]=='pomiBack'||c[0]=='pomiAddfont';}))"));
        const QJsonArray got = QJsonDocument::fromJson(back.toString().toUtf8()).array();
        // The font call comes first because setTextFont ran before setPenRevoke. Index 0 of each
        // entry is the function name, so the arguments start at 1.
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).toArray().at(1).toInt(), 18);
        QCOMPARE(got.at(0).toArray().at(2).toString(), font.family());
        QCOMPARE(got.at(1).toArray().at(1).toString(), cleaned);
        // Nothing escaped into a call of its own.
        QVERIFY(!WebTest::takeCalls(&view).contains(QStringLiteral("pomiClear()")));
    }

    void toolChosenBeforeLoadingReachesThePageAfterLoadingEnd_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("pen") << 0 << QStringList{"pomiPen()", "pomiLineWidth(5)", "pomiColor(#ff0000)"};
        QTest::addRow("highlighter") << 1 << QStringList{"FluorescentPen()", "pomiLineWidth(8)", "pomiColor(#0000ff)"};
        QTest::addRow("pointer") << 2 << QStringList{"pomiPointer()"};
        QTest::addRow("eraser width is not kept before loading") << 3 << QStringList{"pomiEraser()", "pomiLineWidth(3)"};
        QTest::addRow("bold italic font") << 4
                                          << QStringList{"pomiAddfont(30,Serif)", "pomiFontBold(1)",
                                                         "pomiFontUnderline(0)", "pomiFontItalic(1)",
                                                         "pomiColor(#00ff00)"};
        QTest::addRow("rectangle") << 5 << QStringList{"pomiRect()", "pomiLineWidth(4)", "pomiColor(#123456)"};
        // The view is not made a teacher in this test, and normal mode then sends the page
        // nothing.
        QTest::addRow("normal mode, student") << 6 << QStringList{};
        QTest::addRow("wipe") << 7 << QStringList{"pomiWipe()"};
    }
    // The tool is chosen while no page is loaded, so the view has to remember it. It may go out
    // only after the page reports loadingEnd, not when the load finishes.
    void toolChosenBeforeLoadingReachesThePageAfterLoadingEnd()
    {
        QFETCH(int, tool);
        QFETCH(QStringList, expected);
        KyWebView view;
        view.setIsCanPen(true);
        QFont font(QStringLiteral("Serif"));
        font.setPointSize(30);
        font.setBold(true);
        font.setItalic(true);
        switch (tool) {
        case 0: view.setPenInfo(1, 5, QColor(Qt::red)); break;
        case 1: view.setPenInfo(2, 8, QColor(Qt::blue)); break;
        // Width and colour are passed here as well, yet the pointer row expects pomiPointer()
        // alone.
        case 2: view.setPenInfo(3, 8, QColor(Qt::blue)); break;
        case 3: view.setPenEraserMode(9); break;
        case 4: view.setTextFont(font, QColor(Qt::green)); break;
        case 5: view.setShape(1, 4, QColor(QStringLiteral("#123456"))); break;
        case 6: view.setNormalMode(); break;
        case 7: view.setPenWipeMode(); break;
        }
        QVERIFY(open(&view));
        // The page is loaded and its channel is up, but the tool must still be held back.
        QCOMPARE(WebTest::takeCalls(&view), QStringList{});
        pageSays(&view, QStringLiteral("pomi.pptChanged('loadingEnd')"));
        // A fixed wait instead of polling: the list must match exactly, and for the empty row
        // there is nothing to poll for.
        QTest::qWait(500);
        QCOMPARE(WebTest::takeCalls(&view), expected);
    }

    void jumpsAndTeacherPageReports()
    {
        KyWebView view;
        view.setIsTeacher(true);
        view.setIsPpt(false);
        // Two jumps before the page is ready: only the second goes out, 500 ms after
        // the load-end report.
        view.jumpPpt(2, 1);
        view.jumpPpt(4, 2);
        QVERIFY(open(&view));
        QCOMPARE(WebTest::takeCalls(&view), QStringList{});
        pageSays(&view, QStringLiteral("pomi.pptChanged('loadingEnd')"));
        // Half of the 500 ms delay, so a jump sent at once would show here.
        QTest::qWait(250);
        QCOMPARE(WebTest::takeCalls(&view), QStringList{});
        // The message names the step before the page, so jumpPpt(4, 2) reads "2:4". It polls with
        // calls because takeCalls would empty the list on each try.
        QTRY_COMPARE(WebTest::calls(&view), QStringList{"message(JUMP_ANIM:2:4)"});
        WebTest::takeCalls(&view);
        // Longer than the delay, so the replaced first jump would have shown up by now had it only
        // been late.
        QTest::qWait(600);
        QCOMPARE(WebTest::takeCalls(&view), QStringList{});

        // A report that confirms the applied jump is not passed on; another step is.
        QSignalSpy pages(&view, &KyWebView::pageChanged);
        pageSays(&view, QStringLiteral("pomi.pptChanged('{\"slide\":4,\"step\":2,\"lastSlideIndex\":6}')"));
        // No signal is expected for this report, so the page count call serves as the sign that it
        // has been handled. Only then does a count of zero signals mean something.
        QTRY_COMPARE(WebTest::eval(&view, QStringLiteral("calls.length")).toInt(), 1);
        QCOMPARE(WebTest::takeCalls(&view), QStringList{"pomiPageCount(6)"});
        QCOMPARE(pages.count(), 0);
        pageSays(&view, QStringLiteral("pomi.pptChanged('{\"slide\":4,\"step\":3,\"lastSlideIndex\":6}')"));
        QTRY_COMPARE(pages.count(), 1);
        // mid(1) leaves out the leading text argument and keeps page, step and page count.
        QCOMPARE(pages.at(0).mid(1), (QVariantList{4, 3, 6}));
        // A report that is no JSON object gives zeros.
        pageSays(&view, QStringLiteral("pomi.pptChanged('slide?')"));
        QTRY_COMPARE(pages.count(), 2);
        QCOMPARE(pages.at(1).mid(1), (QVariantList{0, 0, 0}));

        // The page selector's jump goes out at once with step 0.
        WebTest::takeCalls(&view);
        view.onJumpPpt(5);
        QTRY_COMPARE(WebTest::calls(&view), QStringList{"message(JUMP_ANIM:0:5)"});
    }

    void studentReportsAreNotPassedOn()
    {
        KyWebView view;
        view.setIsPpt(true);
        QVERIFY(open(&view));
        QSignalSpy pages(&view, &KyWebView::pageChanged);
        WebTest::takeCalls(&view);
        pageSays(&view, QStringLiteral("pomi.pptChanged('{\"slide\":2,\"step\":0,\"lastSlideIndex\":5}')"));
        // The slide page also gets its tool again 100 ms later.
        QTest::qWait(400);
        // No tool was chosen in this test, so the pen of width 3 in black is what the view starts
        // with. The exact list also fixes the order: page count, page, then tool.
        QCOMPARE(WebTest::takeCalls(&view), (QStringList{"pomiPageCount(5)", "pomiPage(2)", "pomiPen()",
                                                         "pomiLineWidth(3)", "pomiColor(#000000)"}));
        QCOMPARE(pages.count(), 0);
    }

    // The page reports a turn before it has drawn the new page: the teacher's
    // thumbnail still gets a picture of the page turned to.
    void snapshotAfterATurnShowsTheNewPage()
    {
        KyWebView view;
        view.resize(320, 240);
        view.setIsTeacher(true);
        view.setIsGetImage(true);
        QElapsedTimer sinceShown;
        QList<qint64> takenAtMs;
        QList<QImage> taken;
        connect(&view, &KyWebView::pptImageChanged, this, [&](const QImage &image) {
            takenAtMs << sinceShown.elapsed();
            taken << image;
        });
        // Started just before show(), so the times recorded by the lambda count from showing.
        sinceShown.start();
        view.show();
        QVERIFY(open(&view));
        // The snapshot one second after showing is behind us: what follows comes from the turn.
        QTRY_VERIFY_WITH_TIMEOUT(!takenAtMs.isEmpty() && takenAtMs.last() >= 900, 5000); // (a coarse timer)
        // Pictures up to here still show the old background; only later ones may satisfy the
        // check.
        const int before = taken.size();
        // Script runs to its end before the engine paints, so the report leaves while the old
        // background is still on screen.
        pageSays(&view, QStringLiteral("document.body.style.background = '#ff0000';"
                                       "pomi.pptChanged('{\"slide\":2,\"step\":0,\"lastSlideIndex\":3}')"));
        // Looks at the newest picture until one is red at the centre, (160,120) of 320 by 240. An
        // earlier picture with the old background does not fail the test.
        QTRY_VERIFY(taken.size() > before && taken.last().pixelColor(160, 120) == QColor(Qt::red));
    }

    void snapshotOneSecondAfterShowing()
    {
        KyWebView view;
        view.resize(320, 200);
        view.setIsGetImage(true);
        QVERIFY(open(&view));
        // Created after the load, so only pictures that come from here on are counted.
        QSignalSpy images(&view, &KyWebView::pptImageChanged);
        // Shown and hidden again within a second: no snapshot.
        view.show();
        QTest::qWait(300);
        view.hide();
        // Together with the 300 ms above this is 1.5 seconds after showing, well past the moment a
        // snapshot would have been due.
        QTest::qWait(1200);
        QCOMPARE(images.count(), 0);
        view.show();
        QVERIFY(images.wait(3000));
        QCOMPARE(images.count(), 1);
        QCOMPARE(images.at(0).at(0).value<QImage>().format(), QImage::Format_RGB888);
    }

    // Drawing data given while the next page is on its way (a page loaded again for
    // the strokes that arrive for it) reaches that page, in order, once it is there,
    // not the page that is leaving.
    void drawingGivenDuringTheLoadReachesThePage()
    {
        KyWebView view;
        view.setIsCanPen(true);
        view.show();
        QVERIFY(open(&view));
        QSignalSpy loaded(&view, &KyWebView::loadViewFinished);
        QUrl next = bridgePage();
        // The query gives the same file a different address, so the check of view.url() can tell
        // the new page from the old one.
        next.setQuery(QStringLiteral("next"));
        view.loadUrl(next);
        // Given right after loadUrl with no wait between. The two kinds are mixed to show that one
        // order holds across both.
        view.setPptLiveAction(QStringLiteral("s1"));
        view.setPptAction(QStringLiteral("whole"));
        view.setPptLiveAction(QStringLiteral("s2"));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(view.url(), next);
        // The filter keeps pomiAction and pomiActionLive and leaves out other calls. The list
        // lives in the page, so anything given to the leaving page would be missing here.
        QTRY_COMPARE(WebTest::calls(&view).filter(QStringLiteral("Action")),
                     (QStringList{QStringLiteral("pomiActionLive(s1)"), QStringLiteral("pomiAction(whole)"),
                                  QStringLiteral("pomiActionLive(s2)")}));
        // Once the page is there, drawing goes straight in.
        view.setPptLiveAction(QStringLiteral("s3"));
        // The list was not emptied, so the three earlier calls plus this one make four.
        QTRY_COMPARE(WebTest::calls(&view).filter(QStringLiteral("Action")).size(), 4);
    }

    void pageComesBackAfterItsRenderProcessEnds()
    {
        KyWebView view;
        view.setID(QStringLiteral("p"));
        view.show();
        QVERIFY(open(&view));
        const qint64 pid = view.page()->renderProcessPid();
        // Also protects the kill below: a pid of 0 would signal the test's own process group, and
        // -1 every process it may signal.
        QVERIFY(pid > 0);
        // The test does not call loadUrl again, so this signal can come only from the view loading
        // its page anew by itself.
        QSignalSpy loaded(&view, &KyWebView::loadViewFinished);
        // SIGKILL cannot be caught, so the process ends at once, as in a crash.
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(loaded.wait(20000));
        {
            // Held only for this block. The handler takes the same lock, which is not recursive,
            // so a message logged on this thread during the waits below would otherwise block
            // forever.
            QMutexLocker lock(&g_messagesLock);
            QVERIFY(!g_messages.filter(QStringLiteral("Render process exited with code")).isEmpty());
        }
        // The reloaded page reaches the channel object again.
        QVERIFY(WebTest::waitFor(&view, QStringLiteral("window.bridgeReady")));
        // The text goes to the new page and comes back, which shows that both directions work
        // after the reload.
        QSignalSpy paints(&view, &KyWebView::penActionChanged);
        view.setPptAction(QStringLiteral("again"));
        QTRY_COMPARE(paints.count(), 1);
        QCOMPARE(paints.at(0).at(1).toString(), QStringLiteral("again"));
    }
};

KY_WEBTEST_MAIN(TestWebBridge)
#include "tst_webbridge.moc"
