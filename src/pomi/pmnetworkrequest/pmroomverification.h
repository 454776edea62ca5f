#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "pmnetworkrequest.h"
#include "pomi_export.h"

class QTimer;
class QUrl;

// Waits for a room verification with a one-second tick: asks for a loading window
// at the third tick, gives up at the eighth, and on success stores the answer's
// "room_name" as the lesson's room name. The tick count never resets: use a new
// object for each verification.
class POMI_EXPORT PmRoomVerification : public QObject
{
    Q_OBJECT
public:
    explicit PmRoomVerification(QObject *parent = nullptr);
    ~PmRoomVerification() override;

    // Sends the verification request to the address and starts the tick.
    void verify(const QUrl &url);

signals:
    void sigResult(bool bResult, QString errorInfo);
    void sigShowLoadingWindow();

private slots:
    void onDealRoomVerifyResult(const PmResult &result, const QVariantMap &info);
    void onTimeout();

private:
    int m_tickCount = 0;
    QTimer *m_tickTimer = nullptr;
    PmNetWorkRequest *m_request = nullptr;
};
