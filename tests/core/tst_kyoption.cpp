/*
 * Exercises the settings and file helpers against real files: path building, reading and writing
 * INI options, the user's private copy of the shipped info file, and copying and creating folders.
 * Reads go around KyOption through KyTest::readFile, so a value counts only once it is on disk.
 * The tests share the bundle, the data folder and the temporary folder, and Qt Test runs them in
 * the order they are declared. That order matters for the user info tests: the first needs the
 * copy to be absent, and the later ones use the copy it leaves.
 */
#include <QtTest>

#include <sys/stat.h>

#include "kyoption.h"
#include "kytest.h"

// Runs from the MacOS folder of a throw-away bundle, so the resource folder is private.
class TestKyOption : public QObject
{
    Q_OBJECT
    static int mode(const QString &path)
    {
        struct stat st;
        // The mask drops the file type and keeps the permission bits: a regular file's 0100600
        // becomes 0600. A path that cannot be read gives -1, which equals no expected mode.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

private slots:
    void initTestCase()
    {
        // Qt builds the application data location from these two names, so they are set here,
        // before a test asks KyOption for a path.
        QCoreApplication::setOrganizationName(QStringLiteral("KaiYo"));
        QCoreApplication::setApplicationName(QStringLiteral("TekoClient"));
        QVERIFY2(!KyTest::bundleDir().isEmpty(), "runs inside a staged bundle");
    }

    void paths()
    {
        // getDataPath holds a "/../" step, so both sides are resolved to their canonical form
        // before they are compared.
        const QString res = QDir(KyOption::getDataPath()).canonicalPath();
        QCOMPARE(res, QDir(KyTest::resourcesDir()).canonicalPath());
        QVERIFY(KyOption::getDataPath().endsWith(QLatin1String("/../Resources")));
        QVERIFY(KyOption::getSettingFile().endsWith(QLatin1String("/config/setting.ini")));
        QVERIFY(KyOption::getVideoSettingFile().endsWith(QLatin1String("/config/video.ini")));
        QVERIFY(KyOption::getUploadPath().endsWith(QLatin1String("/config/upload.ini")));
        QVERIFY(KyOption::getDocDirPath().endsWith(QLatin1String("/docs/")));
        QVERIFY(KyOption::getAppDataPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(KyOption::settingsFileExist());
        QVERIFY(KyOption::videoSettingsFileExist());
    }

    void shippedSettings()
    {
        QCOMPARE(KyOption::settings()->getOption("version", "version", "3.2.0").toString(), QStringLiteral("3.2.0"));
        // A missing key in an existing group returns the caller's default; without a default, as
        // in the next check, the result is an invalid QVariant.
        QCOMPARE(KyOption::settings()->getOption("version", "missing", "3.2.0").toString(), QStringLiteral("3.2.0"));
        QVERIFY(!KyOption::settings()->getOption("nogroup", "nokey").isValid());
    }

    void setOptionReachesDisk()
    {
        KyOption::settings()->setOption(QStringLiteral("ForTest"), QStringLiteral("courseDuration"), 45);
        KyOption::settings()->setOption(QStringLiteral("ForTest"), QStringLiteral("name"), QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"));
        // Read straight after setOption, with no sync in between: the setter itself must have
        // written the file.
        const QByteArray text = KyTest::readFile(KyOption::getSettingFile());
        QVERIFY(text.contains("[ForTest]"));
        QVERIFY(text.contains("courseDuration=45"));
        // Written as UTF-8, whatever the locale.
        QVERIFY(text.contains("\xe4\xb8\xad\xe6\x96\x87"));
        // The group shipped with the file has to survive a write to another group.
        QVERIFY(text.contains("[version]"));
        // A second, independent reader shows that the file is still a well-formed INI file and not
        // merely one that contains the right text.
        QSettings reread(KyOption::getSettingFile(), QSettings::IniFormat);
        reread.setIniCodec("UTF-8");
        QCOMPARE(reread.value("ForTest/courseDuration").toInt(), 45);
    }

    void isExistKey()
    {
        const QString file = KyTest::tempDir() + "/exist.ini";
        // Two keys, g/Key and g/sub/inner. isExistKey looks for an exact, case-sensitive key
        // directly in the group, so neither "key" nor anything in the nested group counts, even
        // when written as "sub/inner".
        KyTest::writeFile(file, "[g]\nKey=1\n[g/sub]\ninner=2\n");
        KyOption opt(file);
        QVERIFY(opt.isExistKey("g", "Key"));
        QVERIFY(!opt.isExistKey("g", "key"));
        QVERIFY(!opt.isExistKey("g", "inner"));
        QVERIFY(!opt.isExistKey("g", "sub/inner"));
        QVERIFY(!opt.isExistKey("other", "Key"));
    }

    void userInfoFirstUseCopy()
    {
        const QString userFile = KyOption::getAppDataPath() + "/config/info.ini";
        QVERIFY(!QFile::exists(userFile));
        // Asking for the path is what creates the copy: the file is absent before this call and
        // equal to the shipped one after it.
        QCOMPARE(KyOption::getUserInfoFile(), userFile);
        QVERIFY(QFile::exists(userFile));
        QCOMPARE(KyTest::readFile(userFile), KyTest::readFile(KyOption::getDataPath() + "/config/info.ini"));
        // The write must land in the user's copy; the two checks below look at both files to show
        // that the shipped one stays as it was.
        KyOption::userInfo()->setOption("UserInfo", "LoginMode", 3);
        QVERIFY(KyTest::readFile(userFile).contains("LoginMode=3"));
        QVERIFY(!KyTest::readFile(KyOption::getDataPath() + "/config/info.ini").contains("LoginMode=3"));
        // The user's alone, also after a write.
        QCOMPARE(mode(userFile), 0600);
        QCOMPARE(mode(KyOption::getAppDataPath() + "/config"), 0700);
        QCOMPARE(mode(KyOption::getAppDataPath()), 0700);
    }

    // Left readable by an earlier version: made private when next used.
    void userInfoMadePrivate()
    {
        const QString userFile = KyOption::getAppDataPath() + "/config/info.ini";
        QVERIFY(QFile::exists(userFile));
        // Opens the file and its folder to other users, which getUserInfoFile must undo even
        // though the copy exists and there is nothing to copy.
        QCOMPARE(::chmod(QFile::encodeName(userFile).constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(KyOption::getAppDataPath() + "/config").constData(), 0755), 0);
        QCOMPARE(KyOption::getUserInfoFile(), userFile);
        QCOMPARE(mode(userFile), 0600);
        QCOMPARE(mode(KyOption::getAppDataPath() + "/config"), 0700);
    }

    void userInfoWithoutShippedFile()
    {
        // Another data location with no copy and no shipped file: the resource path
        // comes back and nothing is created.
        const QString shipped = KyOption::getDataPath() + "/config/info.ini";
        // Held in memory so that the last line can put the shipped file back.
        const QByteArray keep = KyTest::readFile(shipped);
        // The user's copy has to go as well, since an existing copy would be returned without a
        // need for the shipped file.
        QFile::remove(KyOption::getAppDataPath() + "/config/info.ini");
        QVERIFY(QFile::remove(shipped));
        QCOMPARE(KyOption::getUserInfoFile(), shipped);
        QVERIFY(!QFile::exists(KyOption::getAppDataPath() + "/config/info.ini"));
        QVERIFY(!QFile::exists(shipped));
        KyTest::writeFile(shipped, keep);
    }

    void copyFileToPath()
    {
        const QString src = KyTest::tempDir() + "/src.txt";
        KyTest::writeFile(src, "one");
        const QString dst = KyTest::tempDir() + "/a/b/dst.txt";
        // The target is given with Windows separators and lies in folders that do not exist yet;
        // the copy must convert the first and create the second.
        QString backslashed = dst;
        backslashed.replace('/', '\\');
        QVERIFY(KyOption::copyFileToPath(src, backslashed, false));
        QCOMPARE(KyTest::readFile(dst), QByteArray("one"));
        KyTest::writeFile(src, "two");
        // Without the overwrite flag an existing target is a failure and keeps its content, "one";
        // with the flag it becomes "two". Copying a file onto itself succeeds even without the
        // flag, and a missing source fails even with it.
        QVERIFY(!KyOption::copyFileToPath(src, dst, false));
        QCOMPARE(KyTest::readFile(dst), QByteArray("one"));
        QVERIFY(KyOption::copyFileToPath(src, dst, true));
        QCOMPARE(KyTest::readFile(dst), QByteArray("two"));
        QVERIFY(KyOption::copyFileToPath(src, src, false));
        QVERIFY(!KyOption::copyFileToPath(KyTest::tempDir() + "/missing", dst, true));
    }

    void copyDirectoryFiles()
    {
        const QString src = KyTest::tempDir() + "/tree";
        KyTest::writeFile(src + "/a.txt", "a");
        KyTest::writeFile(src + "/sub/b.txt", "b");
        const QString dst = KyTest::tempDir() + "/copy";
        QVERIFY(KyOption::copyDirectoryFiles(src, dst, false));
        QCOMPARE(KyTest::readFile(dst + "/sub/b.txt"), QByteArray("b"));
        // The second run meets files from the first, and without the overwrite flag that makes the
        // whole call fail.
        QVERIFY(!KyOption::copyDirectoryFiles(src, dst, false));
        KyTest::writeFile(src + "/a.txt", "A");
        QVERIFY(KyOption::copyDirectoryFiles(src, dst, true));
        QCOMPARE(KyTest::readFile(dst + "/a.txt"), QByteArray("A"));
        // The destination's parent must exist.
        QVERIFY(!KyOption::copyDirectoryFiles(src, KyTest::tempDir() + "/no/such/parent", false));
    }

    void mkPaths()
    {
        const QString file = KyTest::tempDir() + "/x/y/z/file.txt";
        // mkFilePath takes the path of a file and must create the folders above it, up to z;
        // mkPath takes the folder itself, so q is created too.
        KyOption::mkFilePath(file);
        QVERIFY(QFileInfo(KyTest::tempDir() + "/x/y/z").isDir());
        KyOption::mkPath(KyTest::tempDir() + "/p/q");
        QVERIFY(QFileInfo(KyTest::tempDir() + "/p/q").isDir());
    }

    void mSleepProcessesEvents()
    {
        bool fired = false;
        // Can fire only if mSleep runs the event loop while it waits; a plain thread sleep would
        // leave fired false.
        QTimer::singleShot(10, [&] { fired = true; });
        QElapsedTimer t;
        t.start();
        KyOption::mSleep(100);
        QVERIFY(t.elapsed() >= 100);
        QVERIFY(fired);
        t.restart();
        // Zero and negative times must return at once. The 50 ms limit leaves room for a slow
        // machine.
        KyOption::mSleep(0);
        KyOption::mSleep(-5);
        QVERIFY(t.elapsed() < 50);
    }
};

QTEST_GUILESS_MAIN(TestKyOption)
#include "tst_kyoption.moc"
