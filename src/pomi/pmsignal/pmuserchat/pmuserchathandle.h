#pragma once

#include <QObject>

#include "kychatinfo.h"
#include "pomi_export.h"

class PmUserChatHandlePrivate;

// The room's text chat over the in-house SDK: own messages go out as they are;
// every other participant's message arrives as reciverMessage on the handle's thread.
class POMI_EXPORT PmUserChatHandle : public QObject
{
    Q_OBJECT
public:
    explicit PmUserChatHandle(QObject *parent = nullptr);
    ~PmUserChatHandle() override;

    void sendMessage(const QString &message);

signals:
    void reciverMessage(KyChatInfo info);

private:
    friend class PmUserChatHandlePrivate;
    PmUserChatHandlePrivate *d;
};
