#pragma once

#include "kywidgets_export.h"

#include <QDialog>

// A dialog without the system frame, dragged with the left button, kept at least
// 50 pixels inside the screen's available area, and minimisable.
class KYWIDGETS_EXPORT FramelessDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FramelessDialog(QWidget *parent = nullptr);

    // Paints a white panel with a soft shadow on the widget (from its paint handling).
    static void drawShadowedWidget(QWidget *widget);

public slots:
    void showMinimized();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPoint m_dragOffset;
    bool m_pressed = false;
};
