/*
 * Puts the frame-painting interface on a plain QWidget: setImage() stores a frame and asks for a
 * repaint, and paintEvent() draws what is stored.
 */
#pragma once

#include "kyvideodisplay.h"
#include "kywidgets_export.h"

#include <QImage>
#include <QWidget>

// Paints the latest video frame scaled over the whole widget, black without one.
class KYWIDGETS_EXPORT KyVideoWidget : public QWidget, public KyVideoDisplay
{
    Q_OBJECT
    Q_INTERFACES(KyVideoDisplay)
public:
    explicit KyVideoWidget(QWidget *parent = nullptr);

    void setYUV420pParameters(int width, int height, int *strides) override;
    void setFrameData(const QByteArray &data) override;
    void setQImageParameters(QImage::Format format, int width, int height, int stride) override;
    void setImage(const QImage &image) override;
    // The object itself, so a holder of the interface can place it in a layout.
    QWidget *widget() override;

    QImage frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};
