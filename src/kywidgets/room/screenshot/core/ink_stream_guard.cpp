#include "ink_stream_guard.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <limits>

namespace {

// Walks the bytes ahead of the stream's position without consuming them.
class Ahead
{
public:
    explicit Ahead(QDataStream &in)
        : m_in(in)
        , m_device(in.device())
        , m_available(m_device ? m_device->bytesAvailable() : 0)
    {
    }

    bool hasDevice() const { return m_device != nullptr; }

    bool skip(qint64 n)
    {
        if (n < 0 || m_offset + n > m_available)
            return false;
        m_offset += n;
        return true;
    }

    bool readU8(quint8 &v)
    {
        QByteArray b;
        if (!take(1, b))
            return false;
        v = quint8(b.at(0));
        return true;
    }

    bool readU32(quint32 &v)
    {
        QByteArray b;
        if (!take(4, b))
            return false;
        v = m_in.byteOrder() == QDataStream::BigEndian ? qFromBigEndian<quint32>(b.constData())
                                                        : qFromLittleEndian<quint32>(b.constData());
        return true;
    }

    // Room for count elements of the given size.
    bool hasRoomFor(quint64 count, qint64 elementSize) const
    {
        return count <= quint64(std::numeric_limits<qint64>::max() / elementSize)
               && m_offset + qint64(count) * elementSize <= m_available;
    }

private:
    bool take(qint64 n, QByteArray &out)
    {
        if (m_offset + n > m_available)
            return false;
        const QByteArray seen = m_device->peek(m_offset + n);
        if (seen.size() < m_offset + n)
            return false;
        out = seen.mid(int(m_offset), int(n));
        m_offset += n;
        return true;
    }

    QDataStream &m_in;
    QIODevice *m_device;
    qint64 m_available;
    qint64 m_offset = 0;
};

const qint64 kColorSize = 1 + 5 * 2;
const qint64 kDoubleSize = 8;
const qint64 kPointSize = 2 * kDoubleSize;
const qint64 kTransformSize = 9 * kDoubleSize; // QTransform: 9 doubles

bool skipString(Ahead &a)
{
    quint32 bytes = 0;
    if (!a.readU32(bytes))
        return false;
    // Qt stops at an odd length without taking the text (and reads on).
    return bytes == 0xffffffff || (bytes & 0x1) || a.skip(bytes);
}

bool fail(QDataStream &in)
{
    in.setStatus(QDataStream::ReadCorruptData);
    return false;
}

bool walkBrush(Ahead &a, int version)
{
    quint8 style = 0;
    if (!a.readU8(style) || !a.skip(kColorSize))
        return false;
    if (style == Qt::TexturePattern)
        return false; // annotation pens are plain colours: a picture brush is refused
    const bool gradient = style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern
                          || style == Qt::ConicalGradientPattern;
    if (version >= QDataStream::Qt_4_0 && gradient) {
        quint32 type = 0;
        if (!a.readU32(type))
            return false;
        if (version >= QDataStream::Qt_4_3 && !a.skip(8))
            return false;
        if (version >= QDataStream::Qt_4_5 && !a.skip(4))
            return false;
        quint32 stops = 0;
        if (!a.readU32(stops) || !a.hasRoomFor(stops, kDoubleSize + kColorSize) || !a.skip(qint64(stops) * (kDoubleSize + kColorSize)))
            return false;
        const qint64 tail = type == 0 ? 2 * kPointSize : type == 1 ? 2 * kPointSize + kDoubleSize : kPointSize + kDoubleSize;
        if (!a.skip(tail))
            return false;
    }
    if (version >= QDataStream::Qt_4_3 && !a.skip(kTransformSize))
        return false;
    return true;
}

} // namespace

bool InkStreamGuard::canReadPen(QDataStream &in)
{
    if (in.status() != QDataStream::Ok)
        return false;
    Ahead a(in);
    if (!a.hasDevice())
        return true;
    const int version = in.version();
    if (version < 7)
        return true; // the old layout holds no counts
    const qint64 styleSize = version < QDataStream::Qt_4_3 ? 1 : 2 + 1;
    if (!a.skip(styleSize) || !a.skip(kDoubleSize) || !walkBrush(a, version) || !a.skip(kDoubleSize))
        return fail(in);
    quint32 dashes = 0;
    if (!a.readU32(dashes) || !a.hasRoomFor(dashes, kDoubleSize))
        return fail(in);
    return true;
}

bool InkStreamGuard::canReadPath(QDataStream &in)
{
    if (in.status() != QDataStream::Ok)
        return false;
    Ahead a(in);
    if (!a.hasDevice())
        return true;
    quint32 size = 0;
    // Each element is a type (int) and two doubles; the fill rule follows.
    if (!a.readU32(size) || qint32(size) < 0 || size > maxPathElements || !a.hasRoomFor(size, 4 + 2 * kDoubleSize))
        return fail(in);
    return true;
}

bool InkStreamGuard::canReadText(QDataStream &in)
{
    if (in.status() != QDataStream::Ok)
        return false;
    Ahead a(in);
    if (!a.hasDevice())
        return true;
    quint32 bytes = 0;
    if (!a.readU32(bytes))
        return fail(in);
    // Two bytes a character; 0xffffffff is the null text.
    if (bytes != 0xffffffff && bytes / 2 > maxTextCharacters)
        return fail(in);
    return true;
}

bool InkStreamGuard::canReadFont(QDataStream &in)
{
    if (in.status() != QDataStream::Ok)
        return false;
    Ahead a(in);
    // Only the family list (written from 5.13 on) carries a count.
    if (!a.hasDevice() || in.version() < QDataStream::Qt_5_13)
        return true;
    // family, style name, point size, pixel size, style hint, strategy, 0, weight,
    // bits, stretch, extended bits, letter and word spacing, hinting, capital.
    if (!skipString(a) || !skipString(a) || !a.skip(8 + 4 + 1 + 2 + 1 + 1 + 1 + 2 + 1 + 4 + 4 + 1 + 1))
        return fail(in);
    quint32 families = 0;
    if (!a.readU32(families) || !a.hasRoomFor(families, 4))
        return fail(in);
    return true;
}
