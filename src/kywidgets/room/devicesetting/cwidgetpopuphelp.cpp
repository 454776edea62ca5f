/*
 * Builds a fixed-size pop-up that lists the hints as rows of dot and text joined by short
 * connector lines, and places it by the position of the link.
 */
#include "cwidgetpopuphelp.h"
#include "uicommon/kycompositing.h"

#include <QLabel>

CWidgetPopupHelp::CWidgetPopupHelp(QStringList &hints, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    KyCompositing::setTranslucentWindow(this);
    setFixedSize(478, 265);

    auto *background = new QWidget(this);
    background->setObjectName(QStringLiteral("bgWidget"));
    background->setGeometry(0, 0, 478, 265);
    background->setStyleSheet(QStringLiteral(
        "QWidget#bgWidget{border-image:url(:/image/detection/popup_background.png);}"));

    for (int i = 0; i < hints.size(); ++i) {
        // Rows are 38 pixels apart: the first has base 72 and its text at y 40, the second base
        // 110 and text at y 78. A fifth row, at y 192, still fits in the height of 265.
        const int base = 72 + 38 * i;
        auto *circle = new QLabel(background);
        circle->setGeometry(20, base - 32, 18, 18);
        circle->setStyleSheet(QStringLiteral("background:rgb(219,247,237);border-radius:9px;"));
        auto *dot = new QLabel(background);
        dot->setGeometry(26, base - 26, 6, 6);
        dot->setStyleSheet(QStringLiteral("background:#02C386;border-radius:3px;"));
        auto *text = new QLabel(hints.at(i), background);
        text->setGeometry(48, base - 32, 440, 18);
        text->setStyleSheet(QStringLiteral("font-size:14px;color:#757575;background:transparent;"));
        if (i + 1 < hints.size()) {
            auto *connector = new QLabel(background);
            connector->setGeometry(29, base - 9, 1, 10);
            connector->setStyleSheet(QStringLiteral("background:#E6E6E6;"));
        }
    }
}

void CWidgetPopupHelp::showAbove(const QPoint &linkTopLeft)
{
    // 255 up for a height of 265 leaves the bottom 10 pixels over the link.
    move(linkTopLeft.x() - 139, linkTopLeft.y() - 255);
    show();
}
