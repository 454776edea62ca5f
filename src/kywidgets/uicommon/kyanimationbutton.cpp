/*
 * Lays a text label and a picture label over a push button whose own text stays unused. setText
 * measures the text, places both labels and gives the two animations their start and end; event()
 * then runs one on Enter and the other on Leave. Positions come from the button's size at the time
 * of setText, so it has to be called again after a resize.
 */
#include "kyanimationbutton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPropertyAnimation>

namespace {
const char *const restingGrey = "QLabel{font-size:16px;color:#757575;}";
const char *const hoverGreen = "QLabel{font-size:16px;color:#02c386;}";
}

KyAnimationButton::KyAnimationButton(QWidget *parent, bool whiteStyle)
    : QPushButton(parent)
    , m_whiteStyle(whiteStyle)
{
    resize(100, 25);
    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setGeometry((width() - 12) / 2, (height() - 12) / 2, 12, 12);
    m_textLabel = new QLabel(this);
    if (m_whiteStyle) {
        setStyleSheet(QStringLiteral("QPushButton{border-style:solid;border-width:0px;background-color:white;}"));
        m_pictureLabel->setStyleSheet(QStringLiteral("QLabel{background-image:url(:/image/start_green.png);}"));
        m_textLabel->setStyleSheet(QString::fromLatin1(restingGrey));
    } else {
        setStyleSheet(QStringLiteral(
            "QPushButton{border-style:solid;border-width:0px;border-radius:3px;background-color:#02C386;}"
            "QPushButton:pressed{background-color:#139A70;}QPushButton:disabled{background-color:#BDBDBD;}"));
        m_pictureLabel->setStyleSheet(QStringLiteral("QLabel{background-image:url(:/image/start_white.png);}"));
        m_textLabel->setStyleSheet(QStringLiteral("QLabel{font-size:18px;color:white;}"));
    }
    m_pictureLabel->hide();
    m_enterAnimation = new QPropertyAnimation(m_textLabel, "geometry", this);
    m_enterAnimation->setDuration(200);
    m_leaveAnimation = new QPropertyAnimation(m_textLabel, "geometry", this);
    m_leaveAnimation->setDuration(200);
}

void KyAnimationButton::setText(const QString &text)
{
    QFont font;
    // Must equal the font size in the label's style sheet, 16 for the white style and 18 for the
    // green one, or the measured width would not fit the text.
    font.setPixelSize(m_whiteStyle ? 16 : 18);
    const QFontMetrics metrics(font);
    m_textWidth = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    m_textHeight = h + 5;
    // The resting x of the centred text. In a button 100 wide, a text of 40 rests at x = 30 and
    // slides to 20 on hover; the picture sits at 70, just right of the resting text.
    const int d = (width() - m_textWidth) / 2;
    const int y = (height() - h - 5) / 2;
    // A text changed during a hover goes straight to the shifted place, so it does not jump back.
    m_textLabel->setGeometry(m_hovered ? d - 10 : d, y, m_textWidth, m_textHeight);
    m_textLabel->setText(text);
    m_pictureLabel->move(d + m_textWidth, (height() - m_pictureLabel->height()) / 2);
    const QSize size(m_textWidth, m_textHeight);
    m_enterAnimation->setStartValue(QRect(QPoint(d, y), size));
    m_enterAnimation->setEndValue(QRect(QPoint(d - 10, y), size));
    m_leaveAnimation->setStartValue(QRect(QPoint(d - 10, y), size));
    m_leaveAnimation->setEndValue(QRect(QPoint(d, y), size));
}

void KyAnimationButton::setDisabled(bool disabled)
{
    m_hoverOff = disabled;
    QPushButton::setDisabled(disabled);
    m_pictureLabel->hide();
    // A slide still running would carry the text away from its resting place.
    m_enterAnimation->stop();
    m_leaveAnimation->stop();
    // The end of the leave animation is the resting place that setText worked out, so this relies
    // on an earlier setText.
    m_textLabel->setGeometry(m_leaveAnimation->endValue().toRect());
}

bool KyAnimationButton::event(QEvent *event)
{
    if (!m_hoverOff) {
        if (event->type() == QEvent::Enter) {
            m_hovered = true;
            m_pictureLabel->show();
            // Both animations drive the geometry of the same label, so the other one is stopped
            // first, or the two would fight over its position.
            m_leaveAnimation->stop();
            m_enterAnimation->start();
            if (m_whiteStyle)
                m_textLabel->setStyleSheet(QString::fromLatin1(hoverGreen));
        } else if (event->type() == QEvent::Leave) {
            m_hovered = false;
            m_pictureLabel->hide();
            m_enterAnimation->stop();
            m_leaveAnimation->start();
            if (m_whiteStyle)
                m_textLabel->setStyleSheet(QString::fromLatin1(restingGrey));
        }
    }
    return QPushButton::event(event);
}
