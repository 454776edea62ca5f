#include "kylog.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QUuid>

KyLog *KyLog::instance()
{
    static KyLog log;
    if (!log.networkManager)
        log.networkManager = new QNetworkAccessManager;
    return &log;
}

void KyLog::releaseInstance()
{
    KyLog *log = instance();
    delete log->networkManager;
    log->networkManager = nullptr;
}

KyLog::KyLog()
{
    elapsedTimer.start();
    normalLogTimer = new QTimer(this);
    normalLogTimer->setInterval(5000);
    connect(normalLogTimer, &QTimer::timeout, this, &KyLog::onNormalLog);
    logId = QUuid::createUuid().toString().remove(QLatin1Char('{')).remove(QLatin1Char('}'));
}

KyLog::~KyLog() { closeFile(); }

void outputMessage(QtMsgType, const QMessageLogContext &, const QString &) {}
void KyLog::initializeLog(const QString &) {}
void KyLog::install_log(const QString &) {}
void KyLog::reportLog(const QString &, const QString &, const QString &, QtMsgType) {}
void KyLog::write_log(const QString &) {}
QString KyLog::getPath() const { return logPath; }
QString KyLog::getFilePath() const { return logFilePath; }
QString KyLog::getSdkFilePath() const { return sdkLogFilePath; }
QString KyLog::getSdkErrorPath() const { return sdkErrorLogFilePath; }
QString KyLog::getHttpPath() const { return httpLogFilePath; }
void KyLog::SetAgoraLogFilePath(const QString &path) { agoraLogFilePath = path; }
QString KyLog::GetAgoraLogFilePath() const { return agoraLogFilePath; }
void KyLog::SetUcloudLogFilePath(const QString &path) { ucloudLogFilePath = path; }
QString KyLog::GetUcloudLogFilePath() const { return ucloudLogFilePath; }
void KyLog::setShowLog(bool show) { showLog = show; }
void KyLog::setServerOffsetTime(qint64 ms) { serverOffsetTime = ms; }
void KyLog::closeFile() {}
void KyLog::removeLogs(const QString &) {}
void KyLog::removeSdkLogs(const QString &) {}
void KyLog::setUserInfo(const QString &, const QString &, int, const QString &) {}
void KyLog::setRoomInfo(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &) {}
void KyLog::writeAllInfo(const QString &, const QVariant &) {}
void KyLog::setNameSpace(const QString &) {}
void KyLog::setVersion(const QString &) {}
void KyLog::writeIniInfo(const QString &, const QString &, const QVariant &) {}
void KyLog::setUploadLogPath(const QString &) {}
void KyLog::startUpload() {}
void KyLog::updateNetwork(int, int) {}
void KyLog::setSignalServerInfo(const QString &) {}
void KyLog::setMediaServerInfo(const QString &) {}
int KyLog::getStrInt(QString &, const QString &, const QString &) { return 0; }
void KyLog::reportHttpLog(uchar, uchar, uchar, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, int, int, int, int, int) {}
bool KyLog::tekoCreatWorkList(TEKOLOG_FeedbackNode, const QString &, const QString &, const QString &) { return false; }
bool KyLog::tekoLog(TEKOLOG_FeedbackNode, const QVariantList &) { return false; }
bool KyLog::tekoReportBasicInfo(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, int) { return false; }
bool KyLog::logError(const QString &, const QString &, int, const QString &, long) { return false; }
bool KyLog::pomiErrorLog(long, const QString &) { return false; }
QNetworkRequest KyLog::generateNewRequest(const QString &) { return QNetworkRequest(); }
QString KyLog::num2str(int value, int width) const { return QString::number(value).rightJustified(width, QLatin1Char('0')); }
void KyLog::setLogServers(const QVariantList &) {}
bool KyLog::isSetServers() const { return serversSet; }
void KyLog::startReport() { reportEnabled = true; }
void KyLog::stopReport() { reportEnabled = false; }
void KyLog::deleteReply(QNetworkReply *reply) { reply->deleteLater(); }
void KyLog::setReportUrls(const QString &e, const QString &m) { errorReportUrl = e; monitorUrl = m; }
void KyLog::sdkLog(const QString &) {}
void KyLog::sdkErrorLog(const QString &) {}
void KyLog::httpLog(const QString &, const QString &, const QString &, const QString &, qlonglong, qlonglong, int, const QString &) {}
void KyLog::updateMediaList(QVariantList list) { mediaList = list; }
bool KyLog::updateReconnect(QVariantMap) { return false; }
void KyLog::onBandWidthChanged(long, long) {}
void KyLog::onRtcpStatus(uint, uint, uint, uint, bool) {}
void KyLog::onReportFinished() {}
void KyLog::onLog() {}
void KyLog::onNormalLog() {}
void KyLog::onGetSysInfo() {}
void KyLog::onTekoLog() {}
void KyLog::onTekoCreatWorkList() {}
qint64 KyLog::serverNowMs() const { return 0; }
void KyLog::writeHttpLine(const QVariantMap &) {}
QVariantMap KyLog::identityKeys() const { return {}; }
QNetworkReply *KyLog::postReport(const QNetworkRequest &, const QByteArray &, const QByteArray &, const char *) { return nullptr; }
void KyLog::handleReplyFormA(QNetworkReply *) {}
void KyLog::handleReplyFormB(QNetworkReply *) {}
void KyLog::writeFileGroup(const QString &) {}
