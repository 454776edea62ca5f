// I420 -> RGBA with KyYuv2Image against memcpy of the same output bytes, libyuv
// called directly and the FFmpeg scaler the converter used before, in the same run,
// and KyYuv2Image held to each kernel this processor can use (which it prints):
//   hot    one frame converted again and again (everything in cache);
//   cold   frames rotated through more memory than the last-level cache holds;
//   paced  a few milliseconds between frames, as a call delivers them.
// Methods take turns within each round (the order rotated); medians of the rounds
// are printed with the ratios. 1280x720 is the usual camera size; 1278x720 and
// 1280x719 are off the fast path of the old converter. Every method's output is
// checked against a floating-point BT.601 reference, and our own kernels against the
// scalar kernel byte for byte: a fast wrong kernel fails the bench (exit code 1).
//   bench_yuv2image [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kyyuv2image.h"
#include "kyyuvkernels_p.h"

#include <libyuv/convert_argb.h>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

struct Frame
{
    int w = 0, h = 0, cw = 0, ch = 0;
    std::vector<uint8_t> bytes;
    uint8_t *y() { return bytes.data(); }
    uint8_t *u() { return bytes.data() + size_t(w) * h; }
    uint8_t *v() { return u() + size_t(cw) * ch; }
};

Frame makeFrame(int w, int h, unsigned seed)
{
    Frame f;
    f.w = w;
    f.h = h;
    f.cw = (w + 1) / 2;
    f.ch = (h + 1) / 2;
    f.bytes.resize(size_t(w) * h + 2 * size_t(f.cw) * f.ch);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> luma(16, 235), chroma(16, 240);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        f.bytes[i] = uint8_t(luma(rng));
    for (size_t i = size_t(w) * h; i < f.bytes.size(); ++i)
        f.bytes[i] = uint8_t(chroma(rng));
    return f;
}

// Largest difference of any channel from the BT.601 limited-range formula.
int maxDifference(Frame &f, const uint8_t *rgba, int stride)
{
    int worst = 0;
    for (int row = 0; row < f.h; ++row) {
        for (int col = 0; col < f.w; ++col) {
            const double y = 1.164 * (f.y()[size_t(row) * f.w + col] - 16);
            const double u = f.u()[size_t(row / 2) * f.cw + col / 2] - 128;
            const double v = f.v()[size_t(row / 2) * f.cw + col / 2] - 128;
            const double want[3] = {y + 1.596 * v, y - 0.813 * v - 0.391 * u, y + 2.018 * u};
            const uint8_t *px = rgba + size_t(row) * stride + size_t(col) * 4;
            for (int c = 0; c < 3; ++c) {
                const int expected = int(std::lround(std::min(255.0, std::max(0.0, want[c]))));
                worst = std::max(worst, std::abs(expected - int(px[c])));
            }
            if (px[3] != 255)
                return 255;
        }
    }
    return worst;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

size_t lastLevelCacheBytes()
{
    long bytes = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (bytes <= 0)
        bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
    return bytes > 0 ? size_t(bytes) : size_t(32) << 20;
}

// One converter of each kind; convert(i) works on frame i into output i.
struct Method
{
    std::string name;
    std::function<void(size_t)> convert;
    std::function<std::pair<const uint8_t *, int>(size_t)> output;
};

bool benchSize(int w, int h, int rounds)
{
    bool ok = true;
    // Enough frames to pass four times the last-level cache between two uses.
    const size_t frameBytes = size_t(w) * h * 3 / 2 + size_t(w) * h * 4;
    const size_t coldFrames = std::max<size_t>(8, 4 * lastLevelCacheBytes() / frameBytes + 1);
    std::vector<Frame> frames;
    for (size_t i = 0; i < coldFrames; ++i)
        frames.push_back(makeFrame(w, h, unsigned(i + 1)));
    std::vector<QImage> images(coldFrames);
    std::vector<std::vector<uint8_t>> buffers(coldFrames, std::vector<uint8_t>(size_t(w) * h * 4));
    std::vector<std::vector<uint8_t>> copies(coldFrames, std::vector<uint8_t>(size_t(w) * h * 4));

    KyYuv2Image converter;
    SwsContext *scaler = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGBA,
                                        SWS_POINT | (w % 8 ? SWS_ACCURATE_RND : 0), nullptr, nullptr, nullptr);
    std::vector<Method> methods;
    methods.push_back({"KyYuv2Image",
                       [&](size_t i) {
                           ConvertData d;
                           d.data[0] = frames[i].y();
                           d.data[1] = frames[i].u();
                           d.data[2] = frames[i].v();
                           d.linesize[0] = w;
                           d.linesize[1] = d.linesize[2] = frames[i].cw;
                           d.width = w;
                           d.height = h;
                           if (!converter.convertYuvData(d, images[i]))
                               std::abort();
                       },
                       [&](size_t i) { return std::make_pair(images[i].constBits(), int(images[i].bytesPerLine())); }});
    // The converter held to each fast kernel usable here (the scalar kernel, the
    // reference of our own kernels, is only checked).
    using KyYuvKernels::Kernel;
    std::vector<std::unique_ptr<KyYuv2Image>> forced;
    std::vector<std::vector<QImage>> forcedImages;
    forcedImages.reserve(4);
    for (Kernel k : {Kernel::Libyuv, Kernel::Avx512Pairs, Kernel::Avx512Rows}) {
        if (!KyYuvKernels::usable(k))
            continue;
        forced.emplace_back(new KyYuv2Image);
        forced.back()->forceKernel(k);
        forcedImages.emplace_back(coldFrames);
        KyYuv2Image *conv = forced.back().get();
        std::vector<QImage> *out = &forcedImages.back();
        methods.push_back({std::string("KyYuv2Image, ") + KyYuvKernels::name(k),
                           [&, conv, out](size_t i) {
                               ConvertData d;
                               d.data[0] = frames[i].y();
                               d.data[1] = frames[i].u();
                               d.data[2] = frames[i].v();
                               d.linesize[0] = w;
                               d.linesize[1] = d.linesize[2] = frames[i].cw;
                               d.width = w;
                               d.height = h;
                               if (!conv->convertYuvData(d, (*out)[i]))
                                   std::abort();
                           },
                           [out](size_t i) {
                               return std::make_pair((*out)[i].constBits(), int((*out)[i].bytesPerLine()));
                           }});
    }
    methods.push_back({"libyuv I420ToABGR",
                       [&](size_t i) {
                           Frame &f = frames[i];
                           libyuv::I420ToABGR(f.y(), w, f.u(), f.cw, f.v(), f.cw, buffers[i].data(), w * 4, w, h);
                       },
                       [&](size_t i) { return std::make_pair<const uint8_t *, int>(buffers[i].data(), w * 4); }});
    methods.push_back({"swscale, the old flags",
                       [&](size_t i) {
                           Frame &f = frames[i];
                           const uint8_t *const src[4] = {f.y(), f.u(), f.v(), nullptr};
                           const int srcLines[4] = {w, f.cw, f.cw, 0};
                           uint8_t *dst[4] = {copies[i].data(), nullptr, nullptr, nullptr};
                           const int dstLines[4] = {w * 4, 0, 0, 0};
                           sws_scale(scaler, src, srcLines, 0, h, dst, dstLines);
                       },
                       [&](size_t i) { return std::make_pair<const uint8_t *, int>(copies[i].data(), w * 4); }});
    // memcpy of the output bytes: from the libyuv buffers into the copies.
    methods.push_back({"memcpy of the output bytes",
                       [&](size_t i) {
                           std::memcpy(copies[i].data(), buffers[i].data(), copies[i].size());
                           asm volatile("" ::: "memory");
                       },
                       nullptr});

    struct Mode
    {
        const char *name;
        size_t framesUsed;
        int perRound;
        int pauseMs;
    };
    const Mode modes[] = {{"hot", 1, 200, 0}, {"cold", coldFrames, int(coldFrames) * 4, 0}, {"paced", 1, 30, 3}};
    std::printf("\n%dx%d (cold: %zu frames, %.0f MiB rotated; %d rounds)\n", w, h, coldFrames,
                double(coldFrames * frameBytes) / (1 << 20), rounds);
    for (const Mode &mode : modes) {
        std::map<std::string, std::vector<double>> perFrameUs;
        for (int round = 0; round < rounds; ++round) {
            for (size_t k = 0; k < methods.size(); ++k) {
                Method &m = methods[(k + size_t(round)) % methods.size()];
                m.convert(0); // first touch of the output outside the timing
                double totalNs = 0;
                for (int n = 0; n < mode.perRound; ++n) {
                    if (mode.pauseMs)
                        std::this_thread::sleep_for(std::chrono::milliseconds(mode.pauseMs));
                    const size_t i = size_t(n) % mode.framesUsed;
                    QElapsedTimer t;
                    t.start();
                    m.convert(i);
                    totalNs += double(t.nsecsElapsed());
                }
                perFrameUs[m.name].push_back(totalNs / mode.perRound / 1000.0);
            }
        }
        const double ours = median(perFrameUs["KyYuv2Image"]);
        const double copy = median(perFrameUs["memcpy of the output bytes"]);
        const double yuv = median(perFrameUs["libyuv I420ToABGR"]);
        std::printf("  %-6s", mode.name);
        for (const Method &m : methods)
            std::printf("  %s %.1f us", m.name.c_str(), median(perFrameUs[m.name]));
        std::printf("\n         KyYuv2Image converted with: %s\n", converter.kernelName());
        std::printf("         ratio ours/memcpy %.2f (goal <= 1.2 with AVX-512), ours/libyuv %.2f (goal %s), "
                    "swscale/libyuv %.2f\n",
                    ours / copy, ours / yuv, mode.pauseMs || mode.framesUsed > 1 ? "<= 1.05" : "<= 0.6 with AVX-512",
                    median(perFrameUs["swscale, the old flags"]) / yuv);
        for (const Method &m : methods)
            if (m.name.rfind("KyYuv2Image, ", 0) == 0)
                std::printf("         %s: %.2f x memcpy, %.2f x libyuv\n", m.name.c_str(),
                            median(perFrameUs[m.name]) / copy, median(perFrameUs[m.name]) / yuv);
    }
    for (Method &m : methods) {
        if (!m.output)
            continue;
        m.convert(0);
        const auto out = m.output(0);
        const int diff = maxDifference(frames[0], out.first, out.second);
        // Ours: libyuv's rounding (3) or the scalar kernel's (1); swscale is only shown.
        const bool ours = m.name.rfind("KyYuv2Image", 0) == 0;
        const int allowed = ours ? 3 : 255;
        std::printf("  %-40s largest difference from the BT.601 reference: %d%s\n", m.name.c_str(), diff,
                    diff > allowed ? "  WRONG" : "");
        if (diff > allowed)
            ok = false;
    }
    // Our own kernels: the scalar kernel's bytes exactly.
    std::vector<uint8_t> reference(size_t(w) * h * 4);
    KyYuvKernels::Frame f;
    f.y = frames[0].y();
    f.u = frames[0].u();
    f.v = frames[0].v();
    f.yStride = w;
    f.uStride = f.vStride = frames[0].cw;
    f.dst = reference.data();
    f.dstStride = w * 4;
    f.width = w;
    f.height = h;
    KyYuvKernels::convert(KyYuvKernels::Kernel::Scalar, f);
    {
        const int diff = maxDifference(frames[0], reference.data(), w * 4);
        std::printf("  %-40s largest difference from the BT.601 reference: %d%s\n", "scalar kernel (not timed)", diff,
                    diff > 1 ? "  WRONG" : "");
        ok = ok && diff <= 1;
    }
    for (Kernel k : {Kernel::Avx512Pairs, Kernel::Avx512Rows}) {
        if (!KyYuvKernels::usable(k))
            continue;
        std::vector<uint8_t> got(reference.size());
        f.dst = got.data();
        KyYuvKernels::convert(k, f);
        const bool same = got == reference;
        std::printf("  %-40s %s\n", KyYuvKernels::name(k), same ? "same bytes as the scalar kernel" : "WRONG: differs from the scalar kernel");
        ok = ok && same;
    }
    sws_freeContext(scaler);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    using KyYuvKernels::Kernel;
    std::string usable, notRunnable, refused;
    for (Kernel k : {Kernel::Scalar, Kernel::Libyuv, Kernel::Avx512Pairs, Kernel::Avx512Rows}) {
        std::string &list = !KyYuvKernels::runnable(k) ? notRunnable : KyYuvKernels::usable(k) ? usable : refused;
        list += std::string(list.empty() ? "" : ", ") + KyYuvKernels::name(k);
    }
    std::printf("AVX-512 F and BW on this processor: %s\nkernels usable here: %s\n",
                __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? "yes" : "NO", usable.c_str());
    if (!notRunnable.empty())
        std::printf("kernels this processor cannot run: %s\n", notRunnable.c_str());
    if (!refused.empty())
        std::printf("kernels refused by the check against the scalar kernel: %s\n", refused.c_str());
    bool ok = true;
    for (const auto &size : {std::make_pair(640, 360), std::make_pair(1280, 720), std::make_pair(1920, 1080),
                             std::make_pair(1278, 720), std::make_pair(1280, 719)})
        ok = benchSize(size.first, size.second, rounds) && ok;
    if (!ok) {
        std::printf("FAIL: a conversion gave wrong pixels (see above)\n");
        return 1;
    }
    return 0;
}
