// The thumbnail strip: adding, selection, the close rule, closing with the
// selection fallback and renumbering, sizes, and snapshots held back after a press.
#include "room/document/kythumbnaillist.h"
#include "uicommon/mtoolbutton.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Builds a fresh KyThumbnailList in each list test, drives it through its public calls, sent
// events and simulated clicks, then compares thumbnails, widget rows and emitted signals. The
// strip keeps the selected flags of its thumbnails and the current row of its list widget, and the
// tests check or set both. Signal spies are created just before the step under test, so their
// counts cover that step alone. Layout and mouse tests wait for the window to be exposed first,
// because thumbnail sizes follow the shown strip. The last test paints a single thumbnail into an
// image without any strip.
class TestThumbnailList : public QObject
{
    Q_OBJECT
private:
    static MToolButton *closeButton(KyThumbnailItem *item) { return item->findChild<MToolButton *>(); }
    static QString number(KyThumbnailItem *item)
    {
        return item->findChild<QPushButton *>(QStringLiteral("thumbLabel"))->text();
    }
    // Flags come out in the order of thumbnails(), so {false, true} means that the second of two
    // is selected.
    static QList<bool> selection(const KyThumbnailList &list)
    {
        QList<bool> out;
        for (KyThumbnailItem *item : list.thumbnails())
            out << item->isSeleted();
        return out;
    }

private slots:
    void addingSelectsAndReportsNewest();
    void firstClosableOnlyWithOthers();
    void closingSelectsFallback_data();
    void closingSelectsFallback();
    void sizesFollowStripWidth();
    void snapshotGoesToCurrentButNotRightAfterPress();
    void colourSetsAndStates();
};

void TestThumbnailList::addingSelectsAndReportsNewest()
{
    KyThumbnailList list;
    QCOMPARE(list.objectName(), QStringLiteral("CPmVedioAreaWidgetV2"));
    QCOMPARE(list.listWidget()->objectName(), QStringLiteral("leftListWidget"));
    QSignalSpy clicked(&list, &KyThumbnailList::itemClicked);
    list.addWidgetListItem(QStringLiteral("a"));
    list.addWidgetListItem(QStringLiteral("b"));
    // Adding alone emits itemClicked, with no mouse involved: two additions give two signals, and
    // the second carries "b".
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(1).at(0).toString(), QStringLiteral("b"));
    QCOMPARE(selection(list), (QList<bool>{false, true}));
    QCOMPARE(number(list.thumbnails().at(1)), QStringLiteral("2"));
    QVERIFY(list.findChild<QPushButton *>(QStringLiteral("thumbLabel"))->isCheckable());

    // Pressing the first thumbnail selects it and makes its row current.
    KyThumbnailItem *first = list.thumbnails().at(0);
    list.resize(236, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The centre is worked out only after the window is exposed, since a thumbnail added to a
    // strip not yet shown has size 0 x 0.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
    QCOMPARE(selection(list), (QList<bool>{true, false}));
    QCOMPARE(clicked.last().at(0).toString(), QStringLiteral("a"));
}

void TestThumbnailList::firstClosableOnlyWithOthers()
{
    KyThumbnailList list;
    list.resize(236, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.addWidgetListItem(QStringLiteral("a"));
    KyThumbnailItem *first = list.thumbnails().first();
    QEvent enter(QEvent::Enter);
    // The event is sent straight to the thumbnail, so the hover state does not depend on where the
    // real pointer is. With a single thumbnail, even hovering leaves the close button hidden.
    QApplication::sendEvent(first, &enter);
    QVERIFY(closeButton(first)->isHidden());

    list.addWidgetListItem(QStringLiteral("b"));
    // No second enter event is sent: the hover from before still counts, and the button appears as
    // soon as another thumbnail exists.
    QVERIFY(!closeButton(first)->isHidden());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(first, &leave);
    QVERIFY(closeButton(first)->isHidden());
    QApplication::sendEvent(first, &enter);
    QVERIFY(!closeButton(first)->isHidden());

    // Back to one: the first may not be closed again.
    QSignalSpy removed(&list, &KyThumbnailList::itemRemove);
    // click() works on a hidden button too, so the second thumbnail needs no hover before it is
    // closed.
    closeButton(list.thumbnails().at(1))->click();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("b"));
    QVERIFY(closeButton(first)->isHidden());
}

void TestThumbnailList::closingSelectsFallback_data()
{
    QTest::addColumn<int>("select");
    QTest::addColumn<int>("close");
    QTest::addColumn<QList<bool>>("selected");
    QTest::addColumn<QStringList>("ids");
    // Select and close are row numbers in a, b, c. Closing the selected c falls back to b, the new
    // last row.
    QTest::addRow("selected last") << 2 << 2 << QList<bool>{false, true} << QStringList{"a", "b"};
    // Closing the selected b moves c up to row 1, and c takes the selection.
    QTest::addRow("selected middle") << 1 << 1 << QList<bool>{false, true} << QStringList{"a", "c"};
    QTest::addRow("selected first") << 0 << 0 << QList<bool>{true, false} << QStringList{"b", "c"};
    // Closing a leaves c selected, but its row drops from 2 to 1, hence {false, true}.
    QTest::addRow("other than the selected") << 2 << 0 << QList<bool>{false, true} << QStringList{"b", "c"};
}

void TestThumbnailList::closingSelectsFallback()
{
    QFETCH(int, select);
    QFETCH(int, close);
    QFETCH(QList<bool>, selected);
    QFETCH(QStringList, ids);
    KyThumbnailList list;
    for (const char *id : {"a", "b", "c"})
        list.addWidgetListItem(QString::fromLatin1(id));
    list.listWidget()->setCurrentRow(select);
    // Adding has left c selected, so both the current row and the selected flags are moved to the
    // starting thumbnail.
    list.updateSelectedStatus(list.thumbnails().at(select));

    // QPointer turns null when the thumbnail is destroyed, which makes the deletion observable
    // without touching freed memory.
    QPointer<KyThumbnailItem> gone = list.thumbnails().at(close);
    QSignalSpy removed(&list, &KyThumbnailList::itemRemove);
    QSignalSpy clicked(&list, &KyThumbnailList::itemClicked);
    closeButton(gone)->click();
    QCOMPARE(removed.count(), 1);
    // The id is cut from the starting order: close = 2 gives "c".
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("abc").mid(close, 1));
    QCOMPARE(selection(list), selected);
    QStringList left;
    for (int row = 0; row < list.listWidget()->count(); ++row)
        left << list.listWidget()->item(row)->data(Qt::UserRole).toString();
    QCOMPARE(left, ids);
    // Labels count from 1 and index() from 0, so the second remaining thumbnail shows "2" and has
    // index 1, whichever one was closed.
    QCOMPARE(number(list.thumbnails().at(0)), QStringLiteral("1"));
    QCOMPARE(number(list.thumbnails().at(1)), QStringLiteral("2"));
    QCOMPARE(list.thumbnails().at(1)->index(), 1);
    // A current row taken out hands the page over to its neighbour.
    if (select == close)
        QVERIFY(!clicked.isEmpty());
    // The deletion may come only after click() returns, so this check runs the event loop until
    // the pointer is null or the time limit passes.
    QTRY_VERIFY(gone.isNull());
}

void TestThumbnailList::sizesFollowStripWidth()
{
    KyThumbnailList list;
    list.addWidgetListItem(QStringLiteral("early"));
    QCOMPARE(list.thumbnails().first()->size(), QSize(0, 0));
    list.resize(236, 319);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Showing the strip also resizes the thumbnail added earlier: a width of 236 leaves 214 for
    // it, 22 less.
    QCOMPARE(list.thumbnails().first()->size(), QSize(214, 120));
    list.addWidgetListItem(QStringLiteral("late"));
    QCOMPARE(list.thumbnails().last()->size(), QSize(214, 120));
    // The row's size hint must match the thumbnail, because the list widget lays out its rows by
    // that hint.
    QCOMPARE(list.listWidget()->item(1)->sizeHint(), QSize(214, 120));
}

void TestThumbnailList::snapshotGoesToCurrentButNotRightAfterPress()
{
    KyThumbnailList list;
    list.resize(236, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.itemImageChanged(QImage(4, 4, QImage::Format_RGB32)); // no current item: nothing
    list.addWidgetListItem(QStringLiteral("a"));
    list.addWidgetListItem(QStringLiteral("b"));
    QImage red(16, 9, QImage::Format_RGB32);
    red.fill(Qt::red);
    list.itemImageChanged(red);
    // The newest thumbnail is current, so the snapshot lands on row 1 and row 0 stays without a
    // picture.
    QVERIFY(list.thumbnails().at(0)->picture().isNull());
    QCOMPARE(list.thumbnails().at(1)->picture().toImage().pixelColor(0, 0), QColor(Qt::red));

    KyThumbnailItem *first = list.thumbnails().at(0);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 40));
    QCOMPARE(list.listWidget()->currentRow(), 0);
    list.itemImageChanged(red);
    // The press has just made row 0 current, yet a snapshot arriving at once does not reach it.
    QVERIFY(first->picture().isNull());
    QTest::qWait(600);
    // The snapshot is sent again after the wait, so the check does not depend on the earlier one
    // being delivered late.
    list.itemImageChanged(red);
    QVERIFY(!first->picture().isNull());
}

void TestThumbnailList::colourSetsAndStates()
{
    KyThumbnailItem item;
    item.setNormalColor(QColor(QStringLiteral("#02c386")));
    item.setPressedColor(QColor(QStringLiteral("#00a772")));
    item.setClickedNormalColor(QColor(QStringLiteral("#111111")));
    QCOMPARE(item.getColor(), QColor(QStringLiteral("#02c386")));
    item.selected(true);
    QCOMPARE(item.getColor(), QColor(QStringLiteral("#00a772")));
    // (the page number sits at the top left: the pixels looked at lie below it)
    item.resize(120, 80);
    QImage shot(120, 80, QImage::Format_RGB32);
    item.render(&shot);
    QCOMPARE(shot.pixelColor(0, 79), QColor(QStringLiteral("#00a772")));  // border in state colour
    // In a height of 80 the bottom row is 79, so y = 76 lies three pixels inside the border. The
    // mark is #01c386, one step of red away from the normal colour #02c386, so the two cannot be
    // confused.
    QCOMPARE(shot.pixelColor(60, 76), QColor(QStringLiteral("#01c386"))); // the current mark around the page
    QCOMPARE(shot.pixelColor(3, 50), QColor(QStringLiteral("#01c386")));
    QCOMPARE(shot.pixelColor(60, 50), QColor(Qt::white));                 // no picture yet
    // The current thumbnail shows its page's picture inside the mark, not a block.
    QImage page(120, 80, QImage::Format_RGB32);
    page.fill(Qt::red);
    item.setImage(page);
    item.render(&shot);
    QCOMPARE(shot.pixelColor(60, 50), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(60, 76), QColor(QStringLiteral("#01c386")));
    item.selected(false);
    QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(5, 5));
    // Deselecting again makes getColor() answer for the unselected state, where the press has
    // replaced #02c386 by #111111.
    item.selected(false);
    QCOMPARE(item.getColor(), QColor(QStringLiteral("#111111"))); // clicked colours from now on
}

QTEST_MAIN(TestThumbnailList)
#include "tst_thumbnaillist.moc"
