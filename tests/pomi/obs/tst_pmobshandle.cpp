/*
 * Drives PmOBSHandle through its public calls and checks what arrives in the simulated core. The
 * core is started once for the whole program, while a test function builds its own handle, which
 * goes when the function returns. Results are read back through sim:: as JSON, looked up by source
 * name or output channel, and compared with numbers worked out in the test. Effects that come from
 * other threads or from timers are waited for with the QTRY macros; a plain QCOMPARE straight
 * after a call means that the effect must be there when the call returns.
 */
#include "obstestsupport.h"

#include <pmobshandle.h>
#include <pmobsinit.h>
#include <pmobssignal.h>

#include <showmodulesimulation.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <memory>
#include <set>
#include <thread>

using namespace showmodule;

// Lets outputSize_data() put the struct into a data column and outputSize() fetch it again.
Q_DECLARE_METATYPE(PmVideoInfo)

namespace {
QString sceneName(PmOBSHandle &handle)
{
    return QString::fromUtf8(obs_source_get_name(obs_scene_get_source(handle.currentScene())));
}

// For an unknown name the description is an empty string, which parses to an empty object. Its
// values then read as 0, an empty string or false, so a count of 0 alone does not prove that the
// source exists.
QJsonObject source(const QString &name)
{
    return ObsTest::object(sim::describeSource(name.toStdString()));
}

QJsonArray items(PmOBSHandle &handle)
{
    return ObsTest::array(sim::describeScene(sceneName(handle).toStdString()));
}

// Without a packet last() gives an undefined value and so an empty object; a checksum read from it
// is 0.
QJsonObject lastPacket(const QString &name)
{
    return source(name).value(QStringLiteral("packets")).toArray().last().toObject();
}

// Byte i is i * 31 + seed, cut to 8 bits: seed 1 gives 1, 32, 63 and so on. The run repeats after
// 256 bytes. Different seeds give different data, so a checksum shows which packet arrived.
QByteArray pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed) & 0xff);
    return data;
}

// A 16-bit stereo WAV file of the given length.
QByteArray wavFile(int sampleRate, int channels, int ms)
{
    // Two bytes per sample: 44100 Hz, 2 channels and 1000 ms give 176400 bytes. The product is
    // formed in int before the division, so at this rate lengths above about 12 seconds would
    // overflow.
    const QByteArray pcm = pattern(sampleRate * channels * 2 * ms / 1000, 5);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // RIFF numbers are little-endian, while QDataStream writes big-endian by default. The tags go
    // through writeRawData, because the stream operator would put a length in front of them.
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // The size leaves out the first 8 bytes of the file: the header has 44 bytes, so 36 of them
    // count besides the samples.
    s << quint32(36 + pcm.size());
    s.writeRawData("WAVEfmt ", 8);
    // The fmt chunk: its length of 16, format 1 for PCM, channels, sample rate, bytes per second,
    // bytes per frame and bits per sample. For 44100 Hz stereo the last four are 44100, 176400, 4
    // and 16.
    s << quint32(16) << quint16(1) << quint16(channels) << quint32(sampleRate)
      << quint32(sampleRate * channels * 2) << quint16(channels * 2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(pcm.size());
    s.writeRawData(pcm.constData(), pcm.size());
    return out;
}

// The handle is held by pointer so that a test can also destroy it halfway, as
// coreLogReachesTheQtLog() does.
std::unique_ptr<PmOBSHandle> makeHandle(int width = 1280, int height = 720, int fps = 30)
{
    return std::make_unique<PmOBSHandle>(QColor(Qt::white), PmVideoInfo{fps, width, height},
                                         PmOBSHandle::OBSModeRecord);
}
} // namespace

// Qt Test runs the private slots in the order of declaration: initTestCase() once at the start,
// cleanup() after each test function and after each row of a data table. If initTestCase() fails,
// none of the tests run.
class TestPmObsHandle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void outputSize_data();
    void outputSize();
    void backgroundColour_data();
    void backgroundColour();
    void defaultTransition();
    void pcmChannels();
    void pcmPackets();
    void cameraItems();
    void fitToScreen();
    void audioDevices();
    void cameraFrames_data();
    void cameraFrames();
    void mediaFile();
    void coreLogReachesTheQtLog();
    void localRecording();
    void stopLocalRecordWhileIdle();
    void failedStartIsTriedAgainUntilStopped();
    void serverRecording();
    void streamWithoutServerStartsNothing();
};

void TestPmObsHandle::initTestCase()
{
    // The modules are copied beside the program before the core is initialised, so that they are
    // there when it starts.
    QVERIFY(ObsTest::stagePlugins());
    PmOBSInit::initOBSModules();
    QVERIFY(PmOBSInit::bOBSInitialized);
}

// Runs after the test function has returned and its local handle is destroyed. A source reference
// that a test forgets to release therefore shows up here, as a failure of that test. The check is
// repeated for a while, since sources may go a little later than the handle.
void TestPmObsHandle::cleanup()
{
    // Every source of a destroyed composition is gone.
    QTRY_COMPARE(int(sim::sourceNames().size()), 0);
}

void TestPmObsHandle::outputSize_data()
{
    QTest::addColumn<PmVideoInfo>("video");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");
    QTest::addRow("848 becomes 720p") << PmVideoInfo{15, 848, 480} << 1280 << 720 << 15;
    QTest::addRow("640x360 stays") << PmVideoInfo{30, 640, 360} << 640 << 360 << 30;
}

void TestPmObsHandle::outputSize()
{
    QFETCH(PmVideoInfo, video);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fps);
    PmOBSHandle handle(QColor(Qt::white), video, PmOBSHandle::OBSModeLive);
    QCOMPARE(handle.videoInfo().width, width);
    QCOMPARE(handle.videoInfo().height, height);
    QCOMPARE(handle.videoInfo().fps, fps);
    // videoInfo() is what the handle reports and obs_get_video_info() what the core was set to;
    // both have to agree. For 848x480 at 15 frames both give 1280, 720 and 15.
    obs_video_info ovi{};
    QVERIFY(obs_get_video_info(&ovi));
    QCOMPARE(int(ovi.output_width), width);
    QCOMPARE(int(ovi.output_height), height);
    QCOMPARE(int(ovi.fps_num), fps);
    // The scene is on output channel 0.
    QVERIFY(sceneName(handle).startsWith(QLatin1String("scene_")));
    QCOMPARE(QString::fromStdString(sim::channelSource(0)), sceneName(handle));
}

void TestPmObsHandle::backgroundColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<quint32>("value");
    QTest::addRow("opaque red") << QColor(255, 0, 0, 255) << quint32(0xFF0000FF);
    // Four different bytes show where each part goes: red 0x11 is lowest, then green 0x22 and blue
    // 0x33, with alpha 0x44 on top. Opaque red alone would not notice green and blue being
    // swapped.
    QTest::addRow("mixed") << QColor(0x11, 0x22, 0x33, 0x44) << quint32(0x44332211);
}

void TestPmObsHandle::backgroundColour()
{
    QFETCH(QColor, colour);
    QFETCH(quint32, value);
    PmOBSHandle handle(colour, PmVideoInfo{30, 1280, 720}, PmOBSHandle::OBSModeRecord);
    obs_video_info ovi{};
    QVERIFY(obs_get_video_info(&ovi));
    QCOMPARE(ovi.background_color, value);
}

void TestPmObsHandle::defaultTransition()
{
    auto handle = makeHandle();
    handle->createDefaultScene();
    // Of the listed transitions the fade goes on channel 0; the configurable one is skipped.
    QCOMPARE(QString::fromStdString(sim::channelSource(0)), QStringLiteral("Fade"));
    // addScene() hands the caller a reference of its own. It is given back at once, or the scene
    // would outlive the handle and fail cleanup(). The scene itself stays, as the next check still
    // reads its name.
    obs_scene_release(handle->addScene());
    QCOMPARE(QString::fromStdString(sim::channelSource(0)), sceneName(*handle));
}

void TestPmObsHandle::pcmChannels()
{
    auto handle = makeHandle();
    QCOMPARE(handle->getSpaceChannel(), 11);
    // Channels 11 to 13 taken by others: the next PCM source goes on 14.
    for (uint32_t channel = 11; channel <= 13; ++channel) {
        // The output channel takes its own reference, so the one from obs_source_create() is
        // released right after. From then on the channel alone keeps the source alive.
        obs_source_t *other = obs_source_create("pcm_source", "other", nullptr, nullptr);
        obs_set_output_source(channel, other);
        obs_source_release(other);
    }
    const QString first = handle->addAudioSource();
    QCOMPARE(QString::fromStdString(sim::channelSource(14)), first);

    // Fill every PCM channel: all names differ, and then no source is put on channel 0.
    std::set<QString> names{first};
    // getSpaceChannel() gives the lowest free PCM channel, or 0 when none is left. Each source
    // added takes one channel, so the loop ends once channel 63 is filled.
    while (handle->getSpaceChannel() != 0)
        names.insert(handle->addAudioSource());
    // Channels 14 to 63 make 50 sources. A name given twice would be stored once in the set and
    // make the count smaller.
    QCOMPARE(int(names.size()), 63 - 14 + 1);
    const QString sceneBefore = QString::fromStdString(sim::channelSource(0));
    // 0 stands for "no free channel" but is also the channel of the scene. A source put there
    // without a check would push the scene off the output. The call still returns a name, yet no
    // source of that name exists.
    const QString extra = handle->addAudioSource();
    QVERIFY(!extra.isEmpty());
    QCOMPARE(QString::fromStdString(sim::channelSource(0)), sceneBefore);
    QVERIFY(sim::describeSource(extra.toStdString()).empty());

    handle->destroyAudioSource(first);
    QVERIFY(sim::channelSource(14).empty());
    QVERIFY(sim::describeSource(first.toStdString()).empty());
    // These sources were put here by the test, not by the handle, and the channels hold the last
    // references. Left in place they would still be listed when cleanup() expects none.
    for (uint32_t channel = 11; channel <= 13; ++channel)
        obs_set_output_source(channel, nullptr);
}

void TestPmObsHandle::pcmPackets()
{
    auto handle = makeHandle();
    handle->addRecordAudioSource();
    const QString local = handle->localPcmName();
    const QString remote = handle->remotePcmName();
    QVERIFY(!local.isEmpty() && !remote.isEmpty());
    QVERIFY(local != remote);

    // 10 ms of 44.1 kHz stereo per packet.
    const QByteArray first = pattern(1764, 1);
    // Started before the handle gets its first packet, so this clock is never behind the time the
    // handle counts from that packet. That makes elapsedMs, read after the second call, an upper
    // limit for the timestamp.
    QElapsedTimer clock;
    clock.start();
    // The first argument picks the local or the remote source. With 0 as the fifth argument the
    // packet is built from the bytes, rate and channels; with 1, further down, the
    // obs_source_audio record is used instead.
    handle->setAudioData(true, first, 44100, 2, 0, obs_source_audio{});
    QJsonObject p = lastPacket(local);
    QCOMPARE(p.value(QStringLiteral("timestamp")).toDouble(), 0.0);
    // 1764 bytes / (2 channels * 2 bytes) = 441 frames.
    QCOMPARE(p.value(QStringLiteral("frames")).toInt(), 441);
    QCOMPARE(p.value(QStringLiteral("speakers")).toInt(), 2);
    QCOMPARE(p.value(QStringLiteral("format")).toInt(), 2);
    QCOMPARE(p.value(QStringLiteral("rate")).toInt(), 44100);
    // Read as a double, which holds every 32-bit value exactly; toInt() would fall back to 0 for a
    // checksum beyond the int range.
    QCOMPARE(quint32(p.value(QStringLiteral("checksum")).toDouble()), ObsTest::checksum(first));

    // Later packets: elapsed time cut down to 10 ms steps.
    QThread::msleep(25);
    const QByteArray second = pattern(1764, 2);
    handle->setAudioData(true, second, 44100, 2, 0, obs_source_audio{});
    const qint64 elapsedMs = clock.elapsed();
    p = lastPacket(local);
    const double ts = p.value(QStringLiteral("timestamp")).toDouble();
    // Timestamps are in nanoseconds. A packet 27 ms after the first gets 20000000, and one after
    // 34 ms gets 30000000. The sleep of 25 ms makes 20000000 the least possible value; a slow
    // machine may reach a later step.
    QCOMPARE(std::fmod(ts, 10000000.0), 0.0);
    QVERIFY(ts >= 20000000.0);
    QVERIFY(ts <= double(elapsedMs) * 1000000.0);
    QCOMPARE(quint32(p.value(QStringLiteral("checksum")).toDouble()), ObsTest::checksum(second));

    // A larger packet than the first grows the plane; a smaller one leaves no stale bytes.
    const QByteArray larger = pattern(8000, 3);
    // Of the 8000 bytes only the first 1764 count, because a packet stays at 10 ms whatever the
    // caller passes.
    handle->setAudioData(true, larger, 44100, 2, 0, obs_source_audio{});
    QCOMPARE(quint32(lastPacket(local).value(QStringLiteral("checksum")).toDouble()),
             ObsTest::checksum(larger.left(1764)));
    const QByteArray smaller = pattern(400, 4);
    // The packet keeps its 441 frames: 400 bytes of data are followed by 1364 zero bytes, which
    // are silence. Bytes left over from the larger packet would change the checksum.
    handle->setAudioData(true, smaller, 44100, 2, 0, obs_source_audio{});
    QCOMPARE(quint32(lastPacket(local).value(QStringLiteral("checksum")).toDouble()),
             ObsTest::checksum(smaller + QByteArray(1364, '\0')));

    // Pass-through hands the record over unchanged; the remote side has its own source.
    const QByteArray raw = pattern(400, 9);
    obs_source_audio audio{};
    // The record only points into raw, so raw has to live until the call is done. Its 400 bytes
    // are 100 frames of 16-bit stereo.
    audio.data[0] = reinterpret_cast<const uint8_t *>(raw.constData());
    audio.frames = 100;
    audio.speakers = SPEAKERS_STEREO;
    audio.format = AUDIO_FORMAT_16BIT;
    audio.samples_per_sec = 48000;
    audio.timestamp = 777;
    handle->setAudioData(false, QByteArray(), 0, 0, 1, audio);
    p = lastPacket(remote);
    QCOMPARE(p.value(QStringLiteral("timestamp")).toInt(), 777);
    QCOMPARE(p.value(QStringLiteral("rate")).toInt(), 48000);
    QCOMPARE(quint32(p.value(QStringLiteral("checksum")).toDouble()), ObsTest::checksum(raw));
    // The four are first, second, larger and smaller. The pass-through packet went to the remote
    // source and does not count here.
    QCOMPARE(source(local).value(QStringLiteral("packetCount")).toInt(), 4);

    // Malformed packets are dropped.
    handle->setAudioData(true, first, 44100, 0, 0, obs_source_audio{});
    handle->setAudioData(true, first, 0, 2, 0, obs_source_audio{});
    QCOMPARE(source(local).value(QStringLiteral("packetCount")).toInt(), 4);

    // Deleting also empties the names in the handle; the copies taken at the start are what makes
    // the lookup of the old source possible.
    handle->deleteRecordAudioSource();
    QVERIFY(handle->localPcmName().isEmpty());
    QVERIFY(sim::describeSource(local.toStdString()).empty());
    handle->setAudioData(true, first, 44100, 2, 0, obs_source_audio{}); // no source: dropped
}

void TestPmObsHandle::cameraItems()
{
    auto handle = makeHandle();
    handle->addCameraYuvSource();
    handle->addCameraYuvSource(); // once per scene
    obs_video_info ovi{};
    QVERIFY(obs_get_video_info(&ovi));
    // The canvas size is read from the core. The two cameras share it side by side: with a base
    // width of 1280 each gets 640 by the full height, and the remote one starts at x = 640.
    const double half = double(ovi.base_width / 2);
    const QJsonArray list = items(*handle);
    QCOMPARE(list.size(), 2);
    const QJsonObject local = list.at(0).toObject();
    const QJsonObject remote = list.at(1).toObject();
    QCOMPARE(local.value(QStringLiteral("source")).toString(), QStringLiteral("camera_yuv_source_local"));
    QCOMPARE(remote.value(QStringLiteral("source")).toString(), QStringLiteral("camera_yuv_source_remote"));
    for (const QJsonObject &item : {local, remote}) {
        QVERIFY(item.value(QStringLiteral("visible")).toBool());
        QVERIFY(!item.value(QStringLiteral("selected")).toBool());
        QCOMPARE(item.value(QStringLiteral("alignment")).toInt(), 5);
        QCOMPARE(item.value(QStringLiteral("boundsType")).toInt(), 1);
        QCOMPARE(item.value(QStringLiteral("boundsAlignment")).toInt(), 0);
        QCOMPARE(item.value(QStringLiteral("bounds")).toArray(),
                 (QJsonArray{half, double(ovi.base_height)}));
        QCOMPARE(item.value(QStringLiteral("scale")).toArray(), (QJsonArray{1, 1}));
    }
    QCOMPARE(local.value(QStringLiteral("pos")).toArray(), (QJsonArray{0, 0}));
    QCOMPARE(remote.value(QStringLiteral("pos")).toArray(), (QJsonArray{half, 0}));

    // Removes the items and also the sources behind them; cleanup() would notice a source that was
    // kept.
    handle->removeCameraYuvSource();
    QCOMPARE(items(*handle).size(), 0);
    QVERIFY(sim::describeSource("camera_yuv_source_local").empty());
}

void TestPmObsHandle::fitToScreen()
{
    auto handle = makeHandle();
    handle->addCameraYuvSource();
    obs_scene_enum_items(
        handle->currentScene(),
        [](obs_scene_t *, obs_sceneitem_t *item, void *) {
            // Selects the remote camera and clears the selection of every other item, as
            // fitToScreen() is to act on selected items only.
            obs_sceneitem_select(item, qstrcmp(obs_source_get_name(obs_sceneitem_get_source(item)),
                                               "camera_yuv_source_remote") == 0);
            // Returning false would end the walk early, perhaps before the remote item is reached.
            return true;
        },
        nullptr);
    handle->fitToScreen();
    obs_video_info ovi{};
    QVERIFY(obs_get_video_info(&ovi));
    const QJsonArray list = items(*handle);
    const QJsonObject local = list.at(0).toObject();
    const QJsonObject remote = list.at(1).toObject();
    QCOMPARE(local.value(QStringLiteral("boundsType")).toInt(), 1); // not selected: unchanged
    // The selected item leaves its half: it moves from the middle of the canvas to the origin and
    // its bounds become the whole canvas.
    QCOMPARE(remote.value(QStringLiteral("boundsType")).toInt(), 2);
    QCOMPARE(remote.value(QStringLiteral("pos")).toArray(), (QJsonArray{0, 0}));
    QCOMPARE(remote.value(QStringLiteral("bounds")).toArray(),
             (QJsonArray{double(ovi.base_width), double(ovi.base_height)}));
}

void TestPmObsHandle::audioDevices()
{
    auto handle = makeHandle();
    const char kind[] = "audio_input_capture";
    QVERIFY(handle->hasAudioDevices(kind));
    QVERIFY(!handle->hasAudioDevices("pcm_source")); // no device list
    QVERIFY(!handle->hasAudioDevices("no_such_kind"));
    // The simulated device list is shared by the whole program. It is kept and put back, so that
    // the calls below and later tests find the devices again.
    const std::vector<std::string> devices = sim::audioDevices();
    sim::setAudioDevices({});
    QVERIFY(!handle->hasAudioDevices(kind));
    sim::setAudioDevices(devices);

    handle->resetAudioDevice(kind, "builtin_mic", "mic", 3);
    QCOMPARE(QString::fromStdString(sim::channelSource(3)), QStringLiteral("mic"));
    QCOMPARE(source(QStringLiteral("mic")).value(QStringLiteral("settings")).toObject().value(QStringLiteral("device_id")),
             QJsonValue(QStringLiteral("builtin_mic")));
    // obs_get_output_source() adds a reference, so both results are released below. The first is
    // held until after the comparison: were it released earlier, a new source could get the same
    // address and pass for the old one.
    obs_source_t *before = obs_get_output_source(3);
    handle->resetAudioDevice(kind, "builtin_mic", "mic again", 3); // same device: kept
    obs_source_t *after = obs_get_output_source(3);
    QCOMPARE(after, before);
    obs_source_release(before);
    obs_source_release(after);
    // Another device id replaces the source on the channel: mic2 takes its place and mic is gone.
    handle->resetAudioDevice(kind, "default", "mic2", 3);
    QCOMPARE(QString::fromStdString(sim::channelSource(3)), QStringLiteral("mic2"));
    QVERIFY(sim::describeSource("mic").empty());
    // The device id "disabled" creates no source and leaves the channel empty.
    handle->resetAudioDevice(kind, "disabled", "mic3", 3);
    QVERIFY(sim::channelSource(3).empty());
}

void TestPmObsHandle::cameraFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("shown");
    // An I420 frame takes width * height * 3 / 2 bytes, here 1280 * 720 * 3 / 2 = 1382400.
    QTest::addRow("720p") << 1280 << 720 << 1382400 << true;
    QTest::addRow("largest") << 1920 << 1080 << 1920 * 1080 * 3 / 2 << true;
    QTest::addRow("one row too high") << 1920 << 1081 << 1920 * 1081 * 3 / 2 << false;
    QTest::addRow("too wide") << 1922 << 1080 << 1922 * 1080 * 3 / 2 << false;
    // Enough for the brightness plane only: 307200 bytes where 460800 are needed. Reading the
    // colour planes would run past the end of the data.
    QTest::addRow("short packet") << 640 << 480 << 640 * 480 << false;
    QTest::addRow("empty") << 0 << 0 << 0 << false;
}

void TestPmObsHandle::cameraFrames()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bytes);
    QFETCH(bool, shown);
    auto handle = makeHandle();
    const QByteArray i420 = pattern(bytes, 7);
    handle->setCameraYuvSourceData(true, i420, width, height); // no camera items yet: dropped
    handle->addCameraYuvSource();
    handle->setCameraYuvSourceData(true, i420, width, height);
    const QJsonObject local = source(QStringLiteral("camera_yuv_source_local"));
    // Two calls were made, but the one before addCameraYuvSource() had nowhere to go, so a valid
    // frame counts once.
    QCOMPARE(local.value(QStringLiteral("frameCount")).toInt(), shown ? 1 : 0);
    QCOMPARE(source(QStringLiteral("camera_yuv_source_remote")).value(QStringLiteral("frameCount")).toInt(), 0);
    if (!shown)
        return;
    const QJsonObject frame = local.value(QStringLiteral("lastFrame")).toObject();
    QCOMPARE(frame.value(QStringLiteral("width")).toInt(), width);
    QCOMPARE(frame.value(QStringLiteral("height")).toInt(), height);
    QCOMPARE(frame.value(QStringLiteral("format")).toInt(), 1);
    // The three planes lie one after the other. At 1280x720 the U plane starts at 921600 and,
    // being a quarter of that size, ends at 1152000, where V starts. The rows are 1280, 640 and
    // 640 bytes long.
    QCOMPARE(frame.value(QStringLiteral("uOffset")).toInt(), width * height);
    QCOMPARE(frame.value(QStringLiteral("vOffset")).toInt(), width * height * 5 / 4);
    QCOMPARE(frame.value(QStringLiteral("linesize")).toArray(), (QJsonArray{width, width / 2, width / 2}));
}

void TestPmObsHandle::mediaFile()
{
    const QString file = KyTest::tempDir() + QStringLiteral("/tone.wav");
    QVERIFY(KyTest::writeFile(file, wavFile(44100, 2, 1000)));
    auto handle = makeHandle();
    handle->addCameraYuvSource();

    // Playing starts with addVideo() and no further call, so the spies are set up before it;
    // otherwise the first signals could be missed.
    QSignalSpy frames(handle.get(), &PmOBSHandle::audioFrameCallback);
    bool onGuiThread = true;
    connect(handle.get(), &PmOBSHandle::mediaPlayCallBack, this,
            [&] { onGuiThread = onGuiThread && QThread::currentThread() == thread(); });
    QSignalSpy progress(handle.get(), &PmOBSHandle::mediaPlayCallBack);
    handle->addVideo(file.toStdString());

    // The media item is at the bottom, fitted into the canvas, not selected.
    const QJsonArray list = items(*handle);
    // Two camera items and the media item. The media item comes first in the list although it was
    // added last, because it goes beneath the cameras.
    QCOMPARE(list.size(), 3);
    const QJsonObject media = list.at(0).toObject();
    const QString name = media.value(QStringLiteral("source")).toString();
    QVERIFY(name.startsWith(QLatin1String("video")));
    obs_video_info ovi{};
    QVERIFY(obs_get_video_info(&ovi));
    QCOMPARE(media.value(QStringLiteral("boundsType")).toInt(), 2);
    QCOMPARE(media.value(QStringLiteral("alignment")).toInt(), 5);
    QCOMPARE(media.value(QStringLiteral("pos")).toArray(), (QJsonArray{0, 0}));
    QCOMPARE(media.value(QStringLiteral("bounds")).toArray(),
             (QJsonArray{double(ovi.base_width), double(ovi.base_height)}));
    QVERIFY(!media.value(QStringLiteral("selected")).toBool());
    const QJsonObject settings = source(name).value(QStringLiteral("settings")).toObject();
    QCOMPARE(settings.value(QStringLiteral("local_file")).toString(), file);
    QCOMPARE(settings.value(QStringLiteral("source_name")).toString(), name);
    QCOMPARE(settings.value(QStringLiteral("looping")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("restart_on_activate")).toBool(), false);

    // Progress and decoded audio arrive from the player's thread, queued.
    QTRY_VERIFY(progress.size() >= 3);
    QVERIFY(onGuiThread);
    // The second argument is the length in milliseconds, which matches the 1000 ms written into
    // the file.
    QCOMPARE(progress.last().at(1).toInt(), 1000);
    QCOMPARE(handle->currentMediaName(), name);
    QTRY_VERIFY(!frames.isEmpty());
    const QList<QVariant> frame = frames.first();
    QCOMPARE(frame.at(0).toInt(), 44100);
    QCOMPARE(frame.at(1).toInt(), 2);
    // The third argument counts frames and the fifth holds the samples: frames * 2 channels * 2
    // bytes, so 441 frames would come with 1764 bytes.
    QCOMPARE(frame.at(4).toByteArray().size(), frame.at(2).toInt() * 2 * 2);

    // Playback control acts on the items of the current media.
    handle->setVideoVolume(40);
    handle->pauseVideo(true);
    handle->videoSeekChanged(500);
    handle->setVideoMute(true);
    const QJsonObject state = source(name);
    QCOMPARE(state.value(QStringLiteral("volume")).toInt(), 40);
    QCOMPARE(state.value(QStringLiteral("paused")).toBool(), true);
    QCOMPARE(state.value(QStringLiteral("seeks")).toArray(), (QJsonArray{500}));
    QCOMPARE(state.value(QStringLiteral("muted")).toBool(), true);
    // Compared with false instead of read through toBool(): a missing source or key gives an
    // undefined value, which is not equal to false, so the check cannot pass by accident.
    QVERIFY(source(QStringLiteral("camera_yuv_source_local")).value(QStringLiteral("muted")) == false);

    handle->pauseVideo(false);
    handle->closeVideo();
    // Only the media item and its source go; the two camera items stay in the scene.
    QVERIFY(sim::describeSource(name.toStdString()).empty());
    QCOMPARE(items(*handle).size(), 2);
    // Progress still queued for the closed source arrives safely.
    QTest::qWait(100);
}

void TestPmObsHandle::coreLogReachesTheQtLog()
{
    // Created before the handle and so destroyed after it: what the handle logs while it goes is
    // still captured.
    ObsTest::LogCapture log;
    auto handle = makeHandle();
    std::thread([] {
        // This line and the next match two messages that are to be kept out of the Qt log; the
        // last two checks of this block look for them.
        blog(LOG_WARNING, "mixer: %d audio retrieval failed", 3);
        blog(LOG_INFO, "1200 milliseconds of audio buffering");
        blog(LOG_ERROR, "encoder %s broke", "x");
        blog(LOG_WARNING, "warned %d", 2);
        blog(LOG_DEBUG, "debugged");
    }).join();
    // The lines come from another thread and may reach the Qt log later. This one was logged last,
    // so once it is there the earlier ones have been handled too, and the checks for absent lines
    // mean something.
    QTRY_VERIFY(log.contains(QStringLiteral("debugged")));
    QVERIFY(log.contains(QStringLiteral("OBS ERROR")));
    QVERIFY(log.contains(QStringLiteral("encoder x broke")));
    QVERIFY(log.contains(QStringLiteral("OBS WARNING")));
    QVERIFY(log.contains(QStringLiteral("warned 2")));
    QVERIFY(log.contains(QStringLiteral("OBS INFO DEBUG")));
    QVERIFY(!log.contains(QStringLiteral("audio retrieval failed")));
    QVERIFY(!log.contains(QStringLiteral("milliseconds of audio buffering")));

    // Once the handle is gone, lines logged on other threads go nowhere near it.
    handle.reset();
    // Emptied after the handle is destroyed, so that only lines logged from here on are looked at.
    log.clear();
    std::thread([] {
        for (int i = 0; i < 100; ++i)
            blog(LOG_WARNING, "after %d", i);
    }).join();
    // Gives a line that was queued in spite of this time to arrive. The text searched for below
    // also matches "after 10" to "after 19".
    QTest::qWait(50);
    QVERIFY(!log.contains(QStringLiteral("after 1")));
}

void TestPmObsHandle::localRecording()
{
    auto handle = makeHandle();
    handle->addCameraYuvSource();
    // The name contains a space on purpose of the check: the path has to reach the file output
    // whole.
    const QString path = KyTest::tempDir() + QStringLiteral("/local record.flv");
    QSignalSpy started(handle.get(), &PmOBSHandle::localRecordStarted);
    QSignalSpy finished(handle.get(), &PmOBSHandle::stopLocalRecordFinished);
    handle->startLocalRecord(path, 1);
    QTRY_COMPARE(started.size(), 1);
    QVERIFY(handle->isRecordingActive());
    // Quality 1 gives the encoder crf 32 and bitrate 1200; quality 0, checked in
    // failedStartIsTriedAgainUntilStopped(), gives crf 35.
    const QJsonObject video = ObsTest::object(sim::encoderSettings("simple_h264_recording"));
    QCOMPARE(video.value(QStringLiteral("crf")).toInt(), 32);
    QCOMPARE(video.value(QStringLiteral("bitrate")).toInt(), 1200);
    // An FLV file begins with a 9-byte header and a 4-byte tag size, so more than 13 bytes mean
    // that recorded data follows.
    QTRY_VERIFY(KyTest::readFile(path).size() > 13);
    QVERIFY(KyTest::readFile(path).startsWith("FLV"));

    handle->startLocalRecord(path, 2); // already recording: nothing changes
    handle->stopLocalRecord();
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(!handle->isRecordingActive());
    // The camera items of the scene go with the recording.
    QCOMPARE(items(*handle).size(), 0);
    QCOMPARE(started.size(), 1);
}

void TestPmObsHandle::stopLocalRecordWhileIdle()
{
    auto handle = makeHandle();
    QSignalSpy finished(handle.get(), &PmOBSHandle::stopLocalRecordFinished);
    handle->stopLocalRecord();
    // The signal has to be emitted inside the call, even with nothing to stop, so that a caller
    // waiting for it is not left hanging.
    QCOMPARE(finished.size(), 1);
}

void TestPmObsHandle::failedStartIsTriedAgainUntilStopped()
{
    auto handle = makeHandle();
    QSignalSpy started(handle.get(), &PmOBSHandle::localRecordStarted);
    // The folder does not exist yet, so the file cannot be opened and the first start fails.
    const QString folder = KyTest::tempDir() + QStringLiteral("/later");
    const QString path = folder + QStringLiteral("/rec.flv");
    handle->startLocalRecord(path, 2);
    QVERIFY(!handle->isRecordingActive());
    QTest::qWait(700); // at least one more failed try
    // From now on the path can be opened, so the next try of the handle succeeds without another
    // call from here.
    QVERIFY(QDir().mkpath(folder));
    QTRY_COMPARE(started.size(), 1);
    QVERIFY(QFile::exists(path));
    // The retries record with quality 0.
    QCOMPARE(ObsTest::object(sim::encoderSettings("simple_h264_recording")).value(QStringLiteral("crf")).toInt(),
             35);
    QSignalSpy finished(handle.get(), &PmOBSHandle::stopLocalRecordFinished);
    handle->stopLocalRecord();
    QTRY_COMPARE(finished.size(), 1);

    // Stopped while it waits for the next try: no recording starts afterwards.
    const QString otherFolder = KyTest::tempDir() + QStringLiteral("/never");
    // This start fails as well and leaves a further try pending, which the stop has to cancel.
    handle->startLocalRecord(otherFolder + QStringLiteral("/rec.flv"), 0);
    handle->stopLocalRecord();
    QCOMPARE(finished.size(), 2);
    // With the folder in place a try that was not cancelled would now succeed. The wait is about
    // twice as long as the one above, in which at least one try came.
    QVERIFY(QDir().mkpath(otherFolder));
    QTest::qWait(1500);
    QCOMPARE(started.size(), 1);
    QVERIFY(!QFile::exists(otherFolder + QStringLiteral("/rec.flv")));
}

void TestPmObsHandle::serverRecording()
{
    QTcpServer server;
    // Without a port argument the system picks a free one, so test programs running side by side
    // do not collide.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray key = "stream-key-5e3c1";
    // Installed before the handle is made, so the search for the key at the end covers its whole
    // life.
    ObsTest::LogCapture log;
    auto handle = makeHandle();
    QSignalSpy started(handle.get(), &PmOBSHandle::serverRecordStarted);
    QSignalSpy finished(handle.get(), &PmOBSHandle::stopServerRecordFinished);

    // Before the first start the settings are only kept; the start applies them.
    handle->updateRtmpService(0, QStringLiteral("rtmp://127.0.0.1:%1/live/room").arg(server.serverPort()),
                              QString::fromLatin1(key), false, QString(), QString());
    handle->startServerRecord();
    QTRY_COMPARE(started.size(), 1);
    QVERIFY(handle->isStreamingActive());
    // The wait for the start signal runs the event loop, which may already have accepted the
    // connection. waitForNewConnection() alone would then wait for a second one that never comes.
    QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);
    // TCP may deliver the text in pieces, so each try adds what has arrived since the last one and
    // then searches all of it.
    QByteArray received;
    QTRY_VERIFY((received += peer->readAll()).contains("frame 2"));
    // The path of the address becomes the app, the key is passed separately, and auth=0 comes from
    // the false given to updateRtmpService().
    QVERIFY(received.startsWith("POMI-STREAM app=live/room key=" + key + " auth=0\n"));

    handle->stopServerRecord();
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(!handle->isStreamingActive());
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1); // the timer was stopped by the stream's own stop
    handle->stopServerRecord(); // not streaming: at once
    QCOMPARE(finished.size(), 2);

    // The stream key is a secret of the room: whatever was logged at any level, no line may
    // contain it.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QString::fromLatin1(key)), qPrintable(line));
}

void TestPmObsHandle::streamWithoutServerStartsNothing()
{
    auto handle = makeHandle();
    QSignalSpy started(handle.get(), &PmOBSHandle::serverRecordStarted);
    // updateRtmpService() was not called, so there is no address to stream to.
    handle->startServerRecord();
    // A start signal could come late, so the count is looked at only after a pause.
    QTest::qWait(300);
    QCOMPARE(started.size(), 0);
    QVERIFY(!handle->isStreamingActive());
}

QTEST_MAIN(TestPmObsHandle)
#include "tst_pmobshandle.moc"
