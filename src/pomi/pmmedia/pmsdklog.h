#pragma once

#include <QObject>
#include <QString>

#include "pomi_export.h"

class PmSdkLogPrivate;

// Collects the in-house SDK's diagnostics: signaling log lines go to the debug
// log, the media side's log callbacks become signals on the object's thread.
class POMI_EXPORT PmSdkLog : public QObject
{
    Q_OBJECT
public:
    explicit PmSdkLog(QObject *parent = nullptr);
    ~PmSdkLog() override;

signals:
    void sdkLog(int leve, int code, QString info);
    void sdkErrorLog(int level, QString info);
    void sdkMediaLog(int level, QString file, int line, QString function, QString msg);

private:
    friend class PmSdkLogPrivate;
    PmSdkLogPrivate *d;
};
