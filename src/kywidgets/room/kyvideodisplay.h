#pragma once

#include <QByteArray>
#include <QImage>
#include <QtPlugin>

class QWidget;

// What a video slot needs of the widget that paints the frames.
class KyVideoDisplay
{
public:
    virtual ~KyVideoDisplay() = default;

    virtual void setYUV420pParameters(int width, int height, int *strides) = 0;
    virtual void setFrameData(const QByteArray &data) = 0;
    virtual void setQImageParameters(QImage::Format format, int width, int height, int stride) = 0;
    virtual void setImage(const QImage &image) = 0;
    virtual QWidget *widget() = 0;
};

#define KyVideoDisplay_iid "com.kaiyo.TekoClient.KyVideoDisplay"
Q_DECLARE_INTERFACE(KyVideoDisplay, KyVideoDisplay_iid)
