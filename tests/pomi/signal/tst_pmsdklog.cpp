/*
 * Checks how PmSdkLog turns the callbacks of the SDK into Qt signals and debug lines. Each test
 * creates its own objects, raises callbacks through pomi::sim, and waits in the event loop,
 * because delivery is queued to the thread of the object. Where something must not arrive, a
 * marker callback raised last shows that the earlier ones have had their turn. The media SDK is
 * initialized once, before the first test.
 */
#include "pminitmedia.h"
#include "pmsdklog.h"
#include "pmsdksimulation.h"
#include "signaltestutil.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

class TestPmSdkLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mediaCallbacksBecomeSignals();
    void sdkLineCarriesLocalTime();
    void otherMediaCallbacksIgnored();
    void signalLinesGoToDebugLog_data();
    void signalLinesGoToDebugLog();
    void deletedWhileCallbacksRun();
};

void TestPmSdkLog::initTestCase()
{
    MessageLog::install();
    PmInitMedia init;
    init.initMediaSdk();
}

void TestPmSdkLog::mediaCallbacksBecomeSignals()
{
    PmSdkLog log;
    QSignalSpy alarm(&log, &PmSdkLog::sdkLog);
    QSignalSpy media(&log, &PmSdkLog::sdkMediaLog);
    pomi::sim::raiseMediaAlarmLog(3, 1002, "audio device busy");
    pomi::sim::raiseMediaLog(2, "capture.cpp", 88, "openCamera", "camera opened");
    // The media line was raised second, so once it is here the alarm is expected to be here too
    // and is compared without waiting.
    QTRY_COMPARE(media.count(), 1);
    QCOMPARE(alarm.count(), 1);
    QCOMPARE(alarm.at(0), QVariantList({ 3, 1002, QStringLiteral("audio device busy") }));
    QCOMPARE(media.at(0), QVariantList({ 2, QStringLiteral("capture.cpp"), 88, QStringLiteral("openCamera"),
                                         QStringLiteral("camera opened") }));
    // Delivered on the object's own thread.
    QThread *emitter = nullptr;
    // A direct connection runs the lambda in the thread that emits, which is the thread to be
    // checked; a queued one would report the test's thread in any case.
    connect(&log, &PmSdkLog::sdkLog, this, [&] { emitter = QThread::currentThread(); }, Qt::DirectConnection);
    pomi::sim::raiseMediaAlarmLog(1, 1, "x");
    QTRY_VERIFY(emitter != nullptr);
    QCOMPARE(emitter, QThread::currentThread());
}

void TestPmSdkLog::sdkLineCarriesLocalTime()
{
    PmSdkLog log;
    QSignalSpy sdk(&log, &PmSdkLog::sdkErrorLog);
    // The stamp has whole milliseconds, so the window is widened by one on either side.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    pomi::sim::raiseMediaSdkLog(4, "abc");
    QTRY_COMPARE(sdk.count(), 1);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
    QCOMPARE(sdk.at(0).at(0).toInt(), 4);
    const QString text = sdk.at(0).at(1).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} abc$"))
                 .match(text).hasMatch(), qPrintable(text));
    // The pattern "yyyy.MM.dd hh:mm:ss.zzz" is 23 characters long: 10 for the date, a blank, and
    // 12 for the time. The text of the callback follows after one more blank.
    const QDateTime stamp = QDateTime::fromString(text.left(23), QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
    QVERIFY(stamp >= before && stamp <= after);
}

void TestPmSdkLog::otherMediaCallbacksIgnored()
{
    PmSdkLog log;
    QSignalSpy alarm(&log, &PmSdkLog::sdkLog);
    QSignalSpy sdk(&log, &PmSdkLog::sdkErrorLog);
    QSignalSpy media(&log, &PmSdkLog::sdkMediaLog);
    pomi::sim::raiseOtherMediaCallbacks();
    pomi::sim::raiseMediaAlarmLog(0, 0, "marker");
    QTRY_COMPARE(alarm.count(), 1);
    QCOMPARE(sdk.count(), 0);
    QCOMPARE(media.count(), 0);
}

void TestPmSdkLog::signalLinesGoToDebugLog_data()
{
    QTest::addColumn<QString>("line");
    QTest::addRow("text") << QStringLiteral("StartService msg:signal \"quoted\"");
    // An empty line must be logged as well, not dropped.
    QTest::addRow("empty") << QString();
}

void TestPmSdkLog::signalLinesGoToDebugLog()
{
    QFETCH(QString, line);
    MessageLog::clear();
    {
        // Two objects listen at once, so every raised line is expected twice, the end marker
        // included. The marker's second copy tells that both objects are through.
        PmSdkLog first;
        PmSdkLog second;
        pomi::sim::raiseLog(line.toStdString());
        pomi::sim::raiseLog("end-of-case");
        QTRY_COMPARE(MessageLog::lines().count(QStringLiteral("end-of-case")), 2);
    }
    // Once per object, written as it came (no quotation marks added).
    QCOMPARE(MessageLog::lines().count(line), 2);
}

void TestPmSdkLog::deletedWhileCallbacksRun()
{
    for (int i = 0; i < 50; ++i) {
        auto *log = new PmSdkLog;
        for (int j = 0; j < 20; ++j) {
            pomi::sim::raiseMediaSdkLog(1, "burst");
            pomi::sim::raiseLog("burst");
        }
        // In odd rounds the loop runs for a moment, so some callbacks are delivered before the
        // delete; in even rounds the object goes while they may still be queued.
        if (i % 2)
            QTest::qWait(1);
        delete log;
    }
    // An object created after all the deletions must still receive callbacks.
    PmSdkLog last;
    QSignalSpy alarm(&last, &PmSdkLog::sdkLog);
    pomi::sim::raiseMediaAlarmLog(0, 0, "after");
    QTRY_COMPARE(alarm.count(), 1);
}

// Runs on a QCoreApplication, which gives the event loop the tests wait in but needs no display.
QTEST_GUILESS_MAIN(TestPmSdkLog)
#include "tst_pmsdklog.moc"
