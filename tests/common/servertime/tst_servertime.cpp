// The server clock: a counter set from service answers and advanced once a second.
#include <QtTest>

#include <kyservertime.h>

class TstServerTime : public QObject
{
    Q_OBJECT

private slots:
    void idleUntilSet()
    {
        KyServerTime clock;
        QCOMPARE(clock.getServerTime(), 0u);
        QTest::qWait(1300);
        QCOMPARE(clock.getServerTime(), 0u);
        clock.setServerOffsetTime(-3000);
        QCOMPARE(clock.getServerOffsetTime(), qint64(-3000));
        QCOMPARE(clock.getServerTime(), 0u);
    }

    void ticksAndRestarts()
    {
        KyServerTime clock;
        clock.setServerTime(1000);
        QCOMPARE(clock.getServerTime(), 1000u);
        QTRY_COMPARE_WITH_TIMEOUT(clock.getServerTime(), 1001u, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(clock.getServerTime(), 1002u, 2000);

        // A new setting restarts the cadence: no tick where the old one would come.
        clock.setServerTime(5000);
        QTest::qWait(600);
        clock.setServerTime(6000);
        QTest::qWait(500);
        QCOMPARE(clock.getServerTime(), 6000u);
        QTRY_COMPARE_WITH_TIMEOUT(clock.getServerTime(), 6001u, 2000);
        QCOMPARE(clock.getServerOffsetTime(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TstServerTime)

#include "tst_servertime.moc"
