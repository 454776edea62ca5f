// Adding ten times the strokes to the annotation scene and drawing them once should
// take about ten times as long, not the hundred times of work that grows with the
// square of the count; reading ten times the items from a stream likewise. Prints
// the ratios (best of several rounds: 10000 lines against 1000, spread over the page
// and identical; 20000 streamed items against 2000) and fails above 30.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_annotation
#include "room/screenshot/core/ink_graphics_line_item.h"
#include "room/screenshot/core/ink_graphics_shape_item.h"
#include "room/screenshot/core/ink_graphics_scene.h"

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <limits>

namespace {

qint64 bestUs(int count, int rounds, bool identical)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        ink_graphics_scene scene;
        scene.setSceneRect(0, 0, 800, 600);
        QImage picture(800, 600, QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) {
            auto *line = new ink_graphics_line_item;
            if (identical)
                line->setLine(10, 10, 300, 200);
            else
                line->setLine(i % 780, (i / 780) % 580, i % 780 + 20, (i / 780) % 580 + 15);
            scene.addCustomItem(line);
        }
        QPainter painter(&picture);
        scene.render(&painter);
        painter.end();
        best = qMin(best, t.nsecsElapsed() / 1000);
    }
    return best;
}

QByteArray stream(int count)
{
    ink_graphics_scene source;
    source.setSceneRect(0, 0, 400, 300);
    for (int i = 0; i < count; ++i) {
        auto *r = new ink_graphics_rect_item;
        r->setId(QString::number(i));
        r->setboundingRect(QRectF(0, 0, 10, 10));
        source.addItem(r);
        r->setZValue(i);
        r->setPos(i % 390, (i / 390) % 290);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << source;
    return bytes;
}

qint64 bestLoadUs(const QByteArray &bytes, int rounds)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < rounds; ++i) {
        ink_graphics_scene target;
        target.setSceneRect(0, 0, 400, 300);
        QElapsedTimer t;
        t.start();
        QDataStream in(bytes);
        in >> target;
        best = qMin(best, t.nsecsElapsed() / 1000);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bool linear = true;
    for (bool identical : {false, true}) {
        const qint64 smallUs = bestUs(1000, 5, identical);
        const qint64 largeUs = bestUs(10000, 5, identical);
        const double ratio = double(largeUs) / double(qMax<qint64>(smallUs, 1));
        std::printf("%-28s 1000 lines %8lld us, 10000 lines %8lld us, ratio %.1f (linear about 10)\n",
                    identical ? "identical lines" : "lines spread over the page", static_cast<long long>(smallUs),
                    static_cast<long long>(largeUs), ratio);
        linear = linear && ratio <= 30.0;
    }
    const qint64 smallUs = bestLoadUs(stream(2000), 5);
    const qint64 largeUs = bestLoadUs(stream(20000), 3);
    const double ratio = double(largeUs) / double(qMax<qint64>(smallUs, 1));
    std::printf("%-28s 2000 items %8lld us, 20000 items %8lld us, ratio %.1f (linear about 10)\n", "reading a stream",
                static_cast<long long>(smallUs), static_cast<long long>(largeUs), ratio);
    linear = linear && ratio <= 30.0;
    return linear ? 0 : 1;
}
