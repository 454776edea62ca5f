/*
 * Turns mouse positions into slider values. A left click on the groove moves the handle there at
 * once, while clicks on the handle and other buttons go to QSlider as usual. Moving the mouse
 * reports the value under the pointer through onHover without changing the slider.
 */
#include "slider.h"

#include <QDebug>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

Slider::Slider(QWidget *parent)
    : QSlider(parent)
{
    setOrientation(Qt::Horizontal);
    // Without tracking, move events would arrive just while a button is held, and hovering would
    // go unreported.
    setMouseTracking(true);
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos(qRound(event->localPos().x()), qRound(event->localPos().y()));
    qDebug("pressed (%d, %d)", pos.x(), pos.y());
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // A press on the handle starts a normal drag, which QSlider handles itself.
    if (handle.contains(pos)) {
        QSlider::mousePressEvent(event);
        return;
    }
    qDebug("accept");
    event->accept();
    const QPoint centre = handle.center();
    // Shifts from the click to the handle's leading edge, so that its centre lands under the
    // pointer. A handle 11 wide with left 50 has its centre at 55, so a click at 100 gives 95.
    const int target = orientation() == Qt::Horizontal
        ? pos.x() - (centre.x() - handle.left())
        : pos.y() - (centre.y() - handle.top());
    const int value = pixelPosToRangeValue(target);
    setSliderPosition(value);
    // Commits the new position as the value even when tracking is switched off.
    triggerAction(SliderMove);
    setRepeatAction(SliderNoAction, 500, 50);
    // Emitted by hand because QAbstractSlider does so just while the slider is held down, which is
    // not the case here.
    emit sliderMoved(value);
}

// Expects the handle's leading edge, not its centre. With a groove from 0 to 199 and a handle 10
// wide the edge can travel from 0 to 190, so 95 in a range of 0 to 100 gives 50. Positions outside
// the travel are clamped to the ends of the range.
int Slider::pixelPosToRangeValue(int pos) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    int sliderMin;
    int sliderMax;
    if (orientation() == Qt::Horizontal) {
        const int length = handle.width();
        sliderMin = groove.x();
        sliderMax = groove.right() - length + 1;
    } else {
        const int length = handle.height();
        sliderMin = groove.y();
        sliderMax = groove.bottom() - length + 1;
    }
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pos - sliderMin,
                                           sliderMax - sliderMin, option.upsideDown);
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    const int length = style()->pixelMetric(QStyle::PM_SliderLength);
    const int x = qRound(event->localPos().x());
    const int value = QStyle::sliderValueFromPosition(minimum(), maximum(), x - (length - 1) / 2,
                                                      width() - length + 1, false);
    emit onHover(x, value);
    QSlider::mouseMoveEvent(event);
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    // Sent before QSlider handles the release, so during a drag isSliderDown() is still true for
    // directly connected slots.
    emit grooveRelease();
    QSlider::mouseReleaseEvent(event);
}

void Slider::enterEvent(QEvent *event)
{
    emit onEnter();
    QSlider::enterEvent(event);
}

void Slider::leaveEvent(QEvent *event)
{
    emit onLeave();
    QSlider::leaveEvent(event);
}

void Slider::initStyleOption_Qt430(QStyleOptionSlider *option) const
{
    if (!option)
        return;
    option->initFrom(this);
    option->subControls = QStyle::SC_None;
    option->activeSubControls = QStyle::SC_None;
    option->orientation = orientation();
    option->maximum = maximum();
    option->minimum = minimum();
    option->tickPosition = tickPosition();
    option->tickInterval = tickInterval();
    option->upsideDown = orientation() == Qt::Horizontal
        ? (invertedAppearance() != (option->direction == Qt::RightToLeft))
        : !invertedAppearance();
    // Has to follow the upsideDown calculation, which reads the widget's real direction.
    // Right-to-left is already folded into upsideDown, so leaving it here would mirror the slider
    // twice.
    option->direction = Qt::LeftToRight;
    option->sliderPosition = sliderPosition();
    option->sliderValue = value();
    option->singleStep = singleStep();
    option->pageStep = pageStep();
    if (orientation() == Qt::Horizontal)
        option->state |= QStyle::State_Horizontal;
}
