/*
 * Drives a slider, a combo box, a splash screen and a sliding button with hand-made events and
 * checks their values, signals and child widgets. Events go directly to the widget under test, so
 * no real pointer is involved. The slider tests share one fixed geometry, from which their pixel
 * positions and expected values are derived. Animated positions are polled or given time to
 * settle, while other results are compared right after the call.
 */
#include "uicommon/kyanimationbutton.h"
#include "uicommon/kycombobox.h"
#include "uicommon/kysplashscreen.h"
#include "uicommon/slider.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The held buttons are passed separately from the button that caused the event: a drag has no
// causing button but holds the left one, while a hover move and a release hold none.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint pos,
               Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A slider whose groove spans its whole 200-pixel width and whose handle is 20 wide.
void shapeSlider(Slider &slider)
{
    // The pixel numbers in the slider tests depend on these sizes: 200 wide less a 20 wide handle
    // leaves 180 pixels of travel. Margins, borders or another handle width would shift the
    // expected values.
    slider.setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; margin: 0px; border: none; }"
        "QSlider::handle:horizontal { width: 20px; margin: 0px; border: none; }"));
    slider.setRange(0, 100);
    slider.setFixedSize(200, 24);
}

} // namespace

class TestInputs : public QObject
{
    Q_OBJECT
private slots:
    void sliderJumpsToClickedPosition_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("expected");
        // Handle centre offset 9: a click at x targets handle position x - 9 of 180.
        QTest::addRow("x 110") << 110 << QStyle::sliderValueFromPosition(0, 100, 101, 180, false);
        // Position 181 lies past the end of the travel, so this row expects the maximum, 100.
        QTest::addRow("x 190") << 190 << QStyle::sliderValueFromPosition(0, 100, 181, 180, false);
        QTest::addRow("x 60") << 60 << QStyle::sliderValueFromPosition(0, 100, 51, 180, false);
    }
    void sliderJumpsToClickedPosition()
    {
        QFETCH(int, x);
        QFETCH(int, expected);
        Slider slider;
        shapeSlider(slider);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        // The argument is the handle's left edge with the offset of 9 already taken off, not the
        // raw click position.
        QCOMPARE(slider.pixelPosToRangeValue(101), 56);
        QSignalSpy moved(&slider, &QSlider::sliderMoved);
        QSignalSpy released(&slider, &Slider::grooveRelease);
        sendMouse(&slider, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(x, 12), Qt::LeftButton);
        QCOMPARE(slider.value(), expected);
        // The jump has to be announced once through sliderMoved, as a drag would be, so that
        // listeners to that signal follow a groove click too.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toInt(), expected);
        // The handle is not grabbed: dragging after a groove click does not move it.
        sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(20, 12), Qt::LeftButton);
        QCOMPARE(slider.value(), expected);
        sendMouse(&slider, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(20, 12));
        QCOMPARE(released.count(), 1);
    }

    void sliderHandleDragAndOtherButtons()
    {
        Slider slider;
        shapeSlider(slider);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QSignalSpy released(&slider, &Slider::grooveRelease);
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        // On the handle (value 0, handle at 0..19): a normal drag.
        sendMouse(&slider, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 12), Qt::LeftButton);
        QCOMPARE(pressed.count(), 1);
        // The pointer moves 90 pixels, half of the 180 pixel travel, so the value lands near 50;
        // the loose bound leaves room for style rounding.
        sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(100, 12), Qt::LeftButton);
        QVERIFY(slider.value() > 40);
        sendMouse(&slider, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(100, 12));
        // Despite its name, grooveRelease is also emitted when a handle drag ends.
        QCOMPARE(released.count(), 1);
        // A right press never jumps; its release still reports.
        const int before = slider.value();
        sendMouse(&slider, QEvent::MouseButtonPress, Qt::RightButton, QPoint(190, 12), Qt::RightButton);
        sendMouse(&slider, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(190, 12));
        QCOMPARE(slider.value(), before);
        QCOMPARE(released.count(), 2);
    }

    void sliderHoverEnterLeave()
    {
        Slider slider;
        shapeSlider(slider);
        QSignalSpy hover(&slider, &Slider::onHover);
        QSignalSpy enter(&slider, &Slider::onEnter);
        QSignalSpy leave(&slider, &Slider::onLeave);
        QEnterEvent enterEvent(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&slider, &enterEvent);
        // Moves without a held button count as hovering. Each one reports the x position first and
        // the value under it second, so the value must grow from x 50 to x 150.
        sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(50, 12));
        sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(150, 12));
        QEvent leaveEvent(QEvent::Leave);
        QApplication::sendEvent(&slider, &leaveEvent);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(leave.count(), 1);
        QCOMPARE(hover.count(), 2);
        QCOMPARE(hover.at(0).at(0).toInt(), 50);
        QVERIFY(hover.at(0).at(1).toInt() < hover.at(1).at(1).toInt());
    }

    void comboBoxIgnoresWheel()
    {
        QScrollArea area;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *combo = new KyComboBox;
        combo->addItems({QStringLiteral("Speakers"), QStringLiteral("Headset"), QStringLiteral("HDMI")});
        // The middle entry is chosen so that a wheel step in either direction would change the
        // index.
        combo->setCurrentIndex(1);
        layout->addWidget(combo);
        // Makes the content far taller than the 200 pixel area, so that there is something to
        // scroll.
        layout->addSpacing(2000);
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const int scrollBefore = area.verticalScrollBar()->value();
        // The steps add up to one notch downwards. A balanced series could end where it began and
        // hide a change.
        for (int delta : {-120, 120, -120}) {
            const QPointF pos(10, 10);
            QWheelEvent wheel(pos, combo->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        }
        QCOMPARE(combo->currentIndex(), 1);
        // A wheel event the combo box left unaccepted would pass up to the scroll area and move
        // it, so the event has to be swallowed and not merely ignored.
        QCOMPARE(area.verticalScrollBar()->value(), scrollBefore);
        QVERIFY(qobject_cast<QListView *>(combo->view()));
    }

    void splashProgress_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bar");
        QTest::addRow("half") << 50 << "50%" << 50;
        // The label shows the number as given, while the bar stops at its maximum of 100.
        QTest::addRow("above range") << 120 << "120%" << 100;
    }
    void splashProgress()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(int, bar);
        KySplashScreen splash;
        QCOMPARE(splash.size(), QSize(550, 145));
        QCOMPARE(splash.objectName(), QStringLiteral("KYSplashScreen"));
        auto *slider = splash.findChild<QSlider *>();
        // Finds the label by its trailing percent sign, and searches again on each call, so it
        // gives the text current at that moment. It returns null if no label matches.
        auto percentage = [&splash]() -> QLabel * {
            for (QLabel *label : splash.findChildren<QLabel *>()) {
                if (label->text().endsWith(QLatin1Char('%')))
                    return label;
            }
            return nullptr;
        };
        QCOMPARE(percentage()->text(), QStringLiteral("0%"));
        QCOMPARE(slider->value(), 0);
        splash.setProgressValue(value);
        QCOMPARE(percentage()->text(), text);
        QCOMPARE(slider->value(), bar);
    }

    void animationButtonSlides()
    {
        KyAnimationButton button(nullptr, false);
        QCOMPARE(button.size(), QSize(100, 25));
        QFont font;
        // The text width below is measured with this font, so the size has to match the one the
        // button draws its label with.
        font.setPixelSize(18);
        const QString text = QStringLiteral("Login");
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        button.setText(text);
        QLabel *textLabel = nullptr;
        QLabel *picture = nullptr;
        // Sorts the labels by their text: the one showing the caption is the text label, and
        // another one is taken as the picture.
        for (QLabel *label : button.findChildren<QLabel *>())
            (label->text() == text ? textLabel : picture) = label;
        QVERIFY(textLabel && picture);
        // The rest position centres the text in the 100 pixel width; a text 40 wide would start at
        // 30.
        const int d = (100 - textWidth) / 2;
        QCOMPARE(textLabel->x(), d);
        QVERIFY(picture->isHidden());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
        QVERIFY(!picture->isHidden());
        // The picture appears directly at the right edge of the resting text, and the text then
        // slides 10 pixels to the left.
        QCOMPARE(picture->x(), d + textWidth);
        QTRY_COMPARE(textLabel->x(), d - 10);
        // Disabled: back to rest at once, hover ignored until enabled again.
        button.setDisabled(true);
        QCOMPARE(textLabel->x(), d);
        QVERIFY(picture->isHidden());
        QApplication::sendEvent(&button, &enter);
        // Waits long enough for a slide started by the hover to show up as a changed position.
        QTest::qWait(250);
        QCOMPARE(textLabel->x(), d);
        QVERIFY(picture->isHidden());
    }
};

QTEST_MAIN(TestInputs)
#include "tst_inputs.moc"
