/*
 * Counts whole seconds with a repeating one-second timer, starting from the last value set; the
 * millisecond offset is only stored beside the count and never enters it.
 */
#include "kyservertime.h"

#include <QTimer>

KyServerTime *KyServerTime::instance()
{
    static KyServerTime clock(nullptr);
    return &clock;
}

KyServerTime::KyServerTime(QObject *parent)
    : QObject(parent)
    , tickTimer(new QTimer(this))
{
    tickTimer->setInterval(1000);
    tickTimer->setSingleShot(false);
    tickTimer->setTimerType(Qt::PreciseTimer);
    connect(tickTimer, &QTimer::timeout, this, &KyServerTime::onServerTimeout);
}

KyServerTime::~KyServerTime() = default;

// Until the first call the timer is stopped, so getServerTime() returns 0.
void KyServerTime::setServerTime(uint seconds)
{
    serverTime = seconds;
    tickTimer->start();
}

uint KyServerTime::getServerTime()
{
    return serverTime;
}

void KyServerTime::setServerOffsetTime(qint64 ms)
{
    serverOffsetMs = ms;
}

qint64 KyServerTime::getServerOffsetTime()
{
    return serverOffsetMs;
}

void KyServerTime::onServerTimeout()
{
    ++serverTime;
}
