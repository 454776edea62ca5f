/*
 * Checks short-lived windows and overlays (toasts, a splash, anchored pop-ups, a fading tip bar, a
 * dimming box, a rotating picture), mainly for where they stand and when they go. Helpers record
 * the geometry at the moment of showing, take the activation away and read the fade level.
 * QPointer turns null when its object is deleted, which tells a deleted window from a hidden one.
 * Many checks run in real time: a fixed wait shows that nothing has happened too early, then a
 * QTRY macro waits for the change. They need a platform that can expose and activate windows.
 */
#include "uicommon/cwidgettoppopup.h"
#include "uicommon/kymessagetip.h"
#include "uicommon/kysplashscreen.h"
#include "uicommon/messagetip.h"
#include "uicommon/messagetipbar.h"
#include "uicommon/qlightboxwidget.h"
#include "uicommon/rotatableicon.h"
#include "uicommon/rotatewidget.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The cast is unchecked, so the bar must carry a QGraphicsOpacityEffect as its graphics effect;
// with none set this would dereference null.
double opacity(MessageTipBar &bar)
{
    return static_cast<QGraphicsOpacityEffect *>(bar.graphicsEffect())->opacity();
}

// A plain top-level window to take the activation away from a pop-up.
void activateOther(QWidget &other)
{
    other.show();
    // On failure QVERIFY returns from this helper only. The failure is recorded, but the calling
    // test goes on with its next line.
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
}

// Where a window is at the moment it is shown, each time.
class ShownAt : public QObject
{
public:
    // The filter sees events before the window does, so the recorded place is the one the window
    // had when the Show event arrived, ahead of any correction made in response to it.
    explicit ShownAt(QWidget *window) { window->installEventFilter(this); }
    QList<QRect> places;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            places << static_cast<QWidget *>(watched)->geometry();
        // Passing the event on keeps the watched window working as usual; returning true would
        // swallow it.
        return QObject::eventFilter(watched, event);
    }
};

// An anchor window shown, and a toast set up as the classroom window's (hidden, not
// closed, at its end; 160 pixels below the anchor's top).
void setUpToast(QWidget &anchor, const QRect &geometry, KyMessageTip &tip)
{
    anchor.setGeometry(geometry);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    tip.setAutoClose(false);
    tip.setYOffset(160);
}

} // namespace

class TestTips : public QObject
{
    Q_OBJECT
private slots:
    void toastPlacementAndTimedHide()
    {
        QWidget anchor;
        KyMessageTip tip(nullptr);
        setUpToast(anchor, QRect(300, 200, 400, 300), tip);
        QElapsedTimer clock;
        clock.start();
        tip.showText(QStringLiteral("The teacher has entered the classroom"), &anchor, true);
        const QPoint top = anchor.mapToGlobal(QPoint(0, 0));
        // The anchor is 400 wide, so 200 is its middle and half the toast's width is taken off: a
        // toast 240 wide starts 80 pixels right of the anchor's left edge. QTRY allows the window
        // system time to settle the position.
        QTRY_COMPARE(tip.pos(), QPoint(top.x() + 200 - tip.width() / 2, top.y() + 160));
        // Subtracting the time already used puts the second text about 2 s after the first,
        // however long the placement check took.
        QTest::qWait(2000 - int(clock.elapsed()));
        tip.showText(QStringLiteral("Second message"), &anchor, true);
        const qint64 second = clock.elapsed();

        // The first timer still runs: the second text goes about 1 s after it appeared.
        QTest::qWait(500);
        QVERIFY(tip.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!tip.isVisible(), 3000);
        // The first text's timer ends about 3 s after the start, so the second text is up for
        // about 1 s. A timer of its own would keep it for about 3 s and break this limit.
        QVERIFY2(clock.elapsed() - second < 2000, "hidden by the first text's timer");
        // Without auto-hide it stays up (a fresh toast: earlier timers are never cancelled).
        KyMessageTip steady(nullptr);
        steady.setAutoClose(false);
        steady.showText(QStringLiteral("Stays"), &anchor, false);
        // Longer than the roughly 3 s after which a toast with auto-hide goes, so still being
        // visible means that no timer was started.
        QTest::qWait(3300);
        QVERIFY(steady.isVisible());
    }

    // The toast shows in its place at once, never first at the screen's corner, and a
    // new text while it is up is centred for its own width.
    void toastShowsInItsPlace()
    {
        QWidget anchor;
        KyMessageTip tip(nullptr);
        setUpToast(anchor, QRect(300, 200, 800, 500), tip);
        ShownAt shown(&tip);
        const QPoint top = anchor.mapToGlobal(QPoint(0, 0));
        // The anchor is 800 wide, so 400 is its middle. A toast 300 wide belongs 400-150=250
        // pixels from the anchor's left edge.
        auto placeFor = [&](int width) { return QPoint(top.x() + 400 - width / 2, top.y() + 160); };
        // Where the toast stands once every pending layout step has run.
        auto settled = [&tip] {
            // Layout requests are posted events. Delivering them first and then running the loop
            // brings out any late resize or move, so comparing with the earlier geometry proves
            // that the toast does not jump after it is shown.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return tip.geometry();
        };
        tip.showText(QStringLiteral("The server is reconnecting..."), &anchor, false);
        QCOMPARE(shown.places.size(), 1);
        QCOMPARE(shown.places.first().topLeft(), placeFor(shown.places.first().width()));
        QCOMPARE(settled(), shown.places.first());
        tip.showText(QStringLiteral("Connected"), &anchor, false);
        const QRect shorter = tip.geometry();
        // The place is computed from the new width. Keeping the left edge of the longer text would
        // leave this shorter toast off centre.
        QCOMPARE(shorter.topLeft(), placeFor(shorter.width()));
        QVERIFY(shorter.width() < shown.places.first().width());
        QCOMPARE(settled(), shorter);
        // Changing the text of a visible toast gives no Show event, so the count was still 1.
        // Hiding it first makes the next text a real second showing, and the count becomes 2.
        tip.hide();
        tip.showText(QStringLiteral("The server is reconnecting again, please wait"), &anchor, false);
        QCOMPARE(shown.places.size(), 2);
        QCOMPARE(shown.places.last().topLeft(), placeFor(shown.places.last().width()));
        QVERIFY(shown.places.last().width() > shown.places.first().width());
        QCOMPARE(settled(), shown.places.last());
    }

    // The splash is centred on the screen when it shows, whoever (if anyone) places
    // windows.
    void splashShowsCentred()
    {
        KySplashScreen splash;
        ShownAt shown(&splash);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // The available area leaves out panels and docks, so the centre can differ from that of
        // the whole screen.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(shown.places.size(), 1);
        // Checks the place at the Show event, and the next line the place after exposure, so a
        // splash that is moved to the centre only later fails here.
        QCOMPARE(shown.places.first().center(), available.center());
        QCOMPARE(splash.frameGeometry().center(), available.center());
    }

    void closingToastIsDeleted()
    {
        QWidget anchor;
        anchor.resize(300, 300);
        anchor.show();
        QPointer<KyMessageTip> tip = new KyMessageTip(nullptr);
        // setAutoClose(false) is not called here, so at the end of its time the toast closes and
        // is deleted instead of only being hidden. That is why it is created with new and watched
        // through a QPointer.
        tip->showText(QStringLiteral("closing"), &anchor, true);
        QTRY_VERIFY_WITH_TIMEOUT(tip.isNull(), 5000);
    }

    void popupGeometry()
    {
        auto *popup = new CWidgetTopPopup(200, 100);
        // The window is the body plus 10 pixels on each side: 200+20 by 100+20. The triangle, 12
        // wide, is centred at (220-12)/2=104 and ends at y 4+6=10, where the body begins.
        QCOMPARE(popup->size(), QSize(220, 120));
        QLabel *triangle = popup->findChild<QLabel *>();
        QCOMPARE(triangle->geometry(), QRect(104, 4, 12, 6));
        QCOMPARE(popup->body()->geometry(), QRect(10, 10, 200, 100));
        delete popup;

        QWidget anchor;
        anchor.setGeometry(400, 300, 120, 40);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        QPointer<CWidgetTopPopupMessage> message = new CWidgetTopPopupMessage(300, 50, &anchor, true);
        message->SetText(QStringLiteral("Switched"));
        QPushButton *button = message->findChild<QPushButton *>();
        // A button 100 wide in a body 300 wide leaves (300-100)/2=100 on each side.
        QCOMPARE(button->geometry(), QRect(100, 15, 100, 30));
        QCOMPARE(button->text(), QStringLiteral("I know"));
        QCOMPARE(message->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly) != nullptr, true);
        // The anchor is 120 wide and the pop-up 300+20=320, so 60-160 lines up their middles, and
        // 40, the anchor's height, puts the pop-up directly beneath it.
        const QPoint under = anchor.mapToGlobal(QPoint(60 - 160, 40));
        QTRY_COMPARE(message->pos(), under);
        QTest::mouseClick(button, Qt::LeftButton);
        // The click closes the pop-up and also deletes it. The deletion may wait for the event
        // loop, hence QTRY.
        QTRY_VERIFY(message.isNull());
    }

    void popupClosesOnDeactivation_data()
    {
        QTest::addColumn<int>("kind"); // 0 plain pop-up, 1 message without button, 2 with button
        QTest::addColumn<bool>("closes");
        QTest::addRow("plain pop-up") << 0 << true;
        QTest::addRow("message without button") << 1 << true;
        QTest::addRow("message with button") << 2 << false;
    }
    void popupClosesOnDeactivation()
    {
        QFETCH(int, kind);
        QFETCH(bool, closes);
        QWidget anchor;
        anchor.setGeometry(100, 100, 200, 40);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        QPointer<CWidgetTopPopup> popup;
        if (kind == 0) {
            popup = new CWidgetTopPopup(200, 100);
            popup->move(150, 200);
            popup->show();
            popup->activateWindow();
        } else {
            // The message pop-up places, shows and activates itself when constructed, so unlike
            // the plain one it needs no move(), show() or activateWindow() here.
            popup = new CWidgetTopPopupMessage(324, 50, &anchor, kind == 2);
        }
        // The pop-up must really be active first; otherwise activating the other window would take
        // nothing from it and no deactivation would be seen.
        QVERIFY(QTest::qWaitForWindowActive(popup));
        QWidget other;
        other.setGeometry(600, 400, 200, 200);
        activateOther(other);
        if (closes) {
            QTRY_VERIFY(popup.isNull());
        } else {
            // Proving that nothing closes takes a fixed wait, long enough for a close and a
            // deferred deletion to run. The pop-up is then still alive, so the test deletes it
            // itself.
            QTest::qWait(200);
            QVERIFY(!popup.isNull());
            delete popup;
        }
    }

    void messageWithoutButtonClosesAfter3s()
    {
        QWidget anchor;
        anchor.setGeometry(100, 100, 200, 40);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        QElapsedTimer clock;
        // Started before the pop-up is built, so the measured time includes the whole span of its
        // timer and the lower limit at the end holds.
        clock.start();
        QPointer<CWidgetTopPopupMessage> message = new CWidgetTopPopupMessage(
            324, 50, &anchor, false);
        message->SetText(QStringLiteral("Mac devices do not currently support switching lines"));
        QTest::qWait(2500);
        QVERIFY(!message.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(message.isNull(), 3000);
        // A coarse timer (Qt's default) may fire up to 5% early.
        QVERIFY2(clock.elapsed() >= 2850, qPrintable(QString::number(clock.elapsed())));
    }

    void tipBarWidthsAndIcons_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("picture");
        // The second value is what the bar adds to the width of its text: 51 without an icon, and
        // 30 more for either a spinner or a picture. The two are never on together.
        QTest::addRow("none") << int(MessageTipBar::NoIcon) << 51 << false << false;
        QTest::addRow("spinner") << int(MessageTipBar::Loading) << 81 << true << false;
        QTest::addRow("warning") << int(MessageTipBar::Warning) << 81 << false << true;
        QTest::addRow("complete") << int(MessageTipBar::Complete) << 81 << false << true;
        QTest::addRow("error") << int(MessageTipBar::Error) << 81 << false << true;
    }
    void tipBarWidthsAndIcons()
    {
        QFETCH(int, icon);
        QFETCH(int, extra);
        QFETCH(bool, spinner);
        QFETCH(bool, picture);
        QWidget host;
        host.resize(800, 400);
        MessageTipBar bar(&host);
        const QString text = QStringLiteral("Republishing the camera");
        bar.showTip(text, MessageTipBar::Icon(icon), QPoint(400, 100));
        QLabel *tipLabel = bar.getTipLabel();
        QCOMPARE(tipLabel->width(), QFontMetrics(tipLabel->font()).horizontalAdvance(text));
        QCOMPARE(bar.width(), tipLabel->width() + extra);
        // The host window is not shown, yet parts of the bar count as visible, since the bar is a
        // window of its own by default.
        QCOMPARE(bar.findChild<RotatableIcon *>()->isVisible(), spinner);
        QCOMPARE(bar.findChild<RotatableIcon *>()->isRunning(), spinner);
        QLabel *iconLabel = nullptr;
        for (QLabel *l : bar.findChildren<QLabel *>()) {
            // The icon label is found by elimination: it is the bar's label that does not hold the
            // text.
            if (l != tipLabel)
                iconLabel = l;
        }
        QCOMPARE(iconLabel->isVisible(), picture);
        QCOMPARE(!iconLabel->pixmap(Qt::ReturnByValue).isNull(), picture);
        // The given point is the middle of the bar's top edge, not its left corner: a bar 200 wide
        // asked for at x 400 stands at 300.
        QCOMPARE(bar.pos(), QPoint(400 - bar.width() / 2, 100));
    }

    void tipBarTimings()
    {
        MessageTipBar bar;
        auto *group = bar.findChild<QSequentialAnimationGroup *>();
        // The default run lasts 5.8 s in all; setDuration() shortens it so that the fades can be
        // watched here.
        QCOMPARE(group->totalDuration(), 5800);
        bar.setDuration(200, 600);
        QElapsedTimer clock;
        clock.start();
        bar.showTip(QStringLiteral("Network is poor"), MessageTipBar::Warning, QPoint(300, 50));
        // Read before the event loop has run, so this is the starting value of the fade. It rises
        // to 0.8, not to full opacity.
        QCOMPARE(opacity(bar), 0.0);
        QTRY_COMPARE(opacity(bar), 0.8);
        QVERIFY(bar.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isVisible(), 3000);
        QVERIFY(clock.elapsed() >= 950);

        // A second tip while fading in starts again from 0.
        bar.showTip(QStringLiteral("one"), MessageTipBar::NoIcon, QPoint(300, 50));
        // Waiting until the first tip is above 0.2 gives the next check its meaning: below 0.2
        // right after the second call can only come from a restart.
        QTRY_VERIFY(opacity(bar) > 0.2);
        bar.showTip(QStringLiteral("two"), MessageTipBar::NoIcon, QPoint(300, 50));
        QVERIFY(opacity(bar) < 0.2);
        bar.stopTip();
        QVERIFY(!bar.isVisible());

        // This kind of tip has no fade: it is at full opacity at once and is still up after 1200
        // ms, longer than the 950 ms checked for the timed one.
        bar.showNormalTip(QStringLiteral("Break: 05:00"));
        QCOMPARE(opacity(bar), 1.0);
        QTest::qWait(1200);
        QVERIFY(bar.isVisible());
    }

    void tipBarShowsDesktopWord()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(!desktop.isEmpty());
        MessageTipBar bar;
        // Both occurrences of the desktop folder's path are replaced by the word, and the rest of
        // each path stays.
        bar.showTip(QStringLiteral("Saved to %1/kaiyo and %1/x").arg(desktop), MessageTipBar::Complete, QPoint());
        QCOMPARE(bar.getTipLabel()->text(), QStringLiteral("Saved to Desktop/kaiyo and Desktop/x"));
        // The match is case-sensitive: the same path in capitals is left as it is.
        bar.showTip(QStringLiteral("Saved to %1").arg(desktop.toUpper()), MessageTipBar::Complete, QPoint());
        QCOMPARE(bar.getTipLabel()->text(), QStringLiteral("Saved to %1").arg(desktop.toUpper()));
    }

    void messageTipButtonHides()
    {
        QPointer<MessageTip> tip = new MessageTip;
        tip->setTipsLabelText(QStringLiteral("Class starts in 5 minutes"));
        tip->setTipButtonVisible(true);
        tip->show();
        QVERIFY(QTest::qWaitForWindowExposed(tip));
        QVERIFY(tip->findChild<QLabel *>(QStringLiteral("labelTime"))->isHidden());
        QTest::mouseClick(tip->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QVERIFY(!tip->isVisible());
        // Gives a deferred deletion the chance to run. The tip still exists afterwards, so its
        // button only hides it and the owner has to delete it.
        QTest::qWait(50);
        QVERIFY(!tip.isNull());
        delete tip;
    }

    void lightBoxFollowsParent()
    {
        QWidget window;
        window.resize(400, 300);
        auto *inner = new QWidget(&window);
        inner->resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The box is given an inner widget but attaches itself to that widget's top-level window,
        // so it covers the whole window and not just the 100 by 100 part.
        auto *box = new QLightBoxWidget(inner, true);
        QCOMPARE(box->parentWidget(), &window);
        QVERIFY(box->isHidden());
        window.resize(420, 320); // hidden: nothing happens
        // A hidden box does not follow the window's size; it takes it over in show(), and from
        // then on follows each resize.
        QCOMPARE(box->size() == QSize(420, 320), false);
        box->show();
        QCOMPARE(box->size(), QSize(420, 320));
        window.resize(500, 350);
        QTRY_COMPARE(box->size(), QSize(500, 350));
        // The snapshot shows darkened by black at alpha 220.
        window.setStyleSheet(QStringLiteral("background:#FFFFFF;"));
        // The picture behind the box is taken when it is shown, so the new white background
        // appears only after hiding and showing it again.
        box->hide();
        box->show();
        QTest::qWait(50);
        const QRgb dimmed = box->grab().toImage().pixel(200, 150);
        // Black at alpha 220 leaves 255-220=35 of a white 255. The tolerance of 2 allows for
        // rounding in the blending.
        QVERIFY2(qAbs(qRed(dimmed) - 35) <= 2, qPrintable(QString::number(qRed(dimmed))));
        // A later child of the window goes below the overlay again.
        auto *late = new QWidget(&window);
        late->show();
        // Siblings are stacked in the order of children(), the last on top, so the box has to move
        // itself behind the newcomer in that list to keep covering it.
        QCOMPARE(window.children().last(), box);
    }

    void rotateWidgetAngles_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<int>>("tail");
        // The angle returns to 0 only on the tick after it has reached or passed 360, so 360
        // itself is seen. With step 7 it goes 350, 357, 364 and then to 0, not to 4: the excess is
        // dropped.
        QTest::addRow("step 5") << 5 << QList<int>{355, 360, 0, 5};
        QTest::addRow("step 7") << 7 << QList<int>{350, 357, 364, 0, 7};
    }
    void rotateWidgetAngles()
    {
        QFETCH(int, step);
        QFETCH(QList<int>, tail);
        RotateWidget widget;
        // An interval of -1 starts no timer, so the angle changes only through the updateAngle()
        // calls below and the sequence is exact.
        widget.startAnimation(QPixmap(20, 20), -1, step);
        QTest::qWait(30);
        QCOMPARE(widget.angle(), 0); // no interval: no ticks
        // Ends only if the first value of the tail is hit exactly, so a new row must start with a
        // multiple of its step, as 355=71*5 and 350=50*7 do.
        while (widget.angle() != tail.first())
            widget.updateAngle();
        QList<int> seen{widget.angle()};
        for (int i = 1; i < tail.size(); ++i) {
            widget.updateAngle();
            seen << widget.angle();
        }
        QCOMPARE(seen, tail);
    }
};

QTEST_MAIN(TestTips)
#include "tst_tips.moc"
