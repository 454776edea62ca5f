#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "global.h"
#include "kycore_export.h"

// One lesson room, as the course list and the launch URL describe it.
class KYCORE_EXPORT KyCourseInfo
{
public:
    KyCourseInfo();

    // Fills the record from one course-list entry; false when the entry carries a
    // student id longer than any id (kept empty here): such a lesson cannot be entered.
    bool setCourseData(const QVariantMap &data);

    int courseType = -1;
    QDateTime startTime;
    QDateTime endTime;
    int lessonId = -1;
    QString studentGuid;
    QString studentName;
    int teacherId = -1;
    QString teacherRealName;
    QString roomAlias;
    QString roomCallbackUrl;
    bool roomEncryption = false;
    int roomId = -1;
    QString roomName;
    QString roomPassword;
    int roomScreenType = -1;
    int roomType = 0;
    QString token;
    bool isStudentHasAppraise = false;
    QString studentAppraiseUrl;
    int lessonType = 0;
    int contractHours = 0;
    qint64 durationMinutes = 0;
    QString token2;
    QString cloudToken;
    QString cloudAppId;
    QVariantMap extraData;
};

// The logged-in user.
class KYCORE_EXPORT KyLoginIfo
{
public:
    QString userName;
    QString password;
    int loginType = -1;
    QString userNickName;
    QString userId;
    int userRole = Global::Student;
    bool isShowUserGuide = true;
    QString extraInfo;
};

// The current server-side recording.
class KYCORE_EXPORT kyRecordinfo
{
public:
    QString recordId;
    QString fileName;
    QString vender;
    QString bucket;
    QString region;
};

// The running client's shared state: one process-wide object (instance()); room
// member records built by the signaling client are separate values.
class KYCORE_EXPORT KyUserInfo : public QObject
{
    Q_OBJECT
public:
    KyUserInfo();
    KyUserInfo(const KyUserInfo &other);
    ~KyUserInfo() override;

    static KyUserInfo *instance();

    // Fills the process-wide state from a launch URL; true when it names a room
    // and a user and every value it gives is usable.
    bool analysisParam(const QString &url);
    // "y/M/d h:m:s" with fields of any width -> "yyyy/MM/dd hh:mm:ss".
    static QString formatDateTimeString(const QString &text);
    // A name taken from the service or a launch link, as the client keeps it: at most
    // maxNameLength characters (never half a surrogate pair). Names end up in log
    // records, reports and the window titles; an outsized one must not grow them.
    static constexpr int maxNameLength = 256;
    static QString cutName(const QString &name);
    // A user id from the service or a launch link is never cut: one longer than
    // maxIdLength characters is refused (the caller's parameter error).
    static constexpr int maxIdLength = 256;
    static bool idTooLong(const QString &id);

    KyCourseInfo courseInfo;
    KyLoginIfo loginInfo;
    int onlineStatus = 0;
    int businessLine = 0;
    int deviceCode = 122;
    QString clientVersion;
    kyRecordinfo recordInfo;

private:
    KyUserInfo &operator=(const KyUserInfo &) = delete;
};
