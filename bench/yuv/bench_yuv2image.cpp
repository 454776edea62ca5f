// Converts 1280x720 I420 frames to RGBA with KyYuv2Image and, in the same run,
// copies the same bytes with memcpy and converts with libyuv; prints the ratios.
//   bench_yuv2image [frames]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kyyuv2image.h"

#ifdef HAVE_LIBYUV
#include <libyuv.h>
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    const int w = 1280, h = 720;
    std::vector<uint8_t> yuv(size_t(w * h * 3 / 2));
    for (size_t i = 0; i < yuv.size(); ++i)
        yuv[i] = uint8_t((i * 131) >> 3);
    std::vector<uint8_t> rgba(size_t(w * h * 4));

    KyYuv2Image conv;
    QImage img;
    ConvertData d;
    d.data[0] = yuv.data();
    d.data[1] = yuv.data() + w * h;
    d.data[2] = yuv.data() + w * h * 5 / 4;
    d.linesize[0] = w;
    d.linesize[1] = d.linesize[2] = w / 2;
    d.width = w;
    d.height = h;
    conv.convertYuvData(d, img); // warm-up: builds the scaler

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i)
        conv.convertYuvData(d, img);
    const double ours = double(t.nsecsElapsed()) / frames;

    // memcpy moves the same number of output bytes.
    t.restart();
    for (int i = 0; i < frames; ++i) {
        std::memcpy(rgba.data(), img.constBits(), rgba.size());
        asm volatile("" ::: "memory");
    }
    const double copy = double(t.nsecsElapsed()) / frames;

    std::printf("frame %dx%d, %d frames\n", w, h, frames);
    std::printf("KyYuv2Image: %8.1f us/frame\n", ours / 1000);
    std::printf("memcpy:      %8.1f us/frame   ratio ours/memcpy %.2f\n", copy / 1000, ours / copy);
#ifdef HAVE_LIBYUV
    t.restart();
    for (int i = 0; i < frames; ++i) {
        // libyuv's "ABGR" is R,G,B,A in memory, the same layout as RGBA8888.
        libyuv::I420ToABGR(d.data[0], w, d.data[1], w / 2, d.data[2], w / 2, rgba.data(), w * 4, w, h);
    }
    const double yuvlib = double(t.nsecsElapsed()) / frames;
    std::printf("libyuv:      %8.1f us/frame   ratio ours/libyuv %.2f\n", yuvlib / 1000, ours / yuvlib);
#else
    std::printf("libyuv:      not available\n");
#endif
    return 0;
}
