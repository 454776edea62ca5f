#include "kyyuv2image.h"

#include "kyyuvkernels_p.h"
#include "kyyuvpicker_p.h"

#include <QDebug>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>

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

namespace {

// A picture of the converter's own that no frame went into for this many frames,
// and that nobody holds, is let go (the stream needs fewer, or another size).
constexpr quint64 kIdleFrames = 64;

// A new RGBA8888 picture whose rows start on 64-byte boundaries when its width is
// a multiple of 16 (and on 32-byte ones when it is a multiple of 8): the pixels lie
// in memory of our own, freed with the picture's last copy. The kernels that stream
// their stores past the cache need that alignment.
QImage alignedPicture(int w, int h)
{
    void *pixels = nullptr;
    if (posix_memalign(&pixels, 64, size_t(w) * size_t(h) * 4) != 0)
        return QImage();
    QImage picture(static_cast<uchar *>(pixels), w, h, w * 4, QImage::Format_RGBA8888, free, pixels);
    if (picture.isNull())
        free(pixels);
    return picture;
}

// The same pixel data (not merely equal pixels).
bool samePicture(const QImage &a, const QImage &b)
{
    return !a.isNull() && !b.isNull() && (a.cacheKey() >> 32) == (b.cacheKey() >> 32);
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

KyYuv2Image::KyYuv2Image(QObject *parent)
    : QObject(parent)
    , picker(new KyYuvPicker)
{
}

KyYuv2Image::~KyYuv2Image()
{
    delete info;
    delete picker;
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
    const int chromaWidth = (w + 1) / 2;

    if (!info || info->yuvWidth != w || info->yuvHeight != h) {
        if (!info)
            info = new ConvertInfo;
        info->ClearData();
        // Frame times of another size say nothing about this one.
        picker->reset();
        info->yuvWidth = w;
        info->yuvHeight = h;
        info->rgbaWidth = w;
        info->rgbaHeight = h;
        // Line sizes of a tightly packed frame of this size.
        info->yuvLinesize[0] = w;
        info->yuvLinesize[1] = chromaWidth;
        info->yuvLinesize[2] = chromaWidth;
        info->yuvBufferSize = int(qMin<qint64>(i420Size(w, h), INT_MAX));
        info->rgbaLinesize[0] = w * 4;
        info->rgbaBufferSize = qint64(w) * h * 4 > INT_MAX ? -1 : w * h * 4;
    }
    if (info->rgbaBufferSize <= 0)
        return false;

    const bool packed = frame.linesize[0] == 0;
    const int *lines = packed ? info->yuvLinesize : frame.linesize;
    if (lines[0] < w || lines[1] < chromaWidth || lines[2] < chromaWidth || !frame.data[1] || !frame.data[2])
        return false;

    // (All checks that can fail are done above or in pictureFor, so writing
    // cannot leave a half-converted picture behind.)
    int slot = -1, stride = 0;
    bool fresh = false;
    uchar *pixels = pictureFor(image, w, h, slot, stride, fresh);
    if (!pixels)
        return false;
    // BT.601 limited range, straight into the picture.
    KyYuvKernels::Frame f;
    f.y = frame.data[0];
    f.u = frame.data[1];
    f.v = frame.data[2];
    f.yStride = lines[0];
    f.uStride = lines[1];
    f.vStride = lines[2];
    f.dst = pixels;
    f.dstStride = stride;
    f.width = w;
    f.height = h;
    const KyYuvKernels::Kernel kernel = pickKernel();
    const qint64 start = nowNs();
    KyYuvKernels::convert(kernel, f);
    const qint64 took = nowNs() - start;
    lastKernel = int(kernel);
    if (forced < 0) {
        using KyYuvKernels::Kernel;
        if (kernel == Kernel::Avx512Pairs || kernel == Kernel::Avx2Pairs)
            picker->took(KyYuvPicker::kPairs, took, !fresh);
        else if (kernel == Kernel::Avx512Rows || kernel == Kernel::Avx2Rows)
            picker->took(KyYuvPicker::kRows, took, !fresh);
    }
    if (slot >= 0)
        image = pictures[slot];
    return true;
}

// The pixels the frame goes into: those of image when nobody else holds it (the
// converter's own reference aside), else those of a picture of the converter's own
// that nobody else holds, else those of a new one (fresh). slot: the converter's
// picture to hand out in image, -1 when the frame goes into image itself. Null when
// no memory could be had; image is then untouched.
uchar *KyYuv2Image::pictureFor(QImage &image, int w, int h, int &slot, int &stride, bool &fresh)
{
    ++frames;
    const QSize size(w, h);
    auto fits = [&size](const QImage &p) { return p.size() == size && p.format() == QImage::Format_RGBA8888; };
    uchar *pixels = nullptr;
    slot = -1;
    fresh = false;
    if (fits(image)) {
        int own = -1;
        for (int i = 0; i < kPictures; ++i)
            if (samePicture(pictures[i], image))
                own = i;
        // Without our reference, image alone holds it when it is detached.
        if (own >= 0)
            pictures[own] = QImage();
        if (image.isDetached()) {
            std::atomic_thread_fence(std::memory_order_acquire);
            pixels = image.bits();
            stride = int(image.bytesPerLine());
        }
        if (own >= 0) {
            pictures[own] = image;
            if (pixels)
                lastWritten[own] = frames;
        }
    }
    if (!pixels) {
        // The picture of our own written last among those nobody holds: the most
        // likely to be in the cache still.
        for (int i = 0; i < kPictures; ++i)
            if (fits(pictures[i]) && pictures[i].isDetached() && (slot < 0 || lastWritten[i] > lastWritten[slot]))
                slot = i;
        if (slot >= 0) {
            // The last holder's reads of the pixels come before our writes.
            std::atomic_thread_fence(std::memory_order_acquire);
            pixels = pictures[slot].bits();
        }
    }
    if (!pixels) {
        QImage picture = alignedPicture(w, h);
        if (picture.isNull())
            return nullptr;
        // In an empty place, else in place of the one written longest ago, preferring
        // one that nobody holds (of another size); one still held stays with its
        // holders.
        const auto rank = [this](int k) { return pictures[k].isNull() ? 0 : pictures[k].isDetached() ? 1 : 2; };
        for (int i = 0; i < kPictures; ++i) {
            if (slot < 0 || rank(i) < rank(slot) || (rank(i) == rank(slot) && lastWritten[i] < lastWritten[slot]))
                slot = i;
        }
        pictures[slot] = std::move(picture);
        pixels = pictures[slot].bits();
        fresh = true;
    }
    if (slot >= 0) {
        stride = w * 4;
        lastWritten[slot] = frames;
    }
    for (int i = 0; i < kPictures; ++i)
        if (i != slot && !pictures[i].isNull() && frames - lastWritten[i] > kIdleFrames && pictures[i].isDetached())
            pictures[i] = QImage();
    return pixels;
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

const char *KyYuv2Image::kernelName() const
{
    return lastKernel < 0 ? "none yet" : KyYuvKernels::name(KyYuvKernels::Kernel(lastKernel));
}

bool KyYuv2Image::forceKernel(KyYuvKernels::Kernel kernel)
{
    if (!KyYuvKernels::usable(kernel))
        return false;
    forced = int(kernel);
    return true;
}

void KyYuv2Image::chooseKernel()
{
    forced = -1;
}

KyYuvKernels::Kernel KyYuv2Image::pickKernel()
{
    using KyYuvKernels::Kernel;
    if (forced >= 0)
        return Kernel(forced);
    // The widest kernels of our own that this processor has and that agree with the
    // scalar kernel here, libyuv when there are none.
    Kernel kernels[2] = {Kernel::Avx512Pairs, Kernel::Avx512Rows};
    if (!KyYuvKernels::usable(kernels[0]) && !KyYuvKernels::usable(kernels[1])) {
        kernels[0] = Kernel::Avx2Pairs;
        kernels[1] = Kernel::Avx2Rows;
    }
    const bool pairs = KyYuvKernels::usable(kernels[0]);
    const bool rows = KyYuvKernels::usable(kernels[1]);
    if (pairs != rows)
        return pairs ? kernels[0] : kernels[1];
    if (!pairs)
        return Kernel::Libyuv;
    return kernels[picker->next() == KyYuvPicker::kPairs ? 0 : 1];
}
