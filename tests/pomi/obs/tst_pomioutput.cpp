/*
 * Tests recording and streaming through PomiOutput, the recorder program it feeds, and the process
 * pipe functions beneath. The recorder leaves a JSON record of its arguments, packets and error,
 * and the tests read that file to learn what came through the pipe. Helpers build the binary
 * packet header and repeatable audio bytes, which also lets one test feed the recorder broken
 * input directly. The composition core is started once, before the other tests, and stays shared
 * by them.
 */
#include "obstestsupport.h"

#include <pmobsinit.h>
#include <pmprocesspipe.h>
#include <pomioutput.h>

#include <showmodulesimulation.h>

#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <memory>

using namespace showmodule;

namespace {
// Builds the 32-byte header in front of each packet: six 32-bit fields, then a 64-bit timestamp,
// all little-endian. The name of n bytes follows, then c planes of p bytes each. With n = 3, p = 4
// and c = 2 a whole packet takes 32 + 3 + 2 * 4 = 43 bytes.
QByteArray header(quint32 n, quint32 p, quint32 frames, quint32 format, quint32 c, quint32 rate, quint64 ts)
{
    QByteArray out(32, '\0');
    uchar *d = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian(n, d);
    qToLittleEndian(p, d + 4);
    qToLittleEndian(frames, d + 8);
    qToLittleEndian(format, d + 12);
    qToLittleEndian(c, d + 16);
    qToLittleEndian(rate, d + 20);
    // The argument type sets the width written: ts is a quint64 and fills bytes 24 to 31, so a
    // narrower type would leave zeros at the end.
    qToLittleEndian(ts, d + 24);
    return out;
}

// The stop marker looks like a packet header, but ten bytes of text follow it, where a packet with
// these fields would carry 4 + 2 * 4 = 12.
const QByteArray kMarker = header(4, 4, 100, 0, 2, 100, 100000000) + "hellohello";

// Byte i is (i * 13 + seed) modulo 256, so seed 1 gives 1, 14, 27 and so on. Buffers with
// different seeds differ, which lets the checksums reveal swapped planes.
QByteArray pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + seed) & 0xff);
    return data;
}

// Text that is not valid JSON yields an empty object, whose missing values read as 0, false or an
// empty string. An empty "error" therefore proves nothing alone; check a value such as
// "stopMarker" as well.
QJsonObject readRecord(const QString &path)
{
    return QJsonDocument::fromJson(KyTest::readFile(path)).object();
}

QString recorder()
{
    return KyTest::macosDir() + QStringLiteral("/PoMi_Recorder");
}

// Only the address matters. Tests that pass it as the window get the recorder program, while
// encoderSettings() passes nullptr and gets the output with its own encoders.
int someWindow = 0;
} // namespace

// The file and stream outputs' settings, the recorder pipe to the real recorder
// program, and the pipe functions.
class TestPomiOutput : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs the slots in declaration order, with initTestCase() first; if that one fails,
    // the others are not run.
    void initTestCase();
    void encoderSettings_data();
    void encoderSettings();
    void recorderReceivesPackets();
    void stopMarkerWithoutPackets();
    void recorderGoneDoesNotEndTheClient();
    void streamingWithoutServer();
    void pipeFunctions();
    void recorderChecksItsInput_data();
    void recorderChecksItsInput();
};

// The plug-ins must be in place before the core starts, because start-up loads them from the
// application folder. The flag is checked since initOBSModules() also returns after a failed
// start.
void TestPomiOutput::initTestCase()
{
    QVERIFY(ObsTest::stagePlugins());
    PmOBSInit::initOBSModules();
    QVERIFY(PmOBSInit::bOBSInitialized);
    QVERIFY(QFile::exists(recorder()));
}

void TestPomiOutput::encoderSettings_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("crf");
    QTest::addColumn<int>("bitrate");
    QTest::addRow("0") << 0 << 35 << 1000;
    QTest::addRow("1") << 1 << 32 << 1200;
    QTest::addRow("2") << 2 << 28 << 1500;
    // Here -1 means that the key is absent: encoderSettings() reads both values with toInt(-1).
    QTest::addRow("3 sets neither") << 3 << -1 << -1;
}

void TestPomiOutput::encoderSettings()
{
    QFETCH(int, quality);
    QFETCH(int, crf);
    QFETCH(int, bitrate);
    auto output = std::make_unique<PomiOutput>();
    const QString path = KyTest::tempDir() + QStringLiteral("/q%1.flv").arg(quality);
    QVERIFY(output->StartRecording(path, quality, nullptr, QSize()));
    const QJsonObject video = ObsTest::object(sim::encoderSettings("simple_h264_recording"));
    QCOMPARE(video.value(QStringLiteral("crf")).toInt(-1), crf);
    QCOMPARE(video.value(QStringLiteral("bitrate")).toInt(-1), bitrate);
    // From here on the expected values are the same for every quality, including 3, which sets
    // neither crf nor bitrate.
    QCOMPARE(video.value(QStringLiteral("rate_control")).toString(), QStringLiteral("CRF"));
    QCOMPARE(video.value(QStringLiteral("keyint_sec")).toInt(), 4);
    QCOMPARE(video.value(QStringLiteral("vfr")).toBool(), true);
    QCOMPARE(video.value(QStringLiteral("preset")).toString(), QStringLiteral("veryfast"));
    QCOMPARE(video.value(QStringLiteral("profile")).toString(), QStringLiteral("high"));
    const QJsonObject audio = ObsTest::object(sim::encoderSettings("simple_aac_recording"));
    QCOMPARE(audio.value(QStringLiteral("cbr")).toBool(), true);
    QCOMPARE(audio.value(QStringLiteral("bitrate")).toInt(), 160);
    // The output may become active or inactive some time after the call, so both states are
    // polled. Waiting for the end also keeps the object from being destroyed while it still
    // records.
    QTRY_VERIFY(output->RecordingActive());
    output->StopRecording();
    QTRY_VERIFY(!output->RecordingActive());
}

void TestPomiOutput::recorderReceivesPackets()
{
    // The path reaches the program unchanged, whatever the shell would make of it.
    const QString folder = KyTest::tempDir() + QStringLiteral("/it's a \"folder\" $(touch injected); `id`");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/rec * [1].json");
    auto output = std::make_unique<PomiOutput>();
    QVERIFY(output->StartRecording(path, 1, &someWindow, QSize(1280, 720)));

    // 441 frames of two channels with two bytes per sample make 1764 bytes.
    const QByteArray pcm = pattern(1764, 1);
    // This call passes the audio as a byte array with its parameters and leaves the structure
    // empty; the later "mic" call does the reverse.
    output->setAudioData(QStringLiteral("pcm_source_7"), pcm, 44100, 2, 441, 123456789, obs_source_audio{});
    // Record form: two planes of 100 float samples.
    const QByteArray left = pattern(400, 2), right = pattern(400, 3);
    // The structure holds bare pointers into left and right, so both arrays must outlive the
    // setAudioData() call.
    obs_source_audio audio{};
    audio.data[0] = reinterpret_cast<const uint8_t *>(left.constData());
    audio.data[1] = reinterpret_cast<const uint8_t *>(right.constData());
    audio.frames = 100;
    audio.speakers = SPEAKERS_STEREO;
    audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
    audio.samples_per_sec = 48000;
    audio.timestamp = 42;
    output->setAudioData(QStringLiteral("mic"), QByteArray(), 0, 0, 0, 0, audio);
    output->StopRecording(); // marker, then the pipe closes and the program ends

    // Read without polling, which relies on StopRecording() returning only after the program has
    // written its record.
    const QJsonObject record = readRecord(path);
    QCOMPARE(record.value(QStringLiteral("error")).toString(), QString());
    QVERIFY(record.value(QStringLiteral("stopMarker")).toBool());
    // The path must arrive as one argument, with its spaces, quotes and star neither split nor
    // expanded.
    QCOMPARE(record.value(QStringLiteral("args")).toArray(),
             (QJsonArray{QStringLiteral("[PmClient]"), QStringLiteral("1280"), QStringLiteral("720"), path,
                         QStringLiteral("1")}));
    const QJsonArray packets = record.value(QStringLiteral("packets")).toArray();
    QCOMPARE(packets.size(), 2);

    const QJsonObject p = packets.at(0).toObject();
    QCOMPARE(p.value(QStringLiteral("name")).toString(), QStringLiteral("pcm_source_7"));
    QCOMPARE(p.value(QStringLiteral("nameLength")).toInt(), 12);
    // Half of the 1764 bytes for each of the two planes, which is also 441 samples of two bytes.
    QCOMPARE(p.value(QStringLiteral("planeSize")).toInt(), 882);
    QCOMPARE(p.value(QStringLiteral("frames")).toInt(), 441);
    QCOMPARE(p.value(QStringLiteral("format")).toInt(), 2);
    QCOMPARE(p.value(QStringLiteral("planes")).toInt(), 2);
    QCOMPARE(p.value(QStringLiteral("sampleRate")).toInt(), 44100);
    // Kept as text because a JSON number read as a double is exact only up to 2^53.
    QCOMPARE(p.value(QStringLiteral("timestamp")).toString(), QStringLiteral("123456789"));
    const QJsonArray planes = p.value(QStringLiteral("planeData")).toArray();
    QCOMPARE(quint32(planes.at(0).toObject().value(QStringLiteral("checksum")).toDouble()),
             ObsTest::checksum(pcm.left(882)));
    QCOMPARE(quint32(planes.at(1).toObject().value(QStringLiteral("checksum")).toDouble()),
             ObsTest::checksum(pcm.mid(882)));

    const QJsonObject r = packets.at(1).toObject();
    QCOMPARE(r.value(QStringLiteral("planeSize")).toInt(), 400); // 100 samples of 4 bytes
    QCOMPARE(r.value(QStringLiteral("format")).toInt(), 8);
    QCOMPARE(r.value(QStringLiteral("planes")).toInt(), 2);
    QCOMPARE(r.value(QStringLiteral("sampleRate")).toInt(), 48000);
    QCOMPARE(r.value(QStringLiteral("timestamp")).toString(), QStringLiteral("42"));
    const QJsonArray rPlanes = r.value(QStringLiteral("planeData")).toArray();
    QCOMPARE(quint32(rPlanes.at(0).toObject().value(QStringLiteral("checksum")).toDouble()),
             ObsTest::checksum(left));
    QCOMPARE(quint32(rPlanes.at(1).toObject().value(QStringLiteral("checksum")).toDouble()),
             ObsTest::checksum(right));

    // Had a shell expanded the folder name, its touch command would have left this file in the
    // working directory of that shell.
    QVERIFY(!QFile::exists(QStringLiteral("injected")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/injected")));
    QVERIFY(!QFile::exists(KyTest::tempDir() + QStringLiteral("/injected")));

    // After the stop nothing more is written.
    output->setAudioData(QStringLiteral("pcm_source_7"), pcm, 44100, 2, 441, 1, obs_source_audio{});
}

// With no audio sent, the record must still show the marker, which tells a proper stop from a pipe
// that merely closed.
void TestPomiOutput::stopMarkerWithoutPackets()
{
    const QString path = KyTest::tempDir() + QStringLiteral("/empty.json");
    auto output = std::make_unique<PomiOutput>();
    QVERIFY(output->StartRecording(path, 0, &someWindow, QSize(640, 360)));
    output->StopRecording();
    const QJsonObject record = readRecord(path);
    QVERIFY(record.value(QStringLiteral("stopMarker")).toBool());
    QCOMPARE(record.value(QStringLiteral("packetCount")).toInt(), 0);
    QCOMPARE(record.value(QStringLiteral("error")).toString(), QString());
}

// Writing to a pipe without a reader raises SIGPIPE, which by default ends the process, so merely
// getting past the loop is part of the result.
void TestPomiOutput::recorderGoneDoesNotEndTheClient()
{
    // A size the program refuses: it ends at once and the pipe has no reader.
    ObsTest::LogCapture log;
    auto output = std::make_unique<PomiOutput>();
    QVERIFY(output->StartRecording(KyTest::tempDir() + QStringLiteral("/gone.json"), 0, &someWindow,
                                   QSize(-1, -1)));
    // Gives the program time to exit, so that the writes meet a closed pipe.
    QTest::qWait(300);
    // One mebibyte is more than a pipe normally buffers, so the write cannot succeed unnoticed.
    // The further rounds check that calls after a failure return too.
    const QByteArray pcm = pattern(1 << 20, 1);
    for (int i = 0; i < 3; ++i)
        output->setAudioData(QStringLiteral("pcm_source_1"), pcm, 44100, 2, 441, quint64(i), obs_source_audio{});
    // The failure is observed through the log, so rewording either message in the library breaks
    // this test.
    QVERIFY(log.contains(QStringLiteral("pm_process_pipe_write for")));
    QVERIFY(log.contains(QStringLiteral("stop record11111")));
    QVERIFY(!QFile::exists(KyTest::tempDir() + QStringLiteral("/gone.json")));
}

void TestPomiOutput::streamingWithoutServer()
{
    auto output = std::make_unique<PomiOutput>();
    QVERIFY(output->StartStreaming());
    // A fixed wait instead of polling: the output could be inactive right after the call as well,
    // and polling would then pass at once.
    QTest::qWait(200);
    QVERIFY(!output->StreamingActive());
}

void TestPomiOutput::pipeFunctions()
{
    QVERIFY(!pm_process_pipe_create(nullptr, "r"));
    QVERIFY(!pm_process_pipe_create("true", nullptr));

    pm_process_pipe *reader = pm_process_pipe_create("printf hello; exit 3", "r");
    QVERIFY(reader);
    const uint8_t data[] = {1, 2, 3};
    // A pipe opened for reading refuses writes by returning 0, and the writer below refuses reads
    // in the same way.
    QCOMPARE(pm_process_pipe_write(reader, data, sizeof data), size_t(0));
    uint8_t buffer[16] = {};
    // The output ends after five bytes, so the read returns fewer than the 16 asked for.
    QCOMPARE(pm_process_pipe_read(reader, buffer, sizeof buffer), size_t(5));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 5), QByteArray("hello"));
    // Destroying the pipe returns the exit code of the command.
    QCOMPARE(pm_process_pipe_destroy(reader), 3);

    const QString out = KyTest::tempDir() + QStringLiteral("/cat.out");
    // The single quotes protect the path from the shell as long as the temporary folder has no
    // single quote in its name.
    pm_process_pipe *writer =
        pm_process_pipe_create(QByteArray("cat > '" + out.toUtf8() + "'").constData(), "w");
    QVERIFY(writer);
    QCOMPARE(pm_process_pipe_read(writer, buffer, sizeof buffer), size_t(0));
    QCOMPARE(pm_process_pipe_write(writer, data, sizeof data), sizeof data);
    // This must precede reading the file: closing the pipe gives cat its end of input, and the
    // exit code is known only once cat has ended.
    QCOMPARE(pm_process_pipe_destroy(writer), 0);
    QCOMPARE(KyTest::readFile(out), QByteArray("\x01\x02\x03", 3));

    // The shell kills itself and so has no exit code; the result is 0, the same as for success.
    QCOMPARE(pm_process_pipe_destroy(pm_process_pipe_create("kill -9 $$", "r")), 0);
    QCOMPARE(pm_process_pipe_destroy(nullptr), 0);
    QCOMPARE(pm_process_pipe_write(nullptr, data, sizeof data), size_t(0));
}

void TestPomiOutput::recorderChecksItsInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // Two frames of two bytes give planes of 4 bytes, so this packet is valid and the rows below
    // can damage one thing at a time.
    const QByteArray packet = header(3, 4, 2, 2, 2, 100, 5) + "abc" + "1111" + "2222";
    QTest::addRow("packet and marker") << packet + kMarker << 0 << QString();
    // Format 77 in place of the 0 in kMarker: the field plays no part in recognising the marker.
    QTest::addRow("marker with any format") << header(4, 4, 100, 77, 2, 100, 100000000) + "hellohello" << 0
                                            << QString();
    QTest::addRow("no marker") << packet << 1 << QStringLiteral("input ended without the stop marker");
    QTest::addRow("truncated planes") << packet.left(packet.size() - 2) << 1 << QStringLiteral("truncated planes");
    QTest::addRow("truncated header") << QByteArray(20, '\0') << 1 << QStringLiteral("truncated header");
    QTest::addRow("too many planes") << header(3, 4, 2, 2, 9, 100, 5) + "abc" << 1 << QStringLiteral("bad header");
    // No plane data follows, so "bad header" instead of "truncated planes" shows that the size is
    // refused before any plane is read.
    QTest::addRow("huge plane") << header(3, 0x7fffffff, 2, 2, 2, 100, 5) << 1 << QStringLiteral("bad header");
    QTest::addRow("broken marker") << header(4, 4, 100, 0, 2, 100, 100000000) + "hellohellx" << 1
                                   << QStringLiteral("broken stop marker");
    QTest::addRow("data after marker") << kMarker + "x" << 1 << QStringLiteral("data after the stop marker");
}

void TestPomiOutput::recorderChecksItsInput()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const QString path = KyTest::tempDir() + QStringLiteral("/check.json");
    // All rows share this path, so a record left by the previous row could otherwise be taken for
    // the new one.
    QFile::remove(path);
    // The program is started directly, since PomiOutput offers no way here to send malformed
    // bytes.
    QProcess process;
    process.start(recorder(), {QStringLiteral("[PmClient]"), QStringLiteral("10"), QStringLiteral("20"), path,
                               QStringLiteral("2")});
    QVERIFY(process.waitForStarted());
    process.write(input);
    // The channel closes once the queued bytes are written; the program needs that end of input to
    // notice a missing marker or truncated data.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), exitCode);
    const QJsonObject record = readRecord(path);
    QCOMPARE(record.value(QStringLiteral("error")).toString(), error);
    // Checked on the failing rows too: a record with the arguments is written even when the input
    // is refused.
    QCOMPARE(record.value(QStringLiteral("width")).toInt(), 10);
    QCOMPARE(record.value(QStringLiteral("quality")).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestPomiOutput)
#include "tst_pomioutput.moc"
