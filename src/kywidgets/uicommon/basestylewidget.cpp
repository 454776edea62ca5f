/*
 * Draws a widget's style sheet box through its QStyle, which a QWidget subclass has to do itself
 * for background and border to show.
 */
#include "basestylewidget.h"

#include <QPainter>
#include <QStyleOption>

BaseStyleWidget::BaseStyleWidget(QWidget *parent)
    : QWidget(parent)
{
}

void BaseStyleWidget::paintStyleSheet(QWidget *widget)
{
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

void BaseStyleWidget::paintEvent(QPaintEvent *)
{
    paintStyleSheet(this);
}
