#include "signalreceiver.h"

#include <QCoreApplication>
#include <QThread>

SignalReceiver::SignalReceiver(KySignalHandle *h)
{
    clock.start();
    bool ok = true;
    ok &= bool(connect(h, SIGNAL(sigSignalResponse(KySignalEventType,QString,int,void*)), this,
                       SLOT(onSignalResponse(KySignalEventType,QString,int,void*))));
    ok &= bool(connect(h, SIGNAL(sigReceivedChatMessage(KyChatInfo)), this, SLOT(onChat(KyChatInfo))));
    ok &= bool(connect(h, SIGNAL(sigUserExitGroup(KyUserInfo)), this, SLOT(onExit(KyUserInfo))));
    ok &= bool(connect(h, SIGNAL(sigUpdateLessonStatus(int,QString,int,qlonglong)), this,
                       SLOT(onLessonStatus(int,QString,int,qlonglong))));
    ok &= bool(connect(h, SIGNAL(otherUserIn(QString)), this, SLOT(onOtherUserIn(QString))));
    ok &= bool(connect(h, SIGNAL(loginConflict()), this, SLOT(onLoginConflict())));
    ok &= bool(connect(h, SIGNAL(sigDocCreate(QString,QString,QString,QString,int,int)), this,
                       SLOT(onDocCreate(QString,QString,QString,QString,int,int))));
    ok &= bool(connect(h, SIGNAL(sigDocDelete(QString)), this, SLOT(onDocDelete(QString))));
    ok &= bool(connect(h, SIGNAL(sigPaintEvent(int,QString,int,QString)), this, SLOT(onPaint(int,QString,int,QString))));
    ok &= bool(connect(h, SIGNAL(sigUserNameChanged(int,QString,QString)), this, SLOT(onNameChanged(int,QString,QString))));
    ok &= bool(connect(h, SIGNAL(sigSendGoodsEvent(int,QString)), this, SLOT(onGoods(int,QString))));
    ok &= bool(connect(h, SIGNAL(sigRemindStudentBreak(QString,qlonglong)), this, SLOT(onBreak(QString,qlonglong))));
    Q_ASSERT(ok);
    (void)ok;
}

QList<int> SignalReceiver::codes() const
{
    QList<int> out;
    for (const Response &r : responses)
        out << r.code;
    return out;
}

int SignalReceiver::count(int code) const
{
    return codes().count(code);
}

void SignalReceiver::clear()
{
    for (const Response &r : qAsConst(responses)) {
        if (r.code == SIGNAL_STREAM_CHANNEL)
            delete static_cast<StreamChannelInfo *>(r.payload);
        else if (r.code == SIGNAL_WHITEBOARD_INIT)
            delete static_cast<WhiteboardInitInfo *>(r.payload);
    }
    responses.clear();
    other.clear();
}

static bool onGui()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void SignalReceiver::onSignalResponse(KySignalEventType type, QString text, int value, void *payload)
{
    responses.append({int(type), text, value, payload, clock.elapsed(), onGui()});
}

void SignalReceiver::onChat(const KyChatInfo &info)
{
    other.append({QStringLiteral("chat"), info.id(), info.nickName(), info.timestamp(), info.message(), int(info.type()), onGui()});
}

void SignalReceiver::onExit(const KyUserInfo &user)
{
    other.append({QStringLiteral("exit"), user.loginInfo.userId, user.loginInfo.userNickName, user.loginInfo.userRole, onGui()});
}

void SignalReceiver::onLessonStatus(int classType, const QString &startTime, int line, qlonglong status)
{
    other.append({QStringLiteral("lesson"), classType, startTime, line, status, onGui()});
}

void SignalReceiver::onOtherUserIn(const QString &nick)
{
    other.append({QStringLiteral("otherIn"), nick, onGui()});
}

void SignalReceiver::onLoginConflict()
{
    other.append({QStringLiteral("conflict"), onGui()});
}

void SignalReceiver::onDocCreate(const QString &docId, const QString &docName, const QString &rootUrl,
                                 const QString &resultUrl, int count, int docType)
{
    other.append({QStringLiteral("docCreate"), docId, docName, rootUrl, resultUrl, count, docType, onGui()});
}

void SignalReceiver::onDocDelete(const QString &docId)
{
    other.append({QStringLiteral("docDelete"), docId, onGui()});
}

void SignalReceiver::onPaint(int operationType, QString docId, int currentPage, QString data)
{
    other.append({QStringLiteral("paint"), operationType, docId, currentPage, data, onGui()});
}

void SignalReceiver::onNameChanged(int status, QString id, QString name)
{
    other.append({QStringLiteral("name"), status, id, name, onGui()});
}

void SignalReceiver::onGoods(int status, const QString &message)
{
    other.append({QStringLiteral("goods"), status, message, onGui()});
}

void SignalReceiver::onBreak(const QString &info, qlonglong serverTime)
{
    other.append({QStringLiteral("break"), info, serverTime, onGui()});
}
