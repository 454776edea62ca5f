#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "kytest.h"
#include "servicedouble.h"

// KyLogUpLoad runs as a real process from MacOS/ of a throw-away bundle, so its logs
// folder is this test's Resources/logs, and uploads to the service double.
namespace {

const QString kUploadPath = QStringLiteral("/classLog/upload/log");

// One received upload, taken apart.
struct Upload
{
    QByteArray fileName;
    QByteArray folder;
    int parts = 0;
    QByteArray disposition;
    QByteArray partType;
    QByteArray content;
};

Upload parseUpload(const QJsonObject &request)
{
    Upload u;
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    u.fileName = headers.value(QStringLiteral("filename")).toString().toUtf8();
    u.folder = headers.value(QStringLiteral("folder")).toString().toUtf8();
    QByteArray type = headers.value(QStringLiteral("content-type")).toString().toUtf8();
    if (!type.startsWith("multipart/form-data;"))
        return u;
    QByteArray boundary = type.mid(type.indexOf("boundary=") + 9).trimmed();
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray body = QByteArray::fromBase64(request.value(QStringLiteral("bodyBase64")).toString().toLatin1());
    const QByteArray delimiter = "--" + boundary;
    QList<QByteArray> segments;
    int from = body.indexOf(delimiter);
    while (from >= 0) {
        const int next = body.indexOf("\r\n" + delimiter, from + delimiter.size());
        if (next < 0)
            break;
        segments << body.mid(from + delimiter.size() + 2, next - from - delimiter.size() - 2);
        from = next + 2;
    }
    if (body.mid(from + delimiter.size(), 2) != "--")
        return u;
    u.parts = segments.size();
    if (segments.isEmpty())
        return u;
    const QByteArray &part = segments.first();
    const int headerEnd = part.indexOf("\r\n\r\n");
    for (const QByteArray &line : part.left(headerEnd).split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-disposition:"))
            u.disposition = l.mid(20).trimmed();
        else if (l.toLower().startsWith("content-type:"))
            u.partType = l.mid(13).trimmed();
    }
    u.content = part.mid(headerEnd + 4);
    return u;
}

// The entry names `unzip -l` lists for a zip.
QStringList zipEntries(const QString &zip)
{
    QByteArray out;
    if (KyTest::run(QStringLiteral("unzip"), {QStringLiteral("-l"), zip}, &out) != 0)
        return {QStringLiteral("<unzip failed>")};
    QStringList names;
    bool inTable = false;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("---------")) {
            if (inTable)
                break;
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        const QStringList cols = QString::fromUtf8(line).simplified().split(QLatin1Char(' '));
        if (cols.size() >= 4)
            names << cols.mid(3).join(QLatin1Char(' '));
    }
    names.sort();
    return names;
}

// A copy of this bundle's tool still running from an earlier step would make a run
// here end as "another copy runs": wait until none is left.
bool waitForOtherCopies(int timeoutMs = 30000)
{
    const QString tool = QFileInfo(KyTest::macosDir() + QStringLiteral("/KyLogUpLoad")).canonicalFilePath();
    QElapsedTimer t;
    t.start();
    for (;;) {
        bool found = false;
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
            if (exe == tool)
                found = true;
        }
        if (!found)
            return true;
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(200);
    }
}

} // namespace

class TestKyLogUpLoad : public QObject
{
    Q_OBJECT

    KyTest::ServiceDouble m_svc;
    int m_seenUploads = 0; // uploads received before the current test

    QString logs() const { return KyTest::resourcesDir() + QStringLiteral("/logs"); }
    QString tool() const { return KyTest::macosDir() + QStringLiteral("/KyLogUpLoad"); }
    QString uploadUrl() const { return m_svc.httpUrl() + kUploadPath; }
    // The upload address with user information and a query, neither of which may
    // reach a log.
    QString secretUrl() const
    {
        QString url = uploadUrl();
        url.replace(QStringLiteral("http://"), QStringLiteral("http://loguser:secretpw@"));
        return url + QStringLiteral("?sign=secretquery");
    }
    void checkNoSecretLogged(const QByteArray &out) const
    {
        QVERIFY2(!out.contains("secretpw") && !out.contains("loguser") && !out.contains("secretquery"), out.constData());
        QCOMPARE(KyTest::filesContaining(KyTest::resourcesDir(), "secretpw"), QStringList());
        QCOMPARE(KyTest::filesContaining(KyTest::resourcesDir(), "secretquery"), QStringList());
    }
    QString retryList() const { return logs() + QStringLiteral("/uploaderror.ini"); }

    // The ten arguments as the GUI program writes them.
    QStringList args(const QString &type, const QString &url, const QString &vendorLog = QStringLiteral("agora_run.log")) const
    {
        return {type, QStringLiteral("123"), QStringLiteral("456"), QStringLiteral("2"),
                QStringLiteral("run.log"), QStringLiteral("sdk_run.log"), QStringLiteral("sdk-error_run.log"),
                QStringLiteral("http_run.log"), url, vendorLog};
    }

    int runTool(const QStringList &arguments, QByteArray *out = nullptr, bool waitForOthers = true) const
    {
        if (waitForOthers && !waitForOtherCopies())
            qWarning("another copy of the tool keeps running");
        QByteArray output;
        const int code = KyTest::run(tool(), arguments, &output, 60000);
        if (out)
            *out = output;
        return code;
    }

    // Writes files below the logs folder (relative path -> content).
    void put(const QMap<QString, QByteArray> &files) const
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(KyTest::writeFile(logs() + QLatin1Char('/') + it.key(), it.value()));
    }

    // The uploads the double received during the current test.
    QJsonArray uploads() const
    {
        QJsonArray all = m_svc.requests(kUploadPath);
        for (int i = 0; i < m_seenUploads && !all.isEmpty(); ++i)
            all.removeFirst();
        return all;
    }

    // Every folder or zip of the logs folder named like a staging folder.
    QStringList stagingLeftovers() const
    {
        return QDir(logs()).entryList({QStringLiteral("2_*")}, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    }

    // The zip's entries and, extracted, each file's bytes.
    void checkZip(const QString &zip, const QMap<QString, QByteArray> &expected)
    {
        QStringList names = expected.keys();
        for (const QString &n : expected.keys()) {
            const int slash = n.lastIndexOf(QLatin1Char('/'));
            if (slash > 0 && !names.contains(n.left(slash + 1)))
                names << n.left(slash + 1);
        }
        names.sort();
        QCOMPARE(zipEntries(zip), names);
        const QString out = KyTest::tempDir() + QStringLiteral("/unzipped");
        QDir(out).removeRecursively();
        QCOMPARE(KyTest::run(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), out}), 0);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(KyTest::readFile(out + QLatin1Char('/') + it.key()), it.value());
    }

    // The one request carries the zip as its only part; answers the received zip name.
    QString checkRequest(const QJsonObject &request)
    {
        const Upload u = parseUpload(request);
        const QRegularExpression name(QStringLiteral("^2_(\\d{4}-\\d\\d-\\d\\d)_\\d\\d_\\d\\d_\\d\\d\\.zip$"));
        const QRegularExpressionMatch m = name.match(QString::fromUtf8(u.fileName));
        if (!m.hasMatch()) {
            qWarning("unexpected zip name %s", u.fileName.constData());
            return QString();
        }
        if (u.folder != "tekoclientlog/" + m.captured(1).toUtf8() + "/123_456" || u.parts != 1
            || u.disposition != "form-data; name=\"file\"; filename=\"" + u.fileName + '"'
            || u.partType != "text/plain") {
            qWarning("unexpected request: folder %s, %d parts, %s, %s", u.folder.constData(), u.parts,
                     u.disposition.constData(), u.partType.constData());
            return QString();
        }
        const QString uploaded = logs() + QStringLiteral("/uploaded/") + QString::fromUtf8(u.fileName);
        if (KyTest::readFile(uploaded) != u.content || u.content.isEmpty()) {
            qWarning("the uploaded folder does not hold the bytes sent");
            return QString();
        }
        return uploaded;
    }

    QSettings::SettingsMap retryEntries() const
    {
        QSettings ini(retryList(), QSettings::IniFormat);
        QSettings::SettingsMap map;
        for (const QString &k : ini.allKeys())
            map.insert(k, ini.value(k));
        return map;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!KyTest::bundleDir().isEmpty(), "runs inside a staged bundle");
        QVERIFY(QFileInfo(tool()).isExecutable());
        QVERIFY(m_svc.start());
    }

    void init()
    {
        QVERIFY(m_svc.reset());
        m_seenUploads = m_svc.requests(kUploadPath).size();
        QDir(logs()).removeRecursively();
        QVERIFY(QDir().mkpath(logs()));
    }

    void refusedCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("why"); // the line a person running the tool by hand reads
        const QStringList ten = args(QStringLiteral("0"), QStringLiteral("http://127.0.0.1:9/none"));
        QTest::addRow("no arguments") << QStringList() << QStringLiteral("error: (argc!=11) arg = 1")
                                      << QStringLiteral("KyLogUpLoad: takes 10 arguments, 0 given");
        QTest::addRow("nine arguments") << QStringList(ten.mid(0, 9)) << QStringLiteral("error: (argc!=11) arg = 10")
                                        << QStringLiteral("KyLogUpLoad: takes 10 arguments, 9 given");
        QTest::addRow("eleven arguments") << (QStringList(ten) << QStringLiteral("x"))
                                          << QStringLiteral("error: (argc!=11) arg = 12")
                                          << QStringLiteral("KyLogUpLoad: takes 10 arguments, 11 given");
        QTest::addRow("empty address") << args(QStringLiteral("0"), QString())
                                       << QString::fromUtf8(" error：url is empty!")
                                       << QStringLiteral("KyLogUpLoad: the upload address (argument 9) is empty");
        QTest::addRow("unknown type") << args(QStringLiteral("3"), QStringLiteral("http://127.0.0.1:9/none"))
                                      << QStringLiteral("error(eType[0,2]) type:3")
                                      << QStringLiteral("KyLogUpLoad: the upload type \"3\" is none of 0, 1 and 2");
        QTest::addRow("type not a number") << args(QStringLiteral("start"), QStringLiteral("http://127.0.0.1:9/none"))
                                           << QStringLiteral("error(eType[0,2]) type:start")
                                           << QStringLiteral("KyLogUpLoad: the upload type \"start\" is none of 0, 1 and 2");
        auto with = [&ten](int index, const QString &value) {
            QStringList a = ten;
            a[index] = value;
            return a;
        };
        QTest::addRow("CR LF in the role") << with(3, QStringLiteral("2\r\nX-Injected: yes"))
                                           << QStringLiteral("error: userRole is not a plain name: 2??X-Injected: yes")
                                           << QStringLiteral("KyLogUpLoad: the userRole \"2??X-Injected: yes\" is not a plain name");
        QTest::addRow("LF in the room id") << with(1, QStringLiteral("12\n3"))
                                           << QStringLiteral("error: roomId is not a plain name: 12?3")
                                           << QStringLiteral("KyLogUpLoad: the roomId \"12?3\" is not a plain name");
        QTest::addRow("room id climbing up") << with(1, QStringLiteral("../../etc"))
                                             << QStringLiteral("error: roomId is not a plain name: ../../etc")
                                             << QStringLiteral("KyLogUpLoad: the roomId \"../../etc\" is not a plain name");
        QTest::addRow("lesson id with a slash") << with(2, QStringLiteral("4/5"))
                                                << QStringLiteral("error: lessonId is not a plain name: 4/5")
                                                << QStringLiteral("KyLogUpLoad: the lessonId \"4/5\" is not a plain name");
        QTest::addRow("very long room id") << with(1, QString(100000, QLatin1Char('7')))
                                           << QStringLiteral("error: roomId is not a plain name: ") + QString(64, QLatin1Char('7'))
                                                  + QStringLiteral("...")
                                           << QStringLiteral("KyLogUpLoad: the roomId \"") + QString(64, QLatin1Char('7'))
                                                  + QStringLiteral("...\" is not a plain name");
        QTest::addRow("role naming a folder")
            << QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("../x"),
                           QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("http://127.0.0.1:9/none"), QStringLiteral("e")}
            << QStringLiteral("error: userRole is not a plain name: ../x")
            << QStringLiteral("KyLogUpLoad: the userRole \"../x\" is not a plain name");
    }

    void refusedCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(QString, why);
        put({{QStringLiteral("old.log"), "old"}});
        QByteArray out;
        QCOMPARE(runTool(arguments, &out), 255);
        QVERIFY2(out.contains(message.toUtf8()), out.constData());
        QVERIFY(KyTest::readFile(logs() + QStringLiteral("/uploadlogs/log_upload.log")).contains(message.toUtf8()));
        // Why, and what the tool takes.
        QVERIFY2(out.contains(why.toUtf8() + '\n'), out.constData());
        QVERIFY2(out.contains("usage: KyLogUpLoad TYPE ROOM LESSON ROLE CLIENTLOG SDKLOG SDKERRORLOG HTTPLOG URL VENDORLOG\n"),
                 out.constData());
        QVERIFY2(out.contains(QDir::cleanPath(logs()).toUtf8()), out.constData());
        QCOMPARE(KyTest::readFile(logs() + QStringLiteral("/old.log")), QByteArray("old"));
        QVERIFY(stagingLeftovers().isEmpty());
    }

    // Only the same executable file, run by the same user, counts as another copy:
    // a program of the same name elsewhere (another bundle) does not.
    void otherProcessesAreNoCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("otherUser");
        QTest::addRow("similar name") << QStringLiteral("KyLogUpLoad.old") << false;
        QTest::addRow("word of a longer name") << QStringLiteral("KyLogUpLoad-helper") << false;
        QTest::addRow("same name, another file") << QStringLiteral("KyLogUpLoad") << false;
        QTest::addRow("same name, another user") << QStringLiteral("KyLogUpLoad") << true;
    }

    void otherProcessesAreNoCopy()
    {
        QFETCH(QString, name);
        QFETCH(bool, otherUser);
        if (otherUser && ::getuid() != 0)
            QSKIP("starting a process as another user needs root");
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kylogupload-other.XXXXXX"));
        QVERIFY(dir.isValid());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                              | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        const QString sleeper = dir.path() + QLatin1Char('/') + name;
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), sleeper));
        QProcess other;
        if (otherUser)
            other.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                    QStringLiteral("--clear-groups"), sleeper, QStringLiteral("30")});
        else
            other.start(sleeper, {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        // Past setpriv's exec, the process runs as the named program.
        QTRY_VERIFY(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(other.processId()))
                        .endsWith(QLatin1Char('/') + name));

        QByteArray out;
        const int code = runTool(QStringList(args(QStringLiteral("0"), uploadUrl()).mid(0, 9)), &out, false);
        other.kill();
        other.waitForFinished();
        QCOMPARE(code, 255);
        QVERIFY2(out.contains("error: (argc!=11) arg = 10"), out.constData());
    }

    // Type 0 moves the earlier runs' logs and the crash dumps, never the files the
    // command line names, and logs the address without user information or query.
    void startMovesPastLogs()
    {
        const QMap<QString, QByteArray> moved{
            {QStringLiteral("2024_01_01_10_00_00.log"), "client log of an earlier run\n"},
            {QStringLiteral("sdk_2024_01_01_10_00_00.log"), "sdk log\n"},
            {QStringLiteral("agora_2024_01_01_10_00_00.log"), QByteArray(70000, 'a')},
            {QStringLiteral("crashes/0b1e.dmp"), QByteArray("MDMP\x93\xa7\0\0", 8)},
            {QStringLiteral("crashes/77aa.dmp"), "MDMP second"},
        };
        const QMap<QString, QByteArray> kept{
            {QStringLiteral("run.log"), "current client log"},
            {QStringLiteral("sdk_run.log"), "current sdk log"},
            {QStringLiteral("sdk-error_run.log"), "current sdk errors"},
            {QStringLiteral("http_run.log"), "{\"current\":1}"},
            {QStringLiteral("agora_run.log"), "current vendor log"},
            {QStringLiteral("notes.txt"), "not a log"},
            {QStringLiteral("UPPER.LOG"), "suffix differs in case"},
            {QStringLiteral("tallogs/a/t.log"), "only collected at quit"},
        };
        put(moved);
        put(kept);
        QVERIFY(QFile::link(logs() + QStringLiteral("/notes.txt"), logs() + QStringLiteral("/link.log")));

        QByteArray out;
        QCOMPARE(runTool(args(QStringLiteral("0"), secretUrl()), &out), 0);

        QCOMPARE(uploads().size(), 1);
        const QString zip = checkRequest(uploads().at(0).toObject());
        QVERIFY(!zip.isEmpty());
        checkZip(zip, moved);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            QCOMPARE(KyTest::readFile(logs() + QLatin1Char('/') + it.key()), it.value());
        QVERIFY(QFileInfo(logs() + QStringLiteral("/link.log")).isSymLink());
        QVERIFY(!QFileInfo::exists(logs() + QStringLiteral("/crashes")));
        QVERIFY(!QFileInfo::exists(logs() + QStringLiteral("/2024_01_01_10_00_00.log")));
        QVERIFY(stagingLeftovers().isEmpty());
        QVERIFY(retryEntries().isEmpty());

        QVERIFY(out.contains("url:" + m_svc.httpUrl().toUtf8() + kUploadPath.toUtf8() + '\n')
                || out.contains("url:" + m_svc.httpUrl().toUtf8() + kUploadPath.toUtf8() + '\r'));
        checkNoSecretLogged(out);
    }

    // Type 1 copies exactly the named files; a name that is empty or leaves the logs
    // folder contributes nothing.
    void runCopiesNamedLogs_data()
    {
        QTest::addColumn<QString>("vendorLog");
        QTest::addColumn<QString>("logged");
        QTest::addRow("empty vendor log name") << QString() << QStringLiteral("copy fail :");
        QTest::addRow("vendor log outside the logs folder")
            << QStringLiteral("../outside.log") << QStringLiteral("not a log file name:../outside.log");
    }

    void runCopiesNamedLogs()
    {
        QFETCH(QString, vendorLog);
        QFETCH(QString, logged);
        const QMap<QString, QByteArray> named{
            {QStringLiteral("run.log"), "current client log"},
            {QStringLiteral("sdk_run.log"), "current sdk log"},
            {QStringLiteral("sdk-error_run.log"), QByteArray("\0\1\2 binary", 10)},
            {QStringLiteral("http_run.log"), "{\"current\":1}\n"},
        };
        put(named);
        put({{QStringLiteral("2024_01_01_10_00_00.log"), "earlier run"},
             {QStringLiteral("crashes/0b1e.dmp"), "MDMP"}});
        QVERIFY(KyTest::writeFile(KyTest::resourcesDir() + QStringLiteral("/outside.log"), "outside"));

        QByteArray out;
        QCOMPARE(runTool(args(QStringLiteral("1"), uploadUrl(), vendorLog), &out), 0);
        QVERIFY2(out.contains(logged.toUtf8()), out.constData());

        QCOMPARE(uploads().size(), 1);
        const QString zip = checkRequest(uploads().at(0).toObject());
        QVERIFY(!zip.isEmpty());
        checkZip(zip, named);
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            QCOMPARE(KyTest::readFile(logs() + QLatin1Char('/') + it.key()), it.value());
        QCOMPARE(KyTest::readFile(logs() + QStringLiteral("/2024_01_01_10_00_00.log")), QByteArray("earlier run"));
        QCOMPARE(KyTest::readFile(logs() + QStringLiteral("/crashes/0b1e.dmp")), QByteArray("MDMP"));
        QCOMPARE(KyTest::readFile(KyTest::resourcesDir() + QStringLiteral("/outside.log")), QByteArray("outside"));
        QVERIFY(stagingLeftovers().isEmpty());
    }

    // Type 2 (after its 5 s pause) moves every log, named or not, the dumps and the
    // TAL log sets, each set in a folder of its own.
    void exitMovesEverything()
    {
        const QMap<QString, QByteArray> files{
            {QStringLiteral("run.log"), "current client log"},
            {QStringLiteral("sdk_run.log"), "current sdk log"},
            {QStringLiteral("agora_run.log"), "vendor log"},
            {QStringLiteral("crashes/0b1e.dmp"), "MDMP"},
            {QStringLiteral("tallogs/a/t1.log"), "tal a1"},
            {QStringLiteral("tallogs/a/t2.log"), "tal a2"},
            {QStringLiteral("tallogs/b/t3.log"), "tal b3"},
        };
        put(files);
        QCOMPARE(runTool(args(QStringLiteral("2"), uploadUrl())), 0);

        QMap<QString, QByteArray> inZip;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QString name = it.key();
            name.remove(QStringLiteral("tallogs/"));
            inZip.insert(name, it.value());
        }
        QCOMPARE(uploads().size(), 1);
        const QString zip = checkRequest(uploads().at(0).toObject());
        QVERIFY(!zip.isEmpty());
        checkZip(zip, inZip);
        QVERIFY(!QFileInfo::exists(logs() + QStringLiteral("/tallogs/a")));
        QVERIFY(!QFileInfo::exists(logs() + QStringLiteral("/tallogs/b")));
        QVERIFY(!QFileInfo::exists(logs() + QStringLiteral("/run.log")));
        QVERIFY(stagingLeftovers().isEmpty());
    }

    // A refused or unanswered upload leaves the zip listed; the next run sends it
    // before its own zip.
    void failedUploadIsRetried_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addRow("success in lower case")
            << QJsonObject{{"json", QJsonObject{{"head", QJsonObject{{"resCode", "success"}}}}}};
        QTest::addRow("server error")
            << QJsonObject{{"status", 500}, {"json", QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}}}}};
        QTest::addRow("not JSON") << QJsonObject{{"body", "SUCCESS"}};
        QTest::addRow("no answer") << QJsonObject{{"noAnswer", true}};
    }

    void failedUploadIsRetried()
    {
        QFETCH(QJsonObject, answer);
        put({{QStringLiteral("2024_01_01_10_00_00.log"), "earlier run"}});
        QVERIFY(m_svc.script(QStringLiteral("POST ") + kUploadPath, answer));
        QByteArray out;
        QCOMPARE(runTool(args(QStringLiteral("0"), secretUrl()), &out), 0);
        checkNoSecretLogged(out);

        QCOMPARE(uploads().size(), 1);
        const QByteArray zipName = parseUpload(uploads().at(0).toObject()).fileName;
        const QString zip = logs() + QLatin1Char('/') + QString::fromUtf8(zipName);
        QVERIFY(QFileInfo::exists(zip));
        QVERIFY(!QFileInfo::exists(logs() + QStringLiteral("/uploaded/") + QString::fromUtf8(zipName)));
        const QByteArray ini = KyTest::readFile(retryList());
        QVERIFY2(ini.startsWith("[uploaderror]\n"), ini.constData());
        QVERIFY2(ini.contains("\n1\\fileName=" + zip.toUtf8() + '\n'), ini.constData());
        QVERIFY2(ini.contains(QByteArray("\n1\\dest_file_path=tekoclientlog/")), ini.constData());
        QVERIFY2(ini.contains("/123_456/" + zipName + '\n'), ini.constData());
        QVERIFY2(ini.contains("\nsize=1"), ini.constData());

        put({{QStringLiteral("2024_01_01_11_00_00.log"), "next run"}});
        QCOMPARE(runTool(args(QStringLiteral("0"), uploadUrl())), 0);
        QCOMPARE(uploads().size(), 3);
        QCOMPARE(checkRequest(uploads().at(1).toObject()), logs() + QStringLiteral("/uploaded/") + QString::fromUtf8(zipName));
        const QString second = checkRequest(uploads().at(2).toObject());
        QVERIFY(!second.isEmpty() && !second.endsWith(QString::fromUtf8(zipName)));
        checkZip(second, {{QStringLiteral("2024_01_01_11_00_00.log"), "next run"}});
        QVERIFY(retryEntries().isEmpty());
    }

    // Listed zips go first in their order; one whose file is gone is dropped; a
    // remote path without a folder sends an empty "folder" header.
    void retryListOrder()
    {
        put({{QStringLiteral("keep/first.zip"), "first zip"},
             {QStringLiteral("keep/second.zip"), "second zip"},
             {QStringLiteral("2024_01_01_10_00_00.log"), "earlier run"}});
        const QString k = logs() + QStringLiteral("/keep/");
        const QByteArray ini = "[uploaderror]\n"
                               "1\\fileName=" + k.toUtf8() + "gone.zip\n"
                               "1\\dest_file_path=tekoclientlog/2024-01-01/1_2/gone.zip\n"
                               "2\\fileName=" + k.toUtf8() + "first.zip\n"
                               "2\\dest_file_path=plain.zip\n"
                               "3\\fileName=" + k.toUtf8() + "second.zip\n"
                               "3\\dest_file_path=tekoclientlog/2024-01-02/7_8/second.zip\n"
                               "size=3\n";
        QVERIFY(KyTest::writeFile(retryList(), ini));
        QCOMPARE(runTool(args(QStringLiteral("0"), uploadUrl())), 0);

        const QJsonArray got = uploads();
        QCOMPARE(got.size(), 3);
        const Upload first = parseUpload(got.at(0).toObject());
        QCOMPARE(first.fileName, QByteArray("plain.zip"));
        QVERIFY(got.at(0).toObject().value("headers").toObject().contains("folder"));
        QCOMPARE(first.folder, QByteArray());
        QCOMPARE(first.content, QByteArray("first zip"));
        QCOMPARE(first.disposition, QByteArray("form-data; name=\"file\"; filename=\"first.zip\""));
        const Upload second = parseUpload(got.at(1).toObject());
        QCOMPARE(second.fileName, QByteArray("second.zip"));
        QCOMPARE(second.folder, QByteArray("tekoclientlog/2024-01-02/7_8"));
        QCOMPARE(second.content, QByteArray("second zip"));
        QVERIFY(!checkRequest(got.at(2).toObject()).isEmpty());
        QCOMPARE(KyTest::readFile(logs() + QStringLiteral("/uploaded/first.zip")), QByteArray("first zip"));
        QCOMPARE(KyTest::readFile(logs() + QStringLiteral("/uploaded/second.zip")), QByteArray("second zip"));
        QVERIFY(retryEntries().isEmpty());
    }

    // A retry entry that points outside the logs folder is neither sent nor moved,
    // and the list forgets it; the entries of the folder itself still go.
    void retryEntryOutsideLogs_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addRow("outside path") << QStringLiteral("%R/outside.zip");
        QTest::addRow("climbing out of the logs folder") << QStringLiteral("%L/keep/../../outside.zip");
        QTest::addRow("link leading outside") << QStringLiteral("%L/keep/link.zip");
    }
    void retryEntryOutsideLogs()
    {
        QFETCH(QString, listed);
        const QString outside = KyTest::resourcesDir() + QStringLiteral("/outside.zip");
        QVERIFY(KyTest::writeFile(outside, "outside zip"));
        put({{QStringLiteral("keep/own.zip"), "own zip"}});
        QFile::remove(logs() + QStringLiteral("/keep/link.zip"));
        QVERIFY(QFile::link(outside, logs() + QStringLiteral("/keep/link.zip")));
        listed.replace(QStringLiteral("%R"), KyTest::resourcesDir()).replace(QStringLiteral("%L"), logs());
        QVERIFY(KyTest::writeFile(retryList(), "[uploaderror]\n1\\fileName=" + listed.toUtf8()
                                                   + "\n1\\dest_file_path=tekoclientlog/2024-01-01/1_2/x.zip\n"
                                                   "2\\fileName=" + logs().toUtf8() + "/keep/own.zip\n"
                                                   "2\\dest_file_path=tekoclientlog/2024-01-01/1_2/own.zip\nsize=2\n"));
        QByteArray out;
        QCOMPARE(runTool(args(QStringLiteral("0"), uploadUrl()), &out), 0);
        QCOMPARE(uploads().size(), 1);
        QCOMPARE(parseUpload(uploads().at(0).toObject()).content, QByteArray("own zip"));
        QCOMPARE(KyTest::readFile(outside), QByteArray("outside zip"));
        QVERIFY(QFileInfo(logs() + QStringLiteral("/keep/link.zip")).isSymLink());
        QVERIFY(!QFileInfo::exists(logs() + QStringLiteral("/uploaded/outside.zip")));
        QVERIFY(!QFileInfo::exists(logs() + QStringLiteral("/uploaded/link.zip")));
        QVERIFY(retryEntries().isEmpty());
        QVERIFY2(out.contains("retry entry refused:"), out.constData());
    }

    // A user-requested upload skips a named file that is a link (here to a private
    // file elsewhere) and sends the others.
    void runSkipsLinks()
    {
        const QString secret = KyTest::resourcesDir() + QStringLiteral("/private.txt");
        QVERIFY(KyTest::writeFile(secret, "private words"));
        const QMap<QString, QByteArray> named{
            {QStringLiteral("sdk_run.log"), "current sdk log"},
            {QStringLiteral("sdk-error_run.log"), "current sdk errors"},
            {QStringLiteral("http_run.log"), "{}"},
            {QStringLiteral("agora_run.log"), "vendor"},
        };
        put(named);
        QVERIFY(QFile::link(secret, logs() + QStringLiteral("/run.log")));
        QByteArray out;
        QCOMPARE(runTool(args(QStringLiteral("1"), uploadUrl()), &out), 0);
        QVERIFY2(out.contains("link skipped:"), out.constData());
        QCOMPARE(uploads().size(), 1);
        const QString zip = checkRequest(uploads().at(0).toObject());
        QVERIFY(!zip.isEmpty());
        checkZip(zip, named);
        QCOMPARE(KyTest::readFile(secret), QByteArray("private words"));
    }

    // Killed while zipping: the next run finds the moved logs and the incomplete zip
    // and sends the logs, so nothing is lost and nothing is left behind.
    void killedWhileZipping()
    {
        // Incompressible bytes keep the tool zipping for a while.
        QByteArray big(12 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(17);
        random.fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
        const QMap<QString, QByteArray> files{
            {QStringLiteral("2024_01_01_10_00_00.log"), big},
            {QStringLiteral("sdk_2024_01_01_10_00_00.log"), "sdk log"},
            {QStringLiteral("crashes/0b1e.dmp"), "MDMP"},
        };
        put(files);
        QVERIFY(waitForOtherCopies());
        QProcess first;
        first.start(tool(), args(QStringLiteral("0"), uploadUrl()));
        QVERIFY(first.waitForStarted());
        // The zip file exists from the moment zipping begins.
        QElapsedTimer t;
        t.start();
        while (QDir(logs()).entryList({QStringLiteral("2_*.zip")}, QDir::Files).isEmpty() && t.elapsed() < 30000)
            QThread::usleep(500);
        first.kill();
        QVERIFY(first.waitForFinished());
        QVERIFY2(!QDir(logs()).entryList({QStringLiteral("2_*")}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(),
                 "the tool was not stopped while zipping");
        QVERIFY(uploads().isEmpty());

        QCOMPARE(runTool(args(QStringLiteral("0"), uploadUrl())), 0);
        QCOMPARE(uploads().size(), 1);
        const QString zip = checkRequest(uploads().at(0).toObject());
        QVERIFY(!zip.isEmpty());
        checkZip(zip, files);
        QVERIFY(stagingLeftovers().isEmpty());
        QVERIFY(retryEntries().isEmpty());
    }

    // While one copy waits for an answer a second copy ends at once; killing the
    // first loses no listed zip, and the next run sends them all.
    void secondCopyAndKilledRun()
    {
        put({{QStringLiteral("keep/old.zip"), "old zip"},
             {QStringLiteral("2024_01_01_10_00_00.log"), "earlier run"}});
        const QString oldZip = logs() + QStringLiteral("/keep/old.zip");
        QVERIFY(KyTest::writeFile(retryList(), "[uploaderror]\n1\\fileName=" + oldZip.toUtf8()
                                                   + "\n1\\dest_file_path=tekoclientlog/2024-01-01/1_2/old.zip\nsize=1\n"));
        QVERIFY(m_svc.script(QStringLiteral("POST ") + kUploadPath, QJsonObject{{"noAnswer", true}}));

        QVERIFY(waitForOtherCopies());
        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(tool(), args(QStringLiteral("0"), uploadUrl()));
        QVERIFY(first.waitForStarted());
        QVERIFY(m_svc.waitForRequests(kUploadPath, m_seenUploads + 1));

        QByteArray out;
        QCOMPARE(runTool(args(QStringLiteral("1"), uploadUrl()), &out, false), 0);
        QVERIFY2(out.contains(QString::fromUtf8("进程已经存在！").toUtf8()), out.constData());
        QVERIFY(!out.contains("loadType:"));
        QCOMPARE(uploads().size(), 1);

        QVERIFY(first.state() == QProcess::Running);
        first.kill();
        QVERIFY(first.waitForFinished());

        const QSettings::SettingsMap listed = retryEntries();
        QCOMPARE(listed.value(QStringLiteral("uploaderror/size")).toInt(), 2);
        QCOMPARE(listed.value(QStringLiteral("uploaderror/1/fileName")).toString(), oldZip);
        const QString newZip = listed.value(QStringLiteral("uploaderror/2/fileName")).toString();
        QVERIFY(QFileInfo::exists(newZip));
        QVERIFY(QFileInfo::exists(oldZip));

        QCOMPARE(runTool(args(QStringLiteral("0"), uploadUrl())), 0);
        QCOMPARE(uploads().size(), 3);
        QCOMPARE(parseUpload(uploads().at(1).toObject()).content, QByteArray("old zip"));
        QCOMPARE(checkRequest(uploads().at(2).toObject()),
                 logs() + QStringLiteral("/uploaded/") + QFileInfo(newZip).fileName());
        QVERIFY(retryEntries().isEmpty());
    }

    // Whatever the tool creates is the user's alone: folders 0700, files 0600.
    void ownFilesArePrivate()
    {
        auto mode = [](const QString &path) {
            struct stat st;
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        ::umask(022);
        put({{QStringLiteral("2024_01_01_10_00_00.log"), "earlier run"}});
        QVERIFY(m_svc.script(QStringLiteral("POST ") + kUploadPath, QJsonObject{{"status", 500}}));
        QCOMPARE(runTool(args(QStringLiteral("0"), uploadUrl())), 0);
        QCOMPARE(uploads().size(), 1);
        const QString zip = logs() + QLatin1Char('/') + QString::fromUtf8(parseUpload(uploads().at(0).toObject()).fileName);
        QCOMPARE(mode(zip), 0600);
        QCOMPARE(mode(retryList()), 0600);
        QCOMPARE(mode(logs() + QStringLiteral("/uploadlogs")), 0700);
        QCOMPARE(mode(logs() + QStringLiteral("/uploadlogs/log_upload.log")), 0600);

        QCOMPARE(runTool(args(QStringLiteral("0"), uploadUrl())), 0);
        QCOMPARE(uploads().size(), 2);
        QCOMPARE(mode(logs() + QStringLiteral("/uploaded")), 0700);
        QCOMPARE(mode(logs() + QStringLiteral("/uploaded/") + QFileInfo(zip).fileName()), 0600);
    }

    // The own log is emptied at start only beyond 1 MiB; records keep their format.
    void ownLog_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("emptied");
        QTest::addRow("one byte over the limit") << 1048577 << true;
        QTest::addRow("at the limit") << 1048576 << false;
    }

    void ownLog()
    {
        QFETCH(int, size);
        QFETCH(bool, emptied);
        const QString file = logs() + QStringLiteral("/uploadlogs/log_upload.log");
        const QByteArray old(size, 'x');
        QVERIFY(KyTest::writeFile(file, old));
        QCOMPARE(runTool(args(QStringLiteral("0"), uploadUrl()).mid(0, 9)), 255);

        QByteArray text = KyTest::readFile(file);
        if (emptied) {
            QVERIFY(text.size() < 1000);
        } else {
            QVERIFY(text.startsWith(old));
            text = text.mid(size);
        }
        const QRegularExpression records(QStringLiteral(
            "^(\\[(Debug|Info|Warning|Critical|Fatal)\\]\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d-\\d{1,3}\\]"
            "\\[[^\\]/]+\\]\\[\\d+\\]\\[[^\\]]*\\] [^\\r\\n]*\\r\\n\\r\\n)+$"));
        QVERIFY2(records.match(QString::fromUtf8(text)).hasMatch(), text.constData());
        QVERIFY2(QRegularExpression(QStringLiteral("\\[Warning\\]\\[[^\\]]+\\]\\[main\\.cpp\\]\\[\\d+\\]"
                                                   "\\[int main\\(int, char\\*\\*\\)\\] error: \\(argc!=11\\) arg = 10\\r\\n"))
                     .match(QString::fromUtf8(text)).hasMatch(), text.constData());
    }
};

QTEST_GUILESS_MAIN(TestKyLogUpLoad)
#include "tst_kylogupload.moc"
