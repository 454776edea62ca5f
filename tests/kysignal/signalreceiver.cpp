/*
 * Records each signal of the handle twice: as data for exact checks and as one line of text for
 * comparing order. Signal responses go to responses with their payload, the other signals to
 * other, and both kinds share lines, which therefore keeps the overall arrival order. Each record
 * also notes whether its slot ran on the application's thread. Payloads of the two known record
 * types stay alive until clear() or destruction.
 */
#include "signalreceiver.h"

#include <QCoreApplication>
#include <QThread>

// The clock starts before any connection, so atMs counts from construction; clear() doesn't
// restart it.
SignalReceiver::SignalReceiver(KySignalHandle *h)
{
    clock.start();
    bool ok = true;
    // Text signatures are matched at run time, so a mismatch shows up only as an invalid
    // connection. Using &= instead of && still attempts the remaining connections, and Qt warns
    // about each one that fails.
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

SignalReceiver::~SignalReceiver()
{
    clear();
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

// Invalidates payload pointers: a Response copied out earlier must not have its stream or
// whiteboard payload read afterwards.
void SignalReceiver::clear()
{
    // The code tells which type the void pointer really has; the cast is needed so that the right
    // destructor runs. A null payload is harmless to delete.
    for (const Response &r : qAsConst(responses)) {
        if (r.code == SIGNAL_STREAM_CHANNEL)
            delete static_cast<StreamChannelInfo *>(r.payload);
        else if (r.code == SIGNAL_WHITEBOARD_INIT)
            delete static_cast<WhiteboardInitInfo *>(r.payload);
    }
    responses.clear();
    other.clear();
    lines.clear();
}

// Needs a living QCoreApplication, whose thread counts as the GUI thread.
static bool onGui()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

static QString render(const QVariantList &values);

// Variadic because the preprocessor splits a braced list at its commas; __VA_ARGS__ joins it again
// into one QVariantList. The list must start with the name and end with the thread flag, as
// render() relies on both positions.
#define appendOther(...)                                                       \
    do {                                                                       \
        const QVariantList values_ = QVariantList __VA_ARGS__;                 \
        other.append(values_);                                                 \
        lines << render(values_) + (onGui() ? QString() : QStringLiteral(" (not on the GUI thread)")); \
    } while (0)

// {"paint", 1, "d", 2, "x", true} becomes "paint 1|d|2|x". With no arguments, as for {"conflict",
// true}, the blank after the name remains: "conflict ".
static QString render(const QVariantList &values)
{
    QStringList parts;
    for (int i = 1; i < values.size() - 1; ++i) // the name first, the thread flag last
        parts << values.at(i).toString();
    return values.first().toString() + QLatin1Char(' ') + parts.join(QLatin1Char('|'));
}

void SignalReceiver::onSignalResponse(KySignalEventType type, QString text, int value, void *payload)
{
    // The pointer is stored as it came, and from here on clear() is responsible for it.
    responses.append({int(type), text, value, payload, clock.elapsed(), onGui()});
    QString line = QStringLiteral("R %1|%2|%3").arg(int(type)).arg(text).arg(value);
    if (type == SIGNAL_STREAM_CHANNEL && payload) {
        const auto *i = static_cast<const StreamChannelInfo *>(payload);
        // The last two strings are filled in by one call, so a "%6" inside the first is not
        // mistaken for a placeholder.
        line += QStringLiteral(" [%1,%2,%3,%4,%5,%6]").arg(i->status).arg(i->bitRate).arg(i->crf).arg(i->keyFrame)
                    .arg(i->speedControl, i->pushAddress);
    } else if (type == SIGNAL_WHITEBOARD_INIT && payload) {
        // Documents are written as id:type:count:page:time:name:path:suffix and joined by
        // semicolons, as are the paint entries of the current page; no documents leave the last
        // field empty.
        const auto *i = static_cast<const WhiteboardInitInfo *>(payload);
        QStringList docs;
        for (const KyDocInfo &d : i->docInfoList)
            docs << QStringLiteral("%1:%2:%3:%4:%5:%6:%7:%8").arg(d.docId).arg(d.docType).arg(d.count).arg(d.page)
                        .arg(d.createTime).arg(d.docName, d.docLinkPath, d.docLinkSuffix);
        line += QStringLiteral(" [%1,%2,%3,%4]").arg(i->page).arg(i->docId, i->currentPagePaint.join(QLatin1Char(';')),
                                                       docs.join(QLatin1Char(';')));
    } else if (payload) {
        // A payload under another code has no known type here, so only its presence is shown.
        line += QStringLiteral(" [payload]");
    }
    // The suffix makes a delivery on the wrong thread fail a plain text comparison too.
    if (!onGui())
        line += QStringLiteral(" (not on the GUI thread)");
    lines << line;
}

void SignalReceiver::onChat(const KyChatInfo &info)
{
    appendOther({QStringLiteral("chat"), info.id(), info.nickName(), info.timestamp(), info.message(), int(info.type()), onGui()});
}

void SignalReceiver::onExit(const KyUserInfo &user)
{
    // Takes the values from the user passed with the signal, not from the shared KyUserInfo
    // instance.
    appendOther({QStringLiteral("exit"), user.loginInfo.userId, user.loginInfo.userNickName, user.loginInfo.userRole, onGui()});
}

void SignalReceiver::onLessonStatus(int classType, const QString &startTime, int line, qlonglong status)
{
    appendOther({QStringLiteral("lesson"), classType, startTime, line, status, onGui()});
}

void SignalReceiver::onOtherUserIn(const QString &nick)
{
    appendOther({QStringLiteral("otherIn"), nick, onGui()});
}

void SignalReceiver::onLoginConflict()
{
    appendOther({QStringLiteral("conflict"), onGui()});
}

void SignalReceiver::onDocCreate(const QString &docId, const QString &docName, const QString &rootUrl,
                                 const QString &resultUrl, int count, int docType)
{
    // Count comes before type here, the reverse of the document entries in a whiteboard response
    // line.
    appendOther({QStringLiteral("docCreate"), docId, docName, rootUrl, resultUrl, count, docType, onGui()});
}

void SignalReceiver::onDocDelete(const QString &docId)
{
    appendOther({QStringLiteral("docDelete"), docId, onGui()});
}

void SignalReceiver::onPaint(int operationType, QString docId, int currentPage, QString data)
{
    appendOther({QStringLiteral("paint"), operationType, docId, currentPage, data, onGui()});
}

void SignalReceiver::onNameChanged(int status, QString id, QString name)
{
    appendOther({QStringLiteral("name"), status, id, name, onGui()});
}

void SignalReceiver::onGoods(int status, const QString &message)
{
    // Bars inside a message aren't escaped in the line; other keeps the values apart.
    appendOther({QStringLiteral("goods"), status, message, onGui()});
}

void SignalReceiver::onBreak(const QString &info, qlonglong serverTime)
{
    appendOther({QStringLiteral("break"), info, serverTime, onGui()});
}
