/*
 * Builds the shared looks of the small boxes: a shadow effect to attach to a widget and style
 * sheet texts that the caller applies.
 */
#include "msgboxparts.h"

#include <QGraphicsDropShadowEffect>

namespace KyMsgBoxParts {

void addShadow(QWidget *widget)
{
    // The widget takes ownership in setGraphicsEffect, which also deletes an effect it had before.
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(10);
    shadow->setColor(Qt::black);
    // Without an offset the shadow spreads evenly on all four sides.
    shadow->setOffset(0, 0);
    widget->setGraphicsEffect(shadow);
}

QString titleLabelStyle(int fontPx)
{
    return QStringLiteral("QLabel{background:transparent;border-width:0px;font-size:%1px;color:#ffffff;}")
        .arg(fontPx);
}

QString closeButtonStyle()
{
    // Spaces between rules or declarations mean nothing to the style sheet parser.
    const QString gap(40, QLatin1Char(' '));
    return QStringLiteral("QPushButton{background-color:rgba(0,0,0,0);background-image:url(:/widgetsimage/btn_close.png);"
                          "background-repeat:no-repeat;")
        + gap + QStringLiteral("border-style:solid;border-color:rgba(0,0,0,0);border-width:0px;}") + gap
        + QStringLiteral("QPushButton:hover{background-image:url(:/widgetsimage/btn_close_hover.png);}");
}

} // namespace KyMsgBoxParts
