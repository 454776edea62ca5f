/*
 * Draws a tool button from a strip of state pictures and swaps its icon as mouse, popup and
 * enabled state change. setPixmap cuts the strip into m_pictures, and the event handlers choose
 * from those. A left press also marks a popup as open; while holdsPopup() is true, leaving or
 * releasing keeps the current icon, and popupHide puts the normal one back. Handlers stop the time
 * line before choosing an icon, as its frames set the icon too.
 */
#include "mtoolbutton.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

MToolButton::MToolButton(QWidget *parent)
    : QToolButton(parent)
    , m_timeLine(200)
{
    // Remembered because enterEvent switches to a hand; leaving, enabling and popupHide restore
    // this one.
    m_normalCursor = cursor();
    m_timeLine.setFrameRange(0, 10);
    connect(&m_timeLine, &QTimeLine::frameChanged, this, &MToolButton::frameChanged);
    connect(&m_timeLine, &QTimeLine::finished, this, &MToolButton::finished);
    setStyleSheet(QStringLiteral("QToolButton{border:0px;}"));
}

// The strip holds n states in the order normal, hover, pressed, disabled. A count below 1 changes
// nothing.
void MToolButton::setPixmap(const QPixmap &strip, int n)
{
    if (n < 1)
        return;
    m_pictures.normal = KyPixmap::cutState(strip, n, 0);
    m_pictures.hover = KyPixmap::cutState(strip, n, 1);
    m_pictures.pressed = KyPixmap::cutState(strip, n, 2);
    m_pictures.checked = m_pictures.pressed;
    // A strip of three has no disabled picture, so a gray copy of the normal one is used; a strip
    // of four brings its own.
    if (n == 3)
        m_pictures.disabled = convertGray(m_pictures.normal);
    else if (n == 4)
        m_pictures.disabled = KyPixmap::cutState(strip, n, 3);
    // The button takes the exact size of one state. A null picture leaves the size as it was.
    if (!m_pictures.normal.isNull()) {
        const QSize size = m_pictures.normal.size();
        setFixedSize(size);
        setIcon(m_pictures.normal);
        setIconSize(size);
    }
    setIcon(m_pictures.normal);
}

void MToolButton::loadPixmapFile()
{
    setPixmap(QPixmap(m_pixmapPath), m_pixmapNums);
}

void MToolButton::setPixmapPath(const QString &path)
{
    m_pixmapPath = path;
    // Path and count may be set in either order; the file is loaded once both are known, and again
    // whenever one of them changes.
    if (m_pixmapNums != 0)
        loadPixmapFile();
}

QString MToolButton::pixmapPath() const
{
    return m_pixmapPath;
}

void MToolButton::setPixmapNums(int count)
{
    m_pixmapNums = count;
    if (!m_pixmapPath.isEmpty())
        loadPixmapFile();
}

int MToolButton::pixmapNums() const
{
    return m_pixmapNums;
}

void MToolButton::setButtonStatus(int status)
{
    // Stopped first so that no later frame replaces the icon chosen here.
    m_timeLine.stop();
    switch (status) {
    case 0: setIcon(m_pictures.normal); break;
    case 1: setIcon(m_pictures.hover); break;
    case 2: setIcon(m_pictures.pressed); break;
    case 3: setIcon(m_pictures.disabled); break;
    default: setIcon(QIcon()); break;
    }
}

void MToolButton::setPopupEnabled(bool enabled)
{
    m_popupEnabled = enabled;
}

void MToolButton::setArrowEnabled(bool enabled)
{
    m_arrowEnabled = enabled;
}

// Places the arrow area in the lower right corner using the button's present size, so call it
// after the pictures have set that size. On a 40 by 40 button a size of 10 by 8 covers (30, 32) to
// (39, 39), both corners included.
void MToolButton::setArrowSize(const QSize &size)
{
    m_arrowSize = size;
    m_arrowRect = QRect(QPoint(width() - size.width(), height() - size.height()),
                        QPoint(width() - 1, height() - 1));
}

void MToolButton::setArrowButtonEnabled(bool enabled)
{
    // Creates the arrow button once; a repeated call must not add a second button or layout.
    if (!enabled || m_arrowButton)
        return;
    m_arrowButton = new QPushButton(this);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The two stretches, one in the row and one in the column, push the arrow button into the
    // lower right corner.
    row->addStretch();
    row->addWidget(m_arrowButton);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addLayout(row);
    setLayout(column);
    connect(m_arrowButton, &QPushButton::clicked, this, &MToolButton::arrowClicked);
}

void MToolButton::setArrowPixmap(const QPixmap &pixmap)
{
    if (!m_arrowButton) {
        qWarning() << "setArrowPixmap without an arrow button; call setArrowButtonEnabled(true) first";
        return;
    }
    m_arrowButton->setIcon(pixmap);
    m_arrowButton->setIconSize(pixmap.size());
    m_arrowButton->setFixedSize(pixmap.size());
}

QPixmap MToolButton::convertGray(const QPixmap &pixmap)
{
    return KyPixmap::grayPixmap(pixmap);
}

// Only stops and turns the time line; callers set the icon themselves.
void MToolButton::stopTimeLine(QTimeLine::Direction direction)
{
    m_timeLine.stop();
    m_timeLine.setDirection(direction);
}

void MToolButton::enterEvent(QEvent *event)
{
    if (!isEnabled()) {
        setIcon(m_pictures.disabled);
    } else {
        setCursor(Qt::PointingHandCursor);
        setIcon(m_pictures.hover);
        stopTimeLine(QTimeLine::Forward);
    }
    QToolButton::enterEvent(event);
}

void MToolButton::leaveEvent(QEvent *event)
{
    setCursor(m_normalCursor);
    // An open popup keeps the button's look while the pointer moves off into it; popupHide
    // restores the icon later.
    if (!holdsPopup()) {
        if (!isEnabled()) {
            setIcon(m_pictures.disabled);
        } else {
            stopTimeLine(QTimeLine::Backward);
            setIcon(m_pictures.normal);
        }
    }
    QToolButton::leaveEvent(event);
}

void MToolButton::mousePressEvent(QMouseEvent *event)
{
    m_timeLine.stop();
    setIcon(isEnabled() ? m_pictures.pressed : m_pictures.disabled);
    if (isEnabled()) {
        if (event->button() == Qt::LeftButton) {
            // A press inside the arrow area counts as an arrow click and does not mark a popup as
            // open.
            if (m_arrowEnabled && m_arrowRect.contains(event->pos())) {
                emit arrowClicked();
            } else {
                // Set before the signal, because a connected slot may open the popup and have
                // popupHide called before emit returns; set afterwards, the flag would stay true.
                m_popupOpen = true;
                emit leftPressed();
            }
        } else if (event->button() == Qt::RightButton) {
            emit rightClicked();
        }
    }
    QToolButton::mousePressEvent(event);
}

void MToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!holdsPopup())
        setIcon(isEnabled() ? m_pictures.hover : m_pictures.disabled);
    QToolButton::mouseReleaseEvent(event);
}

void MToolButton::mouseMoveEvent(QMouseEvent *event)
{
    // Kept from the base class, so a press does not end when the pointer moves off.
    event->accept();
}

void MToolButton::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::EnabledChange)
        return;
    if (!isEnabled()) {
        setIcon(m_pictures.disabled);
    } else {
        // The hand cursor from enterEvent may still be in place from before the button was
        // disabled.
        setCursor(m_normalCursor);
        stopTimeLine(QTimeLine::Backward);
        setIcon(m_pictures.normal);
    }
}

void MToolButton::onPopupShow()
{
    if (!m_popupEnabled)
        return;
    m_timeLine.stop();
    setIcon(isEnabled() ? m_pictures.pressed : m_pictures.disabled);
    if (isEnabled()) {
        emit leftPressed();
        m_popupOpen = true;
    }
}

void MToolButton::popupHide()
{
    if (!m_popupEnabled)
        return;
    // Cleared whether or not the button is enabled, so that a disabled button does not stay marked
    // as open.
    m_popupOpen = false;
    setCursor(m_normalCursor);
    if (isEnabled()) {
        stopTimeLine(QTimeLine::Backward);
        setIcon(m_pictures.normal);
    }
}

void MToolButton::onToggled(bool checked)
{
    setIcon(checked ? m_pictures.checked : m_pictures.normal);
}

void MToolButton::frameChanged(int frame)
{
    // Frames 0 to 10 give values from 0 to 250, within the range of an alpha byte.
    setIcon(setAlphaPixmap(m_pictures.hover, frame * 25));
}

void MToolButton::finished()
{
    // Going backward ends on the normal picture; going forward keeps the last frame.
    if (m_timeLine.direction() == QTimeLine::Backward)
        setIcon(m_pictures.normal);
}

void MToolButton::paintEvent(QPaintEvent *event)
{
    // The base class draws the icon first, so the text lies centred on top of it.
    QToolButton::paintEvent(event);
    if (text().isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(m_textColor);
    painter.setBrush(m_textColor);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
