/*
 * Swaps the icon of a tool button as the mouse, the checked state and the enabled state change.
 * setPixmap cuts the strip into the five pictures of m_pictures and fills the gaps of short
 * strips; the event handlers then pick one and pass the event to QToolButton. While the button is
 * checked, hovering and pressing leave the checked picture in place.
 */
#include "ciconbutton.h"

#include <QEvent>

CIconButton::CIconButton(QWidget *parent)
    : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(this, &QToolButton::toggled, this, &CIconButton::onToggled);
}

QPixmap CIconButton::convertGray(const QPixmap &pixmap)
{
    return KyPixmap::grayPixmap(pixmap);
}

void CIconButton::setPixmap(const QPixmap &strip, int n)
{
    // A count below 1 keeps the earlier pictures and icon.
    if (n < 1)
        return;
    m_pictures.normal = KyPixmap::cutState(strip, n, 0);
    m_pictures.hover = KyPixmap::cutState(strip, n, 1);
    m_pictures.pressed = KyPixmap::cutState(strip, n, 2);
    m_pictures.disabled = KyPixmap::cutState(strip, n, 3);
    m_pictures.checked = KyPixmap::cutState(strip, n, 4);
    // Shorter strips borrow the missing states. With n = 3 the disabled picture is a grey copy of
    // the normal one and checked reuses pressed; with n = 2 pressed and checked both become the
    // hover picture.
    if (n == 4) {
        m_pictures.checked = m_pictures.pressed;
    } else if (n == 3) {
        m_pictures.disabled = convertGray(m_pictures.normal);
        m_pictures.checked = m_pictures.pressed;
    } else if (n == 2) {
        m_pictures.disabled = convertGray(m_pictures.normal);
        m_pictures.pressed = m_pictures.hover;
        m_pictures.checked = m_pictures.pressed;
    }
    setIconSize(m_pictures.normal.size());
    setIcon(m_pictures.normal);
}

void CIconButton::onToggled(bool checked)
{
    setIcon(checked ? m_pictures.checked : m_pictures.normal);
}

void CIconButton::enterEvent(QEvent *event)
{
    if (!isEnabled())
        setIcon(m_pictures.disabled);
    else if (!isChecked() && !m_pictures.hover.isNull())
        setIcon(m_pictures.hover);
    QToolButton::enterEvent(event);
}

void CIconButton::leaveEvent(QEvent *event)
{
    if (!isEnabled())
        setIcon(m_pictures.disabled);
    else if (!isChecked())
        setIcon(m_pictures.normal);
    QToolButton::leaveEvent(event);
}

void CIconButton::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled())
        setIcon(m_pictures.disabled);
    else if (!isChecked())
        setIcon(m_pictures.pressed);
    QToolButton::mousePressEvent(event);
}

void CIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isEnabled())
        setIcon(m_pictures.disabled);
    else if (!isChecked())
        setIcon(m_pictures.hover);
    // The base class comes last because its release handling may toggle the button; onToggled then
    // replaces the hover picture set above with the checked one.
    QToolButton::mouseReleaseEvent(event);
}

void CIconButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        setIcon(isEnabled() ? m_pictures.normal : m_pictures.disabled);
}
