#pragma once

#include <QImage>
#include <QObject>

#include <agoramediaengine.h>
#include <global.h>

#include "kyagora_export.h"

class KyYuv2Image;

// The engine's I420 frames as pictures: local camera frames on the capture thread,
// remote frames on the render thread. Lives in the thread that created it.
class KYAGORA_EXPORT AgoraVideoFrameObserver : public QObject, public agora::media::IVideoFrameObserver
{
    Q_OBJECT
public:
    explicit AgoraVideoFrameObserver(QObject *parent = nullptr);
    ~AgoraVideoFrameObserver() override;

    bool onCaptureVideoFrame(VideoFrame &videoFrame) override;
    bool onRenderVideoFrame(unsigned int uid, VideoFrame &videoFrame) override;

signals:
    void publishImageChanged(QImage image);
    void playImageChanged(QImage image);
    void assistantPlayImageChanged(QImage image, Global::Role role);

private:
    static bool convert(KyYuv2Image *converter, VideoFrame &frame, QImage &image);

    KyYuv2Image *m_captureConverter = nullptr;  // capture thread
    KyYuv2Image *m_renderConverter = nullptr;   // render thread, all remote users
};
