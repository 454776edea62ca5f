#pragma once

#include <QImage>
#include <QObject>
#include <cstdint>

#include "kycommon_export.h"

struct SwsContext;
class KyYuvPicker;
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

// I420 -> RGBA8888 conversion of video frames. One converter per frame source (one
// stream): it caches the line sizes of the last frame size and has no lock.
//
// Pictures: a frame goes into the picture passed in when nobody else holds it;
// otherwise into one of a few pictures of the converter's own that earlier frames
// went into and that whoever received them has let go. A picture someone still
// holds is never written: each keeps its pixels until its last holder lets it go.
// So a stream whose receiver keeps the latest picture and drops the one before
// converts into the same two or three pictures, frame after frame, instead of
// faulting in the pages of a new one each time.
//
// With AVX-512 or AVX2 the frames go through our own kernels: one that converts two
// rows side by side (fastest while the frame is in the cache) and one that converts
// the rows in turn (fastest when it is not); the converter times the frames of its
// stream with each and uses the faster (KyYuvPicker). Without either, libyuv
// converts. New pictures get rows on aligned addresses.
class KYCOMMON_EXPORT KyYuv2Image : public QObject
{
    Q_OBJECT
public:
    explicit KyYuv2Image(QObject *parent = nullptr);
    ~KyYuv2Image() override;

    // Converts the frame; on success image becomes an RGBA8888 picture of the
    // frame's size holding it. A frame whose line sizes cannot hold its width is
    // refused.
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
    // The pictures of the converter's own that frames went into.
    static constexpr int kPictures = 4;

    KyYuvKernels::Kernel pickKernel();
    uchar *pictureFor(QImage &image, int w, int h, int &slot, int &stride, bool &fresh);

    int forced = -1;
    int lastKernel = -1;
    KyYuvPicker *picker = nullptr;
    QImage pictures[kPictures];
    quint64 lastWritten[kPictures] = {};
    quint64 frames = 0;
};
