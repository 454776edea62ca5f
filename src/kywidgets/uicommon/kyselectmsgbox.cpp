/*
 * A question box whose children sit at fixed positions inside a 10-pixel shadow margin. The
 * constructor creates them and places the title strip; setExtraHeight() places all that depends on
 * the height, so a derived box can call it again to grow. A click on either choice button closes
 * the box and then emits that button's signal. Message and tips text both pass through
 * alignToFit().
 */
#include "kyselectmsgbox.h"
#include "kycompositing.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kMargin = 10;
constexpr int kInnerWidth = 360;
constexpr int kInnerHeight = 160;
}

KYSelectMsgBox::KYSelectMsgBox(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    KyCompositing::setTranslucentWindow(this);
    // The box deletes itself on closing, so it has to be created with new, and pointers to it must
    // not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    m_mainWidget = new QWidget(this);
    m_mainWidget->setObjectName(QStringLiteral("MainWidget"));
    m_mainWidget->setStyleSheet(QStringLiteral("QWidget#MainWidget{background-color:transparent;}"));
    KyMsgBoxParts::addShadow(m_mainWidget);
    m_titleWidget = new QWidget(m_mainWidget);
    m_titleWidget->setStyleSheet(QStringLiteral(
        "QWidget{border-style:solid;border-width:0px;border-top-left-radius: 0px;"
        "border-top-right-radius:0px;background:#03C386;}"));
    m_titleLabel = new QLabel(m_titleWidget);
    m_titleLabel->setAlignment(Qt::AlignVCenter);
    m_titleLabel->setStyleSheet(KyMsgBoxParts::titleLabelStyle(17));
    m_closeButton = new QPushButton(m_titleWidget);
    m_closeButton->setStyleSheet(KyMsgBoxParts::closeButtonStyle());
    m_closeButton->setCursor(Qt::PointingHandCursor);
    connect(m_closeButton, &QPushButton::clicked, this, &KYSelectMsgBox::onCloseWindow);

    m_centreWidget = new QWidget(m_mainWidget);
    m_centreWidget->setStyleSheet(QStringLiteral(
        "QWidget{border-style:solid;border-width:0px;border-bottom-left-radius:0px;"
        "border-bottom-right-radius:0px;background-color:#ffffff;}"));
    m_messageLabel = new QLabel(m_centreWidget);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setStyleSheet(QStringLiteral(
        "QLabel{background:transparent;border-width:0px;font-size:13px;color:#666666;}"));
    // The runs of spaces only separate declarations; the style sheet parser skips them.
    const QString buttonStyle = QStringLiteral(
        "QPushButton{border-style:solid;border-width:0px;border-radius:4px;background-color:#03C386;"
        "background-repeat:no-repeat;")
        + QString(42, QLatin1Char(' ')) + QStringLiteral("font-size:12px;color:#ffffff;}")
        + QString(32, QLatin1Char(' ')) + QStringLiteral("QPushButton:hover{background-color:#29D49E;}");
    m_leftButton = new QPushButton(m_centreWidget);
    m_leftButton->setStyleSheet(buttonStyle);
    connect(m_leftButton, &QPushButton::clicked, this, &KYSelectMsgBox::onLeftBtClicked);
    m_rightButton = new QPushButton(m_centreWidget);
    m_rightButton->setStyleSheet(buttonStyle);
    connect(m_rightButton, &QPushButton::clicked, this, &KYSelectMsgBox::onRightBtClicked);

    m_titleWidget->setGeometry(0, 0, kInnerWidth, m_titleHeight);
    m_titleLabel->setGeometry(15, 0, 300, m_titleHeight);
    // Centres the 18-pixel button in the strip, 32 / 2 - 9 = 7 from the top, and leaves 10 pixels
    // to its right.
    m_closeButton->setGeometry(kInnerWidth - 28, m_titleHeight / 2 - 9, 18, 18);
    // Comes last because it sets the geometry of widgets created above.
    setExtraHeight(0);
}

// With 0 extra the centre is 128 high and the buttons start at 88. With 30 the window is 380 x
// 210, the centre 158 high, the message label 89 high and the buttons start at 118.
void KYSelectMsgBox::setExtraHeight(int extraHeight)
{
    const int innerHeight = kInnerHeight + extraHeight;
    setFixedSize(kInnerWidth + 2 * kMargin, innerHeight + 2 * kMargin);
    m_mainWidget->setGeometry(kMargin, kMargin, kInnerWidth, innerHeight);
    const int centreHeight = innerHeight - m_titleHeight;
    m_centreWidget->setGeometry(0, m_titleHeight, kInnerWidth, centreHeight);
    m_messageLabel->setGeometry(40, 27, 280, 59 + extraHeight);
    m_leftButton->setGeometry(kInnerWidth / 2 - 88, centreHeight - 40, 78, 30);
    m_rightButton->setGeometry(kInnerWidth / 2 + 10, centreHeight - 40, 78, 30);
}

// Text wider than the label on a single line will wrap and reads better from the left; shorter
// text is centred. In a 280-pixel label, 200 pixels of text are centred and 300 are not. The label
// needs its final width before this call.
void KYSelectMsgBox::alignToFit(QLabel *label, const QString &text)
{
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(text) > label->width())
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    else
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setText(text);
}

void KYSelectMsgBox::setMessage(const QString &text)
{
    alignToFit(m_messageLabel, text);
}

void KYSelectMsgBox::setLeftBtText(const QString &text)
{
    m_leftButton->setText(text);
}

void KYSelectMsgBox::setRightBtText(const QString &text)
{
    m_rightButton->setText(text);
}

// Keeps the button's height above the bottom edge and centres it: 360 / 2 - 78 / 2 = 141. A later
// setExtraHeight() would move it back to the left.
void KYSelectMsgBox::showLeftBtOnly()
{
    m_rightButton->hide();
    m_leftButton->move(m_centreWidget->width() / 2 - m_leftButton->width() / 2,
                       m_centreWidget->height() - m_leftButton->height() - 10);
}

void KYSelectMsgBox::hideCloseBt()
{
    m_closeButton->hide();
}

// Closes without emitting either choice signal, so a caller waiting for an answer gets none from
// here.
void KYSelectMsgBox::onCloseWindow()
{
    close();
}

void KYSelectMsgBox::onLeftBtClicked()
{
    // The box is off the screen before the receivers run. Emitting afterwards works because
    // WA_DeleteOnClose deletes through deleteLater(), not inside close().
    close();
    emit sigLeftBtClicked();
}

void KYSelectMsgBox::onRightBtClicked()
{
    close();
    emit sigRightBtClicked();
}

void KYSelectMsgBox::mousePressEvent(QMouseEvent *event)
{
    // Event positions count from the window's edge, where the shadow margin comes first, so the
    // title strip ends at 32 + 10 = 42.
    m_drag.press(this, event, m_titleHeight + kMargin);
    QDialog::mousePressEvent(event);
}

void KYSelectMsgBox::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event, m_titleHeight + kMargin);
    QDialog::mouseMoveEvent(event);
}

void KYSelectMsgBox::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QDialog::mouseReleaseEvent(event);
}

KYSelectMsgBox_2::KYSelectMsgBox_2(QWidget *parent)
    : KYSelectMsgBox(parent)
{
    m_tipsLabel = new QLabel(m_centreWidget);
    m_tipsLabel->setWordWrap(true);
    m_tipsLabel->setStyleSheet(QStringLiteral(
        "QLabel{background:transparent;border-width:0px;font-size:13px;color:#D71228;}"));
    // Shares the lower part of the message label's area; both end at 116, just above the buttons
    // at 118.
    m_tipsLabel->setGeometry(40, 54, 280, 62);
    // Replaces the layout the base constructor made with no extra height.
    setExtraHeight(30);
    // The left button is the choice the red tips line warns of (ending the lesson for
    // good): it takes the warning's red, the other choice keeps the usual green.
    m_leftButton->setStyleSheet(QStringLiteral(
        "QPushButton{border-style:solid;border-width:0px;border-radius:4px;background-color:#D71228;"
        "font-size:12px;color:#ffffff;}QPushButton:hover{background-color:#E8414F;}"
        "QPushButton:pressed{background-color:#B00E20;}"));
}

void KYSelectMsgBox_2::SetTips(const QString &text)
{
    alignToFit(m_tipsLabel, text);
}
