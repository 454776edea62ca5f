#include "kyyuv2image.h"

#include <QDebug>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

ConvertInfo::ConvertInfo()
{
    init();
}

ConvertInfo::~ConvertInfo()
{
    ClearData();
}

void ConvertInfo::init()
{
    for (int i = 0; i < 4; ++i) {
        rgbaData[i] = nullptr;
        rgbaLinesize[i] = 0;
        yuvLinesize[i] = 0;
    }
    rgbaWidth = rgbaHeight = 0;
    rgbaBufferSize = 0;
    yuvWidth = yuvHeight = 0;
    yuvBufferSize = 0;
    scaler = nullptr;
}

void ConvertInfo::ClearData()
{
    if (rgbaData[0])
        av_freep(&rgbaData[0]);
    if (scaler)
        sws_freeContext(scaler);
    init();
}

KyYuv2Image::KyYuv2Image(QObject *parent)
    : QObject(parent)
{
}

KyYuv2Image::~KyYuv2Image()
{
    delete info;
}

qint64 KyYuv2Image::i420Size(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const qint64 chroma = qint64((width + 1) / 2) * ((height + 1) / 2);
    return qint64(width) * height + 2 * chroma;
}

bool KyYuv2Image::convertYuvData(ConvertData &frame, QImage &image)
{
    if (!frame.data[0] || frame.width <= 0 || frame.height <= 0)
        return false;
    const int w = frame.width;
    const int h = frame.height;

    if (!info || info->yuvWidth != w || info->yuvHeight != h) {
        if (!info)
            info = new ConvertInfo;
        info->ClearData();
        info->yuvWidth = w;
        info->yuvHeight = h;
        info->rgbaWidth = w;
        info->rgbaHeight = h;
        // Line sizes of a tightly packed frame of this size.
        uint8_t *probe[4] = {nullptr, nullptr, nullptr, nullptr};
        info->yuvBufferSize = av_image_alloc(probe, info->yuvLinesize, w, h, AV_PIX_FMT_YUV420P, 1);
        if (info->yuvBufferSize >= 0)
            av_freep(&probe[0]);
        info->rgbaBufferSize = av_image_get_buffer_size(AV_PIX_FMT_RGBA, w, h, 1);
        info->rgbaLinesize[0] = w * 4;
        if (info->rgbaBufferSize > 0 && info->yuvBufferSize > 0) {
            // The vectorised I420->RGBA path works on groups of 8 pixels; other
            // widths take the exact path.
            const int flags = SWS_POINT | (w % 8 ? SWS_ACCURATE_RND : 0);
            info->scaler = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGBA,
                                          flags, nullptr, nullptr, nullptr);
        }
    }
    if (!info->scaler)
        return false;

    const bool packed = frame.linesize[0] == 0;
    const int *lines = packed ? info->yuvLinesize : frame.linesize;
    const int chromaWidth = (w + 1) / 2;
    if (lines[0] < w || lines[1] < chromaWidth || lines[2] < chromaWidth || !frame.data[1] || !frame.data[2])
        return false;

    // A picture of the right size that nobody else holds is reused in place;
    // otherwise the frame goes into a new one.
    // (All checks that can fail are done above, so writing in place cannot leave a
    // half-converted picture behind.)
    const bool inPlace = image.size() == QSize(w, h) && image.format() == QImage::Format_RGBA8888
        && image.isDetached();
    QImage fresh;
    if (!inPlace) {
        fresh = QImage(w, h, QImage::Format_RGBA8888);
        if (fresh.isNull())
            return false;
    }
    QImage &out = inPlace ? image : fresh;
    const int chromaHeight = (h + 1) / 2;
    int rows = 0;
    if (w % 8 == 0) {
        // The usual camera sizes: the scaler writes straight into the new picture,
        // one conversion and no extra copy.
        uint8_t *dst[4] = {out.bits(), nullptr, nullptr, nullptr};
        int dstLines[4] = {int(out.bytesPerLine()), 0, 0, 0};
        const uint8_t *const src[4] = {frame.data[0], frame.data[1], frame.data[2], nullptr};
        rows = sws_scale(info->scaler, src, lines, 0, h, dst, dstLines);
    } else {
        // Other widths: the scaler may read and write a few bytes past the rows it
        // is given, so it works on padded copies and only whole rows are kept.
        const int pad = 64;
        const int yStride = (w + pad) & ~(pad - 1);
        const int cStride = (chromaWidth + pad) & ~(pad - 1);
        const int rgbaStride = ((w * 4) + pad) & ~(pad - 1);
        std::vector<uint8_t> staged(size_t(yStride) * (h + 2) + 2 * size_t(cStride) * (chromaHeight + 2)
                                        + size_t(rgbaStride) * (h + 2) + pad, 0);
        uint8_t *sy = staged.data();
        uint8_t *su = sy + size_t(yStride) * (h + 2);
        uint8_t *sv = su + size_t(cStride) * (chromaHeight + 2);
        uint8_t *rgba = sv + size_t(cStride) * (chromaHeight + 2);
        for (int row = 0; row < h; ++row)
            std::memcpy(sy + size_t(row) * yStride, frame.data[0] + size_t(row) * lines[0], size_t(w));
        for (int row = 0; row < chromaHeight; ++row) {
            std::memcpy(su + size_t(row) * cStride, frame.data[1] + size_t(row) * lines[1], size_t(chromaWidth));
            std::memcpy(sv + size_t(row) * cStride, frame.data[2] + size_t(row) * lines[2], size_t(chromaWidth));
        }
        const uint8_t *const src[4] = {sy, su, sv, nullptr};
        const int srcLines[4] = {yStride, cStride, cStride, 0};
        uint8_t *dst[4] = {rgba, nullptr, nullptr, nullptr};
        int dstLines[4] = {rgbaStride, 0, 0, 0};
        rows = sws_scale(info->scaler, src, srcLines, 0, h, dst, dstLines);
        for (int row = 0; rows > 0 && row < h; ++row)
            std::memcpy(out.scanLine(row), rgba + size_t(row) * rgbaStride, size_t(w) * 4);
    }
    if (rows <= 0)
        return false;
    if (!inPlace)
        image = fresh;
    return true;
}

bool KyYuv2Image::convertYuvData(unsigned char *data, int width, int height, QImage &image)
{
    return convertYuvData(data, i420Size(width, height), width, height, image);
}

bool KyYuv2Image::convertYuvData(const unsigned char *data, qint64 size, int width, int height, QImage &image)
{
    if (!data || width <= 0 || height <= 0)
        return false;
    if (size < i420Size(width, height))
        return false;
    const qint64 luma = qint64(width) * height;
    const qint64 chroma = qint64((width + 1) / 2) * ((height + 1) / 2);
    ConvertData frame;
    frame.data[0] = const_cast<uint8_t *>(data);
    frame.data[1] = const_cast<uint8_t *>(data + luma);
    frame.data[2] = const_cast<uint8_t *>(data + luma + chroma);
    frame.width = width;
    frame.height = height;
    return convertYuvData(frame, image);
}
