/*
 * Makes faded, cut and grey variants of pictures; the functions return a new pixmap and leave
 * their argument unchanged.
 */
#include "pixmaputils.h"

#include <QPainter>

QPixmap setAlphaPixmap(const QImage &image, int alpha)
{
    QImage copy = image;
    QPainter painter(&copy);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Cleared first because copy starts out as the picture: drawing over it would blend twice,
    // turning alpha 128 into about 192.
    painter.fillRect(copy.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, image);
    // Scales what is there by the fill's alpha: 200 with alpha 51 becomes 40.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(copy.rect(), QColor(0, 0, 0, alpha));
    painter.end();
    return QPixmap::fromImage(copy);
}

QPixmap setAlphaPixmap(const QPixmap &pixmap, int alpha)
{
    return setAlphaPixmap(pixmap.toImage(), alpha);
}

namespace KyPixmap {

QPixmap cutState(const QPixmap &strip, int n, int k)
{
    // Integer division: a strip 103 wide with n = 5 gives 20 per picture and leaves 3 columns
    // unused. n must not be 0.
    const int w = strip.width() / n;
    return strip.copy(k * w, 0, w, strip.height());
}

QPixmap grayPixmap(const QPixmap &pixmap)
{
    // Read as non-premultiplied ARGB.
    const QImage source = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Plain stores of non-premultiplied values need a non-premultiplied image.
    QImage gray(source.size(), QImage::Format_ARGB32);
    for (int x = 0; x < source.width(); ++x) {
        for (int y = 0; y < source.height(); ++y) {
            const QRgb pixel = source.pixel(x, y);
            // The weights add up to 32, so white stays 255 and pure red becomes 2805 >> 5 = 87.
            const int value = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) >> 5;
            gray.setPixel(x, y, qRgba(value, value, value, qAlpha(pixel)));
        }
    }
    return QPixmap::fromImage(gray);
}

} // namespace KyPixmap
