/*
 * Declares the worker behind PmDocumentHandle. It listens for both rpcs and packages from the SDK,
 * mirrors the handle's send methods and keeps one receiving slot for each kind of document event
 * it handles.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "pmsignalsdk.h"

class PmDocumentHandle;

class PmDocumentHandlePrivate : public QObject, public pomi::RpcListener, public pomi::PkgListener
{
    Q_OBJECT
public:
    /* These numbers travel between the participants of a room, so they are fixed by hand;
       renumbering one cuts off clients that still use the old value. */
    enum Code {
        DocOpen = 2001,
        DocClose = 2002,
        DocPageChanged = 2003,
        DocPenAction = 2004,
        DocPenActionLive = 2005,
    };

    explicit PmDocumentHandlePrivate(PmDocumentHandle *owner);
    ~PmDocumentHandlePrivate() override;

    void onRpcReceive(const pomi::Rpc &rpc) override;
    void onPkgReceive(const pomi::Pkg &pkg) override;

    PmDocumentHandle *q;

public slots:
    void sendPageChangedRpc(QVariantMap docData);
    void sendPenActionChanged(QString id, QString data);
    void sendPenActionLiveChanged(QString id, QString data);
    void sendCloseDocRpc(QString docId);
    void sendOpenDocRpc(QVariantMap docData);

private slots:
    void onReciveDocAction(QString info);
    void onReciveDocActionLive(QString info);
    void onReceiveOpenDoc(QString info);
    void onReceiveDocPageChanged(QString info);

private:
    void sendRpc(int code, const QByteArray &payload);
};
