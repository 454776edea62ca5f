#include <QtTest>
#include <cstring>

#include "kyyuv2image.h"
#include "kyyuvkernels_p.h"
#include "kyyuvpicker_p.h"
#include "yuvmodel512.h"

#include <QSemaphore>
#include <QThread>
#include <vector>

using KyYuvKernels::Kernel;

// Every kernel the tests drive: the library's own and the model of the AVX-512
// kernel's instructions (which runs everywhere).
struct KernelUnderTest
{
    const char *name;
    KyYuvKernels::KernelFunction function; // null: not runnable on this machine
    bool exact;                            // must reproduce the scalar kernel byte for byte
    int step;                              // pixels per vector step (1: not a vector kernel of this machine)
};

static QVector<KernelUnderTest> kernelsUnderTest()
{
    QVector<KernelUnderTest> all;
    for (Kernel k : KyYuvKernels::kAllKernels) {
        const int step = k == Kernel::Avx512Pairs || k == Kernel::Avx512Rows ? 64
            : k == Kernel::Avx2Pairs || k == Kernel::Avx2Rows                ? 32
                                                                              : 1;
        all.append({KyYuvKernels::name(k), KyYuvKernels::runnable(k) ? KyYuvKernels::function(k) : nullptr,
                    k != Kernel::Libyuv, step});
    }
    all.append({"model of AVX-512, row pairs", modelPairs, true, 1});
    all.append({"model of AVX-512, rows in turn", modelRows, true, 1});
    return all;
}

static KernelUnderTest kernelNamed(const QString &name)
{
    for (const KernelUnderTest &k : kernelsUnderTest())
        if (name == QLatin1String(k.name))
            return k;
    return {nullptr, nullptr, false, 1};
}

// A row for each kernel that must reproduce the scalar kernel (and for the scalar
// kernel itself when asked).
static void addExactKernelRows(bool withScalar)
{
    QTest::addColumn<QString>("kernel");
    for (const KernelUnderTest &k : kernelsUnderTest())
        if (k.exact && (withScalar || k.function != KyYuvKernels::function(Kernel::Scalar)))
            QTest::addRow("%s", k.name) << QString::fromLatin1(k.name);
}

static QString cannotRun(const QString &kernel)
{
    return QStringLiteral("this machine cannot run the %1 kernel (%2)")
        .arg(kernel, kernel.startsWith(QLatin1String("AVX2")) ? QStringLiteral("no AVX2")
                                                               : QStringLiteral("no AVX-512 F and BW; its model ran instead"));
}

// Planes with padded lines and an output whose bytes between the lines are a guard
// value that no kernel may touch.
struct KernelFrame
{
    KernelFrame(int w, int h, int pad, quint32 seed)
    {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        f.width = w;
        f.height = h;
        f.yStride = w + pad;
        f.uStride = cw + pad;
        f.vStride = cw + 2 * pad;
        f.dstStride = 4 * w + 4 * pad + 12;
        y.resize(size_t(f.yStride) * h);
        u.resize(size_t(f.uStride) * ch);
        v.resize(size_t(f.vStride) * ch);
        for (auto *plane : {&y, &u, &v})
            for (uint8_t &b : *plane) {
                seed = seed * 1103515245u + 12345u;
                b = uint8_t(seed >> 16);
            }
        f.y = y.data();
        f.u = u.data();
        f.v = v.data();
    }
    // The output's bytes, written at dstOffset bytes past a 64-byte boundary (-1:
    // wherever the vector puts it); offTarget tells whether a byte before or after
    // them was written.
    std::vector<uint8_t> run(KyYuvKernels::KernelFunction kernel, int dstOffset = -1)
    {
        const size_t bytes = size_t(f.dstStride) * f.height;
        if (dstOffset < 0) {
            std::vector<uint8_t> out(bytes, kGuard);
            f.dst = out.data();
            kernel(f);
            f.dst = nullptr;
            return out;
        }
        std::vector<uint8_t> space(bytes + 256, kGuard);
        const size_t start = (64 - reinterpret_cast<uintptr_t>(space.data()) % 64) % 64 + size_t(dstOffset);
        f.dst = space.data() + start;
        kernel(f);
        f.dst = nullptr;
        offTarget = false;
        for (size_t i = 0; i < space.size(); ++i)
            if ((i < start || i >= start + bytes) && space[i] != kGuard)
                offTarget = true;
        return std::vector<uint8_t>(space.begin() + std::ptrdiff_t(start), space.begin() + std::ptrdiff_t(start + bytes));
    }
    bool offTarget = false;
    static constexpr uint8_t kGuard = 0x5a;
    KyYuvKernels::Frame f;
    std::vector<uint8_t> y, u, v;
};

// A synthetic I420 frame with optional row padding: constant Y, U, V values.
struct Frame
{
    Frame(int w, int h, uint8_t y, uint8_t u, uint8_t v, int pad = 0)
        : width(w)
        , height(h)
        , yStride(w + pad)
        , cStride((w + 1) / 2 + pad)
    {
        const int ch = (h + 1) / 2;
        Y = QByteArray(yStride * h, char(y));
        U = QByteArray(cStride * ch, char(u));
        V = QByteArray(cStride * ch, char(v));
    }
    ConvertData data(bool withLineSizes = true)
    {
        ConvertData d;
        d.data[0] = reinterpret_cast<uint8_t *>(Y.data());
        d.data[1] = reinterpret_cast<uint8_t *>(U.data());
        d.data[2] = reinterpret_cast<uint8_t *>(V.data());
        if (withLineSizes) {
            d.linesize[0] = yStride;
            d.linesize[1] = cStride;
            d.linesize[2] = cStride;
        }
        d.width = width;
        d.height = height;
        return d;
    }
    int width, height, yStride, cStride;
    QByteArray Y, U, V;
};

static bool near(QRgb c, int r, int g, int b, int tolerance = 6)
{
    return qAbs(qRed(c) - r) <= tolerance && qAbs(qGreen(c) - g) <= tolerance && qAbs(qBlue(c) - b) <= tolerance
        && qAlpha(c) == 255;
}

// The picture of frame n: a grey of its own (Y 16 + 7n, neutral chroma).
static Frame greyFrame(int n, int w = 64, int h = 48)
{
    return Frame(w, h, uint8_t(16 + 7 * (n % 30)), 128, 128);
}

// Whether every pixel of the picture is the grey of frame n.
static bool showsFrame(const QImage &picture, int n)
{
    Frame f = greyFrame(n, 1, 1);
    ConvertData d = f.data();
    KyYuv2Image conv;
    QImage one;
    if (!conv.convertYuvData(d, one))
        return false;
    const QRgb want = one.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != want)
                return false;
    return true;
}

// Which picture (pixel data) an image is, across copies and reuse.
static qint64 pictureId(const QImage &image)
{
    return image.cacheKey() >> 32;
}

// The client's way: a thread converts frame after frame and hands each picture by a
// queued signal to a receiver on the main thread, which keeps the latest few.
class FrameSource : public QObject
{
    Q_OBJECT
signals:
    void picture(QImage image, int n);
};

class Receiver : public QObject
{
    Q_OBJECT
public:
    int keep = 1;
    QList<QPair<QImage, int>> held;
    QSet<qint64> pictures;
    QStringList faults;
    int received = 0;
    QSemaphore taken;
public slots:
    void take(QImage image, int n)
    {
        // Every picture still held shows its own frame, whatever the source wrote since.
        for (const auto &p : held)
            if (!showsFrame(p.first, p.second))
                faults << QStringLiteral("frame %1 changed while held, at frame %2").arg(p.second).arg(n);
        if (!showsFrame(image, n))
            faults << QStringLiteral("frame %1 arrived wrong").arg(n);
        pictures.insert(pictureId(image));
        held.append({image, n});
        while (held.size() > keep)
            held.removeFirst();
        ++received;
        taken.release();
    }
};

// Frame times of a stream as the cache makes them, for the picker: each kernel's
// time on this stream's frames, and how much longer the row-pairs kernel takes on
// its first frames after the rows-in-turn kernel (its picture back in the cache).
struct StreamPattern
{
    qint64 pairsNs, rowsNs;
    QVector<double> pairsWarmup;
    qint64 periodNs; // 0: frames back to back
    double noise;    // each frame's time varies by up to this fraction
    // The machine's load: every swingFrames frames, both kernels' times change
    // between their own and swing times that (0: no swing).
    int swingFrames = 0;
    double swing = 1;
    // The machine's other work: this fraction of the frames takes up to a third
    // longer (a frame is never faster than its kernel's time, only slower).
    double interrupted = 0;
};

Q_DECLARE_METATYPE(StreamPattern)

// Plays a stream's frames to a picker: the kernel it asks for, the time that kernel
// takes on this pattern (with its warm-up and the frame's noise), and the time the
// faster kernel alone would have taken on the same frame.
struct StreamRun
{
    qint64 now = 0;
    int last = -1;
    int inARow = 0;
    bool afterRows = false;
    quint32 seed = 7;
    int kernel = 0;
    qint64 took = 0, alone = 0;
    qint64 frames = 0;

    void frame(KyYuvPicker &picker, const StreamPattern &p)
    {
        kernel = picker.next();
        if (kernel != last) {
            afterRows = last == KyYuvPicker::kRows;
            last = kernel;
            inARow = 0;
        }
        seed = seed * 1103515245u + 12345u;
        double factor = 1.0 + p.noise * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0);
        if (p.swingFrames && (frames++ / p.swingFrames) % 2)
            factor *= p.swing;
        if (p.interrupted > 0) {
            seed = seed * 1103515245u + 12345u;
            const double u = double(seed >> 8) / double(1u << 24);
            if (u < p.interrupted)
                factor *= 1.0 + u / p.interrupted / 3.0;
        }
        double ns = double(kernel == KyYuvPicker::kPairs ? p.pairsNs : p.rowsNs);
        if (kernel == KyYuvPicker::kPairs && afterRows && inARow < p.pairsWarmup.size())
            ns *= p.pairsWarmup.at(inARow);
        ++inARow;
        took = qint64(ns * factor);
        alone = qint64(double(qMin(p.pairsNs, p.rowsNs)) * factor);
        picker.took(kernel, took);
        now += qMax(p.periodNs, took);
    }
};

class TestYuv2Image : public QObject
{
    Q_OBJECT
private slots:
    void colours_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("pad");
        QTest::addRow("black") << 16 << 128 << 128 << 0 << 0 << 0 << 0;
        QTest::addRow("white") << 235 << 128 << 128 << 255 << 255 << 255 << 0;
        QTest::addRow("red, padded rows") << 81 << 90 << 240 << 255 << 0 << 0 << 32;
        QTest::addRow("blue, padded rows") << 41 << 240 << 110 << 0 << 0 << 255 << 7;
    }

    void colours()
    {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(int, pad);
        Frame f(640, 480, uint8_t(y), uint8_t(u), uint8_t(v), pad);
        if (pad) {
            // Padding bytes hold garbage that must not show.
            for (int row = 0; row < f.height; ++row)
                std::memset(f.Y.data() + row * f.yStride + f.width, 0xff, size_t(pad));
        }
        ConvertData d = f.data();
        KyYuv2Image conv;
        QImage img;
        QVERIFY(conv.convertYuvData(d, img));
        QCOMPARE(img.size(), QSize(640, 480));
        QCOMPARE(img.format(), QImage::Format_RGBA8888);
        for (const QPoint &p : {QPoint(0, 0), QPoint(639, 0), QPoint(320, 240), QPoint(639, 479)})
            QVERIFY2(near(img.pixel(p), r, g, b), qPrintable(QStringLiteral("%1,%2: %3").arg(p.x()).arg(p.y()).arg(img.pixel(p), 8, 16)));
    }

    void rgbaByteOrder()
    {
        Frame f(16, 16, 81, 90, 240);
        ConvertData d = f.data();
        KyYuv2Image conv;
        QImage img;
        QVERIFY(conv.convertYuvData(d, img));
        const uchar *px = img.constBits();
        QVERIFY(px[0] > 240 && px[1] < 15 && px[2] < 15 && px[3] == 255);
    }

    void contiguousMatchesPlanar()
    {
        const int w = 64, h = 48;
        QByteArray buf(w * h * 3 / 2, '\0');
        for (int i = 0; i < buf.size(); ++i)
            buf[i] = char((i * 31) & 0xff);
        KyYuv2Image a, b;
        QImage one, two;
        QVERIFY(a.convertYuvData(reinterpret_cast<unsigned char *>(buf.data()), w, h, one));
        ConvertData d;
        d.data[0] = reinterpret_cast<uint8_t *>(buf.data());
        d.data[1] = d.data[0] + w * h;
        d.data[2] = d.data[0] + (5 * w * h) / 4;
        d.width = w;
        d.height = h;
        QVERIFY(b.convertYuvData(d, two));
        QCOMPARE(one, two);
    }

    void cacheFollowsSize()
    {
        KyYuv2Image conv;
        QImage img;
        Frame big(640, 480, 16, 128, 128), small(320, 240, 235, 128, 128);
        ConvertData d1 = big.data(), d2 = small.data(), d3 = small.data();
        QVERIFY(conv.convertYuvData(d1, img));
        QCOMPARE(conv.info->yuvWidth, 640);
        QCOMPARE(conv.info->rgbaLinesize[0], 640 * 4);
        QVERIFY(conv.convertYuvData(d2, img));
        QCOMPARE(img.size(), QSize(320, 240));
        QCOMPARE(conv.info->yuvWidth, 320);
        QCOMPARE(conv.info->yuvHeight, 240);
        QCOMPARE(conv.info->yuvLinesize[1], 160);
        // The same size again: the picture it holds alone is written in place.
        const uchar *pixels = img.constBits();
        QVERIFY(conv.convertYuvData(d3, img));
        QCOMPARE(img.constBits(), pixels);
        QVERIFY(near(img.pixel(10, 10), 255, 255, 255));
    }

    // Frames go into pictures that nobody holds any more, never into one still held,
    // however many the receiver keeps and whether the caller passes a new picture
    // or the one it handed out before: a stream whose receiver keeps the latest
    // picture goes on converting into two.
    void heldPicturesAreNeverWritten_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<bool>("sameVariable");
        QTest::addColumn<int>("mostPictures"); // 0: no bound
        QTest::addRow("receiver keeps the latest") << 1 << false << 2;
        QTest::addRow("receiver keeps the last three") << 3 << false << 4;
        QTest::addRow("receiver keeps more than the converter reuses") << 6 << false << 0;
        QTest::addRow("caller converts into the picture it handed out") << 1 << true << 2;
    }

    void heldPicturesAreNeverWritten()
    {
        QFETCH(int, keep);
        QFETCH(bool, sameVariable);
        QFETCH(int, mostPictures);
        KyYuv2Image conv;
        QList<QPair<QImage, int>> held;
        QSet<qint64> pictures;
        QImage image;
        for (int n = 0; n < 40; ++n) {
            Frame f = greyFrame(n);
            ConvertData d = f.data();
            if (!sameVariable)
                image = QImage();
            QVERIFY(conv.convertYuvData(d, image));
            QVERIFY(showsFrame(image, n));
            pictures.insert(pictureId(image));
            held.append({image, n});
            while (held.size() > keep)
                held.removeFirst();
            for (const auto &p : held)
                QVERIFY2(showsFrame(p.first, p.second),
                         qPrintable(QStringLiteral("frame %1 changed while held, at frame %2").arg(p.second).arg(n)));
        }
        if (mostPictures)
            QVERIFY2(pictures.size() <= mostPictures, qPrintable(QStringLiteral("%1 pictures").arg(pictures.size())));
    }

    // The same with the pictures handed from the converting thread to a receiver on
    // the main thread by a queued signal, one frame after the receiver took the one
    // before.
    void handedAcrossThreads_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("mostPictures");
        QTest::addRow("receiver keeps the latest") << 1 << 2;
        QTest::addRow("receiver keeps the last three") << 3 << 4;
        QTest::addRow("receiver keeps more than the converter reuses") << 6 << 0;
    }

    void handedAcrossThreads()
    {
        QFETCH(int, keep);
        QFETCH(int, mostPictures);
        constexpr int kFrames = 40;
        Receiver receiver;
        receiver.keep = keep;
        FrameSource source;
        connect(&source, &FrameSource::picture, &receiver, &Receiver::take, Qt::QueuedConnection);
        bool stalled = false;
        QThread *producer = QThread::create([&] {
            KyYuv2Image conv;
            for (int n = 0; n < kFrames; ++n) {
                Frame f = greyFrame(n);
                ConvertData d = f.data();
                QImage image;
                conv.convertYuvData(d, image);
                emit source.picture(image, n);
                image = QImage();
                if (!receiver.taken.tryAcquire(1, 30000)) {
                    stalled = true;
                    return;
                }
            }
        });
        producer->start();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.received == kFrames || producer->isFinished(), 60000);
        QVERIFY(producer->wait(30000));
        delete producer;
        QVERIFY(!stalled);
        QCOMPARE(receiver.received, kFrames);
        QVERIFY2(receiver.faults.isEmpty(), qPrintable(receiver.faults.join(QLatin1String("; "))));
        if (mostPictures)
            QVERIFY2(receiver.pictures.size() <= mostPictures,
                     qPrintable(QStringLiteral("%1 pictures").arg(receiver.pictures.size())));
    }

    // The picker on streams of known frame times (no clock: the stream says when each
    // frame began and how long it took). From a few seconds after the start, or after
    // the stream's pattern changed, it uses the faster kernel, and its frames take at
    // most 5% longer than the faster kernel's alone would, trials of the other
    // included. The row-pairs kernel's warm-up after the rows-in-turn kernel is not
    // monotonic: its second frame is no faster than its first.
    void pickerSettlesOnTheFasterKernel_data()
    {
        QTest::addColumn<StreamPattern>("before");
        QTest::addColumn<StreamPattern>("after");
        QTest::addColumn<int>("changeAtS"); // 0: no change
        const QVector<double> warmup = {1.6, 1.65, 1.3, 1.1};
        const qint64 us = 1000, ms = 1000 * us;
        const StreamPattern inCache = {100 * us, 135 * us, warmup, 0, 0.05};
        const StreamPattern outOfCache = {400 * us, 200 * us, {}, 0, 0.05};
        const StreamPattern pacedRows = {1000 * us, 800 * us, {1.2, 1.1}, 33 * ms, 0.1};
        const StreamPattern pacedPairs = {800 * us, 1000 * us, {1.3, 1.3, 1.1}, 33 * ms, 0.1};
        const StreamPattern pacedSlightlyApart = {800 * us, 880 * us, warmup, 33 * ms, 0.1};
        const StreamPattern pacedAlike = {1000 * us, 1010 * us, warmup, 33 * ms, 0.1};
        // The row-pairs kernel twice as slow, and the load of the machine slowing
        // every frame by half for two seconds out of four.
        const StreamPattern pacedSwinging = {1500 * us, 800 * us, warmup, 33 * ms, 0.1, 60, 1.5};
        QTest::addRow("back to back, in the cache") << inCache << inCache << 0;
        QTest::addRow("back to back, out of the cache") << outOfCache << outOfCache << 0;
        // A large frame in the cache: the kernels a tenth apart, the row-pairs
        // kernel's warm-up reaching into the frames after it, and a quarter of the
        // frames slowed by other work.
        const StreamPattern largeInCache = {375 * us, 411 * us, {1.85, 1.82, 1.53, 1.37, 1.11, 1.08}, 0, 0.02, 0, 1, 0.25};
        QTest::addRow("back to back, in the cache, a tenth apart, interrupted") << largeInCache << largeInCache << 0;
        QTest::addRow("paced, rows in turn faster") << pacedRows << pacedRows << 0;
        QTest::addRow("paced, row pairs faster") << pacedPairs << pacedPairs << 0;
        QTest::addRow("paced, row pairs a tenth faster") << pacedSlightlyApart << pacedSlightlyApart << 0;
        QTest::addRow("paced, both alike") << pacedAlike << pacedAlike << 0;
        QTest::addRow("paced, the machine's load swinging") << pacedSwinging << pacedSwinging << 0;
        QTest::addRow("into the cache, then out of it") << inCache << outOfCache << 20;
        QTest::addRow("out of the cache, then into it") << outOfCache << inCache << 20;
        QTest::addRow("paced, then back to back in the cache") << pacedRows << inCache << 20;
        // The rows-in-turn kernel's frames get only a little faster in the cache: the
        // change shows only when the row-pairs kernel is tried again.
        const StreamPattern outOfCacheRows = {300 * us, 190 * us, {}, 0, 0.05};
        const StreamPattern inCacheRows = {100 * us, 165 * us, warmup, 0, 0.05};
        QTest::addRow("out of the cache, then into it, the rows a little faster")
            << outOfCacheRows << inCacheRows << 20;
    }

    void pickerSettlesOnTheFasterKernel()
    {
        QFETCH(StreamPattern, before);
        QFETCH(StreamPattern, after);
        QFETCH(int, changeAtS);
        const qint64 second = 1000000000;
        const qint64 changeAt = changeAtS * second;
        const qint64 settledFrom = changeAt + 3 * second;
        const qint64 end = changeAt + 60 * second;
        KyYuvPicker picker;
        StreamRun run;
        double took = 0, alone = 0;
        int frames = 0, wrong = 0;
        while (run.now < end) {
            const StreamPattern &p = run.now < changeAt ? before : after;
            const qint64 startedAt = run.now;
            run.frame(picker, p);
            if (startedAt < settledFrom)
                continue;
            ++frames;
            took += double(run.took);
            alone += double(run.alone);
            const bool clear = qMax(p.pairsNs, p.rowsNs) >= qMin(p.pairsNs, p.rowsNs) * 21 / 20;
            const int faster = p.pairsNs <= p.rowsNs ? KyYuvPicker::kPairs : KyYuvPicker::kRows;
            if (clear && picker.settled() != faster && wrong++ == 0)
                qWarning("on the slower kernel at %.3f s", double(startedAt) / double(second));
        }
        QVERIFY(frames > 1000);
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2 frames on the slower kernel, %3 x the faster kernel alone")
                                            .arg(wrong).arg(frames).arg(took / alone)));
        QVERIFY2(took <= 1.05 * alone, qPrintable(QStringLiteral("%1 x the faster kernel alone").arg(took / alone)));
    }

    void refused_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("nullY");
        QTest::addColumn<int>("yLine");
        QTest::addRow("width 0") << 0 << 10 << false << 0;
        QTest::addRow("height -1") << 10 << -1 << false << 0;
        QTest::addRow("null Y") << 10 << 10 << true << 0;
        QTest::addRow("line size below width") << 10 << 10 << false << 8;
    }

    void refused()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, nullY);
        QFETCH(int, yLine);
        Frame f(16, 16, 16, 128, 128);
        ConvertData d = f.data(yLine != 0);
        d.width = width;
        d.height = height;
        if (yLine)
            d.linesize[0] = yLine;
        if (nullY)
            d.data[0] = nullptr;
        KyYuv2Image conv;
        QImage img(3, 3, QImage::Format_RGB32);
        img.fill(Qt::green);
        const QImage before = img;
        QVERIFY(!conv.convertYuvData(d, img));
        QCOMPARE(img, before);
    }

    void everyPixelMatchesTheFormula_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pad");
        QTest::addRow("64x48") << 64 << 48 << 0;
        QTest::addRow("33x17, padded rows") << 33 << 17 << 5;
        QTest::addRow("1278x720") << 1278 << 720 << 0;
        QTest::addRow("1280x719") << 1280 << 719 << 0;
    }

    void everyPixelMatchesTheFormula()
    {
        // Varied samples; each pixel against BT.601 limited range, chroma shared by
        // each 2x2 block (the last row and column of odd sizes included).
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, pad);
        Frame f(width, height, 0, 0, 0, pad);
        quint32 seed = 12345;
        auto next = [&seed](int low, int high) {
            seed = seed * 1103515245u + 12345u;
            return low + int((seed >> 8) % quint32(high - low + 1));
        };
        for (char &c : f.Y)
            c = char(next(16, 235));
        for (char &c : f.U)
            c = char(next(16, 240));
        for (char &c : f.V)
            c = char(next(16, 240));
        ConvertData d = f.data();
        KyYuv2Image conv;
        QImage img;
        QVERIFY(conv.convertYuvData(d, img));
        QCOMPARE(img.size(), QSize(width, height));
        for (int row = 0; row < height; ++row) {
            const uchar *px = img.constScanLine(row);
            for (int col = 0; col < width; ++col, px += 4) {
                const double y = 1.164 * (uchar(f.Y[row * f.yStride + col]) - 16);
                const double u = uchar(f.U[row / 2 * f.cStride + col / 2]) - 128;
                const double v = uchar(f.V[row / 2 * f.cStride + col / 2]) - 128;
                const double want[3] = {y + 1.596 * v, y - 0.813 * v - 0.391 * u, y + 2.018 * u};
                bool ok = px[3] == 255;
                for (int c = 0; c < 3; ++c)
                    ok = ok && qAbs(qBound(0, qRound(want[c]), 255) - int(px[c])) <= 6;
                if (!ok)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3,%4,%5,%6").arg(col).arg(row).arg(px[0]).arg(px[1])
                                         .arg(px[2]).arg(px[3])));
            }
        }
    }

    // Every kernel this machine can run (and the model of the AVX-512 kernel) over
    // sizes around its 64- or 32-pixel step, odd widths and heights and padded lines: the
    // bytes of each row, and the guard bytes after it.
    void kernels_data()
    {
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pad");
        struct Size
        {
            int w, h, pad;
        };
        const Size sizes[] = {{1, 1, 0},     {2, 2, 1},     {31, 3, 5},     {64, 2, 0},      {65, 5, 1},
                              {127, 7, 64},  {128, 1, 0},   {640, 360, 0},  {1278, 720, 0},  {1280, 719, 3},
                              {1920, 1080, 0}};
        for (const KernelUnderTest &k : kernelsUnderTest())
            for (const Size &s : sizes)
                QTest::addRow("%s, %dx%d%s", k.name, s.w, s.h, s.pad ? ", padded lines" : "")
                    << QString::fromLatin1(k.name) << s.w << s.h << s.pad;
    }

    void kernels()
    {
        QFETCH(QString, kernel);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, pad);
        const KernelUnderTest k = kernelNamed(kernel);
        QVERIFY(k.name);
        if (!k.function)
            QSKIP(qPrintable(cannotRun(kernel)));
        KernelFrame frame(width, height, pad, quint32(width * 7919 + height));
        const std::vector<uint8_t> got = frame.run(k.function);
        const std::vector<uint8_t> want = frame.run(KyYuvKernels::function(Kernel::Scalar));
        const KyYuvKernels::Frame &f = frame.f;
        const int tolerance = k.exact ? 1 : 3;
        for (int row = 0; row < height; ++row) {
            const uint8_t *line = got.data() + size_t(row) * f.dstStride;
            for (int b = 4 * width; b < f.dstStride; ++b)
                if (line[b] != KernelFrame::kGuard)
                    QFAIL(qPrintable(QStringLiteral("row %1: byte %2 after the row was written").arg(row).arg(b)));
            if (k.exact && std::memcmp(line, want.data() + size_t(row) * f.dstStride, size_t(4 * width)) != 0) {
                int col = 0;
                while (std::memcmp(line + 4 * col, want.data() + size_t(row) * f.dstStride + 4 * col, 4) == 0)
                    ++col;
                QFAIL(qPrintable(QStringLiteral("row %1, pixel %2 differs from the scalar kernel").arg(row).arg(col)));
            }
            for (int col = 0; col < width; ++col) {
                const uint8_t *px = line + 4 * col;
                const double y = 1.164 * (f.y[row * f.yStride + col] - 16);
                const double u = f.u[row / 2 * f.uStride + col / 2] - 128;
                const double v = f.v[row / 2 * f.vStride + col / 2] - 128;
                const double wantRgb[3] = {y + 1.596 * v, y - 0.813 * v - 0.391 * u, y + 2.018 * u};
                bool ok = px[3] == 255;
                for (int c = 0; c < 3; ++c)
                    ok = ok && qAbs(qBound(0, qRound(wantRgb[c]), 255) - int(px[c])) <= tolerance;
                if (!ok)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3,%4,%5,%6, more than %7 from BT.601")
                                         .arg(col).arg(row).arg(px[0]).arg(px[1]).arg(px[2]).arg(px[3])
                                         .arg(tolerance)));
            }
        }
    }

    // All 2^24 combinations of Y, U and V, kernel by kernel: the scalar kernel within
    // one level of BT.601, every other exact kernel on the scalar kernel's bytes with
    // each combination at every position of its vector step (the models of AVX-512,
    // which are slow, at one).
    void everyCombination_data() { addExactKernelRows(true); }

    void everyCombination()
    {
        QFETCH(QString, kernel);
        const KernelUnderTest k = kernelNamed(kernel);
        QVERIFY(k.name);
        if (!k.function)
            QSKIP(qPrintable(cannotRun(kernel)));
        const KyYuvKernels::KernelFunction scalar = KyYuvKernels::function(Kernel::Scalar);
        // Each 2x2 block shares one U (its chroma column) and V (its chroma row) and
        // holds four of the 256 Y values, over 64 passes. The 512 columns of
        // combinations start at the even column shift, and flip swaps the pixels of
        // each pair: over the shifts below the step and both flips, every combination
        // lands on every position of a vector step.
        const int shifts = k.step > 1 ? k.step / 2 : 1, flips = k.step > 1 ? 2 : 1;
        const int cols = 512, h = 512, w = cols + 2 * (shifts - 1);
        KernelFrame frame(w, h, 0, 1);
        KyYuvKernels::Frame &f = frame.f;
        std::vector<uint8_t> pattern[2]; // the Y values of even and of odd rows
        auto place = [&](int shift) {
            for (int row = 0; row < h; ++row) {
                uint8_t *y = frame.y.data() + size_t(row) * f.yStride;
                std::memset(y, 16, size_t(w));
                std::memcpy(y + shift, pattern[row & 1].data(), size_t(cols));
            }
            for (int row = 0; row < h / 2; ++row) {
                uint8_t *u = frame.u.data() + size_t(row) * f.uStride;
                std::memset(u, 128, size_t(f.uStride));
                for (int col = 0; col < cols / 2; ++col)
                    u[shift / 2 + col] = uint8_t(col);
                std::memset(frame.v.data() + size_t(row) * f.vStride, row, size_t(f.vStride));
            }
        };
        for (int flip = 0; flip < flips; ++flip)
            for (int pass = 0; pass < 64; ++pass) {
                for (int odd = 0; odd < 2; ++odd) {
                    pattern[odd].resize(size_t(cols));
                    for (int col = 0; col < cols; ++col)
                        pattern[odd][size_t(col)] = uint8_t(4 * pass + ((col & 1) ^ flip) + 2 * odd);
                }
                place(0);
                const std::vector<uint8_t> want = frame.run(scalar);
                if (k.function == scalar) {
                    if (pass == 0 || pass == 63) {
                        for (int row = 0; row < h; ++row)
                            for (int col = 0; col < w; ++col) {
                                const uint8_t *px = want.data() + size_t(row) * f.dstStride + 4 * col;
                                uint8_t rgb[3];
                                KyYuvKernels::scalarPixel(f.y[size_t(row) * f.yStride + col], col / 2, row / 2, rgb);
                                QVERIFY(std::memcmp(px, rgb, 3) == 0 && px[3] == 255);
                            }
                    }
                    continue;
                }
                for (int shift = 0; shift < 2 * shifts; shift += 2) {
                    place(shift);
                    const std::vector<uint8_t> got = frame.run(k.function);
                    for (int row = 0; row < h; ++row)
                        if (std::memcmp(got.data() + size_t(row) * f.dstStride + 4 * shift,
                                        want.data() + size_t(row) * f.dstStride, size_t(4 * cols))
                            != 0)
                            QFAIL(qPrintable(QStringLiteral("differs from the scalar kernel in pass %1, shift %2, "
                                                            "flip %3, row %4")
                                                 .arg(pass).arg(shift).arg(flip).arg(row)));
                }
            }
        if (k.function != scalar)
            return;
        int worst = 0;
        for (int y = 0; y < 256; ++y)
            for (int u = 0; u < 256; ++u)
                for (int v = 0; v < 256; ++v) {
                    uint8_t rgb[3];
                    KyYuvKernels::scalarPixel(y, u, v, rgb);
                    const double yy = 1.164 * (y - 16);
                    const double want[3] = {yy + 1.596 * (v - 128), yy - 0.813 * (v - 128) - 0.391 * (u - 128),
                                            yy + 2.018 * (u - 128)};
                    for (int c = 0; c < 3; ++c)
                        worst = qMax(worst, qAbs(qBound(0, qRound(want[c]), 255) - int(rgb[c])));
                }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    }

    // Every exact kernel over each width up to 200, short heights, padded lines, a
    // target with and without bytes between its rows and at every 4-byte offset
    // from a 64-byte boundary (and at an odd one): the scalar kernel's bytes, and
    // nothing written outside the rows.
    void sizesAndPaddings_data() { addExactKernelRows(false); }

    void sizesAndPaddings()
    {
        QFETCH(QString, kernel);
        const KernelUnderTest k = kernelNamed(kernel);
        QVERIFY(k.name);
        if (!k.function)
            QSKIP(qPrintable(cannotRun(kernel)));
        int cases = 0;
        for (int width = 1; width <= 200; ++width)
            for (int height : {1, 2, 3, 5})
                for (int pad : {0, 3, 32})
                    for (bool tight : {false, true}) {
                        KernelFrame frame(width, height, pad, quint32(width * 31 + height * 7 + pad));
                        if (tight)
                            frame.f.dstStride = 4 * width;
                        const std::vector<uint8_t> want = frame.run(KyYuvKernels::function(Kernel::Scalar), 0);
                        for (int offset : {0, 4, 8, 12, 16, 20, 24, 28, 32, 60, 1}) {
                            ++cases;
                            const std::vector<uint8_t> got = frame.run(k.function, offset);
                            if (got != want || frame.offTarget)
                                QFAIL(qPrintable(QStringLiteral("%1x%2, padding %3%4, target %5 bytes past a 64-byte "
                                                                "boundary: %6")
                                                     .arg(width).arg(height).arg(pad)
                                                     .arg(tight ? QStringLiteral(", rows back to back") : QString())
                                                     .arg(offset)
                                                     .arg(frame.offTarget ? QStringLiteral("wrote outside the target")
                                                                          : QStringLiteral("other bytes"))));
                        }
                    }
        QCOMPARE(cases, 200 * 4 * 3 * 2 * 11);
    }

    // The check made before a fast kernel is used catches a kernel that is wrong
    // in the last row of an odd height, in a tail, or writes past a row.
    void selfCheckRefusesAWrongKernel()
    {
        QVERIFY(KyYuvKernels::agreesWithScalar(KyYuvKernels::function(Kernel::Scalar)));
        QVERIFY(KyYuvKernels::agreesWithScalar(modelPairs));
        QVERIFY(KyYuvKernels::agreesWithScalar(modelRows));
        QVERIFY(!KyYuvKernels::agreesWithScalar(KyYuvKernels::function(Kernel::Libyuv)));
        QVERIFY(!KyYuvKernels::agreesWithScalar([](const KyYuvKernels::Frame &f) {
            KyYuvKernels::Frame even = f;
            even.height &= ~1;
            KyYuvKernels::function(Kernel::Scalar)(even);
        }));
        QVERIFY(!KyYuvKernels::agreesWithScalar([](const KyYuvKernels::Frame &f) {
            KyYuvKernels::function(Kernel::Scalar)(f);
            f.dst[4 * f.width] = 0; // past the first row
        }));
        QVERIFY(!KyYuvKernels::agreesWithScalar([](const KyYuvKernels::Frame &f) {
            KyYuvKernels::function(Kernel::Scalar)(f);
            uint8_t *last = f.dst + std::intptr_t(f.height - 1) * f.dstStride + 4 * (f.width - 1);
            last[1] ^= 1; // the last pixel
        }));
    }

    // The converter uses a usable kernel when told and says which one converted;
    // left to itself it converts with our own kernels (AVX-512 where there is, else
    // AVX2) and with libyuv without either, each giving the forced kernel's picture.
    void converterKernels()
    {
        const int w = 131, h = 75;
        QByteArray buf(int(KyYuv2Image::i420Size(w, h)), '\0');
        for (int i = 0; i < buf.size(); ++i)
            buf[i] = char((i * 37 + i / 7) & 0xff);
        auto *data = reinterpret_cast<unsigned char *>(buf.data());
        KyYuv2Image automatic;
        QImage chosen;
        QCOMPARE(automatic.kernelName(), "none yet");
        QVERIFY(automatic.convertYuvData(data, w, h, chosen));
        // A new picture's rows start where the streaming stores can write them.
        QCOMPARE(quintptr(chosen.constBits()) % 64, quintptr(0));
        const bool avx512 = KyYuvKernels::usable(Kernel::Avx512Pairs) || KyYuvKernels::usable(Kernel::Avx512Rows);
        const bool avx2 = KyYuvKernels::usable(Kernel::Avx2Pairs) || KyYuvKernels::usable(Kernel::Avx2Rows);
        const bool own = avx512 || avx2;
        if (avx512)
            QVERIFY(QByteArray(automatic.kernelName()).startsWith("AVX-512"));
        else if (avx2)
            QVERIFY(QByteArray(automatic.kernelName()).startsWith("AVX2"));
        else
            QCOMPARE(automatic.kernelName(), KyYuvKernels::name(Kernel::Libyuv));
        for (Kernel k : KyYuvKernels::kAllKernels) {
            KyYuv2Image conv;
            QCOMPARE(conv.forceKernel(k), KyYuvKernels::usable(k));
            if (!KyYuvKernels::usable(k))
                continue;
            QImage img;
            QVERIFY(conv.convertYuvData(data, w, h, img));
            QCOMPARE(conv.kernelName(), KyYuvKernels::name(k));
            if (k == Kernel::Scalar && own)
                QCOMPARE(img, chosen);
            if (k == Kernel::Libyuv && !own)
                QCOMPARE(img, chosen);
        }
        // With both kernels of our own the converter goes on choosing between them,
        // frame after frame, and the picture stays the same.
        QImage again;
        QSet<QByteArray> used;
        for (int i = 0; i < 80; ++i) {
            QVERIFY(automatic.convertYuvData(data, w, h, again));
            QCOMPARE(again, chosen);
            used.insert(automatic.kernelName());
        }
        const Kernel pairs = avx512 ? Kernel::Avx512Pairs : Kernel::Avx2Pairs;
        const Kernel rows = avx512 ? Kernel::Avx512Rows : Kernel::Avx2Rows;
        if (KyYuvKernels::usable(pairs) && KyYuvKernels::usable(rows))
            QCOMPARE(used, (QSet<QByteArray>{KyYuvKernels::name(pairs), KyYuvKernels::name(rows)}));
    }

    void oddSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addRow("odd width") << 33 << 16;
        QTest::addRow("odd height") << 32 << 17;
        QTest::addRow("both odd") << 1 << 1;
    }

    void oddSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // A buffer sized by the even-size rule is too small for an odd frame: refused,
        // with no read past its end (run under valgrind/ASan to see it).
        const qint64 full = KyYuv2Image::i420Size(width, height);
        QVERIFY(full > qint64(width) * height * 3 / 2);
        QByteArray shortBuf(width * height * 3 / 2, char(128));
        KyYuv2Image conv;
        QImage img;
        QVERIFY(!conv.convertYuvData(reinterpret_cast<const unsigned char *>(shortBuf.constData()), shortBuf.size(), width, height, img));
        // The full frame converts, chroma rounded up.
        QByteArray fullBuf(int(full), char(128));
        std::memset(fullBuf.data(), 235, size_t(width * height));
        QVERIFY(conv.convertYuvData(reinterpret_cast<unsigned char *>(fullBuf.data()), width, height, img));
        QCOMPARE(img.size(), QSize(width, height));
        QVERIFY(near(img.pixel(width - 1, height - 1), 255, 255, 255));
    }
};

QTEST_GUILESS_MAIN(TestYuv2Image)
#include "tst_yuv2image.moc"
