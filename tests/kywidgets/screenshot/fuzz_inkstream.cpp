// libFuzzer target: reads arbitrary bytes as an annotation scene stream. The first
// run writes a seed stream with one item of every kind into the corpus folder named
// by KY_FUZZ_SEED_DIR.
#include "room/screenshot/core/ink_graphics_line_item.h"
#include "room/screenshot/core/ink_graphics_pen_item.h"
#include "room/screenshot/core/ink_graphics_scene.h"
#include "room/screenshot/core/ink_graphics_shape_item.h"
#include "room/screenshot/core/ink_graphics_text_item.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <cstdint>

namespace {

// Puts a line, a rectangle, an ellipse, a pen stroke and a text into one scene and saves what
// operator<< makes of it, so the fuzzer starts from bytes that operator>> can follow into the item
// readers.
void writeSeed(const QString &folder)
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    auto *line = new ink_graphics_line_item;
    line->setId(QStringLiteral("line"));
    line->setLine(0, 0, 40, 30);
    scene.addCustomItem(line);
    auto *rect = new ink_graphics_rect_item;
    rect->setId(QStringLiteral("rect"));
    rect->setboundingRect(QRectF(0, 0, 60, 40));
    // Dash and gap lengths count in pen widths, so at width 2 this draws 2, skips 4, draws 6 and
    // skips 8. The pattern needs an even number of entries.
    QPen dashed(Qt::red, 2, Qt::CustomDashLine);
    dashed.setDashPattern({1, 2, 3, 4});
    rect->setPen(dashed);
    scene.addCustomItem(rect);
    auto *ellipse = new ink_graphics_ellipse_item;
    ellipse->setId(QStringLiteral("ellipse"));
    QLinearGradient gradient(0, 0, 10, 10);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    ellipse->setPen(QPen(QBrush(gradient), 3));
    scene.addCustomItem(ellipse);
    auto *pen = new ink_graphics_pen_item;
    pen->setId(QStringLiteral("pen"));
    QPainterPath path(QPointF(1, 2));
    path.cubicTo(QPointF(3, 4), QPointF(5, 6), QPointF(7, 8));
    pen->setPath(path);
    scene.addCustomItem(pen);
    auto *text = new ink_graphics_text_item;
    text->setId(QStringLiteral("text"));
    text->setPlainText(QStringLiteral("hello"));
    scene.addCustomItem(text);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << scene;
    }
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("scene.bin")));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_inkstream";
    static char *argv[] = {name, nullptr};
    // The platform plugin is chosen while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, hence the static
    // storage.
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(app);
    const QString seed = qEnvironmentVariable("KY_FUZZ_SEED_DIR");
    if (!seed.isEmpty())
        writeSeed(seed);
    return 0;
}

// A new scene per input keeps one input from affecting the next. The stream status is not looked
// at, so truncated input still reaches the writing step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ink_graphics_scene scene;
    scene.setSceneRect(0, 0, 400, 300);
    // Wraps the fuzzer's buffer without copying it, so bytes is valid only during this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QDataStream in(bytes);
    in >> scene;
    // What was read must be usable: write it again.
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    out << scene;
    return 0;
}
