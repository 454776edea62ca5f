// I420 -> RGBA with KyYuv2Image against memcpy of the same output bytes, libyuv
// called directly and the FFmpeg scaler the converter used before, in the same run,
// and KyYuv2Image held to each kernel this processor can use (which it prints):
//   hot    one frame converted again and again (everything in cache);
//   cold   frames rotated through more memory than the last-level cache holds;
//   paced  a few milliseconds between frames, as a call delivers them;
//   handed out, paced
//          the client's way: a thread converts a frame every 33 ms into a picture
//          of its own and hands it to the main thread by a queued signal, where a
//          receiver keeps the latest and drops the one before; against a stream
//          whose converter writes into one picture it holds, at the same pace (the
//          kernel's paced time), with the page faults of each convert call; each
//          stream's first four seconds, in which it settles on its kernel, untimed.
// Methods take turns within each round, in a new order each round (in the
// handed-out mode they run at once, as the streams of a lesson do); medians of the
// rounds are printed with the ratios, and in every mode the time of the kernel the
// converter picked against the faster of its kernels forced alone (the median of
// the ratios of the two in the same round, as for handed out against held). A round of the
// command line is three short rounds hot and paced, four cold and four handed out,
// so that the medians stand against the load of a shared machine. 1280x720 is the
// usual camera size; 1278x720 and 1280x719 are off the fast path of the old
// converter. Every method's output is checked against a floating-point BT.601
// reference, and our own kernels against the scalar kernel byte for byte: a fast
// wrong kernel fails the bench (exit code 1).
// It prints the processor's flags that matter (avx2, avx512bw), the kernels the
// converter ran in each mode, and at the end each ratio against its goal.
//   bench_yuv2image [rounds [WIDTHxHEIGHT...]]   (default: 5 rounds, the sizes above)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QObject>

#include <algorithm>
#include <atomic>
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
#include <sys/resource.h>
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
    std::function<void()> counted; // after each timed conversion, outside the timing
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

// The kernel the converter picked against the faster of the two it picks from,
// each forced alone, per size and mode.
struct PickResult
{
    std::string size, mode, fastest;
    double ratio;
};
std::vector<PickResult> s_picks;
constexpr double kPickGoal = 1.05;

// The client's way against the kernel's paced time, per size.
struct HandedResult
{
    std::string size;
    double ratio, handedFaults, heldFaults;
};
std::vector<HandedResult> s_handed;
constexpr double kHandedGoal = 1.2;

// The names of the two kernels the converter picks from here (none with libyuv).
std::vector<std::string> pickedFrom()
{
    using KyYuvKernels::Kernel;
    switch (family()) {
    case Family::Avx512:
        return {KyYuvKernels::name(Kernel::Avx512Pairs), KyYuvKernels::name(Kernel::Avx512Rows)};
    case Family::Avx2:
        return {KyYuvKernels::name(Kernel::Avx2Pairs), KyYuvKernels::name(Kernel::Avx2Rows)};
    case Family::Libyuv:
        break;
    }
    return {};
}

// The median over the rounds of a's time over b's in the same round: the two ran
// side by side, so a change of the machine's load between rounds cancels out.
double pairedRatio(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return ratios.empty() ? 0 : median(ratios);
}

// Prints the picked kernel's time against the faster kernel forced alone and
// records the ratio; times[name] holds each method's time per round, picked names
// the converter's own.
void comparePick(const std::string &size, const std::string &mode, std::map<std::string, std::vector<double>> times,
                 const std::string &picked, const std::string &prefix, const std::string &suffix)
{
    const std::vector<std::string> kernels = pickedFrom();
    if (kernels.size() != 2)
        return;
    std::string fastest;
    double fastestUs = 0;
    for (const std::string &k : kernels) {
        const double us = median(times[prefix + k + suffix]);
        if (fastest.empty() || us < fastestUs) {
            fastest = k;
            fastestUs = us;
        }
    }
    const double ours = median(times[picked]);
    const double ratio = pairedRatio(times[picked], times[prefix + fastest + suffix]);
    std::printf("         picked kernel %.1f us, the faster forced alone (%s) %.1f us: %.3f in the same round "
                "(goal <= %.2f)\n",
                ours, fastest.c_str(), fastestUs, ratio, kPickGoal);
    s_picks.push_back({size, mode, fastest, ratio});
}

} // namespace

// The client's frame path: a signal that carries each picture from the thread that
// converts it to the main thread ...
class Hand : public QObject
{
    Q_OBJECT
signals:
    void picture(QImage image);
};

// ... where the receiver keeps the latest picture and drops the one before.
class Viewer : public QObject
{
    Q_OBJECT
public slots:
    void show(QImage image) { latest = image; }

public:
    QImage latest;
};

namespace {

// A stream of the handed-out mode: its converter, and whether it hands its pictures
// out or converts into the one picture it holds.
struct Stream
{
    std::string name;
    std::unique_ptr<KyYuv2Image> converter;
    bool handed = true;
    QImage held;
    std::vector<double> us, faults; // per round: mean per convert call, page faults per frame
};

// One round of every stream at once, each on a thread of its own converting a frame
// every periodMs (the streams a period apart divided among them, so that their
// conversions take turns, in another order each round): handed out, each frame
// into a picture of its own that goes to the main thread; otherwise into the one
// picture held. Times each convert call and counts its page faults; timed false: a
// round that is not recorded. False when a stream's last picture, as its receiver
// holds it, is wrong.
bool pacedRound(std::vector<Stream> &streams, Frame &f, int frames, int periodMs, int round, bool timed)
{
    struct Run
    {
        Hand hand;
        Viewer viewer;
        double totalNs = 0;
        long faults = 0;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (size_t i = 0; i < streams.size(); ++i) {
        runs.emplace_back(new Run);
        QObject::connect(&runs.back()->hand, &Hand::picture, &runs.back()->viewer, &Viewer::show,
                         Qt::QueuedConnection);
    }
    // The streams' places in the period change from round to round.
    std::vector<size_t> places(streams.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = i;
    std::mt19937 shuffler{unsigned(round)};
    std::shuffle(places.begin(), places.end(), shuffler);
    QEventLoop loop;
    std::atomic<int> running(int(streams.size()));
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::microseconds(periodMs * 1000);
    std::vector<std::thread> producers;
    for (size_t i = 0; i < streams.size(); ++i)
        producers.emplace_back([&, i] {
            Stream &s = streams[i];
            Run &r = *runs[i];
            auto next = start + period * int(places[i]) / int(streams.size());
            for (int n = 0; n < frames; ++n) {
                next += period;
                std::this_thread::sleep_until(next);
                QImage picture;
                QImage &target = s.handed ? picture : s.held;
                rusage before, after;
                getrusage(RUSAGE_THREAD, &before);
                const auto begin = std::chrono::steady_clock::now();
                convertFrame(*s.converter, f, target);
                const auto end = std::chrono::steady_clock::now();
                getrusage(RUSAGE_THREAD, &after);
                r.totalNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - begin).count());
                r.faults += after.ru_minflt - before.ru_minflt;
                if (s.handed)
                    emit r.hand.picture(picture);
            }
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
    loop.exec();
    for (std::thread &t : producers)
        t.join();
    QCoreApplication::sendPostedEvents();
    bool ok = true;
    for (size_t i = 0; i < streams.size(); ++i) {
        const QImage &last = streams[i].handed ? runs[i]->viewer.latest : streams[i].held;
        if (last.isNull() || maxDifference(f, last.constBits(), int(last.bytesPerLine())) > 3) {
            std::printf("  %s: WRONG picture at the receiver\n", streams[i].name.c_str());
            ok = false;
        }
        if (timed) {
            streams[i].us.push_back(runs[i]->totalNs / frames / 1000.0);
            streams[i].faults.push_back(double(runs[i]->faults) / frames);
        }
    }
    return ok;
}

// The handed-out mode: the converter left to itself, handed out and held, and held
// to each of the kernels it picks from, handed out; each method its own stream, all
// at once.
bool benchHandedOut(int w, int h, Frame &frame, int rounds)
{
    std::vector<Stream> streams;
    auto add = [&streams](const std::string &name, bool handed) {
        streams.emplace_back();
        streams.back().name = name;
        streams.back().converter.reset(new KyYuv2Image);
        streams.back().handed = handed;
    };
    add("handed out", true);
    add("held", false);
    using KyYuvKernels::Kernel;
    for (Kernel k : KyYuvKernels::kAllKernels) {
        const std::string name = KyYuvKernels::name(k);
        const std::vector<std::string> kernels = pickedFrom();
        if (std::find(kernels.begin(), kernels.end(), name) == kernels.end())
            continue;
        add(name + ", handed out", true);
        streams.back().converter->forceKernel(k);
    }
    constexpr int kFrames = 30, kPeriodMs = 33, kSettleFrames = 120;
    // The streams' first seconds, in which each converter settles on its kernel, are
    // not timed.
    bool ok = pacedRound(streams, frame, kSettleFrames, kPeriodMs, 0, false);
    for (int round = 0; round < rounds; ++round)
        ok = pacedRound(streams, frame, kFrames, kPeriodMs, round, true) && ok;
    std::printf("  handed out, paced (%d streams at once, each a frame every %d ms; %d rounds of %d frames after %d "
                "frames untimed)\n",
                int(streams.size()), kPeriodMs, rounds, kFrames, kSettleFrames);
    std::map<std::string, std::vector<double>> times;
    for (Stream &s : streams) {
        times[s.name] = s.us;
        std::printf("         %-34s %.1f us per convert call (rounds %.1f-%.1f), %.1f page faults per frame\n",
                    s.name.c_str(), median(s.us), *std::min_element(s.us.begin(), s.us.end()),
                    *std::max_element(s.us.begin(), s.us.end()), median(s.faults));
    }
    const double ratio = pairedRatio(times["handed out"], times["held"]);
    std::printf("         handed out / held (the kernel's paced time): %.3f in the same round (goal <= %.2f)\n", ratio,
                kHandedGoal);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    s_handed.push_back({size, ratio, median(streams[0].faults), median(streams[1].faults)});
    comparePick(size, "handed", times, "handed out", "", ", handed out");
    return ok;
}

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
    // The kernels the converter chose, counted per mode (outside the timing: after
    // a pause the counting's own cache misses took a few percent of a frame).
    std::map<std::string, int> chosen;
    methods.push_back({"KyYuv2Image", [&](size_t i) { convertFrame(converter, frames[i], images[i]); },
                       [&](size_t i) { return std::make_pair(images[i].constBits(), int(images[i].bytesPerLine())); },
                       [&] { ++chosen[converter.kernelName()]; }});
    // The converter held to each fast kernel usable here (the scalar kernel, the
    // reference of our own kernels, is only checked). They write into the same
    // pictures as the converter left to itself, so that where their memory lies
    // does not tell them apart.
    using KyYuvKernels::Kernel;
    std::vector<std::unique_ptr<KyYuv2Image>> forced;
    for (Kernel k : KyYuvKernels::kAllKernels) {
        if (k == Kernel::Scalar || !KyYuvKernels::usable(k))
            continue;
        forced.emplace_back(new KyYuv2Image);
        forced.back()->forceKernel(k);
        KyYuv2Image *conv = forced.back().get();
        methods.push_back({std::string("KyYuv2Image, ") + KyYuvKernels::name(k),
                           [&, conv](size_t i) { convertFrame(*conv, frames[i], images[i]); },
                           [&](size_t i) {
                               return std::make_pair(images[i].constBits(), int(images[i].bytesPerLine()));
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
        int rounds; // in rounds of the command line
    };
    // Rounds per round of the command line: short rounds, many of them, so that the
    // medians stand against the load of the machine (a cold round passes every frame
    // once).
    const Mode modes[] = {
        {"hot", 1, 200, 0, 3}, {"cold", coldFrames, int(coldFrames), 0, 4}, {"paced", 1, 30, 3, 3}};
    std::printf("\n%dx%d (cold: %zu frames, %.0f MiB rotated; %d rounds hot, %d cold, %d paced)\n", w, h, coldFrames,
                double(coldFrames * frameBytes) / (1 << 20), 3 * rounds, 4 * rounds, 3 * rounds);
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
        std::vector<size_t> order(methods.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::mt19937 shuffler(unsigned(w * 31 + h));
        for (int round = 0; round < rounds * mode.rounds; ++round) {
            // A new order each round: a method that always followed the same other
            // one would inherit what that one leaves in the cache.
            std::shuffle(order.begin(), order.end(), shuffler);
            for (size_t k = 0; k < methods.size(); ++k) {
                Method &m = methods[order[k]];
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
                    if (m.counted)
                        m.counted();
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
        comparePick(sizeName, mode.name, perFrameUs, "KyYuv2Image", "KyYuv2Image, ", "");
    }
    ok = benchHandedOut(w, h, frames[0], 4 * rounds) && ok;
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
    for (const PickResult &p : s_picks)
        std::printf("  %-10s %-6s picked kernel %.3f x the faster forced alone (%s; goal <= %.2f)  %s\n",
                    p.size.c_str(), p.mode.c_str(), p.ratio, p.fastest.c_str(), kPickGoal,
                    p.ratio <= kPickGoal ? "met" : "NOT MET");
    for (const HandedResult &r : s_handed) {
        int w = 0, h = 0;
        std::sscanf(r.size.c_str(), "%dx%d", &w, &h);
        char goalText[64] = "";
        if (hotGoalSize(w, h))
            std::snprintf(goalText, sizeof goalText, " (goal <= %.2f)", kHandedGoal);
        std::printf("  %-10s handed out, paced: %.3f x the kernel's paced time%s, %.1f page faults per frame "
                    "(held %.1f)  %s\n",
                    r.size.c_str(), r.ratio, goalText, r.handedFaults, r.heldFaults,
                    !hotGoalSize(w, h)         ? "(no goal at this size)"
                        : r.ratio <= kHandedGoal ? "met"
                                                 : "NOT MET");
    }
    if (!ok) {
        std::printf("FAIL: a conversion gave wrong pixels (see above)\n");
        return 1;
    }
    return 0;
}

#include "bench_yuv2image.moc"
