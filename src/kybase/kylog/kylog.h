#pragma once

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QVariant>

#include "kylog_export.h"

class KyLogEcho;
class KyMappedLog;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QSettings;
class QThread;
class QTimer;

// Origin of a problem or equipment report.
enum TEKOLOG_FeedbackNode {
    FeedbackFirstRunCheck = 1,
    FeedbackPreClassCheck = 2,
    FeedbackOtherCheck = 3,
    FeedbackBasicInfo = 4,
};

// The process-wide Qt message handler: one record of the run's main log per message.
KYLOG_EXPORT void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &text);

// The client's logging object: the four log files of a run, the upload registry,
// the HTTP and telemetry log, problem and diagnostic reports.
class KYLOG_EXPORT KyLog : public QObject
{
    Q_OBJECT

public:
    static KyLog *instance();
    static void releaseInstance();

    // Start-up of logging; called once, on the GUI thread.
    void initializeLog(const QString &version);
    void install_log(const QString &dir);

    void reportLog(const QString &head, const QString &place, const QString &text, QtMsgType type);
    void write_log(const QString &record);

    QString getPath() const;
    QString getFilePath() const;
    QString getSdkFilePath() const;
    QString getSdkErrorPath() const;
    QString getHttpPath() const;

    void SetAgoraLogFilePath(const QString &path);
    QString GetAgoraLogFilePath() const;
    void SetUcloudLogFilePath(const QString &path);
    QString GetUcloudLogFilePath() const;

    void setShowLog(bool show);
    void setServerOffsetTime(qint64 ms);
    qint64 serverOffset() const { return serverOffsetTime; }
    void closeFile();

    // Retention.
    void removeLogs(const QString &dir);
    void removeSdkLogs(const QString &dir);

    // Upload registry and identity.
    void setUserInfo(const QString &userId, const QString &loginName, int role, const QString &nickname);
    void setRoomInfo(const QString &lessonId, const QString &roomName, const QString &startTime,
                     const QString &teacherName, const QString &studentName, const QString &studentId);
    void writeAllInfo(const QString &key, const QVariant &value);
    void setNameSpace(const QString &name);
    void setVersion(const QString &version);
    void writeIniInfo(const QString &group, const QString &key, const QVariant &value);
    void setUploadLogPath(const QString &path);
    void startUpload();
    // Waits until start-up has recorded the run in the registry (initializeLog does
    // that on a thread of its own; the registry operations above wait for it too).
    void waitForRegistry();

    // Telemetry inputs and the in-house SDK line helpers.
    void updateNetwork(int type, int quality);
    void setSignalServerInfo(const QString &info);
    void setMediaServerInfo(const QString &info);
    int getStrInt(QString &text, const QString &marker, const QString &format);
    void reportHttpLog(uchar Level, uchar CType, uchar Trigger, const QString &AppKey,
                       const QString &RoomId, const QString &CDesc, const QString &Device,
                       const QString &SVer, const QString &CVer, const QString &OS,
                       const QString &UserSid, const QString &LogTitle, const QString &LogData,
                       const QString &Server, const QString &CIP, int VUpload, int VDownload,
                       int ReconnCnt, int Timestamp, int ElapsedTime);

    // Reports. Each returns false (and sends nothing) when its report server
    // address is not configured; the answer only reaches the HTTP log.
    bool tekoCreatWorkList(TEKOLOG_FeedbackNode node, const QString &remark, const QString &qq,
                           const QString &phone);
    bool tekoLog(TEKOLOG_FeedbackNode node, const QVariantList &items);
    bool tekoReportBasicInfo(const QString &text1, const QString &text2, const QString &text3,
                             const QString &text4, const QString &text5, const QString &text6,
                             int number);
    bool logError(const QString &roomId, const QString &userId, int role, const QString &message,
                  long type);
    bool pomiErrorLog(long code, const QString &message);
    QNetworkRequest generateNewRequest(const QString &path);
    QString num2str(int value, int width) const;

    void setLogServers(const QVariantList &servers);
    bool isSetServers() const;
    void startReport();
    void stopReport();
    void deleteReply(QNetworkReply *reply);

    // Report server base addresses (read from the settings by initializeLog).
    void setReportUrls(const QString &errorReportUrl, const QString &monitorUrl);
    QString errorReportBaseUrl() const { return errorReportUrl; }
    QString monitorBaseUrl() const { return monitorUrl; }

    QString logUuid() const { return logId; }

public slots:
    void sdkLog(const QString &info);
    void sdkErrorLog(const QString &info);
    void httpLog(const QString &request_args, const QString &request_type, const QString &request_url,
                 const QString &reply_args, qlonglong request_begintime, qlonglong request_endtime,
                 int http_code, const QString &error_info = QString());
    void updateMediaList(QVariantList mediaList);
    bool updateReconnect(QVariantMap info);
    void onBandWidthChanged(long send_bandwidth, long recv_bandwidth);
    void onRtcpStatus(uint streamId, uint cumulative_lost, uint fraction_lost, uint jitter, bool upload);

private slots:
    void onReportFinished();
    void onLog();
    void onNormalLog();
    void onGetSysInfo();
    void onTekoLog();
    void onTekoCreatWorkList();

private:
    KyLog();
    ~KyLog() override;
    Q_DISABLE_COPY(KyLog)

    friend void outputMessage(QtMsgType, const QMessageLogContext &, const QString &);
    static KyLog *holder();

    qint64 serverNowMs() const;
    void writeHttpLine(const QVariantMap &line);
    QVariantMap identityKeys() const;
    QNetworkReply *postReport(const QNetworkRequest &request, const QByteArray &body,
                              const QByteArray &compact, const char *handler);
    void handleReplyFormA(QNetworkReply *reply);
    void handleReplyFormB(QNetworkReply *reply);
    void writeFileGroup(const QString &path);
    // Writes one complete main-log record given in UTF-8, followed by the "\n" of
    // the empty line after it; urgent: the process ends next (a fatal message), the
    // echo is written at once.
    void writeRecord(const QByteArray &record, bool urgent = false);
    // Writes the registry to disk, unless a batch of changes is being made.
    void syncRegistry();
    // Drops the registry's entries of log files that no longer exist.
    void pruneRegistry(const QString &dir);
    // Records the run's files in the registry (after dropping the gone ones).
    void recordRunFiles(const QString &dir, const QString &infoPath);
    // Waits for the start-up's registry thread (not on that thread itself).
    void joinRegistry();

    QString logFilePath;
    QString sdkLogFilePath;
    QString httpLogFilePath;
    QString sdkErrorLogFilePath;
    KyMappedLog *logFile = nullptr;
    QFile *sdkLogFile = nullptr;
    QFile *sdkErrorLogFile = nullptr;
    QFile *httpLogFile = nullptr;
    KyLogEcho *echo = nullptr;
    int registryBatch = 0; // > 0: registry writes are synced once at the end
    QString logPath;
    bool serversSet = false;
    QString appKey;
    QString classId;
    QString roomName;
    QString userId;
    QString studentId;
    int role = -1;
    QString loginName;
    QString nickname;
    QString ownName;
    QString peerTrueName;
    QString peerName;
    QString signalServerInfo;
    QString mediaServerInfo;
    QString clientVersion;
    int networkType = 0;
    int networkQuality = 0;
    QString osName;
    QElapsedTimer elapsedTimer;
    QNetworkAccessManager *networkManager = nullptr;
    bool showLog = false;
    bool reportEnabled = false;
    QString platform;
    QString nameSpace;
    QVariantList mediaList;
    QSettings *uploadSettings = nullptr;
    QThread *registryWorker = nullptr; // records the registry at start-up
    qint64 serverOffsetTime = 0;
    QVariantMap packetLossMap;
    long sendBandwidth = 0;
    long recvBandwidth = 0;
    QTimer *normalLogTimer = nullptr;
    QString logId;
    QString startTime;
    QString basicInfoArg;
    int basicInfoNumber = 0;
    QString errorReportUrl;
    QString monitorUrl;
    QString agoraLogFilePath;
    QString ucloudLogFilePath;
};
