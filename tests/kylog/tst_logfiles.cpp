// The log files of a run, written by a probe program that starts logging the way
// the client does: names, record format, filters, the in-house SDK lines, many
// threads, retention, the upload registry and the HTTP/telemetry log.
#include "kylogtestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KyLogTest;

namespace {

const char kProbe[] = "kylog_logprobe";

void clearLogs()
{
    QDir dir(logsDir());
    for (const QString &n : dir.entryList(QDir::Files))
        dir.remove(n);
    QDir(crashDir()).removeRecursively();
    QFile::remove(KyTest::resourcesDir() + QStringLiteral("/config/upload.ini"));
    QFile::remove(launchesFile());
}

// Files of the log folder with their prefix before the time stamp.
QMultiMap<QString, QString> runFiles()
{
    QMultiMap<QString, QString> byPrefix;
    static const QRegularExpression re(
        QStringLiteral("^(|sdk_|sdk-error_|http_)(\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2})\\.log$"));
    for (const QString &n : QDir(logsDir()).entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = re.match(n);
        if (m.hasMatch())
            byPrefix.insert(m.captured(1), m.captured(2));
    }
    return byPrefix;
}

QString onlyMainLog()
{
    const QStringList logs = mainLogs();
    return logs.size() == 1 ? logs.first() : QString();
}

QList<QJsonObject> jsonLines(const QByteArray &text, QStringList *raw = nullptr)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        lines << QJsonDocument::fromJson(line).object();
        if (raw)
            *raw << QString::fromUtf8(line);
    }
    return lines;
}

// A process whose files cannot grow beyond a size (a file system that fills up):
// writing further fails with EFBIG instead of ending the process.
class SizeLimitedProcess : public QProcess
{
public:
    rlim_t limitBytes = RLIM_INFINITY;

protected:
    void setupChildProcess() override
    {
        if (limitBytes == RLIM_INFINITY)
            return;
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {limitBytes, limitBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

ProbeResult runAt(const QString &when, const QStringList &args)
{
    // A stopped clock: the names do not depend on how fast the probe starts.
    QStringList all{QStringLiteral("-f"), when, KyTest::macosDir() + QLatin1Char('/') + QLatin1String(kProbe)};
    all << args;
    ProbeResult r;
    QProcess p;
    p.start(QStringLiteral("faketime"), all);
    r.finished = p.waitForFinished(30000);
    r.code = p.exitCode();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TestLogFiles : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearLogs(); }

    void recordsOfARun();
    void manyThreadsGiveWholeRecords();
    void returnedRecordsSurviveTheEnd_data();
    void returnedRecordsSurviveTheEnd();
    void secondCopyInTheSameSecondTakesTheNextName();
    void retention();
    void retentionRule_data();
    void retentionRule();
    void registryAfterTwoStarts();
    void registryDropsLogsThatAreGone();
    void registryDropsRoomsNoKeptLogNames();
    void registryCutsLongNames();
    void logsAndRegistryArePrivate();
    void httpAndTelemetryLines();
    void outsizedTextsAreCut();
    void recordsFromStaticDestructors();
    void fullDiskKeepsTheLog_data();
    void fullDiskKeepsTheLog();
};

void TestLogFiles::recordsOfARun()
{
    // A C locale: the main log is UTF-8 all the same.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const ProbeResult r = runProbe(QLatin1String(kProbe), {QStringLiteral("records")}, 30000, env);
    QVERIFY(r.finished);
    QCOMPARE(r.code, 0);

    // Four files named by their opening time, at most a second apart.
    const QMultiMap<QString, QString> files = runFiles();
    QCOMPARE(files.size(), 4);
    QCOMPARE(QSet<QString>(files.keyBegin(), files.keyEnd()),
             (QSet<QString>{QString(), QStringLiteral("sdk_"), QStringLiteral("sdk-error_"), QStringLiteral("http_")}));
    const QDateTime first = QDateTime::fromString(files.value(QString()), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    QVERIFY(first.isValid());
    for (const QString &stamp : files)
        QVERIFY(qAbs(QDateTime::fromString(stamp, QStringLiteral("yyyy_MM_dd_hh_mm_ss")).secsTo(first)) <= 1);

    // What the probe expects each message to become (absent: dropped).
    const QHash<QString, QString> reworked{
        {QStringLiteral("libpng warning: iCCP: known incorrect sRGB profile"), QString()},
        {QStringLiteral("QBackingStore::endPaint() called with active painter"), QString()},
        {QStringLiteral("QPainter::setRenderHint: Painter must be active"), QString()},
        {QStringLiteral("x QPainter::setRenderHint y"), QString()},
        {QStringLiteral("pm_log plain failure"), QStringLiteral("pm_client   pm_error   plain failure")},
        {QStringLiteral("pm_log $$1$$ @@3@@ link lost"), QStringLiteral("signal_client   signal_reconnect    count:3 link lost")},
        {QStringLiteral("pm_log $#$120$#$ #$#80#$#"),
         QStringLiteral("pm_client   pm_error   upload speed:120KB/s download speed:80KB/s")},
        {QStringLiteral("pm_log$$2$$@@1@@ media\\n back\\slash"), QStringLiteral("media_client   media_reconnect  count:1 media backslash")},
        {QStringLiteral("pm_log $$7$$ other"), QStringLiteral("   pm_error    other")},
    };
    static const QHash<QString, QString> words{{QStringLiteral("debug"), QStringLiteral("[Debug]")},
                                               {QStringLiteral("info"), QStringLiteral("[Info]")},
                                               {QStringLiteral("warning"), QStringLiteral("[Warning]")},
                                               {QStringLiteral("critical"), QStringLiteral("[Critical]")}};
    QStringList expected;
    for (const QJsonObject &s : jsonLines(r.out)) {
        const QString text = s.value(QStringLiteral("text")).toString();
        QString shown = reworked.contains(text) ? reworked.value(text) : text;
        if (shown.isEmpty())
            continue;
        const QString file = s.value(QStringLiteral("file")).toString();
        const QString function = s.value(QStringLiteral("function")).toString();
        if (text != QLatin1String("no context here")) // gives the place [][0][]
            QVERIFY(!file.isEmpty() && !function.isEmpty());
        expected << words.value(s.value(QStringLiteral("level")).toString()) + QStringLiteral("[TIME][") + file
                + QStringLiteral("][") + QString::number(s.value(QStringLiteral("line")).toInt())
                + QStringLiteral("][") + function + QStringLiteral("]") + shown;
    }
    QCOMPARE(expected.size(), 14);

    const QByteArray log = KyTest::readFile(onlyMainLog());
    QVERIFY(log.endsWith("\r\n\n"));
    QStringList records = QString::fromUtf8(log).split(QStringLiteral("\r\n\n"));
    records.removeLast();
    static const QRegularExpression time(QStringLiteral(
        "^(\\[[A-Za-z]+\\])\\[(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})-(0|[1-9]\\d{0,2})\\]"));
    QStringList got;
    for (QString record : records) {
        const QRegularExpressionMatch m = time.match(record);
        QVERIFY2(m.hasMatch(), qPrintable(record));
        QVERIFY(qAbs(QDateTime::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd hh:mm:ss")).secsTo(first)) <= 2);
        record.replace(m.capturedStart(2), m.capturedLength(2) + 1 + m.capturedLength(3), QStringLiteral("TIME"));
        got << record;
    }
    QCOMPARE(got, expected);
    QVERIFY(log.contains(QStringLiteral("]中文日志：课堂已连接\r\n\n").toUtf8()));
    QVERIFY(log.contains("][][0][]no context here\r\n\n"));

    // Standard error echoes each record followed by one more line feed.
    QVERIFY(r.err.contains(QByteArray("]a debug message\r\n\n")));
}

void TestLogFiles::manyThreadsGiveWholeRecords()
{
    const int threads = 8;
    const int count = 2000;
    const ProbeResult r = runProbe(QLatin1String(kProbe),
                                   {QStringLiteral("threads"), QString::number(threads), QString::number(count)}, 60000);
    QVERIFY(r.finished);
    QCOMPARE(r.code, 0);
    const QByteArray log = KyTest::readFile(onlyMainLog());
    QList<QByteArray> records = log.split('\n');
    static const QRegularExpression whole(QStringLiteral(
        "^\\[Debug\\]\\[[0-9: -]+\\]\\[[^\\]]+logprobe.cpp\\]\\[\\d+\\]\\[[^\\]]+\\]thread (\\d+) record (\\d+) "
        "padding padding padding padding padding\\r$"));
    QSet<QString> seen;
    for (int i = 0; i + 1 < records.size(); i += 2) {
        const QRegularExpressionMatch m = whole.match(QString::fromUtf8(records.at(i)));
        QVERIFY2(m.hasMatch(), records.at(i).constData());
        QVERIFY(records.at(i + 1).isEmpty());
        seen.insert(m.captured(1) + QLatin1Char('/') + m.captured(2));
    }
    QCOMPARE(seen.size(), threads * count);
    // Closed cleanly: nothing after the last record.
    QVERIFY(!log.contains('\0'));
    QVERIFY(log.endsWith("\r\n\n"));
}

void TestLogFiles::returnedRecordsSurviveTheEnd_data()
{
    QTest::addColumn<bool>("crash");
    QTest::addRow("killed") << false;
    QTest::addRow("crashed under the crash capture") << true;
}

void TestLogFiles::returnedRecordsSurviveTheEnd()
{
    // Four threads log without end and publish the number of each record whose
    // logging call returned; the process is killed with SIGKILL or crashes.
    QFETCH(bool, crash);
    const int threads = 4;
    const qint64 enough = 20000;
    const QString published = KyTest::tempDir() + QStringLiteral("/published.bin");
    QVERIFY(KyTest::writeFile(published, QByteArray(threads * int(sizeof(qint64)), char(0xff)))); // all -1
    auto lastReturned = [&]() -> QVector<qint64> {
        QVector<qint64> last(threads);
        const QByteArray bytes = KyTest::readFile(published);
        if (bytes.size() == threads * int(sizeof(qint64)))
            memcpy(last.data(), bytes.constData(), size_t(bytes.size()));
        return last;
    };
    QProcess p;
    p.start(KyTest::macosDir() + QLatin1Char('/') + QLatin1String(kProbe),
            {crash ? QStringLiteral("crash") : QStringLiteral("published"), published, QString::number(threads)});
    QVERIFY(p.waitForStarted(10000));
    if (!crash) {
        auto fewest = [&] {
            const QVector<qint64> last = lastReturned();
            return *std::min_element(last.cbegin(), last.cend());
        };
        QTRY_VERIFY_WITH_TIMEOUT(fewest() >= enough, 60000);
        p.kill();
    }
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(p.exitCode(), crash ? SIGSEGV : SIGKILL);
    const QVector<qint64> last = lastReturned();
    if (crash)
        QCOMPARE(launches(1, 10000).size(), 1);

    // The next start cuts what the unclean end left after the records. A file that
    // is still held (the relaunched copy of a crash test may not have ended yet on a
    // loaded machine) is cut once it is let go: start again until none is padded.
    QCOMPARE(runProbe(QLatin1String(kProbe), {QStringLiteral("init")}).code, 0);
    auto padded = [this] {
        for (const QString &path : mainLogs()) {
            if (KyTest::readFile(path).contains('\0'))
                return true;
        }
        return false;
    };
    QElapsedTimer repairing;
    repairing.start();
    while (padded() && repairing.elapsed() < 60000) {
        QTest::qWait(500);
        QCOMPARE(runProbe(QLatin1String(kProbe), {QStringLiteral("init")}).code, 0);
    }

    static const QRegularExpression threadRecord(QStringLiteral(
        "^\\[Debug\\]\\[[0-9: -]+\\]\\[[^\\]]+logprobe.cpp\\]\\[\\d+\\]\\[[^\\]]+\\]thread (\\d+) record (\\d+) "
        "padding padding padding padding padding\\r\\n\\n$"));
    QVector<QVector<bool>> seen(threads);
    for (const QString &path : mainLogs()) {
        const QByteArray log = KyTest::readFile(path);
        if (log.isEmpty())
            continue; // the log of the start that logged nothing
        QVERIFY2(!log.contains('\0'), qPrintable(path));
        QVERIFY2(log.endsWith("\r\n\n"), qPrintable(path));
        for (int from = 0; from < log.size();) {
            const int end = log.indexOf("\r\n\n", from) + 3;
            QVERIFY(end > from);
            const QByteArray record = log.mid(from, end - from);
            from = end;
            if (!record.startsWith("[Debug]["))
                QFAIL(record.constData());
            if (!record.contains("padding padding"))
                continue; // the crash capture's own records
            const QRegularExpressionMatch m = threadRecord.match(QString::fromUtf8(record));
            if (!m.hasMatch())
                QFAIL(record.constData());
            const int t = m.captured(1).toInt();
            const int i = m.captured(2).toInt();
            QVERIFY(t >= 0 && t < threads);
            if (seen[t].size() <= i)
                seen[t].resize(i + 1);
            seen[t][i] = true;
        }
    }
    for (int t = 0; t < threads; ++t) {
        QVERIFY2(last.at(t) >= (crash ? 2000 : enough), qPrintable(QString::number(last.at(t))));
        for (qint64 i = 0; i <= last.at(t); ++i) {
            if (i >= seen[t].size() || !seen[t][int(i)])
                QFAIL(qPrintable(QStringLiteral("thread %1 record %2 is missing").arg(t).arg(i)));
        }
    }
}

void TestLogFiles::secondCopyInTheSameSecondTakesTheNextName()
{
    // Two copies whose clocks both start at the same second: the second one may not
    // write into the file the first one is writing.
    const QString when = QStringLiteral("@2026-03-04 10:00:00");
    const QString published = KyTest::tempDir() + QStringLiteral("/published.bin");
    QVERIFY(KyTest::writeFile(published, QByteArray(2 * int(sizeof(qint64)), char(0xff))));
    QProcess first;
    first.start(QStringLiteral("faketime"), {QStringLiteral("-f"), when, KyTest::macosDir() + QLatin1Char('/') + QLatin1String(kProbe),
                                             QStringLiteral("published"), published, QStringLiteral("2")});
    QVERIFY(first.waitForStarted(10000));
    auto fewest = [&] {
        const QByteArray bytes = KyTest::readFile(published);
        qint64 last[2] = {-1, -1};
        if (bytes.size() == int(sizeof last))
            memcpy(last, bytes.constData(), sizeof last);
        return qMin(last[0], last[1]);
    };
    QTRY_VERIFY_WITH_TIMEOUT(fewest() >= 1000, 60000);
    const ProbeResult second = runAt(when, {QStringLiteral("threads"), QStringLiteral("2"), QStringLiteral("500")});
    QVERIFY(second.finished);
    QCOMPARE(second.code, 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished(30000));
    // faketime may run the probe as its child, which then ends a moment later.
    const QByteArray firstLog = QFile::encodeName(logsDir() + QStringLiteral("/2026_03_04_10_00_00.log"));
    auto released = [&] {
        const int fd = ::open(firstLog.constData(), O_RDONLY);
        const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        return free;
    };
    QTRY_VERIFY_WITH_TIMEOUT(released(), 30000);
    // The next start, on the same day (retention would remove logs of another).
    QCOMPARE(runAt(when, {QStringLiteral("init")}).code, 0);

    // The second copy's records, whole, in a file of its own.
    const QByteArray own = KyTest::readFile(logsDir() + QStringLiteral("/2026_03_04_10_00_01.log"));
    QCOMPARE(own.count("padding padding padding padding padding\r\n\n"), 1000);
    QVERIFY(!own.contains('\0'));
    // The first copy's file holds its records only, whole.
    const QByteArray log = KyTest::readFile(logsDir() + QStringLiteral("/2026_03_04_10_00_00.log"));
    QVERIFY(!log.contains('\0'));
    QVERIFY(log.endsWith("\r\n\n"));
    QVERIFY(log.count("padding padding padding padding padding\r\n\n") >= 2000);
    QCOMPARE(log.count("\r\n\n"), log.count("[Debug]["));
}

void TestLogFiles::retention()
{
    auto touch = [](const QString &name) { QVERIFY(KyTest::writeFile(logsDir() + QLatin1Char('/') + name, "x")); };
    const QStringList opened1st{QStringLiteral("2026_03_01_10_00_00.log"), QStringLiteral("sdk_2026_03_01_10_00_00.log"),
                                QStringLiteral("http_2026_03_01_10_00_00.log"), QStringLiteral("crash_2026_03_01_10_00_00.log")};
    for (const QString &n : opened1st)
        touch(n);
    touch(QStringLiteral("sdk-error_x.log")); // no opening time after the prefixes
    touch(QStringLiteral("readme.txt"));
    touch(QStringLiteral("2026_03_02.dat")); // yesterday's day marker
    QVERIFY(KyTest::writeFile(crashDir() + QStringLiteral("/2026_03_01_10_00_00.dmp"), "x"));

    // The third: two days back is kept; yesterday's marker goes.
    QCOMPARE(runAt(QStringLiteral("2026-03-03 09:00:00"), {QStringLiteral("init")}).code, 0);
    QDir dir(logsDir());
    for (const QString &n : opened1st)
        QVERIFY2(dir.exists(n), qPrintable(n));
    QVERIFY(!dir.exists(QStringLiteral("2026_03_02.dat")));
    QCOMPARE(KyTest::readFile(logsDir() + QStringLiteral("/2026_03_03.dat")), QByteArray("1"));

    // The fourth: three days back is deleted, at the first start of the day only.
    touch(QStringLiteral("notes.data")); // contains "dat": goes with the markers
    QCOMPARE(runAt(QStringLiteral("2026-03-04 08:00:00"), {QStringLiteral("init")}).code, 0);
    for (const QString &n : opened1st)
        QVERIFY2(!dir.exists(n), qPrintable(n));
    QVERIFY(!dir.exists(QStringLiteral("notes.data")));
    QVERIFY(!dir.exists(QStringLiteral("2026_03_03.dat")));
    QVERIFY(dir.exists(QStringLiteral("2026_03_04.dat")));
    QVERIFY(dir.exists(QStringLiteral("sdk-error_x.log")));
    QVERIFY(dir.exists(QStringLiteral("readme.txt")));
    QVERIFY(dir.exists(QStringLiteral("2026_03_03_09_00_00.log"))); // the run of the third is young
    QVERIFY(QFile::exists(crashDir() + QStringLiteral("/2026_03_01_10_00_00.dmp")));

    touch(QStringLiteral("2026_02_01_10_00_00.log"));
    QCOMPARE(runAt(QStringLiteral("2026-03-04 18:00:00"), {QStringLiteral("init")}).code, 0);
    QVERIFY(dir.exists(QStringLiteral("2026_02_01_10_00_00.log")));
}

// The first start of a day deletes each file of the folder whose name carries an
// opening time three or more calendar days back, whatever log of a run it is.
void TestLogFiles::retentionRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("kept");
    const QString twoDays = QStringLiteral("2026-03-03 23:59:00");
    const QString threeDays = QStringLiteral("2026-03-04 00:01:00");
    const QString stamp = QStringLiteral("2026_03_01_10_00_00.log");
    for (const QString &prefix : {QString(), QStringLiteral("sdk_"), QStringLiteral("sdk-error_"), QStringLiteral("http_"),
                                  QStringLiteral("crash_")}) {
        const QString what = prefix.isEmpty() ? QStringLiteral("main log") : prefix;
        QTest::addRow("%s two days back", qPrintable(what)) << prefix + stamp << twoDays << true;
        QTest::addRow("%s three days back", qPrintable(what)) << prefix + stamp << threeDays << false;
    }
    QTest::addRow("SDK error log without a time") << QStringLiteral("sdk-error_x.log") << threeDays << true;
    QTest::addRow("no opening time") << QStringLiteral("notes.txt") << threeDays << true;
    QTest::addRow("another prefix") << QStringLiteral("agora_2026_03_01_10_00_00.log") << threeDays << true;
    QTest::addRow("day marker of an earlier day") << QStringLiteral("2026_03_02.dat") << twoDays << false;
}

void TestLogFiles::retentionRule()
{
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(bool, kept);
    QVERIFY(KyTest::writeFile(logsDir() + QLatin1Char('/') + name, "x"));
    QCOMPARE(runAt(start, {QStringLiteral("init")}).code, 0);
    QCOMPARE(QFile::exists(logsDir() + QLatin1Char('/') + name), kept);
}

void TestLogFiles::registryAfterTwoStarts()
{
    QCOMPARE(runAt(QStringLiteral("2026-03-04 10:00:00"), {QStringLiteral("init"), QStringLiteral("V3.2.0")}).code, 0);
    QCOMPARE(runAt(QStringLiteral("2026-03-04 10:00:07"), {QStringLiteral("identity")}).code, 0);

    QSettings reg(KyTest::resourcesDir() + QStringLiteral("/config/upload.ini"), QSettings::IniFormat);
    reg.setIniCodec("UTF-8");
    const QStringList files = reg.value(QStringLiteral("system/logfiles")).toStringList();
    QCOMPARE(files.size(), 6);
    const QStringList names{QStringLiteral("2026_03_04_10_00_00.log"), QStringLiteral("sdk_2026_03_04_10_00_00.log"),
                            QStringLiteral("sdk-error_2026_03_04_10_00_00.log"), QStringLiteral("2026_03_04_10_00_07.log"),
                            QStringLiteral("sdk_2026_03_04_10_00_07.log"), QStringLiteral("sdk-error_2026_03_04_10_00_07.log")};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(QFileInfo(files.at(i)).fileName(), names.at(i));
        QCOMPARE(QFileInfo(files.at(i)).canonicalFilePath(), QFileInfo(logsDir() + QLatin1Char('/') + names.at(i)).canonicalFilePath());
    }
    QCOMPARE(QFileInfo(reg.value(QStringLiteral("system/httppath")).toString()).fileName(),
             QStringLiteral("http_2026_03_04_10_00_07.log"));
    QVERIFY(reg.value(QStringLiteral("system/infopath")).toString().endsWith(QStringLiteral("/binfo.txt")));

    const QStringList groups{QStringLiteral("2026_03_04_10_00_00"), QStringLiteral("sdk_2026_03_04_10_00_00"),
                             QStringLiteral("sdk-error_2026_03_04_10_00_00"), QStringLiteral("http_2026_03_04_10_00_00"),
                             QStringLiteral("2026_03_04_10_00_07"), QStringLiteral("sdk_2026_03_04_10_00_07"),
                             QStringLiteral("sdk-error_2026_03_04_10_00_07"), QStringLiteral("http_2026_03_04_10_00_07")};
    for (int i = 0; i < groups.size(); ++i) {
        const QString g = groups.at(i) + QLatin1Char('/');
        QVERIFY2(reg.value(g + QStringLiteral("path")).toString().endsWith(QLatin1Char('/') + groups.at(i) + QStringLiteral(".log")),
                 qPrintable(g));
        QCOMPARE(reg.value(g + QStringLiteral("namespace"), QStringLiteral("unset")).toString(), QString());
        // The version as given to each start, V included.
        QCOMPARE(reg.value(g + QStringLiteral("version")).toString(), i < 4 ? QStringLiteral("V3.2.0") : QStringLiteral("3.2.0"));
        // The identity of the second run only reaches its own groups.
        QCOMPARE(reg.value(g + QStringLiteral("nickname")).toString(), i < 4 ? QString() : QStringLiteral("Nick"));
        QCOMPARE(reg.value(g + QStringLiteral("loginName")).toString(), i < 4 ? QString() : QStringLiteral("login-1"));
    }
    QCOMPARE(reg.childGroups().size(), 10); // eight file groups, system, room
    QCOMPARE(reg.value(QStringLiteral("system/nickname")).toString(), QStringLiteral("Nick"));
    QCOMPARE(reg.value(QStringLiteral("system/version")).toString(), QStringLiteral("3.2.0"));
    QCOMPARE(reg.value(QStringLiteral("room/42")).toString(), QStringLiteral("数学 Room"));
}

void TestLogFiles::registryDropsLogsThatAreGone()
{
    QCOMPARE(runAt(QStringLiteral("2026-03-01 10:00:00"), {QStringLiteral("init")}).code, 0);
    QCOMPARE(runAt(QStringLiteral("2026-03-04 09:00:00"), {QStringLiteral("init")}).code, 0);
    // A log removed by hand before a start, and the first run's logs, which the
    // third start removes itself (the first start of its day).
    QVERIFY(QFile::remove(logsDir() + QStringLiteral("/sdk_2026_03_04_09_00_00.log")));
    QCOMPARE(runAt(QStringLiteral("2026-03-05 09:00:00"), {QStringLiteral("init")}).code, 0);

    const QString registry = KyTest::resourcesDir() + QStringLiteral("/config/upload.ini");
    // Rewritten without the dead entries, still private.
    QCOMPARE(QFile::permissions(registry) & 0x0fff, QFileDevice::ReadUser | QFileDevice::WriteUser);
    QSettings reg(registry, QSettings::IniFormat);
    reg.setIniCodec("UTF-8");
    QStringList names;
    for (const QString &path : reg.value(QStringLiteral("system/logfiles")).toStringList())
        names << QFileInfo(path).fileName();
    // The first run's SDK error log went with its other logs.
    QCOMPARE(names, (QStringList{QStringLiteral("2026_03_04_09_00_00.log"),
                                 QStringLiteral("sdk-error_2026_03_04_09_00_00.log"), QStringLiteral("2026_03_05_09_00_00.log"),
                                 QStringLiteral("sdk_2026_03_05_09_00_00.log"), QStringLiteral("sdk-error_2026_03_05_09_00_00.log")}));
    QStringList groups = reg.childGroups();
    groups.sort();
    QCOMPARE(groups, (QStringList{QStringLiteral("2026_03_04_09_00_00"), QStringLiteral("2026_03_05_09_00_00"),
                                  QStringLiteral("http_2026_03_04_09_00_00"), QStringLiteral("http_2026_03_05_09_00_00"),
                                  QStringLiteral("sdk-error_2026_03_04_09_00_00"), QStringLiteral("sdk-error_2026_03_05_09_00_00"),
                                  QStringLiteral("sdk_2026_03_05_09_00_00"), QStringLiteral("system")}));
}

void TestLogFiles::registryDropsRoomsNoKeptLogNames()
{
    const QString registry = KyTest::resourcesDir() + QStringLiteral("/config/upload.ini");
    {
        // Rooms an earlier version recorded (it named no room in a log's group); one
        // key is written with escapes, which only the settings object reads.
        QSettings reg(registry, QSettings::IniFormat);
        reg.setValue(QStringLiteral("room/5"), QStringLiteral("Old room"));
        reg.setValue(QStringLiteral("room/6,7"), QStringLiteral("Old room 2"));
    }
    QCOMPARE(runAt(QStringLiteral("2026-03-04 08:00:00"), {QStringLiteral("rooms"), QStringLiteral("11")}).code, 0);
    QCOMPARE(runAt(QStringLiteral("2026-03-04 09:00:00"),
                   {QStringLiteral("rooms"), QStringLiteral("22"), QStringLiteral("23"), QStringLiteral("22")}).code, 0);
    {
        QSettings reg(registry, QSettings::IniFormat);
        QCOMPARE(reg.value(QStringLiteral("2026_03_04_09_00_00/rooms")).toStringList(),
                 (QStringList{QStringLiteral("22"), QStringLiteral("23")}));
        QCOMPARE(reg.value(QStringLiteral("http_2026_03_04_08_00_00/rooms")).toStringList(), QStringList{QStringLiteral("11")});
        reg.beginGroup(QStringLiteral("room"));
        QStringList rooms = reg.childKeys();
        rooms.sort();
        QCOMPARE(rooms, (QStringList{QStringLiteral("11"), QStringLiteral("22"), QStringLiteral("23")}));
    }
    // The first run's logs go; room 11 was only in that run.
    for (const QString &name : QDir(logsDir()).entryList({QStringLiteral("*2026_03_04_08_00_00.log")}, QDir::Files))
        QVERIFY(QFile::remove(logsDir() + QLatin1Char('/') + name));
    QCOMPARE(runAt(QStringLiteral("2026-03-04 10:00:00"), {QStringLiteral("init")}).code, 0);
    QSettings reg(registry, QSettings::IniFormat);
    reg.beginGroup(QStringLiteral("room"));
    QStringList rooms = reg.childKeys();
    rooms.sort();
    QCOMPARE(rooms, (QStringList{QStringLiteral("22"), QStringLiteral("23")}));
    QCOMPARE(reg.value(QStringLiteral("22")).toString(), QStringLiteral("Room 22"));
}

void TestLogFiles::registryCutsLongNames()
{
    // Names of 100000 characters from the service reach the registry cut short.
    QCOMPARE(runProbe(QLatin1String(kProbe), {QStringLiteral("identity"), QStringLiteral("100000")}).code, 0);
    const QString registry = KyTest::resourcesDir() + QStringLiteral("/config/upload.ini");
    QVERIFY(QFileInfo(registry).size() < 20000);
    QSettings reg(registry, QSettings::IniFormat);
    reg.setIniCodec("UTF-8");
    const QString cut(256, QLatin1Char('n'));
    QCOMPARE(reg.value(QStringLiteral("system/nickname")).toString(), cut);
    QCOMPARE(reg.value(QStringLiteral("system/loginName")).toString(), cut);
    QCOMPARE(reg.value(QStringLiteral("room/") + cut).toString(), cut);
}

void TestLogFiles::logsAndRegistryArePrivate()
{
    // A log folder left readable by everyone by an earlier version is closed too.
    QVERIFY(QFile::setPermissions(logsDir(), QFileDevice::Permissions(0x7755)));
    QFile::remove(KyTest::resourcesDir() + QStringLiteral("/config/upload.ini"));
    QCOMPARE(runProbe(QLatin1String(kProbe), {QStringLiteral("identity")}).code, 0);
    auto mode = [](const QString &path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    QCOMPARE(mode(logsDir()), 0700);
    QCOMPARE(mode(KyTest::resourcesDir() + QStringLiteral("/config/upload.ini")), 0600);
    const QStringList files = QDir(logsDir()).entryList({QStringLiteral("*.log")}, QDir::Files);
    QCOMPARE(files.size(), 4);
    for (const QString &name : files)
        QCOMPARE(mode(logsDir() + QLatin1Char('/') + name), 0600);
}

void TestLogFiles::httpAndTelemetryLines()
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const ProbeResult r = runProbe(QLatin1String(kProbe), {QStringLiteral("http")}, 30000);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(r.finished);
    QCOMPARE(r.code, 0);
    const QMultiMap<QString, QString> files = runFiles();
    QStringList raw;
    const QList<QJsonObject> lines
        = jsonLines(KyTest::readFile(logsDir() + QStringLiteral("/http_") + files.value(QStringLiteral("http_")) + QStringLiteral(".log")), &raw);
    QCOMPARE(lines.size(), 3);
    // Compact, keys in ascending order: each line is its own canonical form.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(raw.at(i), QString::fromUtf8(QJsonDocument(lines.at(i)).toJson(QJsonDocument::Compact)));

    const QJsonObject identity{{"namespace", "pomi"}, {"nickname", "Teacher Nick"}, {"os", ""}, {"platform", ""},
                               {"role", 1}, {"room_sdk_id", "77"}, {"sdk", 5}, {"user_id", "u-7"}};
    QJsonObject exchange = identity;
    exchange.insert("error_info", "OK");
    exchange.insert("http_code", 200);
    exchange.insert("log_type", 0);
    exchange.insert("reply_args", "{\"Code\":0}");
    exchange.insert("request_args", "{\"a\":1}");
    exchange.insert("request_begintime", 100);
    exchange.insert("request_endtime", 200);
    exchange.insert("request_type", "POST");
    exchange.insert("request_url", "https://h/x");
    QCOMPARE(lines.at(0), exchange);
    QJsonObject bare = exchange;
    bare.remove("error_info");
    bare.insert("http_code", 0);
    bare.insert("reply_args", "");
    bare.insert("request_args", "");
    bare.insert("request_begintime", 300);
    bare.insert("request_endtime", 301);
    bare.insert("request_type", "GET");
    bare.insert("request_url", "/bare");
    QCOMPARE(lines.at(1), bare);

    QJsonObject telemetry = lines.at(2);
    const qint64 stamp = qint64(telemetry.take("timestamp").toDouble());
    QVERIFY(stamp >= before - 3000 && stamp <= after - 3000);
    QJsonObject expected = identity;
    expected.insert("cpu", QJsonObject{{"info", ""}});
    expected.insert("log_type", 1);
    expected.insert("memory", QJsonObject{{"max", ""}, {"used", ""}});
    expected.insert("packet_download_kbps", 212);
    expected.insert("packet_upload_kbps", 112);
    expected.insert("packet_loss_rate", QJsonArray{QJsonObject{{"stream_id", 10}, {"upload_loss_rate", 12}},
                                                   QJsonObject{{"download_loss_rate", 13}, {"stream_id", 9}}});
    QCOMPARE(telemetry, expected);

    // The bandwidth is sampled into the SDK log at the 6th and 12th report.
    const QByteArray sdk = KyTest::readFile(logsDir() + QStringLiteral("/sdk_") + files.value(QStringLiteral("sdk_")) + QStringLiteral(".log"));
    static const QRegularExpression sample(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}-\\d{1,3} (.*)$"));
    QStringList samples;
    for (const QString &line : QString::fromUtf8(sdk).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = sample.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        samples << m.captured(1);
    }
    QCOMPARE(samples, (QStringList{QStringLiteral("BandWidth: send:105,    recv:205 "),
                                   QStringLiteral("BandWidth: send:111,    recv:211 ")}));
}

// No record is larger than 64 KiB whatever a message holds, and a name from outside
// goes into the telemetry and HTTP lines cut to 256 characters.
void TestLogFiles::outsizedTextsAreCut()
{
    const ProbeResult r = runProbe(QLatin1String(kProbe), {QStringLiteral("long")}, 30000);
    QVERIFY(r.finished);
    QCOMPARE(r.code, 0);
    const QByteArray log = KyTest::readFile(onlyMainLog());
    QVERIFY(log.contains("]after the long ones\r\n\n"));
    int cut = 0;
    for (const QByteArray &record : log.split('\n')) {
        QVERIFY2(record.size() <= 64 * 1024, QByteArray::number(record.size()).constData());
        if (record.contains("...[cut, "))
            ++cut;
    }
    QCOMPARE(cut, 2);
    QVERIFY(log.contains(" ...[cut, 600000 bytes in all]\r\n"));
    QVERIFY(QString::fromUtf8(log).isValidUtf16());
    const QMultiMap<QString, QString> files = runFiles();
    const QList<QJsonObject> lines
        = jsonLines(KyTest::readFile(logsDir() + QStringLiteral("/http_") + files.value(QStringLiteral("http_")) + QStringLiteral(".log")));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first().value(QStringLiteral("nickname")).toString(), QString(256, QLatin1Char('n')));
    // Each long text cut, noting its whole length; the line still one JSON object.
    const QJsonObject longLine = lines.at(1);
    QCOMPARE(longLine.value(QStringLiteral("request_begintime")).toInt(), 3);
    QVERIFY(longLine.value(QStringLiteral("reply_args")).toString().endsWith(QStringLiteral(" ...[cut, 2000000 bytes in all]")));
    QVERIFY(longLine.value(QStringLiteral("reply_args")).toString().startsWith(QStringLiteral("aaaa")));
    QCOMPARE(longLine.value(QStringLiteral("nickname")).toString(), QString(256, QLatin1Char('n')));

    // No line of any log file of the run is longer than 64 KiB.
    for (const QString &name : QDir(logsDir()).entryList({QStringLiteral("*.log")}, QDir::Files)) {
        const QByteArray text = KyTest::readFile(logsDir() + QLatin1Char('/') + name);
        QVERIFY2(!text.isEmpty() || name.startsWith(QLatin1String("sdk")), qPrintable(name));
        for (const QByteArray &line : text.split('\n'))
            QVERIFY2(line.size() < 64 * 1024, qPrintable(name + QStringLiteral(": ") + QString::number(line.size())));
        QVERIFY(QString::fromUtf8(text).isValidUtf16());
    }
    const QByteArray sdk = KyTest::readFile(logsDir() + QStringLiteral("/sdk_") + files.value(QStringLiteral("sdk_")) + QStringLiteral(".log"));
    QVERIFY(sdk.contains("ssss ...[cut, 3000"));
    QVERIFY(sdk.endsWith(" bytes in all]\n"));
    const QByteArray sdkError = KyTest::readFile(logsDir() + QStringLiteral("/sdk-error_") + files.value(QStringLiteral("sdk-error_")) + QStringLiteral(".log"));
    QVERIFY(sdkError.endsWith(" ...[cut, 600000 bytes in all]\n"));
}


// Holders made after the log (the media and signaling holders) log from their
// destructors at exit, after the main thread's thread-local objects are gone: every
// record arrives whole and the process ends normally, without touching freed memory.
void TestLogFiles::recordsFromStaticDestructors()
{
    const int records = 200;
    for (int run = 0; run < 3; ++run) {
        clearLogs();
        const ProbeResult r = runProbe(QLatin1String(kProbe), {QStringLiteral("atexit"), QString::number(records)});
        QVERIFY(r.finished);
        QVERIFY2(!r.crashed, r.err.right(2000).constData());
        QCOMPARE(r.code, 0);
        const QByteArray log = KyTest::readFile(onlyMainLog());
        for (const QByteArray &text : {QByteArray("]before exit\r\n\n"), QByteArray("]last record at exit\r\n\n")}) {
            QVERIFY2(log.contains(text), text.constData());
            QVERIFY2(r.err.contains(text), text.constData());
        }
        for (int i = 0; i < records; ++i) {
            const QByteArray text = "]at exit " + QByteArray::number(i) + ' ' + QByteArray(i * 7, 'x') + "\r\n\n";
            QVERIFY2(log.contains(text), text.left(40).constData());
        }
    }
}
// The log folder fills up while a run logs far more than fits, with less than one
// growth chunk free from the start or after the first chunk: the run ends normally
// (no SIGBUS at close, so no dump and no relaunch), and the main log holds the
// records that fitted, whole and in order from the first, with no padding.
void TestLogFiles::fullDiskKeepsTheLog_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<int>("mib");
    QTest::addRow("tmpfs, less than a chunk free") << true << 4;
    QTest::addRow("tmpfs, full after the first chunk") << true << 12;
    QTest::addRow("file size limit, less than a chunk") << false << 3;
    QTest::addRow("file size limit, after the first chunk") << false << 12;
}

void TestLogFiles::fullDiskKeepsTheLog()
{
    QFETCH(bool, tmpfs);
    QFETCH(int, mib);
    SizeLimitedProcess p;
    if (tmpfs) {
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        if (KyTest::run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=%1m,mode=0700").arg(mib), QStringLiteral("none"), logsDir()})
            != 0)
            QSKIP("no tmpfs can be mounted here");
    } else {
        p.limitBytes = rlim_t(mib) << 20;
    }
    auto unmount = qScopeGuard([&] {
        if (tmpfs)
            KyTest::run(QStringLiteral("umount"), {QStringLiteral("-l"), logsDir()});
    });
    const int records = 300000; // about 40 MB
    p.start(KyTest::macosDir() + QLatin1Char('/') + QLatin1String(kProbe),
            {QStringLiteral("threads"), QStringLiteral("1"), QString::number(records)});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit, p.readAllStandardError().right(2000).constData());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(dumps(), QStringList());
    QCOMPARE(launches(), QStringList());

    const QString path = onlyMainLog();
    QVERIFY(!path.isEmpty());
    const QByteArray log = KyTest::readFile(path);
    QVERIFY(!log.contains('\0'));
    QVERIFY(log.endsWith("\r\n\n"));
    QVERIFY(log.size() <= qint64(mib) << 20);
    // (A record a few bytes shorter than the one that found no room may still fit
    // after it: only the last record may follow a gap.)
    QList<int> numbers;
    static const QRegularExpression record(QStringLiteral("\\]thread 0 record (\\d+) padding"));
    for (const QByteArray &line : log.split('\n')) {
        if (line.isEmpty())
            continue;
        QVERIFY2(line.endsWith('\r'), line.left(200).constData());
        const QRegularExpressionMatch m = record.match(QString::fromUtf8(line));
        if (m.hasMatch())
            numbers << m.captured(1).toInt();
    }
    QVERIFY(!numbers.isEmpty());
    for (int i = 0; i + 1 < numbers.size(); ++i)
        QVERIFY2(numbers.at(i) == i, QByteArray::number(numbers.at(i)).constData());
    const int next = numbers.size();
    QVERIFY(numbers.last() >= next - 1);
    // Nearly all of the space the folder had went to records.
    QVERIFY2(log.size() > (qint64(mib) - 1) << 20, QByteArray::number(log.size()).constData());
    QVERIFY(next < records);
}

QTEST_GUILESS_MAIN(TestLogFiles)
#include "tst_logfiles.moc"
