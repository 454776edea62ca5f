/*
 * Prepares the lesson-list tests by starting the service double, writing a settings file whose
 * addresses all lead to it, and building the JSON that tests script as its answers. The stage
 * function has to succeed before a widget asks for lessons, because the base address is read from
 * the started double. The page and lesson builders format their times through the same helper, so
 * lesson times and server clock can be compared.
 */
#pragma once

#include "kytest.h"
#include "servicedouble.h"

#include <kylog.h>
#include <kyoption.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

// Settings of the bundle pointing the lesson lists and the more-courses pages at the
// service double, with the deployment's AES key of the tests.
namespace LobbyTest {

// The same constants go into the settings file and into the decryption in the more-courses test,
// so a change here reaches both sides.
const char kAesKey[] = "0123456789abcdef";
const char kAesIv[] = "fedcba9876543210";
const char kTeacherPath[] = "/teachingcenter/api/teaching-admin/timetable/list4Teacher";
const char kStudentPath[] = "/teachingcenter/api/teaching-admin/timetable/list";

inline bool stage(KyTest::ServiceDouble &svc)
{
    if (!svc.start())
        return false;
    const QString b = svc.httpUrl();
    QString ini;
    QTextStream s(&ini);
    s << "[version]\nversion=3.2.0\n\n[Url]\nERMUrl=" << b << "\n"
      << "kyRoomListForTeacher=" << b << kTeacherPath << "\n"
      << "kyRoomListForStudent=" << b << kStudentPath << "\n"
      << "LmsTeacherUrl=" << b << "/base/login.html\nLmsStudentUrl=" << b << "/student/auto_login.html\n"
      << "\n[Crypto]\naesKey=" << kAesKey << "\naesIv=" << kAesIv << "\n";
    s.flush();
    if (!KyTest::writeFile(KyOption::getSettingFile(), ini.toUtf8()))
        return false;
    KyLog::instance()->initializeLog(QStringLiteral("3.2.0"));
    return true;
}

inline QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A main-API lesson page answer; its ServerTime sets the client's server clock.
inline QJsonObject lessonPage(const QDateTime &serverNow, const QJsonArray &body)
{
    return QJsonObject{{"json", QJsonObject{{"Code", 0}, {"Message", ""},
                                            {"Data", QJsonObject{{"Count", body.size()}, {"Body", body}}},
                                            {"ServerTime", stamp(serverNow)}}}};
}

// The lesson id is derived from the room id, so room 3 carries lesson 5503. Both parties are
// always filled in, which lets a test see which of them a row shows for the user's role.
inline QJsonObject lesson(int roomId, const QString &name, const QDateTime &start, const QDateTime &end,
                          int type = 1)
{
    return QJsonObject{{"room_id", roomId}, {"room_name", name}, {"room_alias", name}, {"room_type", 1},
                       {"LessonId", 5500 + roomId}, {"Type", type}, {"StartTime", stamp(start)},
                       {"EndTime", stamp(end)}, {"StudentGuid", "20001"}, {"StudentName", "Wang Xiaoming"},
                       {"TeacherId", 10001}, {"TeacherRealName", "Li Hua"}, {"ContractHours", 1}};
}

} // namespace LobbyTest
