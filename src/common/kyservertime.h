#pragma once

#include <QObject>

#include "kycommon_export.h"

class QTimer;

// The process-wide server clock: whole Unix seconds of the service, advanced by a
// one-second tick between settings, and the server-minus-local offset in ms. The API
// client sets both from every successful main-API answer that carries "ServerTime".
class KYCOMMON_EXPORT KyServerTime : public QObject
{
    Q_OBJECT
public:
    static KyServerTime *instance();

    explicit KyServerTime(QObject *parent = nullptr);
    ~KyServerTime() override;

    // Replaces the seconds and restarts the one-second cadence.
    void setServerTime(uint seconds);
    uint getServerTime();

    void setServerOffsetTime(qint64 ms);
    qint64 getServerOffsetTime();

private slots:
    void onServerTimeout();

private:
    qint64 serverOffsetMs = 0;
    QTimer *tickTimer = nullptr;
    uint serverTime = 0;
};
