/*
 * Declares an icon widget that rotates its pixmap on a timer and signals once a minimum number of
 * turns is passed.
 */
#pragma once

#include "kywidgets_export.h"

#include <QPixmap>
#include <QWidget>

// A picture that spins on a timer.
class KYWIDGETS_EXPORT RotatableIcon : public QWidget
{
    Q_OBJECT
public:
    explicit RotatableIcon(QWidget *parent = nullptr);
    explicit RotatableIcon(const QString &path, QWidget *parent = nullptr);

    void setPixmapName(const QString &path);
    void setMinLoops(int loops);
    void setRotateSpeed(double degreesPerTick);
    void startAnimation(int intervalMs);
    void stopAnimation();

    double angle() const { return m_angle; }
    bool isRunning() const { return m_timerId != 0; }

signals:
    void runMinLoopsEnough();
    void rotateSpeedChanged();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // 0 means stopped, as startTimer() returns non-zero ids on success; isRunning() relies on
    // this.
    int m_timerId = 0;
    int m_minLoops = 3;
    // Total degrees turned so far, not reduced modulo 360, because the loop count is derived from
    // it.
    double m_angle = 0;
    double m_rotateSpeed = 5.0;
    QPixmap m_pixmap;
};
