#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Usage events of the client.
enum ENUM_REPORT_SC_TYPE {
    REPORT_SC_APP_START = 0,
    REPORT_SC_USER_LOGIN = 1,
    REPORT_SC_ENTER_ROOM = 2,
    REPORT_SC_CLASS_START = 3,
    REPORT_SC_CLASS_OVER = 4,
    REPORT_SC_SWITCH_LINE_START = 5,
    REPORT_SC_SWITCH_LINE_END = 6,
    REPORT_SC_LEAVE_ROOM = 7,
    REPORT_SC_USER_QUIT = 8,
    REPORT_SC_APP_QUIT = 9,
    REPORT_SC_APP_CRASHES = 10,
};

// Arguments of one event; each event reads the fields it needs.
struct ST_REPORT_SC
{
    bool isSuccess = false;
    int loginType = 0;
    int curLineIndex = 0;
    int switchLineIndex = 0;
    QString msg;
};

// Sends usage events to the analytics collector (setting "ReportSCUrl"): one GET per
// event whose query carries the event record, fire and forget.
class kyReportPoint : public QObject
{
    Q_OBJECT
public:
    static kyReportPoint *instance();
    ~kyReportPoint() override;

    void ReportSC(const ENUM_REPORT_SC_TYPE &type, const ST_REPORT_SC &args);
    void Report(const QJsonObject &record);
    static qint64 GetTime();

    // The query value "data" of a record: Base64 of its indented JSON, percent-encoded.
    static QByteArray encodeRecord(const QJsonObject &record);

    // Gives events still on their way (the app-quit event is sent just before the
    // event loop ends) up to timeoutMs to reach the collector; true when none is left.
    static bool finishPending(int timeoutMs);

signals:
    void allFinished();

private slots:
    void OnFinished();

private:
    kyReportPoint();
    Q_DISABLE_COPY(kyReportPoint)

    void ReportAppStart();
    void ReportUserLogin(int loginType);
    void ReportEnterRoom();
    void ReportClassStart(int curLine);
    void ReportClassOver();
    void ReportswitchLineStart(int switchLine, int curLine);
    void ReportswitchLineEnd(int switchLine, bool isSuccess, const QString &msg);
    void ReportLeaveRoom();
    void ReportUserQuit();
    void ReportAppQuit();
    void ReportAppCrashes();

    QJsonObject record(const QString &distinctId, const QString &event, const QJsonObject &properties) const;
    QJsonObject roomProperties() const;

    QUrl m_reportUrl;
    QNetworkReply *m_reply = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    qint32 m_iClassStart = 0;
    qint32 m_iCurLine = 0;
    int m_pending = 0;
    static kyReportPoint *s_instance;
};
