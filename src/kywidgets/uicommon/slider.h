#pragma once

#include "kywidgets_export.h"

#include <QSlider>

class QStyleOptionSlider;

// A horizontal slider that jumps to the clicked position instead of paging, reports
// hovering and reports every mouse release.
class KYWIDGETS_EXPORT Slider : public QSlider
{
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);

    int pixelPosToRangeValue(int pos) const;
    void initStyleOption_Qt430(QStyleOptionSlider *option) const;

signals:
    void onEnter();
    void onLeave();
    void onHover(int pos, int value);
    void grooveRelease();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
