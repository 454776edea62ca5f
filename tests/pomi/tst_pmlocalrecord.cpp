/*
 * Drives the shared recording handle through room, start and stop calls, then opens the INI file
 * with its own QSettings objects and compares what was stored. The slots run in declaration order
 * on one handle, and the first two depend on that: construction must find no registry file, and
 * the start group can be seen alone only before a room is set. Group names carry seconds, while
 * start and end are in milliseconds, so the clock readings around the calls serve as bounds.
 */
#include <pmlocalrecordhandle.h>

#include <kyoption.h>
#include <kytest.h>

#include <QDateTime>
#include <QSettings>
#include <QtTest>

// The recording registry, read back from the INI file by a separate reader.
class TestPmLocalRecord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writesBeforeARoomGoToTheStartGroup();
    void twoRecordingsInOneSecond();
    void endFollowsTheRecording();

private:
    static QString registryFile() { return KyOption::getDataPath() + QStringLiteral("/config/recorde.ini"); }
    qint64 m_constructedSeconds = 0;
};

void TestPmLocalRecord::initTestCase()
{
    QVERIFY(!KyTest::bundleDir().isEmpty());
    QVERIFY(!QFile::exists(registryFile()));
    // Taken just before the first instance() call, because the handle's start group is named after
    // the second of its construction.
    m_constructedSeconds = QDateTime::currentSecsSinceEpoch();
    QVERIFY(PmLocalRecordHandle::instance());
}

void TestPmLocalRecord::writesBeforeARoomGoToTheStartGroup()
{
    PmLocalRecordHandle *handle = PmLocalRecordHandle::instance();
    const QString group = handle->group();
    // The clock may tick over between the reading and the construction: for a reading of 1000,
    // both "01000" and "01001" are accepted.
    QVERIFY2(group == QStringLiteral("0") + QString::number(m_constructedSeconds)
                 || group == QStringLiteral("0") + QString::number(m_constructedSeconds + 1),
             qPrintable(group));
    handle->setUserId(QStringLiteral("u-0"));
    handle->stopRecord(); // without a start: end is still written

    QSettings reader(registryFile(), QSettings::IniFormat);
    QCOMPARE(reader.childGroups(), QStringList{group});
    QCOMPARE(reader.value(group + QStringLiteral("/userId")).toString(), QStringLiteral("u-0"));
    QVERIFY(reader.value(group + QStringLiteral("/end")).toLongLong() > 0);
    QVERIFY(!reader.contains(group + QStringLiteral("/start")));
}

void TestPmLocalRecord::twoRecordingsInOneSecond()
{
    PmLocalRecordHandle *handle = PmLocalRecordHandle::instance();
    // Start early in a second so both recordings fall into it.
    while (QDateTime::currentMSecsSinceEpoch() % 1000 > 500)
        QTest::qWait(20);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString seconds = QString::number(before / 1000);
    QStringList groups;
    const QStringList files{QStringLiteral("/rec/first.mp4"), QString::fromUtf8("/rec/第二.mp4")};
    for (int i = 0; i < 2; ++i) {
        handle->setRoomId(QStringLiteral("12345"));
        groups << handle->group();
        handle->setUserId(QStringLiteral("user-%1").arg(i));
        // 4000000000 exceeds the signed 32-bit maximum of 2147483647, so a signed conversion on
        // the way to the file would show up as a different number.
        handle->setMedia(4000000000u + unsigned(i), 7u + unsigned(i));
        handle->setNameSpace(QStringLiteral("ns%1").arg(i));
        handle->startRecord(files.at(i));
        handle->stopRecord();
    }
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(after / 1000 == before / 1000); // both in the same second
    // The second recording gets "_1" appended, so it doesn't overwrite the first one's keys.
    QCOMPARE(groups, (QStringList{QStringLiteral("12345_") + seconds, QStringLiteral("12345_") + seconds + "_1"}));

    QSettings reader(registryFile(), QSettings::IniFormat);
    // Needed for the non-ASCII file name in the second round; it must be set before values are
    // read.
    reader.setIniCodec("UTF-8");
    for (int i = 0; i < 2; ++i) {
        reader.beginGroup(groups.at(i));
        QCOMPARE(reader.childKeys().size(), 7);
        QCOMPARE(reader.value("userId").toString(), QStringLiteral("user-%1").arg(i));
        QCOMPARE(reader.value("aid").toString(), QString::number(4000000000u + unsigned(i)));
        QCOMPARE(reader.value("vid").toString(), QString::number(7 + i));
        QCOMPARE(reader.value("file").toString(), files.at(i));
        QCOMPARE(reader.value("namespace").toString(), QStringLiteral("ns%1").arg(i));
        const qint64 start = reader.value("start").toLongLong();
        const qint64 end = reader.value("end").toLongLong();
        QVERIFY(start >= before && start <= end && end <= after);
        // Groups nest, so without this the second round would look inside the first group.
        reader.endGroup();
    }
}

// The end time is refreshed on disk while the recording runs.
void TestPmLocalRecord::endFollowsTheRecording()
{
    PmLocalRecordHandle *handle = PmLocalRecordHandle::instance();
    handle->setRoomId(QStringLiteral("999"));
    const QString group = handle->group();
    handle->startRecord(QStringLiteral("/rec/long.mp4"));
    const qint64 start = QSettings(registryFile(), QSettings::IniFormat).value(group + "/start").toLongLong();
    QVERIFY(start > 0);
    // stopRecord hasn't been called yet, so only an update during the recording can move end 1.5 s
    // past start. The macro runs the event loop between polls and constructs a new reader each
    // time.
    QTRY_VERIFY_WITH_TIMEOUT(QSettings(registryFile(), QSettings::IniFormat).value(group + "/end").toLongLong()
                                 >= start + 1500,
                             6000);
    handle->stopRecord();
    // Read after stopRecord returns, so the end time written by the stop itself still lies within
    // the bound.
    const qint64 stopped = QDateTime::currentMSecsSinceEpoch();
    QTest::qWait(2300);
    // After the stop the timer no longer moves it.
    QVERIFY(QSettings(registryFile(), QSettings::IniFormat).value(group + "/end").toLongLong() <= stopped);
}

QTEST_GUILESS_MAIN(TestPmLocalRecord)
#include "tst_pmlocalrecord.moc"
