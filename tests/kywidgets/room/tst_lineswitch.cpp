// The media line controls: the line button's busy look, the one line-switch box
// through the phases of a switch, the notice box and the line list.
#include "room/vendorselectbutton.h"
#include "room/vendorselectmenu.h"
#include "room/vendorswitchmessagebox.h"
#include "room/vendorswitchmessagetips.h"
#include "uicommon/cwidgettoppopup.h"

#include <kyvendormanager.h>

#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QTextDocument>
#include <QPushButton>
#include <QtTest>

class TestLineSwitch : public QObject
{
    Q_OBJECT
private:
    template<typename T = QLabel>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    // The box's labels hold rich text; this leaves only the words, so the tests do not depend on
    // the markup.
    static QString plain(const QString &html)
    {
        QTextDocument doc;
        doc.setHtml(html);
        return doc.toPlainText();
    }
    // Hidden buttons are skipped, and visibility is judged relative to w, so the answer does not
    // depend on w itself being on screen.
    static QPushButton *buttonWithText(QWidget *w, const QString &text)
    {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisibleTo(w))
                return b;
        return nullptr;
    }
    // The box of the process, made in the phase, as the classroom window does.
    static VendorSwitchMessageBox *box(VendorSwitchState state, int line, bool peerLacksLine = false)
    {
        bool created = false;
        VendorSwitchMessageBox *b = GetSwitchMessBox(created, state, line, nullptr);
        b->SetSwitchState(state, line, peerLacksLine);
        return b;
    }

private slots:
    // Without this a box left open by one test would be handed to the next with its old phase and
    // line. The wait lets the process-wide state settle first.
    void cleanup()
    {
        box(NoSwitchBox, 2);
        QTRY_COMPARE(GetSwitchMessBoxState(), NoSwitchBox);
    }
    void buttonBusyLook_data();
    void buttonBusyLook();
    void buttonMessageInsteadOfList();
    void oneBoxPerProcess();
    void phases_data();
    void phases();
    void sameStateTwice();
    void successCountsDownAndCloses();
    void unsupportedLineLayout();
    void failureButtons();
    void noticeBox();
    void lineList();
};

void TestLineSwitch::buttonBusyLook_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("busy");
    for (int s : { 0, 3, 5, 6, 7, 8 })
        QTest::addRow("%d busy", s) << s << true;
    for (int s : { 1, 2, 4, 9 })
        QTest::addRow("%d normal", s) << s << false;
}

void TestLineSwitch::buttonBusyLook()
{
    QFETCH(int, state);
    QFETCH(bool, busy);
    VendorSelectButton line(true, 2, nullptr);
    QCOMPARE(line.size(), QSize(130, 40));
    // isVisible is true only below a shown window, so the button has to be on screen before its
    // labels are checked.
    line.show();
    // The label with the line name is taken as the first QLabel child, so the order in which the
    // button creates its labels matters here.
    auto *name = line.findChildren<QLabel *>().value(0);
    auto *push = line.findChild<QPushButton *>();
    QCOMPARE(name->text(), QStringLiteral("Voice line 2"));
    line.SetSwitchState(VendorSwitchState(state), 4);
    // The name follows the new line even in a busy phase, where the label itself is hidden behind
    // the busy animation.
    QCOMPARE(name->text(), QStringLiteral("Voice line 3"));
    QCOMPARE(push->isEnabled(), !busy);
    QCOMPARE(name->isVisible(), !busy);
    QCOMPARE(child(&line, "vendorBusyLabel")->isVisible(), busy);
    // The animation has to stop as well as hide, or it would go on using timer events unseen.
    QCOMPARE(child(&line, "vendorBusyLabel")->movie()->state() == QMovie::Running, busy);
    QCOMPARE(child(&line, "vendorArrowLabel")->isEnabled(), !busy);

    // An invalid phase shows the new line and keeps the look.
    line.SetSwitchState(VendorSwitchState(10), 1);
    QCOMPARE(name->text(), QStringLiteral("Voice line 1"));
    QCOMPARE(push->isEnabled(), !busy);
    QCOMPARE(child(&line, "vendorBusyLabel")->isVisible(), busy);
}

void TestLineSwitch::buttonMessageInsteadOfList()
{
    VendorSelectButton line(true, 2, nullptr);
    line.show();
    QSignalSpy clicks(&line, &VendorSelectButton::SigVendorSelectBtClicked);
    // A click only emits the signal. Opening the list or the message is a separate call, made here
    // by the test in place of the owner.
    line.findChild<QPushButton *>()->click();
    QCOMPARE(clicks.count(), 1);
    line.ShowVendorSelectMenu(true, true);
    auto *message = line.findChild<CWidgetTopPopupMessage *>();
    QVERIFY(message);
    QVERIFY(message->isVisible());
    bool found = false;
    // The message label is found by its text, and one match among all labels of the popup is
    // enough.
    for (QLabel *label : message->findChildren<QLabel *>())
        found = found || label->text() == QStringLiteral("This device does not currently support switching lines");
    QVERIFY(found);

    // Without the menu the button only shows the line.
    VendorSelectButton plainButton(false, 1, nullptr);
    QSignalSpy none(&plainButton, &VendorSelectButton::SigVendorSelectBtClicked);
    plainButton.findChild<QPushButton *>()->click();
    QCOMPARE(none.count(), 0);
    QVERIFY(!plainButton.findChild<QLabel *>(QStringLiteral("vendorArrowLabel")));
}

void TestLineSwitch::oneBoxPerProcess()
{
    QCOMPARE(GetSwitchMessBoxState(), NoSwitchBox);
    bool created = false;
    QPointer<VendorSwitchMessageBox> first = GetSwitchMessBox(created, SwitchingBySelf, 2, nullptr);
    QVERIFY(created);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowModality(), Qt::NonModal);
    QCOMPARE(GetSwitchMessBoxState(), SwitchingBySelf);
    // A different phase and line are passed on purpose: with a box already there, both are ignored
    // and created turns false.
    VendorSwitchMessageBox *again = GetSwitchMessBox(created, SwitchFailed, 4, nullptr);
    QVERIFY(!created);
    QCOMPARE(again, first.data());
    QCOMPARE(GetSwitchMessBoxState(), SwitchingBySelf);  // unchanged
    first->hide();
    ShowSwitchMessBox();
    QVERIFY(first->isVisible());
    first->SetSwitchState(NoSwitchBox, 2);
    // The state is cleared at once, although the old box object still exists until the event loop
    // runs.
    QCOMPARE(GetSwitchMessBoxState(), NoSwitchBox);
    // The next switch right away gets a box of its own, not the closing one.
    QPointer<VendorSwitchMessageBox> next = GetSwitchMessBox(created, SwitchingByTeacher, 2, nullptr);
    QVERIFY(created);
    QVERIFY(next != first);
    QTRY_VERIFY(!first);
    // The late end of the first box must not clear what is stored for the second one, so its
    // pointer and state are checked after the first has gone.
    QVERIFY(next);
    QCOMPARE(GetSwitchMessBoxState(), SwitchingByTeacher);
}

void TestLineSwitch::phases_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("closable");
    const QSize normal(420, 258);
    // The phases that end in failure need the larger box, as they show two buttons under the text.
    const QSize large(420, 320);
    const QString wait = QStringLiteral("It takes about a few seconds. Please be patient");
    const QStringList both{ "Switch to original line", "Reswitch" };
    QTest::addRow("0 switching") << 0 << normal << "We are trying to switch to Voice line 3" << wait
                                 << QStringList() << true << false;
    QTest::addRow("3 teacher switching") << 3 << normal << "The teacher is trying to switch to Voice line 3" << wait
                                         << QStringList() << true << false;
    QTest::addRow("1 success") << 1 << normal << "You successfully switch to the line Voice line 3" << "3s Close"
                               << QStringList() << false << true;
    QTest::addRow("4 student success") << 4 << normal << "You successfully switch to the line Voice line 3"
                                       << "3s Close" << QStringList() << false << true;
    // This phase has neither an animation nor a result icon, and it cannot be closed or answered:
    // the user just waits for the teacher.
    QTest::addRow("5 accident") << 5 << normal << "There was a slight accident in the handover"
                                << "Please wait patiently while the teacher is switching over" << QStringList()
                                << false << false;
    QTest::addRow("6 teacher failed")
        << 6 << large << "Switch failure"
        << "Student switch is successful, but teacher fail to switch,unable to speak normally, please try again"
        << both << false << false;
    QTest::addRow("7 student failed")
        << 7 << large << "Switch failure"
        << "Teacher switch is successful, but students fail to switch,unable to speak normally, please try again"
        << both << false << false;
    QTest::addRow("8 failed") << 8 << large << "Switch failure" << "Unable to speak normally, please try again"
                              << both << false << false;
}

void TestLineSwitch::phases()
{
    QFETCH(int, state);
    QFETCH(QSize, size);
    QFETCH(QString, heading);
    QFETCH(QString, detail);
    QFETCH(QStringList, buttons);
    QFETCH(bool, loading);
    QFETCH(bool, closable);
    VendorSwitchMessageBox *b = box(SwitchingBySelf, 2);
    // The line changes from 2 to 4 along with the phase. In the row for phase 0 that is what makes
    // the call take effect, since the same phase and line would be skipped.
    b->SetSwitchState(VendorSwitchState(state), 4, false);
    QCOMPARE(b->size(), size);
    QCOMPARE(plain(child(b, "switchHeading")->text()), heading);
    QCOMPARE(plain(child(b, "switchDetail")->text()), detail);
    QStringList shown;
    // The buttons are gathered in a fixed order, old line first, to match the expected list.
    for (const char *name : { "switchOldLineButton", "switchRetryButton" })
        if (child<QPushButton>(b, name)->isVisibleTo(b))
            shown << child<QPushButton>(b, name)->text();
    QCOMPARE(shown, buttons);
    QCOMPARE(child(b, "switchLoading")->isVisibleTo(b), loading);
    QCOMPARE(child(b, "switchLoading")->movie()->state() == QMovie::Running, loading);
    // The icon takes the place of the animation once there is a result, so the two are not shown
    // together; phase 5 shows neither.
    QCOMPARE(child(b, "switchResultIcon")->isVisibleTo(b), !loading && state != 5);
    // The close button of the title strip: only where the switch is over.
    bool closeShown = false;
    // The close button has no object name, so it is recognised by that and by its size of 18 by
    // 18. A change of its size would make the closable rows fail.
    for (QPushButton *p : b->findChildren<QPushButton *>())
        if (p->objectName().isEmpty() && p->isVisibleTo(b) && p->size() == QSize(18, 18))
            closeShown = true;
    QCOMPARE(closeShown, closable);
}

void TestLineSwitch::sameStateTwice()
{
    VendorSwitchMessageBox *b = box(SwitchingBySelf, 2);
    QLabel *heading = child(b, "switchHeading");
    // A text the box would never write itself shows whether the next call rewrote the heading.
    heading->setText(QStringLiteral("marker"));
    b->SetSwitchState(SwitchingBySelf, 2);
    QCOMPARE(heading->text(), QStringLiteral("marker"));  // nothing happened
    // Phase and line count together, so a new line in the same phase does update the box.
    b->SetSwitchState(SwitchingBySelf, 4);
    QCOMPARE(plain(heading->text()), QStringLiteral("We are trying to switch to Voice line 3"));

    // A box made directly in phase 7 keeps the plain layout whatever the peer lacks.
    box(NoSwitchBox, 4);
    QTRY_COMPARE(GetSwitchMessBoxState(), NoSwitchBox);
    VendorSwitchMessageBox *seven = box(StudentSwitchFailed, 4, true);
    QVERIFY(child(seven, "switchHeading")->isVisibleTo(seven));
    QVERIFY(child<QPushButton>(seven, "switchRetryButton")->isVisibleTo(seven));
}

void TestLineSwitch::successCountsDownAndCloses()
{
    QPointer<VendorSwitchMessageBox> b = box(SwitchingBySelf, 2);
    b->SetSwitchState(SwitchSucceeded, 2);
    QLabel *detail = child(b, "switchDetail");
    QCOMPARE(plain(detail->text()), QStringLiteral("3s Close"));
    QTRY_COMPARE_WITH_TIMEOUT(plain(detail->text()), QStringLiteral("2s Close"), 1500);
    // Success is the exception to the rule that a repeated phase does nothing: the countdown
    // starts over.
    b->SetSwitchState(SwitchSucceeded, 2);  // the same success again restarts at 3
    QCOMPARE(plain(detail->text()), QStringLiteral("3s Close"));
    QStringList seen;
    QElapsedTimer clock;
    clock.start();
    // The detail label belongs to the box, so it may be read only while the guarded pointer is
    // set. The pointer is tested again after each qWait, during which the box can be deleted, and
    // 8 s bounds the loop if it never closes.
    while (b && clock.elapsed() < 8000) {
        const QString now = plain(detail->text());
        if (seen.isEmpty() || seen.last() != now)
            seen << now;
        QTest::qWait(50);
    }
    QVERIFY(!b);
    // Sampling every 50 ms cannot miss a text that stays for a second, so the four must appear in
    // order, with 0s shown before the box goes.
    QCOMPARE(seen.mid(0, 4), (QStringList{ "3s Close", "2s Close", "1s Close", "0s Close" }));
    QCOMPARE(GetSwitchMessBoxState(), NoSwitchBox);
}

void TestLineSwitch::unsupportedLineLayout()
{
    VendorSwitchMessageBox *b = box(SwitchingBySelf, 2);
    // The layout for a missing line is reached by moving an open box from another phase into phase
    // 7 with the flag set.
    b->SetSwitchState(StudentSwitchFailed, 4, true);
    auto *oldLine = child<QPushButton>(b, "switchOldLineButton");
    QVERIFY(!child(b, "switchHeading")->isVisibleTo(b));
    // Trying again is not offered, because the other side would still lack the line; going back to
    // the old line is the one button checked as staying.
    QVERIFY(!child<QPushButton>(b, "switchRetryButton")->isVisibleTo(b));
    QCOMPARE(plain(child(b, "switchDetail")->text()),
             QStringLiteral("The other party’s computer system does not support the line"));
    QCOMPARE(child(b, "switchDetail")->geometry(), QRect(10, 25, 380, 50));
    QCOMPARE(child(b, "switchResultIcon")->geometry(), QRect(177, 40, 48, 48));
    QCOMPARE(oldLine->pos(), QPoint(139, 180));

    QSignalSpy back(b, &VendorSwitchMessageBox::sigSwitchToOldLine);
    oldLine->click();
    QCOMPARE(back.count(), 1);
    // The click itself already puts the button back in its normal place, before any new phase is
    // set.
    QCOMPARE(oldLine->pos(), QPoint(59, 190));
    b->SetSwitchState(SwitchingBySelf, 2);
    QVERIFY(child(b, "switchHeading")->isVisibleTo(b));
    // The next phase has to undo the rest of the special layout: the heading returns and the
    // detail text moves down from 25 to 35.
    QCOMPARE(child(b, "switchDetail")->geometry(), QRect(10, 35, 380, 50));
}

void TestLineSwitch::failureButtons()
{
    QPointer<VendorSwitchMessageBox> b = box(SwitchingBySelf, 2);
    b->SetSwitchState(SwitchFailed, 2);
    QSignalSpy retries(b.data(), &VendorSwitchMessageBox::sigRetry);
    child<QPushButton>(b, "switchRetryButton")->click();
    QCOMPARE(retries.count(), 1);

    // The box stays open after a retry, so the same one can go straight on to the phase without an
    // answer.
    b->SetSwitchState(SwitchNoAnswer, 2);
    QCOMPARE(b->size(), QSize(420, 320));
    QWidget *reasons = child<QWidget>(b, "switchReasonsPanel");
    QVERIFY(reasons->isVisibleTo(b));
    QCOMPARE(child<QWidget>(b, "switchTextPanel")->y(), 30);
    // The search is limited to the reasons panel because the box has another button with the text
    // Reswitch. Both lead to sigRetry, so the count goes from 1 to 2.
    buttonWithText(reasons, QStringLiteral("Reswitch"))->click();
    QCOMPARE(retries.count(), 2);
    buttonWithText(reasons, QStringLiteral("Cancel"))->click();
    // Cancel ends the switch altogether: the box goes and the process-wide state is cleared with
    // it.
    QTRY_VERIFY(!b);
    QCOMPARE(GetSwitchMessBoxState(), NoSwitchBox);
}

void TestLineSwitch::noticeBox()
{
    QPointer<VendorSwitchMessageTips> tips = new VendorSwitchMessageTips(nullptr);
    QVERIFY(!tips->isVisible());
    // Constructing the notice does not show it. ShowTips does, and it returns while the box is
    // still open, so the test can go on to press the button.
    tips->ShowTips();
    QVERIFY(tips->isVisible());
    QCOMPARE(child(tips, "tipsText")->text(),
             QStringLiteral("The student computer system does not support this line, please switch to line 2"));
    QVERIFY(child(tips, "tipsText")->isVisibleTo(tips));
    child<QPushButton>(tips, "tipsOkButton")->click();
    QTRY_VERIFY(!tips);
}

void TestLineSwitch::lineList()
{
    QPointer<VendorSelectMenu> menu = new VendorSelectMenu(2, 3, nullptr);
    QCOMPARE(menu->size(), QSize(150, 140));
    QStringList names;
    QList<int> lines;
    // Row names and the LineNum property use the line values 1, 2 and 4, while the visible names
    // count 1 to 3.
    for (int index : { 1, 2, 4 }) {
        auto *row = menu->findChild<QPushButton *>(QStringLiteral("vendorRow%1").arg(index));
        QVERIFY(row);
        lines << row->property("LineNum").toInt();
        names << row->findChild<QLabel *>()->text();
        // The tick exists only in the row of the current line, here 2; the other rows have no such
        // label at all.
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("vendorSelectedTick")) != nullptr, index == 2);
    }
    QCOMPARE(lines, (QList<int>{ 1, 2, 4 }));
    QCOMPARE(names, (QStringList{ "Voice line 1", "Voice line 2", "Voice line 3" }));
    menu->show();
    QSignalSpy picks(menu.data(), &VendorSelectMenu::SigSelectChange);
    menu->findChild<QPushButton *>(QStringLiteral("vendorRow4"))->click();
    QCOMPARE(picks.count(), 1);
    // The signal carries the line value 4, not the 3 in the visible name, so receivers can pass it
    // on as a line without converting it.
    QCOMPARE(picks.first().at(0).toInt(), 4);
    // Picking a line also ends the menu, which deletes itself once events are processed.
    QTRY_VERIFY(!menu);
}

QTEST_MAIN(TestLineSwitch)
#include "tst_lineswitch.moc"
