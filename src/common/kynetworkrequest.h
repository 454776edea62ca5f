#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QVariantMap>

#include "kycommon_export.h"
#include "tekoresult.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The calls of the class life-cycle API; callers pass them as numbers.
enum ENUM_PROCOMRQ_TYPE {
    PROCOMRQ_PRE_START_LIVE = 1,
    PROCOMRQ_START_RECORD = 2,
    PROCOMRQ_UPDATE_LIVE_INFO = 3,
    PROCOMRQ_FIN_START_LIVE = 4,
    PROCOMRQ_PRE_STOP_LIVE = 5,
    PROCOMRQ_STOP_RECORD = 6,
    PROCOMRQ_FIN_STOP_LIVE = 7,
    PROCOMRQ_PRE_PAUSE_LIVE = 8,
    PROCOMRQ_FIN_PAUSE_LIVE = 9,
    PROCOMRQ_PRE_RECOVER_LIVE = 10,
    PROCOMRQ_FIN_RECOVER_LIVE = 11,
};

// The process-wide client of the service's HTTP interfaces: the main API with its
// OAuth2 token, the user centre, the teaching centre, the class API, cloud recording
// and the application configuration. Everything runs on the GUI thread; results come
// back as signals (connect them directly: TekoResult is no registered meta type).
//
// Deployment settings read from setting.ini: "OAuth"/"clientId" and
// "OAuth"/"clientSecret" (token request), "Service"/"ipLookupUrl" (scheme and host of
// the IP-lookup service; empty: no lookup).
class KYCOMMON_EXPORT KyNetworkRequest : public QObject
{
    Q_OBJECT
public:
    static KyNetworkRequest *instance();
    ~KyNetworkRequest() override;

    // Longest answer taken from the service: a longer one is refused as a failed
    // request, and its reading stops once it is past the limit.
    static constexpr qint64 maxAnswerBytes = 16 * 1024 * 1024;
    // Every request ends: one without its whole answer after requestTimeoutMs() fails
    // like a broken connection, and its caller gets the failure of that call. The
    // class life-cycle and cloud recording calls are the exception: the service may
    // take their step however late it answers, so at that time their want of an
    // answer is only logged, and the answer, whenever it comes, is handled.
    static constexpr int defaultRequestTimeoutMs = 20000;
    void setRequestTimeoutMs(int timeoutMs);
    int requestTimeoutMs() const;

    QNetworkRequest generateRequest(const QString &path);
    QNetworkRequest generateTokenRequest(const QString &path);
    // Envelope check of a main-API answer {"Code", "Message", "Data", "ServerTime"}.
    bool isSuccess(const QByteArray &answer, QJsonValue &data, QString &message);

    void getIpInfo();
    QVariantMap getIpMap() const;
    void deleteReply(QNetworkReply *reply);

    void loginKaoyan(const QString &name, const QString &pwd, int type);

    void getErpParameter();
    void getLastLessonAndLessonAppraiseInfo(int roomId);
    void setEnterRoomLog(int roomId, int role, const QString &clientVersion);
    void getAppConfig();

    void InitClassInfo();
    void ProComRq(ENUM_PROCOMRQ_TYPE type);
    void ProRq_1(const ENUM_PROCOMRQ_TYPE &type);
    void ProRq_2();
    void ProRq_3();

    void agoraServerRecord(bool start);
    void talServerRecord(bool start);

signals:
    void loginFinished(const TekoResult &result, const QVariantMap &info, int loginType);
    void roomlistReady(const TekoResult &result, const QVariantMap &info);
    void updateInfo(bool result, const QString &message, const QVariantMap &info);
    void getTokenFailed();
    void beforeClassAppraiseReady(bool showAppraise, const QVariantMap &lastInfo);
    void sigServerRecordRequestReturn();
    void SigInitClassReturn(bool bRet);
    void signalStartRecord(const QString &fileName, const QString &venderName);
    void signalStopRecord();
    void signalProRs(int iType, int iRet);
    void signalStartClassTimeout(int iType);

public slots:
    void checkUpdate(const QString &version);
    void getToken();
    void login(const QString &name, const QString &pwd, int type, int iloginType = 1);
    void getRoomList(int pageIndex, int pageSize);
    void getRoomList();
    void LoginTimeOut();
    void StartClassTimeOut();

private slots:
    void onGetToken();
    void onSslErrors(const QList<QSslError> &errors);
    void onLogin();
    void onLogin_2();
    void onGetRoomList();
    void onGetRoomList_2();
    void onGetRoomList_teacher(const QByteArray &arry);
    void onGetRoomList_student(const QByteArray &arry);
    void onReport();
    void onUpdate();
    void onGetIpInfo();
    void onGetLastLessonAndLessonAppraiseInfo();
    void onGetErpParameter();
    void onSetEnterRoomLog();
    void onGetLastLessonAndLessonAppraiseInfoReady(const TekoResult &result, const QVariantMap &info);
    void onGetErpParameterReady(const TekoResult &result, const QVariantMap &info);
    void onAgoraServerRecord();
    void onTalServerRecord();
    void onGetAppConfigFinished();
    void OnInitClassInfo();
    void OnProRq_1();

private:
    KyNetworkRequest();
    Q_DISABLE_COPY(KyNetworkRequest)

    // A slot of this client that takes a finished reply from sender().
    using ReplyHandler = void (KyNetworkRequest::*)();
    // Posts body (or gets, without one) and hands the reply's end to handler. The
    // network error of a failed request is logged before its answer; a request that
    // provably never reached the service is sent once more on a new connection (with
    // the reply's properties), and that reply goes to handler instead.
    QNetworkReply *send(const QNetworkRequest &request, const QByteArray *body, ReplyHandler handler);
    QNetworkReply *send(QNetworkAccessManager *manager, const QNetworkRequest &request, bool post,
                        const QByteArray &body, ReplyHandler handler);
    // Where requests are sent once more: connections of their own.
    QNetworkAccessManager *resendAccess();
    // Posts or gets a main-API call and attaches the reply properties of the HTTP log.
    QNetworkReply *sendMainApi(const QString &path, const QJsonObject *body, const QString &logText,
                               ReplyHandler handler);
    // Posts compact JSON to a full address with Content-Type "application/json;charset=UTF-8".
    QNetworkReply *postJson(const QString &address, const QByteArray &body, ReplyHandler handler);
    // TLS errors logged, the answer's length and the request's time watched.
    void watchReply(QNetworkReply *reply);
    // The reply's answer is waited for past the request time-out; what names it in the log.
    void waitForAnswer(QNetworkReply *reply, const QString &what);
    // The HTTP log's reason: the client's, the service's or the network's.
    static QString httpLogReason(QNetworkReply *reply);
    // Marks a life-cycle call as the latest of its type.
    void markLatestCall(QNetworkReply *reply, int type);
    void writeHttpLog(QNetworkReply *reply, const QByteArray &answer);
    // Logs a main-API answer and hands its "Data" object (or the failure) to ready.
    void deliverMapAnswer(QNetworkReply *reply,
                          void (KyNetworkRequest::*ready)(const TekoResult &, const QVariantMap &));
    qint64 serverNowMs() const;

    QNetworkAccessManager *accessManager = nullptr;
    // Created when a request is first sent once more.
    QNetworkAccessManager *resendManager = nullptr;
    QByteArray token;
    QTimer *tokenTimer = nullptr;
    uint serverTime = 0;
    QVariantMap ipInfo;
    qint64 serverOffsetMs = 0;
    bool reloginPending = false;
    // True while the login refused with 401 is sent again after the token renewal.
    bool sendingRenewedLogin = false;
    bool forceAppraise = false;
    bool loginAnswered = false;
    bool startClassAnswered = true;
    int lastProType = 0;
    // Counts the watched calls; only the latest one's watchdog may report a timeout.
    int startClassWatch = 0;
    // The latest life-cycle call of each type: only its answer counts.
    QHash<int, quint64> latestLifeCycleCall;
    quint64 lifeCycleCalls = 0;
    int requestTimeout = defaultRequestTimeoutMs;
};
