#pragma once

// The media engine of the simulated engine: raw video frames for an observer.

#include <cstdint>

#include "agorartcengine.h"

namespace agora {
namespace media {

class IVideoFrameObserver
{
public:
    enum VIDEO_FRAME_TYPE {
        FRAME_TYPE_YUV420 = 0,  // I420: Y plane, then U and V at half width and height
    };

    struct VideoFrame
    {
        VIDEO_FRAME_TYPE type = FRAME_TYPE_YUV420;
        int width = 0;
        int height = 0;
        int yStride = 0;  // bytes per line, may exceed the width
        int uStride = 0;
        int vStride = 0;
        void *yBuffer = nullptr;
        void *uBuffer = nullptr;
        void *vBuffer = nullptr;
        int rotation = 0;
        int64_t renderTimeMs = 0;
    };

    virtual ~IVideoFrameObserver() {}

    // Local camera frames, on the engine's capture thread.
    virtual bool onCaptureVideoFrame(VideoFrame &videoFrame) = 0;
    // Frames of one remote user, on the engine's render thread.
    virtual bool onRenderVideoFrame(unsigned int uid, VideoFrame &videoFrame) = 0;
};

class IMediaEngine
{
public:
    virtual void release() = 0;
    // nullptr detaches; returns when no frame callback of the old observer runs.
    virtual int registerVideoFrameObserver(IVideoFrameObserver *observer) = 0;

protected:
    virtual ~IMediaEngine() {}
};

} // namespace media
} // namespace agora
