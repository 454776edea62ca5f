/*
 * Feeds launch links to KyUserInfo::analysisParam and checks both its return value and what it
 * leaves in the shared loginInfo and courseInfo. launchUrl encodes a parameter string the way the
 * parser expects, and the data tables vary one parameter at a time. A refused link may still have
 * changed some fields, so many rows state the expected fields for failures too. Because KyUserInfo
 * is a singleton, init puts both structures back to their defaults before each test function and
 * data row. The last tests cover log output and the date formatter.
 */
#include <QtTest>

#include <limits>

#include "kyuserinfo.h"

// Launch URLs as the service's pages build them: URL-safe Base64 of key=value pairs.
static QString launchUrl(const QByteArray &params)
{
    // Standard Base64 first, then the three characters with a meaning of their own in a URL are
    // swapped one for one. Padding is kept as dots: "a" encodes to "YQ==" and goes out as "YQ..".
    QString b64 = QString::fromLatin1(params.toBase64());
    b64.replace(QLatin1Char('+'), QLatin1Char('-'));
    b64.replace(QLatin1Char('/'), QLatin1Char('_'));
    b64.replace(QLatin1Char('='), QLatin1Char('.'));
    return QStringLiteral("tekoclient://?") + b64;
}

// A duration not compared: a time that does not read gives no meaningful one.
static const qint64 kAnyDuration = std::numeric_limits<qint64>::min();

class TestLaunchUrl : public QObject
{
    Q_OBJECT
private:
    KyUserInfo *info() { return KyUserInfo::instance(); }
    // Replaces the two structures a link fills with fresh ones; other members of the singleton,
    // such as deviceCode, are left as they are.
    void resetState()
    {
        info()->courseInfo = KyCourseInfo();
        info()->loginInfo = KyLoginIfo();
    }

private slots:
    // Qt Test calls init before every test function and again for every data row, so a row never
    // sees the fields set by the row before it.
    void init() { resetState(); }

    void defaults()
    {
        QCOMPARE(KyUserInfo::instance(), KyUserInfo::instance());
        QCOMPARE(info()->loginInfo.userRole, 2);
        QVERIFY(info()->loginInfo.isShowUserGuide);
        QCOMPARE(info()->deviceCode, 122);
        // -1 means that no room has been set yet, a value the parser refuses in a link.
        QCOMPARE(info()->courseInfo.roomId, -1);
        QCOMPARE(info()->courseInfo.roomType, 0);
    }

    void fullUrl()
    {
        // Hours, minutes and seconds come without leading zeros. From 9:5:0 to 9:50:0 gives the 45
        // minutes checked below, the nickname fills both name fields, and role 7 is stored as 2.
        const QString url = launchUrl("userId=1001&nickName=Ann&userRole=7&roomId=555&lessonid=9&roomType=2"
                                      "&StartTime=2019/5/1 9:5:0&EndTime=2019/5/1 9:50:0&ContractHours=3"
                                      "&token=tk1&token2=tk2");
        QVERIFY(info()->analysisParam(url));
        const KyUserInfo *u = info();
        QCOMPARE(u->loginInfo.userId, QStringLiteral("1001"));
        QCOMPARE(u->loginInfo.userName, QStringLiteral("Ann"));
        QCOMPARE(u->loginInfo.userNickName, QStringLiteral("Ann"));
        QCOMPARE(u->loginInfo.userRole, 2);
        QCOMPARE(u->courseInfo.roomId, 555);
        QCOMPARE(u->courseInfo.lessonId, 9);
        QCOMPARE(u->courseInfo.roomType, 2);
        QCOMPARE(u->courseInfo.contractHours, 3);
        QCOMPARE(u->courseInfo.durationMinutes, qint64(45));
        QCOMPARE(u->courseInfo.token, QStringLiteral("tk1"));
        QCOMPARE(u->courseInfo.token2, QStringLiteral("tk2"));
        QCOMPARE(u->courseInfo.startTime, QDateTime(QDate(2019, 5, 1), QTime(9, 5, 0)));
    }

    // A nickname far longer than any name is kept cut, never half a character.
    void longNickNameCut_data()
    {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("kept");
        // The limit is 256 UTF-16 units, not bytes or visible characters.
        QTest::addRow("90000 letters") << QString(90000, QLatin1Char('a')) << QString(256, QLatin1Char('a'));
        const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80"); // one character, two UTF-16 units
        // 255 letters and then a pair: a cut at 256 would keep only the first half of the pair, so
        // the whole pair is dropped and 255 units remain.
        QTest::addRow("a pair across the limit") << QString(255, QLatin1Char('a')) + pair + pair << QString(255, QLatin1Char('a'));
        QTest::addRow("256 exactly") << QString(256, QLatin1Char('b')) << QString(256, QLatin1Char('b'));
    }
    void longNickNameCut()
    {
        QFETCH(QString, nick);
        QFETCH(QString, kept);
        QVERIFY(info()->analysisParam(launchUrl("userId=1&roomId=2&nickName=" + nick.toUtf8())));
        QCOMPARE(info()->loginInfo.userNickName, kept);
        QCOMPARE(info()->loginInfo.userName, kept);
    }

    void pairs_data()
    {
        // ok is the expected return value; the other columns are the state afterwards, which is
        // compared for refused links as well. Values not given in a link show the defaults: role
        // 2, empty texts, duration 0.
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("duration");

        // The names of the two times match in any case, unlike userId in the next row. 9:0:0 to
        // 10:0:0 is 60 minutes.
        QTest::addRow("case-insensitive times") << QByteArray("userId=1&roomId=2&starttime=2019/5/1 9:0:0&ENDTIME=2019/5/1 10:0:0")
                                                << true << 2 << "1" << "" << qint64(60);
        // The key is not recognized in capitals, so the user id stays empty and the link is
        // refused although it names a room.
        QTest::addRow("USERID ignored") << QByteArray("USERID=1&roomId=2") << false << 2 << "" << "" << qint64(0);
        // Role 6 in a link is stored as 1, while the role 4 of the next row is kept unchanged.
        QTest::addRow("teacher 6") << QByteArray("userId=1&roomId=2&userRole=6") << true << 1 << "1" << "" << qint64(0);
        QTest::addRow("role 4 kept") << QByteArray("userId=1&roomId=2&userRole=4") << true << 4 << "1" << "" << qint64(0);
        // A role the client does not know is a parameter error; the role stays.
        QTest::addRow("role letters") << QByteArray("userId=1&roomId=2&userRole=x") << false << 2 << "1" << "" << qint64(0);
        QTest::addRow("role 99") << QByteArray("userId=1&roomId=2&userRole=99") << false << 2 << "1" << "" << qint64(0);
        QTest::addRow("role -1") << QByteArray("userId=1&roomId=2&userRole=-1") << false << 2 << "1" << "" << qint64(0);
        QTest::addRow("role 0") << QByteArray("userId=1&roomId=2&userRole=0") << false << 2 << "1" << "" << qint64(0);
        // A user id is never cut: a longer one than any id is a parameter error.
        QTest::addRow("user id of 256") << "userId=" + QByteArray(256, 'u') + "&roomId=2" << true << 2
                                        << QString(256, QLatin1Char('u')) << "" << qint64(0);
        // One above the limit. The id is refused whole and the field stays empty, where a long
        // nickname would be shortened: a cut id could name another user.
        QTest::addRow("user id of 257") << "userId=" + QByteArray(257, 'u') + "&roomId=2" << false << 2 << "" << "" << qint64(0);
        QTest::addRow("user id of 45000") << "userId=" + QByteArray(45000, '7') + "&roomId=2" << false << 2 << "" << ""
                                          << qint64(0);
        // A part without "=" is skipped and the parts after it are still read.
        QTest::addRow("part without =") << QByteArray("userId=1&abc&roomId=2") << true << 2 << "1" << "" << qint64(0);
        // The value ends at the second "=", so "ab=cd" is stored as "ab".
        QTest::addRow("value with =") << QByteArray("userId=1&roomId=2&token=ab=cd") << true << 2 << "1" << "ab" << qint64(0);
        // The user id has been stored by the time the missing room makes the link fail.
        QTest::addRow("no room") << QByteArray("userId=1&nickName=x") << false << 2 << "1" << "" << qint64(0);
        // A repeated user id replaces the earlier one; a repeated room id is refused, as
        // idNotANumber_data shows.
        QTest::addRow("last wins") << QByteArray("userId=1&userId=7&roomId=2") << true << 2 << "7" << "" << qint64(0);
        QTest::addRow("no percent decoding") << QByteArray("userId=a%20b&roomId=2") << true << 2 << "a%20b" << "" << qint64(0);
        QTest::addRow("utf8 nick") << QByteArray("userId=\xe5\xbc\xa0&roomId=2") << true << 2 << QString::fromUtf8("\xe5\xbc\xa0") << "" << qint64(0);
        // Lesson times that do not read, or a lesson that ends before it starts, are a
        // parameter error.
        QTest::addRow("end before start") << QByteArray("userId=1&roomId=2&StartTime=2019/5/1 9:1:30&EndTime=2019/5/1 9:0:0")
                                          << false << 2 << "1" << "" << qint64(-1);
        // A lesson of no length is accepted; the limit lies between equal times and an end before
        // the start.
        QTest::addRow("end at start") << QByteArray("userId=1&roomId=2&StartTime=2019/5/1 9:0:0&EndTime=2019/5/1 9:0:0")
                                      << true << 2 << "1" << "" << qint64(0);
        // A time without seconds is not completed with :00 but refused.
        QTest::addRow("start without seconds") << QByteArray("userId=1&roomId=2&StartTime=2019/5/1 9:5&EndTime=2019/5/1 9:50:0")
                                               << false << 2 << "1" << "" << kAnyDuration;
        QTest::addRow("end unreadable") << QByteArray("userId=1&roomId=2&StartTime=2019/5/1 9:0:0&EndTime=tomorrow")
                                        << false << 2 << "1" << "" << kAnyDuration;
        // An empty time counts as present and unreadable, which differs from leaving the key out.
        // No duration is worked out, so it stays 0.
        QTest::addRow("start empty") << QByteArray("userId=1&roomId=2&StartTime=") << false << 2 << "1" << "" << qint64(0);
        // The text has the right shape but names no real day; it must not roll over to 1 June.
        QTest::addRow("start of day 32") << QByteArray("userId=1&roomId=2&StartTime=2019/5/32 9:0:0&EndTime=2019/6/1 9:0:0")
                                         << false << 2 << "1" << "" << kAnyDuration;
    }

    void pairs()
    {
        QFETCH(QByteArray, params);
        QFETCH(bool, ok);
        QFETCH(int, role);
        QFETCH(QString, userId);
        QFETCH(QString, token);
        QFETCH(qint64, duration);
        QCOMPARE(info()->analysisParam(launchUrl(params)), ok);
        QCOMPARE(info()->loginInfo.userRole, role);
        QCOMPARE(info()->loginInfo.userId, userId);
        QCOMPARE(info()->courseInfo.token, token);
        // Durations are whole minutes with the rest dropped towards zero: an end 90 seconds before
        // the start gives -1, not -2.
        if (duration != kAnyDuration)
            QCOMPARE(info()->courseInfo.durationMinutes, duration);
    }

    void failures_data()
    {
        // The payload must follow exactly one "//?". The first two rows have none and two of them;
        // the last two have a proper marker but nothing usable behind it.
        QTest::addColumn<QString>("url");
        QTest::addRow("no marker") << QStringLiteral("tekoclient:abc");
        QTest::addRow("two markers") << QStringLiteral("a//?b//?c");
        QTest::addRow("empty payload") << QStringLiteral("tekoclient://?");
        QTest::addRow("garbage payload") << QStringLiteral("tekoclient://?!!!***");
    }

    void failures()
    {
        QFETCH(QString, url);
        // Neither the default 0 nor the expected 1, so the check below shows that the failing call
        // itself wrote the value.
        info()->courseInfo.roomType = 5;
        QVERIFY(!info()->analysisParam(url));
        // Even a failing URL marks the lesson as one with camera.
        QCOMPARE(info()->courseInfo.roomType, 1);
        QCOMPARE(info()->courseInfo.roomId, -1);
    }

    // A room or lesson id that is not a decimal number, a room id that is not positive
    // or comes twice, a negative lesson id fail like a link that does not parse,
    // whatever else the link holds; the previous room (or the first one) stays.
    void idNotANumber_data()
    {
        QTest::addColumn<QByteArray>("params");
        QTest::addRow("room letters") << QByteArray("userId=1&roomId=abc");
        QTest::addRow("room empty") << QByteArray("userId=1&roomId=");
        QTest::addRow("room trailing letters") << QByteArray("userId=1&roomId=12ab");
        QTest::addRow("room fraction") << QByteArray("userId=1&roomId=1.5");
        // Larger than a 32-bit int can hold; it must fail and not wrap round to some other room.
        QTest::addRow("room too large") << QByteArray("userId=1&roomId=99999999999");
        // The first room id is good and may already be stored when the second one fails.
        QTest::addRow("room later bad") << QByteArray("userId=1&roomId=5&roomId=x");
        QTest::addRow("lesson letters") << QByteArray("userId=1&roomId=5&lessonid=abc");
        QTest::addRow("room 0") << QByteArray("userId=1&roomId=0");
        QTest::addRow("room negative") << QByteArray("userId=1&roomId=-5");
        QTest::addRow("room -1") << QByteArray("userId=1&roomId=-1");
        QTest::addRow("second room") << QByteArray("userId=1&roomId=5&roomId=6");
        // Repeating the room id is refused even when both values agree.
        QTest::addRow("second room the same") << QByteArray("userId=1&roomId=5&roomId=5");
        QTest::addRow("lesson negative") << QByteArray("userId=1&roomId=5&lessonid=-3");
    }
    void idNotANumber()
    {
        QFETCH(QByteArray, params);
        // Stands for a room from an earlier link, so a parser that reset or overwrote it with a
        // bad value would be noticed.
        info()->courseInfo.roomId = 77;
        QVERIFY(!info()->analysisParam(launchUrl(params)));
        // 77 if the link's room was refused, 5 if a good first room was taken before a later part
        // failed. A bad value such as 0, -5 or 12 must never be stored.
        QVERIFY(info()->courseInfo.roomId == 77 || info()->courseInfo.roomId == 5);
        QVERIFY(info()->courseInfo.lessonId == -1);
    }

    void urlSafeAlphabet()
    {
        // Bytes chosen so that the standard encoding holds "+", "/" and "=".
        const QByteArray params("userId=>>>???&roomId=3&nickName=\xfb\xff");
        // Makes sure the sample does use a character that launchUrl has to swap; otherwise the
        // test would pass without trying the URL-safe alphabet.
        QVERIFY(params.toBase64().contains('+') || params.toBase64().contains('/'));
        QVERIFY(info()->analysisParam(launchUrl(params)));
        QCOMPARE(info()->loginInfo.userId, QStringLiteral(">>>???"));
        QCOMPARE(info()->courseInfo.roomId, 3);
    }

    void keepsPreviousRoom()
    {
        info()->courseInfo.roomId = 77;
        info()->loginInfo.userId = QStringLiteral("9");
        // This link carries neither user nor room. It is accepted because the fields already hold
        // both, so the parser judges the state after reading and not the link alone.
        QVERIFY(info()->analysisParam(launchUrl("nickName=Bob")));
        QCOMPARE(info()->courseInfo.roomId, 77);
        QCOMPARE(info()->loginInfo.userNickName, QStringLiteral("Bob"));
    }

    void tokensNotLogged()
    {
        QStringList seen;
        // Only a lambda without captures converts to the message handler's function pointer, so it
        // reaches the local list through this static pointer. The pointer is assigned separately
        // because a static's initializer runs just once.
        static QStringList *sink = nullptr;
        sink = &seen;
        QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            sink->append(m);
        });
        info()->analysisParam(launchUrl("userId=1&roomId=2&token=SECRET1&token2=SECRET2"));
        // The old handler returns before the checks, so their own output does not land in the list
        // and nothing writes to it after it is gone.
        qInstallMessageHandler(old);
        // With no messages at all the loop below would pass without having looked at anything.
        QVERIFY(!seen.isEmpty());
        for (const QString &line : qAsConst(seen)) {
            QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
        }
        QVERIFY(seen.join(QString()).contains(QLatin1String("start by params are")));
    }

    void formatDateTime_data()
    {
        // Numbers are padded to four digits for the year and two for the rest. Text without the
        // expected separators comes back unchanged, as the rows with dashes and a single word
        // show.
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addRow("short fields") << "2019/5/1 9:5:3" << "2019/05/01 09:05:03";
        // The year is only padded, never moved into a century: 19 becomes 0019.
        QTest::addRow("short year") << "19/5/1 9:5:3" << "0019/05/01 09:05:03";
        // A time that lacks a field is dropped and the date alone returned. The row with two
        // blanks ends the same way.
        QTest::addRow("no seconds") << "2019/5/1 9:5" << "2019/05/01";
        QTest::addRow("dashes unchanged") << "2019-05-01 09:05:03" << "2019-05-01 09:05:03";
        QTest::addRow("single word") << "word" << "word";
        QTest::addRow("two blanks") << "2019/5/1  9:5:3" << "2019/05/01";
        // Padding sets a least width and cuts nothing, so 123 stays as it is.
        QTest::addRow("wide number") << "2019/123/1 9:5:3" << "2019/123/01 09:05:03";
        // Fields that are not numbers become zeros, so the result has the right shape but is no
        // valid date.
        QTest::addRow("letters") << "ab/c/d e:f:g" << "0000/00/00 00:00:00";
    }

    void formatDateTime()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(KyUserInfo::formatDateTimeString(in), out);
    }
};

QTEST_GUILESS_MAIN(TestLaunchUrl)
#include "tst_launchurl.moc"
