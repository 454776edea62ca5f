/*
 * Turns client events into JSON records and sends them to the analytics collector as GET requests.
 * ReportSC picks the method for an event; that method gathers properties, wraps them with record()
 * and hands the result to Report, which encodes, shortens and sends it. OnFinished counts the
 * requests down, and finishPending waits on that count. Class start and line switches leave a time
 * and a line index behind that later events read, so events must be reported in the order they
 * happen.
 */
#include "kyreportpoint.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QSysInfo>
#include <QTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "global.h"
#include "kyserveraddress.h"
#include "kyuserinfo.h"

namespace {
const char kThirdType[] = "pomi-agora-tal";
// No analytics request is longer than this.
const int kMaxRequestBytes = 8 * 1024;
}

kyReportPoint *kyReportPoint::s_instance = nullptr;

// The first call creates the object and ties its network manager to the calling thread, so later
// reports must come from that same thread.
kyReportPoint *kyReportPoint::instance()
{
    if (!s_instance)
        s_instance = new kyReportPoint;
    return s_instance;
}

// Runs a local event loop until allFinished or the timer ends it, because replies arrive only
// while events are handled; other slots of the program can therefore run during this call. It does
// not create the instance. True means that no request is open, not that each one succeeded, since
// OnFinished counts failed ones too.
bool kyReportPoint::finishPending(int timeoutMs)
{
    if (!s_instance || s_instance->m_pending == 0)
        return true;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QMetaObject::Connection done = connect(s_instance, &kyReportPoint::allFinished, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    loop.exec();
    disconnect(done);
    return s_instance->m_pending == 0;
}

kyReportPoint::kyReportPoint()
    : m_manager(new QNetworkAccessManager(this))
{
    // Read once, so the configured address must be loaded before the first instance() call; a
    // later change has no effect on reports.
    m_reportUrl = QUrl(KyServerAddress::instance()->ReportSCUrl, QUrl::TolerantMode);
    // The address only: a query part could carry a key of the collector.
    qDebug() << "ReportSCUrl:" << m_reportUrl.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

kyReportPoint::~kyReportPoint() = default;

qint64 kyReportPoint::GetTime()
{
    return QDateTime::currentSecsSinceEpoch();
}

void kyReportPoint::ReportSC(const ENUM_REPORT_SC_TYPE &type, const ST_REPORT_SC &args)
{
    switch (type) {
    case REPORT_SC_APP_START: ReportAppStart(); break;
    case REPORT_SC_USER_LOGIN: ReportUserLogin(args.loginType); break;
    case REPORT_SC_ENTER_ROOM: ReportEnterRoom(); break;
    case REPORT_SC_CLASS_START: ReportClassStart(args.curLineIndex); break;
    case REPORT_SC_CLASS_OVER: ReportClassOver(); break;
    case REPORT_SC_SWITCH_LINE_START: ReportswitchLineStart(args.switchLineIndex, args.curLineIndex); break;
    case REPORT_SC_SWITCH_LINE_END: ReportswitchLineEnd(args.switchLineIndex, args.isSuccess, args.msg); break;
    case REPORT_SC_LEAVE_ROOM: ReportLeaveRoom(); break;
    case REPORT_SC_USER_QUIT: ReportUserQuit(); break;
    case REPORT_SC_APP_QUIT: ReportAppQuit(); break;
    case REPORT_SC_APP_CRASHES: ReportAppCrashes(); break;
    default:
        qWarning() << "unknown report type" << int(type);
        break;
    }
}

QJsonObject kyReportPoint::record(const QString &distinctId, const QString &event,
                                  const QJsonObject &properties) const
{
    QJsonObject obj;
    obj.insert(QStringLiteral("distinct_id"), distinctId);
    obj.insert(QStringLiteral("time"), GetTime());
    obj.insert(QStringLiteral("type"), QStringLiteral("track"));
    obj.insert(QStringLiteral("event"), event);
    obj.insert(QStringLiteral("properties"), properties);
    return obj;
}

// "ppid", "room_id" and "course_id", the start of most events' properties.
QJsonObject kyReportPoint::roomProperties() const
{
    const KyUserInfo *info = KyUserInfo::instance();
    QJsonObject p;
    p.insert(QStringLiteral("ppid"), info->loginInfo.userId);
    p.insert(QStringLiteral("room_id"), info->courseInfo.roomId);
    p.insert(QStringLiteral("course_id"), info->courseInfo.lessonId);
    return p;
}

// Uses the fixed id "0" instead of a user id, so it can be sent before a login fills loginInfo.
void kyReportPoint::ReportAppStart()
{
    const QString version = KyUserInfo::instance()->clientVersion;
    QJsonObject p;
    p.insert(QStringLiteral("$app_version"), version);
    p.insert(QStringLiteral("third_type"), QLatin1String(kThirdType));
    // The system the client runs on, as the system names itself.
    p.insert(QStringLiteral("$os"), QSysInfo::productType());
    p.insert(QStringLiteral("$os_version"), QSysInfo::productVersion());
    p.insert(QStringLiteral("$receive_time"), GetTime());
    Report(record(QStringLiteral("0"), QStringLiteral("tekoclient_app_start"), p));
}

void kyReportPoint::ReportUserLogin(int loginType)
{
    const KyLoginIfo &login = KyUserInfo::instance()->loginInfo;
    QJsonObject p;
    p.insert(QStringLiteral("login_type"), loginType == 1 ? QStringLiteral("tekoclient start") : QStringLiteral("lms start"));
    p.insert(QStringLiteral("ppid"), login.userId);
    p.insert(QStringLiteral("user_name"), login.userName);
    p.insert(QStringLiteral("user_nick_name"), login.userNickName);
    // Any role other than student or teacher counts as Tourist here, while ReportEnterRoom calls
    // it Assistant.
    QString userType = QStringLiteral("Tourist");
    if (login.userRole == Global::Student)
        userType = QStringLiteral("Student");
    else if (login.userRole == Global::Teacher)
        userType = QStringLiteral("teacher");
    p.insert(QStringLiteral("userTypes"), userType);
    p.insert(QStringLiteral("$receive_time"), GetTime());
    Report(record(login.userId, QStringLiteral("tekoclient_user_login"), p));
}

void kyReportPoint::ReportEnterRoom()
{
    const KyUserInfo *info = KyUserInfo::instance();
    const KyCourseInfo &course = info->courseInfo;
    QJsonObject p;
    p.insert(QStringLiteral("ppid"), info->loginInfo.userId);
    // An invalid date counts as 0, so with neither date set the duration is 0. The seconds are cut
    // down to whole minutes: a lesson of 2730 seconds gives 45.
    const qint64 start = course.startTime.isValid() ? course.startTime.toSecsSinceEpoch() : 0;
    const qint64 end = course.endTime.isValid() ? course.endTime.toSecsSinceEpoch() : 0;
    p.insert(QStringLiteral("class_duration"), (end - start) / 60);
    QString userType = QStringLiteral("Assistant");
    if (info->loginInfo.userRole == Global::Student)
        userType = QStringLiteral("Student");
    else if (info->loginInfo.userRole == Global::Teacher)
        userType = QStringLiteral("Teacher");
    p.insert(QStringLiteral("userTypes"), userType);
    p.insert(QStringLiteral("detail_type"), course.courseType);
    p.insert(QStringLiteral("room_id"), course.roomId);
    p.insert(QStringLiteral("course_name"), course.roomName);
    p.insert(QStringLiteral("course_id"), course.lessonId);
    p.insert(QStringLiteral("course_type"), course.roomType);
    p.insert(QStringLiteral("begin_time"), course.startTime.toString(Qt::TextDate));
    p.insert(QStringLiteral("end_time"), course.endTime.toString(Qt::TextDate));
    p.insert(QStringLiteral("$app_version"), info->clientVersion);
    p.insert(QStringLiteral("third_type"), QLatin1String(kThirdType));
    p.insert(QStringLiteral("user_name"), info->loginInfo.userName);
    Report(record(info->loginInfo.userId, QStringLiteral("tekoclient_classroom_enter"), p));
}

// Other roles return before anything is stored. For a teacher it keeps the start time and the
// line, from which ReportClassOver later takes the duration and the line index.
void kyReportPoint::ReportClassStart(int curLine)
{
    const KyUserInfo *info = KyUserInfo::instance();
    if (info->loginInfo.userRole != Global::Teacher)
        return;
    QJsonObject p;
    p.insert(QStringLiteral("room_id"), info->courseInfo.roomId);
    p.insert(QStringLiteral("course_id"), info->courseInfo.lessonId);
    p.insert(QStringLiteral("$receive_time"), GetTime());
    p.insert(QStringLiteral("cur_line_index"), curLine);
    p.insert(QStringLiteral("$event_duration"), 0);
    Report(record(info->loginInfo.userId, QStringLiteral("tekoclient_class_start"), p));
    m_iClassStart = qint32(GetTime());
    m_iCurLine = curLine;
    qDebug() << "m_iClassStart:" << m_iClassStart;
}

// Needs an earlier ReportClassStart: an m_iClassStart of 0 means that no start was recorded, and
// then no event is sent. The duration is in seconds, so a start at 1000 and an end at 4600 give
// 3600.
void kyReportPoint::ReportClassOver()
{
    const KyUserInfo *info = KyUserInfo::instance();
    const qint64 now = GetTime();
    qDebug() << "m_iClassStart:" << m_iClassStart << "time:" << now;
    if (info->loginInfo.userRole != Global::Teacher || m_iClassStart == 0)
        return;
    QJsonObject p = roomProperties();
    p.insert(QStringLiteral("$receive_time"), now);
    p.insert(QStringLiteral("cur_line_index"), m_iCurLine);
    p.insert(QStringLiteral("$event_duration"), now - m_iClassStart);
    p.insert(QStringLiteral("student_name"), info->courseInfo.studentName);
    p.insert(QStringLiteral("course_teacher"), info->courseInfo.teacherRealName);
    Report(record(info->loginInfo.userId, QStringLiteral("tekoclient_class_end"), p));
}

// Stores curLine for ReportswitchLineEnd, which gets no current line from its caller. Without this
// call before it, the end event would carry the line of an older event.
void kyReportPoint::ReportswitchLineStart(int switchLine, int curLine)
{
    const KyUserInfo *info = KyUserInfo::instance();
    if (info->loginInfo.userRole != Global::Teacher)
        return;
    QJsonObject p = roomProperties();
    p.insert(QStringLiteral("$receive_time"), GetTime());
    p.insert(QStringLiteral("cur_line_index"), curLine);
    p.insert(QStringLiteral("switch_line_index"), switchLine);
    Report(record(info->loginInfo.userId, QStringLiteral("tekoclient_switch_line_start"), p));
    m_iCurLine = curLine;
}

void kyReportPoint::ReportswitchLineEnd(int switchLine, bool isSuccess, const QString &msg)
{
    const KyUserInfo *info = KyUserInfo::instance();
    if (info->loginInfo.userRole != Global::Teacher)
        return;
    QJsonObject p = roomProperties();
    p.insert(QStringLiteral("$receive_time"), GetTime());
    p.insert(QStringLiteral("cur_line_index"), m_iCurLine);
    p.insert(QStringLiteral("switch_line_index"), switchLine);
    p.insert(QStringLiteral("is_success"), isSuccess);
    p.insert(QStringLiteral("msg"), msg);
    Report(record(info->loginInfo.userId, QStringLiteral("tekoclient_switch_line_end"), p));
}

void kyReportPoint::ReportLeaveRoom()
{
    Report(record(KyUserInfo::instance()->loginInfo.userId, QStringLiteral("tekoclient_classroom_quit"), roomProperties()));
}

void kyReportPoint::ReportUserQuit()
{
    Report(record(KyUserInfo::instance()->loginInfo.userId, QStringLiteral("tekoclient_user_quit"), roomProperties()));
}

void kyReportPoint::ReportAppQuit()
{
    const QString userId = KyUserInfo::instance()->loginInfo.userId;
    // Without a login the id is "00", which keeps such exits apart from the "0" of the start
    // event.
    Report(record(userId.isEmpty() ? QStringLiteral("00") : userId, QStringLiteral("tekoclient_app_quit"), roomProperties()));
}

void kyReportPoint::ReportAppCrashes()
{
    const KyUserInfo *info = KyUserInfo::instance();
    QJsonObject p = roomProperties();
    p.insert(QStringLiteral("$receive_time"), GetTime());
    p.insert(QStringLiteral("$app_version"), info->clientVersion);
    Report(record(info->loginInfo.userId, QStringLiteral("tekoclient_app_crashes"), p));
}

// Base64 can contain +, / and =, which have a meaning of their own in a query; percent-encoding
// turns them into %2B, %2F and %3D. Three bytes of JSON become four characters, and an escaped one
// grows to three.
QByteArray kyReportPoint::encodeRecord(const QJsonObject &record)
{
    const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Indented);
    return json.toBase64().toPercentEncoding();
}

void kyReportPoint::Report(const QJsonObject &whole)
{
    // A report is one GET: texts from outside (names, messages) are shortened until
    // the request fits, and a report that cannot fit is not sent.
    QJsonObject record = whole;
    QByteArray encoded = encodeRecord(record);
    // The limit for the encoded value is 8192 - 1024 = 7168 bytes; the rest is left for the
    // address and the other parts of the request. JSON of 5376 bytes already reaches 7168 in
    // Base64, before escapes. Each pass cuts longer texts to textMax and encodes again, then
    // quarters textMax: from 256, say, the cuts would be at 256, 64 and 16. Only strings directly
    // in the properties are cut, so numbers and the id outside them keep their values.
    for (int textMax = KyUserInfo::maxNameLength; encoded.size() > kMaxRequestBytes - 1024 && textMax >= 16; textMax /= 4) {
        QJsonObject properties = record.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            if (it->isString() && it->toString().size() > textMax)
                *it = it->toString().left(textMax);
        }
        record.insert(QStringLiteral("properties"), properties);
        encoded = encodeRecord(record);
    }
    qDebug() << "====Report=====" << record;
    if (encoded.size() > kMaxRequestBytes - 1024) {
        qWarning() << "report not sent, too large:" << encoded.size() << "bytes";
        return;
    }
    // The two items replace whatever query the configured address had; the value is
    // encoded already, so the query text is set as it stands.
    QUrl url = m_reportUrl;
    url.setQuery(QStringLiteral("data=") + QString::fromLatin1(encoded) + QStringLiteral("&gzip=0"),
                 QUrl::StrictMode);
    // m_reply remembers just the latest request, while m_pending counts all that are open. The
    // finished signal comes later from the event loop, so connecting after get() misses nothing.
    m_reply = m_manager->get(QNetworkRequest(url));
    ++m_pending;
    connect(m_reply, &QNetworkReply::finished, this, &kyReportPoint::OnFinished);
}

// Finds its request through sender(), since several can be open at once. A failed request is
// logged and not repeated.
void kyReportPoint::OnFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    if (reply->error() != QNetworkReply::NoError)
        qDebug() << "error:" << reply->error() << "," << reply->errorString();
    // A newer report may have replaced m_reply by now; its pointer must not be cleared by an older
    // reply.
    if (reply == m_reply)
        m_reply = nullptr;
    // The reply is still emitting its signal here, so it is deleted once control is back in the
    // event loop.
    reply->deleteLater();
    if (--m_pending == 0)
        emit allFinished();
}
