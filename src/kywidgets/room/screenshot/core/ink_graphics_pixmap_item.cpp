/*
 * Shows a picture file as a scene item. setFile loads a still image at once or hands a gif to
 * QMovie, whose frameChanged signal then runs onFrameChanged; both ways put the pixels into
 * picture and size the item from them. The stream operators store the file path and not the
 * pixels, so a restored item needs the file to be present.
 */
#include "ink_graphics_pixmap_item.h"

#include <QDataStream>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QMovie>
#include <QMutexLocker>

ink_graphics_pixmap_item::ink_graphics_pixmap_item(double sceneWidth, double sceneHeight, QObject *parent)
    : ink_graphics_abstract_item(sceneWidth, sceneHeight, parent)
{
    setFlag(QGraphicsItem::ItemIsMovable);
    setFlag(QGraphicsItem::ItemIsSelectable);
    setFlag(QGraphicsItem::ItemIsFocusable);
    movie = new QMovie();
    movie->setCacheMode(QMovie::CacheNone);
    connect(movie, &QMovie::frameChanged, this, &ink_graphics_pixmap_item::onFrameChanged);
}

ink_graphics_pixmap_item::~ink_graphics_pixmap_item()
{
    movie->stop();
    delete movie;
}

bool ink_graphics_pixmap_item::isExist() const
{
    const QFileInfo info(file);
    return info.exists() && info.isFile();
}

QSizeF ink_graphics_pixmap_item::minimumFor(const QSize &size) const
{
    // A picture of 200 by 150 gets a minimum of 10 by 10, while one of 8 by 200 gets its own size,
    // 8 by 200, as the minimum.
    if (size.width() > 10 && size.height() > 10)
        return QSizeF(10, 10);
    return QSizeF(size);
}

void ink_graphics_pixmap_item::setFile(const QString &path)
{
    // Stored before the check, so get_file and the stream keep the path even when it names no
    // regular file.
    file = path;
    // A record names the file: open nothing but a regular file.
    if (!isExist())
        return;
    setData(0, path);
    const QString suffix = QFileInfo(path).suffix();
    if (suffix != QLatin1String("gif") && suffix != QLatin1String("GIF")) {
        picture.load(path);
        setSize(QSizeF(picture.size()), minimumFor(picture.size()));
    } else {
        movie->setFileName(path);
        movie->start();
    }
    update();
}

void ink_graphics_pixmap_item::onFrameChanged(int)
{
    // frameLock is not recursive and stays held through setSize, so nothing that setSize reaches
    // may take it again.
    QMutexLocker lock(&frameLock);
    picture = movie->currentPixmap();
    setSize(QSizeF(picture.size()), minimumFor(picture.size()));
    update();
}

QDataStream &operator<<(QDataStream &out, const ink_graphics_pixmap_item &item)
{
    out << (item.scene() ? item.scene()->sceneRect() : QRectF());
    out << item.id << item.boundingRect() << item.file << item.url << item.zValue()
        << (item.pos() + item.rect.topLeft());
    return out;
}

QDataStream &operator>>(QDataStream &in, ink_graphics_pixmap_item &item)
{
    QRectF written, bounds;
    QString id, file, url;
    double z = 0;
    QPointF pos;
    in >> written >> id >> bounds >> file >> url >> z >> pos;
    if (in.status() != QDataStream::Ok)
        return in;
    const QRectF current = inkLoadRect(&item);
    const double sx = inkScaleFactor(current.width(), written.width());
    const double sy = inkScaleFactor(current.height(), written.height());
    item.id = id;
    // setFile sizes the item from the picture, so it has to run before setboundingRect applies the
    // saved, scaled bounds.
    item.setFile(file);
    item.setboundingRect(QRectF(bounds.x() * sx, bounds.y() * sy, bounds.width() * sx, bounds.height() * sy));
    item.setZValue(z);
    item.setPos(pos.x() * sx, pos.y() * sy);
    item.url = url;
    return in;
}
