// The document area against real pages in the web engine, served by the local
// service double: the teacher's pages and their records, sharing during a lesson,
// page turns and drawing from the page, tools given to the page shown, the
// student's shared pages following page jumps and drawing, refused addresses, the
// load-error box, pages over https only from a trusted CA, and the 4:3 fitting of
// a page.
#include "../webview/webtest.h"
#include "kyserveraddress.h"
#include "kytest.h"
#include "room/document/kydocumentitemwidget.h"
#include "room/document/kydocumentadaptwidget.h"
#include "room/document/kydocumenttoolbar.h"
#include "room/document/kydocumentwidget.h"
#include "room/document/kythumbnaillist.h"
#include "servicedouble.h"
#include "uicommon/pagenatorwidget.h"
#include "uicommon/pmmessagebox.h"
#include "webview/kywebview.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QUuid>
#include <QScopeGuard>
#include <QtTest>

namespace {

QByteArray page(const char *name)
{
    QFile f(QStringLiteral(SRCDIR "/data/") + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

KyWebView *viewOf(QWidget *host)
{
    auto *adapt = qobject_cast<KyDocumentAdaptWidget *>(host);
    return adapt ? qobject_cast<KyWebView *>(adapt->getWidget()) : nullptr;
}

KyWebView *shown(KyDocumentWidget &area)
{
    return viewOf(area.getStackedWidget()->currentWidget());
}

// Answers every error box that opens with Escape (no reload) and keeps its text.
class BoxAnswerer : public QObject
{
public:
    QStringList texts;
    // Called for each box instead of closing it; returns the button text to press.
    std::function<QString(int)> onBox;
    BoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<PmMessageBox *>(QApplication::activeModalWidget())) {
                QStringList labels;
                for (QLabel *l : box->findChildren<QLabel *>())
                    if (!l->text().isEmpty())
                        labels << l->text();
                texts << labels.join(QLatin1Char('|'));
                const QString answer = onBox ? onBox(texts.size()) : QString();
                for (QPushButton *b : box->findChildren<QPushButton *>()) {
                    if (!answer.isEmpty() && b->text() == answer) {
                        b->click();
                        return;
                    }
                }
                box->reject();
            }
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

} // namespace

class TestDocumentWidget : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;
    QString pagedUrl() const { return svc.httpUrl() + QStringLiteral("/deck/paged.html"); }
    QString boardUrl() const { return svc.httpUrl() + QStringLiteral("/wb.html"); }
    static bool ready(KyWebView *view) { return WebTest::waitFor(view, QStringLiteral("window.bridgeReady"), 60000); }
    // Wires the strip to the area as the classroom window does.
    static void wire(KyDocumentWidget &area, KyThumbnailList &strip)
    {
        QObject::connect(&area, &KyDocumentWidget::addItem, &strip, &KyThumbnailList::addWidgetListItem);
        QObject::connect(&area, &KyDocumentWidget::docImageChanged, &strip, &KyThumbnailList::itemImageChanged);
        QObject::connect(&strip, &KyThumbnailList::itemClicked, &area, &KyDocumentWidget::changeDoc);
        QObject::connect(&strip, &KyThumbnailList::itemRemove, &area, &KyDocumentWidget::removeItem);
    }

private slots:
    void initTestCase();
    void pageFitsIntoStack_data();
    void pageFitsIntoStack();
    void teacherWhiteboards();
    void errorBoxReloadsOnlyALivePage();
    void pagesOverHttpsFromTrustedCaOnly_data();
    void pagesOverHttpsFromTrustedCaOnly();
    void snapshotsReachTheirOwnThumbnails();
    void teacherDocumentSharedTurnedAndDrawn();
    void closingLastPageForgetsSharedRecord();
    void studentFollowsSharedDocument();
    void tipsNeverCoverAPage_data();
    void tipsNeverCoverAPage();
    void studentRefusesAddresses_data();
    void studentRefusesAddresses();
    void smallSlotShowsPageScaled();
    void grabPanels();
};

void TestDocumentWidget::initTestCase()
{
    QVERIFY(svc.start());
    // The browser trusts the double's CA as Chromium on Linux does (an NSS database in
    // the test's home), before its first page.
    QVERIFY(svc.trustCaInBrowser());
    const QJsonObject html{{"headers", QJsonObject{{"Content-Type", "text/html; charset=utf-8"}}}, {"sticky", true}};
    QJsonObject paged = html, board = html, tips = html;
    paged.insert("body", QString::fromUtf8(page("paged.html")));
    board.insert("body", QString::fromUtf8(page("whiteboard.html")));
    tips.insert("body", QStringLiteral("<html><body style='background:#e8f5e9'>tips</body></html>"));
    QVERIFY(svc.script("GET /deck/paged.html", paged));
    QVERIFY(svc.script("GET /deck/doc/paged.html", paged));
    QVERIFY(svc.script("GET /wb.html", board));
    QVERIFY(svc.script("GET /tips/student.html", tips));
    QVERIFY(svc.script("GET /tips/teacher.html", tips));
    // The whiteboard address of the service table; the area asks for it over https.
    KyServerAddress::instance()->PPTUrl = boardUrl();
}

void TestDocumentWidget::pageFitsIntoStack_data()
{
    QTest::addColumn<QSize>("stack");
    QTest::addColumn<QRect>("page");
    QTest::addRow("wide") << QSize(1000, 600) << QRect(100, 0, 800, 600);
    QTest::addRow("tall") << QSize(400, 600) << QRect(0, 150, 400, 300);
    QTest::addRow("small") << QSize(200, 100) << QRect(33, 0, 133, 100);
}

void TestDocumentWidget::pageFitsIntoStack()
{
    QFETCH(QSize, stack);
    QFETCH(QRect, page);
    QStackedWidget parent;
    auto *host = new KyDocumentAdaptWidget;
    auto *hosted = new QWidget;
    host->setNormalWidget(hosted);
    host->setIsMax(true);
    host->setSceneSize(800, 600);
    parent.addWidget(host);
    parent.resize(stack);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QTRY_COMPARE(host->geometry(), page);
    QCOMPARE(hosted->pos(), QPoint(0, 0));
}

void TestDocumentWidget::teacherWhiteboards()
{
    BoxAnswerer boxes;
    KyDocumentWidget area;
    KyThumbnailList strip;
    wire(area, strip);
    area.setIsTeacher(true);
    area.setUserId(QStringLiteral("t-1"));
    area.resize(800, 600);
    area.show();
    QSignalSpy added(&area, &KyDocumentWidget::addItem);
    QSignalSpy shared(&area, &KyDocumentWidget::sendOpenDoc);

    area.addDoc();
    area.addDoc();
    QCOMPARE(added.count(), 2);
    const QString first = added.at(0).at(0).toString();
    const QString second = added.at(1).at(0).toString();
    QVERIFY(first != second);
    QVERIFY(!QUuid::fromString(first).isNull());
    QVERIFY(first.startsWith(QLatin1Char('{')));
    QCOMPARE(strip.thumbnails().size(), 2);
    QVERIFY(shared.isEmpty()); // outside a lesson nothing is shared

    const QVariantMap record = area.getCurrentDocData();
    QUrl expected(boardUrl());
    expected.setScheme(QStringLiteral("https"));
    QCOMPARE(record.value("url").toString(), expected.toString());
    QCOMPARE(record.value("white").toBool(), true);
    QCOMPARE(record.value("id").toString(), second);
    QCOMPARE(record.value("id_solen").toString(), QString());
    QCOMPARE(shown(area)->pptUrl(), expected.toString());

    // The https form cannot be had from the plain-text double: each page reports a
    // failed load in the error box, and closing the box leaves the page as it is.
    QTRY_VERIFY_WITH_TIMEOUT(boxes.texts.size() >= 2, 60000);
    QVERIFY(boxes.texts.first().contains(
        QStringLiteral("There is an exception in loading White board or PPT, Please reload")));
    QVERIFY(boxes.texts.first().contains(QStringLiteral("error")));

    area.openDocRpc();
    QCOMPARE(shared.count(), 1);
    QCOMPARE(shared.at(0).at(0).toMap().value("id").toString(), second);
}

void TestDocumentWidget::snapshotsReachTheirOwnThumbnails()
{
    BoxAnswerer boxes;
    KyDocumentWidget area;
    KyThumbnailList strip;
    wire(area, strip);
    area.setIsTeacher(true);
    area.resize(800, 600);
    area.show();
    strip.show();
    QSignalSpy added(&area, &KyDocumentWidget::addItem);
    area.addDoc();
    KyWebView *firstView = shown(area);
    area.addDoc();
    KyWebView *secondView = shown(area);
    QCOMPARE(strip.thumbnails().size(), 2);
    const auto colourOf = [&](int index) {
        KyThumbnailItem *thumb = strip.thumbnails().at(index);
        return thumb->grab().toImage().pixelColor(thumb->width() / 2, thumb->height() / 2);
    };
    const auto filled = [](const QColor &c) {
        QImage image(160, 90, QImage::Format_RGB32);
        image.fill(c);
        return image;
    };
    QListWidget *list = strip.findChild<QListWidget *>();
    // The hidden first page's snapshot does not land on the shown page's thumbnail...
    emit firstView->pptImageChanged(filled(Qt::red));
    emit secondView->pptImageChanged(filled(Qt::blue));
    QVERIFY(colourOf(0) != QColor(Qt::red));
    list->setCurrentRow(0); // the strip shows the first page
    strip.updateSelectedStatus(strip.thumbnails().at(0));
    QCOMPARE(colourOf(1), QColor(Qt::blue));
    // ...it reaches its own thumbnail once its page is shown.
    list->setCurrentRow(1);
    strip.updateSelectedStatus(strip.thumbnails().at(1));
    QCOMPARE(colourOf(0), QColor(Qt::red));
}

void TestDocumentWidget::errorBoxReloadsOnlyALivePage()
{
    BoxAnswerer boxes;
    KyDocumentWidget area;
    area.setIsTeacher(true);
    area.show();
    QSignalSpy added(&area, &KyDocumentWidget::addItem);
    QPointer<QWidget> host;
    boxes.onBox = [&](int count) {
        if (count == 1)
            return QStringLiteral("Reload"); // the page loads again and fails again
        // The page is closed while its second box is open.
        area.removeItem(added.at(0).at(0).toString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QStringLiteral("Reload");
    };
    area.addDoc();
    host = area.getStackedWidget()->currentWidget();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 2, 20000);
    QTRY_VERIFY(host.isNull());
    QTest::qWait(1500);
    QCOMPARE(boxes.texts.size(), 2);
}

void TestDocumentWidget::pagesOverHttpsFromTrustedCaOnly_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("trusted");
    QTest::addRow("whiteboard, CA trusted") << "whiteboard" << true;
    QTest::addRow("converted document, CA trusted") << "document" << true;
    QTest::addRow("whiteboard, CA not trusted") << "whiteboard" << false;
}

// The whiteboard and converted documents come from the HTTPS port of the double:
// they load when its CA is trusted and fail into the error box when it is not.
void TestDocumentWidget::pagesOverHttpsFromTrustedCaOnly()
{
    QFETCH(QString, page);
    QFETCH(bool, trusted);
    KyTest::ServiceDouble untrusted;
    if (!trusted)
        QVERIFY(untrusted.start({QStringLiteral("--dir"), KyTest::tempDir() + QStringLiteral("/untrusted")}));
    const KyTest::ServiceDouble &server = trusted ? svc : untrusted;
    const QString pages = QStringLiteral("https://127.0.0.1:%1").arg(server.info().value(QStringLiteral("httpsPort")).toInt());

    BoxAnswerer boxes;
    KyDocumentWidget area;
    area.setIsTeacher(true);
    area.resize(800, 640);
    area.show();
    // The page addresses of the service table on the HTTPS port, as the demo gives them:
    // the whiteboard, and converted documents beside it.
    const QString configured = KyServerAddress::instance()->PPTUrl;
    KyServerAddress::instance()->PPTUrl = pages + QStringLiteral("/js/Whiteboard.html");
    const auto restore = qScopeGuard([configured] { KyServerAddress::instance()->PPTUrl = configured; });
    if (page == QLatin1String("whiteboard")) {
        area.addDoc();
    } else {
        // Uploaded and converted by the double, opened as the library opens it.
        KyServerAddress::instance()->TransferUrl = svc.httpUrl() + QStringLiteral("/document/upload");
        const QString file = KyTest::tempDir() + QStringLiteral("/lesson.pptx");
        QVERIFY(KyTest::writeFile(file, "slides of the lesson"));
        KyDocumentItemWidget entry;
        QObject::connect(&entry, &KyDocumentItemWidget::itemClicked, &area,
                         [&area](QString url, bool isPpt, QString docId, QVariantList links, int size, QString name) {
                             area.addDoc(docId, links, size, name, url, isPpt, false);
                         });
        entry.startUpload(file);
        auto *open = entry.findChild<QPushButton *>(QStringLiteral("pushButtonOpen"));
        QTRY_VERIFY_WITH_TIMEOUT(!open->isHidden(), 10000);
        open->click();
        QVERIFY(shown(area));
        QVERIFY2(shown(area)->pptUrl().startsWith(pages + QStringLiteral("/docs/")), qPrintable(shown(area)->pptUrl()));
    }
    KyWebView *view = shown(area);
    QVERIFY(view);
    if (!trusted) {
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), 20000);
        QVERIFY(boxes.texts.first().contains(QStringLiteral("There is an exception in loading White board or PPT")));
        QVERIFY(!WebTest::eval(view, QStringLiteral("!!window.pomi")).toBool());
        return;
    }
    QVERIFY(WebTest::waitFor(view, QStringLiteral("window.pomi"), 20000));
    QCOMPARE(WebTest::eval(view, QStringLiteral("location.protocol")).toString(), QStringLiteral("https:"));
    if (page == QLatin1String("document")) {
        // The document tells its page once ready: the page bar offers its two pages.
        auto *bar = area.findChild<PagenatorWidget *>(QStringLiteral("pagenator"));
        QTRY_VERIFY(!bar->isHidden());
        QTRY_COMPARE(view->getPageCount(), 2);
    }
    QCOMPARE(boxes.texts, QStringList());
}

void TestDocumentWidget::teacherDocumentSharedTurnedAndDrawn()
{
    KyDocumentWidget area;
    KyThumbnailList strip;
    wire(area, strip);
    area.setIsTeacher(true);
    area.resize(800, 640);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.setIsClassing(true);
    QSignalSpy shared(&area, &KyDocumentWidget::sendOpenDoc);
    QSignalSpy turned(&area, &KyDocumentWidget::docPageChanged);
    QSignalSpy live(&area, QOverload<QString, QString, int>::of(&KyDocumentWidget::docActionLiveChanged));

    // A tool chosen before any page is only stored; the new page takes it.
    QMetaObject::invokeMethod(&area, "onDealToolShapeChanged", Q_ARG(int, 1), Q_ARG(int, 5), Q_ARG(QColor, QColor(Qt::blue)));
    const QVariantList links{QString(pagedUrl() + "#1"), QString(pagedUrl() + "#2")};
    area.addDoc(QStringLiteral("doc-1"), links, 5, QStringLiteral("Deck"), pagedUrl() + QStringLiteral("@@3"), true,
                false);
    // Shared through the strip before addDoc returned.
    QCOMPARE(shared.count(), 1);
    const QVariantMap record = shared.at(0).at(0).toMap();
    QCOMPARE(record.value("url").toString(), pagedUrl());
    QCOMPARE(record.value("id").toString(), QStringLiteral("doc-1"));
    QCOMPARE(record.value("id_solen").toString(), QStringLiteral("doc-1"));
    QCOMPARE(record.value("ppt").toBool(), true);
    QCOMPARE(record.value("iSize").toInt(), 5);
    QCOMPARE(record.value("jsonArry").toList(), links);
    QVERIFY(!record.contains("white"));

    KyWebView *view = shown(area);
    QCOMPARE(view->pptMode(), 3);
    QVERIFY(ready(view));
    QTRY_VERIFY(WebTest::calls(view).contains(QStringLiteral("pomiRect()")));
    QVERIFY(WebTest::calls(view).contains(QStringLiteral("pomiLineWidth(5)")));
    QVERIFY(WebTest::calls(view).contains(QStringLiteral("pomiColor(#0000ff)")));

    // A page turn of the page shown goes out with the page's values.
    WebTest::eval(view, QStringLiteral("turnTo(2, 1)"));
    QTRY_COMPARE(turned.count(), 1);
    const QVariantMap turn = turned.at(0).at(0).toMap();
    QCOMPARE(turn.value("id").toString(), QStringLiteral("doc-1"));
    QCOMPARE(turn.value("page").toInt(), 2);
    QCOMPARE(turn.value("step").toInt(), 1);
    QCOMPARE(turn.value("count").toInt(), 5);
    QCOMPARE(turn.value("mode").toInt(), 3);
    QCOMPARE(turn.value("docName").toString(), QStringLiteral("Deck"));
    auto *bar = area.findChild<PagenatorWidget *>(QStringLiteral("pagenator"));
    QVERIFY(!bar->isHidden());

    // Live drawing is forwarded in class only.
    WebTest::eval(view, QStringLiteral("draw('{\"line\":[1,2]}')"));
    QTRY_COMPARE(live.count(), 1);
    QCOMPARE(live.at(0), (QVariantList{QStringLiteral("doc-1"), QStringLiteral("{\"line\":[1,2]}"), 2}));

    // A second page is shown; a turn on the hidden first page changes the record only.
    area.addDoc(QStringLiteral("doc-2"), {}, 2, QStringLiteral("Other"), pagedUrl(), true, false);
    QCOMPARE(shared.count(), 2);
    QCOMPARE(shown(area)->pptMode(), 0);
    QVERIFY(ready(shown(area)));
    WebTest::eval(view, QStringLiteral("turnTo(4)"));
    QTRY_COMPARE(area.getCurrentDocData().value("page").toInt(), 4);
    QCOMPARE(area.getCurrentDocData().value("id").toString(), QStringLiteral("doc-1"));
    QCOMPARE(turned.count(), 1);

    // The page shown takes a new tool at once; the first page gets it when shown again.
    QMetaObject::invokeMethod(&area, "onDealToolPenChange", Q_ARG(int, 2), Q_ARG(int, 7), Q_ARG(QColor, QColor(Qt::green)));
    QTRY_VERIFY(WebTest::calls(shown(area)).contains(QStringLiteral("FluorescentPen()")));
    WebTest::takeCalls(view);
    strip.listWidget()->setCurrentRow(0);
    QCOMPARE(shown(area), view);
    QCOMPARE(shared.last().at(0).toMap().value("page").toInt(), 4);
    QTRY_VERIFY(WebTest::calls(view).contains(QStringLiteral("pomiLineWidth(7)")));

    // The page bar jumps the page shown.
    WebTest::takeCalls(view);
    emit bar->currentPageChanged(3);
    QTRY_VERIFY(WebTest::calls(view).contains(QStringLiteral("message(JUMP_ANIM:0:3)")));

    // Outside the lesson nothing goes out.
    area.setIsClassing(false);
    WebTest::eval(view, QStringLiteral("turnTo(5)"));
    WebTest::eval(view, QStringLiteral("draw('x')"));
    QTRY_COMPARE(area.getCurrentDocData().value("page").toInt(), 5);
    QTest::qWait(200);
    QCOMPARE(turned.count(), 1);
    QCOMPARE(live.count(), 1);
    strip.listWidget()->setCurrentRow(1);
    QCOMPARE(shared.count(), 3);
}

void TestDocumentWidget::closingLastPageForgetsSharedRecord()
{
    KyDocumentWidget area;
    KyThumbnailList strip;
    wire(area, strip);
    area.setIsTeacher(true);
    QSignalSpy shared(&area, &KyDocumentWidget::sendOpenDoc);
    area.openDocRpc();
    QVERIFY(shared.isEmpty()); // nothing opened yet

    area.addDoc(QStringLiteral("a"), {}, 1, QStringLiteral("A"), pagedUrl(), true, false);
    area.addDoc(QStringLiteral("b"), {}, 1, QStringLiteral("B"), pagedUrl(), true, false);
    QPointer<QWidget> hostB = area.getStackedWidget()->currentWidget();
    // Closing the page shown hands over to the neighbour, whose record is shared next.
    QMetaObject::invokeMethod(&strip, "onItemRemove", Q_ARG(int, 1));
    QTRY_VERIFY(hostB.isNull());
    area.openDocRpc();
    QCOMPARE(shared.last().at(0).toMap().value("id").toString(), QStringLiteral("a"));

    // With the last page closed there is nothing left to share with a newcomer.
    const int before = shared.count();
    QMetaObject::invokeMethod(&strip, "onItemRemove", Q_ARG(int, 0));
    area.openDocRpc();
    QCOMPARE(shared.count(), before);
}

void TestDocumentWidget::studentFollowsSharedDocument()
{
    KyDocumentWidget area;
    area.setIsTeacher(false);
    area.setUserId(QStringLiteral("s-1"));
    area.setTipsUrl(svc.httpUrl() + QStringLiteral("/tips/"));
    area.resize(800, 600);
    area.show();
    area.addTips();
    KyWebView *tips = shown(area);
    QCOMPARE(tips->pptUrl(), svc.httpUrl() + QStringLiteral("/tips/student.html"));
    QSignalSpy added(&area, &KyDocumentWidget::addItem);

    // A jump that arrives before the page has loaded is made once it has.
    area.onStudentOpenDoc(QStringLiteral("d1"), QStringLiteral("Deck"), QString(), pagedUrl(), 5, 1);
    KyWebView *view = shown(area);
    QVERIFY(view != tips);
    QCOMPARE(view->pptMode(), 1);
    QCOMPARE(view->pptUrl(), pagedUrl());
    area.OnPaintEvent(2, QStringLiteral("d1"), 4, QString());
    QVERIFY(ready(view));
    QTRY_VERIFY_WITH_TIMEOUT(WebTest::calls(view).contains(QStringLiteral("message(JUMP_ANIM:0:4)")), 10000);
    // The student's pen, applied once the page is ready.
    QVERIFY(WebTest::calls(view).contains(QStringLiteral("pomiColor(#37d9f0)")));

    area.OnPaintEvent(1, QStringLiteral("d1"), 0, QStringLiteral("{\"p\":\"it's\"}"));
    area.OnPaintEvent(7, QStringLiteral("d1"), 2, QStringLiteral("ignored"));
    area.OnPaintEvent(1, QStringLiteral("unknown"), 0, QStringLiteral("lost"));
    QTRY_VERIFY(WebTest::calls(view).contains(QStringLiteral("pomiActionLive({\"p\":\"it's\"})")));
    QCOMPARE(WebTest::calls(view).filter(QStringLiteral("pomiActionLive")).size(), 1);

    // The same document again is only shown, not loaded again.
    WebTest::eval(view, QStringLiteral("window.marker = 7"));
    area.onStudentOpenDoc(QStringLiteral("board"), QString(), QString(), boardUrl(), 1, 0);
    KyWebView *board = shown(area);
    QVERIFY(board->isWhite());
    QVERIFY(ready(board));
    QTRY_VERIFY(WebTest::calls(board).contains(QStringLiteral("pomiCanvasInit(s1)")));
    area.onStudentOpenDoc(QStringLiteral("d1"), QString(), QString(), pagedUrl(), 5, 1);
    QCOMPARE(shown(area), view);
    QCOMPARE(WebTest::eval(view, QStringLiteral("window.marker")).toInt(), 7);
    QVERIFY(added.isEmpty());
    QVERIFY(area.getCurrentDocData().isEmpty());

    // A word document's address marks the page as such.
    area.onStudentOpenDoc(QStringLiteral("w"), QString(), QString(),
                          svc.httpUrl() + QStringLiteral("/deck/doc/paged.html"), 3, 2);
    QCOMPARE(area.getStackedWidget()->count(), 4);

    // The lesson ends: the shared pages go, the tips page stays.
    area.clearView();
    QCOMPARE(area.getStackedWidget()->count(), 1);
    QCOMPARE(shown(area), tips);
}

void TestDocumentWidget::tipsNeverCoverAPage_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QString>("opened");
    QTest::addRow("nothing opened") << false << "";
    QTest::addRow("teacher's document") << true << "document";
    QTest::addRow("teacher's whiteboard") << true << "whiteboard";
    QTest::addRow("student's shared document") << false << "document";
}

// The tips page is made a moment after the window first paints: a page opened
// before it stays in front, and the tips come forward once the pages are gone.
void TestDocumentWidget::tipsNeverCoverAPage()
{
    QFETCH(bool, teacher);
    QFETCH(QString, opened);
    BoxAnswerer boxes; // the whiteboard's https form fails to load from the plain-text double
    KyDocumentWidget area;
    KyThumbnailList strip;
    wire(area, strip);
    area.setIsTeacher(teacher);
    area.setTipsUrl(svc.httpUrl() + QStringLiteral("/tips/"));
    area.resize(800, 600);
    area.show();
    if (opened == QLatin1String("whiteboard"))
        area.addDoc();
    else if (opened == QLatin1String("document") && teacher)
        area.addDoc(QStringLiteral("doc-1"), {}, 5, QStringLiteral("Deck"), pagedUrl(), true, false);
    else if (opened == QLatin1String("document"))
        area.onStudentOpenDoc(QStringLiteral("d1"), QStringLiteral("Deck"), QString(), pagedUrl(), 5, 1);
    KyWebView *page = shown(area);
    area.addTips();
    KyWebView *view = shown(area);
    QVERIFY(view);
    if (opened.isEmpty()) {
        QVERIFY(view->pptUrl().endsWith(QStringLiteral("/tips/student.html")));
        return;
    }
    QCOMPARE(view, page);
    QVERIFY(!view->pptUrl().contains(QStringLiteral("/tips/")));
    if (teacher)
        QMetaObject::invokeMethod(&strip, "onItemRemove", Q_ARG(int, 0));
    else
        area.clearView();
    QVERIFY(shown(area)->pptUrl().endsWith(teacher ? QStringLiteral("/tips/teacher.html")
                                                   : QStringLiteral("/tips/student.html")));
}

void TestDocumentWidget::studentRefusesAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addRow("script") << "javascript:document.title='x'";
    QTest::addRow("local file") << "file:///etc/passwd";
    QTest::addRow("data") << "data:text/html,<script>pomi.pptChanged('x')</script>";
    QTest::addRow("not an address") << "http://[::1";
    QTest::addRow("no host") << "http:relative.html";
}

void TestDocumentWidget::studentRefusesAddresses()
{
    QFETCH(QString, address);
    KyDocumentWidget area;
    area.onStudentOpenDoc(QStringLiteral("x"), QStringLiteral("X"), QString(), address, 1, 1);
    QCOMPARE(area.getStackedWidget()->count(), 0);
    area.OnPaintEvent(2, QStringLiteral("x"), 2, QString()); // nothing to jump
}

// With the video enlarged the pages go into the small video slot: the page shown
// there is laid out as at the scene size and scaled to fit, without scroll bars, and
// its thumbnail gets only pictures of the page at its own size.
void TestDocumentWidget::smallSlotShowsPageScaled()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new KyDocumentWidget;
    layout->addWidget(area);
    area->setIsTeacher(true);
    window.resize(1000, 750);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy snapshots(area, &KyDocumentWidget::docImageChanged);
    area->addDoc(QStringLiteral("s1"), {}, 5, QStringLiteral("Deck"), pagedUrl(), true, false);
    KyWebView *view = shown(*area);
    QVERIFY(ready(view));
    QTRY_VERIFY(!snapshots.isEmpty());
    QStackedWidget *stack = area->getStackedWidget();
    // The page in the largest 4:3 box of the stack.
    QTRY_COMPARE(view->height(), stack->height());
    const QSize ownSize = view->size();

    // The swap of the classroom window, in one go: the stack into the small slot, and
    // compact.
    QWidget slot;
    auto *slotLayout = new QVBoxLayout(&slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slot.resize(240, 180);
    slot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slot));
    slotLayout->addWidget(stack);
    area->setViewMinimal(true);
    QTRY_COMPARE(view->size(), QSize(240, 180));
    QTRY_COMPARE(WebTest::eval(view, QStringLiteral("window.innerWidth")).toInt(), 800);
    QCOMPARE(WebTest::eval(view, QStringLiteral("window.innerHeight")).toInt(), 600);
    QVERIFY(WebTest::eval(view, QStringLiteral("document.documentElement.scrollWidth <= window.innerWidth"
                                               " && document.documentElement.scrollHeight <= window.innerHeight"))
                .toBool());
    QVERIFY(WebTest::calls(view).contains(QStringLiteral("pomiMinimal(1)")));
    // A page turn in the slot.
    WebTest::eval(view, QStringLiteral("turnTo(2)"));
    QTRY_COMPARE(area->getCurrentDocData().value("page").toInt(), 2);
    QTRY_COMPARE(WebTest::eval(view, QStringLiteral("document.getElementById('n').textContent")).toString(),
                 QStringLiteral("2"));
    const QImage small = slot.grab().toImage();
    const QString name = QStringLiteral("document-small-slot.png");
    QVERIFY(small.save(QDir(qEnvironmentVariable("KY_TEST_TMP", QDir::tempPath())).filePath(name)));
    if (qEnvironmentVariableIsSet("KY_GRAB_DIR"))
        small.save(QDir(qEnvironmentVariable("KY_GRAB_DIR")).filePath(name));
    // The page's own background fills the slot: no scroll bar along its edges.
    QCOMPARE(small.pixelColor(small.width() - 3, small.height() / 2), QColor(QStringLiteral("#fdf6e3")));
    QCOMPARE(small.pixelColor(small.width() / 2, small.height() - 3), QColor(QStringLiteral("#fdf6e3")));

    // Back in the area: its own size again, and a picture of that for the thumbnail.
    const int taken = snapshots.count();
    area->addWidget(stack);
    area->setViewMinimal(false);
    QTRY_VERIFY(view->width() > ownSize.width() / 2);
    QTRY_COMPARE(view->height(), stack->height());
    QTRY_VERIFY(snapshots.count() > taken);
    QTRY_COMPARE(snapshots.last().at(0).value<QImage>().size(), view->size());
    QCOMPARE(WebTest::eval(view, QStringLiteral("window.innerWidth")).toInt(), view->width());
    for (const QList<QVariant> &snapshot : qAsConst(snapshots))
        QVERIFY(snapshot.at(0).value<QImage>().width() > ownSize.width() / 2);
}

void TestDocumentWidget::grabPanels()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *strip = new KyThumbnailList;
    strip->setFixedWidth(236);
    auto *area = new KyDocumentWidget;
    auto *bar = new KyDocumentToolBar(false, true);
    layout->addWidget(strip);
    layout->addWidget(area, 1);
    layout->addWidget(bar);
    wire(*area, *strip);
    connect(bar, &KyDocumentToolBar::penChanged, area, [area](int t, int w, QColor c) {
        QMetaObject::invokeMethod(area, "onDealToolPenChange", Q_ARG(int, t), Q_ARG(int, w), Q_ARG(QColor, c));
    });
    area->setIsTeacher(true);
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    area->addDoc(QStringLiteral("g1"), {}, 5, QStringLiteral("One"), pagedUrl(), true, false);
    QVERIFY(ready(shown(*area)));
    area->addDoc(QStringLiteral("g2"), {}, 5, QStringLiteral("Two"), pagedUrl(), true, false);
    KyWebView *view = shown(*area);
    QVERIFY(ready(view));
    WebTest::eval(view, QStringLiteral("turnTo(3)"));
    QTRY_VERIFY(!area->findChild<PagenatorWidget *>(QStringLiteral("pagenator"))->isHidden());
    QTest::qWait(1500);
    const QImage shot = window.grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QDir(qEnvironmentVariable("KY_TEST_TMP", QDir::tempPath())).filePath("document-panels.png")));
    if (qEnvironmentVariableIsSet("KY_GRAB_DIR"))
        shot.save(QDir(qEnvironmentVariable("KY_GRAB_DIR")).filePath("document-panels.png"));
    // The page is drawn in the middle of the area, the snapshot in the current thumbnail.
    QCOMPARE(shot.pixelColor(236 + area->width() / 2, 300), QColor(QStringLiteral("#fdf6e3")));
    QTRY_VERIFY(!strip->thumbnails().last()->picture().isNull());
}

KY_WEBTEST_MAIN(TestDocumentWidget)
#include "tst_documentwidget.moc"
