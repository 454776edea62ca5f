#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Paths and small utilities shared by the tests.
namespace KyTest {

// The source tree and the folder holding test-only programs.
QString sourceDir();
QString testBinDir();
// The bundle's Contents folder of the build (read-only for tests).
QString buildBundleDir();
// The throw-away Contents folder a BUNDLE test runs in (empty for other tests),
// and its MacOS and Resources folders.
QString bundleDir();
QString macosDir();
QString resourcesDir();
// The per-test temporary folder made by the test runner.
QString tempDir();

// Reads a whole file (empty when it cannot be read) / writes it, creating folders.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);

// Every file below a folder whose content holds the needle (for "no secret in any
// log" checks).
QStringList filesContaining(const QString &folder, const QByteArray &needle);

// Runs a program to its end and returns its exit code (-1 when it did not start or
// did not end within the time limit). Output goes to *out when given.
int run(const QString &program, const QStringList &args, QByteArray *out = nullptr,
        int timeoutMs = 60000, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

} // namespace KyTest
