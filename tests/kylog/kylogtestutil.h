/*
 * Runs a probe program as a separate process and then inspects what it left on disk. runProbe()
 * gathers exit state, output and time in a ProbeResult, while the path helpers all start from
 * KyTest's folders, so tests and helpers agree on where logs, dumps and settings lie. The settings
 * mark can be written before a run and read again afterwards.
 */
#pragma once

#include "kytest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

// Helpers shared by the KyLog tests that run the probe programs of the bundle.
namespace KyLogTest {

// A probe that couldn't be started leaves these defaults, with code -1. One that ran out of time
// has finished false but is killed, so crashed can be true as well; look at finished first.
struct ProbeResult
{
    bool finished = false;
    bool crashed = false;
    int code = -1; // exit code, or the signal number after a crash
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
};

inline ProbeResult runProbe(const QString &name, const QStringList &args, int timeoutMs = 60000,
                            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    ProbeResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    p.start(KyTest::macosDir() + QLatin1Char('/') + name, args);
    if (!p.waitForStarted(10000))
        return r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        // The killed process has to be reaped before its exit state and remaining output are read.
        p.waitForFinished(5000);
    }
    r.elapsedMs = timer.elapsed();
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

inline QString logsDir()
{
    return KyTest::resourcesDir() + QStringLiteral("/logs");
}

inline QString crashDir()
{
    return logsDir() + QStringLiteral("/crashes");
}

inline QString settingsFile()
{
    return KyTest::resourcesDir() + QStringLiteral("/config/setting.ini");
}

inline QStringList dumps()
{
    return QDir(crashDir()).entryList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Name);
}

inline QStringList mainLogs()
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\.log$"));
    QStringList found;
    for (const QString &n : QDir(logsDir()).entryList(QDir::Files, QDir::Name)) {
        if (re.match(n).hasMatch())
            found << logsDir() + QLatin1Char('/') + n;
    }
    return found;
}

inline QString launchesFile()
{
    return KyTest::tempDir() + QStringLiteral("/teko-started.txt");
}

// The lines the stand-in client wrote, waiting up to waitMs for at least `atLeast`.
inline QStringList launches(int atLeast = 0, int waitMs = 0)
{
    QElapsedTimer timer;
    timer.start();
    // The file is read at least once, so with the default arguments the call returns immediately.
    // After a timeout the result may hold fewer lines than asked for.
    for (;;) {
        const QStringList lines = QString::fromUtf8(KyTest::readFile(launchesFile()))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() >= atLeast || timer.elapsed() >= waitMs)
            return lines;
        QThread::msleep(50);
    }
}

inline QVariant dumpMark()
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    // A missing key gives an invalid QVariant, which a test can tell from a stored false.
    return s.value(QStringLiteral("DumpRecord/IsDump"));
}

inline void setDumpMark(bool value)
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    s.setValue(QStringLiteral("DumpRecord/IsDump"), value);
    // Written out before returning, so that a probe started next reads the new value.
    s.sync();
}

} // namespace KyLogTest
