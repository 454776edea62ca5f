#pragma once

#include "kywidgets_export.h"

#include <QImage>
#include <QPixmap>

// The picture with each pixel's alpha multiplied by alpha / 255 (0..255).
KYWIDGETS_EXPORT QPixmap setAlphaPixmap(const QImage &image, int alpha);
KYWIDGETS_EXPORT QPixmap setAlphaPixmap(const QPixmap &pixmap, int alpha);

namespace KyPixmap {

// The five state pictures a button cuts from a horizontal strip.
struct StatePictures
{
    QPixmap normal;
    QPixmap hover;
    QPixmap pressed;
    QPixmap disabled;
    QPixmap checked;
};

// Cuts the k-th of n equal pictures of a horizontal strip (QPixmap::copy semantics).
KYWIDGETS_EXPORT QPixmap cutState(const QPixmap &strip, int n, int k);

// Grey version of a picture: gray = (11 R + 16 G + 5 B) >> 5, alpha kept. The result
// is a non-premultiplied image, so semi-transparent pixels keep their true colour.
KYWIDGETS_EXPORT QPixmap grayPixmap(const QPixmap &pixmap);

} // namespace KyPixmap
