/*
 * Fills lesson and user state from two sources: a course-list entry, through setCourseData, and a
 * launch link, through analysisParam. The link path decodes a Base64 payload, walks its key=value
 * pairs and writes usable values straight into courseInfo and loginInfo, holding back a refusal
 * until all pairs are read. Both paths share the same limits: long names are shortened, long ids
 * are rejected whole. Both end by deriving the lesson length from the start and end times.
 */
#include "kyuserinfo.h"

#include <QByteArray>
#include <QDebug>
#include <QStringList>

namespace {

qint64 minutesBetween(const QDateTime &start, const QDateTime &end)
{
    // Whole minutes, with the rest dropped: 45 minutes 30 seconds is 2730 / 60 = 45. The result is
    // negative when end lies a minute or more before start.
    return (end.toSecsSinceEpoch() - start.toSecsSinceEpoch()) / 60;
}

QDateTime parseServiceTime(const QString &text)
{
    // The course list writes dates with dashes, unlike the launch link with its slashes. Text in
    // another form gives an invalid QDateTime.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

KyCourseInfo::KyCourseInfo() = default;

bool KyCourseInfo::setCourseData(const QVariantMap &data)
{
    // A missing key gives -1, the same "not set" value as the member's default; a value that is
    // present but not numeric becomes 0 through toInt.
    roomId = data.value(QStringLiteral("room_id"), -1).toInt();
    roomAlias = data.value(QStringLiteral("room_alias"), QString()).toString();
    token = data.value(QStringLiteral("token"), QString()).toString();
    lessonId = data.value(QStringLiteral("LessonId"), -1).toInt();
    courseType = data.value(QStringLiteral("Type"), -1).toInt();
    startTime = parseServiceTime(data.value(QStringLiteral("StartTime"), QString()).toString());
    endTime = parseServiceTime(data.value(QStringLiteral("EndTime"), QString()).toString());
    studentGuid = data.value(QStringLiteral("StudentGuid"), QString()).toString();
    // An id is not cut, because a shortened one could name somebody else. The remaining fields are
    // still filled, and only the return value reports the problem.
    const bool idUsable = !KyUserInfo::idTooLong(studentGuid);
    if (!idUsable)
        studentGuid.clear();
    studentName = KyUserInfo::cutName(data.value(QStringLiteral("StudentName"), QString()).toString());
    teacherId = data.value(QStringLiteral("TeacherId"), -1).toInt();
    teacherRealName = KyUserInfo::cutName(data.value(QStringLiteral("TeacherRealName"), QString()).toString());
    roomCallbackUrl = data.value(QStringLiteral("room_callback_url"), QString()).toString();
    roomEncryption = data.value(QStringLiteral("room_encryption"), false).toBool();
    roomName = KyUserInfo::cutName(data.value(QStringLiteral("room_name"), QString()).toString());
    roomPassword = data.value(QStringLiteral("room_password"), QString()).toString();
    roomScreenType = data.value(QStringLiteral("room_screen_type"), -1).toInt();
    roomType = data.value(QStringLiteral("room_type"), 0).toInt();
    // Falls back to the current value, so an entry without this key leaves earlier hours in place,
    // unlike its neighbours, which are reset.
    contractHours = data.value(QStringLiteral("ContractHours"), contractHours).toInt();
    // Has to follow the parsing of both times above.
    durationMinutes = minutesBetween(startTime, endTime);
    token2 = data.value(QStringLiteral("token2"), QString()).toString();
    return idUsable;
}

KyUserInfo::KyUserInfo()
    : QObject(nullptr)
{
}

// QObject cannot be copied, so the new object starts without a parent or connections and takes
// over the data members only. A member added to the class must be added here too, or copies will
// silently hold its default.
KyUserInfo::KyUserInfo(const KyUserInfo &other)
    : QObject(nullptr)
    , courseInfo(other.courseInfo)
    , loginInfo(other.loginInfo)
    , onlineStatus(other.onlineStatus)
    , businessLine(other.businessLine)
    , deviceCode(other.deviceCode)
    , clientVersion(other.clientVersion)
    , recordInfo(other.recordInfo)
{
}

KyUserInfo::~KyUserInfo() = default;

KyUserInfo *KyUserInfo::instance()
{
    // Built on the first call and destroyed at exit; callers share it and must not delete it.
    static KyUserInfo info;
    return &info;
}

QString KyUserInfo::cutName(const QString &name)
{
    if (name.size() <= maxNameLength)
        return name;
    int keep = maxNameLength;
    // A character outside the basic plane takes two QChars. If index 255 holds the first half, its
    // partner at 256 would be cut off, so 255 characters are kept instead of 256.
    if (name.at(keep - 1).isHighSurrogate())
        --keep;
    return name.left(keep);
}

bool KyUserInfo::idTooLong(const QString &id)
{
    // An id of exactly 256 characters still passes; 257 is too long.
    return id.size() > maxIdLength;
}

// Pads each field with zeros: "2024/3/5 9:7:2" becomes "2024/03/05 09:07:02". A field that is not
// a number turns into zeros, which a later date parse rejects when it is the month or day.
QString KyUserInfo::formatDateTimeString(const QString &text)
{
    QString result;
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() >= 2) {
        const QStringList date = parts.at(0).split(QLatin1Char('/'));
        if (date.size() >= 3) {
            result += QStringLiteral("%1/%2/%3")
                          .arg(date.at(0).toInt(), 4, 10, QLatin1Char('0'))
                          .arg(date.at(1).toInt(), 2, 10, QLatin1Char('0'))
                          .arg(date.at(2).toInt(), 2, 10, QLatin1Char('0'));
            // With fewer than three time fields only the date is returned, which does not match
            // the full format analysisParam parses with.
            const QStringList time = parts.at(1).split(QLatin1Char(':'));
            if (time.size() >= 3) {
                result += QStringLiteral(" %1:%2:%3")
                              .arg(time.at(0).toInt(), 2, 10, QLatin1Char('0'))
                              .arg(time.at(1).toInt(), 2, 10, QLatin1Char('0'))
                              .arg(time.at(2).toInt(), 2, 10, QLatin1Char('0'));
            }
        }
    }
    // Text without a space, or without a three-part date, comes back unchanged.
    return result.isEmpty() ? text : result;
}

bool KyUserInfo::analysisParam(const QString &url)
{
    // A launch link starts from room type 1, not the class default of 0; a roomType pair in the
    // link can still replace it.
    courseInfo.roomType = 1;

    const QStringList halves = url.split(QStringLiteral("//?"));
    if (halves.size() != 2)
        return false;

    QString payload = halves.at(1);
    // Undoes the URL-friendly Base64 alphabet, in which "-", "_" and "." stand for "+", "/" and
    // "=", since fromBase64 expects the standard one here.
    payload.replace(QLatin1Char('-'), QLatin1Char('+'));
    payload.replace(QLatin1Char('_'), QLatin1Char('/'));
    payload.replace(QLatin1Char('.'), QLatin1Char('='));
    QByteArray decoded = QByteArray::fromBase64(payload.toUtf8());
    // Text ends at the first zero byte, so trailing zeros do not become part of the last value.
    const int nul = decoded.indexOf('\0');
    if (nul >= 0)
        decoded.truncate(nul);
    const QString params = QString::fromUtf8(decoded);

    const QStringList pairs = params.split(QLatin1Char('&'));
    {
        // The tokens never reach the log.
        QStringList shown;
        for (const QString &pair : pairs) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            // A bare "token" without "=" carries no value and may be shown.
            if (pair.contains(QLatin1Char('=')) && (key == QLatin1String("token") || key == QLatin1String("token2")))
                continue;
            shown << pair;
        }
        qDebug() << "start by params are" << shown.join(QLatin1Char('&'));
    }

    const QString timeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    // A link that could send the user into a wrong room, or in a role or a lesson time
    // the client does not know, is a parameter error: a room or lesson id that is not a
    // number, a room id that is not positive or is given twice, a negative lesson id,
    // an unknown role, a user id longer than any id, a time that does not read.
    QString invalid;
    bool roomSeen = false;
    bool timeGiven = false;
    // Pads the fields first, because the format asks for two digits: "2024/3/5 9:07:00" is parsed
    // as "2024/03/05 09:07:00". An unreadable time is stored as invalid and also refuses the link.
    auto readTime = [&](QDateTime &target, const QString &value) {
        target = QDateTime::fromString(formatDateTimeString(value), timeFormat);
        if (!target.isValid())
            invalid = QStringLiteral("lesson time does not read");
        timeGiven = true;
    };
    // A bad value does not stop the loop. It only sets invalid, and if several are bad the last
    // reason is the one logged.
    for (const QString &pair : pairs) {
        const QStringList kv = pair.split(QLatin1Char('='));
        if (kv.size() < 2)
            continue;
        const QString &key = kv.at(0);
        const QString &value = kv.at(1);
        if (key == QLatin1String("userId")) {
            if (idTooLong(value))
                invalid = QStringLiteral("user id of %1 characters").arg(value.size());
            else
                loginInfo.userId = value;
        } else if (key == QLatin1String("nickName")) {
            loginInfo.userName = cutName(value);
            loginInfo.userNickName = loginInfo.userName;
        } else if (key == QLatin1String("userRole")) {
            bool number = false;
            int role = value.toInt(&number);
            // Links may carry 6 for a teacher and 7 for a student; both are mapped to the client's
            // own roles before the check, so userRole does not receive 6 or 7 as such.
            if (role == 6)
                role = Global::Teacher;
            else if (role == 7)
                role = Global::Student;
            if (number && (role == Global::Teacher || role == Global::Student || role == Global::Assistant))
                loginInfo.userRole = role;
            else
                invalid = QStringLiteral("unknown user role");
        } else if (key == QLatin1String("roomId")) {
            bool number = false;
            const int roomId = value.toInt(&number);
            // Tested first, so "roomId=12&roomId=34" keeps 12 and refuses the link instead of
            // letting the last one win. roomSeen is set even after a bad first value.
            if (roomSeen)
                invalid = QStringLiteral("room id given twice");
            else if (!number || roomId <= 0)
                invalid = QStringLiteral("room id is not a positive number");
            else
                courseInfo.roomId = roomId;
            roomSeen = true;
        } else if (key == QLatin1String("token")) {
            courseInfo.token = value;
        } else if (key == QLatin1String("token2")) {
            courseInfo.token2 = value;
        } else if (key == QLatin1String("lessonid")) {
            bool number = false;
            const int lessonId = value.toInt(&number);
            // Zero is accepted here, unlike for the room id. The number flag is needed because a
            // failed toInt also gives 0.
            if (number && lessonId >= 0)
                courseInfo.lessonId = lessonId;
            else
                invalid = QStringLiteral("lesson id is not a number of zero or more");
        } else if (key == QLatin1String("roomType")) {
            // Unreadable text becomes 0 here and does not refuse the link; the same holds for the
            // contract hours below.
            courseInfo.roomType = value.toInt();
        } else if (key.compare(QLatin1String("ContractHours"), Qt::CaseInsensitive) == 0) {
            courseInfo.contractHours = value.toInt();
        } else if (key.compare(QLatin1String("StartTime"), Qt::CaseInsensitive) == 0) {
            readTime(courseInfo.startTime, value);
        } else if (key.compare(QLatin1String("EndTime"), Qt::CaseInsensitive) == 0) {
            readTime(courseInfo.endTime, value);
        }
    }

    courseInfo.durationMinutes = minutesBetween(courseInfo.startTime, courseInfo.endTime);
    // Checked after the loop because the pairs may come in either order. Equal times pass and give
    // a length of 0 minutes.
    if (timeGiven && courseInfo.startTime.isValid() && courseInfo.endTime.isValid()
        && courseInfo.endTime < courseInfo.startTime)
        invalid = QStringLiteral("lesson ends before it starts");
    if (!invalid.isEmpty()) {
        qWarning() << "launch link refused:" << invalid;
        return false;
    }
    // -1 is the default of roomId and means that no room has been set.
    return courseInfo.roomId != -1 && !loginInfo.userId.isEmpty();
}
