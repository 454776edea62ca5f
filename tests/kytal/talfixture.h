#pragma once

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Shared set-up of the line 3 tests: the simulated SDK back to its built-in
// machine, the shared state for one lesson, the video settings and the SDK's call log.
namespace TalTest {

// Points the SDK's call log at a file of the test's temporary folder.
void useCallLog();
void clearCallLog();
// Every logged call (optionally only those named call), in order.
QList<QJsonObject> calls(const QString &call = QString());
QList<QJsonArray> argsOf(const QString &call);
QStringList callNames();

void setLesson(int role, int roomId, int roomType);
void setVideoSetting(const QString &key, const QString &value);
QString videoSetting(const QString &key);
bool hasVideoSetting(const QString &key);
void setSetting(const QString &group, const QString &key, const QVariant &value);

// True when the picture shows the colour inside and along its right and bottom
// edges (where a reader ignoring the line sizes would show the padding).
bool showsColour(const QImage &image, const QColor &expected, int tolerance = 24);

// A WAV file of the given length (1000 bytes per second).
QString writeWav(const QString &name, double seconds);

} // namespace TalTest
