/*
 * Checks icon buttons, tool buttons, a rotating icon and the pixmap helpers they draw with, mostly
 * by the colour of a single pixel. A strip of solid-colour states goes into a button, events or
 * direct calls change its state, and the centre of the resulting icon shows which state was
 * picked. Slots ending in _data supply the rows that the slot of the same name fetches, so the
 * column names in both must agree. Signal spies are set up before the action they count, since
 * they see only later emissions.
 */
#include "uicommon/ciconbutton.h"
#include "uicommon/mtoolbutton.h"
#include "uicommon/pixmaputils.h"
#include "uicommon/pmiconbutton.h"
#include "uicommon/rotatableicon.h"

#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The order is the state order in a strip: normal, hover, pressed, disabled. With four entries, a
// strip can have at most four states.
const QColor stateColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// A strip of n opaque states, each w x h, filled with stateColours[k].
QPixmap strip(int n, int w, int h)
{
    // The image starts uninitialised; the loop covers it completely, so no stray pixels remain.
    QImage image(n * w, h, QImage::Format_ARGB32);
    QPainter painter(&image);
    for (int k = 0; k < n; ++k)
        painter.fillRect(k * w, 0, w, h, stateColours[k]);
    // The painter has to let go of the image before it is converted to a pixmap.
    painter.end();
    return QPixmap::fromImage(image);
}

// Reads the middle of the picture, away from borders and scaling edges. The position comes from
// the image and not from the requested size, because the pixmap returned may differ in size. The
// icon must not be null, so tests that expect an empty icon check isNull() instead.
QRgb centre(const QIcon &icon, QSize size)
{
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    return image.pixel(image.width() / 2, image.height() / 2);
}

// The expected grey, in integers: the weights 11, 16 and 5 add up to 32, and the shift by 5
// divides by 32. Pure red gives 2805 >> 5 = 87, and white stays 255.
QRgb grey(const QColor &c)
{
    const int v = (11 * c.red() + 16 * c.green() + 5 * c.blue()) >> 5;
    return qRgba(v, v, v, 255);
}

// Delivers the event straight to the widget and returns after it has been handled, so a caller can
// check the state on the next line. A release reports no button as held, while other types report
// the given button as held.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint pos)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestIconButtons : public QObject
{
    Q_OBJECT
private slots:
    void greyRuleKeepsTrueColourOfSemiTransparentPixels_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addRow("opaque red") << QColor(255, 0, 0, 255);
        QTest::addRow("half red") << QColor(255, 0, 0, 128);
        QTest::addRow("faint white") << QColor(255, 255, 255, 40);
        QTest::addRow("half green-blue") << QColor(0, 200, 100, 100);
        QTest::addRow("transparent") << QColor(0, 0, 0, 0);
    }
    void greyRuleKeepsTrueColourOfSemiTransparentPixels()
    {
        // The pixmap may store colours multiplied by alpha; converting back to ARGB32 gives the
        // true colour again, less some rounding. A grey worked out from the multiplied values
        // would come out too dark: half red has to give about 87, not about 43.
        QFETCH(QColor, colour);
        QImage source(4, 4, QImage::Format_ARGB32);
        source.fill(colour);
        const QImage gray = KyPixmap::grayPixmap(QPixmap::fromImage(source)).toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        const QRgb pixel = gray.pixel(1, 2);
        QCOMPARE(qAlpha(pixel), colour.alpha());
        // A fully transparent pixel keeps no colour to compare, so the alpha check is enough.
        if (colour.alpha() == 0)
            return;
        // For the half green-blue row this is (3200 + 500) >> 5 = 115, with a tolerance of 255 /
        // 100 + 1 = 3. At alpha 40 the tolerance grows to 7.
        const int expected = (11 * colour.red() + 16 * colour.green() + 5 * colour.blue()) >> 5;
        // Premultiplied storage may round by a little at low alpha; never brighter by much.
        const int tolerance = colour.alpha() == 255 ? 0 : 255 / colour.alpha() + 1;
        QVERIFY2(qAbs(qRed(pixel) - expected) <= tolerance,
                 qPrintable(QStringLiteral("gray %1, expected %2").arg(qRed(pixel)).arg(expected)));
        QCOMPARE(qRed(pixel), qGreen(pixel));
        QCOMPARE(qGreen(pixel), qBlue(pixel));
    }

    void iconButtonStrips_data()
    {
        QTest::addColumn<int>("states");
        QTest::addColumn<QRgb>("normal");
        QTest::addColumn<QRgb>("hover");
        QTest::addColumn<QRgb>("pressed");
        QTest::addColumn<QRgb>("disabled");
        QTest::addColumn<QRgb>("checked");
        const QRgb r = QColor(Qt::red).rgba(), g = QColor(Qt::green).rgba(), b = QColor(Qt::blue).rgba(),
                   y = QColor(Qt::yellow).rgba();
        // A missing state falls back to another one: with two states, pressed and checked use the
        // hover picture, and below four states the disabled picture is the normal one turned grey.
        // Checked shows the same picture as pressed in each row.
        QTest::addRow("2 states") << 2 << r << g << g << grey(Qt::red) << g;
        QTest::addRow("3 states") << 3 << r << g << b << grey(Qt::red) << b;
        QTest::addRow("4 states") << 4 << r << g << b << y << b;
    }
    void iconButtonStrips()
    {
        QFETCH(int, states);
        QFETCH(QRgb, normal);
        QFETCH(QRgb, hover);
        QFETCH(QRgb, pressed);
        QFETCH(QRgb, disabled);
        QFETCH(QRgb, checked);
        CIconButton button;
        button.setPixmap(strip(states, 40, 40), states);
        // The icon takes the size of one state, not of the whole strip, which is 160 wide for four
        // states.
        QCOMPARE(button.iconSize(), QSize(40, 40));
        const QSize s(40, 40);
        QCOMPARE(centre(button.icon(), s), normal);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(centre(button.icon(), s), hover);
        sendMouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
        QCOMPARE(centre(button.icon(), s), pressed);
        sendMouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
        // No leave event was sent, so the button still counts as hovered after the release.
        QCOMPARE(centre(button.icon(), s), hover);
        // Made checkable only now, so that the click above could not toggle it.
        button.setCheckable(true);
        button.setChecked(true);
        QCOMPARE(centre(button.icon(), s), checked);
        // Unchecked first, so that the last comparison sees the disabled picture without the
        // checked state in play.
        button.setChecked(false);
        button.setEnabled(false);
        QCOMPARE(centre(button.icon(), s), disabled);
    }

    void toolButtonStrips_data()
    {
        QTest::addColumn<int>("states");
        QTest::addColumn<int>("stateWidth");
        QTest::addColumn<bool>("disabledEmpty");
        QTest::addRow("one state (dialog close)") << 1 << 20 << true;
        QTest::addRow("three states") << 3 << 30 << false;
        QTest::addRow("four states") << 4 << 30 << false;
    }
    void toolButtonStrips()
    {
        QFETCH(int, states);
        QFETCH(int, stateWidth);
        QFETCH(bool, disabledEmpty);
        // KY_TEST_TMP has to name a writable folder. Each row overwrites the same file.
        const QString path = qEnvironmentVariable("KY_TEST_TMP") + QStringLiteral("/strip.png");
        QVERIFY(strip(states, stateWidth, 30).save(path));
        // The count first or the path first gives the same button.
        MToolButton countFirst;
        countFirst.setPixmapNums(states);
        countFirst.setPixmapPath(path);
        MToolButton pathFirst;
        pathFirst.setPixmapPath(path);
        pathFirst.setPixmapNums(states);
        for (MToolButton *button : {&countFirst, &pathFirst}) {
            QCOMPARE(button->size(), QSize(stateWidth, 30));
            // Equal minimum and maximum sizes mean the button is fixed to the size of one state.
            QCOMPARE(button->minimumSize(), button->maximumSize());
            const QSize s(stateWidth, 30);
            QCOMPARE(centre(button->icon(), s), QColor(Qt::red).rgba());
            button->setButtonStatus(1);
            const QRgb hover = centre(button->icon(), s);
            // Status 1 is hover. A strip with one state has no second picture, so it stays red.
            QCOMPARE(hover, states == 1 ? QColor(Qt::red).rgba() : QColor(Qt::green).rgba());
            button->setButtonStatus(3);
            // Status 3 is disabled. The single-state button shows nothing then, and a null icon
            // has no centre pixel to read; three states give the grey of red, four give the
            // strip's own yellow.
            if (disabledEmpty)
                QVERIFY(button->icon().isNull());
            else
                QCOMPARE(centre(button->icon(), s), states == 4 ? QColor(Qt::yellow).rgba() : grey(Qt::red));
        }
        // A count of zero gives no state width to cut by, so the icon has to be empty even though
        // the picture file is valid.
        MToolButton zero;
        zero.setPixmapPath(path);
        zero.setPixmapNums(0);
        QVERIFY(zero.icon().isNull());
    }

    void toolButtonPressZones_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("arrow");
        QTest::addColumn<int>("right");
        // The tool is 40 x 40 and the arrow 10 x 10, so the arrow zone starts at 30, 30 with that
        // corner included. At x = 29 the press already counts as a plain left press, even though y
        // is inside the zone.
        QTest::addRow("arrow zone") << QPoint(35, 35) << int(Qt::LeftButton) << true << 0 << 1 << 0;
        QTest::addRow("zone corner") << QPoint(30, 30) << int(Qt::LeftButton) << true << 0 << 1 << 0;
        QTest::addRow("outside zone") << QPoint(29, 35) << int(Qt::LeftButton) << true << 1 << 0 << 0;
        QTest::addRow("top left") << QPoint(5, 5) << int(Qt::LeftButton) << true << 1 << 0 << 0;
        QTest::addRow("right press") << QPoint(5, 5) << int(Qt::RightButton) << true << 0 << 0 << 1;
        QTest::addRow("right press, disabled") << QPoint(5, 5) << int(Qt::RightButton) << false << 0 << 0 << 0;
        QTest::addRow("left press, disabled") << QPoint(35, 35) << int(Qt::LeftButton) << false << 0 << 0 << 0;
    }
    void toolButtonPressZones()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, button);
        QFETCH(bool, enabled);
        MToolButton tool;
        tool.setFixedSize(40, 40);
        tool.setArrowEnabled(true);
        tool.setArrowSize(QSize(10, 10));
        tool.setEnabled(enabled);
        QSignalSpy left(&tool, &MToolButton::leftPressed);
        QSignalSpy arrow(&tool, &MToolButton::arrowClicked);
        QSignalSpy right(&tool, &MToolButton::rightClicked);
        // Only a press is sent: the signals must come on the press, without waiting for a release.
        sendMouse(&tool, QEvent::MouseButtonPress, Qt::MouseButton(button), pos);
        QTEST(left.count(), "left");
        QTEST(arrow.count(), "arrow");
        QTEST(right.count(), "right");
    }

    void arrowButton()
    {
        MToolButton tool;
        tool.setFixedSize(40, 40);
        // Before the arrow button exists the picture is refused, not dereferenced.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setArrowPixmap")));
        // The expected warning has to come from this call; Qt Test fails a test whose ignored
        // message never appears.
        tool.setArrowPixmap(strip(1, 10, 10));
        tool.setArrowButtonEnabled(true);
        tool.setArrowPixmap(strip(1, 12, 8));
        auto *arrowButton = tool.findChild<QPushButton *>();
        QVERIFY(arrowButton);
        // The arrow button takes the size of its picture, so 12 x 8 also shows that the refused 10
        // x 10 strip left nothing behind.
        QCOMPARE(arrowButton->size(), QSize(12, 8));
        QSignalSpy arrow(&tool, &MToolButton::arrowClicked);
        arrowButton->click();
        QCOMPARE(arrow.count(), 1);
    }

    void popupHooksHoldPressedPicture()
    {
        MToolButton tool;
        tool.setPixmap(strip(3, 30, 30), 3);
        tool.setPopupEnabled(true);
        QSignalSpy left(&tool, &MToolButton::leftPressed);
        // Showing the popup counts as one left press and holds the pressed picture, so the leave
        // event below must not bring back the normal one. Hiding the popup ends the hold, and the
        // pointer has left by then, so red follows and not the hover green.
        tool.onPopupShow();
        QCOMPARE(left.count(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&tool, &leave);
        QCOMPARE(centre(tool.icon(), QSize(30, 30)), QColor(Qt::blue).rgba());
        tool.popupHide();
        QCOMPARE(centre(tool.icon(), QSize(30, 30)), QColor(Qt::red).rgba());
    }

    void alphaPixmap_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addRow("0") << 0;
        QTest::addRow("102") << 102;
        QTest::addRow("255") << 255;
    }
    void alphaPixmap()
    {
        QFETCH(int, alpha);
        QImage image(6, 6, QImage::Format_ARGB32);
        image.fill(QColor(200, 40, 10, 200));
        const QImage out = setAlphaPixmap(image, alpha).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(out.size(), image.size());
        const QRgb p = out.pixel(3, 3);
        // The given alpha scales the one already in the image: 200 with 102 gives 200 * 102 / 255
        // = 80. One step of rounding is allowed, and 255 must leave the image unchanged.
        QVERIFY(qAbs(qAlpha(p) - 200 * alpha / 255) <= 1);
        if (alpha == 255)
            QCOMPARE(out, image);
    }

    void pmIconButtonBackground()
    {
        PmIconButton button;
        QCOMPARE(button.styleSheet(), QStringLiteral("PmIconButton { background: #00000000 }"));
        QSignalSpy changed(&button, &PmIconButton::backgroundColorChanged);
        button.setBackgroundColor(QColor(Qt::transparent));
        // The colour was transparent already, so writing it again must not emit a change.
        QCOMPARE(changed.count(), 0);
        button.setCheckable(true);
        button.setChecked(true);
        QTRY_COMPARE(button.backgroundColor(), QColor(0, 0, 0, 51));
        QVERIFY(changed.count() > 1); // every animation step writes the property
        // The style sheet writes alpha first, so 51 becomes the leading 33.
        QCOMPARE(button.styleSheet(), QStringLiteral("PmIconButton { background: #33000000 }"));

        // With the click flash, a click on a checkable button ends transparent.
        PmIconButton flash;
        flash.setCheckable(true);
        flash.setClickedColorChanged(true);
        flash.resize(60, 60);
        QTest::mouseClick(&flash, Qt::LeftButton);
        QVERIFY(flash.isChecked());
        // A fixed wait, since a retrying check could pass on a transparent colour before the flash
        // has begun.
        QTest::qWait(150);
        QCOMPARE(flash.backgroundColor().alpha(), 0);
    }

    void rotatableIconReportsMinimumLoops()
    {
        RotatableIcon icon;
        icon.setMinLoops(3);
        QSignalSpy speed(&icon, &RotatableIcon::rotateSpeedChanged);
        icon.setRotateSpeed(5.0);
        // No signal is expected, because 5.0 has to be the speed the icon already has.
        QCOMPARE(speed.count(), 0);
        double angleAtFirst = -1;
        // The signal may come more than once; the negative start value lets only the first angle
        // be kept.
        connect(&icon, &RotatableIcon::runMinLoopsEnough, &icon, [&] {
            if (angleAtFirst < 0)
                angleAtFirst = icon.angle();
        });
        icon.startAnimation(1);
        QTRY_VERIFY_WITH_TIMEOUT(angleAtFirst > 0, 10000);
        // Three loops are 1080 degrees. Tick 216 lands exactly on 1080, which is not yet enough,
        // so the first report comes one step of 5 later.
        QCOMPARE(angleAtFirst, 1085.0); // tick 217
        icon.stopAnimation();
        const double kept = icon.angle();
        QTest::qWait(20);
        QCOMPARE(icon.angle(), kept);
    }
};

QTEST_MAIN(TestIconButtons)
#include "tst_iconbuttons.moc"
