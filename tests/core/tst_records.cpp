/*
 * Exercises plain data records through their setters, getters and copies: lesson data filled from
 * a variant map, a user record, chat messages and device descriptions. Qt Test runs each private
 * slot as a separate test; a slot ending in _data supplies the rows that the slot of the same name
 * fetches by column name. The class has no fields and each test builds its own records, so nothing
 * is handed from one test to the next.
 */
#include <QtTest>

#include "kychatinfo.h"
#include "kydeviceinfo.h"
#include "kyuserinfo.h"

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void courseDataDefaults()
    {
        KyCourseInfo c;
        // Set before the call because a map without ContractHours must leave the earlier value
        // standing, while absent ids fall back to -1.
        c.contractHours = 7;
        c.setCourseData(QVariantMap());
        QCOMPARE(c.roomId, -1);
        QCOMPARE(c.lessonId, -1);
        QCOMPARE(c.teacherId, -1);
        QCOMPARE(c.courseType, -1);
        QCOMPARE(c.roomScreenType, -1);
        // An absent room type gives 0, unlike the -1 of the ids and the other two types.
        QCOMPARE(c.roomType, 0);
        QVERIFY(!c.startTime.isValid());
        QVERIFY(!c.endTime.isValid());
        QCOMPARE(c.durationMinutes, qint64(0));
        QCOMPARE(c.contractHours, 7);
    }

    void courseData_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<int>("roomId");
        // Row values are streamed in column order and must have exactly the column's type, hence
        // the qint64 casts in the rows.
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("startValid");
        // An entry whose student id is longer than any id is refused, the id not cut.
        QTest::addColumn<QString>("studentGuid");
        QTest::addColumn<bool>("usable");
        // The lesson lasts 59 minutes 59 seconds; 3599 / 60 drops the remainder and gives 59.
        QTest::addRow("59 minutes") << QVariantMap{{"room_id", 5}, {"StartTime", "2020-01-02 10:00:00"}, {"EndTime", "2020-01-02 10:59:59"}}
                                    << 5 << qint64(59) << true << QString() << true;
        // The end lies 90 seconds before the start. Division towards zero gives -1, where rounding
        // down would give -2. The room id also arrives as text here and is converted.
        QTest::addRow("end before start") << QVariantMap{{"room_id", "1234"}, {"StartTime", "2020-01-02 10:00:00"}, {"EndTime", "2020-01-02 09:58:30"}}
                                          << 1234 << qint64(-1) << true << QString() << true;
        // Text that is no number converts to 0, which differs from the -1 of a missing room_id in
        // the next row.
        QTest::addRow("room id letters") << QVariantMap{{"room_id", "abc"}} << 0 << qint64(0) << false << QString() << true;
        QTest::addRow("slashes do not parse") << QVariantMap{{"StartTime", "2020/01/02 10:00:00"}} << -1 << qint64(0) << false
                                              << QString() << true;
        QTest::addRow("student id of 256") << QVariantMap{{"room_id", 5}, {"StudentGuid", QString(256, 'g')}}
                                           << 5 << qint64(0) << false << QString(256, 'g') << true;
        // One character over the limit: the call returns false and the id stays empty, yet room_id
        // from the same map is still taken over.
        QTest::addRow("student id of 257") << QVariantMap{{"room_id", 5}, {"StudentGuid", QString(257, 'g')}}
                                           << 5 << qint64(0) << false << QString() << false;
        QTest::addRow("student id of 2000000") << QVariantMap{{"room_id", 5}, {"StudentGuid", QString(2000000, 'g')}}
                                               << 5 << qint64(0) << false << QString() << false;
    }

    void courseData()
    {
        QFETCH(QVariantMap, map);
        QFETCH(int, roomId);
        QFETCH(qint64, duration);
        QFETCH(bool, startValid);
        QFETCH(QString, studentGuid);
        QFETCH(bool, usable);
        KyCourseInfo c;
        QCOMPARE(c.setCourseData(map), usable);
        QCOMPARE(c.roomId, roomId);
        QCOMPARE(c.durationMinutes, duration);
        QCOMPARE(c.startTime.isValid(), startValid);
        QCOMPARE(c.studentGuid, studentGuid);
    }

    void courseDataFields()
    {
        KyCourseInfo c;
        // The map below carries no appraise URL, so this value has to survive the call.
        c.studentAppraiseUrl = QStringLiteral("kept");
        c.setCourseData({{"room_alias", "alias"}, {"token", "t"}, {"LessonId", 9}, {"Type", 3},
                         {"StudentGuid", "g"}, {"StudentName", "s"}, {"TeacherId", "11"},
                         {"TeacherRealName", "tr"}, {"room_callback_url", "cb"}, {"room_encryption", true},
                         {"room_name", "n"}, {"room_password", "p"}, {"room_screen_type", 2},
                         {"room_type", 1}, {"ContractHours", 4}, {"token2", "t2"}});
        QCOMPARE(c.roomAlias, QStringLiteral("alias"));
        QCOMPARE(c.lessonId, 9);
        QCOMPARE(c.courseType, 3);
        QCOMPARE(c.teacherId, 11);
        QVERIFY(c.roomEncryption);
        QCOMPARE(c.roomScreenType, 2);
        QCOMPARE(c.roomType, 1);
        QCOMPARE(c.contractHours, 4);
        QCOMPARE(c.token2, QStringLiteral("t2"));
        QCOMPARE(c.studentAppraiseUrl, QStringLiteral("kept"));
    }

    void userInfoCopy()
    {
        QObject parent;
        KyUserInfo source;
        // A QObject has identity as well as data. The copy has to take the data but start without
        // the source's parent and name; a copied parent would try to delete a stack object.
        source.setParent(&parent);
        source.setObjectName(QStringLiteral("source"));
        source.loginInfo.userId = QStringLiteral("42");
        source.onlineStatus = 1;
        source.courseInfo.roomId = 8;
        KyUserInfo copy(source);
        QCOMPARE(copy.loginInfo.userId, QStringLiteral("42"));
        QCOMPARE(copy.onlineStatus, 1);
        QCOMPARE(copy.courseInfo.roomId, 8);
        QVERIFY(copy.parent() == nullptr);
        QVERIFY(copy.objectName().isEmpty());
        // Locals are destroyed in reverse order, so source would go before parent anyway;
        // detaching makes the test independent of that order.
        source.setParent(nullptr);
    }

    void chatSharing()
    {
        KyChatInfo a;
        QVERIFY(a.message().isEmpty());
        QCOMPARE(a.timestamp(), qint64(0));
        QCOMPARE(int(a.type()), 0);
        a.setMessage(QStringLiteral("hello"));
        KyChatInfo b = a;
        QCOMPARE(b.message(), QStringLiteral("hello"));
        // Whatever a and b share after the copy, a write through b has to separate them first.
        b.setMessage(QStringLiteral("changed"));
        QCOMPARE(a.message(), QStringLiteral("hello"));
        QCOMPARE(b.message(), QStringLiteral("changed"));
    }

    void chatEquality()
    {
        KyChatInfo a;
        a.setId(QStringLiteral("1"));
        a.setMessage(QStringLiteral("m"));
        a.setTimestamp(10);
        KyChatInfo b = a;
        // A role set on one side must not break equality, while a timestamp of 11 against 10 does.
        b.setFromRole(Global::Teacher);
        QVERIFY(a == b);
        b.setTimestamp(11);
        QVERIFY(a != b);
    }

    void chatDebug()
    {
        KyChatInfo a;
        a.setId(QStringLiteral("7"));
        a.setNickName(QStringLiteral("Ann"));
        a.setMessage(QStringLiteral("hi"));
        a.setTimestamp(0);
        QString text;
        // The temporary QDebug is destroyed at the end of this statement, which completes the
        // text. It may leave a trailing space, so the result is trimmed.
        QDebug(&text) << a;
        text = text.trimmed();
        // Formatted in local time like the expected output, so the test does not depend on the
        // machine's time zone.
        const QString time = QDateTime::fromSecsSinceEpoch(0).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(text, QStringLiteral("CMessageInfo(from:\"7\", to:\"Ann\", message:\"hi\", time:\"%1\")").arg(time));
    }

    void deviceName_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("firstKept");
        // Only the last 256 bytes of a name are kept: 300 - 256 = 44, so the first 44 bytes go.
        QTest::addRow("300 bytes") << 300 << 44;
        QTest::addRow("256 bytes") << 256 << 0;
        QTest::addRow("257 bytes") << 257 << 1;
        QTest::addRow("short") << 5 << 0;
    }

    void deviceName()
    {
        QFETCH(int, length);
        QFETCH(int, firstKept);
        std::string name;
        // Cycling letters reveal a cut at the wrong end: of 300 bytes the first 256 begin with
        // 'a', the last 256 with 's', as 44 % 26 = 18.
        for (int i = 0; i < length; ++i)
            name.push_back(char('a' + i % 26));
        KyDeviceInfo d;
        d.setDeviceName(name);
        QCOMPARE(d.deviceName(), name.substr(std::size_t(firstKept)));
    }

    void deviceCopy()
    {
        KyDeviceInfo d;
        QCOMPARE(int(d.deviceType()), 3);
        QCOMPARE(d.deviceIndex(), -1);
        QCOMPARE(d.deviceId(), 0u);
        // Lives on the heap so that it can be changed and deleted before the copies are read; a
        // copy that merely pointed at its data would show.
        auto *source = new KyDeviceInfo;
        source->setDeviceName("cam");
        source->setDeviceUuid("uuid-1");
        source->setDeviceType(KyDeviceInfo::Camera);
        source->setDeviceIndex(2);
        source->setDeviceId(99);
        KyDeviceInfo copy(*source);
        // Declared separately so that the next line runs the assignment operator and not the copy
        // constructor.
        KyDeviceInfo assigned;
        assigned = *source;
        source->setDeviceName("other");
        delete source;
        for (const KyDeviceInfo &c : {copy, assigned}) {
            QCOMPARE(c.deviceName(), std::string("cam"));
            QCOMPARE(c.deviceUuid(), std::string("uuid-1"));
            QCOMPARE(c.deviceType(), KyDeviceInfo::Camera);
            QCOMPARE(c.deviceIndex(), 2);
            QCOMPARE(c.deviceId(), 99u);
        }
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
