// The publish road of the Agora line through VendorAgora over the simulated engine:
// join with the role as uid, publishStart, the camera state, the delayed
// stopFinished, the stop types, server recording and the call log of a publish.

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include <agorasimulation.h>
#include <kyoption.h>
#include <vendoragora.h>

#include "agorafixture.h"
#include "agoramediamanager.h"
#include "kytest.h"
#include "servicedouble.h"

using namespace AgoraTest;
namespace sim = agora::sim;

class TestAgoraVendor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void publishRoad_data();
    void publishRoad();
    void stopTypes_data();
    void stopTypes();
    void callLogOfPublish();
    void joinRefused();
    void restartReachesManager();

private:
    // One local HTTP double serves the whole class; init() clears its recorded requests between
    // rows.
    KyTest::ServiceDouble m_service;
};

void TestAgoraVendor::initTestCase()
{
    // Registering the enum by name lets Qt carry it as a signal argument, in queued connections
    // and in signal spies.
    qRegisterMetaType<Global::STOP_TYPE>("Global::STOP_TYPE");
    QVERIFY(m_service.start());
    // Recording calls go to the double, never to a real address.
    QString ini;
    QTextStream s(&ini);
    s << "[Url]\nAgoraRecordStartUrl=" << m_service.httpUrl() << "/teko/agora-adapter/createchannel\n"
      << "AgoraRecordStopUrl=" << m_service.httpUrl() << "/teko/agora-adapter/leavechannel\n"
      << "[agora]\nappId=00112233445566778899aabbccddeeff\n";
    s.flush();
    // The settings have to be in place before a test constructs its first vendor, so they are
    // written once here.
    QVERIFY(KyTest::writeFile(KyOption::getSettingFile(), ini.toUtf8()));
    useCallLog();
}

void TestAgoraVendor::init()
{
    sim::reset();
    clearCallLog();
    m_service.reset();
}

void TestAgoraVendor::publishRoad_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("roomType");
    QTest::addColumn<QString>("cameraId");
    QTest::addColumn<bool>("video");

    // Uses the second camera, so that falling back to the first device would be noticed by the
    // device comparison in publishRoad().
    QTest::addRow("teacher, camera room") << 1 << 1 << "sim-camera-1" << true;
    QTest::addRow("student, camera room") << 2 << 1 << "sim-camera-0" << true;
    QTest::addRow("student, audio room") << 2 << 0 << "sim-camera-0" << false;
    // Both "-1" and an empty id count as no camera: the publish still succeeds, but without video.
    QTest::addRow("teacher, no camera chosen") << 1 << 1 << "-1" << false;
    QTest::addRow("teacher, empty camera") << 1 << 1 << "" << false;
    // Role 4 sends no video even with a camera chosen and a camera room.
    QTest::addRow("assistant") << 4 << 1 << "sim-camera-1" << false;
}

void TestAgoraVendor::publishRoad()
{
    QFETCH(int, role);
    QFETCH(int, roomType);
    QFETCH(QString, cameraId);
    QFETCH(bool, video);

    // Role, room and camera are stored before the vendor exists, so neither its construction nor
    // start() can work with values left by the previous row.
    setLesson(role, 4321, roomType);
    setVideoSetting(QStringLiteral("cameraid"), cameraId);
    VendorAgora vendor;
    QCOMPARE(vendor.vendorName(), 2);
    KyMediaManager *media = vendor.mediaManager();
    QVERIFY(media);

    QSignalSpy published(media, &KyMediaManager::publishStart);
    QSignalSpy stopped(media, &KyMediaManager::stopFinished);
    QSignalSpy camera(media, &KyMediaManager::cameraStateChange);
    QSignalSpy finished(&vendor, &Vendor::startOrStopFinished);
    QThread *deliveredOn = nullptr;
    connect(media, &KyMediaManager::publishStart, this, [&] { deliveredOn = QThread::currentThread(); });
    const QString recordPath = QStringLiteral("/teko/agora-adapter/createchannel");
    // Taken before start(), so that the checks below look for a request beyond this number.
    const int recordsBefore = m_service.requests(recordPath).size();
    clearCallLog();

    QElapsedTimer clock;
    // Started before vendor.start(), so the measured time can't be shorter than the delay it has
    // to prove.
    clock.start();
    vendor.start();
    // The publishing state is set as soon as start() returns, while publishStart arrives later
    // through the event loop.
    QVERIFY(media->isPublishing());
    QVERIFY(published.wait(5000));
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(camera.count(), 1);
    // The first argument is true in every row, even without video; the second one tells whether
    // the camera is really in use.
    QCOMPARE(camera.first().at(0).toBool(), true);
    QCOMPARE(camera.first().at(1).toBool(), video);

    const QList<QJsonArray> joins = argsOf(QStringLiteral("IRtcEngine::joinChannel"));
    QCOMPARE(joins.size(), 1);
    // The arguments are an empty first text, the room number as channel, an empty third text and
    // the role as uid. A teacher in room 4321 thus joins channel "4321" as uid 1.
    QCOMPARE(joins.first(), (QJsonArray{ QString(), QStringLiteral("4321"), QString(), role }));
    QCOMPARE(QString::fromStdString(sim::channelName()), QStringLiteral("4321"));
    QCOMPARE(sim::captureRunning(), video);
    QCOMPARE(sim::sendingVideo(), video);
    if (video)
        QCOMPARE(QString::fromStdString(sim::currentVideoDevice()), cameraId);

    QStringList texts;
    for (const QJsonArray &a : argsOf(QStringLiteral("IRtcEngineParameter::setParameters")))
        texts << a.at(0).toString();
    // Sent in every row, whatever the role.
    QVERIFY(texts.contains(QStringLiteral("{\"che.audio.enable.agc\":false}")));
    const QString muteMe = QStringLiteral("{\"rtc.audio.mute_me\":true,\"che.audio.mute_me\":true}");
    // arg() fills both places of %1 with the same uid. Because the role serves as uid, 1 and 2
    // below are the teacher and the student.
    const QString highStream = QStringLiteral(
        "{\"rtc.video.set_remote_video_stream\":{\"uid\":%1,\"stream\":0}, \"che.video.setstream\":{\"uid\":%1,\"stream\":0}}");
    // Comparing with the condition checks both sides: an assistant must send these texts and the
    // other roles must not.
    QCOMPARE(texts.contains(muteMe), role == 4);
    QCOMPARE(texts.contains(highStream.arg(1)), role == 4);
    QCOMPARE(texts.contains(highStream.arg(2)), role == 4);

    // Only the teacher starts the server recording, with the room as channel.
    if (role == 1) {
        QVERIFY(m_service.waitForRequests(recordPath, recordsBefore + 1));
        const QJsonObject entry = m_service.requests(recordPath).last().toObject();
        // Two levels are unpacked: the double records the HTTP body as a string, and the JSON in
        // it has a "body" object of its own that holds channelName.
        const QJsonObject body = QJsonDocument::fromJson(entry.value(QStringLiteral("body")).toString().toUtf8()).object();
        QCOMPARE(body.value(QStringLiteral("body")).toObject().value(QStringLiteral("channelName")).toString(),
                 QStringLiteral("4321"));
    }

    // Publishing begins with a stop: stopFinished follows 3500 ms after the start.
    QVERIFY(stopped.wait(6000));
    QVERIFY(clock.elapsed() >= 3500);
    QCOMPARE(finished.count(), 1);  // stop type 0: nothing more
    // Checked after the delay has passed, so a recording request sent late for another role would
    // have had time to show up.
    if (role != 1)
        QCOMPARE(m_service.requests(recordPath).size(), recordsBefore);
}

void TestAgoraVendor::stopTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("finishedSignals");
    QTest::addColumn<int>("changeVendorIndex");

    // In changeVendorIndex, -1 means that enableChangeVendor must not be emitted. Index 3 is given
    // in the first two rows to show that types 0 and 1 don't pass it on.
    QTest::addRow("nothing follows") << 0 << 3 << 0 << -1;
    QTest::addRow("startOrStopFinished") << 1 << 3 << 1 << -1;
    QTest::addRow("enableChangeVendor") << 2 << 4 << 0 << 4;
}

void TestAgoraVendor::stopTypes()
{
    QFETCH(int, type);
    QFETCH(int, index);
    QFETCH(int, finishedSignals);
    QFETCH(int, changeVendorIndex);

    setLesson(1, 4321, 1);
    VendorAgora vendor;
    QSignalSpy finished(&vendor, &Vendor::startOrStopFinished);
    QSignalSpy change(&vendor, &Vendor::enableChangeVendor);
    QSignalSpy stopped(vendor.mediaManager(), &KyMediaManager::stopFinished);

    // The type chosen here decides which signal of the vendor accompanies stopFinished, so it has
    // to be set before stop().
    vendor.setStopType(Global::STOP_TYPE(type), index);
    // A stop without a joined channel calls nothing but still reports.
    clearCallLog();
    vendor.stop();
    QVERIFY(stopped.wait(6000));
    QCOMPARE(argsOf(QStringLiteral("IRtcEngine::leaveChannel")).size(), 0);
    // Read right after the wait, so the vendor's own signal must have been emitted by the time
    // stopFinished has been delivered.
    QCOMPARE(finished.count(), finishedSignals);
    QCOMPARE(change.count(), changeVendorIndex < 0 ? 0 : 1);
    if (changeVendorIndex >= 0)
        QCOMPARE(change.first().at(0).toInt(), changeVendorIndex);

    // initialize() again resets the index and keeps the one media manager.
    KyMediaManager *before = vendor.mediaManager();
    vendor.initialize();
    QCOMPARE(vendor.mediaManager(), before);
    // The log was last cleared before stop(), so this covers initialize() as well: no second
    // engine may be created.
    QCOMPARE(calls(QStringLiteral("createAgoraRtcEngine")).size(), 0);
    if (type == 2) {
        change.clear();
        // The stop type survives initialize() but the index does not: this second stop still emits
        // enableChangeVendor, now with 0 instead of 4.
        vendor.stop();
        QVERIFY(change.wait(6000));
        QCOMPARE(change.first().at(0).toInt(), 0);
    }
}

void TestAgoraVendor::callLogOfPublish()
{
    setLesson(1, 98765, 1);
    setVideoSetting(QStringLiteral("cameraid"), QStringLiteral("sim-camera-0"));
    VendorAgora vendor;
    QSignalSpy published(vendor.mediaManager(), &KyMediaManager::publishStart);

    // Looks at the calls made by the constructor, so it has to come before the log is cleared for
    // the publish.
    const QList<QJsonArray> objects = argsOf(QStringLiteral("IRtcEngineParameter::setObject"));
    QVERIFY(objects.contains(QJsonArray{ QStringLiteral("che.audio.volume_indication"),
                                         QStringLiteral("{\"interval\":50,\"smooth\":5}") }));
    QCOMPARE(argsOf(QStringLiteral("IRtcEngine::setChannelProfile")), QList<QJsonArray>{ QJsonArray{ 0 } });
    QCOMPARE(argsOf(QStringLiteral("IRtcEngine::enableVideo")).size(), 1);

    clearCallLog();
    vendor.start();
    QVERIFY(published.wait(5000));

    QStringList texts;
    for (const QJsonArray &a : argsOf(QStringLiteral("IRtcEngineParameter::setParameters")))
        texts << a.at(0).toString();
    // The whole list is compared, so order and number matter: capture and rendering are switched
    // on, then the video is unmuted, then the gain control is turned off. One more setParameters
    // call during a publish fails the test.
    const QStringList expected = {
        QStringLiteral("{\"rtc.video.capture\":true,\"che.video.local.capture\":true,"
                       "\"che.video.local.render\":true,\"che.video.local.send\":true}"),
        QStringLiteral("{\"rtc.video.mute_me\":false,\"che.video.local.send\":true}"),
        QStringLiteral("{\"che.audio.enable.agc\":false}"),
    };
    QCOMPARE(texts, expected);
    QCOMPARE(argsOf(QStringLiteral("IRtcEngine::joinChannel")),
             QList<QJsonArray>{ (QJsonArray{ QString(), QStringLiteral("98765"), QString(), 1 }) });

    // After the join the volumes are brought back (restore reads both devices).
    QVERIFY(!argsOf(QStringLiteral("IAudioDeviceManager::getPlaybackDeviceVolume")).isEmpty());

    // Stopping a joined channel leaves it; camera off comes first.
    clearCallLog();
    vendor.stop();
    texts.clear();
    for (const QJsonArray &a : argsOf(QStringLiteral("IRtcEngineParameter::setParameters")))
        texts << a.at(0).toString();
    // Leaving sends no setParameters text at all.
    QCOMPARE(texts, QStringList());
    QCOMPARE(argsOf(QStringLiteral("IRtcEngine::leaveChannel")).size(), 1);
    QVERIFY(!vendor.mediaManager()->isPublishing());
    // The teacher's stop also ends the server recording, through the second address written in
    // initTestCase().
    QVERIFY(m_service.waitForRequests(QStringLiteral("/teko/agora-adapter/leavechannel")));
}

void TestAgoraVendor::joinRefused()
{
    setLesson(2, 555, 0);
    VendorAgora vendor;
    QSignalSpy errors(vendor.mediaManager(), &KyMediaManager::errors);
    QSignalSpy published(vendor.mediaManager(), &KyMediaManager::publishStart);
    // Set after the construction and before start(), because the join is made by start().
    sim::setJoinChannelResult(-17);
    vendor.start();
    // Counted without waiting: the error must be emitted before start() returns. It carries a
    // title, the engine's code as text and the number 3.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("joinChannel failed"));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("return code:-17"));
    QCOMPARE(errors.first().at(2).toInt(), 3);
    QVERIFY(!vendor.mediaManager()->isPublishing());
    // Gives a publishStart that was already queued half a second to appear; after a refused join
    // none may come.
    QVERIFY(!published.wait(500));
}

// A media manager whose engine was released and started again by a publish still
// gets the events, frames and mixing positions of the new engine's objects.
void TestAgoraVendor::restartReachesManager()
{
    setLesson(1, 321, 1);
    setVideoSetting(QStringLiteral("cameraid"), QStringLiteral("sim-camera-0"));
    VendorAgora vendor;
    KyMediaManager *media = vendor.mediaManager();
    // Takes down the engine made with the vendor, while the manager itself lives on and keeps its
    // address.
    media->releaseMedia();
    QCOMPARE(sim::liveEngineCount(), 0);

    // The spies are connected to the manager between the two engines, so what they record can come
    // only from the new one.
    QSignalSpy published(media, &KyMediaManager::publishStart);
    QSignalSpy pictures(media, &KyMediaManager::publishImageChanged);
    QSignalSpy positions(media, &KyMediaManager::playAvValueChanged);
    QSignalSpy errors(media, &KyMediaManager::errors);
    // Called on the manager directly; publishing has to create the missing engine itself.
    media->startLocalPublish();
    QCOMPARE(sim::liveEngineCount(), 1);
    QVERIFY(published.wait(5000));
    // The first picture may have come during the wait for publishStart, and wait() alone would
    // miss it.
    QVERIFY(pictures.count() > 0 || pictures.wait(3000));

    const QString file = KyTest::tempDir() + QStringLiteral("/tone.wav");
    QByteArray wav("RIFF\0\0\0\0WAVEfmt ", 16);
    wav.append(QByteArray(28, '\0'));
    // The bytes 10 27 are 0x2710 in little-endian order, which is 10000. The 100000 bytes of sound
    // appended next therefore last 10 seconds, the duration expected from the position report.
    wav.replace(28, 4, QByteArray("\x10\x27\0\0", 4));  // 10000 bytes per second
    wav.append(QByteArray(100000, '\0'));
    QVERIFY(KyTest::writeFile(file, wav));
    media->playAv(file.toStdString(), 50, false);
    QVERIFY(positions.wait(3000));
    QCOMPARE(positions.first().at(1).toInt(), 10);

    sim::raiseError(1009, "playout failed");
    QVERIFY(errors.wait(3000));
    // Every object was connected once: one signal per event.
    QTest::qWait(200);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(published.count(), 1);
}

QTEST_GUILESS_MAIN(TestAgoraVendor)
#include "tst_agoravendor.moc"
