// The first-use guide: welcome card, the steps of teacher and student with their
// uncovered controls and tip places, the counter and the buttons of the tip.
#include "room/kyuersguidefirst.h"
#include "room/kyuserguide.h"
#include "room/kyuserguidetip.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {
// Walks KYUserGuide through its welcome card and its teacher and student tours, using made-up
// control rectangles in place of a real classroom window. A tour test sets the rectangles, shows
// the guide, enters a step through onStepChanged() and moves on with the tip's own buttons. It
// then checks the tip's place, size and text, and renders the guide to see which rectangles are
// left undimmed. The rectangles must be set before a step is entered, since the step's openings
// and tip position are computed from them.
const QRect kStart(300, 10, 150, 46);
// The five rectangles do not overlap, so the centre of each tells about that one alone. Some
// expected positions in steps_data() repeat their coordinates as plain numbers and must change
// with them.
const QRect kNetwork(600, 20, 67, 40);
const QRect kDocument(0, 90, 192, 90);
const QRect kTool(640, 150, 60, 300);
const QRect kSetting(700, 15, 40, 40);
} // namespace

class TestUserGuide : public QObject
{
    Q_OBJECT
private:
    static void setRects(KYUserGuide *guide)
    {
        guide->setBeginClassRect(kStart.topLeft(), kStart.size());
        guide->setNetworkRect(kNetwork.topLeft(), kNetwork.size());
        guide->setDocumentRect(kDocument.topLeft(), kDocument.size());
        guide->setToolRect(kTool.topLeft(), kTool.size());
        guide->setSettingRect(kSetting.topLeft(), kSetting.size());
    }
    template<typename T = QPushButton>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    static QString counter(KYUserGuideTip *tip)
    {
        QString text;
        // The counter is spread over five labels, listed here in reading order and not in the
        // order of their names. Joined, they give text such as （1/3）.
        for (const char *name : { "label_2", "step", "label_1", "stepCount", "label_3" })
            text += child<QLabel>(tip, name)->text();
        return text;
    }
    // Which of the five rectangles show through the dimming, as letters S N D T E.
    static QString uncovered(KYUserGuide *guide)
    {
        guide->tip()->hide();  // the tip may lie over a rectangle
        QImage shot(guide->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents. Starting from full transparency means that alpha
        // found later was painted by the guide.
        shot.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the default window background out of the
        // picture, which would otherwise fill the openings.
        guide->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        guide->tip()->show();
        QString open;
        const struct
        {
            QChar letter;
            QRect rect;
        } rects[] = { { 'S', kStart }, { 'N', kNetwork }, { 'D', kDocument }, { 'T', kTool }, { 'E', kSetting } };
        for (const auto &r : rects) {
            // Alpha 0 is an opening and 100 is the dimming. Another value is returned as text, for
            // example "alpha 255", so the failed comparison shows what was found. For kStart the
            // pixel read is (374, 32).
            const int alpha = qAlpha(shot.pixel(r.rect.center()));
            if (alpha == 0)
                open += r.letter;
            else if (alpha != 100)
                return QStringLiteral("alpha %1").arg(alpha);
        }
        return open;
    }

private slots:
    void welcomeCard();
    void skipClosesGuide();
    void steps_data();
    void steps();
    void studentCounterAndButtons();
    void againRestartsTeacherTour();
    void unknownStepMovesTipToOrigin();
};

void TestUserGuide::welcomeCard()
{
    KYUserGuide guide(true, nullptr);
    // The size is that of the screen's available area, but the position is the origin, not that
    // area's top left corner.
    QCOMPARE(guide.geometry(), QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->availableGeometry().size()));
    QVERIFY(guide.windowFlags().testFlag(Qt::FramelessWindowHint));
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    // The card is not required to exist as soon as the guide is shown, so the test keeps
    // processing events until it turns up.
    QTRY_VERIFY(guide.findChild<KYUersguideFirst *>());
    auto *card = guide.findChild<KYUersguideFirst *>();
    QVERIFY(card->isVisible());
    QCOMPARE(card->pos(), QPoint((guide.width() - card->width()) / 2, (guide.height() - card->height()) / 2));
    QCOMPARE(child<QLabel>(card, "label_2")->text(), QStringLiteral("欢迎来到青禾上课平台"));
    QSignalSpy begins(&guide, &KYUserGuide::begin);
    child(card, "btnBegin")->click();
    QCOMPARE(begins.count(), 1);
    QVERIFY(!card->isVisible());
    // Beginning the tour hides just the card. The guide itself must stay, as the steps are drawn
    // on it.
    QVERIFY(guide.isVisible());
}

void TestUserGuide::skipClosesGuide()
{
    KYUserGuide guide(false, nullptr);
    guide.show();
    QTRY_VERIFY(guide.findChild<KYUersguideFirst *>());
    QSignalSpy finishes(&guide, &KYUserGuide::finished);
    child(guide.findChild<KYUersguideFirst *>(), "btnEnd")->click();
    QCOMPARE(finishes.count(), 1);
    QVERIFY(!guide.isVisible());
    // Skipping counts as accepting the dialog, so its result does not tell a skipped tour from a
    // rejected one by a separate code.
    QCOMPARE(guide.result(), int(QDialog::Accepted));
}

void TestUserGuide::steps_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QSize>("tipSize");
    QTest::addColumn<QPoint>("tipPos");
    QTest::addColumn<QString>("text");
    // The middles of the two controls: bx = 300 + 75 = 375 and nx = 600 + 33 = 633, half of 67
    // being rounded down. With the gap of 15, ny is 20 + 40 + 15 = 75.
    const int bx = kStart.x() + kStart.width() / 2, nx = kNetwork.x() + kNetwork.width() / 2;
    const int ny = kNetwork.y() + kNetwork.height() + 15;
    // QRect::bottom() is the last row inside the rectangle, here 55, so 1 is added to get below it
    // and 10 more for the gap. The tip goes to (228, 66), centred under the control.
    QTest::addRow("teacher 1") << true << 1 << "S" << QSize(294, 130)
                               << QPoint(bx - 147, kStart.bottom() + 1 + 10)
                               << "Click on the class before you can hear the students'voices.";
    // The only step with two openings. The tip is centred on the network control and then moved
    // 175 pixels left, to x = 633 - 202 - 175 = 256.
    QTest::addRow("teacher 2") << true << 2 << "NE" << QSize(404, 129) << QPoint(nx - 202 - 175, ny)
                               << "Before class, please check the network connection and turn off the computers "
                                  "and mobile phones that occupy the network.Application; and plug in the "
                                  "headset, you can adjust the volume in the settings.";
    // The tip starts where the document rectangle ends: x is its width of 192 and y its top of 90.
    QTest::addRow("teacher 3") << true << 3 << "D" << QSize(301, 121) << QPoint(192, 90)
                               << "Courseware and audio files can be uploaded here.";
    // The tip is 300 wide and starts at 340, so it ends right at the tool rectangle's left edge,
    // 640.
    QTest::addRow("teacher 4") << true << 4 << "T" << QSize(300, 121) << QPoint(640 - 300, 20 + 205)
                               << "Here you can use the annotation tool, and you can chat with the students.";
    QTest::addRow("student 1") << false << 1 << "N" << QSize(294, 129) << QPoint(nx - 147 - 120, ny)
                               << "Before class, please check the network connection and shut down the computer "
                                  "and mobile phone applications that occupy the network.";
    QTest::addRow("student 2") << false << 2 << "E" << QSize(294, 129)
                               << QPoint(kSetting.x() + 20 - 147 - 120, kSetting.y() + 40 + 15)
                               << "The sound will be clearer when you plug in the headphones, where you can "
                                  "adjust the volume.";
    QTest::addRow("student 3") << false << 3 << "T" << QSize(300, 121) << QPoint(640 - 300, 20 + 130)
                               << "In class, you can use tools to mark places you don't understand, and you can "
                                  "also chat with teachers and take notes.";
}

// The tour walked by its own "next" button from step 1.
void TestUserGuide::steps()
{
    QFETCH(bool, teacher);
    QFETCH(int, step);
    QFETCH(QString, open);
    QFETCH(QSize, tipSize);
    QFETCH(QPoint, tipPos);
    QFETCH(QString, text);
    KYUserGuide guide(teacher, nullptr);
    setRects(&guide);
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    // Enters the tour directly, without the welcome card's button.
    guide.onStepChanged(1);
    KYUserGuideTip *tip = guide.tip();
    // Clicks step - 1 times, so the row for step 1 checks the direct entry and later rows also
    // cover the passage through the steps before them.
    for (int i = 1; i < step; ++i)
        child(tip, "btnNext")->click();
    QCOMPARE(tip->getStep(), step);
    QCOMPARE(uncovered(&guide), open);
    QCOMPARE(tip->size(), tipSize);
    QCOMPARE(tip->pos(), tipPos);
    QVERIFY(tip->isVisible());
    QCOMPARE(child<QLabel>(tip, "tipContent")->text(), text);
}

void TestUserGuide::studentCounterAndButtons()
{
    KYUserGuide guide(false, nullptr);
    setRects(&guide);
    guide.show();
    guide.onStepChanged(1);
    KYUserGuideTip *tip = guide.tip();
    QCOMPARE(counter(tip), QStringLiteral("（1/3）"));
    child(tip, "btnNext")->click();
    QVERIFY(child(tip, "btnNext")->isVisible());
    QVERIFY(!child(tip, "btnComplete")->isVisible());
    child(tip, "btnNext")->click();
    // On the last step "next" gives way to "again" and "complete". The student tour gets there
    // after two clicks, the teacher's after three.
    QCOMPARE(counter(tip), QStringLiteral("（3/3）"));
    QVERIFY(child(tip, "btnAgain")->isVisible());
    QVERIFY(child(tip, "btnComplete")->isVisible());
    QVERIFY(!child(tip, "btnNext")->isVisible());

    QSignalSpy finishes(&guide, &KYUserGuide::finished);
    child(tip, "btnComplete")->click();
    QCOMPARE(finishes.count(), 1);
    QVERIFY(!guide.isVisible());
}

void TestUserGuide::againRestartsTeacherTour()
{
    KYUserGuide guide(true, nullptr);
    setRects(&guide);
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    guide.onStepChanged(1);
    KYUserGuideTip *tip = guide.tip();
    for (int i = 1; i < 4; ++i)
        child(tip, "btnNext")->click();
    QCOMPARE(counter(tip), QStringLiteral("（4/4）"));
    QCOMPARE(uncovered(&guide), QStringLiteral("T"));
    // Going back must undo the last step's look as well: the opening returns to the start control
    // and the buttons to "next" alone.
    child(tip, "btnAgain")->click();
    QCOMPARE(tip->getStep(), 1);
    QCOMPARE(uncovered(&guide), QStringLiteral("S"));
    QVERIFY(child(tip, "btnNext")->isVisible());
    QVERIFY(!child(tip, "btnAgain")->isVisible());
    QVERIFY(!child(tip, "btnComplete")->isVisible());
}

void TestUserGuide::unknownStepMovesTipToOrigin()
{
    KYUserGuide guide(true, nullptr);
    setRects(&guide);
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    // Starting from step 2 makes leftovers recognisable. The unknown step 5 keeps the two openings
    // of step 2, while the tip takes the text and size of the teacher's last step and goes to the
    // origin.
    guide.onStepChanged(2);
    guide.onStepChanged(5);
    QCOMPARE(guide.tip()->pos(), QPoint(0, 0));
    QCOMPARE(guide.tip()->size(), QSize(300, 121));
    QCOMPARE(child<QLabel>(guide.tip(), "tipContent")->text(),
             QStringLiteral("Here you can use the annotation tool, and you can chat with the students."));
    QCOMPARE(uncovered(&guide), QStringLiteral("NE"));
}

QTEST_MAIN(TestUserGuide)
#include "tst_userguide.moc"
