// Two processes on one machine joined to the same channel through the engine's
// loopback: each sees the other's join and pictures; when one leaves, the other
// gets the user offline and the pictures stop.

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <agorasimulation.h>
#include <vendoragora.h>

#include "agorafixture.h"
#include "agoramedia.h"
#include "agoramediaeventhandler.h"
#include "agoramediamanager.h"
#include "kytest.h"

using namespace AgoraTest;
namespace sim = agora::sim;

class Peer
{
public:
    bool start(int role, int room)
    {
        m_process.setProgram(KyTest::macosDir() + QStringLiteral("/agorapeer"));
        m_process.setArguments({ QString::number(role), QString::number(room) });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        return m_process.waitForStarted(10000);
    }
    void send(const QByteArray &command) { m_process.write(command + '\n'); }
    // Waits for a line starting with the text; returns the whole line.
    QByteArray waitFor(const QByteArray &start, int timeoutMs = 8000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            m_output.append(m_process.readAllStandardOutput());
            for (const QByteArray &line : m_output.split('\n')) {
                if (line.startsWith(start) && m_output.contains(line + '\n')) {
                    m_output.remove(0, m_output.indexOf(line + '\n') + line.size() + 1);
                    return line;
                }
            }
            QTest::qWait(20);
        }
        return QByteArray();
    }
    int count()
    {
        send("count");
        return waitFor("count ").mid(6).toInt();
    }
    bool quit()
    {
        send("quit");
        return m_process.waitForFinished(10000) && m_process.exitCode() == 0;
    }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

class TestAgoraLoopback : public QObject
{
    Q_OBJECT
private slots:
    void twoProcessesSeeEachOther();
    void levelsPerParticipant_data();
    void levelsPerParticipant();
    void simulatedVoicesTakeTurns();

private:
    int m_row = 0;
};

namespace {

// What a meter shows: nothing, a quiet voice or a loud one.
QString meter(int level)
{
    return level == 0 ? QStringLiteral("silent") : level < 16000 ? QStringLiteral("quiet") : QStringLiteral("loud");
}

// The last level a spy of userAudioVolumeChanged(uid, volume) got for the uid, -1 for none.
int lastLevelOf(const QSignalSpy &spy, int uid)
{
    for (int i = spy.count() - 1; i >= 0; --i)
        if (spy.at(i).at(0).toInt() == uid)
            return spy.at(i).at(1).toInt();
    return -1;
}

} // namespace

void TestAgoraLoopback::twoProcessesSeeEachOther()
{
    const int room = 7070;
    setLesson(1, room, 1);
    setVideoSetting(QStringLiteral("cameraid"), QStringLiteral("sim-camera-0"));
    VendorAgora vendor;
    KyMediaManager *media = vendor.mediaManager();
    QSignalSpy published(media, &KyMediaManager::publishStart);
    QSignalSpy remoteState(media, &KyMediaManager::cameraStateChange);
    QSignalSpy pictures(media, &KyMediaManager::playImageChanged);
    QSignalSpy offline(AgoraMedia::instance()->eventHandler, &AgoraMediaEventHandler::userOffline);
    vendor.start();
    QVERIFY(published.wait(5000));
    remoteState.clear();

    Peer student;
    QVERIFY(student.start(2, room));
    QVERIFY(!student.waitFor("published").isEmpty());

    // We see the student's pictures: its moving pattern, not a blank frame.
    QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 3, 8000);
    QCOMPARE(remoteState.first(), (QList<QVariant>{ false, true }));
    const QImage picture = pictures.last().at(0).value<QImage>();
    QCOMPARE(picture.size(), QSize(320, 240));
    QSet<QRgb> colours;
    for (int x = 0; x < picture.width(); x += 8)
        colours.insert(picture.pixel(x, 20));
    QVERIFY(colours.size() >= 4);
    // And the student sees ours.
    QCOMPARE(student.waitFor("remote-video "), QByteArray("remote-video 1"));
    QCOMPARE(student.waitFor("pictures "), QByteArray("pictures 320x240"));

    // The student leaves: it is reported offline and its pictures stop.
    remoteState.clear();
    student.send("leave");
    QVERIFY(offline.wait(5000));
    QCOMPARE(offline.first().at(0).toUInt(), 2u);
    QCOMPARE(remoteState.last(), (QList<QVariant>{ false, false }));
    QTest::qWait(200);
    pictures.clear();
    QVERIFY(!pictures.wait(1000));

    // It comes back: pictures again.
    remoteState.clear();
    student.send("join");
    QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 3, 8000);
    QCOMPARE(remoteState.first(), (QList<QVariant>{ false, true }));

    // Now we leave: the student reports us offline and gets no more pictures.
    media->stopPublish();
    QCOMPARE(student.waitFor("offline "), QByteArray("offline 1"));
    QTest::qWait(200);
    const int seen = student.count();
    QVERIFY(seen >= 3);
    QTest::qWait(1000);
    QCOMPARE(student.count(), seen);
    QVERIFY(student.quit());
}

// Who speaks, seen from this side with the other side in its own process: each meter
// shows its own participant's level, the teacher's too (uid 1 is not the loudspeaker
// test in a channel), and one who leaves falls to silence instead of keeping its last
// level.
void TestAgoraLoopback::levelsPerParticipant_data()
{
    QTest::addColumn<int>("role");     // this side: 1 teacher, 2 student
    QTest::addColumn<int>("mic");      // what this side's microphone hears, 0..255
    QTest::addColumn<int>("peerRole");
    QTest::addColumn<int>("peerMic");
    QTest::addColumn<bool>("peerLeaves");
    QTest::addColumn<QString>("own");  // this side's own meter
    QTest::addColumn<QString>("peer"); // the other's meter, as seen here
    QTest::addRow("teacher speaks, the student looks") << 2 << 0 << 1 << 255 << false << "silent" << "loud";
    QTest::addRow("student speaks, the teacher looks") << 1 << 0 << 2 << 255 << false << "silent" << "loud";
    QTest::addRow("teacher loud, student quiet") << 1 << 255 << 2 << 30 << false << "loud" << "quiet";
    QTest::addRow("student loud, teacher quiet") << 2 << 255 << 1 << 30 << false << "loud" << "quiet";
    QTest::addRow("the student left") << 1 << 255 << 2 << 255 << true << "loud" << "silent";
}

void TestAgoraLoopback::levelsPerParticipant()
{
    QFETCH(int, role);
    QFETCH(int, mic);
    QFETCH(int, peerRole);
    QFETCH(int, peerMic);
    QFETCH(bool, peerLeaves);
    QFETCH(QString, own);
    QFETCH(QString, peer);
    const int room = 7100 + m_row++;
    setLesson(role, room, 1);
    sim::setMicrophoneLevel(mic);
    VendorAgora vendor;
    KyMediaManager *media = vendor.mediaManager();
    QSignalSpy published(media, &KyMediaManager::publishStart);
    QSignalSpy ownLevels(media, &KyMediaManager::localRecordAudioVolumeChanged);
    QSignalSpy otherLevels(media, &KyMediaManager::userAudioVolumeChanged);
    vendor.start();
    QVERIFY(published.wait(5000));

    Peer other;
    QVERIFY(other.start(peerRole, room));
    other.send("mic " + QByteArray::number(peerMic));
    QVERIFY(!other.waitFor("mic set").isEmpty());
    QVERIFY(!other.waitFor("published").isEmpty());
    // The other's meter shows its voice.
    QTRY_COMPARE_WITH_TIMEOUT(meter(lastLevelOf(otherLevels, peerRole)), peerLeaves ? QStringLiteral("loud") : peer,
                              8000);
    if (peerLeaves) {
        other.send("leave");
        QVERIFY(!other.waitFor("left").isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(lastLevelOf(otherLevels, peerRole), 0, 8000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!ownLevels.isEmpty(), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(meter(ownLevels.last().at(0).toInt()), own, 5000);
    QCOMPARE(meter(lastLevelOf(otherLevels, peerRole)), peer);
    // Only the other participant is reported, never this side under another number.
    for (const QList<QVariant> &report : otherLevels)
        QCOMPARE(report.at(0).toInt(), peerRole);
    QVERIFY(other.quit());
    sim::setMicrophoneLevel(-1);
}

// With no level scripted, the simulated microphones of teacher and student speak in
// turns: both are heard, and hardly ever at the same time.
void TestAgoraLoopback::simulatedVoicesTakeTurns()
{
    const int room = 7200;
    setLesson(1, room, 1);
    sim::setMicrophoneLevel(-1);
    VendorAgora vendor;
    KyMediaManager *media = vendor.mediaManager();
    QSignalSpy published(media, &KyMediaManager::publishStart);
    vendor.start();
    QVERIFY(published.wait(5000));
    Peer student;
    QVERIFY(student.start(2, room));
    QVERIFY(!student.waitFor("published").isEmpty());
    // The two meters as the user list shows them, read at each of the teacher's own
    // reports (every 200 ms): the student's meter keeps its last level.
    int pupil = 0;
    int teacherLoud = 0, studentLoud = 0, together = 0, samples = 0;
    connect(media, &KyMediaManager::userAudioVolumeChanged, this, [&](int uid, int v) {
        if (uid == 2)
            pupil = v;
    });
    connect(media, &KyMediaManager::localRecordAudioVolumeChanged, this, [&](int teacher) {
        ++samples;
        teacherLoud += meter(teacher) == QLatin1String("loud") ? 1 : 0;
        studentLoud += meter(pupil) == QLatin1String("loud") ? 1 : 0;
        together += teacher > 0 && pupil > 0 ? 1 : 0;
    });
    // One whole cycle of turns (10 s) and a little more.
    QTRY_VERIFY_WITH_TIMEOUT(teacherLoud >= 3 && studentLoud >= 3, 15000);
    // A turn changes hands with a sample or two heard from both (the meters follow
    // 200 ms peaks), never a shared voice.
    qInfo("%d of %d samples heard from both", together, samples);
    QVERIFY2(together <= 3, qPrintable(QStringLiteral("%1 of %2 samples heard from both").arg(together).arg(samples)));
    QVERIFY(student.quit());
}

QTEST_GUILESS_MAIN(TestAgoraLoopback)
#include "tst_agoraloopback.moc"
