// Pages are outside input. The document area gives the channel object "pomi" only to
// pages of the configured document, whiteboard and tips addresses; a page from
// another origin (a second service double on its own port, or under another host
// name) loads without the channel and without its texts in the log, and a page with
// the channel cannot go elsewhere; texts a page hands over are cut and floods of
// calls dropped.
#include "kyserveraddress.h"
#include "room/document/kydocumentwidget.h"
#include "servicedouble.h"
#include "webtest.h"
#include "webview/kywebpage.h"
#include "webview/kywebview.h"
#include "webview/kywebviewhandle.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

namespace {

QStringList g_messages;
QMutex g_messagesLock;
QtMessageHandler g_previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_messagesLock);
        g_messages << text;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text.left(300));
}

int loggedCount(const QString &needle)
{
    QMutexLocker lock(&g_messagesLock);
    return g_messages.filter(needle).size();
}

bool logged(const QString &needle)
{
    return loggedCount(needle) > 0;
}

int longestMessage()
{
    QMutexLocker lock(&g_messagesLock);
    int longest = 0;
    for (const QString &m : qAsConst(g_messages))
        longest = qMax(longest, m.size());
    return longest;
}

QString pageText(const char *name)
{
    QFile f(QStringLiteral(SRCDIR "/data/") + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

bool serve(KyTest::ServiceDouble &svc, const QString &path, const QString &body)
{
    return svc.script(QStringLiteral("GET ") + path,
                      QJsonObject{{"headers", QJsonObject{{"Content-Type", "text/html; charset=utf-8"}}},
                                  {"sticky", true},
                                  {"body", body}});
}

int requestsFor(const KyTest::ServiceDouble &svc, const QString &path)
{
    return svc.requests(path).size();
}

KyWebView *shownView(KyDocumentWidget &area)
{
    QWidget *host = area.getStackedWidget()->currentWidget();
    return host ? host->findChild<KyWebView *>() : nullptr;
}

} // namespace

class TestWebTrust : public QObject
{
    Q_OBJECT

private:
    KyTest::ServiceDouble svc;     // the configured addresses
    KyTest::ServiceDouble outside; // another origin
    QString trusted(const QString &path) const { return svc.httpUrl() + path; }
    QString foreign(const QString &path) const { return outside.httpUrl() + path; }

    // A student's document area in class, as the classroom window sets it up.
    void setUp(KyDocumentWidget &area)
    {
        area.setIsTeacher(false);
        area.setUserId(QStringLiteral("s-1"));
        area.setWhiteboardUrl(KyServerAddress::instance()->PPTUrl);
        area.setTipsUrl(KyServerAddress::instance()->BeforeclassTipsUrl);
        area.setIsClassing(true);
        area.resize(800, 600);
        area.show();
    }

private slots:
    void initTestCase()
    {
        g_previousHandler = qInstallMessageHandler(keepMessage);
        QVERIFY(svc.start());
        // A log of its own: the two doubles share the test's folder.
        QVERIFY(outside.start({QStringLiteral("--log"),
                               QDir(qEnvironmentVariable("KY_TEST_TMP", QDir::tempPath())).filePath("outside.jsonl")}));
        for (KyTest::ServiceDouble *double_ : {&svc, &outside}) {
            QVERIFY(serve(*double_, QStringLiteral("/flood.html"), pageText("flood.html")));
            QVERIFY(serve(*double_, QStringLiteral("/leave.html"), pageText("leave.html")));
        }
        KyServerAddress *addresses = KyServerAddress::instance();
        addresses->TransferUrl = trusted(QStringLiteral("/convert"));
        addresses->PPTUrl = trusted(QStringLiteral("/js/Whiteboard.html"));
        addresses->BeforeclassTipsUrl = trusted(QStringLiteral("/tekotips/"));
    }

    // A document from another host is loaded, but its page has no channel, so it
    // cannot draw in the user's name, and what it writes stays out of the log; one
    // from the document address has the channel, and draws.
    void documentFromElsewhereLoadsWithoutChannel_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("redirected"); // the document address answers with a redirect there
        QTest::addRow("student's shared document, another port") << false << "127.0.0.1" << false;
        QTest::addRow("teacher's document, another host name") << true << "localhost" << false;
        QTest::addRow("document address redirecting to another host") << true << "localhost" << true;
    }
    void documentFromElsewhereLoadsWithoutChannel()
    {
        QFETCH(bool, teacher);
        QFETCH(QString, host);
        QFETCH(bool, redirected);
        KyDocumentWidget area;
        setUp(area);
        area.setIsTeacher(teacher);
        QSignalSpy drawn(&area, QOverload<QString, QString, int>::of(&KyDocumentWidget::docActionLiveChanged));
        const auto open = [&](const QString &id, const QString &address) {
            if (teacher)
                area.addDoc(id, {}, 1, id, address, false, false);
            else
                area.onStudentOpenDoc(id, id, QString(), address, 1, 2);
            KyWebView *view = shownView(area);
            return view && view->id() == id ? view : nullptr;
        };
        const int outsideRequests = requestsFor(outside, QStringLiteral("/flood.html"));
        const int farPort = QUrl(outside.httpUrl()).port();
        const QString farText = QStringLiteral("flood page text from port %1").arg(farPort);
        const QString farAddress = QStringLiteral("http://%1:%2/flood.html?auto").arg(host).arg(farPort);
        QString address = farAddress;
        if (redirected) {
            address = trusted(QStringLiteral("/moved.html"));
            QVERIFY(svc.script(QStringLiteral("GET /moved.html"),
                               QJsonObject{{"status", 302}, {"headers", QJsonObject{{"Location", farAddress}}}}));
        }
        KyWebView *far = open(QStringLiteral("far"), address);
        QVERIFY(far);
        QVERIFY(WebTest::waitFor(far, QStringLiteral("document.title === 'flood'"), 20000));
        QCOMPARE(requestsFor(outside, QStringLiteral("/flood.html")), outsideRequests + 1);
        QCOMPARE(KyWebPage::originOf(far->url()), KyWebPage::originOf(QUrl(farAddress)));
        if (redirected && qEnvironmentVariableIsSet("KY_GRAB_DIR")) {
            // Once the page has drawn its own background.
            QTRY_VERIFY_WITH_TIMEOUT(far->grab().toImage().pixelColor(10, 10) != QColor(Qt::white), 10000);
            area.grab().save(QDir(qEnvironmentVariable("KY_GRAB_DIR")).filePath(QStringLiteral("redirected-document.png")));
        }
        QCOMPARE(WebTest::eval(far, QStringLiteral("window.hasTransport")).toBool(), false);

        KyWebView *near = open(QStringLiteral("near"), trusted(QStringLiteral("/flood.html?auto")));
        QVERIFY(near);
        QCOMPARE(area.getStackedWidget()->count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(drawn.count(), 50, 20000);
        QCOMPARE(drawn.first().at(0).toString(), QStringLiteral("near"));
        // The trusted page's line is in the log; the other page's never was.
        QTRY_VERIFY(logged(QStringLiteral("flood page text from port %1").arg(QUrl(svc.httpUrl()).port())));
        QVERIFY(!logged(farText));
    }

    // A page of the area that goes elsewhere, as a page or in a frame, is stopped
    // before anything is fetched from there.
    void pageOfTheAreaCannotGoElsewhere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("redirected"); // through an address of its own that redirects there
        QTest::addRow("page") << "page" << false;
        QTest::addRow("frame") << "frame" << false;
        QTest::addRow("frame, redirected") << "frame" << true;
    }
    void pageOfTheAreaCannotGoElsewhere()
    {
        QFETCH(QString, how);
        QFETCH(bool, redirected);
        KyDocumentWidget area;
        setUp(area);
        QSignalSpy drawn(&area, QOverload<QString, QString, int>::of(&KyDocumentWidget::docActionLiveChanged));
        const int outsideRequests = requestsFor(outside, QStringLiteral("/flood.html"));
        QString to = foreign(QStringLiteral("/flood.html?auto"));
        if (redirected) {
            QVERIFY(svc.script(QStringLiteral("GET /moved-frame.html"),
                               QJsonObject{{"status", 302}, {"headers", QJsonObject{{"Location", to}}}, {"sticky", true}}));
            to = trusted(QStringLiteral("/moved-frame.html"));
        }
        const QString target = QString::fromLatin1(QUrl::toPercentEncoding(to));
        area.onStudentOpenDoc(QStringLiteral("leave"), QString(), QString(),
                              trusted(QStringLiteral("/leave.html?%1&to=%2").arg(how, target)), 1, 2);
        const QString refusal = QStringLiteral("page refused, its origin is not trusted");
        const int refusals = loggedCount(refusal);
        KyWebView *view = shownView(area);
        QVERIFY(view);
        QVERIFY(WebTest::waitFor(view, QStringLiteral("window.tried"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(loggedCount(refusal) > refusals, 10000);
        QCOMPARE(requestsFor(outside, QStringLiteral("/flood.html")), outsideRequests);
        QCOMPARE(KyWebPage::originOf(view->url()), KyWebPage::originOf(QUrl(svc.httpUrl())));
        QVERIFY(drawn.isEmpty());
    }

    // In a view that trusts the configured address only, a page served from another
    // origin loads but has no channel; the trusted page has it, also after the other.
    void channelOnlyForTrustedOrigins()
    {
        KyWebView view;
        view.resize(400, 300);
        view.setTrustedOrigins({QUrl(svc.httpUrl())}, false);
        view.show();
        QSignalSpy drawn(&view, &KyWebView::penActionLiveChanged);
        const auto open = [&](const QString &address) {
            QSignalSpy loaded(&view, &KyWebView::loadViewFinished);
            view.loadUrl(QUrl(address));
            return loaded.wait(20000);
        };
        QVERIFY(open(foreign(QStringLiteral("/flood.html"))));
        QCOMPARE(WebTest::eval(&view, QStringLiteral("window.hasTransport")).toBool(), false);

        QVERIFY(open(trusted(QStringLiteral("/flood.html?auto"))));
        QTRY_COMPARE_WITH_TIMEOUT(drawn.count(), 50, 20000);

        QVERIFY(open(foreign(QStringLiteral("/flood.html?auto"))));
        QCOMPARE(WebTest::eval(&view, QStringLiteral("window.hasTransport")).toBool(), false);
        QTest::qWait(300);
        QCOMPARE(drawn.count(), 50);
    }

    // Texts are cut at 64 Ki characters before they are logged or passed on.
    void textsAreCut()
    {
        KyWebView view;
        view.setID(QStringLiteral("cut"));
        view.show();
        QSignalSpy drawn(&view, &KyWebView::penActionLiveChanged);
        QSignalSpy loaded(&view, &KyWebView::loadViewFinished);
        view.loadUrl(QUrl(trusted(QStringLiteral("/flood.html"))));
        QVERIFY(loaded.wait(20000));
        QVERIFY(WebTest::waitFor(&view, QStringLiteral("window.bridgeReady"), 20000));
        WebTest::eval(&view, QStringLiteral("pomi.pptPaintLive('\\u00e9'.repeat(200000))"));
        WebTest::eval(&view, QStringLiteral("pomi.pptChanged('{\"slide\":2,\"pad\":\"' + 'x'.repeat(200000) + '\"}')"));
        QTRY_COMPARE(drawn.count(), 1);
        QCOMPARE(drawn.first().at(1).toString().size(), KyWebviewHandle::maxTextLength);
        QCOMPARE(drawn.first().at(1).toString(), QString(KyWebviewHandle::maxTextLength, QChar(0xe9)));
        QTRY_VERIFY(logged(QStringLiteral("pptChanged info:")));
        QVERIFY2(longestMessage() < KyWebviewHandle::maxTextLength + 200, qPrintable(QString::number(longestMessage())));
        // A surrogate pair on the cut is not split.
        const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80");
        QString text = QString(KyWebviewHandle::maxTextLength - 1, QLatin1Char('a')) + pair;
        QCOMPARE(KyWebviewHandle::cut(text), QString(KyWebviewHandle::maxTextLength - 1, QLatin1Char('a')));
    }

    // A page that calls without pause loses what goes beyond the rate.
    void floodIsDropped()
    {
        KyWebView view;
        view.show();
        QSignalSpy drawn(&view, &KyWebView::penActionLiveChanged);
        QSignalSpy whole(&view, &KyWebView::penActionChanged);
        QSignalSpy loaded(&view, &KyWebView::loadViewFinished);
        view.loadUrl(QUrl(trusted(QStringLiteral("/flood.html"))));
        QVERIFY(loaded.wait(20000));
        QVERIFY(WebTest::waitFor(&view, QStringLiteral("window.bridgeReady"), 20000));
        const int sent = 3000;
        WebTest::eval(&view, QStringLiteral("sendMany(%1, 'p')").arg(sent));
        // Once a later call gets through, everything before it has been handled.
        QTRY_VERIFY_WITH_TIMEOUT((WebTest::eval(&view, QStringLiteral("pomi.pptPaint('end'), 1")), whole.count() > 0),
                                 20000);
        QVERIFY2(drawn.count() >= KyWebviewHandle::maxCallsPerSecond / 2, qPrintable(QString::number(drawn.count())));
        QVERIFY2(drawn.count() < sent / 2, qPrintable(QString::number(drawn.count())));
        QVERIFY(logged(QStringLiteral("a second are dropped")));
    }
};

KY_WEBTEST_MAIN(TestWebTrust)
#include "tst_webtrust.moc"
