// The newest copy of the client wins: starting it ends every older copy of the
// same program file of the same user, and nothing else (a client of another bundle
// goes on).
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "clientprocess.h"

// Starts real client processes and watches their output and exit state to see which of them a new
// copy ends. Three bystanders are set up first: a process with a similar name, one of another user
// with the same name, and a client from a second bundle. Then an older and a newer client are
// started from the bundle under test. The older one must die and the newer one must finish
// launching, while the bystanders keep running.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;

private slots:
    void initTestCase()
    {
        QVERIFY(svc.start());
        QVERIFY(ClientSetup::pointSettingsAt(svc));
    }

    void newestCopyWins()
    {
        // Bystanders: a similar name of this user and the same name of another user.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tekoclient-other.XXXXXX"));
        QVERIFY(dir.isValid());
        // QTemporaryDir creates its directory for the owner alone; the other user needs read and
        // execute rights to start the program inside it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                              | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(QFile::copy(sleep, dir.path() + QStringLiteral("/TekoClient.old")));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/other")));
        QFile::setPermissions(dir.path() + QStringLiteral("/other"), QFile::permissions(dir.path()));
        QVERIFY(QFile::copy(sleep, dir.path() + QStringLiteral("/other/TekoClient")));
        QProcess similar;
        // The process ends by itself after 60 seconds, so the state checks at the end of the test
        // must be reached before that.
        similar.start(dir.path() + QStringLiteral("/TekoClient.old"), {QStringLiteral("60")});
        QVERIFY(similar.waitForStarted());
        QProcess otherUser;
        const bool root = ::getuid() == 0;
        if (root) {
            // Switching to another user id needs root, so without it this bystander is never
            // started.
            otherUser.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                        QStringLiteral("--clear-groups"), dir.path() + QStringLiteral("/other/TekoClient"),
                                                        QStringLiteral("60")});
            QVERIFY(otherUser.waitForStarted());
            // setpriv replaces itself with the program and keeps its process id. waitForStarted()
            // can return while setpriv is still running, so wait until the id belongs to the
            // copied file.
            QTRY_VERIFY(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(otherUser.processId())).endsWith(QStringLiteral("/other/TekoClient")));
        }

        // A client of another bundle on the same machine (a teacher and a student side
        // by side): its own program file, the libraries shared.
        const QString otherBundle = dir.path() + QStringLiteral("/B/TekoClient.app/Contents");
        QVERIFY(QDir().mkpath(otherBundle + QStringLiteral("/MacOS")));
        // A real copy, because a symbolic link would resolve to the first bundle's program file
        // and the two clients would count as the same program.
        QVERIFY(QFile::copy(KyTest::macosDir() + QStringLiteral("/TekoClient"), otherBundle + QStringLiteral("/MacOS/TekoClient")));
        QVERIFY(QFile::link(KyTest::bundleDir() + QStringLiteral("/Frameworks"), otherBundle + QStringLiteral("/Frameworks")));
        QCOMPARE(KyTest::run(QStringLiteral("cp"), {QStringLiteral("-a"), KyTest::resourcesDir(), otherBundle + QStringLiteral("/Resources")}), 0);
        QProcess neighbour;
        neighbour.setProcessChannelMode(QProcess::MergedChannels);
        neighbour.start(otherBundle + QStringLiteral("/MacOS/TekoClient"), QStringList());
        QVERIFY(neighbour.waitForStarted());
        QByteArray neighbourOut;
        // Output is collected across polls, so a marker split between two reads is still found.
        // The loop also stops when the process ends, so the next check can show its output at once
        // instead of waiting 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT((neighbourOut += neighbour.readAll()).contains("launch percentage  98")
                                     || neighbour.state() == QProcess::NotRunning, 30000);
        QVERIFY2(neighbour.state() == QProcess::Running,
                 QByteArray("the other bundle's client ended (exit status " + QByteArray::number(neighbour.exitStatus())
                            + "):\n" + neighbourOut).constData());

        ClientProcess older;
        older.start();
        QVERIFY(older.waitForStarted());
        QVERIFY2(older.waitFor("launch percentage  40"), older.output().constData());
        // Read while the process is alive, since QProcess gives 0 as the id after it has ended.
        const qint64 olderPid = older.pid();

        ClientProcess newer;
        newer.start();
        QVERIFY(newer.waitForStarted());
        QVERIFY2(newer.waitFor("launch percentage  10"), newer.output().constData());
        QVERIFY(older.waitForExit(10000));
        // On Unix QProcess reports death by a signal as CrashExit, so this tells a killed copy
        // from one that quit by itself.
        QCOMPARE(older.process().exitStatus(), QProcess::CrashExit);
        const QByteArray out = newer.output();
        QVERIFY2(out.contains("kill process Success " + QByteArray::number(olderPid)), out.constData());
        // Exactly one such line means that the newer copy tried neither the bystanders nor itself.
        QCOMPARE(out.count("kill process"), 1);
        const bool reached = newer.waitFor("launch percentage  98");
        // Taken before the check so that a failure shows the last 1500 bytes of output together
        // with the exit state.
        const QByteArray tail = newer.output().right(1500) + "\nexit " + QByteArray::number(newer.process().exitCode())
                                + " status " + QByteArray::number(int(newer.process().exitStatus()));
        if (!reached)
            qWarning("newer copy ended: exit %d status %d", newer.process().exitCode(), int(newer.process().exitStatus()));
        QVERIFY2(reached, tail.constData());
        QCOMPARE(newer.process().state(), QProcess::Running);

        QCOMPARE(similar.state(), QProcess::Running);
        QVERIFY2(neighbour.state() == QProcess::Running, QByteArray(neighbourOut + neighbour.readAll()).constData());
        neighbour.kill();
        neighbour.waitForFinished();
        if (root)
            QCOMPARE(otherUser.state(), QProcess::Running);
        // Ends the helpers before the temporary directory that holds their program files is
        // removed.
        similar.kill();
        otherUser.kill();
        similar.waitForFinished();
        otherUser.waitForFinished();
        // Skipping only here lets all other checks run without root, while the result still shows
        // that the other user's case was left out.
        if (!root)
            QSKIP("starting a process as another user needs root");
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
