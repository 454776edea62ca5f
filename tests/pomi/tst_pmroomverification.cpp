/*
 * Drives PmRoomVerification against a local service double and checks the outcome it signals and
 * the room name it leaves in the shared KyUserInfo. Each row of answers_data is one reply of the
 * double, and answers turns it into a single verify call. init puts the double and the room name
 * back to a known state before each row, so no row sees what an earlier one left. ticks sends no
 * request and calls the timer slot itself, which keeps it independent of real time.
 */
#include <pmnetworkrequest.h>
#include <pmroomverification.h>

#include <kyuserinfo.h>
#include <servicedouble.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kConnectFailed = QStringLiteral("Connect to the server failed");
}

class TestPmRoomVerification : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void answers_data();
    void answers();
    void ticks();

private:
    KyTest::ServiceDouble m_svc;
    int m_mark = 0; // verification requests before the running test
};

void TestPmRoomVerification::initTestCase()
{
    QVERIFY(m_svc.start());
}

void TestPmRoomVerification::init()
{
    QVERIFY(m_svc.reset());
    // Counted after the reset, so the check in answers looks for growth from here and holds
    // whether or not a reset empties the log.
    m_mark = m_svc.requests(QStringLiteral("/room/verify")).size();
    // The instance outlives a single row. This text marks "not touched": failing rows expect to
    // find it again, successful ones expect it replaced.
    KyUserInfo::instance()->courseInfo.roomName = QStringLiteral("from the course list");
}

void TestPmRoomVerification::answers_data()
{
    QTest::addColumn<QJsonObject>("answer"); // empty: the double's own route
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("roomName");

    const auto json = [](const QJsonValue &v) {
        return v.isArray() ? QJsonObject{{"json", v.toArray()}} : QJsonObject{{"json", v.toObject()}};
    };
    // An empty answer skips the scripting in answers, so the double replies by itself to
    // roomId=77.
    QTest::addRow("errorcode 0 keeps its members") << QJsonObject() << true << QString() << QStringLiteral("Room 77");
    QTest::addRow("object without errorcode") << json(QJsonObject{{"room_name", "Physics"}}) << true << QString()
                                              << QStringLiteral("Physics");
    // An array counts as success but carries no room_name, so the name is expected to become empty
    // rather than stay as init set it.
    QTest::addRow("array") << json(QJsonArray{1, 2}) << true << QString() << QString();
    QTest::addRow("errorcode with message") << json(QJsonObject{{"errorcode", 3}, {"errormsg", "room closed"}})
                                            << false << QStringLiteral("room closed")
                                            << QStringLiteral("from the course list");
    // Failures that bring no message of their own share one fallback text: errorcode 5 alone here,
    // and the two rows below.
    QTest::addRow("errorcode without message") << json(QJsonObject{{"errorcode", 5}}) << false << kConnectFailed
                                               << QStringLiteral("from the course list");
    QTest::addRow("not JSON") << QJsonObject{{"body", "<html/>"}} << false << kConnectFailed
                              << QStringLiteral("from the course list");
    QTest::addRow("network error") << QJsonObject{{"destroy", true}, {"sticky", true}} << false << kConnectFailed
                                   << QStringLiteral("from the course list");
}

void TestPmRoomVerification::answers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, success);
    QFETCH(QString, error);
    QFETCH(QString, roomName);

    if (!answer.isEmpty())
        QVERIFY(m_svc.script(QStringLiteral("GET /room/verify"), answer));
    PmRoomVerification verification;
    QSignalSpy result(&verification, &PmRoomVerification::sigResult);
    verification.verify(QUrl(m_svc.httpUrl() + QStringLiteral("/room/verify?roomId=77")));
    // wait only counts signals that arrive after it is entered, so the result has to come through
    // the event loop and not from inside verify.
    QVERIFY(result.wait(10000));
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.at(0).at(0).toBool(), success);
    QCOMPARE(result.at(0).at(1).toString(), error);
    QCOMPARE(KyUserInfo::instance()->courseInfo.roomName, roomName);
    QVERIFY(m_svc.requests(QStringLiteral("/room/verify")).size() > m_mark);
}

// The one-second tick, driven by hand: loading window at 3, failure at 8.
void TestPmRoomVerification::ticks()
{
    PmRoomVerification verification;
    QSignalSpy result(&verification, &PmRoomVerification::sigResult);
    QSignalSpy loading(&verification, &PmRoomVerification::sigShowLoadingWindow);
    // Indexed by tick - 1: tick 3 reads entry 2, the first 1. The later entries stay at 1, so a
    // second loading signal fails the test.
    const int expectedLoading[] = {0, 0, 1, 1, 1, 1, 1, 1};
    for (int tick = 1; tick <= 8; ++tick) {
        // Runs the slot directly, as the object lives in this thread, so both counts are up to
        // date on the next line. False would mean that no such slot exists.
        QVERIFY(QMetaObject::invokeMethod(&verification, "onTimeout"));
        QCOMPARE(loading.size(), expectedLoading[tick - 1]);
        QCOMPARE(result.size(), tick == 8 ? 1 : 0);
    }
    QCOMPARE(result.at(0).at(0).toBool(), false);
    QCOMPARE(result.at(0).at(1).toString(),
             QStringLiteral("Something unexpected happened when you entered the classroom. It may be that the "
                            "network is unstable. Please try again"));
    QCOMPARE(KyUserInfo::instance()->courseInfo.roomName, QStringLiteral("from the course list"));
}

QTEST_GUILESS_MAIN(TestPmRoomVerification)
#include "tst_pmroomverification.moc"
