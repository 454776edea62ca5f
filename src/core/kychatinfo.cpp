/*
 * Holds one chat message as a value object whose fields live in a separate data class reached
 * through d. Accessors read and write that data directly, and comparison and debug output are
 * built on the getters.
 */
#include "kychatinfo.h"

#include <QDateTime>
#include <QSharedData>

// The QSharedData base supplies the reference count for sharing this data between copies.
class KyChatInfoPrivate : public QSharedData
{
public:
    QString message;
    qint64 timestamp = 0;
    QString id;
    QString nickName;
    // 0 matches no named role, so it marks a message whose role has not been set.
    Global::Role fromRole = Global::Role(0);
    KyChatInfo::Type type = KyChatInfo::ChatMessage;
};

KyChatInfo::KyChatInfo()
    : d(new KyChatInfoPrivate)
{
}

KyChatInfo::KyChatInfo(const KyChatInfo &other) = default;
KyChatInfo &KyChatInfo::operator=(const KyChatInfo &other) = default;
KyChatInfo::~KyChatInfo() = default;

QString KyChatInfo::id() const { return d->id; }
QString KyChatInfo::message() const { return d->message; }
QString KyChatInfo::nickName() const { return d->nickName; }
qint64 KyChatInfo::timestamp() const { return d->timestamp; }
Global::Role KyChatInfo::fromRole() const { return d->fromRole; }
KyChatInfo::Type KyChatInfo::type() const { return d->type; }

void KyChatInfo::setId(const QString &id) { d->id = id; }
void KyChatInfo::setMessage(const QString &message) { d->message = message; }
void KyChatInfo::setNickName(const QString &nickName) { d->nickName = nickName; }
void KyChatInfo::setTimestamp(qint64 timestamp) { d->timestamp = timestamp; }
void KyChatInfo::setFromRole(Global::Role role) { d->fromRole = role; }
void KyChatInfo::setType(Type type) { d->type = type; }

// fromRole is not compared: messages that differ only in role are equal.
bool operator==(const KyChatInfo &a, const KyChatInfo &b)
{
    return a.id() == b.id() && a.nickName() == b.nickName() && a.message() == b.message()
        && a.type() == b.type() && a.timestamp() == b.timestamp();
}

bool operator!=(const KyChatInfo &a, const KyChatInfo &b)
{
    return !(a == b);
}

QDebug operator<<(QDebug debug, const KyChatInfo &info)
{
    // Restores the stream's settings on return, so nospace() does not affect the caller's later
    // output.
    QDebugStateSaver saver(debug);
    // The timestamp counts seconds, not milliseconds, and is printed in local time.
    const QString time = QDateTime::fromSecsSinceEpoch(quint32(info.timestamp()))
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    debug.nospace() << "CMessageInfo(from:" << info.id() << ", to:" << info.nickName()
                    << ", message:" << info.message() << ", time:" << time << ")";
    return debug;
}
