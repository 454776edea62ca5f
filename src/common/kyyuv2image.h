#pragma once

#include <QImage>
#include <QObject>
#include <cstdint>

#include "kycommon_export.h"

struct SwsContext;
namespace KyYuvKernels {
enum class Kernel;
}

// One I420 frame handed to the converter; the planes stay the caller's.
struct KYCOMMON_EXPORT ConvertData
{
    uint8_t *data[4] = {nullptr, nullptr, nullptr, nullptr};
    int linesize[4] = {0, 0, 0, 0};  // 0 in the first: tightly packed planes
    int width = 0;
    int height = 0;
};

// The converter's cache for the last frame size.
struct KYCOMMON_EXPORT ConvertInfo
{
    ConvertInfo();
    ~ConvertInfo();
    void init();
    void ClearData();

    uint8_t *rgbaData[4];
    int rgbaWidth;
    int rgbaHeight;
    int rgbaLinesize[4];
    int rgbaBufferSize;
    int yuvWidth;
    int yuvHeight;
    int yuvLinesize[4];
    int yuvBufferSize;
    SwsContext *scaler; // stays null: the conversion needs no per-size state

private:
    Q_DISABLE_COPY(ConvertInfo)
};

// I420 -> RGBA8888 conversion of video frames. One converter per frame source: it
// caches the line sizes of the last frame size and has no lock.
//
// With AVX-512 or AVX2 the frames go through our own kernels: one that converts two
// rows side by side (fastest while the frame is in the cache) and one that converts
// the rows in turn (fastest when it is not); the converter times the recent frames
// of its stream with each and uses the faster, trying the other now and then.
// Without either, libyuv converts. New pictures get rows on aligned addresses.
class KYCOMMON_EXPORT KyYuv2Image : public QObject
{
    Q_OBJECT
public:
    explicit KyYuv2Image(QObject *parent = nullptr);
    ~KyYuv2Image() override;

    // Converts the frame; on success image becomes a new RGBA8888 picture of the
    // frame's size. A frame whose line sizes cannot hold its width is refused.
    bool convertYuvData(ConvertData &frame, QImage &image);
    // One contiguous I420 buffer: Y, then U and V of ((width+1)/2) x ((height+1)/2).
    bool convertYuvData(unsigned char *data, int width, int height, QImage &image);
    // The same, refusing a buffer of size bytes that does not hold the whole frame.
    bool convertYuvData(const unsigned char *data, qint64 size, int width, int height, QImage &image);

    // Bytes of a tightly packed I420 frame of that size (chroma rounded up).
    static qint64 i420Size(int width, int height);

    // The kernel of the last conversion, for benchmarks and logs.
    const char *kernelName() const;
    // Converts with that kernel from now on when it is usable here (benchmarks and
    // tests); without a kernel the converter chooses again. False when it is not.
    bool forceKernel(KyYuvKernels::Kernel kernel);
    void chooseKernel();

    ConvertInfo *info = nullptr;

private:
    KyYuvKernels::Kernel pickKernel();
    void frameTook(KyYuvKernels::Kernel kernel, qint64 ns);

    int forced = -1;
    int lastKernel = -1;
    // Recent frame times of the row-pairs and the rows-in-turn kernel (nanoseconds,
    // moving average).
    qint64 recentNs[2] = {0, 0};
    int current = 0;          // the kernel in use (0 pairs, 1 rows)
    int probe = -1;           // the kernel being probed, -1 none
    int framesSinceProbe = 0;
    int probeInterval = 32;   // frames between probes
    int settleFrames = -1;    // frames since a change of kernel while they get faster, -1 settled
    qint64 previousNs = 0;    // the time of the frame before, while settling
};
