/*
 * Receives log callbacks from two SDK interfaces and pairs each with a private slot, reached
 * through a queued call.
 */
#pragma once

#include <QObject>
#include <QString>

#include "pmmediasdk.h"
#include "pmsignalsdk.h"

class PmSdkLog;

class PmSdkLogPrivate : public QObject, public pomi::LogListener, public pomi::PmMediaListener
{
    Q_OBJECT
public:
    explicit PmSdkLogPrivate(PmSdkLog *owner);
    ~PmSdkLogPrivate() override;

    void onLogRecv(const pomi::Log &log) override;
    void mediaAlarmLog(int level, int errorCode, const std::string &log) override;
    void mediaLog(int level, const std::string &file, int line, const std::string &function,
                  const std::string &message) override;
    void mediaSdkLog(int level, const std::string &message) override;

    /* Not owned; it is the object that deletes this one in its destructor. */
    PmSdkLog *q;

private slots:
    /* Invoked by name, so a renamed slot or changed parameter shows up only at run time. */
    void logRecv(QString msg);
    void onMediaAlarmLog(int leve, int error_code, QString log);
    void onMediaSdkLog(int level, QString msg);
    void onMediaLog(int level, QString file, int line, QString function, QString msg);
};
