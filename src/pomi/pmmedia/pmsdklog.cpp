/*
 * Carries the SDK's log callbacks over to the Qt side. Each callback copies its text into a
 * QString and queues a slot call by name, so the slots run from the event loop and not inside the
 * callback; they then write to the debug log or emit the owner's signals. The private object stays
 * registered with both SDK singletons while it lives.
 */
#include "pmsdklog.h"
#include "pmsdklog_p.h"

#include <QDateTime>
#include <QDebug>

namespace {

// Passes the length along, so the text needs no terminating zero and the result owns its
// characters.
QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace

PmSdkLogPrivate::PmSdkLogPrivate(PmSdkLog *owner)
    : QObject(nullptr), q(owner)
{
    pomi::PmSignalSdk::getInstance()->addLogListener(this);
    pomi::PmMediaSdk::getInstance()->addMediaListener(this);
}

PmSdkLogPrivate::~PmSdkLogPrivate()
{
    // Unregistered before the QObject part is destroyed, so that the SDK keeps no pointer to a
    // dead listener; Qt drops calls still queued for this object.
    pomi::PmSignalSdk::getInstance()->removeLogListener(this);
    pomi::PmMediaSdk::getInstance()->removeMediaListener(this);
}

void PmSdkLogPrivate::onLogRecv(const pomi::Log &log)
{
    QMetaObject::invokeMethod(this, "logRecv", Qt::QueuedConnection, Q_ARG(QString, fromUtf8(log.getLog())));
}

void PmSdkLogPrivate::mediaAlarmLog(int level, int errorCode, const std::string &log)
{
    QMetaObject::invokeMethod(this, "onMediaAlarmLog", Qt::QueuedConnection, Q_ARG(int, level),
                              Q_ARG(int, errorCode), Q_ARG(QString, fromUtf8(log)));
}

void PmSdkLogPrivate::mediaLog(int level, const std::string &file, int line, const std::string &function,
                               const std::string &message)
{
    QMetaObject::invokeMethod(this, "onMediaLog", Qt::QueuedConnection, Q_ARG(int, level),
                              Q_ARG(QString, fromUtf8(file)), Q_ARG(int, line),
                              Q_ARG(QString, fromUtf8(function)), Q_ARG(QString, fromUtf8(message)));
}

void PmSdkLogPrivate::mediaSdkLog(int level, const std::string &message)
{
    QMetaObject::invokeMethod(this, "onMediaSdkLog", Qt::QueuedConnection, Q_ARG(int, level),
                              Q_ARG(QString, fromUtf8(message)));
}

void PmSdkLogPrivate::logRecv(QString msg)
{
    qDebug().noquote() << msg;
}

void PmSdkLogPrivate::onMediaAlarmLog(int leve, int error_code, QString log)
{
    emit q->sdkLog(leve, error_code, log);
}

void PmSdkLogPrivate::onMediaSdkLog(int level, QString msg)
{
    // The time is taken when the queued slot runs, which may be slightly after the SDK reported
    // the message.
    emit q->sdkErrorLog(level, QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"))
                                   + QLatin1Char(' ') + msg);
}

void PmSdkLogPrivate::onMediaLog(int level, QString file, int line, QString function, QString msg)
{
    emit q->sdkMediaLog(level, file, line, function, msg);
}

PmSdkLog::PmSdkLog(QObject *parent)
    : QObject(parent), d(new PmSdkLogPrivate(this))
{
}

PmSdkLog::~PmSdkLog()
{
    delete d;
}
