#pragma once

#include "kywidgets_export.h"

#include <QImage>
#include <QWidget>

// Live preview of the own camera: a placeholder picture until the first frame, then
// every frame scaled over the whole widget.
class KYWIDGETS_EXPORT CameraRenderWidget : public QWidget
{
    Q_OBJECT
public:
    CameraRenderWidget(int width, int height, QWidget *parent = nullptr);

    bool hasFrame() const { return !m_image.isNull(); }

public slots:
    void onImageChange(QImage image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QWidget *m_placeholder = nullptr;
};
