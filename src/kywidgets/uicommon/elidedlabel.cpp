/*
 * Keeps the full text in m_fullText while the QLabel base holds the cut one. The cut is made anew
 * at each paint from the current width, so it follows a resize; QLabel repaints only when the
 * string differs, which ends the cycle.
 */
#include "elidedlabel.h"

#include <QFontMetrics>

ElidedLabel::ElidedLabel(QWidget *parent, Qt::WindowFlags f)
    : QLabel(parent, f)
{
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent, Qt::WindowFlags f)
    : QLabel(text, parent, f)
    , m_fullText(text)
{
}

QString ElidedLabel::text() const
{
    return m_fullText;
}

void ElidedLabel::setText(const QString &text)
{
    m_fullText = text;
    update();
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(m_fullText) > width()) {
        const QString elided = metrics.elidedText(m_fullText, Qt::ElideRight, width());
        QLabel::setText(elided);
        setToolTip(elided == m_fullText ? QString() : m_fullText.left(1024));
    } else {
        QLabel::setText(m_fullText);
        setToolTip(QString());
    }
}
