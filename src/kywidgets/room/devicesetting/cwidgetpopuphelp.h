#pragma once

#include "kywidgets_export.h"

#include <QStringList>
#include <QWidget>

// The list of hints behind a "view help" link: a frameless pop-up that closes when
// the user clicks elsewhere and deletes itself when closed.
class KYWIDGETS_EXPORT CWidgetPopupHelp : public QWidget
{
    Q_OBJECT
public:
    CWidgetPopupHelp(QStringList &hints, QWidget *parent = nullptr);

    // Shows the pop-up above a help link whose top-left corner is at this global point.
    void showAbove(const QPoint &linkTopLeft);
};
