// Audio mixing over the simulated engine: the playback level kept in the video
// settings, position reports, pause and resume, seeking, and file paths that a
// printf-built text would break.

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <agorasimulation.h>
#include <kyoption.h>
#include <vendoragora.h>

#include "agorafixture.h"
#include "agoramedia.h"
#include "agoramediamanager.h"
#include "agoramixingmanager.h"
#include "kytest.h"

using namespace AgoraTest;
namespace sim = agora::sim;

namespace {

// A WAV file of the given length (a low byte rate keeps the file small).
QString writeWav(const QString &name, int seconds)
{
    const QString path = KyTest::tempDir() + QLatin1Char('/') + name;
    // The explicit length keeps the embedded zero bytes; without it the text would end after RIFF.
    // With the 28 zeros appended next the header has 44 bytes. Its size fields stay zero, so the
    // duration rests on the byte rate at offset 28 and the bytes after the header: 18000 bytes at
    // 100 per second make 180 seconds.
    QByteArray wav("RIFF\0\0\0\0WAVEfmt ", 16);
    wav.append(QByteArray(28, '\0'));
    wav.replace(28, 4, QByteArray("\x64\0\0\0", 4));  // 100 bytes per second
    wav.append(QByteArray(100 * seconds, '\0'));
    // An empty string tells the caller that the write failed, so a file problem can be told from a
    // mixing problem.
    return KyTest::writeFile(path, wav) ? path : QString();
}

} // namespace

class TestAgoraMixing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playbackSignalVolume_data();
    void playbackSignalVolume();
    void positionReports();
    void awkwardPaths_data();
    void awkwardPaths();
    void pathTooLong();
    void volumeFailure();
    void withoutEngine();

private:
    // Owned here and deleted in cleanup(), because a failing QVERIFY or QCOMPARE returns from the
    // test function at once and would skip a delete at its end.
    VendorAgora *m_vendor = nullptr;
};

void TestAgoraMixing::initTestCase()
{
    useCallLog();
}

void TestAgoraMixing::init()
{
    // The simulation and the call log are reached through free functions and outlive a vendor, so
    // both are reset before each test and each data row. A result injected by one test, such as
    // the -1 for initialize, must not reach the next.
    sim::reset();
    clearCallLog();
    setLesson(1, 8642, 0);
}

void TestAgoraMixing::cleanup()
{
    delete m_vendor;
    m_vendor = nullptr;
}

void TestAgoraMixing::playbackSignalVolume_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<QString>("savedAfter");
    QTest::addRow("missing") << QString() << "204" << "204";
    // 20 is replaced by 204 while 21 is kept; the two rows pin the lower edge from both sides.
    QTest::addRow("20") << "20" << "204" << "204";
    QTest::addRow("21") << "21" << "21" << "21";
    // The upper limit touches the engine value alone: 400 is applied, but the settings keep 500.
    QTest::addRow("500") << "500" << "400" << "500";
    QTest::addRow("not a number") << "loud" << "204" << "204";
}

void TestAgoraMixing::playbackSignalVolume()
{
    QFETCH(QString, saved);
    QFETCH(QString, applied);
    QFETCH(QString, savedAfter);
    // The setting has to be stored before the vendor is constructed, since the constructor is what
    // applies it to the engine.
    setVideoSetting(QStringLiteral("agorasoundvolume"), saved);
    m_vendor = new VendorAgora;
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.playout.signal.volume")), applied);
    QCOMPARE(videoSetting(QStringLiteral("agorasoundvolume")), savedAfter);
    // The getter follows the saved value, not the applied one: in the 500 row it returns 500
    // although the engine got 400.
    QCOMPARE(AgoraMedia::instance()->mixingManager->GetPlaybackSignalVolume(), savedAfter.toInt());
}

void TestAgoraMixing::positionReports()
{
    const QString file = writeWav(QStringLiteral("three-minutes.wav"), 180);
    m_vendor = new VendorAgora;
    KyMediaManager *media = m_vendor->mediaManager();
    // Connected before playback starts, so that first() really is the first report.
    QSignalSpy positions(media, &KyMediaManager::playAvValueChanged);

    media->playAv(file.toStdString(), 60, true);
    QVERIFY(sim::mixingPlaying());
    // One volume argument reaches two engine parameters, the local playout and the published
    // sound.
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.set_file_as_playout_volume")), QStringLiteral("60"));
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.set_file_as_playout_publish_volume")), QStringLiteral("60"));
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.record.signal.volume")), QStringLiteral("0"));
    QVERIFY(positions.wait(2000));
    // Reports carry the position and the duration, both in whole seconds.
    QCOMPARE(positions.first().at(0).toInt(), 0);
    QCOMPARE(positions.first().at(1).toInt(), 180);

    media->avSeekChanged(61);
    // The manager takes seconds and the engine milliseconds, so 61 becomes 61000.
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.mixing.file.position")), QStringLiteral("61000"));
    // Dropping the earlier reports makes first() the first one after the seek.
    positions.clear();
    QVERIFY(positions.wait(2000));
    QCOMPARE(positions.first().at(0).toInt(), 61);
    QCOMPARE(positions.first().at(1).toInt(), 180);

    media->pauseAv(true);
    QVERIFY(!sim::mixingPlaying());
    positions.clear();
    QVERIFY(!positions.wait(1200));
    const int pausedAt = sim::mixingPositionMs();
    media->pauseAv(false);
    QVERIFY(positions.wait(2000));
    // Resuming must go on from the paused position; a restart from the beginning would fall below
    // pausedAt.
    QVERIFY(sim::mixingPositionMs() >= pausedAt);
    // After the seek to 61 only short stretches were played, so a report of 64 or more would mean
    // that the position had jumped.
    QVERIFY(positions.last().at(0).toInt() < 64);

    media->setAvVolume(25);
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.set_file_as_playout_publish_volume")), QStringLiteral("25"));

    media->closeAv();
    QVERIFY(!sim::mixingPlaying());
    positions.clear();
    QVERIFY(!positions.wait(1200));
    // Asked to stop with nothing playing: the engine is still asked.
    clearCallLog();
    QVERIFY(AgoraMedia::instance()->mixingManager->StopAudioMixing());
    // The list comparison demands exactly one setBool call. The inner parentheses are needed
    // because the macro would otherwise split its arguments at the comma inside the braces.
    QCOMPARE(argsOf(QStringLiteral("IRtcEngineParameter::setBool")),
             QList<QJsonArray>{ (QJsonArray{ QStringLiteral("che.audio.stop_file_as_playout"), true }) });
}

void TestAgoraMixing::awkwardPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("quotes") << "say \"hello\".wav";
    QTest::addRow("backslashes") << "back\\slash\\.wav";
    // These marks would be taken as conversions if the path were ever used as a format string.
    QTest::addRow("printf marks") << "100%s %d %n.wav";
    QTest::addRow("non-latin") << QString::fromUtf8("\xe5\xa3\xb0\xe9\x9f\xb3.wav");
}

void TestAgoraMixing::awkwardPaths()
{
    QFETCH(QString, name);
    const QString file = writeWav(name, 5);
    QVERIFY(!file.isEmpty());
    m_vendor = new VendorAgora;
    // Constructing a vendor already sends a setObject call for the volume indication, so the log
    // is cleared to make the count of one below hold.
    clearCallLog();
    QVERIFY(AgoraMedia::instance()->mixingManager->StartAudioMixing(file));
    QVERIFY(sim::mixingPlaying());

    const QList<QJsonArray> objects = argsOf(QStringLiteral("IRtcEngineParameter::setObject"));
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects.first().at(0).toString(), QStringLiteral("che.audio.start_file_as_playout"));
    // The second argument is itself JSON text. Parsing it back and comparing with the original
    // path shows that the escaping loses nothing; broken text would give an empty object and fail
    // the comparison.
    const QJsonObject text = QJsonDocument::fromJson(objects.first().at(1).toString().toUtf8()).object();
    QCOMPARE(text.value(QStringLiteral("filePath")).toString(), file);
    // Comparing with a QJsonValue also proves that the key is there: a missing key is undefined,
    // which differs from false, while toBool() would hide it.
    QCOMPARE(text.value(QStringLiteral("loopback")), QJsonValue(false));
    QCOMPARE(text.value(QStringLiteral("replace")), QJsonValue(false));
    QCOMPARE(text.value(QStringLiteral("cycle")), QJsonValue(-1));
}

void TestAgoraMixing::pathTooLong()
{
    // The start text must fit 511 characters: a path that makes it longer is refused
    // before it reaches the engine, never cut.
    const int overhead = AgoraMixingManager::startText(QString()).size();
    QCOMPARE(overhead, 59);
    // The longest path that fits has 452 characters: 59 for the frame, one slash and 451 letters
    // make 511. One more letter gives 512 and an empty text.
    const QString fits = QStringLiteral("/") + QString(511 - overhead - 1, QLatin1Char('a'));
    QCOMPARE(AgoraMixingManager::startText(fits).size(), 511);
    QVERIFY(AgoraMixingManager::startText(fits + QLatin1Char('a')).isEmpty());
    // Each quote is escaped with a backslash, so it takes two characters of the limit.
    QVERIFY(AgoraMixingManager::startText(QStringLiteral("/a/\"b\"")).contains("\\\"b\\\""));

    m_vendor = new VendorAgora;
    clearCallLog();
    QVERIFY(!AgoraMedia::instance()->mixingManager->StartAudioMixing(fits + QLatin1Char('a')));
    QVERIFY(argsOf(QStringLiteral("IRtcEngineParameter::setObject")).isEmpty());
    QVERIFY(!sim::mixingPlaying());
}

void TestAgoraMixing::volumeFailure()
{
    m_vendor = new VendorAgora;
    AgoraMixingManager *mixing = AgoraMedia::instance()->mixingManager;
    // Sets both volume parameters to 40, the value that must survive the failed change to 70.
    QVERIFY(mixing->AdjustAudioMixingVolume(40));
    sim::setParameterResult("che.audio.set_file_as_playout_volume", -2);
    clearCallLog();
    QVERIFY(!mixing->AdjustAudioMixingVolume(70));
    // One setInt call means that the failure of the playout volume ends the method before the
    // publish volume is tried, which therefore stays at 40.
    QCOMPARE(argsOf(QStringLiteral("IRtcEngineParameter::setInt")).size(), 1);
    QCOMPARE(QString::fromStdString(sim::parameter("che.audio.set_file_as_playout_publish_volume")), QStringLiteral("40"));

    // A file the engine cannot open: no position reports.
    QSignalSpy positions(mixing, &AgoraMixingManager::SigAudioPosChange);
    QVERIFY(!mixing->StartAudioMixing(QStringLiteral("/no/such/file.mp3")));
    QVERIFY(!positions.wait(1000));
    QVERIFY(mixing->SetAudioMixingPosition(75) == false);  // nothing plays
}

void TestAgoraMixing::withoutEngine()
{
    // A manager on which Create() was never called answers with plain failure values and a
    // duration of 0. After Create(nullptr) the duration is -7 instead, so the two states can be
    // told apart.
    AgoraMixingManager closed;
    QVERIFY(!closed.StartAudioMixing(writeWav(QStringLiteral("x.wav"), 1)));
    QVERIFY(!closed.StopAudioMixing());
    QCOMPARE(closed.GetAudioMixingDuration(), 0);
    QCOMPARE(closed.PlayAudioEffect(QStringLiteral("x")), 1);
    closed.Create(nullptr);  // a wrapper without interface
    QCOMPARE(closed.GetAudioMixingDuration(), -7);
    QVERIFY(!closed.StartAudioMixing(writeWav(QStringLiteral("x.wav"), 1)));

    // Must come before the constructor, which initializes the engine. After the failure there is
    // no mixing manager, and playAv() has to cope with that.
    sim::setInitializeResult(-1);
    m_vendor = new VendorAgora;
    QVERIFY(!AgoraMedia::instance()->mixingManager);
    m_vendor->mediaManager()->playAv("x.wav", 10, false);  // nothing to do, nothing breaks
}

QTEST_GUILESS_MAIN(TestAgoraMixing)
#include "tst_agoramixing.moc"
