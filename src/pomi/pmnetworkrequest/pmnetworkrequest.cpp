/*
 * Fetches the verification address and turns the reply into one result signal. roomVerify starts
 * the request and returns at once; when the reply finishes, onRoomVerify reads the body, lets
 * isNewSuccess judge it and emits roomVerifyResult for success and failure alike.
 */
#include "pmnetworkrequest.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

PmNetWorkRequest::PmNetWorkRequest(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager)
{
    // Lets PmResult travel through queued signal connections, which look the type up by name.
    qRegisterMetaType<PmResult>("PmResult");
}

PmNetWorkRequest::~PmNetWorkRequest()
{
    delete m_manager;
}

void PmNetWorkRequest::roomVerify(const QUrl &url)
{
    QNetworkReply *reply = m_manager->get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, &PmNetWorkRequest::onRoomVerify);
}

bool PmNetWorkRequest::isNewSuccess(const QByteArray &data, QJsonObject &obj, QJsonArray &arr, QString &err)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // An empty body is not valid JSON, so a request that got no data ends here as a failure.
    if (parseError.error != QJsonParseError::NoError) {
        err = tr("Connect to the server failed");
        return false;
    }
    if (document.isArray()) {
        arr = document.array();
        return true;
    }
    const QJsonObject root = document.object();
    if (root.contains(QLatin1String("errorcode"))) {
        const int code = root.value(QLatin1String("errorcode")).toInt();
        if (code != 0) {
            err = root.value(QLatin1String("errormsg")).toString();
            if (err.isEmpty())
                err = tr("Connect to the server failed");
            return false;
        }
    }
    // Members of a successful answer are handed on, with or without "errorcode".
    obj = root;
    return true;
}

void PmNetWorkRequest::deleteReply(QNetworkReply *reply)
{
    if (reply)
        reply->deleteLater();
}

void PmNetWorkRequest::onRoomVerify()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray data = reply->readAll();
    qDebug() << "data:" << data;

    QJsonObject obj;
    QJsonArray arr;
    QString err;
    PmResult result;
    QVariantMap info;
    if (isNewSuccess(data, obj, arr, err)) {
        result.success = true;
        result.error = err;
        // An array answer leaves obj untouched, so the map is empty although the result is a
        // success.
        info = obj.toVariantMap();
    } else {
        result.success = false;
        result.error = err;
        qDebug() << "error:" << err;
    }
    emit roomVerifyResult(result, info);
    // Deferred because the reply is still emitting the finished signal that led here.
    reply->deleteLater();
}
