#pragma once

#include "kywidgets_export.h"

#include <QWidget>

// A plain widget that paints its own style sheet (background, border, border image).
class KYWIDGETS_EXPORT BaseStyleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BaseStyleWidget(QWidget *parent = nullptr);

    // Draws PE_Widget with the widget's style; shared by other self-styled widgets.
    static void paintStyleSheet(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
};
