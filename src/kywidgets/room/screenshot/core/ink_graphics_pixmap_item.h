/*
 * Declares a scene item backed by a file path and a QMovie that it owns. Playback begins inside
 * setFile, so the start, stop, pause and resume overrides are empty, and a caller who wants to
 * control an animation goes through getMovie.
 */
#pragma once

#include "ink_graphics_abstract_item.h"

#include <QMutex>

class QDataStream;
class QMovie;

// A still or animated picture loaded from a file.
class KYWIDGETS_EXPORT ink_graphics_pixmap_item : public ink_graphics_abstract_item
{
    Q_OBJECT

public:
    enum { Type = InkItemType::Pixmap };

    ink_graphics_pixmap_item(double sceneWidth, double sceneHeight, QObject *parent = nullptr);
    ~ink_graphics_pixmap_item() override;

    int type() const override { return Type; }

    void setFile(const QString &path);
    QString get_file() const { return file; }
    // True only for a regular file: a folder or a device is never a picture.
    bool isExist() const;
    QString getUrl() const { return url; }
    void setUrl(const QString &value) { url = value; }
    // The item keeps ownership: callers must not delete the movie or use the pointer after the
    // item is gone. It is non-null for still pictures too.
    QMovie *getMovie() const { return movie; }

    void start() override {}
    void stop() override {}
    void pause() override {}
    void resume() override {}

    friend KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_pixmap_item &item);
    friend KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_pixmap_item &item);

public slots:
    void onFrameChanged(int frame);

private:
    QSizeF minimumFor(const QSize &size) const;

    QString file;
    QString url;
    QMovie *movie = nullptr;
    // Held while onFrameChanged replaces the picture and resizes the item.
    QMutex frameLock;
};

KYWIDGETS_EXPORT QDataStream &operator<<(QDataStream &out, const ink_graphics_pixmap_item &item);
KYWIDGETS_EXPORT QDataStream &operator>>(QDataStream &in, ink_graphics_pixmap_item &item);
