/*
 * Checks a paging bar and an eliding label by what a user would see: which buttons show, which one
 * is checked, which signals come out. The static helpers read the bar's child widgets by type,
 * text and object name, so renaming a child breaks the tests. Each test builds a fresh widget, and
 * signal spies are attached before the step they judge. The bar announces a user's choice and then
 * locks itself; the owner has to call setPagenator() again before the next click counts.
 */
#include "uicommon/elidedlabel.h"
#include "uicommon/pagenatorwidget.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestPagenator : public QObject
{
    Q_OBJECT
private:
    // The bar's row as a user reads it: shown page buttons and gap marks in layout order.
    static QString row(PagenatorWidget &bar)
    {
        QStringList parts;
        auto *layout = bar.findChild<QHBoxLayout *>(QStringLiteral("layoutButtons"));
        // Spacers and nested layouts give a null widget() and are skipped. isHidden() reads the
        // child's own state, so the row can still be read while the bar itself is hidden;
        // isVisible() would then be false for all of its children.
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *w = layout->itemAt(i)->widget();
            if (!w || w->isHidden())
                continue;
            if (auto *b = qobject_cast<QPushButton *>(w))
                parts << b->text();
            else if (auto *l = qobject_cast<QLabel *>(w))
                parts << l->text();
        }
        return parts.join(QLatin1Char(' '));
    }
    // Being checkable is what tells page buttons from the bar's other buttons. The result is
    // nullptr when the page has no button on show, for instance page 20 of 50 while page 10 is
    // selected, so callers pick a page inside the current row or check the pointer.
    static QPushButton *pageButton(PagenatorWidget &bar, const QString &text)
    {
        const auto buttons = bar.findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->isCheckable() && !b->isHidden() && b->text() == text)
                return b;
        }
        return nullptr;
    }
    static QPushButton *named(PagenatorWidget &bar, const char *name)
    {
        return bar.findChild<QPushButton *>(QLatin1String(name));
    }
    // Unlike pageButton() this does not skip hidden buttons, so it also works on a bar that is
    // hidden or has not been shown yet. An empty string means that no page is checked.
    static QString checkedText(PagenatorWidget &bar)
    {
        for (QPushButton *b : bar.findChildren<QPushButton *>()) {
            if (b->isCheckable() && b->isChecked())
                return b->text();
        }
        return QString();
    }

private slots:
    // Up to 9 pages the row is complete. From 10 on it has three shapes: pages 1 to 8, a gap and
    // the last page; page 1, a gap and the last 8 pages; or both ends around the selected page
    // with three neighbours on each side. The rows sit on both sides of each switch: of 50 pages,
    // 7 still gives the first shape, while 8 gives 8-3=5 to 8+3=11.
    void numbering_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("expected");
        QTest::addRow("5 pages") << 5 << 5 << "1 2 3 4 5";
        QTest::addRow("9 pages") << 9 << 4 << "1 2 3 4 5 6 7 8 9";
        QTest::addRow("10 pages, page 1") << 10 << 1 << "1 2 3 4 5 6 7 8 ... 10";
        QTest::addRow("10 pages, page 7") << 10 << 7 << "1 2 3 4 5 6 7 8 ... 10";
        // With 10 pages the row passes straight from the start shape to the end shape between
        // pages 7 and 8; the middle shape does not occur.
        QTest::addRow("10 pages, page 8") << 10 << 8 << "1 ... 3 4 5 6 7 8 9 10";
        QTest::addRow("10 pages, page 10") << 10 << 10 << "1 ... 3 4 5 6 7 8 9 10";
        QTest::addRow("50 pages, page 7") << 50 << 7 << "1 2 3 4 5 6 7 8 ... 50";
        QTest::addRow("50 pages, page 8") << 50 << 8 << "1 ... 5 6 7 8 9 10 11 ... 50";
        QTest::addRow("50 pages, page 25") << 50 << 25 << "1 ... 22 23 24 25 26 27 28 ... 50";
        QTest::addRow("50 pages, page 43") << 50 << 43 << "1 ... 40 41 42 43 44 45 46 ... 50";
        // Page 43 still has the middle shape, 40 to 46. At 44 the last 8 pages show instead, from
        // 50-7=43 to 50.
        QTest::addRow("50 pages, page 44") << 50 << 44 << "1 ... 43 44 45 46 47 48 49 50";
    }
    void numbering()
    {
        QFETCH(int, total);
        QFETCH(int, page);
        QFETCH(QString, expected);
        PagenatorWidget bar(nullptr);
        // A child's isVisible() is true only while its ancestors are shown, so without this the
        // checks on the previous and next buttons would fail.
        bar.show();
        QSignalSpy changed(&bar, &PagenatorWidget::currentPageChanged);
        bar.setPagenator(total, page, false);
        QCOMPARE(row(bar), expected);
        QCOMPARE(checkedText(bar), QString::number(page));
        QCOMPARE(named(bar, "pushButtonPre")->isVisible(), page != 1);
        QCOMPARE(named(bar, "pushButtonNext")->isVisible(), page != total);
        // The spy was attached before setPagenator(), so a count of 0 shows that a page set by the
        // owner is not announced like a user's choice.
        QCOMPARE(changed.count(), 0);
    }

    void smallTotalHidesAndKeepsState()
    {
        PagenatorWidget bar(nullptr);
        bar.show();
        bar.setPagenator(20, 3, false);
        for (int total : {0, 1}) {
            // With 0 or 1 pages the bar hides and leaves its buttons as they were: page 3 stays
            // checked although page 1 was passed.
            bar.setPagenator(total, 1, false);
            QVERIFY(bar.isHidden());
            QCOMPARE(checkedText(bar), QStringLiteral("3"));
        }
        bar.setPagenator(4, 2, false);
        QVERIFY(bar.isHidden()); // only the owner shows it again
        QCOMPARE(row(bar), QStringLiteral("1 2 3 4"));
    }

    void userChoiceLocksUntilConfirmed()
    {
        PagenatorWidget bar(nullptr);
        bar.resize(900, 32);
        bar.show();
        // Page 10 of 50 shows pages 7 to 13, so 11 and 12, both clicked below, have a button.
        bar.setPagenator(50, 10, false);
        QSignalSpy changed(&bar, &PagenatorWidget::currentPageChanged);
        QPushButton *twelve = pageButton(bar, QStringLiteral("12"));
        QVERIFY(twelve);
        QTest::mouseClick(twelve, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 12);
        QCOMPARE(checkedText(bar), QStringLiteral("12"));
        // Locked: only the chosen page stays enabled, previous and next are disabled.
        for (QPushButton *b : bar.findChildren<QPushButton *>()) {
            if (b->isCheckable() && !b->isHidden())
                QCOMPARE(b->isEnabled(), b->text() == QLatin1String("12"));
        }
        QVERIFY(!named(bar, "pushButtonPre")->isEnabled());
        QVERIFY(!named(bar, "pushButtonNext")->isEnabled());
        // A disabled widget drops mouse events, so a second choice made before the owner's answer
        // is not announced.
        QTest::mouseClick(pageButton(bar, QStringLiteral("11")), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);

        // Passing the page that is already selected lifts the lock without a signal, so an owner
        // that answers currentPageChanged with setPagenator() does not start a loop.
        bar.setPagenator(50, 12, false); // the owner confirms
        QCOMPARE(changed.count(), 1);
        QVERIFY(pageButton(bar, QStringLiteral("11"))->isEnabled());
        QVERIFY(named(bar, "pushButtonPre")->isEnabled());

        // A click on the selected page emits nothing.
        QTest::mouseClick(pageButton(bar, QStringLiteral("12")), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);

        QTest::mouseClick(named(bar, "pushButtonNext"), Qt::LeftButton);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toInt(), 13);
        // The click on next has locked the bar again, so this answer must come before previous can
        // be clicked; from 13 that announces 12.
        bar.setPagenator(50, 13, false);
        QTest::mouseClick(named(bar, "pushButtonPre"), Qt::LeftButton);
        QCOMPARE(changed.at(2).at(0).toInt(), 12);
    }

    void previousOnFirstPageSelectsNothing()
    {
        PagenatorWidget bar(nullptr);
        bar.setPagenator(50, 1, false);
        QSignalSpy changed(&bar, &PagenatorWidget::currentPageChanged);
        // The previous button is hidden on page 1, so the method is called directly to reach the
        // lower bound.
        bar.previous();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(checkedText(bar), QStringLiteral("1"));
    }

    void zoomButtons()
    {
        PagenatorWidget bar(nullptr);
        bar.show();
        QVERIFY(named(bar, "pushButtonZoomOut")->isHidden());
        bar.setZoomVisible(true);
        // pushButtonZoomOut emits zoomBig and pushButtonZoomIn emits zoomSmall. One click on the
        // first and two on the second make swapped connections show up in the counts.
        QSignalSpy big(&bar, &PagenatorWidget::zoomBig);
        QSignalSpy small(&bar, &PagenatorWidget::zoomSmall);
        QTest::mouseClick(named(bar, "pushButtonZoomOut"), Qt::LeftButton);
        QTest::mouseClick(named(bar, "pushButtonZoomIn"), Qt::LeftButton);
        QTest::mouseClick(named(bar, "pushButtonZoomIn"), Qt::LeftButton);
        QCOMPARE(big.count(), 1);
        QCOMPARE(small.count(), 2);
    }

    void gotoTyping_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("gotoEnabled");
        QTest::addColumn<int>("jumpTo"); // 0: Return does nothing
        QTest::addRow("in range") << "37" << "37" << true << 37;
        QTest::addRow("top of range") << "50" << "50" << true << 50;
        // Keys are judged one at a time against the total of 50: "6" is accepted, "60" would
        // exceed 50, so the 0 is dropped and Return jumps to 6. In the next row "12" stays and the
        // 3 is dropped in the same way.
        QTest::addRow("above total refused as typed") << "60" << "6" << true << 6;
        QTest::addRow("three digits refused") << "123" << "12" << true << 12;
        // A lone 0 may stand in the field but is no page, so the button stays disabled and Return
        // announces nothing.
        QTest::addRow("zero") << "0" << "0" << false << 0;
        QTest::addRow("letters refused") << "a-" << "" << false << 0;
    }
    void gotoTyping()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(bool, gotoEnabled);
        QFETCH(int, jumpTo);
        PagenatorWidget bar(nullptr);
        bar.resize(900, 32);
        bar.show();
        bar.setPagenator(50, 1, false);
        auto *edit = bar.findChild<QLineEdit *>(QStringLiteral("pageEdit"));
        QVERIFY(!named(bar, "pushButtonGoto")->isEnabled());
        QSignalSpy changed(&bar, &PagenatorWidget::currentPageChanged);
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(named(bar, "pushButtonGoto")->isEnabled(), gotoEnabled);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), shown);
        if (jumpTo == 0) {
            QCOMPARE(changed.count(), 0);
        } else {
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).toInt(), jumpTo);
        }
    }

    void gotoRechecksRangeAfterSmallerTotal()
    {
        PagenatorWidget bar(nullptr);
        bar.resize(900, 32);
        bar.show();
        bar.setPagenator(50, 1, false);
        auto *edit = bar.findChild<QLineEdit *>(QStringLiteral("pageEdit"));
        QTest::keyClicks(edit, QStringLiteral("30"));
        // The typed 30 was valid for 50 pages and is out of range for 20. The button keeps the
        // state it got while typing, so the range has to be checked again at the click, which then
        // emits nothing.
        bar.setPagenator(20, 1, false);
        QSignalSpy changed(&bar, &PagenatorWidget::currentPageChanged);
        QVERIFY(named(bar, "pushButtonGoto")->isEnabled());
        QTest::mouseClick(named(bar, "pushButtonGoto"), Qt::LeftButton);
        QCOMPARE(changed.count(), 0);
        QString text = QStringLiteral("20");
        // The last page itself is valid: with 20 pages, 20 passes and 21 does not.
        QVERIFY(bar.pageValid(text));
        text = QStringLiteral("21");
        QVERIFY(!bar.pageValid(text));
    }

    void elidedLabel()
    {
        ElidedLabel label(nullptr);
        const QString text = QStringLiteral("a fairly long document name.pptx");
        // This is the width at which the text just fits. At exactly this width it shows whole and
        // without a tooltip; one pixel less must shorten it and put the full text in the tooltip.
        const int exact = QFontMetrics(label.font()).horizontalAdvance(text);
        label.setText(text);
        label.resize(exact, 30);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        // The qualified call reads the string the base label displays, while label.text() returns
        // the full text even when it is shortened on screen.
        QTRY_COMPARE(label.QLabel::text(), text);
        QCOMPARE(label.toolTip(), QString());
        label.resize(exact - 1, 30);
        QTRY_VERIFY(label.QLabel::text() != text);
        QVERIFY(label.QLabel::text().endsWith(QChar(0x2026)));
        QCOMPARE(label.toolTip(), text);
        QCOMPARE(label.text(), text);

        // The tooltip is limited in length: of these 2000 characters it keeps 1024.
        const QString longText(2000, QLatin1Char('x'));
        label.setText(longText);
        QTRY_COMPARE(label.toolTip().size(), 1024);
    }
};

QTEST_MAIN(TestPagenator)
#include "tst_pagenator.moc"
