#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "pomi_export.h"

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Outcome of a room verification.
struct POMI_EXPORT PmResult
{
    bool success = false;
    QString error;
};
Q_DECLARE_METATYPE(PmResult)

// Turns the service's answer to a room verification into a PmResult and the map of
// the answer's fields.
class POMI_EXPORT PmNetWorkRequest : public QObject
{
    Q_OBJECT
public:
    explicit PmNetWorkRequest(QObject *parent = nullptr);
    ~PmNetWorkRequest() override;

    // Asks the verification address (GET) and reports through roomVerifyResult.
    void roomVerify(const QUrl &url);

    // The answer check: not JSON fails; an array succeeds (arr); an object with a
    // non-zero "errorcode" fails with its "errormsg"; any other object succeeds and
    // is handed back in obj.
    bool isNewSuccess(const QByteArray &data, QJsonObject &obj, QJsonArray &arr, QString &err);
    void deleteReply(QNetworkReply *reply);

signals:
    void roomVerifyResult(const PmResult &result, const QVariantMap &info);

private slots:
    void onRoomVerify();

private:
    QNetworkAccessManager *m_manager = nullptr;
};
