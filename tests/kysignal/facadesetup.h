#pragma once

#include <QDateTime>

#include "kyoption.h"
#include "kyuserinfo.h"
#include "servicedouble.h"
#include "signaltestsupport.h"

// Points the signaling settings at the service double and fills the shared state
// with one student in one room. Call before the first KyServerAddress::instance().
namespace SignalTest {

// The room token the double hands out for the user of the shared state (its id, its
// role as user type, its room) becomes the lesson's token: the signaling server lets
// that user in as itself. Again after the user changed, before connecting.
inline bool useRoomToken(const KyTest::ServiceDouble &svc)
{
    KyUserInfo *info = KyUserInfo::instance();
    info->courseInfo.token2 = svc.roomToken(info->loginInfo.userId, info->loginInfo.userRole + 5,
                                            QString::number(info->courseInfo.roomId));
    return !info->courseInfo.token2.isEmpty();
}

inline void prepareFacade(const KyTest::ServiceDouble &svc, const QString &nsp = QStringLiteral("/teko"))
{
    KyOption::settings()->setOption(QStringLiteral("Url"), QStringLiteral("kYsignalUrl"), signalUrl(svc));
    KyOption::settings()->setOption(QStringLiteral("Url"), QStringLiteral("nsp"), nsp);
    KyUserInfo *info = KyUserInfo::instance();
    info->courseInfo.roomId = 123;
    info->courseInfo.lessonId = 45;
    info->courseInfo.roomName = QStringLiteral("Math");
    info->courseInfo.courseType = 3;
    info->courseInfo.endTime = QDateTime::fromSecsSinceEpoch(1700003600);
    info->loginInfo.userId = QStringLiteral("u1");
    info->loginInfo.userName = QStringLiteral("a b");
    info->loginInfo.userNickName = QString::fromUtf8("\xc3\xa9");
    info->loginInfo.userRole = 2;
    useRoomToken(svc);
}

} // namespace SignalTest
