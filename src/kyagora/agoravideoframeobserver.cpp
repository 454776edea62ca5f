/*
 * Wraps the planes of each frame from the engine in a ConvertData, has a converter turn them into
 * a QImage and emits that image as a signal. Both callbacks go through convert() and return true
 * even when it fails, so a bad frame is merely not shown. The signal for a remote frame depends on
 * the role of the logged-in user.
 */
#include "agoravideoframeobserver.h"

#include <kyuserinfo.h>
#include <kyyuv2image.h>

AgoraVideoFrameObserver::AgoraVideoFrameObserver(QObject *parent)
    : QObject(parent)
    , m_captureConverter(new KyYuv2Image)
{
    // The signals are emitted on the engine's threads, and a queued connection can carry this
    // argument only once its type is registered.
    qRegisterMetaType<Global::Role>("Global::Role");
}

AgoraVideoFrameObserver::~AgoraVideoFrameObserver()
{
    delete m_captureConverter;
    qDeleteAll(m_renderConverters);
}

bool AgoraVideoFrameObserver::convert(KyYuv2Image *converter, VideoFrame &frame, QImage &image)
{
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    ConvertData data;
    data.data[0] = static_cast<uint8_t *>(frame.yBuffer);
    data.data[1] = static_cast<uint8_t *>(frame.uBuffer);
    data.data[2] = static_cast<uint8_t *>(frame.vBuffer);
    data.data[3] = nullptr;
    data.linesize[0] = frame.yStride;
    data.linesize[1] = frame.uStride;
    data.linesize[2] = frame.vStride;
    data.linesize[3] = 0;
    data.width = frame.width;
    data.height = frame.height;
    return converter->convertYuvData(data, image);
}

bool AgoraVideoFrameObserver::onCaptureVideoFrame(VideoFrame &videoFrame)
{
    QImage image;
    if (convert(m_captureConverter, videoFrame, image))
        emit publishImageChanged(image);
    return true;
}

bool AgoraVideoFrameObserver::onRenderVideoFrame(unsigned int uid, VideoFrame &videoFrame)
{
    // A reference into the hash: a new uid gets a null entry here, which the assignment below
    // fills in place.
    KyYuv2Image *&converter = m_renderConverters[uid];
    if (!converter)
        converter = new KyYuv2Image;
    QImage image;
    if (!convert(converter, videoFrame, image))
        return true;
    if (KyUserInfo::instance()->loginInfo.userRole == Global::Assistant)
        emit assistantPlayImageChanged(image, Global::Role(uid));
    else
        emit playImageChanged(image);
    return true;
}
