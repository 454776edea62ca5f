#pragma once
// A receiver of a media line's pictures that keeps the latest of each stream and lets
// the one before go, as the video widgets do; it notes how many distinct pictures
// each stream brought and how many frames a check found wrong.
//   stream 0: the own camera; otherwise the role whose player shows the picture (the
//   assistant's players), or 1 (the one remote player).
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QtTest>

#include <functional>

#include <kymediamanager.h>

class LatestPictures
{
public:
    struct Stream
    {
        QImage latest;
        QSet<qint64> pictures;
        int frames = 0;
        int wrong = 0;
    };
    // check: whether a picture arriving on a stream is right (given the picture the
    // stream held until then).
    using Check = std::function<bool(int stream, const QImage &image, const QImage &before)>;

    LatestPictures(KyMediaManager *media, bool ownCamera, bool assistant, Check check)
        : m_check(std::move(check))
    {
        if (ownCamera)
            QObject::connect(media, &KyMediaManager::publishImageChanged, &m_receiver,
                             [this](const QImage &i) { take(0, i); });
        else if (assistant)
            QObject::connect(media, &KyMediaManager::assistantPlayImageChanged, &m_receiver,
                             [this](const QImage &i, Global::Role r) { take(int(r), i); });
        else
            QObject::connect(media, &KyMediaManager::playImageChanged, &m_receiver,
                             [this](const QImage &i) { take(1, i); });
    }

    // True once that many streams each brought that many frames.
    bool have(int streams, int frames) const
    {
        if (m_streams.size() < streams)
            return false;
        for (const Stream &s : m_streams)
            if (s.frames < frames)
                return false;
        return true;
    }
    const QMap<int, Stream> &streams() const { return m_streams; }

    // Every frame right, and at most frames / 3 pictures per stream: two or three
    // when the main thread keeps up; a stalled one may hold a few more in its queue,
    // which then come as new pictures.
    static void verifyReused(const LatestPictures &received, int frames)
    {
        for (auto it = received.streams().cbegin(); it != received.streams().cend(); ++it) {
            QCOMPARE(it->wrong, 0);
            QVERIFY2(it->pictures.size() <= frames / 3,
                     qPrintable(QStringLiteral("stream %1: %2 pictures for %3 frames")
                                    .arg(it.key()).arg(it->pictures.size()).arg(it->frames)));
        }
    }

private:
    void take(int id, const QImage &image)
    {
        Stream &s = m_streams[id];
        if (!m_check(id, image, s.latest))
            ++s.wrong;
        s.latest = image;
        s.pictures.insert(image.cacheKey() >> 32);
        ++s.frames;
    }

    Check m_check;
    QObject m_receiver;
    QMap<int, Stream> m_streams;
};
