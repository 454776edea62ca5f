/*
 * Builds a frameless dialog from nested widgets: a shadow widget with a 20-pixel margin, a
 * background in it, and there the title band, the centre widget and the button row. The centre and
 * the row enter the layout only in setCenterWidget, so a row swapped in with setButtonWidget has
 * to come first. A click on a text button goes through the signal mapper to onButtonClicked, which
 * emits buttonClicked and ends the dialog with the button's id. paintEvent fills the area behind
 * the child widgets from the stored colours, and the mouse handlers move the window, which has no
 * system frame to drag.
 */
#include "basedialog.h"
#include "basestylewidget.h"
#include "mtoolbutton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalMapper>
#include <QVBoxLayout>

BaseDialog::BaseDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *shadow = new QWidget(this);
    shadow->setObjectName(QStringLiteral("ShadowDialog"));
    outer->addWidget(shadow);
    auto *shadowLayout = new QVBoxLayout(shadow);
    shadowLayout->setContentsMargins(20, 20, 20, 20);
    auto *background = new QWidget(shadow);
    background->setObjectName(QStringLiteral("PmBaseDialogBg"));
    shadowLayout->addWidget(background);

    m_titleBand = new BaseStyleWidget(background);
    m_titleBand->setStyleSheet(QStringLiteral("BaseStyleWidget{background:#02c386;}"));
    m_titleBand->setFixedHeight(32);
    m_titleBand->setAttribute(Qt::WA_TranslucentBackground);
    m_buttonWidget = new QWidget(background);
    m_buttonWidget->setFixedHeight(37);
    m_titleIcon = new QLabel(m_titleBand);
    m_titleText = new QLabel(m_titleBand);
    m_titleText->setObjectName(QStringLiteral("titleTextLabel"));
    m_closeButton = new MToolButton(m_titleBand);
    m_closeButton->setPixmap(QPixmap(QStringLiteral(":/res/set_8.1.png")), 1);

    m_buttonLayout = new QHBoxLayout(m_buttonWidget);
    m_buttonLayout->addStretch();
    // In the fixed row height of 37, the margins of 10 above and below leave 17 pixels for the
    // buttons.
    m_buttonLayout->setContentsMargins(0, 10, 0, 10);
    m_buttonLayout->setSpacing(15);

    // The button row stays out of this layout until setCenterWidget, so that it ends up below the
    // centre widget.
    m_mainLayout = new QVBoxLayout(background);
    m_mainLayout->addWidget(m_titleBand);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);

    m_mapper = new QSignalMapper(this);
    // A hidden placeholder, so that paintEvent can read the geometry of m_centerWidget before a
    // real centre is set.
    m_centerWidget = new QWidget(this);
    m_centerWidget->hide();

    auto *titleLayout = new QHBoxLayout(m_titleBand);
    titleLayout->addWidget(m_titleIcon);
    titleLayout->addSpacing(2);
    titleLayout->addWidget(m_titleText);
    titleLayout->addStretch();
    titleLayout->addWidget(m_closeButton);
    titleLayout->setContentsMargins(5, 0, 6, 2);
    titleLayout->setSpacing(0);

    connect(m_closeButton, &MToolButton::clicked, this, &BaseDialog::onCloseClicked);
    connect(m_mapper, &QSignalMapper::mappedInt, this, &BaseDialog::onButtonClicked);
}

void BaseDialog::setTitleText(const QString &text)
{
    m_titleText->setText(text);
    setWindowTitle(text);
}

void BaseDialog::setTitleHeight(int height)
{
    m_titleBand->setFixedHeight(height);
}

void BaseDialog::setTitleObjectName(const QString &name)
{
    m_titleText->setObjectName(name);
}

// The label is fixed to the size of the picture, so a null pixmap shrinks it to nothing.
void BaseDialog::setTitlePixmap(const QPixmap &pixmap)
{
    m_titleIcon->setPixmap(pixmap);
    m_titleIcon->setFixedSize(pixmap.size());
}

void BaseDialog::setTitleIconVisible(bool visible)
{
    m_titleIcon->setVisible(visible);
}

void BaseDialog::setTitleTextVisible(bool visible)
{
    m_titleText->setVisible(visible);
}

void BaseDialog::setTitleCloseButton(const QPixmap &pixmap, int states)
{
    m_closeButton->setPixmap(pixmap, states);
}

void BaseDialog::setCloseButtonVisible(bool visible)
{
    m_closeButton->setVisible(visible);
}

void BaseDialog::setTitleColor(const QColor &color)
{
    m_titleColor = color;
}

QColor BaseDialog::titleColor() const
{
    return m_titleColor;
}

void BaseDialog::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
}

QColor BaseDialog::backgroundColor() const
{
    return m_backgroundColor;
}

void BaseDialog::setButtonVisible(bool visible)
{
    m_buttonWidget->setVisible(visible);
}

void BaseDialog::setBottomVisible(bool visible)
{
    m_buttonWidget->setVisible(visible);
}

void BaseDialog::setButtonWidgetHeight(int height)
{
    m_buttonWidget->setFixedHeight(height);
}

void BaseDialog::setBottomLineVisible(bool visible)
{
    m_bottomLineVisible = visible;
}

void BaseDialog::setBottomLineColor(const QColor &color)
{
    m_bottomLineColor = color;
}

// A null widget keeps the present row. The new row is not laid out here but by setCenterWidget,
// and m_buttonLayout still belongs to the row made in the constructor, so the new widget has to
// bring its own buttons.
void BaseDialog::setButtonWidget(QWidget *widget)
{
    if (!widget)
        return;
    m_buttonWidget = widget;
    m_bottomLineVisible = false;
}

// While the current button row is already in the layout the call does nothing, so a second centre
// widget is ignored. The widget must not be null, since paintEvent may read its geometry.
void BaseDialog::setCenterWidget(QWidget *widget)
{
    if (m_mainLayout->indexOf(m_buttonWidget) >= 0)
        return;
    m_centerWidget = widget;
    m_mainLayout->addWidget(widget);
    m_mainLayout->addSpacing(0);
    m_mainLayout->addWidget(m_buttonWidget);
}

// The button gets no id and no link to the mapper, so its click neither emits buttonClicked nor
// closes the dialog; the caller connects it.
void BaseDialog::addButton(QPushButton *button)
{
    m_buttons.append(button);
    m_buttonLayout->addWidget(button);
}

// Ids count up from 0 in call order, and exec() returns them: 0 for the first text button, 1 for
// the second. Closing by the title button also gives 0 (QDialog::Rejected), but without
// buttonClicked.
void BaseDialog::addButtonText(const QString &text)
{
    auto *button = new QPushButton(text, m_buttonWidget);
    button->setObjectName(QStringLiteral("baseButton"));
    m_buttons.append(button);
    m_buttonLayout->addWidget(button);
    // The overload of map() without arguments looks up the sender, so it works only when a signal
    // of the mapped button calls it.
    connect(button, &QPushButton::clicked, m_mapper, qOverload<>(&QSignalMapper::map));
    m_mapper->setMapping(button, m_nextButtonId++);
}

// The stretch balances the one the constructor put before the buttons and so centres the row; call
// it after the last button.
void BaseDialog::buttonEnd()
{
    m_buttonLayout->addStretch();
}

QList<QPushButton *> BaseDialog::getButtons() const
{
    return m_buttons;
}

void BaseDialog::onCloseClicked()
{
    reject();
}

void BaseDialog::onButtonClicked(int id)
{
    // Emitted before done(), so directly connected slots run while the dialog is still open.
    emit buttonClicked(id);
    done(id);
}

void BaseDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // No title colour set (invalid): the title band shows its own style sheet only.
    if (m_titleColor.isValid())
        painter.fillRect(QRect(5, 5, m_titleBand->width(), m_titleBand->height()), m_titleColor);
    // QRect takes both corners as inclusive, so 5 pixels stay free at the edges: a width of 400 is
    // filled from x = 5 to x = 394.
    painter.fillRect(QRect(QPoint(5, m_titleBand->height() + 5), QPoint(width() - 6, height() - 6)),
                     m_backgroundColor);
    if (m_bottomLineVisible) {
        // Two lines, a light one and a dark one a pixel below, both nearly transparent, give an
        // engraved look.
        const int y = m_centerWidget->y() + m_centerWidget->height() + 6;
        QPen pen(QColor(255, 255, 255, 25), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.drawLine(5, y, width() - 6, y);
        pen.setColor(QColor(0, 0, 0, 25));
        painter.setPen(pen);
        painter.drawLine(5, y + 1, width() - 6, y + 1);
    }
}

void BaseDialog::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_dragOffset = event->globalPos() - pos();
    QDialog::mousePressEvent(event);
}

void BaseDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && event->buttons() != Qt::NoButton) {
        const QPoint target = event->globalPos() - m_dragOffset;
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            m_dragOffset = event->globalPos() - pos();
        }
    }
    QDialog::mouseMoveEvent(event);
}

void BaseDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QDialog::mouseReleaseEvent(event);
}
