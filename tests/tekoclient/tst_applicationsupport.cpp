// The process-wide switches main() sets before the application object: the time
// zone named once so that the C library stops reading the zone file at every local
// time conversion, with local times as they were.
#include "kyapplicationsupport.h"

#include <QDateTime>
#include <QtTest>

#include <time.h>

class TestApplicationSupport : public QObject
{
    Q_OBJECT
private slots:
    void timeZoneNamedOnceKeepsLocalTimes();
    void timeZoneOfTheUserStays();
};

namespace {
// Local times of a winter and a summer instant, as the C library gives them.
QStringList localTimes()
{
    QStringList out;
    for (time_t t : {time_t(1704067200), time_t(1719835200), time(nullptr)}) {
        tm local{};
        localtime_r(&t, &local);
        char text[64];
        strftime(text, sizeof text, "%F %T %z %Z", &local);
        out << QString::fromLatin1(text)
            << QDateTime::fromSecsSinceEpoch(qint64(t)).toString(Qt::ISODate);
    }
    return out;
}
} // namespace

void TestApplicationSupport::timeZoneNamedOnceKeepsLocalTimes()
{
    qunsetenv("TZ");
    tzset();
    const QStringList before = localTimes();
    KyApplicationSupport().setTimeZoneReadOnce();
    QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    QCOMPARE(localTimes(), before);
}

void TestApplicationSupport::timeZoneOfTheUserStays()
{
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    KyApplicationSupport().setTimeZoneReadOnce();
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
    qputenv("TZ", "");
    KyApplicationSupport().setTimeZoneReadOnce();
    QCOMPARE(qgetenv("TZ"), QByteArray());
    QVERIFY(qEnvironmentVariableIsSet("TZ"));
}

QTEST_APPLESS_MAIN(TestApplicationSupport)
#include "tst_applicationsupport.moc"
