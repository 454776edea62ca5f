/*
 * Tells tests where their folders are and gives them small file and process helpers. Most
 * locations come from environment variables. Where the bundle variable is unset, the bundle path
 * and the two derived from it are empty. The helpers report failure through their return value, so
 * the caller has to check it.
 */
#include "kytest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace KyTest {

// The runner's environment names the tree of the build under test; the compiled-in
// paths are the fallback for a test started by hand (a compiler cache shared between
// checkouts may hand out an object built for another tree).
static QString fromEnvironment(const char *name, const QString &fallback)
{
    // A variable that is set but empty counts as unset.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString sourceDir() { return fromEnvironment("KY_SOURCE_DIR", QStringLiteral(KY_SOURCE_DIR)); }
QString testBinDir() { return fromEnvironment("KY_TEST_BIN_DIR", QStringLiteral(KY_TEST_BIN_DIR)); }
QString buildBundleDir() { return QStringLiteral(KY_BUNDLE_DIR); }

QString bundleDir() { return qEnvironmentVariable("KY_TEST_BUNDLE"); }
// Without the check an unset bundle would give "/MacOS", a folder at the root of the file system.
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
    // The result is not needed: if the folder cannot be made, the open below fails and gives
    // false.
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
        // A file that cannot be read comes back empty, so it is no hit for a non-empty needle.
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
    // Gives the program end-of-file on its input; one that reads it would otherwise wait until the
    // time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Lets the killed process end first, so that the output it had written can still be handed
        // to the caller.
        p.waitForFinished(5000);
        if (out)
            *out = p.readAll();
        return -1;
    }
    if (out)
        *out = p.readAll();
    // The exit code only has a meaning after a normal exit, so a crash is reported as -1 too.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace KyTest
