// The SDK's reports reaching the media manager as queued signals from the SDK's own
// threads: pictures of the own camera and of remote users (padded frames keep their
// colour), levels, quality and bit rates, reconnection, camera states and players.

#include <QImage>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <kymediamanager.h>
#include <kyoption.h>
#include <talsimulation.h>
#include <vendortal.h>

#include "ctalmediacallback.h"
#include "kytalsignals.h"
#include "latestpictures.h"
#include "talfixture.h"
#include "talmedia.h"

using namespace TalTest;

// Starts a fresh VendorTal against the simulated SDK for each test row, feeds it talsim input and
// checks what the media manager signals or which players TalMedia holds. Conditions that must hold
// from the first report go into talsim before startVendor, which waits for publishStart; later
// events follow it. SDK reports arrive as queued signals, so a test either waits on a spy or calls
// talsim::flush() and then processEvents() before it looks at results. m_vendor and m_media are
// set by startVendor and hold until cleanup.
Q_DECLARE_METATYPE(Global::NetworkState)
Q_DECLARE_METATYPE(Global::Role)

namespace {
// The RGB expected for the Y, U, V triples given to talsim: 81, 90, 240 converts to about (254, 0,
// 0) and 41, 240, 110 to about (0, 0, 255), using video-range BT.601.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
}

// QtTest runs the private slots in order of declaration and feeds a test from the slot of the same
// name with _data. init and cleanup run around every data row, so no row sees the vendor or
// simulation state of another.
class TestTalEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void localPicture();
    void remotePictures_data();
    void remotePictures();
    void picturesAreReused_data();
    void picturesAreReused();
    void levelConversion_data();
    void levelConversion();
    void levelWindow();
    void remoteLevel();
    void quality_data();
    void quality();
    void bandwidth_data();
    void bandwidth();
    void reconnection();
    void cameraStates_data();
    void cameraStates();
    void playersPerUser();
    void usersPresentAtJoin();

private:
    void startVendor(int role, int roomType);

    VendorTal *m_vendor = nullptr;
    KyMediaManager *m_media = nullptr;
};

// The call log is switched on once for the whole run; init only empties it.
void TestTalEvents::initTestCase()
{
    useCallLog();
    setVideoSetting(QStringLiteral("cameraid_tal"), QStringLiteral("tal-camera-0"));
}

// Resetting the simulation here drops the users, levels and statistics of the previous row before
// a new vendor is made.
void TestTalEvents::init()
{
    talsim::reset();
    clearCallLog();
}

// QtTest also calls this after a failed check, so the vendor goes away even when a test returns
// early. m_media was obtained from the vendor and is only cleared here, not deleted.
void TestTalEvents::cleanup()
{
    delete m_vendor;
    m_vendor = nullptr;
    m_media = nullptr;
}

// Creates the vendor for a role in lesson 808, the number found again in the stream names
// "kaiyo_808_<user>" and in the reconnection signals. Simulated users who should already be in the
// room must be added before this call.
void TestTalEvents::startVendor(int role, int roomType)
{
    setLesson(role, 808, roomType);
    m_vendor = new VendorTal;
    m_media = m_vendor->mediaManager();
    // Attached before start(), so that a quick publishStart cannot slip past the wait below.
    QSignalSpy published(m_media, &KyMediaManager::publishStart);
    m_vendor->start();
    QVERIFY(published.wait(5000));
    // Lets the reports caused by joining finish and delivers the queued ones, so that spies
    // created by the test afterwards begin with a settled state.
    QVERIFY(talsim::flush());
    QCoreApplication::processEvents();
}

void TestTalEvents::localPicture()
{
    // Set before the start so that the first captured frame is already red.
    talsim::setCaptureColour(81, 90, 240);
    startVendor(1, 1);
    QSignalSpy pictures(m_media, &KyMediaManager::publishImageChanged);
    QThread *deliveredOn = nullptr;
    connect(m_media, &KyMediaManager::publishImageChanged, this, [&] { deliveredOn = QThread::currentThread(); });
    QVERIFY(pictures.wait(3000));
    const QImage image = pictures.last().at(0).value<QImage>();
    QCOMPARE(image.size(), QSize(320, 240));
    QVERIFY(showsColour(image, kRed));
    QCOMPARE(deliveredOn, QThread::currentThread());
}

// The sender ids are also the Global::Role numbers: 1 teacher, 2 student, 4 assistant. Only an
// assistant gets pictures through the assistant signal, which adds the sender's role because it
// watches both teacher and student.
void TestTalEvents::remotePictures_data()
{
    QTest::addColumn<int>("ownRole");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("assistantSignal");

    QTest::addRow("teacher sees the student") << 1 << "2" << false;
    QTest::addRow("student sees the teacher") << 2 << "1" << false;
    QTest::addRow("assistant sees the teacher") << 4 << "1" << true;
    QTest::addRow("assistant sees the student") << 4 << "2" << true;
}

void TestTalEvents::remotePictures()
{
    QFETCH(int, ownRole);
    QFETCH(QString, sender);
    QFETCH(bool, assistantSignal);

    // A spy stores signal arguments as QVariants, so the role type has to be known to the
    // meta-type system before the assistant signal is recorded.
    qRegisterMetaType<Global::Role>("Global::Role");
    startVendor(ownRole, 1);
    QSignalSpy plain(m_media, &KyMediaManager::playImageChanged);
    QSignalSpy assistant(m_media, &KyMediaManager::assistantPlayImageChanged);
    QSignalSpy playStarts(m_media, &KyMediaManager::playStart);
    // An odd chroma width (125) in rows padded past it.
    talsim::remoteUserPublish(sender.toStdString(), "kaiyo_808_" + sender.toStdString(), 41, 240, 110, 250, 142);
    QSignalSpy &wanted = assistantSignal ? assistant : plain;
    QVERIFY(wanted.wait(3000));
    // Delivers whatever is still under way, so that the zero below would catch a picture that also
    // went out on the other signal.
    QVERIFY(talsim::flush());
    QCoreApplication::processEvents();
    QCOMPARE((assistantSignal ? plain : assistant).count(), 0);
    // Several pictures may have arrived by now, but playback start is reported once per stream,
    // not once per picture.
    QCOMPARE(playStarts.count(), 1);
    const QImage image = wanted.last().at(0).value<QImage>();
    QCOMPARE(image.size(), QSize(250, 142));
    QVERIFY(showsColour(image, kBlue));
    if (assistantSignal)
        QCOMPARE(int(wanted.last().at(1).value<Global::Role>()), sender.toInt());
}

void TestTalEvents::picturesAreReused_data()
{
    QTest::addColumn<int>("ownRole");
    QTest::addColumn<QStringList>("senders"); // none: the own camera
    QTest::addRow("own camera") << 1 << QStringList{};
    QTest::addRow("teacher sees the student") << 1 << QStringList{ "2" };
    QTest::addRow("assistant sees the teacher and the student") << 4 << QStringList{ "1", "2" };
}

// A receiver that keeps the latest picture of each stream (as the video widgets do)
// gets the few pictures it let go back with later frames, not a new picture per
// frame, each showing its stream's colour; each stream (the camera, each player)
// has its own, also at different sizes.
void TestTalEvents::picturesAreReused()
{
    QFETCH(int, ownRole);
    QFETCH(QStringList, senders);
    qRegisterMetaType<Global::Role>("Global::Role");
    talsim::setCaptureColour(81, 90, 240);
    startVendor(ownRole, 1);
    // The second argument selects the own camera when no senders are given, the third the
    // assistant signal. Stream 0 is the camera, captured in red; other stream numbers are remote
    // users, who publish in blue below.
    LatestPictures received(m_media, senders.isEmpty(), ownRole == Global::Assistant,
                            [](int stream, const QImage &image, const QImage &) {
                                return showsColour(image, stream == 0 ? kRed : kBlue);
                            });
    for (int i = 0; i < senders.size(); ++i) {
        const std::string id = senders.at(i).toStdString();
        // Each sender gets its own size, 250x142 for the first and 314x178 for the second, so a
        // picture reused across streams would not fit.
        talsim::remoteUserPublish(id, "kaiyo_808_" + id, 41, 240, 110, 250 + 64 * i, 142 + 36 * i);
    }
    constexpr int kFrames = 16;
    // The own-camera row has an empty sender list but still one stream to wait for, hence qMax.
    QTRY_VERIFY_WITH_TIMEOUT(received.have(qMax(1, senders.size()), kFrames), 20000);
    LatestPictures::verifyReused(received, kFrames);
}

// A level of 0 to 100 is scaled to 0 to 32767 and truncated: 50 gives 16383.5 and so 16383, 1
// gives 327.67 and so 327.
void TestTalEvents::levelConversion_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("volume");
    QTest::addRow("100") << 100 << 32767;
    QTest::addRow("50") << 50 << 16383;
    QTest::addRow("1") << 1 << 327;
    QTest::addRow("0") << 0 << 0;
}

// Checks the conversion function directly first, then the same value along the whole way from the
// simulated microphone to the manager's signal.
void TestTalEvents::levelConversion()
{
    QFETCH(int, level);
    QFETCH(int, volume);
    QCOMPARE(CTALMediaCallBack::toVolume(level), volume);

    startVendor(2, 0);
    talsim::setMicrophoneLevel(level);
    QVERIFY(talsim::flush());
    QSignalSpy levels(m_media, &KyMediaManager::localRecordAudioVolumeChanged);
    QVERIFY(levels.wait(2000));
    QCOMPARE(levels.last().at(0).toInt(), volume);
}

// The level list is a sliding window of the latest six volumes with the newest at the end, filled
// with zeros at first.
void TestTalEvents::levelWindow()
{
    startVendor(2, 0);
    // Connected by the one-argument signature; the two-argument form gets 32768.
    QSignalSpy lists(m_media, SIGNAL(localRecordAudioVolumeListChanged(QList<int>)));
    QList<int> twoArgumentMax;
    connect(m_media, &KyMediaManager::localRecordAudioVolumeListChanged, this,
            [&](const QList<int> &, int maxVolume) { twoArgumentMax << maxVolume; });
    QVERIFY(lists.wait(2000));
    QCOMPARE(lists.last().at(0).value<QList<int>>(), (QList<int>{ 0, 0, 0, 0, 0, 0 }));
    talsim::setMicrophoneLevel(100);
    // Keeps running the event loop until a loud value has entered the window.
    QTRY_VERIFY(lists.last().at(0).value<QList<int>>().contains(32767));
    QList<int> first;
    // The last window may already hold several loud values, such as { 0, 0, 0, 0, 32767, 32767 },
    // so the recorded ones are searched from the oldest for the first that contains one.
    for (const QList<QVariant> &args : lists) {
        const QList<int> window = args.at(0).value<QList<int>>();
        if (window.contains(32767)) {
            first = window;
            break;
        }
    }
    QCOMPARE(first, (QList<int>{ 0, 0, 0, 0, 0, 32767 }));
    QVERIFY(!twoArgumentMax.isEmpty());
    QCOMPARE(twoArgumentMax.last(), 32768);
}

void TestTalEvents::remoteLevel()
{
    // Set before the teacher publishes, so that the player's reports carry level 50, which
    // converts to 16383.
    talsim::setRemoteLevel("1", 50);
    startVendor(2, 1);
    QSignalSpy levels(m_media, &KyMediaManager::remotePlayAudioVolumeChanged);
    QSignalSpy own(m_media, &KyMediaManager::userAudioVolumeChanged);
    talsim::remoteUserPublish("1", "kaiyo_808_1", 81, 90, 240);
    QVERIFY(levels.wait(3000));
    QCOMPARE(levels.last().at(0).toInt(), 16383);
    // The teacher's own level, under its number; it falls to silence when the teacher
    // stops sending instead of keeping the last level.
    QTRY_VERIFY(!own.isEmpty());
    QCOMPARE(own.last(), (QList<QVariant>{ 1, 16383 }));
    talsim::remoteUserStopPublish("1");
    QTRY_COMPARE(own.last(), (QList<QVariant>{ 1, 0 }));
    // After the zero has arrived, any level report still on its way is delivered too; it must not
    // bring back 16383.
    QVERIFY(talsim::flush());
    QCoreApplication::processEvents();
    QCOMPARE(own.last(), (QList<QVariant>{ 1, 0 }));
}

// Only 0, 1 and 2 have a state of their own; 3 and 9 show that larger values become unknown.
void TestTalEvents::quality_data()
{
    QTest::addColumn<unsigned>("quality");
    QTest::addColumn<int>("state");
    QTest::addRow("0 great") << 0u << int(Global::NetworkGreat);
    QTest::addRow("1 fine") << 1u << int(Global::NetworkFine);
    QTest::addRow("2 bad") << 2u << int(Global::NetworkBad);
    QTest::addRow("3 unknown") << 3u << int(Global::NetworkUnknown);
    QTest::addRow("9 unknown") << 9u << int(Global::NetworkUnknown);
}

void TestTalEvents::quality()
{
    QFETCH(unsigned, quality);
    QFETCH(int, state);
    // Set before the start so that the first statistics report seen by the spy already has this
    // quality.
    talsim::setStatistics(0, 0, 0, 0, quality);
    startVendor(1, 0);
    QSignalSpy states(m_media, &KyMediaManager::meidaNetworkState);
    QVERIFY(states.wait(2000));
    QCOMPARE(int(states.last().at(0).value<Global::NetworkState>()), state);
}

// In the first row, sending adds up to 128.4, truncated to 128 and divided to 16; truncating each
// part first would give 127 and then 15. Receiving adds up to 7.9, truncated to 7, which leaves 0.
void TestTalEvents::bandwidth_data()
{
    QTest::addColumn<float>("videoSend");
    QTest::addColumn<float>("audioSend");
    QTest::addColumn<float>("videoRecv");
    QTest::addColumn<float>("audioRecv");
    QTest::addColumn<long>("send");
    QTest::addColumn<long>("receive");
    // The sums are truncated first, then divided by 8.
    QTest::addRow("fractions") << 100.5f << 27.9f << 7.6f << 0.3f << 16L << 0L;
    QTest::addRow("whole") << 800.0f << 64.0f << 480.0f << 32.0f << 108L << 64L;
    QTest::addRow("idle") << 0.0f << 0.0f << 0.0f << 0.0f << 0L << 0L;
}

void TestTalEvents::bandwidth()
{
    QFETCH(float, videoSend);
    QFETCH(float, audioSend);
    QFETCH(float, videoRecv);
    QFETCH(float, audioRecv);
    QFETCH(long, send);
    QFETCH(long, receive);
    talsim::setStatistics(videoSend, audioSend, videoRecv, audioRecv, 0);
    startVendor(1, 0);
    QSignalSpy rates(m_media, &KyMediaManager::mediaBandwidth);
    QVERIFY(rates.wait(2000));
    QCOMPARE(rates.last().at(0).value<long>(), send);
    QCOMPARE(rates.last().at(1).value<long>(), receive);
}

void TestTalEvents::reconnection()
{
    startVendor(1, 1);
    QSignalSpy lost(m_media, &KyMediaManager::mediaDisconnect);
    QSignalSpy back(m_media, &KyMediaManager::mediaReconnect);
    QSignalSpy published(m_media, &KyMediaManager::publishStart);
    // Joining has already logged a StartPublish, so the log is emptied here for the zero further
    // down to mean that reconnecting added none.
    clearCallLog();

    talsim::loseConnection();
    QVERIFY(lost.wait(2000));
    QCOMPARE(lost.first().at(0).toString(), QStringLiteral("808"));
    QVERIFY(m_media->isPublishing());  // still counts as joined

    talsim::restoreConnection();
    QVERIFY(back.wait(2000));
    QCOMPARE(back.first().at(0).toString(), QStringLiteral("808"));
    QVERIFY(talsim::flush());
    QCoreApplication::processEvents();
    // A reconnection does not publish again.
    QCOMPARE(calls(QStringLiteral("IRtcCapture::StartPublish")).size(), 0);
    QCOMPARE(published.count(), 0);
}

void TestTalEvents::cameraStates_data()
{
    QTest::addColumn<int>("ownRole");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");  // "" none, else "local,enabled"

    QTest::addRow("teacher: student leaves") << 1 << "leave" << "2" << "0,0";
    QTest::addRow("teacher: assistant leaves") << 1 << "leave" << "4" << "";
    // For an assistant the "local" flag tells the two watched users apart: true stands for the
    // teacher, false for the student. Others who leave cause no signal.
    QTest::addRow("assistant: teacher leaves") << 4 << "leave" << "1" << "1,0";
    QTest::addRow("assistant: student leaves") << 4 << "leave" << "2" << "0,0";
    QTest::addRow("assistant: other leaves") << 4 << "leave" << "7" << "";
    QTest::addRow("student: remote camera off") << 2 << "camera-off" << "1" << "0,0";
    QTest::addRow("student: remote camera on") << 2 << "camera-on" << "1" << "0,1";
    QTest::addRow("student: own camera report") << 2 << "camera-on" << "2" << "";
    QTest::addRow("teacher: first remote picture") << 1 << "publish" << "2" << "0,1";
    QTest::addRow("teacher: assistant's first picture") << 1 << "publish" << "4" << "";
}

// Every row has the remote user join first, performs one report and compares the full list of
// state changes, so an extra or repeated signal fails as well as a missing one.
void TestTalEvents::cameraStates()
{
    QFETCH(int, ownRole);
    QFETCH(QString, report);
    QFETCH(QString, user);
    QFETCH(QString, expected);

    startVendor(ownRole, 1);
    const std::string id = user.toStdString();
    talsim::remoteUserJoin(id);
    // The join is settled before the spy exists, so anything it causes is not counted as the
    // result of the report.
    QVERIFY(talsim::flush());
    QCoreApplication::processEvents();
    QSignalSpy states(m_media, &KyMediaManager::cameraStateChange);
    if (report == QLatin1String("leave"))
        talsim::remoteUserLeave(id);
    else if (report == QLatin1String("publish"))
        talsim::remoteUserPublish(id, "kaiyo_808_" + id, 81, 90, 240);
    else
        talsim::remoteCameraOpened(id, report == QLatin1String("camera-on"));
    // A fixed wait instead of waiting on the spy, since the assistant's row expects no signal at
    // all.
    if (report == QLatin1String("publish"))
        QTest::qWait(400);  // the first picture
    QVERIFY(talsim::flush());
    QCoreApplication::processEvents();

    QStringList got;
    for (const QList<QVariant> &args : qAsConst(states))
        got << QStringLiteral("%1,%2").arg(int(args.at(0).toBool())).arg(int(args.at(1).toBool()));
    QCOMPARE(got, expected.isEmpty() ? QStringList() : QStringList{ expected });
}

void TestTalEvents::playersPerUser()
{
    startVendor(1, 1);
    TalMedia *media = TalMedia::instance();
    talsim::remoteUserPublish("2", "kaiyo_808_2", 81, 90, 240);
    QVERIFY(talsim::flush());
    QCOMPARE(media->playerCount(), 1);

    // A new stream of the same user reuses its player.
    talsim::remoteUserPublish("2", "kaiyo_808_2b", 81, 90, 240);
    QVERIFY(talsim::flush());
    QCOMPARE(media->playerCount(), 1);
    // The player count alone would not show that the old stream was given up, so the list of
    // playing streams is checked as well.
    QCOMPARE(talsim::playingStreams(), (std::vector<std::string>{ "kaiyo_808_2b" }));

    talsim::remoteUserPublish("4", "kaiyo_808_4", 81, 90, 240);
    QVERIFY(talsim::flush());
    QCOMPARE(media->playerCount(), 2);
    talsim::remoteUserStopPublish("4");
    QVERIFY(talsim::flush());
    QCOMPARE(media->playerCount(), 1);
    // A user without a player changes nothing.
    media->stopPlay(QStringLiteral("7"));
    QCOMPARE(media->playerCount(), 1);

    // Leaving drops every player at once.
    m_vendor->stop();
    QCOMPARE(media->playerCount(), 0);
    QVERIFY(talsim::playingStreams().empty());
}

void TestTalEvents::usersPresentAtJoin()
{
    // Users already in the room get a player for their first non-empty stream; a
    // user who publishes nothing gets none.
    talsim::remoteUserPublish("2", "kaiyo_808_2", 81, 90, 240);
    // Joins without a stream, so only user 2 can account for the single player expected below.
    talsim::remoteUserJoin("4");
    startVendor(1, 1);
    QCOMPARE(TalMedia::instance()->playerCount(), 1);
    QCOMPARE(talsim::playingStreams(), (std::vector<std::string>{ "kaiyo_808_2" }));
}

// QImage works without a GUI application; the core application made here supplies the event loop
// that delivers the queued signals.
QTEST_GUILESS_MAIN(TestTalEvents)
#include "tst_talevents.moc"
