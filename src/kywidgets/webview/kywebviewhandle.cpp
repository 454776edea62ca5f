#include "kywebviewhandle.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

KyWebviewHandle::KyWebviewHandle(QObject *parent)
    : QObject(parent)
{
}

void KyWebviewHandle::pptChanged(QString data)
{
    qDebug() << "pptChanged info:" << data;
    if (data == QLatin1String("loadingEnd"))
        emit pptLoaded();
    if (!data.contains(QLatin1String("slide"))) {
        if (data == QLatin1String("pomiPrepared"))
            emit penInit();
        return;
    }
    const QJsonObject report = QJsonDocument::fromJson(data.toUtf8()).object();
    emit pageChanged(report.value(QLatin1String("slide")).toInt(), report.value(QLatin1String("step")).toInt(),
                     report.value(QLatin1String("lastSlideIndex")).toInt());
}

void KyWebviewHandle::pptPaint(QString data)
{
    emit penActionChanged(data);
}

void KyWebviewHandle::pptPaintLive(QString data)
{
    emit penActionLiveChanged(data);
}

void KyWebviewHandle::pomiActionLive(QString data)
{
    emit actionLive(data);
}

void KyWebviewHandle::kaiAction(QString data)
{
    const QJsonObject request = QJsonDocument::fromJson(data.toUtf8()).object();
    if (request.value(QLatin1String("closeAppraise")).toBool(false))
        emit closeAppraise();
}
