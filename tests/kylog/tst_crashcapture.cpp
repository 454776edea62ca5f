// Crash capture end to end: a probe program arms the capture the way the client
// does, crashes, and the test looks at the dump (through readers we did not write),
// the crash mark, the relaunched client and the log.
#include "kylogtestutil.h"

#include <QBreakpadHandler.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

using namespace KyLogTest;

namespace {

QString stackwalk()
{
    return KyTest::sourceDir() + QStringLiteral("/tests/service/node_modules/minidump/bin/linux-x64/minidump_stackwalk");
}

// Settings of setting.ini other than the crash mark.
QMap<QString, QVariant> otherSettings()
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    QMap<QString, QVariant> values;
    for (const QString &key : s.allKeys()) {
        if (key != QLatin1String("DumpRecord/IsDump"))
            values.insert(key, s.value(key));
    }
    return values;
}

void resetState()
{
    QDir(crashDir()).removeRecursively();
    QFile::remove(crashDir());
    QFile::remove(launchesFile());
    setDumpMark(false);
}

} // namespace

class TestCrashCapture : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetState(); }

    void crashIsCaptured_data();
    void crashIsCaptured();
    void truncatedDumpIsRejected();
    void dumpHoldsNoArgumentsOrEnvironment();
    void dumpCutShortIsRemoved();
    void twoThreadsCrashingGiveOneDump();
    void heldLogLockDoesNotStopTheCapture();
    void repeatedCrashesRelaunchAtMostOncePerMinute();
    void uncreatableDumpFolderArmsNothing();
    void hangingCallbackDoesNotHangTheCrash();
    void bareHandler_data();
    void bareHandler();
    void handlerAccessors();
};

void TestCrashCapture::crashIsCaptured_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("reason");
    QTest::addRow("null write") << "null" << SIGSEGV << "SIGSEGV";
    QTest::addRow("abort") << "abort" << SIGABRT << "SIGABRT";
    QTest::addRow("division") << "fpe" << SIGFPE << "SIGFPE";
    QTest::addRow("trap") << "trap" << SIGTRAP << "SIGTRAP";
    QTest::addRow("null write in a thread") << "thread" << SIGSEGV << "SIGSEGV";
    QTest::addRow("stack overflow") << "overflow" << SIGSEGV << "SIGSEGV";
}

void TestCrashCapture::crashIsCaptured()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QFETCH(QString, reason);

    const QMap<QString, QVariant> before = otherSettings();
    QVERIFY(!before.isEmpty());

    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"), {mode});
    QVERIFY(r.finished);
    QVERIFY2(r.crashed, r.err.constData());
    QCOMPARE(r.code, signal); // still dies of its own signal

    // Exactly one new dump, the mark set, the other settings kept.
    const QStringList found = dumps();
    QCOMPARE(found.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}\\.dmp$")).match(found.first()).hasMatch());
    const QString dump = crashDir() + QLatin1Char('/') + found.first();
    QCOMPARE(dumpMark().toBool(), true);
    QCOMPARE(otherSettings(), before);

    // The client was started again, without arguments.
    QCOMPARE(launches(1, 5000), QStringList{QStringLiteral("started argc=0")});

    // The callback's records are in the run's main log (runs within one second
    // share their files) and on standard error.
    QByteArray log;
    for (const QString &path : mainLogs()) {
        const QByteArray text = KyTest::readFile(path);
        if (text.contains(found.first().toUtf8()))
            log = text;
    }
    QVERIFY2(log.contains("]Succeed to write minidump, dump path: "), log.constData());
    QVERIFY(log.contains("/logs/crashes/" + found.first().toUtf8() + "\n\r\n\n"));
    QVERIFY(log.contains("launch client"));
    QVERIFY(r.err.contains("Succeed to write minidump, dump path: "));

    // llvm's reader: the exception stream with the signal, the crashing thread listed.
    QByteArray yaml;
    QCOMPARE(KyTest::run(QStringLiteral("/usr/bin/obj2yaml"), {dump}, &yaml), 0);
    const QRegularExpression exception(QStringLiteral(
        "- Type: +Exception\\s+Thread ID: +(0x[0-9A-F]+)\\s+Exception Record:\\s+Exception Code: +(0x[0-9A-F]+)"));
    const QRegularExpressionMatch m = exception.match(QString::fromUtf8(yaml));
    QVERIFY2(m.hasMatch(), yaml.left(2000).constData());
    QCOMPARE(m.captured(2).toUInt(nullptr, 16), uint(signal));
    const QString threadId = m.captured(1);
    QVERIFY(QRegularExpression(QStringLiteral("- Type: +ThreadList\\s+Threads:\\s+- Thread Id: +") + threadId + QStringLiteral("\\s"))
                .match(QString::fromUtf8(yaml)).hasMatch());
    QVERIFY(yaml.contains("- Type:            SystemInfo"));
    QVERIFY(yaml.contains("kylog_crashprobe'"));

    // Breakpad's stack walker: walks it, gives the crash reason and the probe module.
    QByteArray walked;
    QCOMPARE(KyTest::run(stackwalk(), {QStringLiteral("-m"), dump}, &walked), 0);
    QVERIFY2(walked.contains("Crash|" + reason.toUtf8()), walked.left(2000).constData());
    QVERIFY(QRegularExpression(QStringLiteral("\nModule\\|kylog_crashprobe\\|[^\n]*\\|1\n"))
                .match(QString::fromUtf8(walked)).hasMatch());
    // The first frame lies in the probe or a library it called, with the given registers.
    QVERIFY(QRegularExpression(QStringLiteral("\n0\\|0\\|[^|\n]+\\|")).match(QString::fromUtf8(walked)).hasMatch());
}

void TestCrashCapture::truncatedDumpIsRejected()
{
    QVERIFY(runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("null")}).crashed);
    QCOMPARE(dumps().size(), 1);
    const QByteArray whole = KyTest::readFile(crashDir() + QLatin1Char('/') + dumps().first());
    QVERIFY(whole.startsWith("MDMP"));
    const QString cut = KyTest::tempDir() + QStringLiteral("/cut.dmp");
    QVERIFY(KyTest::writeFile(cut, whole.left(2048)));
    QVERIFY(KyTest::run(QStringLiteral("/usr/bin/obj2yaml"), {cut}) != 0);
    QVERIFY(KyTest::run(stackwalk(), {cut}) != 0);
}

// The main thread's stack ends in the process's arguments and environment (a launch
// link with its tokens): a dump of a crash on that thread still walks, without them.
void TestCrashCapture::dumpHoldsNoArgumentsOrEnvironment()
{
    const QByteArray argToken = "argtoken-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray envToken = "envtoken-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TEKO_LINK_TOKEN"), QString::fromLatin1(envToken));
    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"),
                                   {QStringLiteral("null"), QStringLiteral("tekoclient://open?token=") + QString::fromLatin1(argToken)},
                                   60000, env);
    QVERIFY(r.crashed);
    QCOMPARE(dumps().size(), 1);
    const QString dump = crashDir() + QLatin1Char('/') + dumps().first();
    const QByteArray bytes = KyTest::readFile(dump);
    QVERIFY(bytes.startsWith("MDMP"));
    for (const QByteArray &token : {argToken, envToken}) {
        const QByteArray utf16(reinterpret_cast<const char *>(QString::fromLatin1(token).utf16()), token.size() * 2);
        QVERIFY2(!bytes.contains(token) && !bytes.contains(utf16), token.constData());
    }
    QCOMPARE(KyTest::run(QStringLiteral("/usr/bin/obj2yaml"), {dump}), 0);
    QByteArray walked;
    QCOMPARE(KyTest::run(stackwalk(), {QStringLiteral("-m"), dump}, &walked), 0);
    QVERIFY2(walked.contains("Crash|SIGSEGV"), walked.left(2000).constData());
    QVERIFY(QRegularExpression(QStringLiteral("\n0\\|0\\|[^|\n]+\\|")).match(QString::fromUtf8(walked)).hasMatch());
}

// A dump folder with too little space (a full disk): the dump cut short is no dump
// and is removed; the crash is marked and the client started again all the same.
void TestCrashCapture::dumpCutShortIsRemoved()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QVERIFY(QDir().mkpath(crashDir()));
    if (KyTest::run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=4k,mode=0700"), QStringLiteral("none"), crashDir()})
        != 0)
        QSKIP("no tmpfs can be mounted here");
    auto unmount = qScopeGuard([] { KyTest::run(QStringLiteral("umount"), {QStringLiteral("-l"), crashDir()}); });
    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("null")});
    QVERIFY(r.crashed);
    QCOMPARE(r.code, SIGSEGV);
    QVERIFY2(r.err.contains("Failed to write minidump"), r.err.right(2000).constData());
    QCOMPARE(QDir(crashDir()).entryList({QStringLiteral("*.dmp")}, QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(dumpMark().toBool(), true);
    QCOMPARE(launches(1, 5000).size(), 1);
}

void TestCrashCapture::twoThreadsCrashingGiveOneDump()
{
    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("twothreads")}, 30000);
    QVERIFY(r.finished);
    QVERIFY(r.crashed);
    QCOMPARE(r.code, SIGSEGV);
    QCOMPARE(dumps().size(), 1);
    QCOMPARE(launches(1, 5000).size(), 1);
}

void TestCrashCapture::heldLogLockDoesNotStopTheCapture()
{
    // Standard error takes nothing (a full pipe) while a thread crashes: the echo
    // is given up, the callback's records still reach the main log.
    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("lockheld")}, 30000);
    QVERIFY(r.finished);
    QVERIFY(r.crashed);
    QCOMPARE(r.code, SIGSEGV);
    QCOMPARE(dumps().size(), 1);
    QCOMPARE(dumpMark().toBool(), true);
    QCOMPARE(launches(1, 5000).size(), 1);
    const QRegularExpression record(QStringLiteral("Succeed to write minidump, dump path: [^\r]*/")
                                    + QRegularExpression::escape(dumps().first()));
    bool found = false;
    for (const QString &path : mainLogs())
        found = found || QString::fromUtf8(KyTest::readFile(path)).contains(record);
    QVERIFY(found);
}

void TestCrashCapture::repeatedCrashesRelaunchAtMostOncePerMinute()
{
    QVERIFY(runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("null")}).crashed);
    QCOMPARE(launches(1, 5000).size(), 1);
    // The relaunched client crashes before it cleared the mark.
    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("abort")});
    QVERIFY(r.crashed);
    QCOMPARE(dumps().size(), 2);
    QCOMPARE(dumpMark().toBool(), true);
    QVERIFY(r.err.contains("crash mark still set"));

    // It cleared the mark and crashes again, twice, within the minute: not started.
    for (int crash = 0; crash < 2; ++crash) {
        setDumpMark(false);
        const ProbeResult again = runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("null")});
        QVERIFY(again.crashed);
        QVERIFY(again.err.contains("not started again"));
    }
    // Every dump is kept.
    QCOMPARE(dumps().size(), 4);
    QTest::qWait(1500);
    QCOMPARE(launches().size(), 1);

    // A minute after the last relaunch, a crash starts the client again.
    const QString stamp = crashDir() + QStringLiteral("/relaunch.time");
    QVERIFY(QFileInfo::exists(stamp));
    QVERIFY(KyTest::writeFile(stamp, QByteArray::number(QDateTime::currentSecsSinceEpoch() - 61)));
    setDumpMark(false);
    QVERIFY(runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("null")}).crashed);
    QCOMPARE(launches(2, 5000).size(), 2);
    QCOMPARE(dumps().size(), 5);
}

void TestCrashCapture::uncreatableDumpFolderArmsNothing()
{
    // A plain file where the dump folder should be.
    QVERIFY(KyTest::writeFile(crashDir(), "not a folder"));
    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("null")});
    QVERIFY(r.crashed);
    QCOMPARE(r.code, SIGSEGV);
    QVERIFY2(r.err.contains("Failed to set dump path which not exists: "), r.err.constData());
    QVERIFY(r.err.contains("/logs/crashes"));
    QCOMPARE(dumpMark().toBool(), false);
    QTest::qWait(1000);
    QVERIFY(launches().isEmpty());
    QVERIFY(!r.err.contains("minidump"));
}

void TestCrashCapture::hangingCallbackDoesNotHangTheCrash()
{
    const QString folder = KyTest::tempDir() + QStringLiteral("/hang");
    QVERIFY(QDir().mkpath(folder));
    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"), {QStringLiteral("hang"), folder}, 30000);
    QVERIFY(r.finished);
    QVERIFY(r.crashed);
    QCOMPARE(r.code, SIGSEGV);
    // The dump was written before the callback was called.
    const QStringList found = QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    QCOMPARE(found.size(), 1);
    QCOMPARE(KyTest::run(QStringLiteral("/usr/bin/obj2yaml"), {folder + QLatin1Char('/') + found.first()}), 0);
}

void TestCrashCapture::bareHandler_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("dumped");
    QTest::addRow("filter lets it through") << "bare" << true;
    QTest::addRow("filter refuses") << "filtered" << false;
}

void TestCrashCapture::bareHandler()
{
    QFETCH(QString, mode);
    QFETCH(bool, dumped);
    const QString folder = KyTest::tempDir() + QLatin1Char('/') + mode;
    QVERIFY(QDir().mkpath(folder));
    const ProbeResult r = runProbe(QStringLiteral("kylog_crashprobe"), {mode, folder}, 30000);
    QVERIFY(r.crashed);
    QCOMPARE(r.code, SIGSEGV);
    const QStringList found = QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    QCOMPARE(found.size(), dumped ? 1 : 0);
    const QByteArray callback = KyTest::readFile(folder + QStringLiteral("/callback.txt"));
    if (!dumped) {
        QVERIFY(callback.isEmpty());
        return;
    }
    // Folder, dump id (the file's name), the context and success.
    const QString id = found.first().chopped(4);
    QCOMPARE(QString::fromUtf8(callback), folder + QLatin1Char('|') + id + QStringLiteral("|1234|1\n"));
}

void TestCrashCapture::handlerAccessors()
{
    QBreakpadHandler *h = Singleton<QBreakpadHandler>::instance();
    QCOMPARE(Singleton<QBreakpadHandler>::instance(), h);
    QCOMPARE(QBreakpadHandler::version(), QStringLiteral("0.4.0"));
    QVERIFY(h->dumpFileList().isEmpty()); // no dump folder set

    h->setUploadUrl(QUrl(QStringLiteral("http://127.0.0.1:9/upload")));
    h->setUploadUrl(QUrl());
    h->setUploadUrl(QUrl(QStringLiteral("http://[bad")));
    QCOMPARE(h->uploadUrl(), QStringLiteral("http://127.0.0.1:9/upload"));

    // A relative dump folder is taken below the application folder.
    h->setDumpPath(QStringLiteral("crashes"));
    QCOMPARE(h->dumpPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/crashes"));
    QVERIFY(QFileInfo(h->dumpPath()).isDir());
    KyTest::writeFile(h->dumpPath() + QStringLiteral("/b.dmp"), "x");
    KyTest::writeFile(h->dumpPath() + QStringLiteral("/A.dmp"), "x");
    KyTest::writeFile(h->dumpPath() + QStringLiteral("/c.txt"), "x");
    QCOMPARE(h->dumpFileList(), (QStringList{QStringLiteral("A.dmp"), QStringLiteral("b.dmp")}));
}

QTEST_GUILESS_MAIN(TestCrashCapture)
#include "tst_crashcapture.moc"
