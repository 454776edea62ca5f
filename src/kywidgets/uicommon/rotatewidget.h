#pragma once

#include "kywidgets_export.h"

#include <QPixmap>
#include <QWidget>

class QTimer;

// A transparent widget that paints a picture rotated about its centre, turned by a
// fixed step per tick, with an optional picture drawn over it.
class KYWIDGETS_EXPORT RotateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RotateWidget(QWidget *parent = nullptr);

    void setBackgroundPixmap(const QPixmap &pixmap);
    void startAnimation(const QPixmap &pixmap, int intervalMs, int step);
    void stop();

    int angle() const { return m_angle; }

public slots:
    void updateAngle();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    QPixmap m_pixmap;
    QPixmap m_background;
    int m_step = 0;
    int m_angle = 0;
};
