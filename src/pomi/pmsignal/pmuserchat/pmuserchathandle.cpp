/*
 * Carries room chat between the SDK and the application. Incoming messages are queued from the
 * SDK's callback to the handle's thread, filtered by session and converted to KyChatInfo there;
 * outgoing text goes straight to the SDK.
 */
#include "pmuserchathandle.h"
#include "pmuserchathandle_p.h"

PmUserChatHandlePrivate::PmUserChatHandlePrivate(PmUserChatHandle *owner)
    : QObject(nullptr), q(owner)
{
    // Registered before the listener is added, since a queued call with an unknown argument type
    // fails at run time.
    qRegisterMetaType<pomi::Chat>("pomi::Chat");
    qRegisterMetaType<KyChatInfo>("KyChatInfo");
    pomi::PmSignalSdk::getInstance()->addChatListener(this);
}

PmUserChatHandlePrivate::~PmUserChatHandlePrivate()
{
    pomi::PmSignalSdk::getInstance()->removeChatListener(this);
}

void PmUserChatHandlePrivate::onChatReceive(const pomi::Chat &chat)
{
    QMetaObject::invokeMethod(this, "onSlotChatReceive", Qt::QueuedConnection, Q_ARG(pomi::Chat, chat));
}

void PmUserChatHandlePrivate::onSlotChatReceive(pomi::Chat chat)
{
    // Own messages are dropped here, so whoever calls sendMessage has to show the sent text
    // itself.
    if (chat.getSend_session_id() == pomi::PmSignalSdk::getInstance()->getSelfSessionId())
        return;
    const std::string id = chat.getSend_session_id();
    const std::string nickName = chat.getUser().userNickName();
    const std::string message = chat.getMessage();
    KyChatInfo info;
    // The id is the sender's session id, not the user id.
    info.setId(QString::fromUtf8(id.data(), int(id.size())));
    info.setNickName(QString::fromUtf8(nickName.data(), int(nickName.size())));
    // Scaled down by one billion: 5000000000 becomes 5.
    info.setTimestamp(chat.getAdd_time() / 1000000000);
    info.setMessage(QString::fromUtf8(message.data(), int(message.size())));
    info.setType(KyChatInfo::ChatMessage);
    emit q->reciverMessage(info);
}

PmUserChatHandle::PmUserChatHandle(QObject *parent)
    : QObject(parent), d(new PmUserChatHandlePrivate(this))
{
}

PmUserChatHandle::~PmUserChatHandle()
{
    delete d;
}

void PmUserChatHandle::sendMessage(const QString &message)
{
    pomi::PmSignalSdk::getInstance()->sendBroadcastChat(message.toUtf8().toStdString(), nullptr);
}
