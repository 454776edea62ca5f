// A flood of shared documents and whiteboards against real pages of the service
// double: the area keeps a bounded number of pages loaded (their browsers and
// renderer processes counted), the least recently shown beyond it is unloaded, its
// browser deleted, and made again, at its page, when it is shown; a share of a
// document already open opens nothing new; a page that holds a drawing stays loaded
// with it, beyond the bound too.
#include "../webview/webtest.h"
#include "kyserveraddress.h"
#include "room/document/kydocumentadaptwidget.h"
#include "room/document/kydocumentwidget.h"
#include "servicedouble.h"
#include "webview/kywebview.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

namespace {

QString parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = stat.readAll();
    // pid (name) state ppid ...: the name may hold blanks, so read after its ")".
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ').value(1));
}

// The web engine's renderer processes: the children of its zygote, a child of ours.
int renderers()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList children;
    for (const QString &pid : all) {
        if (parentOf(pid) == self)
            children << pid;
    }
    int count = 0;
    for (const QString &pid : all) {
        if (children.contains(parentOf(pid)))
            ++count;
    }
    return count;
}

KyWebView *viewOf(QWidget *host)
{
    auto *adapt = qobject_cast<KyDocumentAdaptWidget *>(host);
    return adapt ? qobject_cast<KyWebView *>(adapt->getWidget()) : nullptr;
}

// The browsers alive in the area, once those on their way out are gone.
int liveViews(QWidget &area)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return area.findChildren<KyWebView *>().size();
}

QString pageText(const char *name)
{
    QFile f(QStringLiteral(SRCDIR "/data/") + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestDocumentBound : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;
    QString docUrl(int n) const { return svc.httpUrl() + QStringLiteral("/docs/d%1/index.html").arg(n); }
    static bool ready(KyWebView *view) { return WebTest::waitFor(view, QStringLiteral("window.pomi"), 60000); }

private slots:
    void initTestCase()
    {
        QVERIFY(svc.start());
        // The teacher's whiteboard is loaded over https.
        QVERIFY(svc.trustCaInBrowser());
        QVERIFY(svc.script(QStringLiteral("GET /wb.html"),
                           QJsonObject{{"headers", QJsonObject{{"Content-Type", "text/html; charset=utf-8"}}},
                                       {"sticky", true},
                                       {"body", pageText("whiteboard.html")}}));
        QVERIFY(svc.script(QStringLiteral("GET /drawn/paged.html"),
                           QJsonObject{{"headers", QJsonObject{{"Content-Type", "text/html; charset=utf-8"}}},
                                       {"sticky", true},
                                       {"body", pageText("paged.html")}}));
        KyServerAddress::instance()->TransferUrl = svc.httpUrl() + QStringLiteral("/convert");
        KyServerAddress::instance()->PPTUrl = svc.httpsUrl() + QStringLiteral("/wb.html");
    }

    void loadedPagesAreBounded()
    {
        const int limit = KyDocumentWidget::loadedPagesLimit;
        const int before = renderers();
        KyDocumentWidget area;
        area.setUserId(QStringLiteral("s-1"));
        area.resize(800, 600);
        area.show();
        QStackedWidget *stack = area.getStackedWidget();
        const int total = limit + 3;
        for (int n = 1; n <= total; ++n) {
            area.onStudentOpenDoc(QStringLiteral("d%1").arg(n), QString(), QString(), docUrl(n), 2, 1);
            KyWebView *view = viewOf(stack->currentWidget());
            QVERIFY(ready(view));
            if (n == 1) {
                // The teacher has the first document at its second page.
                area.OnPaintEvent(2, QStringLiteral("d1"), 2, QString());
                QVERIFY(WebTest::waitFor(view, QStringLiteral("window.slide === 2")));
            }
        }
        QCOMPARE(stack->count(), total);
        int unloaded = 0;
        for (int i = 0; i < stack->count(); ++i)
            unloaded += !viewOf(stack->widget(i));
        QCOMPARE(unloaded, total - limit);
        QVERIFY(!viewOf(stack->widget(0)));
        QCOMPARE(liveViews(area), limit);
        // The renderers of the unloaded pages have ended.
        QTRY_VERIFY_WITH_TIMEOUT(renderers() - before <= limit + 1, 20000);

        // Shares of a document already open, loaded or not, open nothing new: the
        // first document is shown and loads again, back at the teacher's page.
        for (int i = 0; i < 20; ++i)
            area.onStudentOpenDoc(QStringLiteral("d1"), QString(), QString(), docUrl(1), 2, 1);
        QCOMPARE(stack->count(), total);
        QCOMPARE(stack->currentWidget(), stack->widget(0));
        KyWebView *first = viewOf(stack->currentWidget());
        QVERIFY(first);
        QVERIFY(ready(first));
        QVERIFY(WebTest::waitFor(first, QStringLiteral("window.slide === 2")));
        QCOMPARE(svc.requests(QStringLiteral("/docs/d1/index.html")).size(), 2);
        // The page the teacher jumps to while it is unloaded waits for it as well.
        QVERIFY(!viewOf(stack->widget(3)));
        area.OnPaintEvent(2, QStringLiteral("d4"), 2, QString());
        area.onStudentOpenDoc(QStringLiteral("d4"), QString(), QString(), docUrl(4), 2, 1);
        KyWebView *fourth = viewOf(stack->currentWidget());
        QVERIFY(ready(fourth));
        QVERIFY(WebTest::waitFor(fourth, QStringLiteral("window.slide === 2")));
        QTRY_VERIFY_WITH_TIMEOUT(renderers() - before <= limit + 1, 20000);
        QCOMPARE(liveViews(area), limit);
    }

    // The teacher's pages too: the first document, turned to its second page, is
    // unloaded beyond the limit and comes back at that page when shown again, telling
    // the room of no page turn on its way back.
    void teacherPageComesBackAtItsPage()
    {
        const int limit = KyDocumentWidget::loadedPagesLimit;
        KyDocumentWidget area;
        area.setIsTeacher(true);
        area.resize(800, 600);
        area.show();
        QStackedWidget *stack = area.getStackedWidget();
        area.addDoc(QStringLiteral("t1"), {}, 2, QStringLiteral("One"), docUrl(101), true, false);
        QPointer<KyWebView> first = viewOf(stack->currentWidget());
        QVERIFY(ready(first));
        WebTest::eval(first, QStringLiteral("turnTo(2)"));
        QTRY_COMPARE(first->getCurrentPage(), 2);
        for (int n = 2; n <= limit + 1; ++n) {
            area.addDoc(QStringLiteral("t%1").arg(n), {}, 2, QString(), docUrl(100 + n), true, false);
            QVERIFY(ready(viewOf(stack->currentWidget())));
        }
        QTRY_VERIFY(first.isNull());
        area.setIsClassing(true);
        QSignalSpy turned(&area, &KyDocumentWidget::docPageChanged);
        area.changeDoc(QStringLiteral("t1"));
        KyWebView *again = viewOf(stack->currentWidget());
        QVERIFY(again);
        QCOMPARE(again->id(), QStringLiteral("t1"));
        QCOMPARE(again->getCurrentPage(), 2);
        QCOMPARE(area.getCurrentDocData().value("page").toInt(), 2);
        QVERIFY(ready(again));
        QVERIFY(WebTest::waitFor(again, QStringLiteral("window.slide === 2")));
        QCOMPARE(svc.requests(QStringLiteral("/docs/d101/index.html")).size(), 2);
        QVERIFY(!viewOf(stack->widget(1)));
        QTRY_COMPARE(again->getCurrentPage(), 2);
        QVERIFY2(turned.isEmpty(), qPrintable(QString::number(turned.count())));
        QCOMPARE(area.getCurrentDocData().value("page").toInt(), 2);
    }

    // A drawing lives in its page only: however many pages are opened after a
    // whiteboard or a document that holds strokes (its own, or strokes given to it,
    // while loaded or while unloaded), it stays loaded and its page has the strokes.
    void drawnPageKeepsItsDrawing_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<bool>("whiteboard");
        QTest::addColumn<bool>("whileUnloaded"); // the strokes come once the page has been unloaded
        QTest::addRow("teacher's whiteboard, own strokes") << true << true << false;
        QTest::addRow("student's whiteboard, the teacher's strokes") << false << true << false;
        QTest::addRow("teacher's document, own strokes") << true << false << false;
        QTest::addRow("student's document, the teacher's strokes") << false << false << false;
        QTest::addRow("student's document, strokes while unloaded") << false << false << true;
        QTest::addRow("teacher's document, the student's strokes while unloaded") << true << false << true;
    }
    void drawnPageKeepsItsDrawing()
    {
        QFETCH(bool, teacher);
        QFETCH(bool, whiteboard);
        QFETCH(bool, whileUnloaded);
        const int limit = KyDocumentWidget::loadedPagesLimit;
        KyDocumentWidget area;
        area.setIsTeacher(teacher);
        area.resize(800, 600);
        area.show();
        QStackedWidget *stack = area.getStackedWidget();
        const QString address = svc.httpUrl() + (whiteboard ? QStringLiteral("/wb.html") : QStringLiteral("/drawn/paged.html"));
        const QString drawnId = QStringLiteral("drawn");
        const auto show = [&](const QString &id) {
            if (teacher)
                area.changeDoc(id);
            else
                area.onStudentOpenDoc(id, QString(), QString(), address, 5, whiteboard ? 0 : 1);
        };
        if (teacher && whiteboard)
            area.addDoc();
        else if (teacher)
            area.addDoc(drawnId, {}, 5, drawnId, address, true, false);
        else
            show(drawnId);
        QPointer<KyWebView> page = viewOf(stack->currentWidget());
        QVERIFY(page);
        const QString id = page->id();
        QWidget *host = stack->currentWidget();
        QVERIFY(WebTest::waitFor(page, QStringLiteral("window.bridgeReady"), 60000));
        const auto giveStrokes = [&] {
            area.OnPaintEvent(1, id, 1, QStringLiteral("s1"));
            area.OnPaintEvent(1, id, 1, QStringLiteral("s2"));
        };
        if (!whileUnloaded) {
            if (teacher)
                WebTest::eval(page, QStringLiteral("draw('s1'), draw('s2')"));
            else
                giveStrokes();
            QVERIFY(WebTest::waitFor(page, QStringLiteral("window.strokes.length === 2")));
        }

        for (int n = 1; n <= limit + 1; ++n) {
            const QString other = QStringLiteral("w%1").arg(n);
            if (teacher)
                area.addDoc(other, {}, 2, other, docUrl(200 + n), true, false);
            else
                area.onStudentOpenDoc(other, other, QString(), docUrl(200 + n), 2, 1);
            QVERIFY(ready(viewOf(stack->currentWidget())));
        }
        QWidget *last = stack->currentWidget();
        if (whileUnloaded) {
            // A page without a drawing went; strokes for it load it again where it
            // is, behind the page shown, and it keeps them.
            QTRY_VERIFY(page.isNull());
            giveStrokes();
            QCOMPARE(stack->currentWidget(), last);
            page = viewOf(host);
            QVERIFY(page);
        }
        QVERIFY(page);
        show(id);
        QCOMPARE(stack->currentWidget(), host);
        QCOMPARE(viewOf(stack->currentWidget()), page.data());
        QVERIFY(WebTest::waitFor(page, QStringLiteral("window.strokes.length === 2"), 60000));
        QCOMPARE(WebTest::eval(page, QStringLiteral("JSON.stringify(window.strokes)")).toString(),
                 QStringLiteral("[\"s1\",\"s2\"]"));
        QCOMPARE(liveViews(area), limit);
    }

    // Whiteboards are pages like the others: a flood of empty ones (the teacher's
    // presses of the whiteboard button, or shares of whiteboards) leaves no more
    // browsers alive than the drawn pages and the page shown. The drawn ones, more
    // than the bound, all stay with their strokes.
    void whiteboardFloodStaysBounded_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addRow("teacher's whiteboard button") << true;
        QTest::addRow("student, shares of whiteboards") << false;
    }
    void whiteboardFloodStaysBounded()
    {
        QFETCH(bool, teacher);
        const int limit = KyDocumentWidget::loadedPagesLimit;
        const int before = renderers();
        KyDocumentWidget area;
        area.setIsTeacher(teacher);
        area.resize(800, 600);
        area.show();
        QStackedWidget *stack = area.getStackedWidget();
        const QString boardUrl = svc.httpUrl() + QStringLiteral("/wb.html");
        int opened = 0;
        const auto open = [&] {
            ++opened;
            if (teacher)
                area.addDoc();
            else
                area.onStudentOpenDoc(QStringLiteral("b%1").arg(opened), QString(), QString(), boardUrl, 1, 0);
            return viewOf(stack->currentWidget());
        };
        const int drawn = limit + 1;
        QList<QPointer<KyWebView>> drawnBoards;
        for (int n = 0; n < drawn; ++n) {
            QPointer<KyWebView> board = open();
            QVERIFY(board);
            QVERIFY(WebTest::waitFor(board, QStringLiteral("window.bridgeReady"), 60000));
            if (teacher)
                WebTest::eval(board, QStringLiteral("draw('s')"));
            else
                area.OnPaintEvent(1, board->id(), 1, QStringLiteral("s"));
            QVERIFY(WebTest::waitFor(board, QStringLiteral("window.strokes.length === 1")));
            drawnBoards << board;
        }
        const int flood = 40;
        for (int n = 0; n < flood; ++n)
            QVERIFY(open());
        QCOMPARE(stack->count(), drawn + flood);
        QCOMPARE(liveViews(area), drawn + 1);
        for (const QPointer<KyWebView> &board : qAsConst(drawnBoards)) {
            QVERIFY(board);
            QCOMPARE(WebTest::eval(board, QStringLiteral("window.strokes.length")).toInt(), 1);
        }
        QVERIFY(WebTest::waitFor(viewOf(stack->currentWidget()), QStringLiteral("window.bridgeReady"), 60000));
        QTRY_VERIFY_WITH_TIMEOUT(renderers() - before <= drawn + 2, 20000);
    }

    // Shares of new documents and shares again of the documents open, in turn: the
    // browsers alive stay at the bound, whatever the churn.
    void viewsStayBoundedUnderChurn_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addRow("student, shares and shares again") << false;
        QTest::addRow("teacher, documents shown and opened again") << true;
    }
    void viewsStayBoundedUnderChurn()
    {
        QFETCH(bool, teacher);
        const int limit = KyDocumentWidget::loadedPagesLimit;
        const int documents = 10;
        KyDocumentWidget area;
        area.setIsTeacher(teacher);
        area.resize(800, 600);
        area.show();
        QStackedWidget *stack = area.getStackedWidget();
        const auto open = [&](int n) {
            const QString id = QStringLiteral("c%1").arg(n);
            if (teacher)
                area.addDoc(id, {}, 2, id, docUrl(300 + n), true, false);
            else
                area.onStudentOpenDoc(id, id, QString(), docUrl(300 + n), 2, 1);
        };
        for (int n = 1; n <= documents; ++n)
            open(n);
        QCOMPARE(liveViews(area), limit);
        for (int round = 0; round < 3; ++round) {
            for (int n = 1; n <= documents; ++n) {
                if (teacher)
                    area.changeDoc(QStringLiteral("c%1").arg(n));
                else
                    open(n);
                QVERIFY(viewOf(stack->currentWidget()));
            }
            QCOMPARE(liveViews(area), limit);
        }
        QCOMPARE(stack->count(), documents);
        if (teacher) {
            // The teacher opens the same documents again: new pages, the older ones
            // out of reach; their browsers go all the same.
            for (int n = 1; n <= documents; ++n)
                open(n);
            QCOMPARE(stack->count(), 2 * documents);
            QCOMPARE(liveViews(area), limit);
        }
        QVERIFY(ready(viewOf(stack->currentWidget())));
    }
};

KY_WEBTEST_MAIN(TestDocumentBound)
#include "tst_documentbound.moc"
