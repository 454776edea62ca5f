/*
 * Exercises the binary save format of an ink scene by writing scenes to a byte array, reading them
 * back into a second scene and comparing stacking order, geometry and stream status. The shared
 * helpers serialise, deserialise and list item ids from the top down, while one builder supplies a
 * scene holding each saved kind. Some tests assemble or alter the bytes by hand to see how the
 * reader ends on short, damaged or oversized input. In those cases the items read before the
 * failure are expected to remain in the target. Scene rectangles matter throughout, because the
 * reader scales geometry by the ratio of target to source size.
 */
#include "room/screenshot/core/ink_graphics_line_item.h"
#include "room/screenshot/core/ink_graphics_pen_item.h"
#include "room/screenshot/core/ink_graphics_pixmap_item.h"
#include "room/screenshot/core/ink_graphics_scene.h"
#include "room/screenshot/core/ink_graphics_shape_item.h"
#include "room/screenshot/core/ink_graphics_text_item.h"
#include "room/screenshot/core/ink_stream_guard.h"

#include <QDataStream>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

// Returns the complete stream, starting with the four-byte item count. No stream version is set
// here, in read() or in the streams the tests build by hand, so a version introduced in one place
// must be introduced in all of them for the bytes to agree.
QByteArray write(const ink_graphics_scene &scene)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << scene;
    return bytes;
}

// Adds to whatever the scene already holds and hands back the stream status, the only sign that
// loading stopped early. Callers check the items separately, since a failed status can still come
// with items loaded.
QDataStream::Status read(ink_graphics_scene &scene, const QByteArray &bytes)
{
    QDataStream in(bytes);
    in >> scene;
    return in.status();
}

// Lists ids topmost first, which is also the order in which records are written. An item without
// an id contributes an empty string, so it still takes up a place in the list.
QStringList ids(const ink_graphics_scene &scene)
{
    QStringList out;
    const QList<QGraphicsItem *> all = scene.items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all)
        out << ink_graphics_scene::itemId(item);
    return out;
}

// A scene of 400 x 300 with one item of every saved kind plus an arrow, added in
// this order: line, rect, ellipse, pen, text, picture (topmost).
void fill(ink_graphics_scene &scene, const QString &picturePath)
{
    // The size has to be set before writing because it is stored in the records and is the base
    // for scaling on load. The items need no delete: the scene destroys what it holds.
    scene.setSceneRect(0, 0, 400, 300);
    auto *line = new ink_graphics_line_item;
    line->setId(QStringLiteral("line"));
    line->setLine(0, 0, 40, 30);
    line->setPen(QPen(Qt::red, 2));
    scene.addCustomItem(line);
    line->setPos(10, 20);
    auto *rect = new ink_graphics_rect_item;
    rect->setId(QStringLiteral("rect"));
    rect->setboundingRect(QRectF(0, 0, 60, 40));
    rect->setPen(QPen(Qt::green, 3));
    scene.addCustomItem(rect);
    rect->setPos(100, 50);
    auto *ellipse = new ink_graphics_ellipse_item;
    ellipse->setId(QStringLiteral("ellipse"));
    ellipse->setboundingRect(QRectF(0, 0, 20, 30));
    scene.addCustomItem(ellipse);
    ellipse->setPos(200, 100);
    // The arrow gets no id and is not saved, so a filled scene holds seven items but yields six
    // records.
    auto *arrow = new ink_graphics_arrow_item;
    scene.addCustomItem(arrow);
    arrow->setLine(QPointF(0, 0), QPointF(50, 50));
    auto *pen = new ink_graphics_pen_item;
    pen->setId(QStringLiteral("pen"));
    // The start point counts as one path element and the cubic as three, which gives the four
    // elements checked after loading.
    QPainterPath path(QPointF(1, 2));
    path.cubicTo(QPointF(3, 4), QPointF(5, 6), QPointF(7, 8));
    pen->setPath(path);
    pen->setPen(QPen(Qt::blue, 4));
    scene.addCustomItem(pen);
    pen->setPos(5, 5);
    auto *text = new ink_graphics_text_item;
    text->setId(QStringLiteral("text"));
    text->setPlainText(QStringLiteral("hello"));
    text->setDefaultTextColor(QColor(QStringLiteral("#CD3131")));
    scene.addCustomItem(text);
    text->setPos(40, 60);
    // No position is set for the picture. With a 100 x 50 image in a 400 x 300 scene it ends up at
    // ((400 - 100) / 2, (300 - 50) / 2) = (150, 125).
    auto *picture = new ink_graphics_pixmap_item(400, 300);
    picture->setFile(picturePath);
    picture->setId(QStringLiteral("picture"));
    picture->setUrl(QStringLiteral("http://127.0.0.1/pic"));
    scene.addCustomItem(picture);
}

} // namespace

// Qt Test runs the private slots in declaration order, after initTestCase(). A slot ending in
// _data supplies the rows for the slot of the same name without that suffix, so the two names must
// change together.
class TestInkStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout();
    void emptyScene();
    void roundTripAtTwiceTheSize();
    void readIntoFilledScene();
    void droppedRecords();
    void truncatedStreams();
    void unknownTagStops();
    void countIsNotTrusted();
    void corruptedStreams();
    void oversizedRecordsRefused_data();
    void oversizedRecordsRefused();
    void itemCountBounded_data();
    void itemCountBounded();

private:
    // Holds the image and the folder used by the picture tests, and deletes them from disk when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    // Path of the test image, empty until initTestCase() has run; fill() needs it to point to a
    // loadable file.
    QString m_picture;
};

// Puts a real image on disk, since a picture record whose file is missing is dropped on reading. A
// failed check here keeps the other tests from running.
void TestInkStream::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = m_dir.filePath(QStringLiteral("picture.png"));
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(m_picture));
}

// Pins the format byte by byte, so a change that writer and reader make together, which a round
// trip would miss, still fails here.
void TestInkStream::layout()
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    auto *rect = new ink_graphics_rect_item;
    rect->setId(QStringLiteral("r"));
    rect->setboundingRect(QRectF(0, 0, 30, 40));
    rect->setPen(QPen(Qt::red, 2));
    scene.addCustomItem(rect);
    rect->setPos(10, 20);
    auto *arrow = new ink_graphics_arrow_item;
    scene.addCustomItem(arrow);
    auto *text = new ink_graphics_text_item;
    text->setId(QStringLiteral("t"));
    text->setPlainText(QStringLiteral("abc"));
    scene.addCustomItem(text);
    text->setPos(5, 6);
    // Three items are in the scene, but the arrow is left out of the count.
    QCOMPARE(scene.getSaveItemsNums(), 2);

    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        out << qint32(2);
        // The text was added last, so it is topmost and its record comes first. Text stores the
        // scene rectangle right after the tag, whereas the rect record below ends with it. Font,
        // colour and z value are taken from the item because the test leaves them at their
        // defaults.
        out << qint32(65538) << QRectF(0, 0, 400, 300) << QStringLiteral("t") << QPointF(5, 6) << text->font()
            << text->defaultTextColor() << text->zValue() << QStringLiteral("abc");
        out << qint32(65548) << QStringLiteral("r") << QPointF(10, 20) << QRectF(0, 0, 30, 40) << QPen(Qt::red, 2)
            << QRectF(0, 0, 400, 300);
    }
    const QByteArray bytes = write(scene);
    // Comparing as hex makes a mismatch readable in the test log.
    QCOMPARE(bytes.toHex(), expected.toHex());
    // Big-endian: the count opens the stream as 00 00 00 02, the first tag is 0x00010002.
    QCOMPARE(bytes.left(8).toHex(), QByteArray("0000000200010002"));
}

void TestInkStream::emptyScene()
{
    ink_graphics_scene scene;
    QCOMPARE(write(scene), QByteArray::fromHex("00000000"));
    QSignalSpy added(&scene, &ink_graphics_scene::itemAdd);
    QCOMPARE(read(scene, QByteArray::fromHex("00000000")), QDataStream::Ok);
    QCOMPARE(added.count(), 0);
    // Read as a signed 32-bit number, ffffffff is -1, which counts as no items rather than as an
    // error.
    QCOMPARE(read(scene, QByteArray::fromHex("ffffffff")), QDataStream::Ok);  // negative count: nothing
    QVERIFY(scene.items().isEmpty());
}

// The target is 800 x 600 against 400 x 300, so both scale factors are 2. Positions and sizes
// double, while pen widths stay as they were.
void TestInkStream::roundTripAtTwiceTheSize()
{
    ink_graphics_scene source;
    fill(source, m_picture);
    const QByteArray bytes = write(source);
    // The empty string in the middle is the arrow, which is missing from the target's list below.
    QCOMPARE(ids(source), (QStringList{QStringLiteral("picture"), QStringLiteral("text"), QStringLiteral("pen"),
                                       QString(), QStringLiteral("ellipse"), QStringLiteral("rect"),
                                       QStringLiteral("line")}));

    ink_graphics_scene target;
    target.setSceneRect(0, 0, 800, 600);
    QSignalSpy added(&target, &ink_graphics_scene::itemAdd);
    QCOMPARE(read(target, bytes), QDataStream::Ok);
    // One signal for each of the six saved records.
    QCOMPARE(added.count(), 6);
    // The record written first (the topmost) ends lowest: the order comes back reversed.
    QCOMPARE(ids(target), (QStringList{QStringLiteral("line"), QStringLiteral("rect"), QStringLiteral("ellipse"),
                                       QStringLiteral("pen"), QStringLiteral("text"), QStringLiteral("picture")}));

    // A failed QCOMPARE leaves the function, so the casts from here on are reached only when all
    // six ids were found in the target.
    auto *line = static_cast<ink_graphics_line_item *>(target.findItem(QStringLiteral("line")));
    QCOMPARE(line->pos(), QPointF(20, 40));
    QCOMPARE(line->line(), QLineF(0, 0, 80, 60));
    QCOMPARE(line->pen(), QPen(Qt::red, 2));
    auto *rect = static_cast<ink_graphics_shape_item *>(target.findItem(QStringLiteral("rect")));
    // Rect and ellipse share one class, so type() is what tells them apart after loading.
    QCOMPARE(rect->type(), int(InkItemType::Rect));
    QCOMPARE(rect->pos(), QPointF(200, 100));
    QCOMPARE(rect->boundingRect(), QRectF(0, 0, 120, 80));
    QCOMPARE(rect->pen(), QPen(Qt::green, 3));
    QCOMPARE(target.findItem(QStringLiteral("ellipse"))->type(), int(InkItemType::Ellipse));
    auto *pen = static_cast<ink_graphics_pen_item *>(target.findItem(QStringLiteral("pen")));
    // Unlike the other kinds, a pen stroke keeps its position and path coordinates and takes the
    // factor 2 as the item's scale.
    QCOMPARE(pen->pos(), QPointF(5, 5));
    QCOMPARE(pen->scale(), 2.0);
    QCOMPARE(pen->path().elementCount(), 4);
    QCOMPARE(pen->pen(), QPen(Qt::blue, 4));
    auto *text = static_cast<ink_graphics_text_item *>(target.findItem(QStringLiteral("text")));
    QCOMPARE(text->pos(), QPointF(80, 120));
    QCOMPARE(text->toPlainText(), QStringLiteral("hello"));
    QCOMPARE(text->defaultTextColor(), QColor(QStringLiteral("#CD3131")));
    auto *picture = static_cast<ink_graphics_pixmap_item *>(target.findItem(QStringLiteral("picture")));
    QCOMPARE(picture->get_file(), m_picture);
    QCOMPARE(picture->getUrl(), QStringLiteral("http://127.0.0.1/pic"));
    // The 100 x 50 image doubles to 200 x 100, and its position doubles from (150, 125) to (300,
    // 250).
    QCOMPARE(picture->boundingRect(), QRectF(0, 0, 200, 100));
    QCOMPARE(picture->pos(), QPointF(300, 250));  // centred at (150, 125) when written
}

void TestInkStream::readIntoFilledScene()
{
    ink_graphics_scene source;
    source.setSceneRect(0, 0, 400, 300);
    auto *a = new ink_graphics_rect_item;
    a->setId(QStringLiteral("A"));
    source.addCustomItem(a);
    auto *b = new ink_graphics_rect_item;
    b->setId(QStringLiteral("B"));
    source.addCustomItem(b);
    const QByteArray bytes = write(source);

    ink_graphics_scene target;
    target.setSceneRect(0, 0, 400, 300);
    auto *mine = new ink_graphics_ellipse_item;
    mine->setId(QStringLiteral("mine"));
    target.addCustomItem(mine);
    // A raised z value shows that loaded items are stacked above existing content, wherever that
    // content sits.
    mine->setZValue(5);
    QCOMPARE(read(target, bytes), QDataStream::Ok);
    // B is topmost in the source, so it is read first and ends below A. Both land above the item
    // at z 5.
    QCOMPARE(ids(target), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("mine")}));
}

void TestInkStream::droppedRecords()
{
    // Records that cannot become an item are dropped; the rest is read on.
    ink_graphics_scene source;
    source.setSceneRect(0, 0, 400, 300);
    auto *noIdText = new ink_graphics_text_item;
    noIdText->setPlainText(QStringLiteral("x"));
    source.addCustomItem(noIdText);
    auto *noIdPen = new ink_graphics_pen_item;
    source.addCustomItem(noIdPen);
    // A directory with an image suffix covers a path that exists but cannot be loaded as a
    // picture; the next item covers a path that does not exist.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.png")));
    auto *folder = new ink_graphics_pixmap_item(400, 300);
    folder->setFile(m_dir.filePath(QStringLiteral("folder.png")));
    folder->setId(QStringLiteral("folder"));
    source.addCustomItem(folder);
    auto *missing = new ink_graphics_pixmap_item(400, 300);
    missing->setFile(m_dir.filePath(QStringLiteral("gone.png")));
    missing->setId(QStringLiteral("gone"));
    source.addCustomItem(missing);
    auto *kept = new ink_graphics_rect_item;
    kept->setId(QStringLiteral("kept"));
    source.addCustomItem(kept);
    auto *first = new ink_graphics_line_item;
    first->setId(QStringLiteral("first"));
    source.addCustomItem(first);
    // Moves this line to the bottom so that its record is written last. Finding it in the target
    // proves that the reader got past all four dropped records.
    first->setZValue(-1);

    ink_graphics_scene target;
    target.setSceneRect(0, 0, 400, 300);
    QSignalSpy added(&target, &ink_graphics_scene::itemAdd);
    QCOMPARE(read(target, write(source)), QDataStream::Ok);
    QCOMPARE(ids(target), (QStringList{QStringLiteral("first"), QStringLiteral("kept")}));
    // Dropped records emit no itemAdd signal either.
    QCOMPARE(added.count(), 2);
}

// Cuts the stream at every possible length and expects exactly the records that fit completely,
// with no partly read item left behind.
void TestInkStream::truncatedStreams()
{
    ink_graphics_scene source;
    fill(source, m_picture);
    const QByteArray bytes = write(source);
    // Where each record ends, from writing the scene item by item.
    QList<int> ends;
    {
        const QList<QGraphicsItem *> all = source.items(Qt::DescendingOrder);
        QByteArray prefix;
        QDataStream out(&prefix, QIODevice::WriteOnly);
        out << qint32(6);
        for (QGraphicsItem *item : all) {
            switch (item->type()) {
            case InkItemType::Text: out << qint32(item->type()) << *static_cast<ink_graphics_text_item *>(item); break;
            case InkItemType::Pixmap: out << qint32(item->type()) << *static_cast<ink_graphics_pixmap_item *>(item); break;
            case InkItemType::Pen: out << qint32(item->type()) << *static_cast<ink_graphics_pen_item *>(item); break;
            case InkItemType::Line: out << qint32(item->type()) << *static_cast<ink_graphics_line_item *>(item); break;
            case InkItemType::Rect:
            case InkItemType::Ellipse: out << qint32(item->type()) << *static_cast<ink_graphics_shape_item *>(item); break;
            // Skips the line after the switch, so the arrow adds no end offset.
            default: continue;
            }
            ends << prefix.size();
        }
        // The offsets are valid for the real stream only if this hand-built copy is identical to
        // it.
        QCOMPARE(prefix, bytes);
    }
    // The full length is left out because that stream reads without error. A cut exactly at
    // ends[0] gives one complete item, yet the status still fails because the count announces six.
    for (int length = 0; length < bytes.size(); ++length) {
        ink_graphics_scene target;
        target.setSceneRect(0, 0, 400, 300);
        const QDataStream::Status status = read(target, bytes.left(length));
        int complete = 0;
        while (complete < ends.size() && ends[complete] <= length)
            ++complete;
        QVERIFY2(status != QDataStream::Ok, qPrintable(QString::number(length)));
        QCOMPARE(target.items().size(), complete);
    }
}

void TestInkStream::unknownTagStops()
{
    QByteArray bytes;
    {
        ink_graphics_scene one;
        one.setSceneRect(0, 0, 400, 300);
        auto *r = new ink_graphics_rect_item;
        r->setId(QStringLiteral("r"));
        one.addCustomItem(r);
        // Drops the four count bytes, leaving one record with its tag that can be pasted in
        // repeatedly.
        const QByteArray record = write(one).mid(4);
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(3);
        out.writeRawData(record.constData(), record.size());
        out << qint32(65550);  // an arrow tag: never written, so unknown to the reader
        out.writeRawData(record.constData(), record.size());
    }
    ink_graphics_scene target;
    target.setSceneRect(0, 0, 400, 300);
    // Records carry no length, so the reader cannot skip an unknown one. It stops there, and the
    // valid third record is not loaded.
    QCOMPARE(read(target, bytes), QDataStream::ReadCorruptData);
    QCOMPARE(target.items().size(), 1);
}

void TestInkStream::countIsNotTrusted()
{
    ink_graphics_scene one;
    one.setSceneRect(0, 0, 400, 300);
    auto *r = new ink_graphics_rect_item;
    r->setId(QStringLiteral("r"));
    one.addCustomItem(r);
    QByteArray bytes = write(one);
    // Claims 2147483647 items while the stream holds one. The expected status is ReadPastEnd, so
    // the reader loads the real record and fails on running out of data, not on the size of the
    // count.
    bytes.replace(0, 4, QByteArray::fromHex("7fffffff"));
    ink_graphics_scene target;
    target.setSceneRect(0, 0, 400, 300);
    QCOMPARE(read(target, bytes), QDataStream::ReadPastEnd);
    QCOMPARE(target.items().size(), 1);
}

void TestInkStream::corruptedStreams()
{
    // Flipped bytes never crash the reader and never yield more items than written.
    ink_graphics_scene source;
    fill(source, m_picture);
    const QByteArray bytes = write(source);
    // The fixed seed makes each run damage the same bytes, so a failure can be reproduced.
    QRandomGenerator random(20261221);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = bytes;
        // Gives one to four changes. A random value may equal the byte it replaces, so a round can
        // also leave the data intact.
        const int flips = 1 + int(random.bounded(4));
        for (int i = 0; i < flips; ++i)
            damaged[int(random.bounded(damaged.size()))] = char(random.bounded(256));
        ink_graphics_scene target;
        target.setSceneRect(0, 0, 400, 300);
        // The status is ignored because damage inside a value, such as a coordinate, can still
        // decode without error.
        read(target, damaged);
        // Six items is the ceiling only while the four count bytes are unchanged; a damaged count
        // may announce more.
        QVERIFY(target.items().size() <= 6 || damaged.left(4) != bytes.left(4));
    }
}

// Tests both sides of each limit: the limit itself is accepted and one more is refused.
void TestInkStream::oversizedRecordsRefused_data()
{
    QTest::addColumn<bool>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("refused");
    QTest::addRow("path at the limit") << false << int(InkStreamGuard::maxPathElements) << false;
    QTest::addRow("path over the limit") << false << int(InkStreamGuard::maxPathElements) + 1 << true;
    QTest::addRow("text at the limit") << true << int(InkStreamGuard::maxTextCharacters) << false;
    QTest::addRow("text over the limit") << true << int(InkStreamGuard::maxTextCharacters) + 1 << true;
}

// A stroke or text too large to draw in reasonable time is damaged input: reading
// stops there and keeps what came before.
void TestInkStream::oversizedRecordsRefused()
{
    QFETCH(bool, text);
    QFETCH(int, size);
    QFETCH(bool, refused);
    ink_graphics_scene source;
    source.setSceneRect(0, 0, 400, 300);
    if (text) {
        auto *big = new ink_graphics_text_item;
        big->setId(QStringLiteral("big"));
        big->setPlainText(QString(size, QLatin1Char('w')));
        source.addCustomItem(big);
    } else {
        auto *big = new ink_graphics_pen_item;
        big->setId(QStringLiteral("big"));
        QPainterPath path(QPointF(0, 0));
        // The start point is element one, so the loop begins at 1 to reach exactly the requested
        // size. Stepping x each time matters because lineTo() ignores a point equal to the current
        // one. Points run along rows of 400, so i = 400 gives (0, 1).
        for (int i = 1; i < size; ++i)
            path.lineTo(i % 400, (i / 400) % 300);
        QCOMPARE(path.elementCount(), size);
        big->setPath(path);
        source.addCustomItem(big);
    }
    auto *kept = new ink_graphics_rect_item;   // topmost: written and read first
    kept->setId(QStringLiteral("kept"));
    source.addCustomItem(kept);

    ink_graphics_scene target;
    target.setSceneRect(0, 0, 400, 300);
    QCOMPARE(read(target, write(source)), refused ? QDataStream::ReadCorruptData : QDataStream::Ok);
    // The accepted case lists the big item first because loading reverses the order: the rect was
    // read first and so lies at the bottom.
    QCOMPARE(ids(target), refused ? QStringList{QStringLiteral("kept")}
                                  : (QStringList{QStringLiteral("big"), QStringLiteral("kept")}));
}

void TestInkStream::itemCountBounded_data()
{
    QTest::addColumn<int>("count");
    QTest::addRow("at the limit") << int(InkStreamGuard::maxItems);
    QTest::addRow("over the limit") << int(InkStreamGuard::maxItems) + 1;
}

// A stream of more items than any annotation holds is damaged after the limit.
void TestInkStream::itemCountBounded()
{
    QFETCH(int, count);
    ink_graphics_scene source;
    source.setSceneRect(0, 0, 400, 300);
    for (int i = 0; i < count; ++i) {
        auto *r = new ink_graphics_rect_item;
        r->setId(QString::number(i));
        r->setboundingRect(QRectF(0, 0, 10, 10));
        // Uses addItem() with an explicit z value, so the stacking follows the loop index.
        source.addItem(r);
        r->setZValue(i);
    }
    ink_graphics_scene target;
    target.setSceneRect(0, 0, 400, 300);
    const bool over = count > InkStreamGuard::maxItems;
    QCOMPARE(read(target, write(source)), over ? QDataStream::ReadCorruptData : QDataStream::Ok);
    // Holds for both rows: at the limit everything loads, and one above it the reader has already
    // kept the permitted number when it reports corrupt data.
    QCOMPARE(target.items().size(), int(InkStreamGuard::maxItems));
}

// Supplies main() and the application object that must exist before fonts, pixmaps and scene items
// are created.
QTEST_MAIN(TestInkStream)
#include "tst_inkstream.moc"
