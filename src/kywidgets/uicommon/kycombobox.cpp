/*
 * Gives the combo box its look and its own list view, and swallows wheel events.
 */
#include "kycombobox.h"

#include <QListView>
#include <QWheelEvent>

KyComboBox::KyComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Qt's default popup view does not honour item rules such as the 30-pixel min-height below; a
    // plain QListView does. The combo box takes ownership of it.
    setView(new QListView(this));
    setStyleSheet(QStringLiteral(
        "QComboBox{border: 1px solid #999999;border-radius: 1px;background-color:#F5F5F5;font-size:14px;color:#333333;}"
        "QComboBox:on{color:#333333;}"
        "QComboBox::drop-down{border-width: 0px;}"
        "QComboBox::down-arrow{padding-right: 10px;image:url(:/image/combobox_dropdown.svg)}"
        "QComboBox QAbstractItemView{border: 1px solid #999999;border-radius: 1px;outline: 0px;font-size:14px;color:#333333;}"
        "QComboBox QAbstractItemView::item{min-height: 30px;}"
        "QComboBox QAbstractItemView::item:selected{background-color: #D4D4D4;color:#333333;}"));
}

void KyComboBox::wheelEvent(QWheelEvent *event)
{
    // Neither changes the item nor scrolls an enclosing area.
    event->accept();
}
