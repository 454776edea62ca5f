// Engine events and frames reaching the media manager as queued signals from the
// simulated engine's own threads: the error filter, speaking levels, connection
// states, quality and bit rates, remote picture states and pictures.

#include <QImage>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <agorasimulation.h>
#include <vendoragora.h>

#include "agorafixture.h"
#include "agoramedia.h"
#include "agoramediaeventhandler.h"
#include "agoramediamanager.h"
#include "latestpictures.h"

using namespace AgoraTest;
namespace sim = agora::sim;

// Scripts reports and remote users on the simulated engine and reads what KyMediaManager emits
// through signal spies. A test first calls startVendor(): without joining, the engine exists but
// stays quiet, so only scripted reports arrive; with joining, the call waits until publishing has
// begun. Reports cross threads, so flushEvents() sends a marker after them and waits for it, which
// also makes it possible to show that a signal did not come. cleanup() deletes the vendor and
// checks that the engine went with it.
Q_DECLARE_METATYPE(Global::NetworkState)
Q_DECLARE_METATYPE(Global::Role)

class TestAgoraEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void errorFilter_data();
    void errorFilter();
    void speakingLevels();
    void microphoneTestLevels();
    void connectionStates();
    void quality_data();
    void quality();
    void bitRates_data();
    void bitRates();
    void remotePictureStates_data();
    void remotePictureStates();
    void localPictureKeepsItsColour();
    void remotePictures_data();
    void remotePictures();
    void picturesAreReused_data();
    void picturesAreReused();

private:
    // Starts the vendor for the role; with join, waits until the channel is joined.
    void startVendor(int role, int roomType, bool join);
    // Waits until every report posted before now has been delivered.
    void flushEvents();

    // Owned by the test: created in startVendor() and deleted in cleanup().
    VendorAgora *m_vendor = nullptr;
    // Borrowed from m_vendor and valid only as long as it lives, so it is never deleted here.
    KyMediaManager *m_media = nullptr;
};

void TestAgoraEvents::initTestCase()
{
    useCallLog();
}

void TestAgoraEvents::init()
{
    sim::reset();
    // Set before a vendor exists. localPictureKeepsItsColour() expects this camera to be the one
    // in use.
    setVideoSetting(QStringLiteral("cameraid"), QStringLiteral("sim-camera-0"));
}

void TestAgoraEvents::cleanup()
{
    delete m_vendor;
    // Cleared so that the next cleanup() does not delete the same vendor again if its test never
    // created one.
    m_vendor = nullptr;
    m_media = nullptr;
    QCOMPARE(sim::liveEngineCount(), 0);
}

void TestAgoraEvents::startVendor(int role, int roomType, bool join)
{
    // Comes before the constructor, which already starts the engine for this lesson.
    setLesson(role, 2468, roomType);
    m_vendor = new VendorAgora;
    m_media = m_vendor->mediaManager();
    if (join) {
        // The spy is in place before start(), so the signal cannot be missed.
        QSignalSpy published(m_media, &KyMediaManager::publishStart);
        m_vendor->start();
        // A failure here leaves only this helper. The calling test is marked as failed but goes on
        // with its next line.
        QVERIFY(published.wait(5000));
    }
}

void TestAgoraEvents::flushEvents()
{
    // The marker takes the same queued way as the reports before it, and Qt delivers queued events
    // to a receiver in the order they were posted. Once it arrives, the earlier reports have
    // arrived too. It adds one testNetworkFinished, so a test that counts that signal cannot use
    // this helper.
    QSignalSpy done(m_media, &KyMediaManager::testNetworkFinished);
    sim::reportLastmileQuality(2);
    QVERIFY(done.wait(3000));
}

void TestAgoraEvents::errorFilter_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("reported");
    for (int code : { 101, 1001, 1002, 1005, 1009, 1012 })
        QTest::addRow("%d reported", code) << code << true;
    // 1003, 1008 and 1011 are neighbours of reported codes, which rules out a test by range. -1009
    // shows that the sign counts.
    for (int code : { 0, 17, 1003, 1008, 1011, -1009 })
        QTest::addRow("%d only logged", code) << code << false;
}

void TestAgoraEvents::errorFilter()
{
    QFETCH(int, code);
    QFETCH(bool, reported);
    startVendor(2, 0, false);
    QSignalSpy errors(m_media, &KyMediaManager::errors);
    // The byte e9 is an accented e in Latin-1 but not valid UTF-8 in this place, so the text
    // survives only if it is decoded as Latin-1.
    sim::raiseError(code, "device says \xe9t\xe9");
    flushEvents();
    // Zero means something only because flushEvents() has already let a wrongly reported error
    // arrive.
    QCOMPARE(errors.count(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Error code:%1").arg(code));
        QCOMPARE(errors.first().at(1).toString(), QString::fromLatin1("device says \xe9t\xe9"));
        QCOMPARE(errors.first().at(2).toInt(), 3);
    }
}

// Reports are scripted on an engine that has not joined, so it makes none of its own.
void TestAgoraEvents::speakingLevels()
{
    startVendor(2, 0, false);
    QSignalSpy localPeaks(m_media, &KyMediaManager::localRecordAudioVolumeChanged);
    QSignalSpy lists(m_media, SIGNAL(localRecordAudioVolumeListChanged(QList<int>,int)));
    QSignalSpy remotePeaks(m_media, &KyMediaManager::remotePlayAudioVolumeChanged);
    QThread *deliveredOn = nullptr;
    connect(m_media, &KyMediaManager::localRecordAudioVolumeChanged, this,
            [&] { deliveredOn = QThread::currentThread(); });

    // The speaker's own volume stays 0 and only the total varies, so the levels expected below can
    // come from the total alone.
    auto local = [](int total) { sim::reportAudioVolume({ { 0, 0 } }, total); };
    for (int total : { 0, 255, 10, 20 })
        local(total);
    flushEvents();
    // Four reports make one peak. Levels from 0 to 255 are scaled to 0 to 32767, so the 255 among
    // 0, 255, 10 and 20 gives 32767.
    QCOMPARE(localPeaks.count(), 1);
    QCOMPARE(localPeaks.first().at(0).toInt(), 32767);
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(lists.count(), 0);

    // A first speaker with uid 1 is ignored whatever follows it.
    sim::reportAudioVolume({ { 1, 200 }, { 0, 200 } }, 200);
    // Neither this report nor the one before it may count towards a group. Otherwise the list
    // below would hold their levels instead of 30 and 51.
    sim::reportAudioVolume(std::vector<agora::rtc::AudioVolumeInfo>(), 0);  // no speakers at all
    for (int total : { 30, 51 })
        local(total);
    flushEvents();
    QCOMPARE(lists.count(), 1);
    // Six reports make one list, each level being total * 32767 / 255 without its fraction: 10
    // gives 1284.98 and so 1284, 51 gives 6553.4 and so 6553. Lists and peaks are grouped
    // separately, so the list also holds the four levels already used for the first peak.
    QCOMPARE(lists.first().at(0).value<QList<int>>(), (QList<int>{ 0, 32767, 1284, 2569, 3854, 6553 }));
    QCOMPARE(lists.first().at(1).toInt(), 32768);
    QCOMPARE(localPeaks.count(), 1);  // the fifth and sixth start a new group

    for (int total : { 5, 6 })
        local(total);
    flushEvents();
    QCOMPARE(localPeaks.count(), 2);
    QCOMPARE(localPeaks.last().at(0).toInt(), 6553);  // peak of 30, 51, 5, 6

    // Four reports make a peak here as well: the highest of 10, 128, 20 and 0 is 128, which gives
    // 16447. The fifth starts a new group and emits nothing.
    for (unsigned volume : { 10u, 128u, 20u, 0u, 7u })
        sim::reportAudioVolume({ { 2, volume } }, int(volume));
    flushEvents();
    QCOMPARE(remotePeaks.count(), 1);
    QCOMPARE(remotePeaks.first().at(0).toInt(), 16447);
}

// The engine's own reports during a microphone test come every 50 ms.
void TestAgoraEvents::microphoneTestLevels()
{
    startVendor(2, 0, false);
    // Level and recording volume are both at their maximum, so each entry of the list must reach
    // the top value 32767.
    sim::setMicrophoneLevel(255);
    sim::setRecordingVolume(255);
    QSignalSpy lists(m_media, SIGNAL(localRecordAudioVolumeListChanged(QList<int>,int)));
    QVERIFY(m_media->startMicrophoneTest(std::string()));
    QCOMPARE(sim::recordingTestIntervalMs(), 50);
    // Six reports at 50 ms take about 300 ms, well within the time allowed.
    QVERIFY(lists.wait(3000));
    QCOMPARE(lists.first().at(0).value<QList<int>>(), (QList<int>{ 32767, 32767, 32767, 32767, 32767, 32767 }));
    m_media->stopMicrophoneTest();
    QCOMPARE(sim::recordingTestIntervalMs(), 0);
}

void TestAgoraEvents::connectionStates()
{
    startVendor(1, 0, true);
    QSignalSpy lost(m_media, &KyMediaManager::mediaDisconnect);
    QSignalSpy back(m_media, &KyMediaManager::mediaReconnect);
    // Neither of these two combinations of state and reason counts as a lost connection. Only the
    // loss simulated further down does.
    sim::reportConnectionState(agora::rtc::CONNECTION_STATE_DISCONNECTED, agora::rtc::CONNECTION_CHANGED_INTERRUPTED);
    sim::reportConnectionState(agora::rtc::CONNECTION_STATE_FAILED, agora::rtc::CONNECTION_CHANGED_JOIN_FAILED);
    flushEvents();
    QCOMPARE(lost.count(), 0);

    sim::loseConnection();
    QVERIFY(lost.wait(3000));
    QCOMPARE(lost.first().at(0).toString(), QString());
    sim::restoreConnection();
    QVERIFY(back.wait(3000));
    QCOMPARE(back.first().at(0).toString(), QString());
    // Restoring the connection must not report another loss.
    QCOMPARE(lost.count(), 1);
}

// The two scales run in opposite directions: quality 1 is the best and gives state 3, while 3 to 6
// all give state 1. Values outside 1 to 6 fall back to 0, not to bad.
void TestAgoraEvents::quality_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("state");
    QTest::addRow("0 unknown") << 0 << 0;
    QTest::addRow("1 great") << 1 << 3;
    QTest::addRow("2 fine") << 2 << 2;
    for (int q : { 3, 4, 5, 6 })
        QTest::addRow("%d bad", q) << q << 1;
    QTest::addRow("7 unknown") << 7 << 0;
    QTest::addRow("-1 unknown") << -1 << 0;
}

void TestAgoraEvents::quality()
{
    QFETCH(int, quality);
    QFETCH(int, state);
    startVendor(2, 0, false);
    QSignalSpy inCall(m_media, &KyMediaManager::meidaNetworkState);
    QSignalSpy lastmile(m_media, &KyMediaManager::testNetworkFinished);
    sim::reportNetworkQuality(3, 1, 1);  // a remote user's quality: nothing
    // User 0 is this side. The third argument stays 1, so the state must follow the second:
    // quality 3 has to give 1, not the 3 that a quality of 1 would give.
    sim::reportNetworkQuality(0, quality, 1);
    sim::reportLastmileQuality(quality);
    // This report was posted last, so its arrival means that the two before it have been handled
    // and inCall can be counted.
    QVERIFY(lastmile.wait(3000));
    QCOMPARE(inCall.count(), 1);
    // value() can return the enum only because the type is declared to Qt's meta type system at
    // the top.
    QCOMPARE(int(inCall.first().at(0).value<Global::NetworkState>()), state);
    QCOMPARE(int(lastmile.first().at(0).value<Global::NetworkState>()), state);
}

// Kilobits are divided by 8 and the fraction dropped, but a rate above zero never shows as 0: 5
// gives 1, 100 gives 12, and 0 stays 0.
void TestAgoraEvents::bitRates_data()
{
    QTest::addColumn<int>("kbits");
    QTest::addColumn<int>("kbytes");
    QTest::addRow("0") << 0 << 0;
    QTest::addRow("1") << 1 << 1;
    QTest::addRow("5") << 5 << 1;
    QTest::addRow("7") << 7 << 1;
    QTest::addRow("8") << 8 << 1;
    QTest::addRow("100") << 100 << 12;
}

void TestAgoraEvents::bitRates()
{
    QFETCH(int, kbits);
    QFETCH(int, kbytes);
    startVendor(2, 0, false);
    QSignalSpy bandwidth(m_media, &KyMediaManager::mediaBandwidth);
    sim::reportRtcStats(kbits, 800);
    QVERIFY(bandwidth.wait(3000));
    QCOMPARE(bandwidth.first().at(0).value<long>(), long(kbytes));
    QCOMPARE(bandwidth.first().at(1).value<long>(), 100L);
}

void TestAgoraEvents::remotePictureStates_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("roomType");
    QTest::addColumn<uint>("uid");
    // Each step's cameraStateChange as "local,enabled", "-" for none.
    QTest::addColumn<QStringList>("expected");  // first decoded, mute, unmute, offline

    QTest::addRow("teacher sees student") << 1 << 1 << 2u << QStringList{ "0,1", "0,0", "0,1", "0,0" };
    QTest::addRow("student sees teacher, audio room") << 2 << 0 << 1u << QStringList{ "0,1", "0,0", "0,1", "-" };
    // For uid 4 only the first decoded picture is reported; muting, unmuting and leaving change
    // nothing.
    QTest::addRow("teacher, assistant joins") << 1 << 1 << 4u << QStringList{ "0,1", "-", "-", "-" };
    // An assistant gets the teacher's state with local set to true and the student's with false,
    // so the flag tells the two pictures apart.
    QTest::addRow("assistant sees teacher") << 4 << 1 << 1u << QStringList{ "1,1", "1,0", "1,1", "-" };
    QTest::addRow("assistant sees student") << 4 << 1 << 2u << QStringList{ "0,1", "0,0", "0,1", "-" };
    QTest::addRow("assistant, other uid") << 4 << 1 << 9u << QStringList{ "-", "-", "-", "-" };
}

void TestAgoraEvents::remotePictureStates()
{
    QFETCH(int, role);
    QFETCH(int, roomType);
    QFETCH(uint, uid);
    QFETCH(QStringList, expected);
    startVendor(role, roomType, true);
    QSignalSpy states(m_media, &KyMediaManager::cameraStateChange);
    // Watched on the handler itself, because several rows expect no state change on leaving
    // although the event must still arrive.
    QSignalSpy offline(AgoraMedia::instance()->eventHandler, &AgoraMediaEventHandler::userOffline);

    // Runs one action and returns the changes it caused as text. Several changes are joined by
    // spaces, so an unexpected second one fails the comparison too.
    auto step = [&](const std::function<void()> &action) {
        states.clear();
        action();
        QTest::qWait(250);  // first-decoded follows the join by 100 ms
        flushEvents();
        QStringList got;
        for (const QList<QVariant> &s : states)
            got << QStringLiteral("%1,%2").arg(int(s.at(0).toBool())).arg(int(s.at(1).toBool()));
        return got.isEmpty() ? QStringLiteral("-") : got.join(QLatin1Char(' '));
    };
    QCOMPARE(step([&] { sim::remoteUserJoined(uid); }), expected.at(0));
    QCOMPARE(step([&] { sim::remoteUserMuteVideo(uid, true); }), expected.at(1));
    QCOMPARE(step([&] { sim::remoteUserMuteVideo(uid, false); }), expected.at(2));
    // Dropped users are not reported offline; users who quit are.
    QCOMPARE(step([&] { sim::remoteUserOffline(uid, agora::rtc::USER_OFFLINE_DROPPED); }), QStringLiteral("-"));
    QCOMPARE(offline.count(), 0);
    sim::remoteUserJoined(uid);
    // Lets the first decoded picture of the new join arrive now, so that step() clears it and sees
    // only the leaving.
    QTest::qWait(250);
    QCOMPARE(step([&] { sim::remoteUserOffline(uid); }), expected.at(3));
    QCOMPARE(offline.count(), 1);
    QCOMPARE(offline.first().at(0).toUInt(), uid);
}

// A solid colour in frames whose lines are padded (the padding holds another colour)
// arrives as a picture of that one colour.
void TestAgoraEvents::localPictureKeepsItsColour()
{
    // These are Y, U and V. The usual video range formula turns them into about 254, 0, 0, and the
    // limits below leave room for rounding. They are set before the start, so the first picture
    // already has the colour.
    sim::setCaptureColour(81, 90, 240);  // red
    startVendor(1, 1, true);
    QSignalSpy pictures(m_media, &KyMediaManager::publishImageChanged);
    QVERIFY(pictures.wait(3000));
    const QImage image = pictures.last().at(0).value<QImage>();
    QCOMPARE(image.size(), QSize(320, 240));
    const QRgb first = image.pixel(0, 0);
    QVERIFY2(qRed(first) > 230 && qGreen(first) < 25 && qBlue(first) < 25,
             qPrintable(QStringLiteral("got %1,%2,%3").arg(qRed(first)).arg(qGreen(first)).arg(qBlue(first))));
    // Padding read as pixels would show up as a different colour somewhere in a line. The steps
    // reach only x 315 and y 238, so the last pixel is checked on its own afterwards.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 5)
            QCOMPARE(image.pixel(x, y), first);
    }
    QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), first);

    // An empty choice changes nothing; "-1" switches the camera off at once.
    QSignalSpy states(m_media, &KyMediaManager::cameraStateChange);
    m_media->cameraChanged("", true);
    QCOMPARE(states.count(), 0);
    QCOMPARE(QString::fromStdString(sim::currentVideoDevice()), QStringLiteral("sim-camera-0"));
    m_media->cameraChanged("-1", false);
    // Counted without waiting, so the signal must be emitted inside cameraChanged() itself.
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.first(), (QList<QVariant>{ true, false }));
    // Pictures already on their way may still arrive in this time. They are cleared, and only then
    // does half a second of silence show that the camera has stopped.
    QTest::qWait(200);
    pictures.clear();
    QVERIFY(!pictures.wait(500));
    QVERIFY(!sim::captureRunning());
}

void TestAgoraEvents::remotePictures_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<uint>("uid");
    QTest::addColumn<bool>("assistantSignal");
    QTest::addRow("teacher sees uid 2") << 1 << 2u << false;
    QTest::addRow("student sees uid 1") << 2 << 1u << false;
    QTest::addRow("assistant sees uid 1") << 4 << 1u << true;
    QTest::addRow("assistant sees uid 2") << 4 << 2u << true;
}

void TestAgoraEvents::remotePictures()
{
    QFETCH(int, role);
    QFETCH(uint, uid);
    QFETCH(bool, assistantSignal);
    startVendor(role, 1, true);
    QSignalSpy plays(m_media, &KyMediaManager::playImageChanged);
    QSignalSpy assistant(m_media, &KyMediaManager::assistantPlayImageChanged);
    sim::remoteUserJoined(uid);
    // Refers to the spy that should receive pictures; the other one has to stay empty.
    QSignalSpy &expected = assistantSignal ? assistant : plays;
    QVERIFY(expected.wait(3000));
    QCOMPARE(expected.first().at(0).value<QImage>().size(), QSize(320, 240));
    // The role sent with the picture has the same number as the uid: 1 or 2 in these rows.
    if (assistantSignal)
        QCOMPARE(int(assistant.first().at(1).value<Global::Role>()), int(uid));
    QCOMPARE((assistantSignal ? plays : assistant).count(), 0);

    // Gone: the pictures stop.
    sim::remoteUserOffline(uid);
    QTest::qWait(200);
    expected.clear();
    QVERIFY(!expected.wait(500));
}

void TestAgoraEvents::picturesAreReused_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QList<uint>>("uids"); // the remote users; none: the local camera
    QTest::addRow("local camera") << 1 << QList<uint>{};
    QTest::addRow("teacher sees uid 2") << 1 << QList<uint>{ 2 };
    QTest::addRow("assistant sees uids 1 and 2") << 4 << QList<uint>{ 1, 2 };
}

// A receiver that keeps the latest picture of each stream (as the video widgets do)
// gets the few pictures it let go back with later frames, not a new picture per
// frame; the picture it holds keeps its pixels (the test pattern moves) until the
// next one arrives.
void TestAgoraEvents::picturesAreReused()
{
    QFETCH(int, role);
    QFETCH(QList<uint>, uids);
    startVendor(role, 1, true);
    // The picture a stream held until now still shows what it showed when it came.
    QMap<int, QImage> copies;
    LatestPictures received(m_media, uids.isEmpty(), role == Global::Assistant,
                            [&copies](int stream, const QImage &image, const QImage &before) {
                                // A stream's first picture has nothing before it. Later the
                                // picture held until now is compared with its copy, and this must
                                // happen before the copy is replaced below.
                                const bool kept = before.isNull() || before == copies.value(stream);
                                // copy() duplicates the pixels. A plain assignment would share
                                // them, so an overwritten picture would still look equal, and the
                                // extra reference would keep it from being reused.
                                copies[stream] = image.copy();
                                return kept;
                            });
    for (uint uid : uids)
        sim::remoteUserJoined(uid);
    constexpr int kFrames = 16;
    // The local camera has no uid in the list, so qMax counts it as one stream.
    QTRY_VERIFY_WITH_TIMEOUT(received.have(qMax(1, uids.size()), kFrames), 20000);
    LatestPictures::verifyReused(received, kFrames);
}

QTEST_GUILESS_MAIN(TestAgoraEvents)
#include "tst_agoraevents.moc"
