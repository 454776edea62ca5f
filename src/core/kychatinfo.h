/*
 * Passes a chat line around as a value: getters and setters work on a private record that copies
 * share until one of them is changed. The metatype declaration at the end lets a line be stored in
 * a QVariant.
 */
#pragma once

#include <QDebug>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

#include "global.h"
#include "kycore_export.h"

class KyChatInfoPrivate;

// One chat line (implicitly shared).
class KYCORE_EXPORT KyChatInfo
{
public:
    enum Type {
        ChatMessage = 0,
        UserEnter = 2,
    };

    KyChatInfo();
    KyChatInfo(const KyChatInfo &other);
    KyChatInfo &operator=(const KyChatInfo &other);
    ~KyChatInfo();

    QString id() const;
    QString message() const;
    QString nickName() const;
    qint64 timestamp() const;
    Global::Role fromRole() const;
    Type type() const;

    void setId(const QString &id);
    void setMessage(const QString &message);
    void setNickName(const QString &nickName);
    void setTimestamp(qint64 timestamp);
    void setFromRole(Global::Role role);
    void setType(Type type);

private:
    // Non-const access through this pointer first detaches a shared record, so changing one copy
    // leaves the others as they were.
    QSharedDataPointer<KyChatInfoPrivate> d;
};

KYCORE_EXPORT bool operator==(const KyChatInfo &a, const KyChatInfo &b);
KYCORE_EXPORT bool operator!=(const KyChatInfo &a, const KyChatInfo &b);
KYCORE_EXPORT QDebug operator<<(QDebug debug, const KyChatInfo &info);

Q_DECLARE_METATYPE(KyChatInfo)
