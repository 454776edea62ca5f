#include "kyyuv2image.h"

#include "kyyuvkernels_p.h"

#include <QDebug>
#include <climits>
#include <cstdlib>
#include <time.h>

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

// Now and then a few frames go through the kernel that is not in use, so that a
// change of conditions (the stream's frames falling out of the cache, or coming
// back into it) shows: after kProbeFirst frames, and after twice as many each time
// a probe leaves the kernel in use, up to kProbeLast. (A probe is not free: after
// the rows-in-turn kernel, which streams its pictures past the cache, the row-pairs
// kernel takes a few frames until its picture is back in the cache.)
constexpr int kProbeFirst = 32;
constexpr int kProbeLast = 128;
// The frames after a change of kernel pay for the cache the other kernel left; they
// are not timed as long as each is clearly faster than the one before, up to this
// many.
constexpr int kSettleMax = 8;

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

} // namespace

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
    const int chromaWidth = (w + 1) / 2;

    if (!info || info->yuvWidth != w || info->yuvHeight != h) {
        if (!info)
            info = new ConvertInfo;
        info->ClearData();
        // Frame times of another size say nothing about this one.
        recentNs[0] = recentNs[1] = 0;
        current = 0;
        probe = -1;
        framesSinceProbe = 0;
        probeInterval = kProbeFirst;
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

    // A picture of the right size that nobody else holds is reused in place;
    // otherwise the frame goes into a new one. (All checks that can fail are done
    // above, so writing in place cannot leave a half-converted picture behind.)
    const bool inPlace = image.size() == QSize(w, h) && image.format() == QImage::Format_RGBA8888
        && image.isDetached();
    QImage fresh;
    if (!inPlace) {
        fresh = alignedPicture(w, h);
        if (fresh.isNull())
            return false;
    }
    QImage &out = inPlace ? image : fresh;
    // BT.601 limited range, straight into the picture.
    KyYuvKernels::Frame f;
    f.y = frame.data[0];
    f.u = frame.data[1];
    f.v = frame.data[2];
    f.yStride = lines[0];
    f.uStride = lines[1];
    f.vStride = lines[2];
    f.dst = out.bits();
    f.dstStride = int(out.bytesPerLine());
    f.width = w;
    f.height = h;
    const KyYuvKernels::Kernel kernel = pickKernel();
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    KyYuvKernels::convert(kernel, f);
    clock_gettime(CLOCK_MONOTONIC, &end);
    frameTook(kernel, qint64(end.tv_sec - start.tv_sec) * 1000000000 + (end.tv_nsec - start.tv_nsec));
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
    // The kernel in use is timed first, then the other one is probed.
    if (recentNs[current] == 0)
        return kernels[current];
    if (probe < 0 && (recentNs[1 - current] == 0 || ++framesSinceProbe >= probeInterval)) {
        framesSinceProbe = 0;
        probe = 1 - current;
    }
    return kernels[probe >= 0 ? probe : current];
}

void KyYuv2Image::frameTook(KyYuvKernels::Kernel kernel, qint64 ns)
{
    using KyYuvKernels::Kernel;
    const bool switched = lastKernel != int(kernel);
    lastKernel = int(kernel);
    int slot = -1;
    if (kernel == Kernel::Avx512Pairs || kernel == Kernel::Avx2Pairs)
        slot = 0;
    else if (kernel == Kernel::Avx512Rows || kernel == Kernel::Avx2Rows)
        slot = 1;
    if (slot < 0)
        return;
    ns = qMax<qint64>(ns, 1);
    if (switched) {
        settleFrames = 0;
        previousNs = ns;
        return;
    }
    if (settleFrames >= 0) {
        if (++settleFrames < kSettleMax && ns < previousNs - previousNs / 16) {
            previousNs = ns;
            return;
        }
        settleFrames = -1;
        if (slot == probe) {
            // The probed kernel's time, fresh; it takes over when it is clearly
            // faster (frame times vary, and each change costs the frames that
            // settle). The rows-in-turn kernel must be a quarter faster: where it
            // is the right one (frames not in the cache) it takes half the time,
            // and a change to it wrongly costs most (the row-pairs kernel's cache
            // is gone).
            probe = -1;
            recentNs[slot] = ns;
            const qint64 margin = recentNs[current] / (slot == 1 ? 4 : 8);
            if (ns < recentNs[current] - margin) {
                current = slot;
                probeInterval = kProbeFirst;
            } else {
                probeInterval = qMin(2 * probeInterval, kProbeLast);
            }
            return;
        }
    }
    qint64 &avg = recentNs[slot];
    avg = avg == 0 ? ns : qMax<qint64>(avg + (ns - avg) / 4, 1);
}
