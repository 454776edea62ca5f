#pragma once

#include <QHash>
#include <QImage>
#include <QObject>

#include <agoramediaengine.h>
#include <global.h>

#include "kyagora_export.h"

class KyYuv2Image;

// The engine's I420 frames as pictures: local camera frames on the capture thread,
// remote frames on the render thread. Lives in the thread that created it. Each
// stream (the camera, each remote user) has a converter of its own, which reuses
// the pictures its receivers have let go and picks its kernel by that stream's
// frames.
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

    KyYuv2Image *m_captureConverter = nullptr;            // capture thread
    QHash<unsigned int, KyYuv2Image *> m_renderConverters; // render thread, by remote uid
};
