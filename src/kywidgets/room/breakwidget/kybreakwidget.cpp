/*
 * Shows a card with a minutes and seconds countdown, centred on a translucent tool window. The
 * constructor builds the widgets and starts the timer, and onTimeout displays the two counters
 * before it lowers them. sigClose is emitted by the close button or when the countdown runs out;
 * the widget does not hide itself, so the receiver has to remove it.
 */
#include "kybreakwidget.h"
#include "uicommon/kycompositing.h"

#include <QLabel>
#include <QPushButton>

namespace {
const int kCardWidth = 520;
const int kCardHeight = 320;

QLabel *label(QWidget *parent, const QRect &geometry, const QString &style, const QString &text = QString(),
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setStyleSheet(style);
    l->setAlignment(alignment);
    return l;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

// `seconds` must be above zero: the constructor itself calls onTimeout, and with 0 that would emit
// sigClose before anyone could connect to it. 479 is split into 7 minutes and 59 seconds.
KyBreakWidget::KyBreakWidget(int width, int height, int seconds, QWidget *parent)
    : QWidget(parent)
    , m_minutesLeft(seconds / 60)
    , m_secondsLeft(seconds % 60)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    KyCompositing::setTranslucentWindow(this);
    // macOS hides tool windows while the application is inactive; this keeps the break visible.
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    resize(width, height);

    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("breakBackground"));
    m_background->setAttribute(Qt::WA_StyledBackground);
    m_background->setGeometry(0, 0, width, height);
    m_background->setStyleSheet(QStringLiteral("QWidget{background-color:rgba(0,0,0,0.2);}"));

    m_card = new QWidget(m_background);
    m_card->setObjectName(QStringLiteral("breakCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setGeometry(m_background->width() / 2 - kCardWidth / 2, height / 2 - kCardHeight / 2, kCardWidth,
                        kCardHeight);
    // The background's QWidget rule also applies to its descendants, so the card needs its own
    // colour to be opaque white.
    m_card->setStyleSheet(
        QStringLiteral("QWidget{border-style:solid;border-radius:12px;background-color:#FFFFFF;}"));

    auto *close = new QPushButton(m_card);
    close->setObjectName(QStringLiteral("breakCloseButton"));
    close->setGeometry(kCardWidth - 40, 10, 30, 30);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral(
        "QPushButton{border-style:solid;border-width:0px;border-radius:0px;"
        "background-image:url(:/image/close2.png);background-repeat:no-repeat;background-position:center;}"));
    connect(close, &QPushButton::clicked, this, &KyBreakWidget::sigClose);

    label(m_card, QRect(10, 40, 500, 30), QStringLiteral("QLabel{font-size:24px;color:#333333;}"),
          tr("Take a 10-minute break between classes"), Qt::AlignCenter);
    label(m_card, QRect(10, 80, 500, 20), QStringLiteral("QLabel{font-size:14px;color:#A2A2A2;}"),
          tr("Please pay attention to rest, alleviate learning fatigue, and help students concentrate on learning"),
          Qt::AlignCenter);

    QLabel *panel = label(m_card, QRect(30, 140, 460, 150), QStringLiteral("QLabel{background-color:#F8F8F8;}"));
    // The digits are placed around the panel's middle: with a width of 460 half is 230, so the
    // minutes start at 130 and the seconds at 265.
    const int half = panel->width() / 2;
    label(panel, QRect(20, 10, 50, 20), QStringLiteral("QLabel{font-size:14px;color:#333333;}"), tr("Count down"));
    m_minutesLabel = label(panel, QRect(half - 100, 20, 80, 80), QStringLiteral("QLabel{font-size:60px;color:#333333;}"));
    m_minutesLabel->setObjectName(QStringLiteral("breakMinutes"));
    label(panel, QRect(half - 5, 15, 20, 80), QStringLiteral("QLabel{font-size:48px;color:#333333;}"),
          QStringLiteral(":"));
    m_secondsLabel = label(panel, QRect(half + 35, 20, 80, 80), QStringLiteral("QLabel{font-size:60px;color:#333333;}"));
    m_secondsLabel->setObjectName(QStringLiteral("breakSeconds"));
    label(panel, QRect(half - 100, 110, 100, 20), QStringLiteral("QLabel{font-size:14px;color:#A2A2A2;}"),
          tr("MINUTES"));
    label(panel, QRect(half + 35, 110, 100, 20), QStringLiteral("QLabel{font-size:14px;color:#A2A2A2;}"),
          tr("SECONDS"));

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &KyBreakWidget::onTimeout);
    m_timer.start();
    // Shows the starting value at once; otherwise both number labels would stay empty for the
    // first second.
    onTimeout();
}

void KyBreakWidget::changeSize(int width, int height)
{
    resize(width, height);
    m_background->setGeometry(0, 0, width, height);
    // The card keeps its size and is only centred again: in 1260x700 it moves to 630 - 260 = 370
    // and 350 - 160 = 190.
    m_card->move(m_background->width() / 2 - kCardWidth / 2, height / 2 - kCardHeight / 2);
    update();
}

void KyBreakWidget::onTimeout()
{
    m_minutesLabel->setText(twoDigits(m_minutesLeft));
    m_secondsLabel->setText(twoDigits(m_secondsLeft));
    // The test uses the value just displayed, and the decrement prepares the next tick. After
    // 10:00 the seconds are 0, so they become 59 and the minutes drop to 9, which shows 09:59 a
    // second later.
    if (m_secondsLeft-- > 0)
        return;
    m_secondsLeft = 59;
    if (m_minutesLeft-- > 0)
        return;
    // The display has just shown 00:00.
    m_timer.stop();
    // The counters now stand at -1 and 59, so the timer had to be stopped first: another tick
    // would display them.
    emit sigClose();
}
