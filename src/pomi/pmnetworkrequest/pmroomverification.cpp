/*
 * Supervises one room verification and reports its outcome by signal. verify starts the tick timer
 * and the request together; the answer and the last tick both go through onDealRoomVerifyResult,
 * which stops the timer and reports.
 */
#include "pmroomverification.h"

#include <kyuserinfo.h>

#include <QDebug>
#include <QTimer>
#include <QUrl>

namespace {
const int kTickMs = 1000;
const int kLoadingTick = 3;
const int kGiveUpTick = 8;
} // namespace

PmRoomVerification::PmRoomVerification(QObject *parent)
    : QObject(parent)
    , m_tickTimer(new QTimer(this))
    , m_request(new PmNetWorkRequest(this))
{
    m_tickTimer->setInterval(kTickMs);
    connect(m_tickTimer, &QTimer::timeout, this, &PmRoomVerification::onTimeout);
    connect(m_request, &PmNetWorkRequest::roomVerifyResult, this, &PmRoomVerification::onDealRoomVerifyResult);
}

PmRoomVerification::~PmRoomVerification() = default;

void PmRoomVerification::verify(const QUrl &url)
{
    m_tickTimer->start();
    m_request->roomVerify(url);
}

void PmRoomVerification::onDealRoomVerifyResult(const PmResult &result, const QVariantMap &info)
{
    m_tickTimer->stop();
    qDebug() << "RoomVerifyResult:" << info;
    if (!result.success) {
        emit sigResult(false, result.error);
        return;
    }
    KyUserInfo::instance()->courseInfo.roomName = KyUserInfo::cutName(info.value(QStringLiteral("room_name")).toString());
    emit sigResult(true, QString());
}

void PmRoomVerification::onTimeout()
{
    ++m_tickCount;
    if (m_tickCount == kLoadingTick)
        emit sigShowLoadingWindow();
    // With 1000 ms ticks this comes about eight seconds after verify, five after the loading
    // window was asked for.
    if (m_tickCount >= kGiveUpTick) {
        PmResult result;
        result.success = false;
        result.error = tr("Something unexpected happened when you entered the classroom. It may be that the network "
                          "is unstable. Please try again");
        // Takes the same path as a real failed answer, so the timer stops here too.
        onDealRoomVerifyResult(result, QVariantMap());
    }
}
