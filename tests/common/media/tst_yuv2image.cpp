#include <QtTest>
#include <cstring>

#include "kyyuv2image.h"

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
