/*
 * Checks the selection geometry of ScreenJudge without any window. Data tables feed a start and an
 * end point to a judge whose limits are 1439 x 899, and the answers about the resulting rectangle
 * are compared: its corners and edge middles, which part a point hits, how a shift is held at the
 * limits, and where helpers are placed around it. A fresh judge is built for each row, so no state
 * carries over. Both points have to be set before a query or a Move, because every answer is
 * derived from them.
 */
#include "room/screenshot/screenjudge.h"

#include <QtTest>

class TestScreenJudge : public QObject
{
    Q_OBJECT

private slots:
    void normalisation_data();
    void normalisation();
    void construction();
    void hitTests_data();
    void hitTests();
    void move_data();
    void move();
    void placement_data();
    void placement();
};

void TestScreenJudge::normalisation_data()
{
    // The drag may run in any direction, while the expected corners are sorted: the smaller x and
    // y form westNorth, the larger ones eastSouth. Edge middles use integer division, so a drag
    // from x 10 to x 61 has its north point at 71 / 2 = 35.
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<QPoint>("westNorth");
    QTest::addColumn<QPoint>("eastSouth");
    QTest::addColumn<QPoint>("north");
    QTest::addColumn<QPoint>("east");
    QTest::addColumn<QPoint>("south");
    QTest::addColumn<QPoint>("west");
    QTest::addColumn<QRect>("rect");
    // The rectangle holds the pixels from the west-north point up to, not including,
    // the east-south point's column and row: as many as the drag went across and down.
    QTest::addRow("left and down") << QPoint(100, 100) << QPoint(50, 150) << QPoint(50, 100) << QPoint(100, 150)
                                   << QPoint(75, 100) << QPoint(100, 125) << QPoint(75, 150) << QPoint(50, 125)
                                   << QRect(50, 100, 50, 50);
    QTest::addRow("right and up") << QPoint(10, 90) << QPoint(61, 20) << QPoint(10, 20) << QPoint(61, 90)
                                  << QPoint(35, 20) << QPoint(61, 55) << QPoint(35, 90) << QPoint(10, 55)
                                  << QRect(10, 20, 51, 70);
    QTest::addRow("left and up") << QPoint(80, 80) << QPoint(20, 21) << QPoint(20, 21) << QPoint(80, 80)
                                 << QPoint(50, 21) << QPoint(80, 50) << QPoint(50, 80) << QPoint(20, 50)
                                 << QRect(20, 21, 60, 59);
    // Without movement all the points coincide and the rectangle is 0 x 0, though it keeps its
    // position (7, 9).
    QTest::addRow("one point") << QPoint(7, 9) << QPoint(7, 9) << QPoint(7, 9) << QPoint(7, 9) << QPoint(7, 9)
                               << QPoint(7, 9) << QPoint(7, 9) << QPoint(7, 9) << QRect(7, 9, 0, 0);
}

void TestScreenJudge::normalisation()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    QFETCH(QRect, rect);
    ScreenJudge judge(1439, 899, QPoint());
    judge.setstartPoint(start);
    judge.setendPoint(end);
    QTEST(judge.getWestNorthPoint(), "westNorth");
    QTEST(judge.getEastSouthPoint(), "eastSouth");
    QTEST(judge.getNorthPoint(), "north");
    QTEST(judge.getEastPoint(), "east");
    QTEST(judge.getSouthPoint(), "south");
    QTEST(judge.getWestPoint(), "west");
    QFETCH(QPoint, westNorth);
    QFETCH(QPoint, eastSouth);
    // The two mixed corners need no columns of their own, since each takes one coordinate from
    // westNorth and the other from eastSouth.
    QCOMPARE(judge.getEastNorthPoint(), QPoint(eastSouth.x(), westNorth.y()));
    QCOMPARE(judge.getWestSouthPoint(), QPoint(westNorth.x(), eastSouth.y()));
    QCOMPARE(judge.getdrawRect(), rect);
    QCOMPARE(judge.getdrawWidth(), rect.width());
    QCOMPARE(judge.getdrawHeight(), rect.height());
}

void TestScreenJudge::construction()
{
    ScreenJudge judge;
    QCOMPARE(judge.getdrawRect(), QRect());
    // An empty QRect starts at 0 with width 0, and right() is left + width - 1, hence -1.
    QCOMPARE(judge.getdrawRect().right(), -1);
    ScreenJudge withMouse(100, 50, QPoint(3, 4));
    QCOMPARE(withMouse.getMousePoint(), QPoint(3, 4));
    QPoint a(30, 5), b(10, 40);
    // Both arguments are rewritten in place, and x and y are sorted independently: (30, 5) and
    // (10, 40) swap their x values but keep their y values.
    withMouse.cmpPoint(a, b);
    QCOMPARE(a, QPoint(10, 5));
    QCOMPARE(b, QPoint(30, 40));
}

void TestScreenJudge::hitTests_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<bool>("inArea");
    QTest::addColumn<bool>("onBand");
    // Codes 0 to 3 are the east, west, south and north edges, 4 to 7 the corners. 10 means no edge
    // was hit, both inside and outside, so only inArea tells those two apart.
    QTest::addColumn<int>("drag");
    // Rectangle (100, 100)-(200, 200).
    QTest::addRow("103 is on the band") << QPoint(103, 150) << false << true << 1;
    // The band on the west edge covers x 97 to 103, three pixels to either side of 100, and the
    // inner area begins right behind it at 104.
    QTest::addRow("104 is inside") << QPoint(104, 150) << true << false << 10;
    QTest::addRow("97 west edge") << QPoint(97, 150) << false << true << 1;
    QTest::addRow("96 outside") << QPoint(96, 150) << false << false << 10;
    QTest::addRow("west-north corner") << QPoint(97, 97) << false << true << 7;
    QTest::addRow("east-north corner") << QPoint(202, 97) << false << true << 5;
    QTest::addRow("east-south corner") << QPoint(202, 202) << false << true << 4;
    QTest::addRow("west-south corner") << QPoint(99, 201) << false << true << 6;
    // At (202, 202) the corner still wins; one pixel further the point is on the band but no
    // longer in the corner square, and the east edge is reported.
    QTest::addRow("past the corner square: east") << QPoint(203, 203) << false << true << 0;
    QTest::addRow("north edge") << QPoint(150, 103) << false << true << 3;
    QTest::addRow("south edge") << QPoint(150, 197) << false << true << 2;
    QTest::addRow("east edge") << QPoint(200, 150) << false << true << 0;
    QTest::addRow("centre") << QPoint(150, 150) << true << false << 10;
}

void TestScreenJudge::hitTests()
{
    QFETCH(QPoint, p);
    ScreenJudge judge(1439, 899, QPoint());
    judge.setstartPoint(QPoint(100, 100));
    judge.setendPoint(QPoint(200, 200));
    QTEST(judge.isIndrawArea(p), "inArea");
    QTEST(judge.isIndragLine(p), "onBand");
    QTEST(judge.getdragJudge(p), "drag");
}

void TestScreenJudge::move_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("after");
    QTest::addRow("inside") << QPoint(100, 100) << QPoint(200, 150) << QPoint(10, -20) << QRect(110, 80, 100, 50);
    // Only the edge that would cross the limit is held, and the opposite edge stays where it was.
    // Here the left would become 20 - 30 = -10 and is set to 0, while the right remains 120, so
    // the width grows from 100 to 120.
    QTest::addRow("past the left: stretches") << QPoint(20, 100) << QPoint(120, 150) << QPoint(-30, 0)
                                              << QRect(0, 100, 120, 50);
    QTest::addRow("past the right: stretches") << QPoint(1000, 100) << QPoint(1430, 150) << QPoint(30, 0)
                                               << QRect(1000, 100, 439, 50);
    QTest::addRow("past the top") << QPoint(100, 5) << QPoint(200, 50) << QPoint(0, -10) << QRect(100, 0, 100, 50);
    // The bottom would reach 890 + 20 = 910 and stops at 899. The top stays at 800, which leaves a
    // height of 99.
    QTest::addRow("past the bottom") << QPoint(100, 800) << QPoint(200, 890) << QPoint(0, 20)
                                     << QRect(100, 800, 100, 99);
}

void TestScreenJudge::move()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    QFETCH(QPoint, delta);
    ScreenJudge judge(1439, 899, QPoint());
    judge.setstartPoint(start);
    judge.setendPoint(end);
    judge.Move(delta);
    QTEST(judge.getdrawRect(), "after");
}

void TestScreenJudge::placement_data()
{
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("info");
    QTest::addColumn<int>("button");
    // Limits 1439 x 899: the magnifier switches at x 1289 and y 749.
    QTest::addRow("room everywhere") << QPoint(100, 100) << QRect(QPoint(100, 100), QPoint(300, 300)) << 0 << 1 << 2;
    QTest::addRow("near the bottom") << QPoint(100, 749) << QRect(QPoint(100, 100), QPoint(300, 839)) << 1 << 1 << 2;
    QTest::addRow("x equals the switch") << QPoint(1289, 2000) << QRect(QPoint(100, 31), QPoint(300, 839)) << 2 << 1
                                         << 2;
    // The rows with tops 31 and 30 enclose the step of the info value from 1 to 0. Bottoms 839 and
    // 840 do the same for the button value, which leaves 2 once the lower side is too tight.
    QTest::addRow("bottom right") << QPoint(1300, 800) << QRect(QPoint(100, 30), QPoint(300, 840)) << 3 << 0 << 8;
    QTest::addRow("no room below, top low") << QPoint(0, 0) << QRect(QPoint(100, 10), QPoint(300, 879)) << 0 << 0
                                            << 8;
    QTest::addRow("no room below, room above") << QPoint(0, 0) << QRect(QPoint(100, 100), QPoint(300, 879)) << 0
                                               << 1 << 3;
}

void TestScreenJudge::placement()
{
    QFETCH(QPoint, mouse);
    QFETCH(QRect, selection);
    ScreenJudge judge(1439, 899, mouse);
    // The QRect merely carries two points here: bottomRight() returns exactly the point it was
    // built from, so the judge receives 300 and not 299 or 301.
    judge.setstartPoint(selection.topLeft());
    judge.setendPoint(selection.bottomRight());
    QTEST(judge.getzoomJudge(), "zoom");
    QTEST(judge.getinfoJudge(), "info");
    QTEST(judge.getbuttonJudge(), "button");
}

// Only value types are used, so the test runs without an application object or a display.
QTEST_APPLESS_MAIN(TestScreenJudge)
#include "tst_screenjudge.moc"
