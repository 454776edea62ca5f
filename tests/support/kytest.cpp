#include "kytest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace KyTest {

QString sourceDir() { return QStringLiteral(KY_SOURCE_DIR); }
QString testBinDir() { return QStringLiteral(KY_TEST_BIN_DIR); }
QString buildBundleDir() { return QStringLiteral(KY_BUNDLE_DIR); }

QString bundleDir() { return qEnvironmentVariable("KY_TEST_BUNDLE"); }
QString macosDir() { return bundleDir().isEmpty() ? QString() : bundleDir() + QStringLiteral("/MacOS"); }
QString resourcesDir() { return bundleDir().isEmpty() ? QString() : bundleDir() + QStringLiteral("/Resources"); }

QString tempDir()
{
    const QString t = qEnvironmentVariable("KY_TEST_TMP");
    return t.isEmpty() ? QDir::tempPath() : t;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

QStringList filesContaining(const QString &folder, const QByteArray &needle)
{
    QStringList hits;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (readFile(p).contains(needle))
            hits << p;
    }
    return hits;
}

int run(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs,
        const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        if (out)
            *out = p.readAll();
        return -1;
    }
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace KyTest
