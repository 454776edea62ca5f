/*
 * Shows the wait for entering a room and, if that fails, the reason with two choices. Both states
 * share one centre area and their widgets overlap, so showWaiting and showMess each hide the
 * other's widgets before showing their own. The window checks nothing itself: outside code calls
 * showMess with a reason, and the buttons answer through signals.
 */
#include "kyenterroomwaitwindow.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>

namespace {
constexpr int kWidth = 400;
constexpr int kHeight = 238;
const char kTextStyle[] = "QLabel{font-size:16px;color:#494949;background:transparent;}";
const char kButtonStyle[] =
    "QPushButton{border:none;border-radius:2px;background:#03C386;font-size:16px;color:#FFFFFF;}"
    "QPushButton:hover{background:#29D49E;}";
} // namespace

KyEnterRoomWaitWindow::KyEnterRoomWaitWindow(QWidget *parent)
    : KyBaseWindow(kWidth, kHeight, parent, false)
{
    setTitle(windowTitle());
    // Nothing here shows these two again, so they stay hidden in both states.
    m_minimizeButton->hide();
    m_closeButton->hide();

    QWidget *centre = m_centreWidget;
    // Read once; the positions below do not follow a later resize.
    const int w = centre->width();
    const int h = centre->height();

    m_animationLabel = new QLabel(centre);
    m_animationLabel->setObjectName(QStringLiteral("enterRoomAnimation"));
    m_animationLabel->setGeometry(w / 2 - 40, 25, 80, 69);
    m_animationLabel->setStyleSheet(QStringLiteral("QLabel{border:none;background:transparent;}"));
    m_movie = new QMovie(QStringLiteral(":/widgetsimage/loading.gif"), QByteArrayLiteral("gif"), this);
    // Same size as the label, so frames are neither cut nor padded.
    m_movie->setScaledSize(QSize(80, 69));
    m_animationLabel->setMovie(m_movie);

    m_waitingLabel = new QLabel(tr("Entering the classroom, please wait a moment"), centre);
    m_waitingLabel->setObjectName(QStringLiteral("enterRoomWaitingText"));
    m_waitingLabel->setGeometry(0, 120, w, 25);
    m_waitingLabel->setAlignment(Qt::AlignCenter);
    m_waitingLabel->setStyleSheet(QString::fromLatin1(kTextStyle));

    m_failureLabel = new QLabel(centre);
    m_failureLabel->setObjectName(QStringLiteral("enterRoomFailureText"));
    // Stops at h - 55, exactly where the buttons begin, so a long reason cannot run beneath them.
    m_failureLabel->setGeometry(20, 0, w - 40, h - 55);
    m_failureLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setTextFormat(Qt::PlainText); // the service's reason, never markup
    m_failureLabel->setStyleSheet(QString::fromLatin1(kTextStyle));

    m_iknowButton = new QPushButton(tr("I Know"), centre);
    m_iknowButton->setObjectName(QStringLiteral("enterRoomIknowButton"));
    // The pair is centred with a gap of 40: for a w of 400, this one spans 60 to 180 and Retry 220
    // to 340.
    m_iknowButton->setGeometry(w / 2 - 140, h - 55, 120, 40);
    m_retryButton = new QPushButton(tr("Retry"), centre);
    m_retryButton->setObjectName(QStringLiteral("enterRoomRetryButton"));
    m_retryButton->setGeometry(w / 2 + 20, h - 55, 120, 40);
    for (QPushButton *button : {m_iknowButton, m_retryButton}) {
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        button->setCursor(Qt::PointingHandCursor);
    }
    connect(m_iknowButton, &QPushButton::clicked, this, &KyEnterRoomWaitWindow::onBtIknowClicked);
    connect(m_retryButton, &QPushButton::clicked, this, &KyEnterRoomWaitWindow::onBtRetryClicked);

    showWaiting();
}

KyEnterRoomWaitWindow::~KyEnterRoomWaitWindow() = default;

void KyEnterRoomWaitWindow::showWaiting()
{
    m_iknowButton->hide();
    m_retryButton->hide();
    m_failureLabel->hide();
    m_waitingLabel->show();
    m_animationLabel->show();
    m_movie->start();
}

void KyEnterRoomWaitWindow::showMess(const QString &text)
{
    m_movie->stop();
    m_animationLabel->hide();
    m_waitingLabel->hide();
    // Replaces any earlier reason, so repeated calls are fine; an empty text still brings up the
    // buttons.
    m_failureLabel->setText(text);
    m_failureLabel->show();
    m_iknowButton->show();
    m_retryButton->show();
}

void KyEnterRoomWaitWindow::onBtIknowClicked()
{
    // The window stays open in its failure state; closing it is up to the receiver.
    emit sigRoomVerifyFailed();
}

void KyEnterRoomWaitWindow::onBtRetryClicked()
{
    // Must precede the signal: a directly connected receiver may fail at once and call showMess,
    // and a later showWaiting would hide that reason.
    showWaiting();
    emit sigRoomVerifyRetry();
}
