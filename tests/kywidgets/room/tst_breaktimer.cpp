// The break timer: which lessons get a break, the tip a minute before, the overlay
// with its countdown, the test settings, and the overlay following the window.
#include "room/breakwidget/kybreakmanager.h"
#include "room/breakwidget/kybreakwidget.h"
#include "uicommon/messagetipbar.h"

#include <kyoption.h>

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

// Starts KyBreakManager with a lesson start some seconds in the past, so that its first tick lands
// on the wanted second, then checks the tip or overlay it puts up. With 40 contract hours and 90
// minutes the break runs from second 2400 to 3000, and the tip comes in the minute before. Once
// the overlay is up it counts down by itself, and the manager only passes on moves, resizes and
// visibility. The ForTest settings are shared by the whole process, so they are wiped after each
// test.
class TestBreakTimer : public QObject
{
    Q_OBJECT
private:
    // The classroom window with its document area.
    struct Room
    {
        QWidget window;
        QWidget *doc = nullptr;
        KyBreakManager *manager = nullptr;
        Room()
        {
            window.resize(1000, 700);
            window.move(40, 30);
            doc = new QWidget(&window);
            doc->setGeometry(200, 90, 640, 480);
            manager = new KyBreakManager(doc, &window);
            window.show();
        }
        QTimer *timer() const { return manager->findChild<QTimer *>(); }
        MessageTipBar *tip() const { return window.findChild<MessageTipBar *>(); }
        KyBreakWidget *overlay() const { return window.findChild<KyBreakWidget *>(); }
    };
    static QString shownTime(KyBreakWidget *overlay)
    {
        return overlay->findChild<QLabel *>(QStringLiteral("breakMinutes"))->text() + QLatin1Char(':')
            + overlay->findChild<QLabel *>(QStringLiteral("breakSeconds"))->text();
    }
    static void setTest(const QString &key, const QVariant &value)
    {
        KyOption::settings()->setOption(QStringLiteral("ForTest"), key, value);
    }
    static uint now() { return uint(QDateTime::currentSecsSinceEpoch()); }

private slots:
    // Runs after each data row too, also when a check failed. Left-over values would replace the
    // figures other tests pass to startCountdown, so the keys are emptied through KyOption and the
    // group is then removed from the settings file.
    void cleanup()
    {
        for (const char *key : { "contractHours", "courseDuration", "classStartTime", "breakTimeSecond" })
            setTest(QString::fromLatin1(key), QVariant());
        QSettings(KyOption::getSettingFile(), QSettings::IniFormat).remove(QStringLiteral("ForTest"));
    }
    void whoGetsABreak_data();
    void whoGetsABreak();
    void firstTick_data();
    void firstTick();
    void testSettingsReplaceFigures();
    void countdownToClose();
    void overlayFollowsWindow();
    void closeButtonEndsBreak();
    void overlayGoneBeforeManager();
};

void TestBreakTimer::whoGetsABreak_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("startedAgo");
    QTest::addColumn<bool>("counting");
    QTest::addRow("40 / 90 before the break") << 40 << 90 << 100 << true;
    QTest::addRow("start in the future") << 40 << 90 << -300 << true;
    // The last five seconds still count, but with four left (2996 of 3000) no countdown is
    // started.
    QTest::addRow("break nearly over still counts") << 40 << 90 << 2995 << true;
    QTest::addRow("break over") << 40 << 90 << 2996 << false;
    QTest::addRow("60 minutes") << 40 << 60 << 100 << false;
    QTest::addRow("other contract") << 20 << 90 << 100 << false;
}

void TestBreakTimer::whoGetsABreak()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, startedAgo);
    QFETCH(bool, counting);
    Room room;
    const uint t = now();
    // The text has to match exactly, as an expected message that never arrives fails the test. A
    // negative startedAgo wraps in unsigned arithmetic and comes out as t + 300.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("startCountdown : %1 %2 %3 %4")
                                                     .arg(hours).arg(minutes).arg(t - startedAgo).arg(t)));
    room.manager->startCountdown(hours, minutes, t - startedAgo, t);
    // A missing timer and a stopped one both mean that there is no break to wait for.
    QCOMPARE(room.timer() != nullptr && room.timer()->isActive(), counting);
    // Nothing is put up by startCountdown itself; that waits for the first tick.
    QVERIFY(!room.tip());
    QVERIFY(!room.overlay());
}

void TestBreakTimer::firstTick_data()
{
    QTest::addColumn<int>("startedAgo");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("overlay");
    // One tick later it is second 2340, exactly 60 before the break. In the next row second 2371
    // leaves 29.
    QTest::addRow("minute before") << 2339 << "The break will be in 1 minute" << "";
    QTest::addRow("inside the minute") << 2370 << "29seconds, the break time will come" << "";
    // The first tick falls on second 2701, and 3000 - 2701 = 299 s, shown as 04:59.
    QTest::addRow("into the break") << 2700 << "" << "04:59";
    QTest::addRow("last seconds") << 2995 << "" << "00:04";
}

void TestBreakTimer::firstTick()
{
    QFETCH(int, startedAgo);
    QFETCH(QString, tip);
    QFETCH(QString, overlay);
    Room room;
    const uint t = now();
    room.manager->startCountdown(40, 90, t - startedAgo, t);
    if (!tip.isEmpty()) {
        // The limit leaves room for a tick after one second. The wait ends as soon as the tip
        // appears, so the text read next is that of the first tick.
        QTRY_VERIFY_WITH_TIMEOUT(room.tip(), 2500);
        QCOMPARE(room.tip()->getTipLabel()->text(), tip);
        QCOMPARE(room.tip()->height(), 60);
        QCOMPARE(room.tip()->geometry().top(), room.doc->mapToGlobal(QPoint(0, 70)).y());
        QVERIFY(!room.overlay());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(room.overlay(), 2500);
        QCOMPARE(shownTime(room.overlay()), overlay);
        // The manager's timer has done its work once the overlay is up.
        QVERIFY(!room.timer()->isActive());
        QVERIFY(!room.tip());
    }
}

void TestBreakTimer::testSettingsReplaceFigures()
{
    setTest(QStringLiteral("contractHours"), 40);
    setTest(QStringLiteral("courseDuration"), 90);
    setTest(QStringLiteral("breakTimeSecond"), 120);
    const uint t = now();
    setTest(QStringLiteral("classStartTime"), t - 59);
    Room room;
    room.manager->startCountdown(0, 0, 0, t);  // the lesson's own figures give no break
    QTRY_VERIFY_WITH_TIMEOUT(room.tip(), 2500);  // second 60: a minute before second 120
    QCOMPARE(room.tip()->getTipLabel()->text(), QStringLiteral("The break will be in 1 minute"));

    setTest(QStringLiteral("classStartTime"), t - 119);
    Room later;
    later.manager->startCountdown(0, 0, 0, t);
    QTRY_VERIFY_WITH_TIMEOUT(later.overlay(), 2500);
    // The first tick reaches second 120, the very start of the break, so the full 600 s are shown.
    QCOMPARE(shownTime(later.overlay()), QStringLiteral("10:00"));
}

void TestBreakTimer::countdownToClose()
{
    KyBreakWidget overlay(900, 900, 2, nullptr);
    QSignalSpy closes(&overlay, &KyBreakWidget::sigClose);
    QStringList seen{ shownTime(&overlay) };
    // Each round waits for a new text or the close signal, and the cap of six texts ends the loop
    // if the signal never comes.
    while (closes.isEmpty() && seen.size() < 6) {
        QVERIFY(QTest::qWaitFor([&] { return shownTime(&overlay) != seen.last() || !closes.isEmpty(); }, 2000));
        if (shownTime(&overlay) != seen.last())
            seen << shownTime(&overlay);
    }
    // Zero is shown before the overlay asks to be closed, and it asks only once.
    QCOMPARE(seen, (QStringList{ "00:02", "00:01", "00:00" }));
    QCOMPARE(closes.count(), 1);

    KyBreakWidget full(900, 900, 600, nullptr);
    QCOMPARE(shownTime(&full), QStringLiteral("10:00"));
    QTRY_COMPARE_WITH_TIMEOUT(shownTime(&full), QStringLiteral("09:59"), 1500);
}

void TestBreakTimer::overlayFollowsWindow()
{
    Room room;
    const uint t = now();
    room.manager->startCountdown(40, 90, t - 2400, t);
    QTRY_VERIFY_WITH_TIMEOUT(room.overlay(), 2500);
    KyBreakWidget *overlay = room.overlay();
    // The overlay is 60 pixels wider than the document area and sits on its top left corner in
    // screen coordinates, so moving the window alone already puts it out of place.
    auto placed = [&] {
        return overlay->size() == QSize(room.doc->width() + 60, room.doc->height())
            && overlay->pos() == room.doc->mapToGlobal(QPoint(0, 0));
    };
    QVERIFY(placed());
    QWidget *card = overlay->findChild<QWidget *>(QStringLiteral("breakCard"));
    // The card is centred in the overlay, not in the document area: 700 / 2 - 260 = 90 and 480 / 2
    // - 160 = 80.
    QCOMPARE(card->geometry(), QRect((640 + 60) / 2 - 260, 480 / 2 - 160, 520, 320));

    room.doc->resize(800, 560);  // the window was maximised
    // The manager has to be told of the new size; the test makes the call that goes with the
    // resize.
    room.manager->sizeChanged();
    QVERIFY(placed());
    QCOMPARE(card->pos(), QPoint(860 / 2 - 260, 560 / 2 - 160));
    room.window.move(140, 80);  // dragged
    room.manager->posChanged();
    QVERIFY(placed());

    room.manager->displayChanged(false);  // minimised
    QVERIFY(!overlay->isVisible());
    room.manager->displayChanged(true);  // activated again
    QVERIFY(overlay->isVisible());
}

void TestBreakTimer::closeButtonEndsBreak()
{
    Room room;
    const uint t = now();
    room.manager->startCountdown(40, 90, t - 2450, t);
    QTRY_VERIFY_WITH_TIMEOUT(room.overlay(), 2500);
    QPointer<KyBreakWidget> overlay = room.overlay();
    // Second 2451 leaves 549 s, which is 9 minutes and 9 seconds.
    QCOMPARE(shownTime(overlay), QStringLiteral("09:09"));
    overlay->findChild<QPushButton *>(QStringLiteral("breakCloseButton"))->click();
    // The timer is gone as soon as the click returns, while the overlay may go later through the
    // event loop, hence the wait on a guarded pointer.
    QVERIFY(!room.timer());
    QTRY_VERIFY(!overlay);
}

// The window may delete its children, the overlay among them, before the manager.
void TestBreakTimer::overlayGoneBeforeManager()
{
    Room room;
    const uint t = now();
    room.manager->startCountdown(40, 90, t - 2400, t);
    QTRY_VERIFY_WITH_TIMEOUT(room.overlay(), 2500);
    delete room.overlay();
    // With the overlay gone, none of these calls may touch the old pointer or make a new overlay,
    // and deleting the manager must not delete it a second time.
    room.manager->sizeChanged();
    room.manager->posChanged();
    room.manager->displayChanged(true);
    delete room.manager;
    QVERIFY(!room.window.findChild<KyBreakWidget *>());
}

QTEST_MAIN(TestBreakTimer)
#include "tst_breaktimer.moc"
