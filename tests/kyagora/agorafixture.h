#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Shared set-up of the media line tests: the simulated engine back to its built-in
// machine, the shared state for one lesson, and the engine's call log.
namespace AgoraTest {

// Points the engine's call log at a file of the test's temporary folder. Call once,
// before the first engine call.
void useCallLog();
void clearCallLog();
// Every logged call (optionally only those named call), in order.
QList<QJsonObject> calls(const QString &call = QString());
// The arguments of every logged call of that name.
QList<QJsonArray> argsOf(const QString &call);

// The shared state for a lesson: role, room id and room type; the video settings'
// camera id ("" removes the key).
void setLesson(int role, int roomId, int roomType);
void setVideoSetting(const QString &key, const QString &value);
QString videoSetting(const QString &key);

} // namespace AgoraTest
