/*
 * Reads back what the simulated engine wrote to its call log, and sets the shared user record and
 * video settings for a test. The engine learns the log's path from an environment variable. The
 * log is parsed anew on each query, so a result covers the calls since the last clearing.
 */
#include "agorafixture.h"

#include <QFile>
#include <QJsonDocument>

#include <agorasimulation.h>
#include <kyoption.h>
#include <kyuserinfo.h>

#include "kytest.h"

namespace AgoraTest {

namespace {
QString logPath()
{
    return KyTest::tempDir() + QStringLiteral("/agora-calls.jsonl");
}
}

void useCallLog()
{
    qputenv("AGORA_SIM_CALL_LOG", logPath().toLocal8Bit());
    clearCallLog();
}

void clearCallLog()
{
    QFile::remove(logPath());
}

QList<QJsonObject> calls(const QString &call)
{
    QList<QJsonObject> out;
    const QList<QByteArray> lines = KyTest::readFile(logPath()).split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // A line that is not valid JSON becomes an empty object: a query by name skips it, while a
        // query for all calls includes it.
        if (call.isEmpty() || o.value(QStringLiteral("call")).toString() == call)
            out.append(o);
    }
    return out;
}

QList<QJsonArray> argsOf(const QString &call)
{
    QList<QJsonArray> out;
    for (const QJsonObject &o : calls(call))
        out.append(o.value(QStringLiteral("args")).toArray());
    return out;
}

void setLesson(int role, int roomId, int roomType)
{
    KyUserInfo *user = KyUserInfo::instance();
    user->loginInfo.userRole = role;
    user->courseInfo.roomId = roomId;
    user->courseInfo.roomType = roomType;
}

void setVideoSetting(const QString &key, const QString &value)
{
    KyOption::videoSettings()->setOption(QStringLiteral("device"), key, value);
}

QString videoSetting(const QString &key)
{
    return KyOption::videoSettings()->getOption(QStringLiteral("device"), key).toString();
}

} // namespace AgoraTest
