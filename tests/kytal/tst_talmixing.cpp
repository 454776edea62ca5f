// Audio files mixed into the own stream of line 3: the overlay record, position
// reports once a second, looping at the end, pause and resume, replacing and
// closing, volumes, the loudspeaker test sound and refused files.

#include <QSignalSpy>
#include <QtTest>

#include <kymediamanager.h>
#include <talrtc.h>
#include <talsimulation.h>
#include <vendortal.h>

#include "ctalmixing.h"
#include "kytest.h"
#include "talfixture.h"
#include "talmedia.h"

using namespace TalTest;

// Plays audio files through the media manager without starting the vendor, and checks the logged
// SDK calls, the simulated overlays and the playAvValueChanged reports against each other.
// TalMedia holds two mixers, one for the accompaniment and one for the loudspeaker test sound,
// which share the position signal and the capture's microphone-only switch. Reports come about
// once a second, so a wait of 2500 ms should see one, while 1500 ms without any shows that they
// have stopped. init makes a new vendor for each test row, and cleanup ends both kinds of playback
// before deleting it.
class TestTalMixing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void positionReport();
    void endLoopsToStart();
    void pauseAndResume();
    void newFileReplacesOld();
    void closeKeepsHandle();
    void volume_data();
    void volume();
    void loudspeakerTest();
    void loudspeakerTestKeepsTheAccompaniment();
    void refusedFiles_data();
    void refusedFiles();
    void reportsStopWithTheSdk();

private:
    // Looked up through TalMedia on each call, so no reference is kept from one test's vendor to
    // the next.
    CTALMixing &accompaniment() { return TalMedia::instance()->accompanimentMixer; }

    VendorTal *m_vendor = nullptr;
    KyMediaManager *m_media = nullptr;
    QString m_long;
    QString m_short;
};

void TestTalMixing::initTestCase()
{
    useCallLog();
    // The two lengths let a report be traced to its file by its total: 180 for this one, cut from
    // 180.4, and 50 for the short one.
    m_long = writeWav(QStringLiteral("accompaniment.wav"), 180.4);
    m_short = writeWav(QStringLiteral("short.wav"), 50.0);
}

void TestTalMixing::init()
{
    talsim::reset();
    setLesson(1, 303, 0);
    m_vendor = new VendorTal;
    m_media = m_vendor->mediaManager();
    // Emptied last, so that calls logged while the vendor was being created do not count in the
    // tests.
    clearCallLog();
}

// Also runs after tests that have already closed the file or released the SDK, so both calls have
// to cope with having nothing to stop.
void TestTalMixing::cleanup()
{
    m_media->closeAv();
    m_media->stopLoudspeakerTest();
    delete m_vendor;
    m_vendor = nullptr;
    m_media = nullptr;
}

void TestTalMixing::positionReport()
{
    QSignalSpy positions(m_media, &KyMediaManager::playAvValueChanged);
    m_media->playAv(m_long.toStdString(), 80, true);
    const int handle = accompaniment().handle();
    QVERIFY(handle > 0);
    QCOMPARE(talsim::overlayCount(), 1);
    QVERIFY(!talsim::microphoneOnly());
    // Volume 80 reaches the SDK as the float 0.8, which widens to about 0.800000012. The expected
    // number takes the same way through float, because the JSON values are compared exactly.
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::AddOverlayFile")).first(),
             (QJsonArray{ m_long, 50.0, 50.0, 50.0, 100.0, double(float(0.8)) }));
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::MuteMicrophoneOnStreaming")).last(), QJsonArray{ true });

    // Held at 12.9 s by the SDK itself while the mixer's timer keeps reporting.
    TalMedia::instance()->capture->PauseOverlayFile(handle);
    talsim::setOverlayPosition(handle, 12.9);
    QVERIFY(positions.wait(2500));
    // Positions and totals are cut to whole seconds, not rounded: 12.9 gives 12 and 180.4 gives
    // 180.
    QCOMPARE(positions.first().at(0).toInt(), 12);
    QCOMPARE(positions.first().at(1).toInt(), 180);
}

// At the end of the file the mixer still reports the end position, 50, then seeks back to 0 and
// goes on reporting.
void TestTalMixing::endLoopsToStart()
{
    QSignalSpy positions(m_media, &KyMediaManager::playAvValueChanged);
    m_media->playAv(m_short.toStdString(), 100, false);
    const int handle = accompaniment().handle();
    talsim::setOverlayPosition(handle, 50.0);
    QVERIFY(positions.wait(2500));
    QCOMPARE(positions.first().at(0).toInt(), 50);
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::SeekOverlayFile")).last(), (QJsonArray{ handle, 0.0 }));
    // Still reporting, from the start again.
    QVERIFY(positions.wait(2500));
    // Playback continues between the seek and the next report, so up to one second may have
    // passed.
    QVERIFY(positions.last().at(0).toInt() <= 1);
    QCOMPARE(positions.last().at(1).toInt(), 50);
}

// Unlike a pause made directly on the capture, pauseAv also stops the mixer's reports until it is
// resumed.
void TestTalMixing::pauseAndResume()
{
    QSignalSpy positions(m_media, &KyMediaManager::playAvValueChanged);
    m_media->playAv(m_long.toStdString(), 50, false);
    const int handle = accompaniment().handle();
    m_media->pauseAv(true);
    QVERIFY(talsim::overlayPaused(handle));
    QVERIFY(!accompaniment().reporting());
    QVERIFY(!positions.wait(1500));
    m_media->pauseAv(false);
    QVERIFY(!talsim::overlayPaused(handle));
    QVERIFY(positions.wait(2500));
    m_media->avSeekChanged(100);
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::SeekOverlayFile")).last(), (QJsonArray{ handle, 100.0 }));
    QVERIFY(positions.wait(2500));
    // Only a lower bound, since the file plays on after the seek to 100.
    QVERIFY(positions.last().at(0).toInt() >= 100);
}

void TestTalMixing::newFileReplacesOld()
{
    QSignalSpy positions(m_media, &KyMediaManager::playAvValueChanged);
    m_media->playAv(m_long.toStdString(), 50, false);
    const int first = accompaniment().handle();
    m_media->playAv(m_short.toStdString(), 50, false);
    QVERIFY(accompaniment().handle() != first);
    QCOMPARE(talsim::overlayCount(), 1);
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::RemoveOverlayFile")).last(), QJsonArray{ first });
    // Two reports are awaited so that one left over from the first file would have time to show
    // up; its total would be 180 instead of 50.
    QVERIFY(positions.wait(2500));
    QVERIFY(positions.wait(2500));
    for (const QList<QVariant> &args : qAsConst(positions))
        QCOMPARE(args.at(1).toInt(), 50);
}

void TestTalMixing::closeKeepsHandle()
{
    QSignalSpy positions(m_media, &KyMediaManager::playAvValueChanged);
    m_media->playAv(m_long.toStdString(), 50, false);
    const int handle = accompaniment().handle();
    m_media->closeAv();
    QCOMPARE(talsim::overlayCount(), 0);
    // With the only overlay gone, the capture is back to sending just the microphone.
    QVERIFY(talsim::microphoneOnly());
    QVERIFY(!positions.wait(1500));
    // Later calls address the last handle.
    m_media->avSeekChanged(5);
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::SeekOverlayFile")).last(), (QJsonArray{ handle, 5.0 }));
}

// Percentages become a factor from 0 to 1 for the overlay.
void TestTalMixing::volume_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<float>("expected");
    QTest::addRow("100") << 100 << 1.0f;
    QTest::addRow("50") << 50 << 0.5f;
    QTest::addRow("0") << 0 << 0.0f;
}

void TestTalMixing::volume()
{
    QFETCH(int, volume);
    QFETCH(float, expected);
    // Starts at 30, which is in none of the rows, so the expected value can only come from
    // setAvVolume.
    m_media->playAv(m_long.toStdString(), 30, false);
    const int handle = accompaniment().handle();
    QCOMPARE(talsim::overlayVolume(handle), 0.3f);
    m_media->setAvVolume(volume);
    QCOMPARE(talsim::overlayVolume(handle), expected);
}

// The test sound uses its own mixer at full volume and turns local playback on for as long as it
// runs; stopping removes the overlay and turns it off again.
void TestTalMixing::loudspeakerTest()
{
    QSignalSpy positions(m_media, &KyMediaManager::playAvValueChanged);
    QVERIFY(m_media->startLoudspeakerTest(m_short.toStdString(), "tal-speaker-0"));
    QVERIFY(talsim::localPlayback());
    const int handle = TalMedia::instance()->testSoundMixer.handle();
    QCOMPARE(talsim::overlayVolume(handle), 1.0f);
    // Its positions come through the same signal as the accompaniment's.
    QVERIFY(positions.wait(2500));
    QCOMPARE(positions.last().at(1).toInt(), 50);
    m_media->stopLoudspeakerTest();
    QVERIFY(!talsim::localPlayback());
    QCOMPARE(talsim::overlayCount(), 0);
}

// The accompaniment and the loudspeaker test share the capture's microphone-only
// switch: ending one leaves the other in the stream.
void TestTalMixing::loudspeakerTestKeepsTheAccompaniment()
{
    m_media->playAv(m_long.toStdString(), 80, true);
    QVERIFY(accompaniment().reporting());
    QVERIFY(!talsim::microphoneOnly());
    QVERIFY(m_media->startLoudspeakerTest(m_short.toStdString(), "tal-speaker-0"));
    m_media->stopLoudspeakerTest();
    // Stopping the test sound must not switch the capture back to microphone only while the
    // accompaniment's overlay is still in the stream.
    QVERIFY(!talsim::microphoneOnly());
    QCOMPARE(talsim::overlayCount(), 1);
    QVERIFY(accompaniment().reporting());
    // Now the last user of the switch ends, and only then does the capture return to microphone
    // only.
    accompaniment().stopOverlayFile();
    QVERIFY(talsim::microphoneOnly());
}

void TestTalMixing::refusedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("reachesSdk");
    QTest::addRow("missing file") << KyTest::tempDir() + QStringLiteral("/none.wav") << true;
    // With the slash the path is 4108 characters long and is refused before AddOverlayFile is
    // called. The missing file above is turned down by the SDK itself, so that call does appear in
    // the log.
    QTest::addRow("path too long for the record") << QStringLiteral("/") + QString(4107, QLatin1Char('a')) << false;
}

void TestTalMixing::refusedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, reachesSdk);

    // A refused loudspeaker test reports the failure and leaves local playback off.
    QVERIFY(!m_media->startLoudspeakerTest(path.toStdString(), ""));
    QVERIFY(!talsim::localPlayback());
    // Counted before playAv below, which can log an AddOverlayFile call of its own.
    QCOMPARE(argsOf(QStringLiteral("IRtcCapture::AddOverlayFile")).size(), reachesSdk ? 1 : 0);

    // A refused accompaniment reports no positions.
    QSignalSpy positions(m_media, &KyMediaManager::playAvValueChanged);
    m_media->playAv(path.toStdString(), 50, false);
    QVERIFY(!accompaniment().reporting());
    QCOMPARE(talsim::overlayCount(), 0);
    QVERIFY(talsim::microphoneOnly());
    QVERIFY(!positions.wait(1500));
}

// Releasing the SDK in the middle of a file must end the reports although nobody called closeAv.
void TestTalMixing::reportsStopWithTheSdk()
{
    QSignalSpy positions(m_media, &KyMediaManager::playAvValueChanged);
    m_media->playAv(m_long.toStdString(), 50, false);
    QVERIFY(positions.wait(2500));
    m_media->releaseMedia();
    positions.clear();
    QVERIFY(!positions.wait(1500));
    // Without the SDK every mixing call is a no-op.
    clearCallLog();
    m_media->playAv(m_short.toStdString(), 50, false);
    m_media->pauseAv(true);
    m_media->setAvVolume(10);
    QVERIFY(calls().isEmpty());
    // This call has a result to give, so without the SDK it returns false instead of silently
    // doing nothing.
    QVERIFY(!m_media->startLoudspeakerTest(m_short.toStdString(), ""));
}

QTEST_GUILESS_MAIN(TestTalMixing)
#include "tst_talmixing.moc"
