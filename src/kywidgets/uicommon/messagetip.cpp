/*
 * Shows a small frameless window with a picture behind its texts. The constructor hides both
 * labels and the button, and the setters bring in the parts a caller wants. Painting puts the
 * picture down first and the style's own background on top of it.
 */
#include "messagetip.h"
#include "kycompositing.h"
#include "messagetip_form.h"

#include <QPainter>
#include <QStyleOption>

MessageTip::MessageTip(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_MessageTip)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    KyCompositing::setTranslucentWindow(this);
    form->setupUi(this);
    // Hidden parts take no room in the layout, so a tip without a time or a button stays centred.
    form->labelTime->hide();
    form->labelTips->hide();
    form->pushButton->hide();
}

MessageTip::~MessageTip()
{
    delete form;
}

void MessageTip::setBackgroundPixmap(const QPixmap &pixmap)
{
    // Only stored here; paintEvent draws it at the next repaint.
    m_background = pixmap;
}

void MessageTip::setTimeLabelText(const QString &text)
{
    form->labelTime->setText(text);
    form->labelTime->show();
}

void MessageTip::setTipsLabelText(const QString &text)
{
    form->labelTips->setText(text);
    form->labelTips->show();
}

void MessageTip::setTipLabelFont(const QString &styleSheet)
{
    // Takes style sheet text, not a font, and replaces the label's previous sheet.
    form->labelTips->setStyleSheet(styleSheet);
}

void MessageTip::setTimeLabelFont(const QString &styleSheet)
{
    form->labelTime->setStyleSheet(styleSheet);
}

void MessageTip::setTipLabelWidth(int width)
{
    // The label wraps its words, so a smaller width gives more lines.
    form->labelTips->setFixedWidth(width);
}

void MessageTip::setTipButtonVisible(bool visible)
{
    form->pushButton->setVisible(visible);
}

// Connected by its name: setupUi calls connectSlotsByName, which matches on_pushButton_clicked to
// the child named "pushButton". Renaming either one cuts the connection without a compile error.
void MessageTip::on_pushButton_clicked()
{
    close();
}

void MessageTip::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // The picture is stretched to the window's size without keeping its proportions; a null one is
    // skipped.
    if (!m_background.isNull())
        painter.drawPixmap(QRect(0, 0, width(), height()), m_background);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
