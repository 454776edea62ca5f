#pragma once

#include <QDateTime>

#include "kyoption.h"
#include "kyuserinfo.h"
#include "servicedouble.h"
#include "signaltestsupport.h"

// Points the signaling settings at the service double and fills the shared state
// with one student in one room. Call before the first KyServerAddress::instance().
namespace SignalTest {

inline const char *kToken = "tok-SECRET-4711";

inline void prepareFacade(const KyTest::ServiceDouble &svc, const QString &nsp = QStringLiteral("/teko"))
{
    KyOption::settings()->setOption(QStringLiteral("Url"), QStringLiteral("kYsignalUrl"), signalUrl(svc));
    KyOption::settings()->setOption(QStringLiteral("Url"), QStringLiteral("nsp"), nsp);
    KyUserInfo *info = KyUserInfo::instance();
    info->courseInfo.roomId = 123;
    info->courseInfo.lessonId = 45;
    info->courseInfo.roomName = QStringLiteral("Math");
    info->courseInfo.courseType = 3;
    info->courseInfo.token2 = QString::fromLatin1(kToken);
    info->courseInfo.endTime = QDateTime::fromSecsSinceEpoch(1700003600);
    info->loginInfo.userId = QStringLiteral("u1");
    info->loginInfo.userName = QStringLiteral("a b");
    info->loginInfo.userNickName = QString::fromUtf8("\xc3\xa9");
    info->loginInfo.userRole = 2;
}

} // namespace SignalTest
