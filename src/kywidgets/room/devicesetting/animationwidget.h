#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class QLabel;
class QTimer;
class RotateWidget;

// The radar of the network test: a turning pointer and a ring that grows and fades
// in one cycle out of six.
class KYWIDGETS_EXPORT AnimationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AnimationWidget(QWidget *parent = nullptr);

    void restart();

    int ringAlpha() const { return m_alpha; }
    int ringDiameter() const { return m_diameter; }

protected slots:
    void onTimeout();

private:
    QTimer *m_timer = nullptr;
    QLabel *m_ring = nullptr;
    RotateWidget *m_pointer = nullptr;
    int m_alpha = 255;
    int m_diameter = 200;
    int m_cycles = 0;
    int m_ticks = 0;
};
