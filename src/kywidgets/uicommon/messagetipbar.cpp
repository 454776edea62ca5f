/*
 * Shows a short message in a dark rounded bar, either for a limited time or until told to stop.
 * showTip sizes the bar to its text and icon, then runs one animation group of fade in, pause and
 * fade out, whose end hides the bar. showNormalTip stops that group and shows the bar at full
 * opacity. Both share the label, the opacity effect and the position used in showEvent, so each
 * stops a running group before showing its own message.
 */
#include "messagetipbar.h"
#include "kycompositing.h"
#include "rotatableicon.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QStandardPaths>

MessageTipBar::MessageTipBar(QWidget *parent)
    : QWidget(parent)
{
    m_fadeMs = 400;
    m_stayMs = 5000;
    KyCompositing::setTranslucentWindow(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedHeight(70);

    // The effect applies to the bar together with its child widgets, so animating this one
    // property fades background, icon and text alike.
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);

    // The parts run one after the other: 400 + 5000 + 400 = 5800 ms with the default durations.
    m_group = new QSequentialAnimationGroup(this);
    m_fadeIn = new QPropertyAnimation(m_opacity, "opacity", m_group);
    m_fadeIn->setStartValue(0.0);
    // The fade out starts from the same 0.8, which avoids a jump after the pause. The background
    // has its own alpha of 204/255 = 0.8, so at the peak it covers with 0.8 * 0.8 = 0.64.
    m_fadeIn->setEndValue(0.8);
    m_fadeIn->setEasingCurve(QEasingCurve::Linear);
    m_fadeIn->setDuration(m_fadeMs);
    m_group->addAnimation(m_fadeIn);
    m_pause = m_group->addPause(m_stayMs);
    m_fadeOut = new QPropertyAnimation(m_opacity, "opacity", m_group);
    m_fadeOut->setStartValue(0.8);
    m_fadeOut->setEndValue(0.0);
    m_fadeOut->setEasingCurve(QEasingCurve::Linear);
    m_fadeOut->setDuration(m_fadeMs);
    m_group->addAnimation(m_fadeOut);

    m_tipLabel = new QLabel(this);
    m_tipLabel->setObjectName(QStringLiteral("centerTipLabel"));
    m_tipLabel->setAlignment(Qt::AlignCenter);
    m_tipLabel->setStyleSheet(QStringLiteral("#centerTipLabel{color:#FFFFFF;font-size:18px;}"));
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(30, 30);
    m_iconLabel->hide();
    m_spinner = new RotatableIcon(QStringLiteral(":/res/refresh_loading.png"), this);
    m_spinner->setFixedSize(30, 30);
    m_spinner->setMinLoops(1);
    m_spinner->hide();

    m_layout = new QHBoxLayout(this);
    m_layout->addWidget(m_iconLabel);
    m_layout->addWidget(m_spinner);
    // This stretch and the one after the label centre the text in the room the icon leaves.
    m_layout->addStretch();
    m_layout->addWidget(m_tipLabel, 0, Qt::AlignVCenter);
    m_layout->addStretch();
    m_layout->setSpacing(10);
    m_layout->setContentsMargins(20, 0, 20, 0);

    connect(m_group, &QSequentialAnimationGroup::finished, this, &MessageTipBar::animationFinished);
}

// Replaces each occurrence of the desktop folder's path by the translated word, so
// "/home/u/Desktop/a.txt" is shown as "Desktop/a.txt" when the word is "Desktop".
QString MessageTipBar::withDesktopWord(const QString &text) const
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString result = text;
    // An empty path must be kept out, since an empty search text matches everywhere.
    if (!desktop.isEmpty() && result.contains(desktop, Qt::CaseSensitive))
        result.replace(desktop, tr("Desktop"), Qt::CaseSensitive);
    return result;
}

// The order matters: the label's width and the icon have to be settled before updateWidth adds
// them up, and the bar's width before show(), because showEvent centres the bar with it.
void MessageTipBar::showTip(const QString &text, Icon icon, const QPoint &point)
{
    // Starts fully transparent, so the bar does not flash at its previous opacity before the fade
    // in.
    m_opacity->setOpacity(0);
    m_showPoint = point;
    const QString shown = withDesktopWord(text);
    setTipLabelWidth(shown);
    setIcon(icon);
    updateWidth();
    m_tipLabel->setText(shown);
    if (m_group->state() != QAbstractAnimation::Stopped)
        m_group->stop();
    show();
    raise();
    m_group->start();
}

// Shows the text without animation until stopTip or another call hides it. The text is elided to
// the label's present width, so set that first, for example with setTipLabelWidth. The bar appears
// at the point of the last showTip.
void MessageTipBar::showNormalTip(const QString &text)
{
    const QString shown = withDesktopWord(text);
    m_tipLabel->ensurePolished();
    m_tipLabel->setText(updateText(shown, m_tipLabel->width(), m_tipLabel->font()));
    // Stopped before the opacity is set, or the next animation step would overwrite it.
    if (m_group->state() != QAbstractAnimation::Stopped)
        m_group->stop();
    m_opacity->setOpacity(1);
    show();
    raise();
}

// Stopping the group early does not emit finished, so the bar has to be hidden here.
void MessageTipBar::stopTip()
{
    m_group->stop();
    hide();
}

void MessageTipBar::setIcon(Icon icon)
{
    // Both icon widgets are reset first, so that at most one of them is visible afterwards.
    m_iconLabel->clear();
    m_iconLabel->hide();
    m_spinner->hide();
    m_spinner->stopAnimation();
    QString path;
    switch (icon) {
    case Loading:
        m_spinner->startAnimation(6);
        m_spinner->show();
        return;
    case Warning: path = QStringLiteral(":/res/tip_warning.png"); break;
    case Complete: path = QStringLiteral(":/res/tip_complete.png"); break;
    case Error: path = QStringLiteral(":/res/tip_error.png"); break;
    // NoIcon and unknown values leave both icon widgets hidden.
    default: return;
    }
    m_iconLabel->setPixmap(QPixmap(path));
    m_iconLabel->show();
}

// Shows a picture of the caller's own at its own size. It lasts until the next setIcon, which
// showTip also calls, so call this after showTip.
void MessageTipBar::setTipPixmap(const QPixmap &pixmap)
{
    m_iconLabel->setPixmap(pixmap);
    m_iconLabel->setFixedSize(pixmap.size());
    m_iconLabel->show();
}

void MessageTipBar::setDuration(int fadeMs, int stayMs)
{
    m_fadeIn->setDuration(fadeMs);
    m_fadeOut->setDuration(fadeMs);
    m_pause->setDuration(stayMs);
}

void MessageTipBar::setTipLabelWidth(const QString &text)
{
    // Measure with the font the style sheet gives the label, also before its first show.
    m_tipLabel->ensurePolished();
    m_tipLabel->setFixedWidth(QFontMetrics(m_tipLabel->font()).horizontalAdvance(text));
}

// Text that fits comes back unchanged; otherwise its end gives way to an ellipsis.
QString MessageTipBar::updateText(const QString &text, int width, const QFont &font)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

void MessageTipBar::updateWidth()
{
    // Asks isHidden, not isVisible, because children of a bar not yet shown are never visible.
    const bool noIcon = m_iconLabel->isHidden() && m_spinner->isHidden();
    // With an icon, 81 is two margins of 20, the 30-pixel icon, the gap of 10 and 1 spare pixel. A
    // 200-pixel text thus gives a bar of 281, or of 251 without icon.
    setFixedWidth(m_tipLabel->width() + (noIcon ? 51 : 81));
}

QLabel *MessageTipBar::getTipLabel() const
{
    return m_tipLabel;
}

void MessageTipBar::animationFinished()
{
    hide();
}

void MessageTipBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    painter.setBrush(QColor(0, 0, 0, 204));
    painter.drawRoundedRect(QRect(0, 0, width() - 1, height() - 1), 5, 5, Qt::AbsoluteSize);
    // Ended before the base class call, since a widget allows one active painter at a time.
    painter.end();
    QWidget::paintEvent(event);
}

void MessageTipBar::showEvent(QShowEvent *event)
{
    // The point is the middle of the bar's top edge: x 500 with a width of 251 puts the left edge
    // at 500 - 125 = 375.
    move(m_showPoint.x() - width() / 2, m_showPoint.y());
    QWidget::showEvent(event);
}
