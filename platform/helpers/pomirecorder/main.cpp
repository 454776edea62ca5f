// PoMi_Recorder "[PmClient]" <width> <height> <recording path> <quality>
//
// Standard input: packets of a 32-byte little-endian header (name length, plane
// size, frame count, audio format, plane count, sample rate as 32-bit values, then a
// 64-bit timestamp), the source name and the planes, ended by the stop marker (a
// header 4, 4, 100, any format, 2, 100, 100000000 followed by "hellohello").
//
// Writes to the recording path a JSON record of the command line, every packet
// (fields, checksum and first bytes of each plane), whether the stop marker came
// and the first error. Exit code 0 for a complete stream, 1 for a broken one, 2 for
// a bad command line, 3 when the record cannot be written.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtEndian>

#include <cstdio>
#include <unistd.h>

namespace {
constexpr quint32 kMaxNameLength = 1024;
constexpr quint32 kMaxPlanes = 8;
constexpr quint32 kMaxPlaneSize = 4u << 20;
constexpr int kMaxRecordedPackets = 10000;

// Reads exactly size bytes; false at the end of the input before that.
bool readExactly(char *out, size_t size, size_t *got)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(STDIN_FILENO, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (got)
        *got = done;
    return done == size;
}

quint32 checksum(const QByteArray &data)
{
    quint32 sum = 2166136261u;
    for (char c : data)
        sum = (sum ^ quint8(c)) * 16777619u;
    return sum;
}

bool parseNumber(const char *text, int *out)
{
    bool ok = false;
    const int value = QByteArray(text).toInt(&ok);
    if (ok)
        *out = value;
    return ok;
}
} // namespace

int main(int argc, char *argv[])
{
    int width = 0, height = 0, quality = 0;
    if (argc != 6 || QByteArray(argv[1]) != "[PmClient]" || !parseNumber(argv[2], &width)
        || !parseNumber(argv[3], &height) || !parseNumber(argv[5], &quality) || width < 0 || height < 0
        || argv[4][0] == '\0') {
        fprintf(stderr, "usage: PoMi_Recorder [PmClient] <width> <height> <path> <quality>\n");
        return 2;
    }
    const QString path = QString::fromUtf8(argv[4]);

    QJsonObject record;
    QJsonArray args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    record.insert(QStringLiteral("args"), args);
    record.insert(QStringLiteral("width"), width);
    record.insert(QStringLiteral("height"), height);
    record.insert(QStringLiteral("path"), path);
    record.insert(QStringLiteral("quality"), quality);

    QJsonArray packets;
    QString error;
    bool marker = false;
    qint64 packetCount = 0;
    for (;;) {
        char header[32];
        size_t got = 0;
        if (!readExactly(header, sizeof header, &got)) {
            if (got != 0)
                error = QStringLiteral("truncated header");
            else
                error = QStringLiteral("input ended without the stop marker");
            break;
        }
        const uchar *h = reinterpret_cast<const uchar *>(header);
        const quint32 nameLength = qFromLittleEndian<quint32>(h);
        const quint32 planeSize = qFromLittleEndian<quint32>(h + 4);
        const quint32 frames = qFromLittleEndian<quint32>(h + 8);
        const quint32 format = qFromLittleEndian<quint32>(h + 12);
        const quint32 planes = qFromLittleEndian<quint32>(h + 16);
        const quint32 sampleRate = qFromLittleEndian<quint32>(h + 20);
        const quint64 timestamp = qFromLittleEndian<quint64>(h + 24);

        if (nameLength == 4 && planeSize == 4 && frames == 100 && planes == 2 && sampleRate == 100
            && timestamp == 100000000ull) {
            char tail[10];
            if (!readExactly(tail, sizeof tail, nullptr) || QByteArray(tail, 10) != "hellohello") {
                error = QStringLiteral("broken stop marker");
                break;
            }
            char extra;
            if (readExactly(&extra, 1, nullptr))
                error = QStringLiteral("data after the stop marker");
            else
                marker = true;
            break;
        }
        if (nameLength == 0 || nameLength > kMaxNameLength || planes == 0 || planes > kMaxPlanes
            || planeSize > kMaxPlaneSize) {
            error = QStringLiteral("bad header");
            break;
        }
        QByteArray name(int(nameLength), '\0');
        if (!readExactly(name.data(), nameLength, nullptr)) {
            error = QStringLiteral("truncated name");
            break;
        }
        QJsonArray planeInfo;
        bool complete = true;
        for (quint32 i = 0; i < planes; ++i) {
            QByteArray plane(int(planeSize), '\0');
            if (!readExactly(plane.data(), planeSize, nullptr)) {
                complete = false;
                break;
            }
            QJsonObject p;
            p.insert(QStringLiteral("checksum"), qint64(checksum(plane)));
            p.insert(QStringLiteral("head"), QString::fromLatin1(plane.left(8).toHex()));
            planeInfo.append(p);
        }
        if (!complete) {
            error = QStringLiteral("truncated planes");
            break;
        }
        ++packetCount;
        if (packets.size() < kMaxRecordedPackets) {
            QJsonObject packet;
            packet.insert(QStringLiteral("name"), QString::fromUtf8(name));
            packet.insert(QStringLiteral("nameLength"), qint64(nameLength));
            packet.insert(QStringLiteral("planeSize"), qint64(planeSize));
            packet.insert(QStringLiteral("frames"), qint64(frames));
            packet.insert(QStringLiteral("format"), qint64(format));
            packet.insert(QStringLiteral("planes"), qint64(planes));
            packet.insert(QStringLiteral("sampleRate"), qint64(sampleRate));
            packet.insert(QStringLiteral("timestamp"), QString::number(timestamp));
            packet.insert(QStringLiteral("planeData"), planeInfo);
            packets.append(packet);
        }
    }
    record.insert(QStringLiteral("packets"), packets);
    record.insert(QStringLiteral("packetCount"), packetCount);
    record.insert(QStringLiteral("stopMarker"), marker);
    record.insert(QStringLiteral("error"), error);

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fprintf(stderr, "PoMi_Recorder: cannot write the record\n");
        return 3;
    }
    out.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
    out.close();
    return error.isEmpty() ? 0 : 1;
}
