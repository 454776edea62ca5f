/*
 * Exercises the upload channel against a real child process and judges it from both ends: the
 * client by its return value and log messages, the program by the JSON lines it writes to a record
 * file. Most tests start the program through m_program, wait for a ready line on its output and
 * then send a command. The last one lets the recording handle launch it and learns its pid from
 * the record file. The record file and the collected messages are shared state, emptied before
 * each test row, and a program still held by m_program is killed afterwards, so counts start from
 * zero.
 */
#include <pmlocalrecordhandle.h>
#include <pmlocalrecorduploadipc.h>

#include <kytest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

// The channel to the upload program, with our stand-in PmRecordeUpload from the
// bundle's MacOS folder on the other end of a real local socket.
class TestPmRecordUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void framing_data();
    void framing();
    void answers_data();
    void answers();
    void retryAfterAFailedConnect();
    void noProgram();
    void socketIsPrivate();
    void otherUserIsRefused();
    void startAndStopUpload();

private:
    bool startProgram(const QProcessEnvironment &env, const QByteArray &readyLine = "listening");
    QList<QJsonObject> records(const QString &event) const;
    static QString recordFile()
    {
        return KyTest::resourcesDir() + QStringLiteral("/logs/recordeupload.jsonl");
    }
    static QString program() { return KyTest::macosDir() + QStringLiteral("/PmRecordeUpload"); }

    QProcess m_program;
};

namespace {
QStringList s_messages;
QtMessageHandler s_previous = nullptr;
// Set only while the retry test wants its waiting program released; null turns the hook in
// collect() off.
QProcess *s_releaseOnRetry = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    s_messages << message;
    // Lets a waiting stand-in listen just after the client's first attempt failed.
    if (s_releaseOnRetry && message.contains(QLatin1String("retries in"))) {
        // The handler runs inside the client's own logging call, so the line is handed over before
        // the client goes on to its pause. Clearing the pointer afterwards limits the release to
        // one message.
        s_releaseOnRetry->write("listen\n");
        s_releaseOnRetry->waitForBytesWritten(2000);
        s_releaseOnRetry = nullptr;
    }
    if (s_previous)
        s_previous(type, context, message);
}
} // namespace

void TestPmRecordUpload::initTestCase()
{
    QVERIFY(!KyTest::bundleDir().isEmpty());
    QVERIFY(QFileInfo(program()).isExecutable());
    // The test runs from the same MacOS folder as the stand-in: both derive one name.
    QCOMPARE(QCoreApplication::applicationDirPath(), QFileInfo(program()).absolutePath());
    // The earlier handler is kept and called from collect(), so messages still reach the test log.
    s_previous = qInstallMessageHandler(collect);
}

void TestPmRecordUpload::init()
{
    // Records are appended up by event and counted, so a leftover file would spoil checks such as
    // "exactly one command".
    QFile::remove(recordFile());
    s_messages.clear();
}

void TestPmRecordUpload::cleanup()
{
    s_releaseOnRetry = nullptr;
    // A program that only received "start" is still running here, and after a failed check any
    // could be. Waiting for its end lets the same QProcess be started again for the next row.
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

// Returns true once readyLine has appeared on the program's standard output, which is the caller's
// sign that it may connect. The 10 s limit applies to each wait, not to the whole start.
bool TestPmRecordUpload::startProgram(const QProcessEnvironment &env, const QByteArray &readyLine)
{
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    m_program.start(program(), QStringList());
    if (!m_program.waitForStarted(10000))
        return false;
    QByteArray out;
    while (!out.contains(readyLine)) {
        if (!m_program.waitForReadyRead(10000))
            return false;
        // Output is accumulated because the ready line may arrive in pieces.
        out += m_program.readAllStandardOutput();
    }
    return true;
}

QList<QJsonObject> TestPmRecordUpload::records(const QString &event) const
{
    QList<QJsonObject> out;
    for (const QByteArray &line : KyTest::readFile(recordFile()).split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // The empty piece after the last newline, or a line caught half written, parses to an
        // empty object and is skipped; polling callers see the full line on a later read.
        if (!o.isEmpty() && o.value("event").toString() == event)
            out << o;
    }
    return out;
}

void TestPmRecordUpload::framing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("frame");

    // A four-byte length, high byte first, precedes the text without a terminator: 5 for "start",
    // 4 for "stop".
    QTest::addRow("start") << QStringLiteral("start") << QByteArray::fromHex("000000057374617274");
    QTest::addRow("stop") << QStringLiteral("stop") << QByteArray::fromHex("0000000473746f70");
}

void TestPmRecordUpload::framing()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, frame);

    QVERIFY(startProgram(QProcessEnvironment::systemEnvironment()));
    PmLocalRecordUploadIpc ipc;
    QVERIFY(ipc.sendMessage(command, 200));

    // The program writes its record in its own time, so the file is polled instead of read once.
    QTRY_COMPARE(records("command").size(), 1);
    const QJsonObject got = records("command").at(0);
    QCOMPARE(got.value("command").toString(), command);
    QCOMPARE(QByteArray::fromHex(got.value("frame").toString().toLatin1()), frame);
    if (command == QLatin1String("stop"))
        QVERIFY(m_program.waitForFinished(5000)); // "stop" ends the program's work
}

void TestPmRecordUpload::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");

    QTest::addRow("ack") << QStringLiteral("ack") << true;
    QTest::addRow("upper case") << QStringLiteral("ACK") << false;
    QTest::addRow("short") << QStringLiteral("ac") << false;
    QTest::addRow("other") << QStringLiteral("nak") << false;
    QTest::addRow("silence") << QString() << false;
}

void TestPmRecordUpload::answers()
{
    QFETCH(QString, answer);
    QFETCH(bool, accepted);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PMRECORDEUPLOAD_ANSWER"), answer);
    QVERIFY(startProgram(env));
    PmLocalRecordUploadIpc ipc;
    QCOMPARE(ipc.sendMessage(QStringLiteral("start"), 200), accepted);
    // One record is expected for rejected answers too: the command did arrive, and a wrong answer
    // must not make the client send it again.
    QTRY_COMPARE(records("command").size(), 1);
    if (!accepted)
        QVERIFY2(!s_messages.filter(QStringLiteral("PmRecordeUpload channel")).isEmpty(),
                 "a failed exchange is logged");
}

// The program is running but not yet listening at the first attempt; it listens
// during the client's 250 ms pause, and the second attempt gets through.
void TestPmRecordUpload::retryAfterAFailedConnect()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PMRECORDEUPLOAD_LISTEN"), QStringLiteral("stdin"));
    QVERIFY(startProgram(env, "waiting"));
    // Armed before sendMessage, since the release has to happen from within that call.
    s_releaseOnRetry = &m_program;

    PmLocalRecordUploadIpc ipc;
    QVERIFY(ipc.sendMessage(QStringLiteral("start"), 200));
    // One failure and one retry show that the first attempt really missed and the second
    // connected.
    QCOMPARE(s_messages.filter(QStringLiteral("connect failed")).size(), 1);
    QCOMPARE(s_messages.filter(QStringLiteral("retries in 250 ms")).size(), 1);
    QTRY_COMPARE(records("command").size(), 1);
}

void TestPmRecordUpload::noProgram()
{
    PmLocalRecordUploadIpc ipc;
    QVERIFY(!ipc.sendMessage(QStringLiteral("stop"), 200));
    // Both attempts fail here, and the loss is reported once, after the second.
    QCOMPARE(s_messages.filter(QStringLiteral("connect failed")).size(), 2);
    QCOMPARE(s_messages.filter(QStringLiteral("command lost")).size(), 1);
}

// The socket lives in the user's own runtime folder, which nobody else can enter.
void TestPmRecordUpload::socketIsPrivate()
{
    QVERIFY(startProgram(QProcessEnvironment::systemEnvironment()));
    PmLocalRecordUploadIpc ipc;
    QCOMPARE(ipc.serverName().size(), 32);
    QCOMPARE(QFileInfo(ipc.serverPath()).absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    struct stat folder = {};
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(ipc.serverPath()).absolutePath()).constData(), &folder), 0);
    QCOMPARE(int(folder.st_mode & 0777), 0700);
    QCOMPARE(folder.st_uid, ::geteuid());
    struct stat socketFile = {};
    QCOMPARE(::stat(QFile::encodeName(ipc.serverPath()).constData(), &socketFile), 0);
    QVERIFY(S_ISSOCK(socketFile.st_mode));
    // Only group and other bits are tested, leaving the owner's open: 0700 & 077 gives 0, while
    // 0755 & 077 gives 055 and fails.
    QCOMPARE(int(socketFile.st_mode & 077), 0); // no access for group or others
}

// Run as root, a client of another user (nobody) is kept out of the socket.
void TestPmRecordUpload::otherUserIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    const QString python = QStringLiteral("/usr/bin/python3");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() || !QFileInfo(python).isExecutable())
        QSKIP("needs setpriv and the system's python3");
    QVERIFY(startProgram(QProcessEnvironment::systemEnvironment()));
    PmLocalRecordUploadIpc ipc;

    // Either outcome is printed and the script exits with 0, so a nonzero code means that it
    // couldn't run at all. A timeout while waiting for the answer prints "refused" as well, which
    // is why the command records are checked too.
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "try:\n"
        "  s.connect(sys.argv[1]); s.sendall(b'\\x00\\x00\\x00\\x05start'); s.settimeout(2)\n"
        "  print('answer', s.recv(3))\n"
        "except Exception as e:\n"
        "  print('refused', type(e).__name__)\n");
    QByteArray out;
    const int rc = KyTest::run(QStringLiteral("setpriv"),
                               {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), python, QStringLiteral("-c"),
                                script, ipc.serverPath()},
                               &out, 20000);
    QCOMPARE(rc, 0);
    QVERIFY2(out.startsWith("refused"), out.constData());
    QCOMPARE(records("command").size(), 0);
    // The owner still gets through.
    QVERIFY(ipc.sendMessage(QStringLiteral("start"), 200));
}

// startUpload launches the program detached from the application folder without
// arguments; stopUpload's "stop" ends it.
void TestPmRecordUpload::startAndStopUpload()
{
    // A stand-in left behind by a failing run ends by itself soon.
    qputenv("PMRECORDEUPLOAD_IDLE_MS", "30000");
    // The recording is completed before startUpload so that it is in the registry when the program
    // lists recordings.
    PmLocalRecordHandle *handle = PmLocalRecordHandle::instance();
    handle->setRoomId(QStringLiteral("555"));
    handle->startRecord(QStringLiteral("/rec/555.mp4"));
    handle->stopRecord();
    handle->startUpload();

    QTRY_COMPARE_WITH_TIMEOUT(records("listening").size(), 1, 10000);
    const QList<QJsonObject> started = records("started");
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).value("args").toArray().size(), 0);
    const qint64 pid = started.at(0).value("pid").toVariant().toLongLong();
    QVERIFY(pid > 0);

    handle->stopUpload();
    QTRY_COMPARE_WITH_TIMEOUT(records("stopped").size(), 1, 10000);
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    // Signal 0 delivers nothing and only tests whether the pid exists. A finished process that
    // nobody has reaped still passes that test, so the zombie state "Z" counts as ended too.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0 || KyTest::readFile(status).contains("State:\tZ"), 10000);

    // "start" reaches the program when it came up within the client's retry.
    const QList<QJsonObject> commands = records("command");
    QVERIFY(!commands.isEmpty());
    QCOMPARE(commands.last().value("command").toString(), QStringLiteral("stop"));
    // With a single record only "stop" arrived, and there is no list to inspect. With two, the
    // first is "start"; its list is searched because other recordings may be in it.
    if (commands.size() == 2) {
        const QJsonArray recordings = commands.first().value("recordings").toArray();
        bool found = false;
        for (const QJsonValue &r : recordings)
            found = found || r.toObject().value("file").toString() == QLatin1String("/rec/555.mp4");
        QVERIFY(found);
    }
}

QTEST_GUILESS_MAIN(TestPmRecordUpload)
#include "tst_pmrecordupload.moc"
