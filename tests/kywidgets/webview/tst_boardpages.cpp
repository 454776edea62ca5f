// The service double's whiteboard page in two real web views, a teacher's and a
// student's, wired to each other as the room relays live drawing: every tool of the
// tool bar draws on the teacher's page when the mouse is used with it, the drawing
// shows, and the same drawing appears on the student's page; wipe, undo and clear
// reach both sides. Drawing data the page cannot read, or more than it keeps, leave
// the drawing working.
#include "mousedrag.h"
#include "servicedouble.h"
#include "webtest.h"
#include "webview/kywebview.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

using Tool = std::function<void(KyWebView *)>;

// The items the page holds on its first page, as JSON.
QJsonArray items(KyWebView *view)
{
    const QString text = WebTest::eval(view, QStringLiteral("JSON.stringify((window.board && board.items[1]) || [])")).toString();
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// A number the page's script gives (-1 when it gives none).
qint64 number(KyWebView *view, const QString &script)
{
    bool ok = false;
    const qint64 n = WebTest::eval(view, script, 60000).toLongLong(&ok);
    return ok ? n : -1;
}

// Live drawing data adding one pen item to a page.
QByteArray addTo(int page, const QByteArray &item)
{
    return R"({"op":"add","page":)" + QByteArray::number(page) + R"(,"item":)" + item + '}';
}

// A pen item of the other side whose points take about the given number of bytes.
QByteArray penItem(const QByteArray &id, int bytes)
{
    QByteArray points;
    points.reserve(bytes + 32);
    while (points.size() < bytes)
        points += points.isEmpty() ? "[0.1234,0.5678]" : ",[0.1234,0.5678]";
    return R"({"id":")" + id + R"(","user":"20001","tool":"pen","color":"#000000","width":3,"points":[)" + points + "]}";
}

// Pixels of the view's picture within a few pixels of a point that are not the
// page's white.
int inkNear(KyWebView *view, const QPoint &at)
{
    const QImage image = view->grab().toImage();
    int ink = 0;
    for (int y = at.y() - 4; y <= at.y() + 4; ++y)
        for (int x = at.x() - 4; x <= at.x() + 4; ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 235)
                ++ink;
    return ink;
}

bool dragged(KyWebView *view, const QVector<QPoint> &points)
{
    bool done = false;
    KyTest::drag(view, points, [&done] { done = true; });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QTest::qWait(10);
    return done;
}

} // namespace

Q_DECLARE_METATYPE(Tool)

class TestBoardPages : public QObject
{
    Q_OBJECT

private:
    KyTest::ServiceDouble svc;
    QWidget window;
    KyWebView *teacher = nullptr;
    KyWebView *student = nullptr;

    QString boardUrl() const
    {
        return QStringLiteral("https://127.0.0.1:%1/js/Whiteboard.html")
            .arg(svc.info().value(QStringLiteral("httpsPort")).toInt());
    }
    KyWebView *makeView(const QString &userId, bool isTeacher)
    {
        auto *view = new KyWebView(&window);
        view->setTrustedOrigins({QUrl(boardUrl())}, true);
        view->setUserId(userId);
        view->setIsTeacher(isTeacher);
        view->setIsWhite(true);
        view->setID(QStringLiteral("board-1"));
        view->setFixedSize(480, 360);
        window.layout()->addWidget(view);
        return view;
    }
    static bool ready(KyWebView *view)
    {
        return WebTest::waitFor(view, QStringLiteral("window.pomi && window.board && board.canvas && board.user"), 30000);
    }

private slots:
    void initTestCase();
    void toolsDrawOnBothSides_data();
    void toolsDrawOnBothSides();
    void wipeUndoAndClearReachBothSides();
    void unreadableItemIsSkipped_data();
    void unreadableItemIsSkipped();
    void keptDrawingIsBounded();
};

void TestBoardPages::initTestCase()
{
    QVERIFY(svc.start());
    QVERIFY(svc.trustCaInBrowser());
    window.setLayout(new QHBoxLayout);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    teacher = makeView(QStringLiteral("10001"), true);
    student = makeView(QStringLiteral("20001"), false);
    // What the room does with live drawing: each side's goes to the other's page.
    connect(teacher, &KyWebView::penActionLiveChanged, student,
            [this](const QString &, const QString &data, int) { student->setPptLiveAction(data); });
    connect(student, &KyWebView::penActionLiveChanged, teacher,
            [this](const QString &, const QString &data, int) { teacher->setPptLiveAction(data); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    teacher->setPptInfo(boardUrl());
    student->setPptInfo(boardUrl());
    QVERIFY2(ready(teacher), "the teacher's whiteboard did not load");
    QVERIFY2(ready(student), "the student's whiteboard did not load");
}

void TestBoardPages::toolsDrawOnBothSides_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("text");
    QTest::addRow("pen") << Tool([](KyWebView *v) { v->setPenInfo(1, 4, QColor(200, 0, 0)); }) << "pen" << "#c80000"
                         << QString();
    QTest::addRow("highlighter") << Tool([](KyWebView *v) { v->setPenInfo(2, 6, QColor(0, 90, 200)); }) << "highlighter"
                                 << "#005ac8" << QString();
    QTest::addRow("line") << Tool([](KyWebView *v) { v->setShape(0, 3, QColor(0, 120, 0)); }) << "line" << "#007800"
                          << QString();
    QTest::addRow("rectangle") << Tool([](KyWebView *v) { v->setShape(1, 3, QColor(90, 0, 160)); }) << "rect" << "#5a00a0"
                               << QString();
    QTest::addRow("ellipse") << Tool([](KyWebView *v) { v->setShape(2, 3, QColor(0, 0, 0)); }) << "circle" << "#000000"
                             << QString();
    QTest::addRow("text") << Tool([](KyWebView *v) {
        QFont font(QStringLiteral("DejaVu Sans"), 18);
        font.setBold(true);
        v->setTextFont(font, QColor(0, 0, 160));
    }) << "text" << "#0000a0" << QStringLiteral("Hello \"class\"");
}

// The tool is chosen the way the tool bar does, then the teacher draws from (60,60)
// to (300,200) (or clicks at (60,60) and types, for text).
void TestBoardPages::toolsDrawOnBothSides()
{
    QFETCH(Tool, tool);
    QFETCH(QString, kind);
    QFETCH(QString, colour);
    QFETCH(QString, text);
    teacher->penDeleteMode();
    QTRY_VERIFY(items(teacher).isEmpty() && items(student).isEmpty());
    QSignalSpy live(teacher, &KyWebView::penActionLiveChanged);
    tool(teacher);
    QTRY_VERIFY(WebTest::eval(teacher, QStringLiteral("board.tool")).toString() == kind);

    const QPoint from(60, 60), to(300, 200);
    if (kind == QLatin1String("text")) {
        QVERIFY(dragged(teacher, {from}));
        QVERIFY(WebTest::waitFor(teacher, QStringLiteral("document.activeElement && document.activeElement.id == 'board-text'")));
        QTest::keyClicks(teacher->focusProxy(), text);
        QTest::keyClick(teacher->focusProxy(), Qt::Key_Return);
    } else {
        QVERIFY(dragged(teacher, {from, QPoint(120, 100), QPoint(200, 150), to}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(items(teacher).size(), 1, 10000);
    const QJsonObject item = items(teacher).at(0).toObject();
    QCOMPARE(item.value(QStringLiteral("tool")).toString(), kind);
    QCOMPARE(item.value(QStringLiteral("color")).toString(), colour);
    QCOMPARE(item.value(QStringLiteral("user")).toString(), QStringLiteral("10001"));
    if (!text.isEmpty())
        QCOMPARE(item.value(QStringLiteral("text")).toString(), text);
    // One live change went out with the page it belongs to; the student's page holds
    // the same drawing.
    QCOMPARE(live.count(), 1);
    QCOMPARE(live.at(0).at(0).toString(), QStringLiteral("board-1"));
    QTRY_COMPARE_WITH_TIMEOUT(items(student), items(teacher), 10000);

    // The drawing shows on both pages where it was drawn: at the start of a stroke
    // or shape, at the first letters of a text.
    const QPoint mark = kind == QLatin1String("text") ? from + QPoint(6, 10) : from;
    QTRY_VERIFY_WITH_TIMEOUT(inkNear(teacher, mark) > 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(inkNear(student, mark) > 3, 10000);
    teacher->setNormalMode();
}

void TestBoardPages::wipeUndoAndClearReachBothSides()
{
    teacher->penDeleteMode();
    QTRY_VERIFY(items(teacher).isEmpty() && items(student).isEmpty());
    teacher->setPenInfo(1, 5, QColor(Qt::red));
    QTRY_VERIFY(WebTest::eval(teacher, QStringLiteral("board.tool")).toString() == QLatin1String("pen"));
    QVERIFY(dragged(teacher, {QPoint(40, 40), QPoint(100, 40), QPoint(160, 40)}));
    QVERIFY(dragged(teacher, {QPoint(40, 150), QPoint(100, 150), QPoint(160, 150)}));
    QVERIFY(dragged(teacher, {QPoint(40, 260), QPoint(100, 260), QPoint(160, 260)}));
    // The student draws too, with a tool the teacher granted.
    student->setIsCanPen(true);
    student->setPenInfo(1, 5, QColor(Qt::blue));
    QTRY_VERIFY(WebTest::eval(student, QStringLiteral("board.tool")).toString() == QLatin1String("pen"));
    QVERIFY(dragged(student, {QPoint(300, 40), QPoint(360, 40)}));
    QTRY_COMPARE_WITH_TIMEOUT(items(teacher).size(), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(items(student), items(teacher), 10000);

    // Wipe takes the stroke clicked on, on both sides.
    teacher->setPenWipeMode();
    QTRY_VERIFY(WebTest::eval(teacher, QStringLiteral("board.tool")).toString() == QLatin1String("wipe"));
    QVERIFY(dragged(teacher, {QPoint(100, 150)}));
    QTRY_COMPARE_WITH_TIMEOUT(items(teacher).size(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(items(student), items(teacher), 10000);
    QVERIFY(inkNear(teacher, QPoint(100, 150)) == 0);

    // Undo takes the teacher's own last stroke only.
    teacher->setPenRevoke();
    QTRY_COMPARE_WITH_TIMEOUT(items(teacher).size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(items(student), items(teacher), 10000);
    QStringList left;
    for (const QJsonValue &v : items(teacher))
        left << v.toObject().value(QStringLiteral("user")).toString();
    QCOMPARE(left, (QStringList{QStringLiteral("10001"), QStringLiteral("20001")}));

    // A student's clear takes only the student's drawing; the teacher's takes all.
    student->penDeleteMode();
    QTRY_COMPARE_WITH_TIMEOUT(items(teacher).size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(items(student), items(teacher), 10000);
    teacher->penDeleteMode();
    QTRY_VERIFY_WITH_TIMEOUT(items(teacher).isEmpty() && items(student).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(inkNear(student, QPoint(100, 40)) == 0, 10000);
    student->setIsCanPen(false);
}

void TestBoardPages::unreadableItemIsSkipped_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addRow("points a text") << QByteArray(R"({"id":"bad-1","user":"20001","tool":"pen","points":"0.1,0.1"})");
    QTest::addRow("points an object") << QByteArray(R"({"id":"bad-2","user":"20001","tool":"line","points":{"0":[0.1,0.1]}})");
    QTest::addRow("a point null") << QByteArray(R"({"id":"bad-3","user":"20001","tool":"pen","points":[null,[0.2,0.2]]})");
}

// An item that cannot be drawn, relayed from the other side, is skipped by both
// pages: the teacher's next stroke still shows and reaches the student, and a page's
// whole drawing holding that item brings the rest.
void TestBoardPages::unreadableItemIsSkipped()
{
    QFETCH(QByteArray, item);
    teacher->penDeleteMode();
    QTRY_VERIFY(items(teacher).isEmpty() && items(student).isEmpty());
    teacher->setPptLiveAction(QString::fromUtf8(addTo(1, item)));
    student->setPptLiveAction(QString::fromUtf8(addTo(1, item)));

    QSignalSpy live(teacher, &KyWebView::penActionLiveChanged);
    teacher->setPenInfo(1, 5, QColor(Qt::red));
    QTRY_VERIFY(WebTest::eval(teacher, QStringLiteral("board.tool")).toString() == QLatin1String("pen"));
    QVERIFY(dragged(teacher, {QPoint(60, 200), QPoint(120, 200), QPoint(180, 200)}));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(), 1, 10000);
    QCOMPARE(items(teacher).size(), 1);
    QCOMPARE(items(teacher).at(0).toObject().value(QStringLiteral("user")).toString(), QStringLiteral("10001"));
    QTRY_COMPARE_WITH_TIMEOUT(items(student), items(teacher), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(inkNear(teacher, QPoint(120, 200)) > 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(inkNear(student, QPoint(120, 200)) > 3, 10000);

    const QByteArray good = QJsonDocument(items(teacher).at(0).toObject()).toJson(QJsonDocument::Compact);
    student->setPptAction(QString::fromUtf8(R"({"page":1,"items":[)" + item + ',' + good + "]}"));
    QCOMPARE(items(student), items(teacher));
    QTRY_VERIFY_WITH_TIMEOUT(inkNear(student, QPoint(120, 200)) > 3, 10000);
    teacher->setNormalMode();
}

// Drawing sent to many pages: the page keeps no more pages and no more item data
// than its bounds, and a cleared page makes room again.
void TestBoardPages::keptDrawingIsBounded()
{
    teacher->penDeleteMode();
    QTRY_VERIFY(items(teacher).isEmpty() && items(student).isEmpty());
    const qint64 maxPages = number(student, QStringLiteral("board.limits.pages"));
    const qint64 maxBytes = number(student, QStringLiteral("board.limits.bytes"));
    QVERIFY(maxPages > 0 && maxBytes > 0);
    const QString keptPages = QStringLiteral("Object.keys(board.items).length");
    const QString keptBytes = QStringLiteral(
        "Object.keys(board.items).reduce(function (n, p) {"
        "  return n + board.items[p].reduce(function (m, it) { return m + JSON.stringify(it).length; }, 0); }, 0)");

    // Items of 0.9 MB, each to a page of its own, beyond the data the page keeps.
    const int big = 900 * 1000;
    const int bigPages = int(maxBytes / big) + 6;
    for (int i = 0; i < bigPages; ++i)
        student->setPptLiveAction(QString::fromUtf8(addTo(1000 + i, penItem("big-" + QByteArray::number(i), big))));
    const qint64 bytes = number(student, keptBytes);
    QVERIFY2(bytes > maxBytes - 2 * big && bytes <= maxBytes, qPrintable(QString::number(bytes)));

    // Cleared pages make room: a big item is kept again.
    for (int i = 0; i < bigPages; ++i)
        student->setPptLiveAction(QStringLiteral(R"({"op":"clear","page":%1,"user":""})").arg(1000 + i));
    QCOMPARE(number(student, keptPages), 0);
    student->setPptLiveAction(QString::fromUtf8(addTo(1000, penItem("again", big))));
    QCOMPARE(number(student, QStringLiteral("board.items[1000].length")), 1);

    // Small items to more pages than the page keeps.
    for (int i = 0; i < maxPages + 10; ++i)
        student->setPptLiveAction(QString::fromUtf8(addTo(5000 + i, penItem("small-" + QByteArray::number(i), 20))));
    QCOMPARE(number(student, keptPages), maxPages);
    for (int i = 0; i < maxPages + 10; ++i)
        student->setPptLiveAction(QStringLiteral(R"({"op":"clear","page":%1,"user":""})").arg(5000 + i));
    student->setPptLiveAction(QStringLiteral(R"({"op":"clear","page":1000,"user":""})"));
    QCOMPARE(number(student, keptPages), 0);

    // The page shown still takes the teacher's drawing.
    teacher->setPenInfo(1, 5, QColor(Qt::red));
    QTRY_VERIFY(WebTest::eval(teacher, QStringLiteral("board.tool")).toString() == QLatin1String("pen"));
    QVERIFY(dragged(teacher, {QPoint(60, 100), QPoint(120, 100), QPoint(180, 100)}));
    QTRY_COMPARE_WITH_TIMEOUT(items(teacher).size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(items(student), items(teacher), 10000);
    teacher->setNormalMode();
}

KY_WEBTEST_MAIN(TestBoardPages)
#include "tst_boardpages.moc"
