/*
 * Receives chat through the SDK's listener interface and passes a copy to a private slot, which
 * alone emits on the public handle.
 */
#pragma once

#include <QMetaType>
#include <QObject>

#include "pmsignalsdk.h"

Q_DECLARE_METATYPE(pomi::Chat)

class PmUserChatHandle;

class PmUserChatHandlePrivate : public QObject, public pomi::ChatListener
{
    Q_OBJECT
public:
    explicit PmUserChatHandlePrivate(PmUserChatHandle *owner);
    ~PmUserChatHandlePrivate() override;

    void onChatReceive(const pomi::Chat &chat) override;

    PmUserChatHandle *q;

private slots:
    void onSlotChatReceive(pomi::Chat chat);
};
