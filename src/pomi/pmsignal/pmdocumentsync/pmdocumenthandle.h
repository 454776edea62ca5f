#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "pomi_export.h"

class PmDocumentHandlePrivate;

// Keeps the shared documents of an in-house room in step: opened (2001), closed
// (2002), page changed (2003) and pen actions (2004) travel as room broadcasts,
// live pen actions (2005) as TCP packages.
class POMI_EXPORT PmDocumentHandle : public QObject
{
    Q_OBJECT
public:
    explicit PmDocumentHandle(QObject *parent = nullptr);
    ~PmDocumentHandle() override;

    void sendCloseDocRpc(QString docId);

signals:
    void pptAction(QString id, QString action);
    void pptActionLive(QString id, QString action);
    void openDoc(QString docInfo);
    void jumpDoc(QString id, int page, int step);

public slots:
    void sendPageChangedRpc(QVariantMap docData);
    void sendOpenDocRpc(QVariantMap docData);
    void sendPenActionChanged(QString id, QString data);
    void sendPenActionLiveChanged(QString id, QString data);

private:
    friend class PmDocumentHandlePrivate;
    PmDocumentHandlePrivate *d;
};
