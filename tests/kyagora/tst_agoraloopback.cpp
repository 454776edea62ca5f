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
};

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

QTEST_GUILESS_MAIN(TestAgoraLoopback)
#include "tst_agoraloopback.moc"
