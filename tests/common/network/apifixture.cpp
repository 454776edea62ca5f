/*
 * Prepares the surroundings in which API client tests run against the service double, and runs a
 * test program as a child of itself. The scheme picks the double's base address; staging builds
 * the service addresses of the settings file on that base and starts logging after the file is
 * written. The guarded main takes two roles: the parent relaunches the same executable with
 * KY_API_CHILD set, and the child, which finds the variable, executes the test object. The parent
 * then prints the child's output and searches it and the logs folder for four of the constants, so
 * a leak fails a run whose tests passed.
 */
#include "apifixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <kylog.h>
#include <kyoption.h>

#include "kytest.h"

namespace ApiTest {

const char kPassword[] = "Pw7secret-Kq93xv";
const char kToken[] = "tokA9f3c1e77b2d4Zq";
const char kToken2[] = "tok2Lm55pQ8rWx01";
const char kClientSecret[] = "Sx2iK4hPb9zdkNlzt0yZ1v4Km5Ib7";
const char kClientId[] = "10000000042";

Scheme schemeFromEnvironment()
{
    const QString s = qEnvironmentVariable("KY_API_SCHEME");
    if (s == QLatin1String("https"))
        return Scheme::Https;
    if (s == QLatin1String("https-untrusted"))
        return Scheme::HttpsUntrusted;
    // Any other value, a misspelt one included, ends here as plain HTTP.
    return Scheme::Http;
}

QString base(const KyTest::ServiceDouble &svc, Scheme scheme)
{
    // HttpsUntrusted gets the HTTPS address too; it differs from Https in that stage() does not
    // call trustCa() for it.
    return scheme == Scheme::Http ? svc.httpUrl() : svc.httpsUrl();
}

bool stage(KyTest::ServiceDouble &svc, Scheme scheme)
{
    if (!svc.start())
        return false;
    if (scheme == Scheme::Https)
        svc.trustCa();
    const QString b = base(svc, scheme);
    const QString life = b + QStringLiteral("/classApi/");
    const QString rec = b + QStringLiteral("/teko/agora-adapter/");
    QString ini;
    QTextStream s(&ini);
    s << "[version]\nversion=3.2.0\n\n[Url]\n"
      << "ERMUrl=" << b << "\n"
      << "kyUserCenterUrl=" << b << "/login\n"
      << "kyRoomListForTeacher=" << b << "/teachingcenter/api/teaching-admin/timetable/list4Teacher\n"
      << "kyRoomListForStudent=" << b << "/teachingcenter/api/teaching-admin/timetable/list\n"
      << "initClassInfoUrl=" << life << "initClassInfo\n"
      << "preStartLiveUrl=" << life << "preStartLive\n"
      << "startRecordUrl=" << life << "startRecord\n"
      << "updateLiveInfoUrl=" << life << "updateLiveInfo\n"
      << "finStartLiveUrl=" << life << "finStartLive\n"
      << "preStopLiveUrl=" << life << "preStopLive\n"
      << "stopRecord=" << life << "stopRecord\n"
      << "finStopLive=" << life << "finStopLive\n"
      << "prepauselive=" << life << "prePauseLive\n"
      << "finpauselive=" << life << "finPauseLive\n"
      << "prerecoverlive=" << life << "preRecoverLive\n"
      << "finrecoverlive=" << life << "finRecoverLive\n"
      << "AgoraRecordStartUrl=" << rec << "createchannel\n"
      << "AgoraRecordStopUrl=" << rec << "leavechannel\n"
      << "TalRecordStartUrl=" << rec << "createchannel4HWL\n"
      << "TalRecordStopUrl=" << rec << "leavechannel4HWL\n"
      << "TekoAliyuncsUrl=" << b << "/teko_pc/teko_client/online\n"
      << "\n[OAuth]\nclientId=" << kClientId << "\nclientSecret=" << kClientSecret << "\n"
      << "\n[Service]\nipLookupUrl=" << b << "\n"
      << "\n[Crypto]\naesKey=0123456789abcdef\naesIv=fedcba9876543210\n";
    s.flush();
    // A failed write returns before logging is initialized, so callers check the result before
    // they use the client.
    if (!KyTest::writeFile(KyOption::getSettingFile(), ini.toUtf8()))
        return false;
    KyLog::instance()->initializeLog(QStringLiteral("3.2.0"));
    return true;
}

QJsonObject body(const QJsonObject &entry)
{
    // A missing body, or one that is no JSON object, gives an empty object, since each step falls
    // back to an empty value.
    return QJsonDocument::fromJson(entry.value(QStringLiteral("body")).toString().toUtf8()).object();
}

QString header(const QJsonObject &entry, const char *name)
{
    // The name has to match the logged key exactly, and callers pass it in lower case. An absent
    // header gives an empty string, the same as an empty one.
    return entry.value(QStringLiteral("headers")).toObject().value(QLatin1String(name)).toString();
}

int guardedMain(int argc, char **argv, QObject *test)
{
    if (qEnvironmentVariableIsSet("KY_API_CHILD"))
        return QTest::qExec(test, argc, argv);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KY_API_CHILD"), QStringLiteral("1"));
    QStringList args = QCoreApplication::arguments();
    // The program's own path is dropped, as run() gets it separately.
    args.removeFirst();
    QByteArray output;
    const int code = KyTest::run(QCoreApplication::applicationFilePath(), args, &output, 280000, env);
    fwrite(output.constData(), 1, size_t(output.size()), stdout);
    fflush(stdout);

    int leaks = 0;
    const QString logs = KyOption::getDataPath() + QStringLiteral("/logs");
    // kClientId is not in this list, so finding it in the output is not counted.
    for (const char *secret : {kPassword, kToken, kToken2, kClientSecret}) {
        if (output.contains(secret)) {
            fprintf(stdout, "FAIL: a secret appears in the test output\n");
            ++leaks;
        }
        const QStringList files = KyTest::filesContaining(logs, secret);
        for (const QString &f : files) {
            fprintf(stdout, "FAIL: a secret appears in %s\n", qPrintable(f));
            ++leaks;
        }
    }
    fprintf(stdout, "secret scan: %d finding(s) in the output and %s\n", leaks, qPrintable(logs));
    // The child's failure code comes first and a negative one becomes 1. Code 3 with two leaks
    // gives 3; code 0 with two leaks gives 1.
    return code != 0 ? (code < 0 ? 1 : code) : (leaks ? 1 : 0);
}

} // namespace ApiTest
