// The enter-room waiting window: its waiting look, the failure look and its two choices.
#include "roomlist/kyenterroomwaitwindow.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QtTest>

// Each test builds its own window, drives it through its public calls and simulated clicks, and
// judges it by child widgets looked up by object name, so those names are part of what is tested.
class TestEnterRoomWait : public QObject
{
    Q_OBJECT
private:
    // A missing child ends the whole run through qFatal: the callers dereference the result at
    // once, and QVERIFY cannot be used in a function that returns a value.
    template<typename T> static T *child(KyEnterRoomWaitWindow &w, const char *name)
    {
        T *found = w.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    // Uses isHidden() rather than isVisible(), because children of a window that was never shown
    // are not visible, yet count as hidden only when hidden explicitly. waitingLook() relies on
    // this.
    static bool waiting(KyEnterRoomWaitWindow &w)
    {
        return !child<QWidget>(w, "enterRoomAnimation")->isHidden() && !child<QWidget>(w, "enterRoomWaitingText")->isHidden()
            && child<QWidget>(w, "enterRoomFailureText")->isHidden() && child<QWidget>(w, "enterRoomIknowButton")->isHidden()
            && child<QWidget>(w, "enterRoomRetryButton")->isHidden()
            && child<QLabel>(w, "enterRoomAnimation")->movie()->state() == QMovie::Running;
    }
    // Not simply the negation of waiting(): both check all five widgets and the movie, so a
    // half-switched window satisfies neither. A paused movie passes here as well as a stopped one.
    static bool failed(KyEnterRoomWaitWindow &w)
    {
        return child<QWidget>(w, "enterRoomAnimation")->isHidden() && child<QWidget>(w, "enterRoomWaitingText")->isHidden()
            && !child<QWidget>(w, "enterRoomFailureText")->isHidden()
            && !child<QWidget>(w, "enterRoomIknowButton")->isHidden()
            && !child<QWidget>(w, "enterRoomRetryButton")->isHidden()
            && child<QLabel>(w, "enterRoomAnimation")->movie()->state() != QMovie::Running;
    }

private slots:
    void waitingLook()
    {
        KyEnterRoomWaitWindow w;
        QCOMPARE(w.size(), QSize(420, 258));
        QVERIFY(waiting(w));
        QMovie *movie = child<QLabel>(w, "enterRoomAnimation")->movie();
        QVERIFY(movie->isValid());
        // QMovie reports 0 frames when the format cannot tell, so this also rules out that case.
        QVERIFY(movie->frameCount() > 1);
        QCOMPARE(movie->currentImage().size(), QSize(80, 69));
        QCOMPARE(child<QLabel>(w, "enterRoomWaitingText")->text(),
                 QStringLiteral("Entering the classroom, please wait a moment"));
        // Nobody closes it but the flow controller.
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->objectName().isEmpty())
                QVERIFY(b->isHidden());
    }

    void failureAndChoices()
    {
        KyEnterRoomWaitWindow w;
        w.show();
        // The spy is in place before the first failure, so the count at the end covers the retry
        // click too.
        QSignalSpy failedSpy(&w, &KyEnterRoomWaitWindow::sigRoomVerifyFailed);
        bool waitingWhenRetried = false;
        // The lambda runs inside the signal emission, so it records the look at that very moment:
        // the window must be back to waiting before its listeners hear of the retry.
        connect(&w, &KyEnterRoomWaitWindow::sigRoomVerifyRetry, this, [&] { waitingWhenRetried = waiting(w); });

        const QString reason = QStringLiteral("The lesson room could not be verified because the teacher has not "
                                              "opened it yet. Please wait for the teacher and try again, or ask the "
                                              "head teacher for help with this lesson. <b>not bold</b>");
        // The text is long enough to need wrapping and carries a tag, which must appear literally
        // instead of making the text bold.
        w.showMess(reason);
        QVERIFY(failed(w));
        auto *label = child<QLabel>(w, "enterRoomFailureText");
        QCOMPARE(label->text(), reason);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->geometry(), QRect(20, 0, 360, 133));
        QVERIFY(label->wordWrap());
        // The label spans y 0 to 133 and the buttons start at 133, so a wrapped text taller than
        // that would not fit above them.
        QVERIFY(label->heightForWidth(360) <= 133);
        QCOMPARE(child<QWidget>(w, "enterRoomIknowButton")->geometry(), QRect(60, 133, 120, 40));
        QCOMPARE(child<QWidget>(w, "enterRoomRetryButton")->geometry(), QRect(220, 133, 120, 40));

        QTest::mouseClick(child<QPushButton>(w, "enterRoomRetryButton"), Qt::LeftButton);
        QVERIFY(waitingWhenRetried);
        QVERIFY(waiting(w));

        // A second failure after a retry must bring back the failure look, so the switch has to
        // work repeatedly in one window.
        w.showMess(QStringLiteral("Still closed"));
        QVERIFY(failed(w));
        QTest::mouseClick(child<QPushButton>(w, "enterRoomIknowButton"), Qt::LeftButton);
        // Exactly one: the earlier retry click must not have raised this signal. The window then
        // stays open in its failure look.
        QCOMPARE(failedSpy.size(), 1);
        QVERIFY(failed(w));
        QVERIFY(w.isVisible());
    }
};

QTEST_MAIN(TestEnterRoomWait)
#include "tst_enterroomwait.moc"
