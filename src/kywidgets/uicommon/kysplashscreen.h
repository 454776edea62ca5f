/*
 * Declares a window that its creator shows and then drives with one setProgressValue() call per
 * start-up step.
 */
#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;

// The start-up window: logo, "Teko Client Starting Up...", a percentage and a bar.
class KYWIDGETS_EXPORT KySplashScreen : public QWidget
{
    Q_OBJECT
public:
    KySplashScreen();

    void setProgressRange(int min, int max);
    void setProgressValue(int value);

private:
    // The widgets and layouts belong to the window through Qt's parent tree, so no destructor is
    // needed.
    QSlider *m_progress = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_dots = nullptr;
    QLabel *m_percentage = nullptr;
    QHBoxLayout *m_topRow = nullptr;
    QVBoxLayout *m_textAndBar = nullptr;
    QHBoxLayout *m_panelLayout = nullptr;
    QHBoxLayout *m_outer = nullptr;
    QWidget *m_panel = nullptr;
};
