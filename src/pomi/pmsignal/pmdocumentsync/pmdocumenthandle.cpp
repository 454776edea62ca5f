/*
 * Keeps a shared document in step between users by turning calls into JSON broadcasts and received
 * messages into Qt signals. Opening, closing, page changes and pen actions travel as RPCs, live
 * pen actions as packages, and the message type tells the receiver how to read the text.
 * PmDocumentHandle only forwards to its private object, which registers as a listener for both
 * kinds and emits the signals on its owner.
 */
#include "pmdocumenthandle.h"
#include "pmdocumenthandle_p.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cmath>

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A JSON number that is a whole number within int, else 0.
int wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double v = value.toDouble();
    // 3.0 gives 3, while 2.5 and 3000000000 give 0. The range is tested before the cast because
    // converting a double that does not fit into int is undefined.
    if (std::floor(v) != v || v < double(INT_MIN) || v > double(INT_MAX))
        return 0;
    return int(v);
}

// "id" and "data" as texts (empty when missing, not texts, or no JSON object).
void readAction(const QString &info, QString &id, QString &data)
{
    // Text that cannot be parsed yields an empty object, so both results become empty and no
    // separate error check is needed.
    const QJsonObject object = QJsonDocument::fromJson(info.toUtf8()).object();
    id = object.value(QStringLiteral("id")).toString();
    data = object.value(QStringLiteral("data")).toString();
}

} // namespace

PmDocumentHandlePrivate::PmDocumentHandlePrivate(PmDocumentHandle *owner)
    : QObject(nullptr), q(owner)
{
    // From here on the SDK holds a raw pointer to this object, so the destructor has to remove
    // both registrations.
    pomi::PmSignalSdk *sdk = pomi::PmSignalSdk::getInstance();
    sdk->addRpcListener(this);
    sdk->addPkgListener(this);
}

PmDocumentHandlePrivate::~PmDocumentHandlePrivate()
{
    pomi::PmSignalSdk *sdk = pomi::PmSignalSdk::getInstance();
    sdk->removeRpcListener(this);
    sdk->removePkgListener(this);
}

void PmDocumentHandlePrivate::onRpcReceive(const pomi::Rpc &rpc)
{
    // Messages from the local user are skipped, so an RPC that comes back to its sender does not
    // act on the document twice.
    if (rpc.getUser().userId() == pomi::PmSignalSdk::getInstance()->getUserId())
        return;
    const std::string message = rpc.getMessage();
    // Built from pointer and length, so the text does not depend on a terminating zero.
    const QString text = QString::fromUtf8(message.data(), int(message.size()));
    switch (rpc.getType()) {
    case DocOpen:
        emit q->openDoc(text);
        break;
    case DocPageChanged:
        onReceiveDocPageChanged(text);
        break;
    case DocPenAction:
        onReciveDocAction(text);
        break;
    default:
        break;
    }
}

// Passes live pen actions on through the event loop, so pptActionLive is emitted on the thread
// this object lives in. RPCs are handled directly in the calling thread instead.
void PmDocumentHandlePrivate::onPkgReceive(const pomi::Pkg &pkg)
{
    if (pkg.getType() != DocPenActionLive)
        return;
    const std::string message = pkg.getMessage();
    // The method is looked up by name at run time, so renaming onReciveDocActionLive without this
    // text would still compile but lose the live actions.
    QMetaObject::invokeMethod(this, "onReciveDocActionLive", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromUtf8(message.data(), int(message.size()))));
}

void PmDocumentHandlePrivate::sendRpc(int code, const QByteArray &payload)
{
    pomi::PmSignalSdk::getInstance()->sendBroadcastRpc(payload.toStdString(), int64_t(code), 0, nullptr);
}

void PmDocumentHandlePrivate::sendPageChangedRpc(QVariantMap docData)
{
    sendRpc(DocPageChanged, compact(QJsonObject::fromVariantMap(docData)));
}

// An id of 7 and data of abc are sent as {"data":"abc","id":"7"}, the form that readAction takes
// apart on the other side.
void PmDocumentHandlePrivate::sendPenActionChanged(QString id, QString data)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("data"), data);
    sendRpc(DocPenAction, compact(object));
}

void PmDocumentHandlePrivate::sendPenActionLiveChanged(QString id, QString data)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("data"), data);
    // Has the same payload as a finished pen action but goes out as a package, so it arrives in
    // onPkgReceive.
    pomi::PmSignalSdk::getInstance()->sendTcpBroadcastPkg(compact(object).toStdString(),
                                                          int64_t(DocPenActionLive), nullptr);
}

void PmDocumentHandlePrivate::sendCloseDocRpc(QString docId)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), docId);
    sendRpc(DocClose, compact(object));
}

void PmDocumentHandlePrivate::sendOpenDocRpc(QVariantMap docData)
{
    sendRpc(DocOpen, compact(QJsonObject::fromVariantMap(docData)));
}

void PmDocumentHandlePrivate::onReciveDocAction(QString info)
{
    QString id;
    QString data;
    readAction(info, id, data);
    emit q->pptAction(id, data);
}

void PmDocumentHandlePrivate::onReciveDocActionLive(QString info)
{
    QString id;
    QString data;
    readAction(info, id, data);
    emit q->pptActionLive(id, data);
}

void PmDocumentHandlePrivate::onReceiveOpenDoc(QString info)
{
    emit q->openDoc(info);
}

void PmDocumentHandlePrivate::onReceiveDocPageChanged(QString info)
{
    const QJsonObject object = QJsonDocument::fromJson(info.toUtf8()).object();
    const QJsonValue ppt = object.value(QStringLiteral("ppt"));
    // A missing "ppt" counts as true, while a value that is not a boolean counts as false and the
    // message is ignored.
    const bool isPpt = ppt.isUndefined() ? true : ppt.toBool(false);
    const QString id = object.value(QStringLiteral("id")).toString();
    // Both page and step must be present. {"id":"a","page":3,"step":1} emits jumpDoc with a, 3 and
    // 1; a step of 1.5 would arrive as 0.
    if (!isPpt || !object.contains(QStringLiteral("page")) || !object.contains(QStringLiteral("step")))
        return;
    emit q->jumpDoc(id, wholeNumber(object.value(QStringLiteral("page"))),
                    wholeNumber(object.value(QStringLiteral("step"))));
}

PmDocumentHandle::PmDocumentHandle(QObject *parent)
    : QObject(parent), d(new PmDocumentHandlePrivate(this))
{
}

PmDocumentHandle::~PmDocumentHandle()
{
    // Removes the listeners while the owner's QObject part still exists, since the private object
    // emits through its pointer to the owner.
    delete d;
}

void PmDocumentHandle::sendCloseDocRpc(QString docId) { d->sendCloseDocRpc(docId); }
void PmDocumentHandle::sendPageChangedRpc(QVariantMap docData) { d->sendPageChangedRpc(docData); }
void PmDocumentHandle::sendOpenDocRpc(QVariantMap docData) { d->sendOpenDocRpc(docData); }
void PmDocumentHandle::sendPenActionChanged(QString id, QString data) { d->sendPenActionChanged(id, data); }
void PmDocumentHandle::sendPenActionLiveChanged(QString id, QString data) { d->sendPenActionLiveChanged(id, data); }
