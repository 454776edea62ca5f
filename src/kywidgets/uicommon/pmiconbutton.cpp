/*
 * Stacks a picture label over a text label and shows the button's state through its background
 * colour. Toggling and, if enabled, clicking start an animation on the backgroundColor property;
 * its steps arrive in setBackgroundColor, which rewrites the style sheet that paints the
 * background.
 */
#include "pmiconbutton.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Black at 51 / 255, a 20 % tint.
const QColor checkedTint(0, 0, 0, 51);
}

PmIconButton::PmIconButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
    m_iconLabel = new QLabel(this);
    m_textLabel = new QLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(m_iconLabel, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(m_textLabel, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    // m_backgroundColor is still an invalid colour here, so even transparent differs from it and
    // the first style sheet gets written.
    setBackgroundColor(isChecked() ? checkedTint : QColor(Qt::transparent));
    m_animation.setTargetObject(this);
    m_animation.setPropertyName("backgroundColor");
    m_animation.setDuration(100);
    connect(this, &QAbstractButton::toggled, this, &PmIconButton::onToggled);
    connect(this, &QAbstractButton::clicked, this, &PmIconButton::onClicked);
}

void PmIconButton::setButtonText(const QString &text)
{
    m_textLabel->setText(text);
}

void PmIconButton::setButtonIcon(const QString &path)
{
    m_iconPath = path;
    const QPixmap picture(path);
    m_iconLabel->setPixmap(picture);
    // A path that does not load gives a null pixmap of size 0 x 0, and the label collapses.
    m_iconLabel->setFixedSize(picture.size());
}

QString PmIconButton::buttonIcon() const
{
    return m_iconPath;
}

void PmIconButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, color);
    palette.setBrush(QPalette::All, QPalette::Text, color);
    m_textLabel->setPalette(palette);
}

QColor PmIconButton::textColor() const
{
    return m_textColor;
}

void PmIconButton::setTextFont(const QFont &font)
{
    m_textFont = font;
    m_textLabel->setFont(font);
}

QFont PmIconButton::textFont() const
{
    return m_textFont;
}

void PmIconButton::setBackgroundColor(const QColor &color)
{
    // Spares applying a style sheet again when an animation step brings the same colour.
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    emit backgroundColorChanged();
    // HexArgb keeps the alpha, so the tint is written as #33000000. The class selector keeps the
    // background off the labels.
    setStyleSheet(QStringLiteral("PmIconButton { background: %1 }").arg(color.name(QColor::HexArgb)));
}

QColor PmIconButton::backgroundColor() const
{
    return m_backgroundColor;
}

void PmIconButton::setClickedColorChanged(bool enabled)
{
    m_clickFlash = enabled;
}

void PmIconButton::onToggled(bool checked)
{
    m_animation.setStartValue(m_backgroundColor);
    m_animation.setEndValue(checked ? checkedTint : QColor(Qt::transparent));
    m_animation.start();
}

void PmIconButton::onClicked()
{
    if (!m_clickFlash)
        return;
    m_animation.setDuration(100);
    m_animation.setStartValue(QColor(Qt::transparent));
    // The tint peaks halfway, at 50 of 100 ms, and fades out again.
    m_animation.setKeyValueAt(0.5, checkedTint);
    m_animation.setEndValue(QColor(Qt::transparent));
    m_animation.start();
}

// QAbstractButton's paintEvent is pure virtual, so an override is required even though it draws
// nothing.
void PmIconButton::paintEvent(QPaintEvent *)
{
    // The styled-background attribute has the style sheet's background drawn.
}
