// Build-time host tool: renders one SVG file to a PNG file.
//
//   ky_svgrender <input.svg> <output.png>
//
// The picture gets the pixel size the SVG declares in its width and height
// attributes (QSvgRenderer::defaultSize()); everything outside the drawing stays
// transparent. Exit code 0 on success, 1 on a wrong argument count, 2 when the SVG
// does not parse or declares no size, 3 when the PNG cannot be written.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // A host tool runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: ky_svgrender <input.svg> <output.png>\n";
        return 1;
    }
    const QString input = args.at(1);
    const QString output = args.at(2);

    QSvgRenderer renderer(input);
    const QSize size = renderer.defaultSize();
    if (!renderer.isValid() || size.isEmpty()) {
        err << "ky_svgrender: cannot read " << input << " or it declares no size\n";
        return 2;
    }

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }

    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!image.save(output, "PNG")) {
        err << "ky_svgrender: cannot write " << output << "\n";
        return 3;
    }
    return 0;
}
