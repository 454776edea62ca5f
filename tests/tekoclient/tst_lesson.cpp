// A whole lesson between two real client programs, each from its own copy of the
// bundle with its own home: the teacher logs in through the login window, the
// student comes by a launch link. Both talk to the service double (its signaling
// server relaying the room) and see each other through the simulated media
// loopback, under a real X server. The teacher's actions are clicks on the real
// buttons through the test driver loaded into the program; the student's window is
// watched from its own process (driver, log, grabs).
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <csignal>

#include "driverclient.h"
#include "kytest.h"
#include "servicedouble.h"

namespace {

const QByteArray kTeacherPassword = "pw-e2e-teacher-7731";
const QByteArray kClientSecret = "e2e-client-secret-5519";
const QByteArray kLinkToken = "tk-e2e-link-4410";
// What the double hands out besides the room tokens: the bearer token, the cloud token.
const QList<QByteArray> kServiceSecrets{"demo-access-token", "demo-cloud-token"};

// The double's HTTPS port, by address (its certificate names 127.0.0.1 too).
QString pagesUrl(const KyTest::ServiceDouble &svc)
{
    return QStringLiteral("https://127.0.0.1:%1").arg(svc.info().value(QStringLiteral("httpsPort")).toInt());
}

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// The picture of a widget, taken by the driver inside the client.
QImage grabbed(DriverClient &d, const QJsonObject &sel, const QString &file)
{
    return d.grab(sel, file) ? QImage(file) : QImage();
}

// More than a handful of distinct colours: a video frame, not a black or plain slot.
bool showsPicture(const QImage &image)
{
    if (image.isNull())
        return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

} // namespace

// One side of the lesson: a bundle copy, a home, the program and its driver.
class LessonSide
{
public:
    QString name;
    QString root;
    DriverClient driver;
    QProcess process;
    QByteArray out;

    QString contents() const { return root + QStringLiteral("/TekoClient.app/Contents"); }
    QString resources() const { return contents() + QStringLiteral("/Resources"); }
    QString socketPath() const { return root + QStringLiteral("/driver.sock"); }

    // Copies the test's bundle, points it at the double, marks the first run as done
    // (no full detection, no guide) and leaves out the Chinese catalogue, so that the
    // texts are the source texts.
    bool stage(const QString &side, const KyTest::ServiceDouble &svc)
    {
        name = side;
        root = KyTest::tempDir() + QLatin1Char('/') + side;
        QDir().mkpath(root);
        if (KyTest::run(QStringLiteral("cp"), {QStringLiteral("-a"), QDir::cleanPath(KyTest::bundleDir() + QStringLiteral("/..")),
                                               root + QStringLiteral("/")}) != 0)
            return false;
        QFile::remove(resources() + QStringLiteral("/translations/teko.qm"));
        QFile::remove(contents() + QStringLiteral("/MacOS/") + QCoreApplication::applicationName());
        const QString ini = resources() + QStringLiteral("/config/setting.ini");
        QString text = QString::fromUtf8(KyTest::readFile(ini));
        text.replace(QRegularExpression(QStringLiteral("https://[a-z]+\\.teko\\.example\\.invalid")), svc.httpUrl());
        // The pages the classroom shows come from the double's HTTPS port, as in the demo.
        text.replace(QRegularExpression(QStringLiteral("(?m)^(PPTUrl|whiteBoardUrl|BeforeclassTipsUrl)=")
                                        + QRegularExpression::escape(svc.httpUrl())),
                     QStringLiteral("\\1=") + pagesUrl(svc));
        text.replace(QRegularExpression(QStringLiteral("(?m)^kYsignalUrl=.*$")),
                     QStringLiteral("kYsignalUrl=") + svc.info().value(QStringLiteral("signal")).toString());
        text.replace(QRegularExpression(QStringLiteral("(?m)^clientId=.*$")), QStringLiteral("clientId=e2e-client"));
        text.replace(QRegularExpression(QStringLiteral("(?m)^clientSecret=.*$")),
                     QStringLiteral("clientSecret=") + QString::fromLatin1(kClientSecret));
        text.replace(QRegularExpression(QStringLiteral("(?m)^ipLookupUrl=.*$")), QStringLiteral("ipLookupUrl=") + svc.httpUrl());
        for (const char *dir : {"home", "config", "data", "cache", "runtime"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(dir));
        // The embedded browser trusts the double's CA through the home's NSS database.
        if (!svc.trustCaInBrowser(root + QStringLiteral("/home")))
            return false;
        QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The devices a user picked earlier in the device settings (without a camera
        // chosen nobody publishes video).
        QSettings video(resources() + QStringLiteral("/config/video.ini"), QSettings::IniFormat);
        video.setValue(QStringLiteral("device/cameraid"), QStringLiteral("sim-camera-1"));
        video.setValue(QStringLiteral("device/microphoneid"), QStringLiteral("sim-mic-1"));
        video.setValue(QStringLiteral("device/loudspeakerid"), QStringLiteral("sim-speaker-1"));
        video.sync();
        QSettings marker(root + QStringLiteral("/config/TekoClient/KaiYo.conf"), QSettings::IniFormat);
        marker.setValue(QStringLiteral("system/test"), true);
        marker.sync();
        return KyTest::writeFile(ini, text.toUtf8());
    }

    void start(const QStringList &args, const QString &loopbackDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("AGORA_SIM_LOOPBACK_DIR"), loopbackDir);
        process.setProcessEnvironment(DriverClient::environment(env, socketPath()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Read as it comes: a full pipe would stop the program at its next log line.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] { output(); });
        process.setWorkingDirectory(contents() + QStringLiteral("/MacOS"));
        process.start(contents() + QStringLiteral("/MacOS/TekoClient"), args);
    }

    QByteArray output()
    {
        if (process.isOpen())
            out += process.readAll();
        return out;
    }
    // Waits for a text in the program's log output.
    bool waitFor(const QByteArray &text, int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!output().contains(text)) {
            if (t.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
                return output().contains(text);
            QTest::qWait(50);
        }
        return true;
    }
    int count(const QByteArray &text) { return output().count(text); }
    bool waitForExit(int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (process.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
            QTest::qWait(50);
        output();
        return process.state() == QProcess::NotRunning;
    }
    void kill()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        output();
    }
    QString grabFile(const QString &what) const
    {
        const QString build = qEnvironmentVariable("KY_BUILD_DIR");
        const QString dir = (build.isEmpty() ? QStringLiteral(KY_BUILD_DIR) : build) + QStringLiteral("/tests/grabs/lesson");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name + QLatin1Char('-') + what + QStringLiteral(".png");
    }
    // A grab of the whole top-level window of the class, for a person to look at.
    void picture(const QString &topClass, const QString &what)
    {
        driver.grab({{"class", topClass}, {"visible", true}}, grabFile(what));
    }
};

class TestLesson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void bothReachTheClassroom();
    void bothSeeEachOtherInTheUserList();
    void teacherStartsTheLesson();
    void picturesBothWays();
    void chatBothWays();
    void whiteboardReachesTheStudent();
    void strokeReachesTheStudent();
    void documentFollowsTheTeachersPage();
    void pauseAndResume();
    void lineSwitchToTalAndBack();
    void signalingServerRestartsMidLesson();
    void teacherEndsTheLesson();
    void bothLeave();
    void noSecretAnywhere();

private:
    bool enterPastTheCheck(LessonSide &side);
    QStringList classApiCalls() const;
    QJsonArray signalEvents(const QString &event) const;
    QJsonArray relayed(const QString &event) const;
    // The page number shown by the page of the document area, -1 while none is there.
    int shownSlide(LessonSide &side, const QString &path);

    KyTest::ServiceDouble m_svc;
    LessonSide m_teacher;
    LessonSide m_student;
    QString m_loopback;
    // The room tokens: the teacher's with the lesson list, the student's in its link.
    QByteArray m_teacherToken;
    QByteArray m_studentToken;
};

// The pre-class device check runs by itself; its "direct access" button, when it is
// still there, skips the rest. Then the classroom window opens.
bool TestLesson::enterPastTheCheck(LessonSide &side)
{
    if (side.driver.enterClassroom([&side] { return side.process.state() == QProcess::Running; }))
        return true;
    qWarning().noquote() << side.name << "did not reach the classroom:" << side.output().right(3000);
    return false;
}

QStringList TestLesson::classApiCalls() const
{
    QStringList calls;
    for (const QJsonValue &v : m_svc.requests()) {
        const QString path = v.toObject().value(QStringLiteral("path")).toString();
        if (path.startsWith(QLatin1String("/classApi/")))
            calls << path.mid(10);
    }
    return calls;
}

QJsonArray TestLesson::signalEvents(const QString &event) const
{
    QJsonArray out;
    for (const QJsonValue &v : m_svc.requests(QStringLiteral("/signal/event")))
        if (v.toObject().value(QStringLiteral("event")).toString() == event)
            out.append(v);
    return out;
}

// What the room relay sent to the other members for an event.
QJsonArray TestLesson::relayed(const QString &event) const
{
    QJsonArray out;
    for (const QJsonValue &v : m_svc.requests(QStringLiteral("/signal/answer")))
        if (v.toObject().value(QStringLiteral("event")).toString() == event
            && v.toObject().value(QStringLiteral("to")).toString() == QLatin1String("others"))
            out.append(v.toObject().value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("content")));
    return out;
}

int TestLesson::shownSlide(LessonSide &side, const QString &path)
{
    const QJsonObject page{{"class", "KyWebView"}, {"under", "KyDocumentWidget"}, {"top", "KyMainWindow"}, {"visible", true}};
    // (the paths are the test's own: hex digits and slashes)
    const QJsonValue v = side.driver.js(page, QStringLiteral("location.pathname.indexOf('%1') >= 0 && window.pomi ? window.slide : -1").arg(path));
    return v.isDouble() ? v.toInt() : -1;
}

void TestLesson::initTestCase()
{
    ::signal(SIGPIPE, SIG_IGN); // a client that ended leaves a broken channel behind
    QVERIFY(!KyTest::bundleDir().isEmpty());
    QVERIFY(m_svc.start());
    m_svc.trustCa();
    QVERIFY(m_svc.control(QStringLiteral("signal/config"), {{"relay", true}, {"resetRooms", true}}).value(QStringLiteral("ok")).toBool());
    m_teacherToken = m_svc.roomToken(QStringLiteral("10001"), 6, QStringLiteral("880001")).toLatin1();
    m_studentToken = m_svc.roomToken(QStringLiteral("20001"), 7, QStringLiteral("880001")).toLatin1();
    QVERIFY(!m_teacherToken.isEmpty() && !m_studentToken.isEmpty());
    QVERIFY(m_teacher.stage(QStringLiteral("teacher"), m_svc));
    QVERIFY(m_student.stage(QStringLiteral("student"), m_svc));
    m_loopback = KyTest::tempDir() + QStringLiteral("/media-loopback");
    QDir().mkpath(m_loopback);
}

// Each side's whole output so far beside its pictures, for a person to read.
void TestLesson::cleanup()
{
    for (LessonSide *side : {&m_teacher, &m_student})
        KyTest::writeFile(side->grabFile(QStringLiteral("output")).replace(QStringLiteral(".png"), QStringLiteral(".log")),
                          side->output());
}

void TestLesson::cleanupTestCase()
{
    m_teacher.kill();
    m_student.kill();
    cleanup();
}

// The teacher: login window, course list, the pre-class check skipped, classroom.
// The student: launch link, the pre-class check skipped, classroom.
void TestLesson::bothReachTheClassroom()
{
    m_teacher.start({}, m_loopback);
    QVERIFY(m_teacher.process.waitForStarted(10000));
    DriverClient &t = m_teacher.driver;
    QVERIFY(t.connectTo(m_teacher.socketPath()));
    const QJsonObject login{{"class", "KyLoginWindow"}, {"visible", true}};
    QVERIFY2(t.waitForWidget(login, 60000), m_teacher.output().right(3000).constData());
    QVERIFY(t.click({{"name", "switchButton"}, {"top", "KyLoginWindow"}}));
    // The switch's text is a label inside it.
    QVERIFY(t.waitForWidget({{"class", "QLabel"}, {"under", "switchButton"}, {"text", "Student login"}, {"visible", true}}));
    QVERIFY(t.type({{"name", "accountEdit"}, {"top", "KyLoginWindow"}}, QStringLiteral("teacher.wu")));
    QVERIFY(t.type({{"name", "passwordEdit"}, {"top", "KyLoginWindow"}}, QString::fromLatin1(kTeacherPassword)));
    m_teacher.picture(QStringLiteral("KyLoginWindow"), QStringLiteral("login"));
    QVERIFY(t.click({{"name", "loginButton"}, {"top", "KyLoginWindow"}}));

    // The first lesson began five minutes ago: its button enters the room.
    const QJsonObject enter{{"class", "QPushButton"}, {"name", "pushButton"}, {"under", "listWidget"},
                            {"top", "KyCourseListWidget"}, {"visible", true}};
    QVERIFY2(t.waitFor(enter, [](const QJsonObject &w) { return w.value(QStringLiteral("enabled")).toBool(); }, 60000),
             m_teacher.output().right(3000).constData());
    m_teacher.picture(QStringLiteral("KyCourseListWidget"), QStringLiteral("course-list"));
    QVERIFY(t.click(enter));
    QVERIFY(enterPastTheCheck(m_teacher));
    const QDateTime now = QDateTime::currentDateTime();
    const QString link = QStringLiteral("userId=20001&nickName=DemoStudent&userRole=7&roomId=880001&token=%1&token2=%2"
                                        "&lessonid=5500&roomType=1&ContractHours=1&StartTime=%3&EndTime=%4")
                             .arg(QString::fromLatin1(kLinkToken), QString::fromLatin1(m_studentToken), stamp(now.addSecs(-300)),
                                  stamp(now.addSecs(3000)));
    QString b64 = QString::fromLatin1(link.toUtf8().toBase64());
    b64.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('='), QLatin1Char('.'));
    m_student.start({QStringLiteral("tekoclient://?") + b64}, m_loopback);
    QVERIFY(m_student.process.waitForStarted(10000));
    DriverClient &s = m_student.driver;
    QVERIFY(s.connectTo(m_student.socketPath()));
    QVERIFY(enterPastTheCheck(m_student));

    // Both ask for the class information of the same room; the teacher still runs
    // (a copy from another bundle is not ended by the student's start).
    QVERIFY(m_svc.waitForRequests(QStringLiteral("/classApi/initClassInfo"), 2, 30000));
    QCOMPARE(m_teacher.process.state(), QProcess::Running);
    m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("entered"));
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("entered"));
}

void TestLesson::bothSeeEachOtherInTheUserList()
{
    const auto names = [](DriverClient &d) {
        QStringList out;
        for (const QJsonValue &row : d.modelRows({{"class", "KyUserListView"}, {"top", "KyMainWindow"}}))
            out << row.toObject().value(QStringLiteral("display")).toString();
        return out;
    };
    QTRY_VERIFY_WITH_TIMEOUT(names(m_teacher.driver).size() == 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(names(m_student.driver).size() == 2, 30000);
    const QStringList teacherSees = names(m_teacher.driver);
    QVERIFY2(teacherSees.filter(QStringLiteral("DemoStudent")).size() == 1, qPrintable(teacherSees.join(QLatin1Char(','))));
    const QStringList studentSees = names(m_student.driver);
    QVERIFY2(studentSees.filter(QStringLiteral("Demo Teacher")).size() == 1, qPrintable(studentSees.join(QLatin1Char(','))));
    m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("classroom"));
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("classroom"));
}

// The start button: the two life-cycle calls in order, the signaling start, the
// student learns the lesson status and starts publishing.
void TestLesson::teacherStartsTheLesson()
{
    DriverClient &t = m_teacher.driver;
    const QJsonObject start{{"name", "pushButtonStart"}, {"top", "KyMainWindow"}, {"visible", true}};
    QVERIFY2(t.waitFor(start, [](const QJsonObject &w) { return w.value(QStringLiteral("enabled")).toBool(); }),
             m_teacher.output().right(3000).constData());
    QVERIFY(t.click(start));
    // Both calls go out one after the other without waiting for an answer (their
    // answers may come in either order).
    QTRY_VERIFY_WITH_TIMEOUT(classApiCalls().contains(QStringLiteral("finStartLive"))
                                 && classApiCalls().contains(QStringLiteral("preStartLive")), 30000);
    const QByteArray out = m_teacher.output();
    QVERIFY(out.indexOf("ProRq_1 json: 1 :") >= 0 && out.indexOf("ProRq_1 json: 1 :") < out.indexOf("ProRq_3 json:"));
    QTRY_VERIFY_WITH_TIMEOUT(!signalEvents(QStringLiteral("start_lesson_event")).isEmpty(), 30000);
    const QJsonObject startEvent = signalEvents(QStringLiteral("start_lesson_event")).last().toObject()
                                       .value(QStringLiteral("args")).toArray().at(0).toObject();
    QCOMPARE(startEvent.value(QStringLiteral("vendorLine")).toString(), QStringLiteral("2"));
    QVERIFY(qAbs(startEvent.value(QStringLiteral("startTime")).toVariant().toLongLong() - QDateTime::currentSecsSinceEpoch()) < 120);

    // The teacher's title turns to the stop button, the student's to the lesson time.
    QVERIFY(t.waitForWidget({{"name", "pushButtonStop"}, {"top", "KyMainWindow"}, {"visible", true}}));
    QVERIFY2(m_student.waitFor("lesson status 1 line 2"), m_student.output().right(3000).constData());
    QVERIFY2(m_student.driver.waitForWidget({{"name", "timeLabel"}, {"top", "KyMainWindow"}, {"visible", true}}),
             m_student.output().right(3000).constData());
}

// Each side's video area shows the other's camera through the media loopback.
void TestLesson::picturesBothWays()
{
    for (LessonSide *side : {&m_teacher, &m_student}) {
        const QJsonObject remote{{"class", "KyVideoWidget"}, {"under", "remoteWidget"}, {"top", "KyMainWindow"}};
        const QString file = side->grabFile(QStringLiteral("remote-video"));
        QElapsedTimer timer;
        timer.start();
        bool shown = false;
        while (!shown && timer.elapsed() < 30000) {
            shown = showsPicture(grabbed(side->driver, remote, file));
            if (!shown)
                QTest::qWait(500);
        }
        QVERIFY2(shown, qPrintable(side->name + QStringLiteral(": no remote picture; ") + QString::fromUtf8(side->output().right(2000))));
    }
    m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("in-class"));
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("in-class"));
}

// A chat line typed and sent on each side reaches the other through the room.
void TestLesson::chatBothWays()
{
    const auto send = [](LessonSide &side, const QString &text) {
        DriverClient &d = side.driver;
        QVERIFY(d.type({{"name", "textEdit"}, {"under", "chatSendWidget"}, {"top", "KyMainWindow"}}, text));
        QVERIFY(d.click({{"name", "sendButton"}, {"under", "chatSendWidget"}, {"top", "KyMainWindow"}}));
    };
    const auto received = [this](const QString &from, const QString &text) {
        for (const QJsonValue &v : m_svc.requests(QStringLiteral("/signal/answer"))) {
            const QJsonObject o = v.toObject();
            const QJsonObject c = o.value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("content")).toObject();
            if (o.value(QStringLiteral("event")).toString() == QLatin1String("receive_message_event")
                && c.value(QStringLiteral("ppId")).toString() == from && c.value(QStringLiteral("content")).toString() == text)
                return true;
        }
        return false;
    };
    send(m_teacher, QStringLiteral("Good morning, student"));
    QTRY_VERIFY_WITH_TIMEOUT(received(QStringLiteral("10001"), QStringLiteral("Good morning, student")), 20000);
    send(m_student, QStringLiteral("Good morning, teacher"));
    QTRY_VERIFY_WITH_TIMEOUT(received(QStringLiteral("20001"), QStringLiteral("Good morning, teacher")), 20000);
    m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("chat"));
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("chat"));
}

// The teacher opens a whiteboard during the lesson: it is shared with the room, its
// page follows, and the student's document area opens it too.
void TestLesson::whiteboardReachesTheStudent()
{
    const QJsonObject views{{"class", "KyWebView"}, {"top", "KyMainWindow"}};
    const int studentViews = m_student.driver.find(views).size();
    QVERIFY(m_teacher.driver.click({{"name", "toolButtonWhite"}, {"top", "KyMainWindow"}, {"visible", true}}));
    QTRY_VERIFY_WITH_TIMEOUT(!relayed(QStringLiteral("whiteboard_doc_create_event")).isEmpty(), 20000);
    const QJsonObject doc = relayed(QStringLiteral("whiteboard_doc_create_event")).last().toObject();
    const QString docId = doc.value(QStringLiteral("docId")).toString();
    QVERIFY(!docId.isEmpty());
    QCOMPARE(doc.value(QStringLiteral("docType")).toInt(), 0);
    // The page of the share follows it.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QJsonValue &v : relayed(QStringLiteral("whiteboard_paint_event")))
                if (v.toObject().value(QStringLiteral("currentDoc")).toString() == docId
                    && v.toObject().value(QStringLiteral("operationType")).toInt() == 2)
                    return true;
            return false;
        }(),
        20000);
    QVERIFY2(m_student.waitFor("on_whiteboard_doc_create_event"), m_student.output().right(3000).constData());
    QTRY_VERIFY_WITH_TIMEOUT(m_student.driver.find(views).size() > studentViews, 20000);
    // The page itself loads on both sides over https, with no error page or box.
    for (LessonSide *side : {&m_teacher, &m_student})
        QTRY_VERIFY2_WITH_TIMEOUT(shownSlide(*side, QStringLiteral("/js/Whiteboard.html")) == 1,
                                  qPrintable(side->name + QStringLiteral(": ") + QString::fromUtf8(side->output().right(2000))), 20000);
    QVERIFY(m_teacher.driver.find({{"class", "PmMessageBox"}, {"visible", true}}).isEmpty());
    QVERIFY(m_student.driver.find({{"class", "PmMessageBox"}, {"visible", true}}).isEmpty());
    m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("whiteboard"));
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("whiteboard"));
}

// The teacher takes the pen from the tool bar and draws on the whiteboard: the stroke
// goes out through the room and shows on the student's whiteboard; the tool bar's
// clear takes it away on both sides.
void TestLesson::strokeReachesTheStudent()
{
    DriverClient &t = m_teacher.driver;
    const QJsonObject board{{"class", "KyWebView"}, {"under", "KyDocumentWidget"}, {"top", "KyMainWindow"}, {"visible", true}};
    const QString drawing = QStringLiteral("location.pathname.indexOf('/js/Whiteboard.html') >= 0 && window.board"
                                           " ? JSON.stringify(board.items[1] || []) : ''");
    const auto items = [&](LessonSide &side) {
        return QJsonDocument::fromJson(side.driver.js(board, drawing).toString().toUtf8()).array();
    };
    QCOMPARE(items(m_teacher).size(), 0);
    QVERIFY(t.click({{"name", "btnPaint"}, {"top", "KyMainWindow"}, {"visible", true}}));
    QTRY_COMPARE_WITH_TIMEOUT(t.js(board, QStringLiteral("window.board ? board.tool : ''")).toString(), QStringLiteral("pen"), 10000);
    m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("pen-chosen"));
    const int strokesBefore = relayed(QStringLiteral("whiteboard_paint_event")).size();
    QVERIFY(t.drag(board, {QPoint(120, 120), QPoint(200, 160), QPoint(280, 150), QPoint(360, 200)}));

    QTRY_COMPARE_WITH_TIMEOUT(items(m_teacher).size(), 1, 10000);
    QCOMPARE(items(m_teacher).at(0).toObject().value(QStringLiteral("tool")).toString(), QStringLiteral("pen"));
    QCOMPARE(items(m_teacher).at(0).toObject().value(QStringLiteral("user")).toString(), QStringLiteral("10001"));
    // Through the room as live drawing of the whiteboard's page 1 ...
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QJsonArray paints = relayed(QStringLiteral("whiteboard_paint_event"));
            for (int i = strokesBefore; i < paints.size(); ++i)
                if (paints.at(i).toObject().value(QStringLiteral("operationType")).toInt() == 1
                    && paints.at(i).toObject().value(QStringLiteral("currentPage")).toInt() == 1)
                    return true;
            return false;
        }(),
        10000);
    // ... onto the student's page, where it was drawn.
    QTRY_COMPARE_WITH_TIMEOUT(items(m_student), items(m_teacher), 20000);
    m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("stroke"));
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("stroke"));

    QVERIFY(t.click({{"name", "btnClear"}, {"top", "KyMainWindow"}, {"visible", true}}));
    QTRY_COMPARE_WITH_TIMEOUT(items(m_teacher).size(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(items(m_student).size(), 0, 20000);
}

// The teacher adds a document to the library during the lesson: the double converts
// it, the teacher opens it, and the student's side shows it at the teacher's page.
// The teacher's page bar then turns the page on both sides.
void TestLesson::documentFollowsTheTeachersPage()
{
    DriverClient &t = m_teacher.driver;
    const QString deck = m_teacher.root + QStringLiteral("/home/Desktop/lesson-deck.pptx");
    QVERIFY(KyTest::writeFile(deck, "the slides of the lesson"));
    QVERIFY(t.click({{"name", "toolButtonDocument"}, {"top", "KyMainWindow"}, {"visible", true}}));
    // Nothing added yet: the library opens on its empty page.
    QVERIFY(t.waitForWidget({{"name", "label_3"}, {"top", "KyDocumentManageWidget"}, {"visible", true}}));
    m_teacher.picture(QStringLiteral("KyDocumentManageWidget"), QStringLiteral("library-empty"));
    QVERIFY(t.click({{"name", "pushButtonAdd"}, {"top", "KyDocumentManageWidget"}, {"visible", true}}));
    const QJsonObject fileName{{"name", "fileNameEdit"}, {"top", "QFileDialog"}, {"visible", true}};
    QVERIFY2(t.waitForWidget(fileName), m_teacher.output().right(2000).constData());
    QVERIFY(t.type(fileName, deck));
    // Return takes the file (a first one may only close the name completer).
    QElapsedTimer timer;
    timer.start();
    while (!t.find({{"class", "QFileDialog"}, {"visible", true}}).isEmpty() && timer.elapsed() < 20000) {
        t.key(fileName, QStringLiteral("Return"));
        QTest::qWait(300);
    }
    QVERIFY(t.find({{"class", "QFileDialog"}, {"visible", true}}).isEmpty());

    // Uploaded to the address the service table gives, converted, ready to open.
    const QJsonObject open{{"name", "pushButtonOpen"}, {"top", "KyDocumentManageWidget"}, {"visible", true}};
    QVERIFY2(t.waitForWidget(open, 30000), m_teacher.output().right(3000).constData());
    QCOMPARE(m_svc.requests(QStringLiteral("/document/upload")).size(), 1);
    m_teacher.picture(QStringLiteral("KyDocumentManageWidget"), QStringLiteral("library"));
    const int shares = relayed(QStringLiteral("whiteboard_doc_create_event")).size();
    QVERIFY(t.click(open));

    QTRY_VERIFY_WITH_TIMEOUT(relayed(QStringLiteral("whiteboard_doc_create_event")).size() > shares, 20000);
    const QJsonObject doc = relayed(QStringLiteral("whiteboard_doc_create_event")).last().toObject();
    const QString docId = doc.value(QStringLiteral("docId")).toString();
    QCOMPARE(doc.value(QStringLiteral("docType")).toInt(), 1);
    QVERIFY2(doc.value(QStringLiteral("docLinkSuffix")).toString().startsWith(pagesUrl(m_svc) + QStringLiteral("/docs/")),
             qPrintable(QJsonDocument(doc).toJson()));
    const QString path = QStringLiteral("/docs/") + docId;
    // Both sides show the document's first page; no error anywhere.
    QTRY_VERIFY2_WITH_TIMEOUT(shownSlide(m_teacher, path) == 1, m_teacher.output().right(2000).constData(), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(shownSlide(m_student, path) == 1, m_student.output().right(2000).constData(), 20000);
    QVERIFY(t.find({{"class", "PmMessageBox"}, {"visible", true}}).isEmpty());
    QVERIFY(m_student.driver.find({{"class", "PmMessageBox"}, {"visible", true}}).isEmpty());

    // The room has heard the document's page from the page once ready (the share's
    // own page message, due 1500 ms after the share, then no longer goes out and
    // cannot overtake a turn).
    const auto pageMessages = [&](int page) {
        int n = 0;
        for (const QJsonValue &v : relayed(QStringLiteral("whiteboard_paint_event")))
            n += v.toObject().value(QStringLiteral("currentDoc")).toString() == docId
                 && v.toObject().value(QStringLiteral("operationType")).toInt() == 2
                 && v.toObject().value(QStringLiteral("currentPage")).toInt() == page;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pageMessages(1) >= 1, 20000);

    // The teacher's page bar turns to page 2: the room hears it, the student follows.
    const QJsonObject next{{"name", "pushButtonNext"}, {"under", "pagenator"}, {"top", "KyMainWindow"}, {"visible", true}};
    QVERIFY2(t.waitForWidget(next, 20000), m_teacher.output().right(2000).constData());
    QVERIFY(t.click(next));
    QTRY_COMPARE_WITH_TIMEOUT(shownSlide(m_teacher, path), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(pageMessages(2), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(shownSlide(m_student, path), 2, 20000);
    // (the thumbnail takes its snapshot a moment after the page is shown)
    QTRY_VERIFY_WITH_TIMEOUT(!m_teacher.driver.find({{"class", "KyThumbnailItem"}, {"top", "KyMainWindow"}, {"visible", true}}).isEmpty(), 10000);
    m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("document"));
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("document"));
}

// "Quit temporarily" pauses through the two pause calls; the resume button resumes
// through the two resume calls; the student follows both.
void TestLesson::pauseAndResume()
{
    DriverClient &t = m_teacher.driver;
    const int pausesBefore = signalEvents(QStringLiteral("pause_lesson_event")).size();
    QVERIFY(t.click({{"name", "btnSysClose"}, {"top", "KyMainWindow"}}));
    const QJsonObject temporarily{{"class", "QPushButton"}, {"text", "Quit temporarily"}, {"top", "KYSelectMsgBox_2"}, {"visible", true}};
    QVERIFY2(t.waitForWidget(temporarily), m_teacher.output().right(3000).constData());
    m_teacher.picture(QStringLiteral("KYSelectMsgBox_2"), QStringLiteral("end-or-pause"));
    QVERIFY(t.click(temporarily));
    QTRY_VERIFY_WITH_TIMEOUT(classApiCalls().contains(QStringLiteral("finPauseLive")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(signalEvents(QStringLiteral("pause_lesson_event")).size() > pausesBefore, 30000);
    const QStringList calls = classApiCalls();
    QVERIFY(calls.indexOf(QStringLiteral("prePauseLive")) < calls.indexOf(QStringLiteral("finPauseLive")));
    const QJsonObject recover{{"name", "pushButtonRecover"}, {"top", "KyMainWindow"}, {"visible", true}};
    QVERIFY(t.waitForWidget(recover));
    // The student's window follows the paused lesson.
    QVERIFY2(m_student.waitFor("lesson status 2 line 2"), m_student.output().right(3000).constData());
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("paused"));
    const int runningBefore = m_student.count("lesson status 1 line 2");
    QVERIFY(t.waitFor(recover, [](const QJsonObject &w) { return w.value(QStringLiteral("enabled")).toBool(); }));
    QVERIFY(t.click(recover));
    QTRY_VERIFY_WITH_TIMEOUT(classApiCalls().contains(QStringLiteral("finRecoverLive")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!signalEvents(QStringLiteral("recover_lesson_event")).isEmpty(), 30000);
    QVERIFY(t.waitForWidget({{"name", "pushButtonStop"}, {"top", "KyMainWindow"}, {"visible", true}}));
    QTRY_VERIFY_WITH_TIMEOUT(m_student.count("lesson status 1 line 2") > runningBefore, 30000);
}

// A switch of the media line to the TAL line and back, started in the teacher's
// window as the line list would start it (the line button of this platform shows no
// list, so the driver makes the list's choice on the button). The teacher's request
// goes through the room to both; each side stops its line and builds the new one;
// the student reports its result, the teacher collects both and announces the lesson
// on the new line.
void TestLesson::lineSwitchToTalAndBack()
{
    const QJsonObject lineButton{{"class", "VendorSelectButton"}, {"top", "KyMainWindow"}};
    for (const int line : {4, 2}) {
        const QByteArray built = "line " + QByteArray::number(line) + " built";
        const int teacherBuilt = m_teacher.count(built);
        const int studentBuilt = m_student.count(built);
        const int results = m_teacher.count("line switch results: teacher true student true");
        const int starts = signalEvents(QStringLiteral("start_lesson_event")).size();
        QVERIFY(m_teacher.driver.invoke(lineButton, QStringLiteral("OnSelectChange"), line));
        QTRY_VERIFY_WITH_TIMEOUT(m_student.count(built) > studentBuilt, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_teacher.count(built) > teacherBuilt, 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(m_teacher.count("line switch results: teacher true student true") > results,
                                  m_teacher.output().right(3000).constData(), 30000);
        // The lesson goes on on the new line: announced to the room and to the service.
        QTRY_VERIFY_WITH_TIMEOUT(signalEvents(QStringLiteral("start_lesson_event")).size() > starts, 30000);
        QCOMPARE(signalEvents(QStringLiteral("start_lesson_event")).last().toObject().value(QStringLiteral("args")).toArray()
                     .at(0).toObject().value(QStringLiteral("vendorLine")).toString(), QString::number(line));
        m_teacher.picture(QStringLiteral("KyMainWindow"), QStringLiteral("line-%1").arg(line));
        m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("line-%1").arg(line));
    }
}

// The signaling server goes away and comes back: both clients reconnect, join the
// room again and the room gives them the running lesson back; what each side wrote
// meanwhile reaches the other once.
void TestLesson::signalingServerRestartsMidLesson()
{
    const auto statusAnswers = [this] {
        int n = 0;
        for (const QJsonValue &v : m_svc.requests(QStringLiteral("/signal/answer")))
            n += v.toObject().value(QStringLiteral("event")).toString() == QLatin1String("lesson_status_event")
                 && v.toObject().value(QStringLiteral("to")).toString() == QLatin1String("self");
        return n;
    };
    // Chat lines relayed from one member to the others, by sender and text.
    const auto relayed = [this](const QString &from, const QString &text) {
        int n = 0;
        for (const QJsonValue &v : m_svc.requests(QStringLiteral("/signal/answer"))) {
            const QJsonObject o = v.toObject();
            const QJsonObject c = o.value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("content")).toObject();
            n += o.value(QStringLiteral("event")).toString() == QLatin1String("receive_message_event")
                 && c.value(QStringLiteral("ppId")).toString() == from && c.value(QStringLiteral("content")).toString() == text;
        }
        return n;
    };
    const QJsonObject chatPage{{"class", "KyWebView"}, {"under", "textBrowser"}, {"top", "KyMainWindow"}};
    const auto waiting = [&chatPage](LessonSide &side) {
        return side.driver.js(chatPage, QStringLiteral("document.querySelectorAll('.line.pending').length")).toInt(-1);
    };
    const QStringList dropNotices{QStringLiteral("Server connection failed"), QStringLiteral("The server is reconnecting..."),
                                  QString::fromUtf8("服务器连接失败"), QString::fromUtf8("正在重新连接服务器...")};
    const int joinsBefore = signalEvents(QStringLiteral("join_group_event")).size();
    const int statusBefore = statusAnswers();
    QVERIFY(m_svc.control(QStringLiteral("signal/stop")).value(QStringLiteral("ok")).toBool());
    // Each side notices the drop and writes a line while the server is away; the
    // line shows that it waits.
    const QString teacherLine = QStringLiteral("Written by the teacher while the server was away");
    const QString studentLine = QStringLiteral("Written by the student while the server was away");
    for (LessonSide *side : {&m_teacher, &m_student}) {
        DriverClient &d = side->driver;
        QVERIFY2(d.waitFor({{"visible", true}},
                           [&](const QJsonObject &w) { return dropNotices.contains(w.value(QStringLiteral("text")).toString()); }),
                 qPrintable(side->name));
        QVERIFY(d.type({{"name", "textEdit"}, {"under", "chatSendWidget"}, {"top", "KyMainWindow"}},
                       side == &m_teacher ? teacherLine : studentLine));
        QVERIFY(d.click({{"name", "sendButton"}, {"under", "chatSendWidget"}, {"top", "KyMainWindow"}}));
        QTRY_COMPARE_WITH_TIMEOUT(waiting(*side), 1, 10000);
    }
    QVERIFY(m_svc.control(QStringLiteral("signal/start")).value(QStringLiteral("ok")).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(signalEvents(QStringLiteral("join_group_event")).size() >= joinsBefore + 2, 60000);
    // Back in the room, each line reaches the other side once and no longer waits.
    const auto shown = [&chatPage](LessonSide &side, const QString &text) {
        return side.driver.js(chatPage, QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('#list .bubble'),"
                                                       " function (b) { return b.textContent === '%1'; }).length").arg(text))
            .toInt(-1);
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(m_student, teacherLine), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(shown(m_teacher, studentLine), 1, 30000);
    QCOMPARE(relayed(QStringLiteral("10001"), teacherLine), 1);
    QCOMPARE(relayed(QStringLiteral("20001"), studentLine), 1);
    QCOMPARE(shown(m_teacher, teacherLine), 1);
    QCOMPARE(shown(m_student, studentLine), 1);
    QTRY_COMPARE_WITH_TIMEOUT(waiting(m_teacher), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(waiting(m_student), 0, 10000);
    // Each got the running lesson back with its join.
    QTRY_VERIFY_WITH_TIMEOUT(statusAnswers() >= statusBefore + 2, 20000);
    // Still in class on both sides.
    QVERIFY(m_teacher.driver.waitForWidget({{"name", "pushButtonStop"}, {"top", "KyMainWindow"}, {"visible", true}}));
    QVERIFY(m_student.driver.waitForWidget({{"name", "timeLabel"}, {"top", "KyMainWindow"}, {"visible", true}}));
    const QJsonObject room = m_svc.control(QStringLiteral("signal/rooms")).value(QStringLiteral("rooms")).toObject()
                                 .value(QStringLiteral("880001")).toObject();
    QCOMPARE(room.value(QStringLiteral("lesson")).toObject().value(QStringLiteral("status")).toInt(), 1);
}

// The stop button's "end the course": the stop calls around the signaling stop; the
// student's window returns to waiting; the teacher's window leaves.
void TestLesson::teacherEndsTheLesson()
{
    DriverClient &t = m_teacher.driver;
    QVERIFY(t.click({{"name", "pushButtonStop"}, {"top", "KyMainWindow"}, {"visible", true}}));
    const QJsonObject end{{"class", "QPushButton"}, {"text", "end the course"}, {"top", "KYSelectMsgBox_2"}, {"visible", true}};
    QVERIFY2(t.waitForWidget(end), m_teacher.output().right(3000).constData());
    QVERIFY(t.click(end));
    QTRY_VERIFY_WITH_TIMEOUT(classApiCalls().contains(QStringLiteral("finStopLive")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!signalEvents(QStringLiteral("stop_lesson_event")).isEmpty(), 30000);
    // Sent in this order without waiting: the first stop call, the room's stop, the last.
    QTRY_VERIFY_WITH_TIMEOUT(classApiCalls().contains(QStringLiteral("preStopLive")), 30000);
    const QByteArray out = m_teacher.output();
    const int pre = out.indexOf("ProRq_1 json: 5 :");
    const int room = out.indexOf("###Request stopLesson:");
    const int fin = out.indexOf("ProRq_1 json: 7 :");
    QVERIFY2(pre >= 0 && pre < room && room < fin, qPrintable(QStringLiteral("%1 %2 %3").arg(pre).arg(room).arg(fin)));
    // The teacher leaves the classroom for the login window (a normal start).
    QVERIFY2(t.waitForWidget({{"class", "KyLoginWindow"}, {"visible", true}}, 30000), m_teacher.output().right(3000).constData());
    QVERIFY(t.find({{"class", "KyMainWindow"}}).isEmpty());
    // The student's lesson is over: its time is hidden, the window stays.
    QVERIFY(m_student.driver.waitFor({{"name", "timeLabel"}, {"top", "KyMainWindow"}},
                                     [](const QJsonObject &w) { return !w.value(QStringLiteral("visible")).toBool(); }));
    QVERIFY(m_student.driver.waitForWidget({{"class", "KyMainWindow"}, {"visible", true}}));
    m_student.picture(QStringLiteral("KyMainWindow"), QStringLiteral("after-lesson"));
}

// The student quits; its launch-link start ends the program, which starts the log
// upload tool once with its ten arguments. The teacher quits from the login window.
void TestLesson::bothLeave()
{
    DriverClient &s = m_student.driver;
    QVERIFY(s.click({{"name", "btnSysClose"}, {"top", "KyMainWindow"}}));
    const QJsonObject quit{{"class", "QPushButton"}, {"text", "Quit"}, {"top", "KYSelectMsgBox"}, {"visible", true}};
    QVERIFY2(s.waitForWidget(quit), m_student.output().right(3000).constData());
    QVERIFY(s.click(quit));
    QVERIFY2(m_student.waitForExit(60000), m_student.output().right(3000).constData());
    // A sanitizer's report at the exit ends the run with its own code: shown.
    QVERIFY2(m_student.process.exitCode() == 0, m_student.output().right(6000).constData());
    const QString out = QString::fromUtf8(m_student.output());
    const QRegularExpression tenArgs(QStringLiteral("1:2 2:880001 3:5500 4:2 5:\\S+\\.log 6:sdk_\\S+ 7:sdk-error_\\S+ 8:http_\\S+ 9:\\S+ 10:"));
    QCOMPARE(out.count(tenArgs), 1);
    QCOMPARE(out.count(QStringLiteral("QProcess::startDetached(KyLogUpLoad): true")), 2); // entry, quit
    m_teacher.kill();
}

// After the run no secret stands in the output, the logs or any other file of either
// side (the settings file holds the client secret by design and is left out).
void TestLesson::noSecretAnywhere()
{
    m_teacher.kill();
    m_student.kill();
    QList<QByteArray> secrets{kTeacherPassword, kClientSecret, kLinkToken, m_teacherToken, m_studentToken};
    secrets += kServiceSecrets;
    for (LessonSide *side : {&m_teacher, &m_student}) {
        for (const QByteArray &secret : qAsConst(secrets)) {
            QVERIFY2(!side->output().contains(secret), qPrintable(side->name + QStringLiteral(" output: ") + QString::fromLatin1(secret)));
            QStringList files = KyTest::filesContaining(side->root, secret);
            files.removeAll(side->resources() + QStringLiteral("/config/setting.ini"));
            QVERIFY2(files.isEmpty(), qPrintable(side->name + QStringLiteral(": ") + QString::fromLatin1(secret) + QStringLiteral(" in ")
                                                 + files.join(QLatin1Char(' '))));
        }
    }
}

QTEST_GUILESS_MAIN(TestLesson)
#include "tst_lesson.moc"
