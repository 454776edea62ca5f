/*
 * Gives the tests a log of SDK calls to read back, shortcuts to the shared state, and checks for
 * pictures and sound files. The log's path is handed over in an environment variable; each query
 * parses the file afresh, and argsOf and callNames are built on calls(). Lesson and settings are
 * written to objects shared by the whole process, so a value stays until something overwrites it
 * and tests have to set what they depend on.
 */
#include "talfixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

#include <kyoption.h>
#include <kyuserinfo.h>

#include "kytest.h"

namespace TalTest {

namespace {
QString logPath()
{
    return KyTest::tempDir() + QStringLiteral("/tal-calls.jsonl");
}
}

void useCallLog()
{
    qputenv("TAL_SIM_CALL_LOG", logPath().toLocal8Bit());
    clearCallLog();
}

void clearCallLog()
{
    QFile::remove(logPath());
}

// A line that is not a JSON object parses to an empty object: it is kept when no name is given and
// dropped when one is.
QList<QJsonObject> calls(const QString &call)
{
    QList<QJsonObject> out;
    const QList<QByteArray> lines = KyTest::readFile(logPath()).split('\n');
    for (const QByteArray &line : lines) {
        // A file ending in a newline leaves an empty last piece after the split.
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (call.isEmpty() || o.value(QStringLiteral("call")).toString() == call)
            out.append(o);
    }
    return out;
}

QList<QJsonArray> argsOf(const QString &call)
{
    QList<QJsonArray> out;
    for (const QJsonObject &o : calls(call))
        out.append(o.value(QStringLiteral("args")).toArray());
    return out;
}

QStringList callNames()
{
    QStringList out;
    for (const QJsonObject &o : calls())
        out << o.value(QStringLiteral("call")).toString();
    return out;
}

void setLesson(int role, int roomId, int roomType)
{
    KyUserInfo *user = KyUserInfo::instance();
    user->loginInfo.userRole = role;
    user->courseInfo.roomId = roomId;
    user->courseInfo.roomType = roomType;
}

void setVideoSetting(const QString &key, const QString &value)
{
    KyOption::videoSettings()->setOption(QStringLiteral("device"), key, value);
}

QString videoSetting(const QString &key)
{
    return KyOption::videoSettings()->getOption(QStringLiteral("device"), key).toString();
}

bool hasVideoSetting(const QString &key)
{
    return KyOption::videoSettings()->isExistKey(QStringLiteral("device"), key);
}

void setSetting(const QString &group, const QString &key, const QVariant &value)
{
    KyOption::settings()->setOption(group, key, value);
}

bool showsColour(const QImage &image, const QColor &expected, int tolerance)
{
    if (image.isNull())
        return false;
    // Centre, middle of the right edge, middle of the bottom edge and the bottom right corner. The
    // last valid pixel is at size - 1.
    const QPoint points[] = { { image.width() / 2, image.height() / 2 },
                              { image.width() - 1, image.height() / 2 },
                              { image.width() / 2, image.height() - 1 },
                              { image.width() - 1, image.height() - 1 } };
    for (const QPoint &p : points) {
        const QColor c = image.pixelColor(p);
        // The tolerance holds for each channel by itself: with 24, an expected red of 255 accepts
        // 231 and up.
        if (qAbs(c.red() - expected.red()) > tolerance || qAbs(c.green() - expected.green()) > tolerance
            || qAbs(c.blue() - expected.blue()) > tolerance) {
            qWarning() << "pixel" << p << c << "expected" << expected;
            return false;
        }
    }
    return true;
}

QString writeWav(const QString &name, double seconds)
{
    const quint32 byteRate = 1000;
    // Fractions of a byte are cut off; 1.5 seconds give 1500 bytes.
    const quint32 dataSize = quint32(seconds * byteRate);
    QByteArray header(44, '\0');
    char *h = header.data();
    memcpy(h, "RIFF", 4);
    // RIFF counts what follows its first 8 bytes: 44 - 8 = 36 of header plus the samples, so 1536
    // for 1.5 seconds.
    qToLittleEndian<quint32>(36 + dataSize, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);      // PCM
    qToLittleEndian<quint16>(1, h + 22);      // mono
    qToLittleEndian<quint32>(1000, h + 24);   // samples per second
    qToLittleEndian<quint32>(byteRate, h + 28);
    qToLittleEndian<quint16>(1, h + 32);
    qToLittleEndian<quint16>(8, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataSize, h + 40);
    const QString path = KyTest::tempDir() + QLatin1Char('/') + name;
    // 8-bit WAV samples are unsigned, so 0x80 is the middle level, which is silence.
    KyTest::writeFile(path, header + QByteArray(int(dataSize), char(0x80)));
    return path;
}

} // namespace TalTest
