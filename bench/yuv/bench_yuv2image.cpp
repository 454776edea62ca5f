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
// It prints the processor's flags that matter (avx2, avx512bw), the kernels the
// converter ran in each mode, and at the end each ratio against its goal.
//   bench_yuv2image [rounds [WIDTHxHEIGHT...]]   (default: 5 rounds, the sizes above)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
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

void convertFrame(KyYuv2Image &converter, Frame &f, QImage &image)
{
    ConvertData d;
    d.data[0] = f.y();
    d.data[1] = f.u();
    d.data[2] = f.v();
    d.linesize[0] = f.w;
    d.linesize[1] = d.linesize[2] = f.cw;
    d.width = f.w;
    d.height = f.h;
    if (!converter.convertYuvData(d, image))
        std::abort();
}

// The processor flags of /proc/cpuinfo that decide the kernels: avx2, avx512bw.
std::string processorFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::set<std::string> found;
    for (std::string word; cpuinfo >> word;)
        if (word == "avx2" || word == "avx512bw")
            found.insert(word);
    std::string flags;
    for (const std::string &flag : found)
        flags += (flags.empty() ? "" : " ") + flag;
    return flags.empty() ? "neither avx2 nor avx512bw" : flags;
}

// What the converter uses here when left to itself.
enum class Family { Avx512, Avx2, Libyuv };

Family family()
{
    using KyYuvKernels::Kernel;
    if (KyYuvKernels::usable(Kernel::Avx512Pairs) || KyYuvKernels::usable(Kernel::Avx512Rows))
        return Family::Avx512;
    if (KyYuvKernels::usable(Kernel::Avx2Pairs) || KyYuvKernels::usable(Kernel::Avx2Rows))
        return Family::Avx2;
    return Family::Libyuv;
}

// Goals of the converter, by what it uses: hot against libyuv and memcpy, cold and
// paced against libyuv (0: none).
struct Goals
{
    double hotLibyuv, hotMemcpy, otherLibyuv;
};

Goals goals()
{
    switch (family()) {
    case Family::Avx512:
        return {0.6, 1.2, 1.05};
    case Family::Avx2:
        return {0.6, 1.25, 0.95};
    case Family::Libyuv:
        break;
    }
    return {0, 0, 1.05};
}

struct Result
{
    std::string size, mode;
    double libyuv, memcpy;
    bool hot, goalSize;
};
std::vector<Result> s_results;

// The sizes at which the hot goals hold (the others are off the usual sizes).
bool hotGoalSize(int w, int h)
{
    return (w == 640 && h == 360) || (w == 1280 && h == 720) || (w == 1920 && h == 1080);
}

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
    // The kernels the converter chose, counted per mode.
    std::map<std::string, int> chosen;
    methods.push_back({"KyYuv2Image",
                       [&](size_t i) {
                           convertFrame(converter, frames[i], images[i]);
                           ++chosen[converter.kernelName()];
                       },
                       [&](size_t i) { return std::make_pair(images[i].constBits(), int(images[i].bytesPerLine())); }});
    // The converter held to each fast kernel usable here (the scalar kernel, the
    // reference of our own kernels, is only checked).
    using KyYuvKernels::Kernel;
    std::vector<std::unique_ptr<KyYuv2Image>> forced;
    std::vector<std::vector<QImage>> forcedImages;
    forcedImages.reserve(KyYuvKernels::kKernelCount);
    for (Kernel k : KyYuvKernels::kAllKernels) {
        if (k == Kernel::Scalar || !KyYuvKernels::usable(k))
            continue;
        forced.emplace_back(new KyYuv2Image);
        forced.back()->forceKernel(k);
        forcedImages.emplace_back(coldFrames);
        KyYuv2Image *conv = forced.back().get();
        std::vector<QImage> *out = &forcedImages.back();
        methods.push_back({std::string("KyYuv2Image, ") + KyYuvKernels::name(k),
                           [&, conv, out](size_t i) { convertFrame(*conv, frames[i], (*out)[i]); },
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
    // Every output written once before any timing: the first write of a new
    // picture's pages would otherwise count in the cold mode's first round.
    for (Method &m : methods)
        for (size_t i = 0; i < coldFrames; ++i)
            m.convert(i);
    const Goals goal = goals();
    const std::string sizeName = std::to_string(w) + "x" + std::to_string(h);
    for (const Mode &mode : modes) {
        std::map<std::string, std::vector<double>> perFrameUs;
        chosen.clear();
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
        std::string ran;
        int conversions = 0;
        for (const auto &k : chosen)
            conversions += k.second;
        for (const auto &k : chosen)
            ran += (ran.empty() ? "" : "; ") + k.first + " " + std::to_string(100 * k.second / conversions) + "%";
        const bool hot = mode.pauseMs == 0 && mode.framesUsed == 1;
        char goalText[96];
        if (hot && goal.hotLibyuv > 0)
            std::snprintf(goalText, sizeof goalText, "goals <= %.2f x libyuv, <= %.2f x memcpy%s", goal.hotLibyuv,
                          goal.hotMemcpy, hotGoalSize(w, h) ? "" : " at the usual sizes");
        else
            std::snprintf(goalText, sizeof goalText, "goal <= %.2f x libyuv", goal.otherLibyuv);
        std::printf("\n         KyYuv2Image converted with: %s\n", ran.c_str());
        std::printf("         ratio ours/libyuv %.2f, ours/memcpy %.2f (%s), swscale/libyuv %.2f\n", ours / yuv,
                    ours / copy, goalText, median(perFrameUs["swscale, the old flags"]) / yuv);
        s_results.push_back({sizeName, mode.name, ours / yuv, ours / copy, hot, hotGoalSize(w, h)});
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
    for (Kernel k : KyYuvKernels::kAllKernels) {
        if (k == Kernel::Scalar || k == Kernel::Libyuv || !KyYuvKernels::usable(k))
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
    for (Kernel k : KyYuvKernels::kAllKernels) {
        std::string &list = !KyYuvKernels::runnable(k) ? notRunnable : KyYuvKernels::usable(k) ? usable : refused;
        list += std::string(list.empty() ? "" : "; ") + KyYuvKernels::name(k);
    }
    const std::string flags = processorFlags();
    std::printf("processor flags: %s\nkernels usable here: %s\n", flags.c_str(), usable.c_str());
    if (!notRunnable.empty())
        std::printf("kernels this processor cannot run: %s\n", notRunnable.c_str());
    if (!refused.empty())
        std::printf("kernels refused by the check against the scalar kernel: %s\n", refused.c_str());
    std::vector<std::pair<int, int>> sizes;
    for (int i = 2; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
            sizes.emplace_back(w, h);
    }
    if (sizes.empty())
        sizes = {{640, 360}, {1280, 720}, {1920, 1080}, {1278, 720}, {1280, 719}};
    bool ok = true;
    for (const auto &size : sizes)
        ok = benchSize(size.first, size.second, rounds) && ok;
    // Every ratio against its goal, on one screen.
    const Goals goal = goals();
    std::printf("\nsummary (processor flags: %s)\n", flags.c_str());
    for (const Result &r : s_results) {
        const bool hotGoal = r.hot && goal.hotLibyuv > 0;
        if (hotGoal && !r.goalSize)
            std::printf("  %-10s %-6s %.2f x libyuv  %.2f x memcpy  (no goal at this size)\n", r.size.c_str(),
                        r.mode.c_str(), r.libyuv, r.memcpy);
        else if (hotGoal)
            std::printf("  %-10s %-6s %.3f x libyuv (goal <= %.2f)  %.3f x memcpy (goal <= %.2f)  %s\n",
                        r.size.c_str(), r.mode.c_str(), r.libyuv, goal.hotLibyuv, r.memcpy, goal.hotMemcpy,
                        r.libyuv <= goal.hotLibyuv && r.memcpy <= goal.hotMemcpy ? "met" : "NOT MET");
        else if (!r.hot)
            std::printf("  %-10s %-6s %.3f x libyuv (goal <= %.2f)  %s\n", r.size.c_str(), r.mode.c_str(), r.libyuv,
                        goal.otherLibyuv, r.libyuv <= goal.otherLibyuv ? "met" : "NOT MET");
        else
            std::printf("  %-10s %-6s %.2f x libyuv  %.2f x memcpy\n", r.size.c_str(), r.mode.c_str(), r.libyuv,
                        r.memcpy);
    }
    if (!ok) {
        std::printf("FAIL: a conversion gave wrong pixels (see above)\n");
        return 1;
    }
    return 0;
}
