// The API client against the service double over real HTTP or HTTPS (KY_API_SCHEME).
// The functions run in order: the first ones see a client without a token.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QMutex>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <aestools.h>
#include <kylog.h>
#include <kynetworkrequest.h>
#include <kyoption.h>
#include <kyservertime.h>
#include <kyuserinfo.h>
#include <kyvendormanager.h>

#include "apifixture.h"
#include "kytest.h"

using namespace ApiTest;

namespace {

// One loginFinished signal as the lambda in initTestCase() recorded it. Keeping each signal as an
// entry lets a test check how many arrived as well as what they carried.
struct Login
{
    bool result;
    QString message;
    QVariantMap info;
    int loginType;
};

// One roomlistReady signal, kept in the same way as a Login but without a type, as that signal
// carries none.
struct Rooms
{
    bool result;
    QString message;
    QVariantMap info;
};

// Hashes the UTF-8 bytes and gives 32 lower-case hex digits, the form the tests expect in
// "PassWord" of a /Pomi/Login request. An empty text still hashes to 32 digits, so an empty
// password is not sent as an empty field there.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The default lifetime of 7200 seconds keeps the client's renewal timer from firing while the
// tests run. The value is a QJsonValue so that a row can pass text or leave the field out.
QJsonObject tokenAnswer(const QJsonValue &expires = 7200)
{
    QJsonObject json{{"access_token", kToken}, {"token_type", "bearer"}};
    // An Undefined value leaves the key out altogether, which the "missing" row of tokenRenewal()
    // needs. A JSON null is not Undefined and would be inserted.
    if (!expires.isUndefined())
        json.insert("expires_in", expires);
    return QJsonObject{{"json", json}};
}

// Builds the main API's envelope, in which Code 0 means success. "Message" and "Data" are put in
// even when empty or null, so rows that need a field to be absent write their JSON by hand.
QJsonObject mainAnswer(const QJsonValue &data, int code = 0, const QString &message = QString())
{
    return QJsonObject{{"json", QJsonObject{{"Code", code}, {"Message", message}, {"Data", data}}}};
}

// The class API reports its result as the text "resCode" inside "head" instead of a number. Rows
// that test a missing head or body cannot use this helper, because it puts both in.
QJsonObject classAnswer(const QString &resCode, const QJsonObject &body = {})
{
    return QJsonObject{{"json", QJsonObject{{"head", QJsonObject{{"resCode", resCode}, {"resMessage", "m"}}},
                                            {"body", body}}}};
}

// Splits one program into two runs. With the variable set, only the test functions that sit out
// the long waits and watchdogs go on; without it those skip and the others run. It is read once,
// before main() starts.
const bool slowRun = qEnvironmentVariableIsSet("KY_API_SLOW");


// Taken from the client, so that the rows at kLimit and kLimit + 1 stay on the two sides of the
// boundary if the limit changes.
const qint64 kLimit = KyNetworkRequest::maxAnswerBytes;

// The answer followed by blanks up to size bytes (the same JSON); chunked: without a length.
QJsonObject padded(QJsonObject answer, qint64 size, bool chunked = false)
{
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53. The largest size used
    // here, 256 MiB or 2^28, therefore arrives at the double unrounded.
    answer.insert("padTo", double(size));
    // Without an announced length the client cannot refuse the answer from its headers and has to
    // notice the limit while it reads.
    if (chunked)
        answer.insert("chunked", true);
    return answer;
}

// RowTimeout looks for this key, so a data row that uses this answer gets the short time-out as
// well.
const QJsonObject kNoAnswer{{"noAnswer", true}};

// The debug lines written while one lives (from any thread).
class LogCapture
{
public:
    // Only one capture may live at a time: the lines and the previous handler are static, because
    // a Qt message handler is a plain function without an object. A second capture would store
    // handler() as its own predecessor, and the forwarding would then call itself without end.
    LogCapture()
    {
        // The lock is held until previous() is set. A message from another thread that reaches
        // handler() in between waits at its own lock and is then forwarded properly.
        QMutexLocker lock(&mutex());
        captured().clear();
        previous() = qInstallMessageHandler(handler);
    }
    // Puts the earlier handler back. The captured lines stay in the static list until the next
    // capture clears them.
    ~LogCapture() { qInstallMessageHandler(previous()); }
    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return captured();
    }
    // Counts the lines that contain the text, with case respected. A line that holds it twice
    // counts once.
    int count(const QString &part) const { return lines().filter(part).size(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            // The lock ends with this inner block, so the previous handler runs without it and a
            // thread reading the lines is held up only for the append.
            QMutexLocker lock(&mutex());
            captured() << text;
        }
        if (previous())
            previous()(type, context, text);
    }
    static QMutex &mutex()
    {
        // Created at first use. The language makes this initialization thread-safe, so the first
        // message may come from any thread. The list and the saved handler below work in the same
        // way.
        static QMutex m;
        return m;
    }
    static QStringList &captured()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
};

// A row whose answer never comes ends after a short time-out instead of the shipped one.
struct RowTimeout
{
    // Make it before the call is sent, so that the request goes out with the short time-out. Rows
    // with any other answer keep the client's default.
    RowTimeout(KyNetworkRequest *client, const QJsonObject &answer)
        : api(client)
    {
        if (answer.value("noAnswer").toBool())
            api->setRequestTimeoutMs(1500);
    }
    // Runs on every way out of the test function, also when a QCOMPARE or QTRY macro returns
    // early, so the next row starts with the default time-out.
    ~RowTimeout() { api->setRequestTimeoutMs(KyNetworkRequest::defaultRequestTimeoutMs); }
    KyNetworkRequest *api;
};

} // namespace

// One client and one double serve all test functions. init() empties the signal records and resets
// the double before each of them, while the client's token, its timers, KyUserInfo and the
// settings carry over. Most tests therefore script an answer, take a request count, make the call,
// and then compare both the recorded signals and the logged request. A test that changes shared
// settings or time-outs has to put them back.
class TstNetworkRequest : public QObject
{
    Q_OBJECT

    KyTest::ServiceDouble svc;
    Scheme scheme = Scheme::Http;
    KyNetworkRequest *api = nullptr;
    // These records are filled by the connections made in initTestCase() and emptied by init().
    // Lists are used so that an unwanted second signal shows up in the size.
    QList<Login> logins;
    QList<Rooms> rooms;
    QList<QPair<int, int>> proRs;
    QList<int> timeouts;
    int tokenFailures = 0;

    // Callers pass an empty path to count over all paths. They take a count before the call and
    // compare against it afterwards. Unlike last(), this also counts the double's "answerCut"
    // notes.
    int count(const QString &path) const { return svc.requests(path).size(); }
    // The last request to path (not the double's note of an answer the client left).
    QJsonObject last(const QString &path) const
    {
        // Searches from the newest entry backwards. With no match the caller gets an empty object,
        // so its comparisons fail with readable values instead of an index running out of range.
        const QJsonArray all = svc.requests(path);
        for (int i = all.size() - 1; i >= 0; --i)
            if (all.at(i).toObject().value("kind").toString() != QLatin1String("answerCut"))
                return all.at(i).toObject();
        return QJsonObject();
    }
    // The timer is reached through its object name, so that name is part of what these tests rely
    // on; findChild() gives null when no child carries it. The tests read an active timer as "the
    // client has a token".
    QTimer *tokenTimer() const { return api->findChild<QTimer *>(QStringLiteral("tokenTimer")); }
    // An answer many times the limit is read no further than some way past it: the
    // double logs how much it had written when the client left.
    bool readingStopped(const QString &path, const QJsonObject &answer) const
    {
        // Rows padded to less than 16 times the limit pass at once, among them the ones at 16 MiB
        // and one byte above. How much of such an answer was written is not examined.
        if (answer.value("padTo").toDouble() < 16 * kLimit)
            return true;
        // Minus one stands for "no note yet", so a note of 0 bytes would still count as a cut.
        qint64 sent = -1;
        // The double may log the cut after the client has already reported its failure, so the
        // note is polled for up to 10 seconds.
        const bool cut = QTest::qWaitFor([&] {
            for (const QJsonValue &e : svc.requests(path))
                if (e.toObject().value("kind").toString() == QLatin1String("answerCut"))
                    sent = qint64(e.toObject().value("sent").toDouble());
            return sent >= 0;
        }, 10000);
        if (!cut || sent >= 8 * kLimit)
            qWarning() << "the double wrote" << sent << "bytes of" << answer.value("padTo").toDouble();
        // The bound is half the smallest size examined: of 256 MiB fewer than 128 MiB may have
        // been written. The distance to the 16 MiB limit leaves room for data that was written but
        // still sat in buffers when the client left.
        return cut && sent < 8 * kLimit;
    }
    // A token in the client (the tests that follow the first ones rely on it).
    bool ensureToken()
    {
        // An active renewal timer shows that an earlier answer brought a token, and no request is
        // made then. Tests that count token requests call this first and take their counts after
        // it.
        if (tokenTimer()->isActive())
            return true;
        const int before = count("/token");
        svc.script("POST /token", tokenAnswer());
        api->getToken();
        // Waiting for the request alone is not enough, since the double logs it before the client
        // has handled the answer. The timer starts only with the answer.
        return svc.waitForRequests("/token", before + 1) && QTest::qWaitFor([&] { return tokenTimer()->isActive(); });
    }

private slots:
    void initTestCase()
    {
        scheme = schemeFromEnvironment();
        // Staging comes before the first use of the client, as the fixture demands. When it fails,
        // QVERIFY ends this function and Qt Test runs none of the others.
        QVERIFY(stage(svc, scheme));
        api = KyNetworkRequest::instance();
        // These connections last for the whole run. Because they are made first, their lambdas
        // also run before those a test connects to the same signal later, which
        // lifeCycleOnClosingConnections() depends on.
        connect(api, &KyNetworkRequest::loginFinished, this,
                [this](const TekoResult &r, const QVariantMap &info, int type) {
                    logins.append(Login{r.result, r.message, info, type});
                });
        connect(api, &KyNetworkRequest::roomlistReady, this, [this](const TekoResult &r, const QVariantMap &info) {
            rooms.append(Rooms{r.result, r.message, info});
        });
        connect(api, &KyNetworkRequest::signalProRs, this, [this](int t, int r) { proRs.append({t, r}); });
        connect(api, &KyNetworkRequest::signalStartClassTimeout, this, [this](int t) { timeouts.append(t); });
        connect(api, &KyNetworkRequest::getTokenFailed, this, [this] { ++tokenFailures; });
        // Later tests look for this id in the requests under the names LoginId, teacherTekoId,
        // ppid and ppId, and for token2 in the bodies of the class API.
        KyUserInfo::instance()->loginInfo.userId = QStringLiteral("u-1001");
        KyUserInfo::instance()->courseInfo.token2 = QString::fromLatin1(kToken2);
    }

    // Qt Test calls this before each test function and each data row. A signal still on its way
    // from the row before would land in the emptied lists, so a test has to see its own calls
    // finished before it ends.
    void init()
    {
        logins.clear();
        rooms.clear();
        proRs.clear();
        timeouts.clear();
        tokenFailures = 0;
        QVERIFY(svc.reset());
    }

    // Before any token the header holds the word alone; the update check's body.
    void callsBeforeFirstToken()
    {
        if (slowRun)
            QSKIP("fast run only");
        // This has to be the first function that makes the client talk: once a token has arrived
        // the header would carry it. The call also shows that the update check does not wait for a
        // token, as a login does.
        api->checkUpdate(QStringLiteral("3.2.1"));
        QVERIFY(svc.waitForRequests("/Pomi/CheckPoMiUpdate"));
        const QJsonObject r = last("/Pomi/CheckPoMiUpdate");
        QCOMPARE(r.value("method").toString(), QStringLiteral("POST"));
        // The double's HTTP parser drops the trailing blank of "bearer ".
        QCOMPARE(header(r, "authorization").trimmed(), QStringLiteral("bearer"));
        QCOMPARE(header(r, "content-type"), QStringLiteral("application/json"));
        QCOMPARE(body(r), (QJsonObject{{"System", 2}, {"Version", "3.2.1"}}));
        // Sent indented.
        QVERIFY(r.value("body").toString().contains(QLatin1String("\n    \"System\": 2")));
    }

    // A login without a token waits 5000 ms while events go on; the token request
    // and its IP lookup; the bearer header that follows.
    void tokenWaitBeforeLogin()
    {
        if (!slowRun)
            QSKIP("slow run only");
        // The token's answer is held back for 1000 ms, well inside the wait. The login is still
        // expected to take the full wait, so the early arrival of the token must not shorten it.
        svc.script("POST /token", QJsonObject{{"json", tokenAnswer().value("json")}, {"delayMs", 1000}});
        bool timerRan = false;
        // This fires only if events are processed while the calls below block. timerRan is checked
        // before the test itself waits for anything, so the loop that fires it has to run inside
        // the client.
        QTimer::singleShot(1000, this, [&] { timerRan = true; });
        QElapsedTimer t;
        t.start();
        api->getToken();
        api->login(QStringLiteral("teacher.wang"), QString::fromLatin1(kPassword), 3, 1);
        const qint64 waited = t.elapsed();
        // The bound lies 100 ms below the nominal 5000 ms to allow for coarse timers.
        QVERIFY2(waited >= 4900, qPrintable(QString::number(waited)));
        QVERIFY(timerRan);
        QVERIFY(svc.waitForRequests("/Pomi/Login"));
        QTRY_COMPARE(logins.size(), 1);
        QVERIFY(logins.first().result);

        const QJsonObject tok = last("/token");
        const QJsonObject login = last("/Pomi/Login");
        // The bound holds even if the time is counted from the token's answer: 5000 ms of waiting
        // less the 1000 ms delay leaves 4000, with 200 ms of tolerance.
        QVERIFY(login.value("time").toDouble() - tok.value("time").toDouble() >= 3800);
        QCOMPARE(tok.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(header(tok, "content-type"), QStringLiteral("application/x-www-form-urlencoded"));
        QVERIFY(header(tok, "authorization").isEmpty());
        QCOMPARE(tok.value("body").toString(),
                 QStringLiteral("client_id=%1&client_secret=%2&grant_type=client_credentials")
                     .arg(QLatin1String(kClientId), QLatin1String(kClientSecret)));
        QVERIFY(svc.waitForRequests("/service/getIpInfo2.php"));
        QCOMPARE(last("/service/getIpInfo2.php").value("query").toObject(), (QJsonObject{{"ip", "myip"}}));
        QVERIFY(header(last("/service/getIpInfo2.php"), "authorization").isEmpty());

        QCOMPARE(header(login, "authorization"), QStringLiteral("bearer ") + QLatin1String(kToken));
        QCOMPARE(body(login), (QJsonObject{{"LoginName", "teacher.wang"}, {"PassWord", md5(kPassword)}}));
        // "expires_in" counts seconds and QTimer milliseconds, so 7200 becomes 7200000.
        QCOMPARE(tokenTimer()->interval(), 7200 * 1000);
    }

    void tokenRenewal_data()
    {
        QTest::addColumn<QJsonValue>("expires");
        QTest::addColumn<int>("intervalMs");
        QTest::addRow("7200 s") << QJsonValue(7200) << 7200 * 1000;
        QTest::addRow("zero") << QJsonValue(0) << 60000;
        QTest::addRow("missing") << QJsonValue(QJsonValue::Undefined) << 60000;
        QTest::addRow("below a minute") << QJsonValue(5) << 60000;
        // A quoted number is no JSON number and is treated like a missing one. The expected
        // interval is the floor of 60000 ms, not 7200000.
        QTest::addRow("text") << QJsonValue("7200") << 60000;
    }
    // Renewal follows "expires_in" but never comes sooner than a minute (no hot loop).
    void tokenRenewal()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QJsonValue, expires);
        QFETCH(int, intervalMs);
        QTimer *timer = tokenTimer();
        QVERIFY(timer);
        // Stopping the timer and giving it an interval of 1 wipes out what the row before left. An
        // active timer with the expected interval can then only come from this row's answer.
        timer->stop();
        timer->setInterval(1);
        svc.script("POST /token", tokenAnswer(expires));
        const int before = count("/token");
        api->getToken();
        QTRY_VERIFY(timer->isActive());
        QCOMPARE(timer->interval(), intervalMs);
        // A zero lifetime taken literally would fire the timer again and again within these 300
        // ms. The count may rise by just the one request made above.
        QTest::qWait(300);
        QCOMPARE(count("/token"), before + 1);
    }

    // Failure, retry after 500 ms, failure signal; a success restores one retry.
    void tokenRetryBudget()
    {
        if (slowRun)
            QSKIP("fast run only");
        const int before = count("/token");
        // (A dropped connection is not used here: the network layer sends the request
        // once more by itself, which would shift the scripted answers.)
        svc.script("POST /token", QJsonArray{QJsonObject{{"status", 503}}, QJsonObject{{"status", 500}},
                                             QJsonObject{{"status", 500}}, tokenAnswer(),
                                             QJsonObject{{"status", 502}}, tokenAnswer()});
        // The six scripted answers are used up in order. The first call takes 503 and, on its
        // retry, 500, which gives the first failure signal. The second call takes the next 500
        // without a retry. The third succeeds and restores the retry, so the fourth can take 502
        // and then the last success. That makes six requests and two failure signals.
        api->getToken();
        QTRY_COMPARE(tokenFailures, 1);
        QCOMPARE(count("/token"), before + 2);
        const QJsonArray all = svc.requests("/token");
        // Indexing from the earlier count picks out the first call's attempt and its retry. The
        // bound of 450 leaves 50 ms of tolerance on the 500 ms delay.
        QVERIFY(all.at(before + 1).toObject().value("time").toDouble()
                    - all.at(before).toObject().value("time").toDouble() >= 450);
        api->getToken();                                   // budget spent: fails at once
        QTRY_COMPARE(tokenFailures, 2);
        QCOMPARE(count("/token"), before + 3);
        api->getToken();                                   // success
        QVERIFY(svc.waitForRequests("/token", before + 4));
        QTRY_VERIFY(tokenTimer()->isActive());
        api->getToken();                                   // failure, retried once
        QVERIFY(svc.waitForRequests("/token", before + 6));
        // Leaves time for an unwanted third failure signal or a seventh request to show before the
        // two counts are compared.
        QTest::qWait(200);
        QCOMPARE(tokenFailures, 2);
        QCOMPARE(count("/token"), before + 6);
    }

    // Every token request is followed by one IP lookup; an empty address means none.
    void ipLookupSetting()
    {
        if (slowRun)
            QSKIP("fast run only");
        QVERIFY(ensureToken());
        const int lookups = count("/service/getIpInfo2.php");
        const int tokens = count("/token");
        // The setting is changed under the running client, so this also checks that the address is
        // read when the token request is made and not just once at start-up.
        KyOption::settings()->setOption("Service", "ipLookupUrl", QString());
        svc.script("POST /token", tokenAnswer());
        api->getToken();
        QVERIFY(svc.waitForRequests("/token", tokens + 1));
        // Nothing announces a lookup that is not made, so the test gives it 300 ms to appear.
        QTest::qWait(300);
        QCOMPARE(count("/service/getIpInfo2.php"), lookups);
        KyOption::settings()->setOption("Service", "ipLookupUrl", base(svc, scheme));
        svc.script("GET /service/getIpInfo2.php",
                   QJsonObject{{"json", QJsonObject{{"code", 0}, {"data", QJsonObject{{"ip", "10.1.2.3"}}}}}});
        svc.script("POST /token", tokenAnswer());
        api->getToken();
        QVERIFY(svc.waitForRequests("/service/getIpInfo2.php", lookups + 1));
        QTRY_COMPARE(api->getIpMap().value("ip").toString(), QStringLiteral("10.1.2.3"));
        // A lookup answered with a code other than 0 must not touch the stored result. That is why
        // the value from the answer before is expected once more below.
        svc.script("GET /service/getIpInfo2.php", QJsonObject{{"json", QJsonObject{{"code", 3}, {"data", QJsonObject{}}}}});
        svc.script("POST /token", tokenAnswer());
        api->getToken();
        QVERIFY(svc.waitForRequests("/service/getIpInfo2.php", lookups + 2));
        QTest::qWait(200);
        QCOMPARE(api->getIpMap().value("ip").toString(), QStringLiteral("10.1.2.3"));
    }

    void envelope_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addRow("success") << QByteArray(R"({"Code":0,"Data":{"a":1}})") << true << "";
        QTest::addRow("no code") << QByteArray(R"({"Data":{"a":1}})") << true << "";
        // A Code that is text or has a fraction does not count as a failure code and passes like a
        // missing one. In these rows only the whole number 3 makes a failure.
        QTest::addRow("code as text") << QByteArray(R"({"Code":"5","Data":{"a":1}})") << true << "";
        QTest::addRow("fractional code") << QByteArray(R"({"Code":1.5,"Data":{"a":1}})") << true << "";
        QTest::addRow("failure, no message") << QByteArray(R"({"Code":3,"Message":""})") << false
                                             << "Connect to the server failed";
        QTest::addRow("failure with message") << QByteArray(R"({"Code":3,"Message":"busy"})") << false << "busy";
        QTest::addRow("not json") << QByteArray("<html>oops</html>") << false << "Connect to the server failed";
    }
    void envelope()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        // No row carries a "ServerTime", so the server clock must read the same after the call as
        // before it.
        const uint clockBefore = KyServerTime::instance()->getServerTime();
        QJsonValue data;
        QString text;
        QCOMPARE(api->isSuccess(answer, data, text), ok);
        QCOMPARE(text, message);
        // The data is compared only for accepted answers; what a refused one leaves in it is not
        // laid down here.
        if (ok)
            QCOMPARE(data.toObject().value("a").toInt(), 1);
        QCOMPARE(KyServerTime::instance()->getServerTime(), clockBefore);
    }

    // "ServerTime" sets the client's clock, the server clock and the log's offset.
    void serverTimeOfAnswers()
    {
        if (slowRun)
            QSKIP("fast run only");
        QVERIFY(ensureToken());
        // The time is sent in whole seconds, so the fraction is lost. At 12:00:00.700 the text
        // says 12:00:05, which is only 4300 ms ahead; this is why offsets from 4000 ms on are
        // accepted.
        const QDateTime ahead = QDateTime::currentDateTime().addSecs(5);
        svc.script("POST /Pomi/AddPomiRoomIdLog",
                   QJsonObject{{"json", QJsonObject{{"Code", 0}, {"Data", QJsonValue()},
                                                    {"ServerTime", ahead.toString("yyyy-MM-dd hh:mm:ss")}}}});
        api->setEnterRoomLog(4711, 2, QStringLiteral("3.2.0"));
        QVERIFY(svc.waitForRequests("/Pomi/AddPomiRoomIdLog"));
        QTRY_VERIFY(KyServerTime::instance()->getServerOffsetTime() >= 4000);
        const QJsonObject r = last("/Pomi/AddPomiRoomIdLog");
        QCOMPARE(body(r), (QJsonObject{{"RoomId", 4711}, {"Role", 2}, {"ClientVersion", "3.2.0"}}));
        QCOMPARE(header(r, "authorization"), QStringLiteral("bearer ") + QLatin1String(kToken));
        const qint64 offset = KyServerTime::instance()->getServerOffsetTime();
        QVERIFY2(offset >= 4000 && offset <= 5000, qPrintable(QString::number(offset)));
        // Together with the range above, this leaves exactly two possible offsets, 4000 and 5000
        // ms.
        QCOMPARE(offset % 1000, 0);
        QCOMPARE(KyLog::instance()->serverOffset(), offset);
        // Both sides are whole seconds: toSecsSinceEpoch() drops the fraction that the text sent
        // to the client did not carry either.
        QCOMPARE(qint64(KyServerTime::instance()->getServerTime()), ahead.toSecsSinceEpoch());

        // Unreadable time: clocks unchanged.
        svc.script("POST /Pomi/AddPomiRoomIdLog",
                   QJsonObject{{"json", QJsonObject{{"Code", 0}, {"ServerTime", "tomorrow"}}}});
        api->setEnterRoomLog(4711, 2, QStringLiteral("3.2.0"));
        QVERIFY(svc.waitForRequests("/Pomi/AddPomiRoomIdLog", 2));
        // The second answer causes no visible change when all is well, so the test can only wait a
        // moment and then compare the offset with the earlier one.
        QTest::qWait(200);
        QCOMPARE(KyServerTime::instance()->getServerOffsetTime(), offset);
    }

    void mainApiLogin_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedPassword");  // "aes": AESTools' Base64
        QTest::addRow("line 1 one-stop student") << 1 << 1 << kPassword << "/Pomi/LoginByPPId" << "aes";
        // An empty password is passed on empty here and is not encrypted. The teacher row below
        // differs: there the hash of the empty text is expected.
        QTest::addRow("line 1 one-stop, empty") << 1 << 1 << "" << "/Pomi/LoginByPPId" << "";
        QTest::addRow("line 1 VIP student") << 1 << 2 << kPassword << "/Pomi/Login" << md5(kPassword);
        QTest::addRow("line 1 teacher") << 1 << 3 << kPassword << "/Pomi/Login" << md5(kPassword);
        QTest::addRow("line 1 teacher, empty") << 1 << 3 << "" << "/Pomi/Login" << md5("");
        QTest::addRow("line 2 teacher") << 2 << 3 << kPassword << "/Pomi/Login" << md5(kPassword);
    }
    void mainApiLogin()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(int, line);
        QFETCH(int, mode);
        QFETCH(QString, password);
        QFETCH(QString, path);
        QFETCH(QString, expectedPassword);
        QVERIFY(ensureToken());
        // The path differs between rows, so the count is taken for the row's own path.
        const int before = count(path);
        svc.script("POST " + path, mainAnswer(QJsonObject{{"LoginResult", true}, {"LoginId", "77"},
                                                          {"LoginName", "acc"}, {"LoginRole", 2}}));
        api->login(QStringLiteral("acc"), password, mode, line);
        QVERIFY(svc.waitForRequests(path, before + 1));
        QTRY_COMPARE(logins.size(), 1);
        QVERIFY(logins.first().result);
        QCOMPARE(logins.first().loginType, mode);
        QCOMPARE(logins.first().info.value("LoginId").toString(), QStringLiteral("77"));
        QCOMPARE(KyUserInfo::instance()->businessLine, line);
        QCOMPARE(KyUserInfo::instance()->loginInfo.userName, QStringLiteral("acc"));
        // What the client keeps is the password as it was entered, not the hash or cipher text it
        // sent.
        QCOMPARE(KyUserInfo::instance()->loginInfo.password, password);
        QCOMPARE(KyUserInfo::instance()->loginInfo.loginType, mode);

        const QJsonObject r = last(path);
        QCOMPARE(header(r, "authorization"), QStringLiteral("bearer ") + QLatin1String(kToken));
        QCOMPARE(header(r, "content-type"), QStringLiteral("application/json"));
        const QJsonObject b = body(r);
        // Comparing the whole key list makes an additional field in the request fail the test too.
        // QJsonObject returns its keys sorted.
        QCOMPARE(b.keys(), (QStringList{"LoginName", "PassWord"}));
        QCOMPARE(b.value("LoginName").toString(), QStringLiteral("acc"));
        const QString sent = b.value("PassWord").toString();
        if (expectedPassword == QLatin1String("aes")) {
            AESTools aes;
            // Encrypt() hands over an allocated string, which this test deletes. Comparing it with
            // the sent text works only because the same password and settings give the same cipher
            // text each time.
            QString *cipher = aes.Encrypt(&password);
            QVERIFY(cipher && !cipher->isEmpty());
            QCOMPARE(sent, *cipher);
            delete cipher;
            QVERIFY(!QByteArray::fromBase64(sent.toLatin1()).isEmpty());
        } else {
            QCOMPARE(sent, expectedPassword);
            // An expected hash that was itself wrong in form would pass the comparison above; the
            // pattern pins down 32 lower-case hex digits.
            if (!sent.isEmpty())
                QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(sent).hasMatch());
        }
    }

    void mainApiLoginFailure_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("message");
        // The envelope reports success here. The refusal is the LoginResult inside the data, and
        // the text shown comes from the envelope's message.
        QTest::addRow("wrong password") << mainAnswer(QJsonObject{{"LoginResult", false}}, 0, "wrong password")
                                        << "wrong password";
        // A missing LoginResult counts as refused. The envelope was a success without a message,
        // so the message stays empty and the general connection text is not filled in.
        QTest::addRow("no login result") << mainAnswer(QJsonObject{}) << "";
        QTest::addRow("service error") << mainAnswer(QJsonValue(), 2) << "Connect to the server failed";
        QTest::addRow("not json") << QJsonObject{{"body", "<html><body>502 Bad Gateway</body></html>"}, {"status", 502}} << "Connect to the server failed";
    }
    void mainApiLoginFailure()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QJsonObject, answer);
        QFETCH(QString, message);
        QVERIFY(ensureToken());
        svc.script("POST /Pomi/Login", answer);
        api->login(QStringLiteral("acc"), QString::fromLatin1(kPassword), 2, 1);
        QTRY_COMPARE(logins.size(), 1);
        QVERIFY(!logins.first().result);
        QCOMPARE(logins.first().message, message);
        QVERIFY(logins.first().info.isEmpty());
        // A login refused by the main API's answer still reports its mode. User-centre refusals,
        // the missing-key case and the watchdog report 0 instead.
        QCOMPARE(logins.first().loginType, 2);
    }

    // The one-stop login sends its password encrypted with the deployment's key: with
    // none configured it fails at once and nothing is sent.
    void loginNeedingTheKeyWithoutOne()
    {
        if (slowRun)
            QSKIP("fast run only");
        QVERIFY(ensureToken());
        const int before = count("/Pomi/LoginByPPId");
        KyOption *settings = KyOption::settings();
        const QString key = settings->getOption("Crypto", "aesKey", QString()).toString();
        settings->setOption("Crypto", "aesKey", QString());
        api->login(QStringLiteral("acc"), QString::fromLatin1(kPassword), 1, 1);
        // The key goes back before the first check, because a failing check leaves the function at
        // once and later tests would then run without a key. This is early enough only because the
        // client uses the key within login().
        settings->setOption("Crypto", "aesKey", key);
        QTRY_COMPARE(logins.size(), 1);
        QVERIFY(!logins.first().result);
        QVERIFY(logins.first().message.contains("encryption key"));
        QCOMPARE(logins.first().loginType, 0);
        // Covers two unwanted events at once: a request that goes out late and a second signal for
        // the same login.
        QTest::qWait(300);
        QCOMPARE(count("/Pomi/LoginByPPId"), before);
        QCOMPARE(logins.size(), 1);
    }

    // The double's demo accounts, in every login mode, with the demo settings' key:
    // the right password logs in, a wrong one is refused with the service's message.
    void demoAccounts_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        // Four ways to log in, each with the right and the wrong password, give eight rows.
        for (const bool right : {true, false}) {
            const QString pw = right ? QStringLiteral("teko-demo") : QStringLiteral("teko-demo-wrong");
            const char *tag = right ? "right" : "wrong";
            QTest::addRow("teacher, %s", tag) << "demo.teacher" << 3 << 1 << pw << right;
            QTest::addRow("VIP student, %s", tag) << "demo.student" << 2 << 1 << pw << right;
            QTest::addRow("one-stop student, %s", tag) << "demo.student" << 1 << 1 << pw << right;
            QTest::addRow("user centre, %s", tag) << "13800138000" << 2 << 2 << pw << right;
        }
    }
    void demoAccounts()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QString, account);
        QFETCH(int, mode);
        QFETCH(int, line);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QVERIFY(ensureToken());
        KyOption *settings = KyOption::settings();
        const QString key = settings->getOption("Crypto", "aesKey", QString()).toString();
        const QString iv = settings->getOption("Crypto", "aesIv", QString()).toString();
        // The settings staged for the other tests hold a different key and vector. The demo pair
        // is in place only around login(), and both values are restored before a check can end the
        // function.
        settings->setOption("Crypto", "aesKey", QStringLiteral("TekoDemoKey-0001"));
        settings->setOption("Crypto", "aesIv", QStringLiteral("TekoDemoIv--0001"));
        api->login(account, password, mode, line);
        settings->setOption("Crypto", "aesKey", key);
        settings->setOption("Crypto", "aesIv", iv);
        QTRY_COMPARE_WITH_TIMEOUT(logins.size(), 1, 10000);
        // No answer is scripted, so the result comes from the double's own check of the account
        // and password.
        QCOMPARE(logins.first().result, ok);
        if (!ok)
            QCOMPARE(logins.first().message, QStringLiteral("账号或密码错误"));
    }

    void userCentreLogin_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("loginType");
        const QJsonObject user{{"ppid", "p-9"}, {"name", "N"}, {"nickname", "nn"}, {"username", "u"}};
        QTest::addRow("one-stop student")
            << 1 << QJsonObject{{"json", QJsonObject{{"code", "SUCCESS"}, {"msg", ""}, {"data", user}}}} << true << "" << 1;
        QTest::addRow("VIP student")
            << 2 << QJsonObject{{"json", QJsonObject{{"code", "SUCCESS"}, {"data", user}}}} << true << "" << 2;
        // The code is compared with its case respected, so "success" is a refusal. Its "msg" is
        // handed on and the login type falls to 0.
        QTest::addRow("lower-case success")
            << 2 << QJsonObject{{"json", QJsonObject{{"code", "success"}, {"msg", "refused"}}}} << false << "refused" << 0;
        QTest::addRow("not json") << 1 << QJsonObject{{"body", "maintenance"}} << false << "Connect to the server failed" << 0;
    }
    void userCentreLogin()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(int, mode);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, loginType);
        // No ensureToken() here: the user centre is called without a bearer header, so these rows
        // need no token.
        const int before = count("/login");
        svc.script("POST /login", answer);
        api->login(QStringLiteral("13800000000"), QString::fromLatin1(kPassword), mode, 2);
        QVERIFY(svc.waitForRequests("/login", before + 1));
        QTRY_COMPARE(logins.size(), 1);
        QCOMPARE(logins.first().result, ok);
        QCOMPARE(logins.first().message, message);
        QCOMPARE(logins.first().loginType, loginType);
        if (ok)
            QCOMPARE(logins.first().info.value("ppid").toString(), QStringLiteral("p-9"));
        QCOMPARE(KyUserInfo::instance()->businessLine, 2);

        const QJsonObject r = last("/login");
        QVERIFY(header(r, "authorization").isEmpty());
        QCOMPARE(header(r, "content-type"), QStringLiteral("application/json;charset=UTF-8"));
        // The whole body is compared, so an added or dropped field fails the row. The password
        // field is expected as it was entered, where the main API gets a hash or cipher text.
        QCOMPARE(body(r), (QJsonObject{{"platform", "WEB"}, {"phone", "13800000000"}, {"password", kPassword},
                                       {"businessType", "PHONE_PWD"}, {"cnum", ""}, {"deviceId", "pc"},
                                       {"appId", "a"}}));
        // This body is compact JSON on one line, unlike the indented one that the update check
        // sends.
        QVERIFY(!r.value("body").toString().contains(QLatin1Char('\n')));
    }

    // 401: a new token, then the same login again on line 1.
    void reloginAfter401()
    {
        if (slowRun)
            QSKIP("fast run only");
        QVERIFY(ensureToken());
        const int logins0 = count("/Pomi/Login");
        const int tokens0 = count("/token");
        // Scripted once and without "sticky", so only the first login meets the 401. The repeated
        // one gets the double's usual answer, which accepts it.
        svc.script("POST /Pomi/Login", QJsonObject{{"status", 401}, {"json", QJsonObject{{"Message", "expired"}}}});
        svc.script("POST /token", tokenAnswer());
        api->login(QStringLiteral("teacher.li"), QString::fromLatin1(kPassword), 3, 2);
        QVERIFY(svc.waitForRequests("/Pomi/Login", logins0 + 2));
        QTRY_COMPARE(logins.size(), 1);
        QVERIFY(logins.first().result);
        QCOMPARE(logins.first().loginType, 3);
        QCOMPARE(count("/token"), tokens0 + 1);
        const QJsonArray all = svc.requests();
        // Walks through the log and moves on only at the next path it expects, so requests in
        // between, such as the IP lookup after the token, are passed over. The value 3 means that
        // login, token and login were found in this order.
        int order = 0;   // login, token, login
        for (const QJsonValue &v : all) {
            const QString p = v.toObject().value("path").toString();
            if (order == 0 && p == "/Pomi/Login" && v.toObject().value("time").toDouble() > 0)
                order = 1;
            else if (order == 1 && p == "/token")
                order = 2;
            else if (order == 2 && p == "/Pomi/Login")
                order = 3;
        }
        QCOMPARE(order, 3);
        QCOMPARE(body(last("/Pomi/Login")).value("PassWord").toString(), md5(kPassword));
        QCOMPARE(KyUserInfo::instance()->businessLine, 1);
    }

    // A service that refuses every login with 401: one token renewal, then the
    // login fails with the answer's message; no further requests follow.
    void reloginRefusedAgain()
    {
        if (slowRun)
            QSKIP("fast run only");
        QVERIFY(ensureToken());
        const int logins0 = count("/Pomi/Login");
        const int tokens0 = count("/token");
        // "sticky" repeats the 401 for each further login, so the double itself never ends the
        // exchange; only the client's own limit can.
        svc.script("POST /Pomi/Login",
                   QJsonObject{{"status", 401}, {"sticky", true}, {"json", QJsonObject{{"Message", "not allowed"}}}});
        svc.script("POST /token", QJsonObject{{"json", QJsonObject{{"access_token", kToken}, {"expires_in", 7200}}},
                                              {"sticky", true}});
        api->login(QStringLiteral("teacher.li"), QString::fromLatin1(kPassword), 3, 1);
        QTRY_COMPARE_WITH_TIMEOUT(logins.size(), 1, 8000);
        QVERIFY(!logins.first().result);
        QCOMPARE(logins.first().message, QStringLiteral("not allowed"));
        QCOMPARE(logins.first().loginType, 3);
        // Anything still on its way would show within this time (the loop ran at
        // about ten rounds a second).
        QTest::qWait(1000);
        // Two logins in all, the original and one repeat, with a single token request between
        // them.
        QCOMPARE(count("/Pomi/Login"), logins0 + 2);
        QCOMPARE(count("/token"), tokens0 + 1);
        QCOMPARE(logins.size(), 1);
        // Takes the sticky answers away before ensureToken() might ask for a token.
        QVERIFY(svc.reset());
        QVERIFY(ensureToken());
    }

    // 401 and a token that cannot be had: the window still hears of the login.
    void reloginTokenFails()
    {
        if (slowRun)
            QSKIP("fast run only");
        QVERIFY(ensureToken());
        const int logins0 = count("/Pomi/Login");
        svc.script("POST /Pomi/Login", QJsonObject{{"status", 401}, {"body", ""}});
        // The two failures use up the token request and its one retry, so the renewal fails for
        // good and getTokenFailed comes once.
        svc.script("POST /token", QJsonArray{QJsonObject{{"status", 500}}, QJsonObject{{"status", 503}}});
        api->login(QStringLiteral("teacher.li"), QString::fromLatin1(kPassword), 3, 1);
        QTRY_COMPARE(logins.size(), 1);
        QVERIFY(!logins.first().result);
        QCOMPARE(tokenFailures, 1);
        QTest::qWait(300);
        // Without a new token the login is not repeated, and its failure is reported just once.
        QCOMPARE(count("/Pomi/Login"), logins0 + 1);
        QCOMPARE(logins.size(), 1);
        QVERIFY(ensureToken());
    }

    // A huge answer is logged cut, with its full length noted: the logs grow by a
    // small part of it, not by twice its size.
    void hugeAnswerLoggedCut()
    {
        if (slowRun)
            QSKIP("fast run only");
        QVERIFY(ensureToken());
        const QString logs = KyTest::resourcesDir() + QStringLiteral("/logs");
        // Adds up the files in all subfolders. Taking the sum before and after the call leaves out
        // whatever earlier tests have logged.
        auto logsSize = [&logs] {
            qint64 total = 0;
            QDirIterator it(logs, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                total += QFileInfo(it.next()).size();
            return total;
        };
        KyUserInfo::instance()->businessLine = 1;
        // The name has 8 MiB, below the 16 MiB limit, so the answer is accepted whole and only its
        // copy in the logs is shortened. The length check further down confirms that the full name
        // reached the caller.
        const QString name(8 * 1024 * 1024, QLatin1Char('n'));
        const QJsonObject data{{"Count", 1}, {"Body", QJsonArray{QJsonObject{{"room_id", 5}, {"room_name", name}}}}};
        // The envelope's message is long as well, so cutting the data alone would not be enough to
        // keep the log lines short.
        svc.script("POST /Pomi/GetLessonRoomPage", mainAnswer(data, 0, QStringLiteral("m").repeated(100000)));
        const qint64 before = logsSize();
        api->getRoomList(1, 20);
        QTRY_COMPARE_WITH_TIMEOUT(rooms.size(), 1, 20000);
        QVERIFY(rooms.first().result);
        QCOMPARE(rooms.first().info.value("Body").toList().value(0).toMap().value("room_name").toString().size(),
                 name.size());
        // Both the HTTP log and the client log carry the cut answer.
        QTRY_VERIFY(KyTest::filesContaining(logs, "bytes in all]").size() >= 2);
        const qint64 grown = logsSize() - before;
        // The allowed growth of 512 KiB is a sixteenth of the name's 8 MiB, so even one complete
        // copy in one log would fail.
        QVERIFY2(grown < 512 * 1024, qPrintable(QString::number(grown)));
    }

    void mainApiRoomList()
    {
        if (slowRun)
            QSKIP("fast run only");
        QVERIFY(ensureToken());
        // The lesson window starts at the server time of the last main-API answer.
        svc.script("POST /Pomi/AddPomiRoomIdLog",
                   QJsonObject{{"json", QJsonObject{{"Code", 0}, {"ServerTime", "2019-03-01 18:30:00"}}}});
        api->setEnterRoomLog(1, 1, QStringLiteral("3.2.0"));
        // Waits until the client has taken over the server time. The room list request below
        // derives its time window from it and would otherwise start at an older time.
        QTRY_COMPARE(KyServerTime::instance()->getServerTime(),
                     uint(QDateTime::fromString("2019-03-01 18:30:00", "yyyy-MM-dd hh:mm:ss").toSecsSinceEpoch()));
        KyUserInfo *user = KyUserInfo::instance();
        user->businessLine = 1;
        user->loginInfo.userName = QStringLiteral("teacher.zhao");
        user->loginInfo.userRole = Global::Teacher;
        const QJsonObject data{{"Count", 1}, {"Body", QJsonArray{QJsonObject{{"room_id", 5}, {"token2", kToken2}}}}};
        svc.script("POST /Pomi/GetLessonRoomPage", mainAnswer(data));
        // Answers scripted for the same path queue up: the first getRoomList() gets the page, the
        // second gets Code 9 without a message.
        svc.script("POST /Pomi/GetLessonRoomPage", mainAnswer(QJsonValue(), 9));
        api->getRoomList(3, 20);
        QTRY_COMPARE(rooms.size(), 1);
        QVERIFY(rooms.first().result);
        QCOMPARE(rooms.first().info.value("Count").toInt(), 1);
        QCOMPARE(rooms.first().info.value("Body").toList().size(), 1);
        const QJsonObject r = last("/Pomi/GetLessonRoomPage");
        QCOMPARE(header(r, "authorization"), QStringLiteral("bearer ") + QLatin1String(kToken));
        // The window starts at the server time and ends at the last second of the sixth day after
        // it. From 1 March 18:30:00 that is 7 March 23:59:59, seven calendar days with the first.
        QCOMPARE(body(r), (QJsonObject{{"PageIndex", 3}, {"PageSize", 20},
                                       {"Where", QJsonObject{{"StartTime", "2019-03-01 18:30:00"},
                                                             {"EndTime", "2019-03-07 23:59:59"},
                                                             {"LoginName", "teacher.zhao"},
                                                             {"LoginId", "u-1001"},
                                                             {"LoginRole", 1}}}}));
        api->getRoomList(1, 4);
        QTRY_COMPARE(rooms.size(), 2);
        QVERIFY(!rooms.last().result);
        QCOMPARE(rooms.last().message, QStringLiteral("Connect to the server failed"));
        // A refused list hands over an empty map, so nothing of the earlier successful page may
        // turn up here.
        QVERIFY(rooms.last().info.isEmpty());
    }

    void teachingCentreRoomList_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("mapKey");     // a key the handed-over map must hold
        const QJsonArray lessons{QJsonObject{{"room_id", 9}}};
        // The teacher's lessons lie directly under "data", the student's one level deeper. Yet the
        // map handed over holds the list under "data" in both cases. Finding "code" in the
        // teacher's map shows that it is the whole answer, while the student's is the inner
        // object.
        QTest::addRow("teacher")
            << 1 << QJsonObject{{"json", QJsonObject{{"code", "SUCCESS"}, {"msg", ""}, {"data", lessons}}}}
            << true << "" << "code";
        QTest::addRow("student")
            << 2 << QJsonObject{{"json", QJsonObject{{"code", "SUCCESS"}, {"data", QJsonObject{{"data", lessons}}}}}}
            << true << "" << "data";
        QTest::addRow("assistant asks as a student")
            << 4 << QJsonObject{{"json", QJsonObject{{"code", "SUCCESS"}, {"data", QJsonObject{{"data", lessons}}}}}}
            << true << "" << "data";
        QTest::addRow("refused") << 1 << QJsonObject{{"json", QJsonObject{{"code", "FAIL"}, {"msg", "no"}}}}
                                 << false << "no" << "";
        QTest::addRow("not json") << 2 << QJsonObject{{"status", 502}, {"body", "Bad Gateway"}}
                                  << false << "Connect to the server failed" << "";
        // An answer over 16 MiB is a failed request, however it is sent; one that never
        // comes ends after the request time-out.
        const QJsonObject success{{"json", QJsonObject{{"code", "SUCCESS"}, {"msg", ""}, {"data", lessons}}}};
        // This row and the next mark the boundary: exactly the limit is accepted, one byte more is
        // refused.
        QTest::addRow("answer of 16 MiB") << 1 << padded(success, kLimit) << true << "" << "code";
        QTest::addRow("answer over 16 MiB") << 1 << padded(success, kLimit + 1) << false << "Connect to the server failed" << "";
        QTest::addRow("answer of 256 MiB") << 1 << padded(success, 16 * kLimit) << false << "Connect to the server failed" << "";
        // The same size without an announced length, so the client has to stop in the middle of
        // reading instead of going by the header.
        QTest::addRow("answer of 256 MiB, chunked") << 1 << padded(success, 16 * kLimit, true)
                                                   << false << "Connect to the server failed" << "";
        QTest::addRow("no answer") << 2 << kNoAnswer << false << "Connect to the server failed" << "";
    }
    void teachingCentreRoomList()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(int, role);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, mapKey);
        KyUserInfo::instance()->businessLine = 2;
        KyUserInfo::instance()->loginInfo.userRole = role;
        // Only role 1 asks for the teacher's list. The other roles, here 2 and 4, use the
        // student's address.
        const QString path = role == 1 ? QStringLiteral("/teachingcenter/api/teaching-admin/timetable/list4Teacher")
                                       : QStringLiteral("/teachingcenter/api/teaching-admin/timetable/list");
        svc.script("POST " + path, answer);
        // Stands before the call and lives until the function ends, so it covers the request and
        // is undone on an early return as well.
        RowTimeout rowTimeout(api, answer);
        api->getRoomList(3, 20);
        QTRY_COMPARE_WITH_TIMEOUT(rooms.size(), 1, 20000);
        QVERIFY(readingStopped(path, answer));
        QCOMPARE(rooms.first().result, ok);
        QCOMPARE(rooms.first().message, message);
        if (ok) {
            QVERIFY(rooms.first().info.contains(mapKey));
            QCOMPARE(rooms.first().info.value("data").toList().size(), 1);
        } else {
            QVERIFY(rooms.first().info.isEmpty());
        }
        const QJsonObject r = last(path);
        QVERIFY(header(r, "authorization").isEmpty());
        QCOMPARE(header(r, "content-type"), QStringLiteral("application/json;charset=UTF-8"));
        // The page number 3 and size 20 given to getRoomList() do not appear in either body. The
        // student's request asks for page 1 with 100 entries, and the teacher's has no paging at
        // all.
        if (role == 1)
            QCOMPARE(body(r), (QJsonObject{{"teacherTekoId", "u-1001"}, {"span", 6}, {"timetableType", "LIVE"},
                                           {"timetableSubtype", "ONE_ONE"}}));
        else
            QCOMPARE(body(r), (QJsonObject{{"data", QJsonObject{{"ppid", "u-1001"}, {"span", 6},
                                                                {"timetableSubtype", "ONE_ONE"}}},
                                           {"pageNum", 1}, {"pageSize", 100}}));
        // The line is process-wide state and getRoomList() chooses its service by it, so it is set
        // back to 1 for what follows.
        KyUserInfo::instance()->businessLine = 1;
    }

    void beforeClassAppraise_data()
    {
        QTest::addColumn<QJsonObject>("erp");
        QTest::addColumn<QJsonObject>("appraise");
        QTest::addColumn<bool>("show");
        // The last argument becomes LessonIsOnLine, which is a number and not a flag: the row
        // named offline passes 1, the others 2.
        auto info = [](bool first, bool has, int online) {
            return mainAnswer(QJsonObject{
                {"LastLessonAppraiseInfo", QJsonObject{{"LessonHasAppraise", has}, {"LessonIsOnLine", online}}},
                {"LessonAppraiseInfo", QJsonObject{{"AppraiseUrl", "http://127.0.0.1/a.html"},
                                                   {"EndTime", "2026-05-04 20:15:00"}}},
                {"LessonType", 3}, {"IsFirstLesson", first}});
        };
        const QJsonObject forced = mainAnswer(QJsonObject{{"Id", 1}, {"PoMi_ForceStudentAppraise", true}});
        // Rows before "forced" run while the process-wide force flag is still off.
        QTest::addRow("other parameter id") << mainAnswer(QJsonObject{{"Id", 2}, {"PoMi_ForceStudentAppraise", true}})
                                            << info(false, false, 2) << false;
        QTest::addRow("parameter call fails") << mainAnswer(QJsonValue(), 1) << info(false, false, 2) << false;
        QTest::addRow("forced") << forced << info(false, false, 2) << true;
        // The parameter call fails here, yet the window is still wanted, because the row before
        // has set the flag for the whole process. Run alone or in another order, this row would
        // give another result.
        QTest::addRow("stays forced") << mainAnswer(QJsonValue(), 1) << info(false, false, 2) << true;
        // This row and the two after it each change one condition of the "forced" row: the last
        // lesson was offline, the lesson is the first, or an appraisal exists already. Any one of
        // them keeps the window away.
        QTest::addRow("last lesson offline") << forced << info(false, false, 1) << false;
        QTest::addRow("first lesson") << forced << info(true, false, 2) << false;
        QTest::addRow("already appraised") << forced << info(false, true, 2) << false;
        QTest::addRow("appraise call fails") << forced << mainAnswer(QJsonValue(), 4) << false;
    }
    void beforeClassAppraise()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QJsonObject, erp);
        QFETCH(QJsonObject, appraise);
        QFETCH(bool, show);
        QVERIFY(ensureToken());
        // A reference into the shared course data. Its fields are cleared here, so values found
        // after the call must come from this row's answer.
        KyCourseInfo &course = KyUserInfo::instance()->courseInfo;
        course.roomId = 880123;
        course.studentAppraiseUrl.clear();
        course.lessonType = 0;
        course.endTime = QDateTime();
        // The two paths are spelt "PoMi" and "Pomi". Scripts and lookups have to keep each
        // spelling as it is.
        svc.script("GET /PoMi/GetErpParameter", erp);
        svc.script("GET /Pomi/GetLastLessonAndLessonAppraiseInfo", appraise);
        QList<QPair<bool, QVariantMap>> got;
        QMetaObject::Connection c = connect(api, &KyNetworkRequest::beforeClassAppraiseReady, this,
                                            [&](bool s, const QVariantMap &m) { got.append({s, m}); });
        // This one call sets off both requests. The appraisal request follows even when the
        // parameter call fails, since those rows expect the signal too.
        api->getErpParameter();
        QTRY_COMPARE(got.size(), 1);
        // The lambda writes to the local list, so the connection must not outlive this function.
        disconnect(c);
        QCOMPARE(got.first().first, show);
        const QJsonObject r = last("/Pomi/GetLastLessonAndLessonAppraiseInfo");
        QCOMPARE(r.value("method").toString(), QStringLiteral("GET"));
        QCOMPARE(r.value("query").toObject(), (QJsonObject{{"roomId", "880123"}}));
        QCOMPARE(header(r, "authorization"), QStringLiteral("bearer ") + QLatin1String(kToken));
        QCOMPARE(header(last("/PoMi/GetErpParameter"), "authorization"), QStringLiteral("bearer ") + QLatin1String(kToken));
        // Derived from the row's own answer: a Code of 0 means the course data must have been
        // filled, anything else that it must still be empty.
        const bool appraiseOk = appraise.value("json").toObject().value("Code").toInt() == 0;
        if (appraiseOk) {
            QCOMPARE(got.first().second.value("LessonIsOnLine").toInt(),
                     appraise.value("json").toObject().value("Data").toObject()
                         .value("LastLessonAppraiseInfo").toObject().value("LessonIsOnLine").toInt());
            QCOMPARE(course.studentAppraiseUrl, QStringLiteral("http://127.0.0.1/a.html"));
            QCOMPARE(course.lessonType, 3);
            QCOMPARE(course.endTime, QDateTime(QDate(2026, 5, 4), QTime(20, 15)));
        } else {
            QVERIFY(got.first().second.isEmpty());
            QVERIFY(course.studentAppraiseUrl.isEmpty());
        }
    }

    void appConfig_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("changes");
        // Each entry tries one case: a used line, a "used" that is a number, an element that is no
        // object, a line marked as unused, and one without an alias and with a fractional index.
        // Only the first two are expected in the manager afterwards.
        const QJsonArray vendors{
            QJsonObject{{"index", 2}, {"name", "Line 1"}, {"alias", "agora"}, {"used", true}},
            QJsonObject{{"index", 4}, {"name", "Line 2"}, {"alias", "tal"}, {"used", 0}},
            5,
            QJsonObject{{"index", 1}, {"name", "Line 3"}, {"alias", "pomi"}, {"used", false}},
            QJsonObject{{"name", "Line 4"}, {"index", 1.5}},
        };
        QTest::addRow("vendor list") << QJsonObject{{"json", QJsonObject{{"vendorInfo", vendors}}}} << true;
        QTest::addRow("no vendorInfo") << QJsonObject{{"json", QJsonObject{{"other", 1}}}} << false;
        QTest::addRow("vendorInfo not an array") << QJsonObject{{"json", QJsonObject{{"vendorInfo", 3}}}} << false;
        QTest::addRow("not json") << QJsonObject{{"body", "<html/>"}} << false;
    }
    // The configuration file's lines reach the vendor manager (which keeps the used
    // lines of the known vendors).
    void appConfig()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QJsonObject, answer);
        QFETCH(bool, changes);
        // A list with one known entry is put in first. With it, "left unchanged" can be told apart
        // from "replaced by an empty list".
        VendorInfo marker;
        marker.index = 1;
        marker.name = QStringLiteral("Marker");
        marker.alias = QStringLiteral("marker");
        marker.used = true;
        KyVendorManager::instance()->updateVendorInfoList({marker});
        QCOMPARE(KyVendorManager::instance()->getVendorInfoList().size(), 1);
        const QString path = QStringLiteral("/teko_pc/teko_client/online/config/appconfig.cfg");
        const int before = count(path);
        svc.script("GET " + path, answer);
        api->getAppConfig();
        QVERIFY(svc.waitForRequests(path, before + 1));
        const QJsonObject r = last(path);
        QVERIFY(header(r, "authorization").isEmpty());
        // The query carries the time in seconds since the epoch, as text. Ten seconds of
        // difference are allowed between sending and checking.
        const qint64 sent = r.value("query").toObject().value("requesttime").toString().toLongLong();
        QVERIFY(qAbs(sent - QDateTime::currentSecsSinceEpoch()) < 10);
        if (!changes) {
            // An answer that changes nothing gives no signal to wait for, so the list is compared
            // after a short pause.
            QTest::qWait(300);
            QCOMPARE(KyVendorManager::instance()->getVendorInfoList().size(), 1);
            QCOMPARE(KyVendorManager::instance()->getVendorInfoList().first().alias, QStringLiteral("marker"));
            return;
        }
        // Of the five entries two remain, in the order of the answer, and the marker is gone: the
        // new list replaces the old one and is not added to it.
        QTRY_COMPARE(KyVendorManager::instance()->getVendorInfoList().size(), 2);
        const QList<VendorInfo> list = KyVendorManager::instance()->getVendorInfoList();
        QCOMPARE(list.at(0).index, 2);
        QCOMPARE(list.at(0).name, QStringLiteral("Line 1"));
        QCOMPARE(list.at(0).alias, QStringLiteral("agora"));
        QCOMPARE(list.at(1).index, 4);     // "used" 0 is no boolean: counts as used
        QCOMPARE(list.at(1).alias, QStringLiteral("tal"));
    }

    void classInfo_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("bucket");
        QTest::addRow("success") << classAnswer("SUCCESS", QJsonObject{{"ucloudToken", kToken2}, {"ucloudAppId", "app-1"},
                                                                      {"bucket", "b-1"}, {"region", "r-1"}})
                                 << true << "b-1";
        // A success without a bucket clears the stored one, so an empty text is expected and not
        // "keep".
        QTest::addRow("success without bucket") << classAnswer("SUCCESS", QJsonObject{{"ucloudAppId", "app-2"}})
                                                << true << "";
        QTest::addRow("refused") << classAnswer("FAIL", QJsonObject{{"bucket", "x"}}) << false << "keep";
        QTest::addRow("lower case") << classAnswer("success", QJsonObject{{"bucket", "x"}}) << false << "keep";
        // "SUCCESS" in the head is not enough; without a body the call counts as failed.
        QTest::addRow("no body") << QJsonObject{{"json", QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}}}}}
                                 << false << "keep";
        QTest::addRow("not json") << QJsonObject{{"status", 500}, {"body", "err"}} << false << "keep";
        const QJsonObject success = classAnswer("SUCCESS", QJsonObject{{"bucket", "b-2"}});
        QTest::addRow("answer over 16 MiB") << padded(success, 16 * kLimit) << false << "keep";
        // Only 100 bytes over the limit, so readingStopped() asks nothing here. The row checks
        // that a small excess is noticed without an announced length.
        QTest::addRow("answer over 16 MiB, chunked") << padded(success, kLimit + 100, true) << false << "keep";
        QTest::addRow("no answer") << kNoAnswer << false << "keep";
    }
    void classInfo()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QJsonObject, answer);
        QFETCH(bool, ok);
        QFETCH(QString, bucket);
        // Marks the state before the call. A failed answer must leave the stored bucket alone,
        // which the failure rows check by expecting this same word.
        KyUserInfo::instance()->recordInfo.bucket = QStringLiteral("keep");
        svc.script("POST /classApi/initClassInfo", answer);
        QList<bool> got;
        QMetaObject::Connection c = connect(api, &KyNetworkRequest::SigInitClassReturn, this,
                                            [&](bool b) { got.append(b); });
        RowTimeout rowTimeout(api, answer);
        api->InitClassInfo();
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 1, 20000);
        disconnect(c);
        QVERIFY(readingStopped("/classApi/initClassInfo", answer));
        QCOMPARE(got.first(), ok);
        QCOMPARE(KyUserInfo::instance()->recordInfo.bucket, bucket);
        // The body is compared as text and not as parsed JSON, so the order of the keys and the
        // compact form count as well.
        const QJsonObject r = last("/classApi/initClassInfo");
        QCOMPARE(r.value("body").toString(),
                 QStringLiteral(R"({"body":{"ppId":"u-1001","token":"%1"}})").arg(QLatin1String(kToken2)));
        QCOMPARE(header(r, "content-type"), QStringLiteral("application/json;charset=UTF-8"));
        QVERIFY(header(r, "authorization").isEmpty());
    }

    void lifeCycle_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");     // empty: nothing is sent
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("result");
        // The index is the call's type number. The empty entry at 0 fills the place of a type that
        // does not exist, so the loop can run from 1 to 11.
        const char *paths[] = {"", "preStartLive", "startRecord", "updateLiveInfo", "finStartLive", "preStopLive",
                               "stopRecord", "finStopLive", "prePauseLive", "finPauseLive", "preRecoverLive",
                               "finRecoverLive"};
        for (int t = 1; t <= 11; ++t)
            QTest::addRow("type %d", t) << t << QStringLiteral("/classApi/") + QLatin1String(paths[t])
                                        << classAnswer("SUCCESS") << 0;
        // The rows expect 0 for "SUCCESS", 2 for "LESSON_CLOSED" and 1 for any other answer they
        // send. The last two rows hold -1, which is not compared, since they send nothing.
        QTest::addRow("lesson closed") << 8 << "/classApi/prePauseLive" << classAnswer("LESSON_CLOSED") << 2;
        QTest::addRow("watched, lesson closed") << 10 << "/classApi/preRecoverLive" << classAnswer("LESSON_CLOSED") << 2;
        QTest::addRow("lower-case success") << 5 << "/classApi/preStopLive" << classAnswer("success") << 1;
        QTest::addRow("code not text")
            << 7 << "/classApi/finStopLive"
            << QJsonObject{{"json", QJsonObject{{"head", QJsonObject{{"resCode", 0}}}, {"body", QJsonObject{}}}}} << 1;
        QTest::addRow("no head") << 9 << "/classApi/finPauseLive"
                                 << QJsonObject{{"json", QJsonObject{{"body", QJsonObject{}}}}} << 1;
        QTest::addRow("not json") << 8 << "/classApi/prePauseLive" << QJsonObject{{"status", 502}, {"body", "gateway"}} << 1;
        QTest::addRow("empty answer") << 6 << "/classApi/stopRecord" << QJsonObject{{"status", 500}, {"body", ""}} << 1;
        QTest::addRow("answer of 16 MiB") << 5 << "/classApi/preStopLive" << padded(classAnswer("SUCCESS"), kLimit) << 0;
        QTest::addRow("answer over 16 MiB") << 5 << "/classApi/preStopLive" << padded(classAnswer("SUCCESS"), 16 * kLimit) << 1;
        QTest::addRow("answer over 16 MiB, chunked") << 9 << "/classApi/finPauseLive"
                                                     << padded(classAnswer("SUCCESS"), 16 * kLimit, true) << 1;
        QTest::addRow("type 0") << 0 << "" << QJsonObject() << -1;
        QTest::addRow("type 12") << 12 << "" << QJsonObject() << -1;
    }
    void lifeCycle()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(QJsonObject, answer);
        QFETCH(int, result);
        KyUserInfo *user = KyUserInfo::instance();
        user->recordInfo.recordId = QStringLiteral("rec-1");
        user->recordInfo.fileName = QStringLiteral("file-1.mp4");
        user->recordInfo.vender = QStringLiteral("AGORA");
        // The two times lie 3300 seconds apart. They appear in the body of type 4 as seconds since
        // the epoch.
        user->courseInfo.startTime = QDateTime::fromSecsSinceEpoch(1700000000);
        user->courseInfo.endTime = QDateTime::fromSecsSinceEpoch(1700003300);
        // Type numbers on both sides of the valid range are cast to the enum on purpose. They may
        // cause neither a request to any path nor a signal.
        if (path.isEmpty()) {
            const int before = count(QString());
            api->ProComRq(ENUM_PROCOMRQ_TYPE(type));
            QTest::qWait(300);
            QCOMPARE(count(QString()), before);
            QVERIFY(proRs.isEmpty());
            return;
        }
        const int before = count(path);
        svc.script("POST " + path, answer);
        api->ProComRq(ENUM_PROCOMRQ_TYPE(type));
        QVERIFY(svc.waitForRequests(path, before + 1));
        QTRY_COMPARE_WITH_TIMEOUT(proRs.size(), 1, 20000);
        QVERIFY(readingStopped(path, answer));
        QCOMPARE(proRs.first().first, type);
        QCOMPARE(proRs.first().second, result);
        const QJsonObject r = last(path);
        QCOMPARE(header(r, "content-type"), QStringLiteral("application/json;charset=UTF-8"));
        QVERIFY(header(r, "authorization").isEmpty());
        QString expected;
        // Type 3 adds the recording's data and type 4 the lesson times and the vender; the others
        // send just the id and the token. The keys stand in alphabetical order because QJsonObject
        // writes them sorted, and the text comparison relies on it.
        if (type == 3)
            expected = QStringLiteral(R"({"body":{"fileName":"file-1.mp4","ppId":"u-1001","recordId":"rec-1","token":"%1","vender":"AGORA"}})");
        else if (type == 4)
            expected = QStringLiteral(R"({"body":{"classEndTime":1700003300,"classStartTime":1700000000,"ppId":"u-1001","token":"%1","vender":"AGORA"}})");
        else
            expected = QStringLiteral(R"({"body":{"ppId":"u-1001","token":"%1"}})");
        QCOMPARE(r.value("body").toString(), expected.arg(QLatin1String(kToken2)));
    }

    // The class life-cycle and cloud recording calls wait for their answer past the
    // request time-out: the time-out is only logged, and the late answer is handled
    // as any answer (a success, a refusal, a recording started or stopped).
    void answerAfterRequestTimeout_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QStringList>("emitted");
        // Works on its own copy of the answer. The delay of 3000 ms is ten times the time-out set
        // in the test, so the time-out clearly comes first.
        auto late = [](QJsonObject answer) {
            answer.insert("delayMs", 3000);
            return answer;
        };
        // The expected entries of the life-cycle rows read "type:result", as the lambda in the
        // test formats them: "7:0" is type 7 with success.
        QTest::addRow("life-cycle call, late success")
            << "7" << "/classApi/finStopLive" << late(classAnswer("SUCCESS")) << "class life-cycle call 7"
            << QStringList{"7:0"};
        QTest::addRow("life-cycle call, late refusal")
            << "4" << "/classApi/finStartLive" << late(classAnswer("FAIL")) << "class life-cycle call 4"
            << QStringList{"4:1"};
        QTest::addRow("recording start, late")
            << "record start" << "/teko/agora-adapter/createchannel"
            << late(classAnswer("SUCCESS", QJsonObject{{"fileName", "880001_2.mp4"}})) << "the cloud recording start"
            << QStringList{"requestReturn", "startRecord"};
        QTest::addRow("recording stop, late") << "record stop" << "/teko/agora-adapter/leavechannel"
                                              << late(classAnswer("SUCCESS")) << "the cloud recording stop"
                                              << QStringList{"stopRecord"};
    }
    void answerAfterRequestTimeout()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QString, call);
        QFETCH(QString, path);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, waiting);
        QFETCH(QStringList, emitted);
        QStringList got;
        const QList<QMetaObject::Connection> cs{
            connect(api, &KyNetworkRequest::signalProRs, this,
                    [&](int type, int result) { got << QStringLiteral("%1:%2").arg(type).arg(result); }),
            connect(api, &KyNetworkRequest::sigServerRecordRequestReturn, this, [&] { got << "requestReturn"; }),
            connect(api, &KyNetworkRequest::signalStartRecord, this, [&] { got << "startRecord"; }),
            connect(api, &KyNetworkRequest::signalStopRecord, this, [&] { got << "stopRecord"; }),
        };
        // Locals are destroyed in reverse order: the time-out is restored first, then the log
        // handler, then these connections are cut. The list the lambdas write to was declared
        // before them and still exists at that point.
        const auto disconnectAll = qScopeGuard([&cs] {
            for (const auto &c : cs)
                QObject::disconnect(c);
        });
        svc.script("POST " + path, answer);
        const LogCapture log;
        api->setRequestTimeoutMs(300);
        const auto restore = qScopeGuard([this] { api->setRequestTimeoutMs(KyNetworkRequest::defaultRequestTimeoutMs); });
        if (call == QLatin1String("record start") || call == QLatin1String("record stop"))
            api->agoraServerRecord(call == QLatin1String("record start"));
        else
            api->ProComRq(ENUM_PROCOMRQ_TYPE(call.toInt()));
        // The number in this text is the time-out set above, so the two have to be changed
        // together.
        const QString line = QStringLiteral("no answer within 300 ms to ") + waiting + QStringLiteral(" - still waiting");
        QTRY_VERIFY_WITH_TIMEOUT(log.count(line) == 1, 10000);
        // At the time-out nothing may have been reported yet. A failure signalled here would be
        // followed by a second, contradictory result when the late answer comes.
        QVERIFY(got.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(got, emitted, 15000);
        // The absence of this line shows that the request was not ended by the time-out but waited
        // for its answer.
        QCOMPARE(log.count(QStringLiteral("request failed:")), 0);
    }

    // A call sent again makes the earlier call's answer stale: a start given up in one
    // classroom window and sent again from the next must not take the first call's
    // late failure for its own answer.
    void lifeCycleStaleAnswer()
    {
        if (slowRun)
            QSKIP("fast run only");
        // The lambda below becomes a plain function pointer, which works only without captures.
        // What it needs is therefore static, and the counter is atomic because messages may come
        // from any thread.
        static QAtomicInt answers;
        static QtMessageHandler previous = nullptr;
        answers = 0;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.startsWith(QLatin1String("OnProRq_1 :")))
                answers.ref();
            if (previous)
                previous(type, context, text);
        });
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previous); });
        const QString path = QStringLiteral("/classApi/preStartLive");
        QJsonObject late = classAnswer("FAIL");
        // The delay makes the answers arrive in reverse: the second call's success first, the
        // first call's failure about 1.5 seconds after its request.
        late.insert("delayMs", 1500);
        svc.script("POST " + path, late);
        svc.script("POST " + path, classAnswer("SUCCESS"));
        const int before = count(path);
        api->ProComRq(PROCOMRQ_PRE_START_LIVE);
        // The second call waits until the first request has reached the double, so that the
        // scripts are handed out in order and the failure belongs to the first call.
        QVERIFY(svc.waitForRequests(path, before + 1));
        api->ProComRq(PROCOMRQ_PRE_START_LIVE);
        // Both answers are in; only the newer call's counts.
        QTRY_COMPARE_WITH_TIMEOUT(int(answers), 2, 20000);
        // Exactly one result, type 1 with success. Had the stale answer been taken, a second entry
        // with result 1 would follow it.
        QCOMPARE(proRs, (QList<QPair<int, int>>{qMakePair(1, 0)}));
    }

    // The service closes a kept-alive connection once it has been idle for a while; a
    // call that goes out on it at that moment never reaches the service, and the HTTP
    // layer may give it up without trying again. Calls one after the other, each a
    // little later after the last answer than the one before (in steps of some
    // microseconds across the closing time), meet the closing in every phase: every
    // call is answered, and a call sent once more went on a new connection, its first
    // attempt's network error in the log.
    void lifeCycleOnClosingConnections()
    {
        if (slowRun)
            QSKIP("fast run only");
        const qint64 idleUs = 5000;
        // The double is told to close idle connections after 5 ms. The guard after it sets the
        // value 0 again, also when a check ends the test early.
        QVERIFY(svc.control("keepAlive", QJsonObject{{"ms", int(idleUs / 1000)}}).value("ok").toBool());
        const auto restore = qScopeGuard([this] { svc.control("keepAlive", QJsonObject{{"ms", 0}}); });
        const LogCapture log;
        // Neighbouring calls are of different types, so none of them makes the answer of the one
        // before stale. The types of the start watchdog (1, 10 and 11) are left out. The lambda's
        // "% 6" has to match the length of this array.
        const ENUM_PROCOMRQ_TYPE types[] = {PROCOMRQ_START_RECORD, PROCOMRQ_FIN_START_LIVE, PROCOMRQ_PRE_STOP_LIVE,
                                            PROCOMRQ_STOP_RECORD, PROCOMRQ_FIN_STOP_LIVE, PROCOMRQ_PRE_PAUSE_LIVE};
        const int calls = 600;
        // From 3 ms before the closing time to 2 ms after it.
        const qint64 firstGapUs = idleUs - 3000, lastGapUs = idleUs + 2000;
        QElapsedTimer clock;
        clock.start();
        qint64 sendAtNs = 0;
        QTimer gap;
        gap.setSingleShot(true);
        // A coarse timer may be off by some percent, and this chain works in steps of
        // microseconds.
        gap.setTimerType(Qt::PreciseTimer);
        connect(&gap, &QTimer::timeout, this, [&] {
            // The last part of the gap to the microsecond.
            while (clock.nsecsElapsed() < sendAtNs) {
            }
            api->ProComRq(types[proRs.size() % 6]);
        });
        // A running event loop takes each answer as it comes (a polling wait would hold
        // it for its sleeps).
        QEventLoop loop;
        // initTestCase() connected its recording lambda earlier, and Qt calls slots in the order
        // of their connection. The size read here therefore already includes the answer that has
        // just come.
        const auto next = connect(api, &KyNetworkRequest::signalProRs, &loop, [&] {
            const int sent = proRs.size();
            if (sent >= calls) {
                loop.quit();
                return;
            }
            // The gap grows evenly from 2000 to 7000 microseconds over the 600 calls, a little
            // over 8 for each. After 300 answers it is 2000 + 5000 * 300 / 600 = 4500. Multiplying
            // before dividing keeps the small steps, which whole-number division would otherwise
            // lose.
            const qint64 gapUs = firstGapUs + (lastGapUs - firstGapUs) * sent / calls;
            sendAtNs = clock.nsecsElapsed() + gapUs * 1000;
            // The timer is set short on purpose and the busy loop covers the rest. For 4500
            // microseconds it runs 3 ms and leaves about 1.5 ms to the loop. The smallest gap,
            // just over 2000, still gives 1 ms.
            gap.start(int(gapUs / 1000) - 1);
        });
        const auto disconnectNext = qScopeGuard([next] { QObject::disconnect(next); });
        // Ends the loop after 90 seconds if an answer fails to come and the chain stops. The count
        // below then shows how far it got.
        QTimer::singleShot(90000, &loop, &QEventLoop::quit);
        const int before = count(QString());
        // Starts the chain; each later call is made in response to the answer before it.
        api->ProComRq(types[0]);
        loop.exec();
        QCOMPARE(proRs.size(), calls);
        // All failed calls are collected before the check, so the message shows at which gaps they
        // occurred and not just the first one.
        QStringList refused;
        for (int i = 0; i < proRs.size(); ++i)
            if (proRs.at(i).second != 0)
                refused << QString::number(i);
        QVERIFY2(refused.isEmpty(), qPrintable(QStringLiteral("%1 calls refused, numbers ").arg(refused.size())
                                               + refused.join(QLatin1Char(' '))));
        const int resent = log.count(QStringLiteral("sent once more on a new connection"));
        int again = 0;
        const QJsonArray all = svc.requests();
        for (int i = before; i < all.size(); ++i) {
            const QJsonObject r = all.at(i).toObject();
            if (r.value("path").toString().startsWith(QLatin1String("/classApi/"))
                && header(r, "connection") == QLatin1String("close")) {
                // A call sent once more is recognized by its "Connection: close" header. Its
                // number on the connection must be 1, which shows that it did not go out on
                // another kept-alive one.
                ++again;
                QCOMPARE(r.value("onConnection").toInt(), 1);
            }
        }
        // Whether a call meets the closing at all is a matter of timing, so no minimum is asked
        // for. What must agree are the resent calls seen by the double, the notes in the log and
        // the network errors of the first attempts.
        QCOMPARE(again, resent);
        QCOMPARE(log.count(QStringLiteral("network error UnknownNetworkError")), resent);
        qDebug() << "calls sent once more:" << resent;
    }

    // A failed request's network error is logged beside its answer (the line before
    // it), and it is the HTTP log's error when the service gave no reason. A request
    // the service may have seen is not sent again by the client: the closing of a new
    // connection under it (the HTTP layer has sent it twice), a service's error.
    void networkErrorLogged_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("httpLogError");   // empty: not in the HTTP log
        QTest::addRow("life-cycle call, service error")
            << "/classApi/finStopLive" << QJsonObject{{"status", 500}, {"body", ""}}
            << "network error InternalServerError" << "";
        // The closing is "sticky" because the HTTP layer sends the request a second time by
        // itself, and that attempt has to fail as well.
        QTest::addRow("main API, connection closed")
            << "/Pomi/CheckPoMiUpdate" << QJsonObject{{"destroy", true}, {"sticky", true}}
            << "network error RemoteHostClosedError" << "RemoteHostClosedError";
        // The two logs name this failure differently: the client's line has Qt's error name, the
        // HTTP log the reason sent by the service. In the row above there was no reason, so both
        // carry the error name.
        QTest::addRow("main API, service error")
            << "/Pomi/CheckPoMiUpdate" << QJsonObject{{"status", 503}, {"body", ""}}
            << "network error ServiceUnavailableError" << "Service Unavailable";
    }
    void networkErrorLogged()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(QString, path);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, error);
        QFETCH(QString, httpLogError);
        svc.script("POST " + path, answer);
        const LogCapture log;
        const int before = count(path);
        const bool lifeCycle = path.startsWith(QLatin1String("/classApi/"));
        if (lifeCycle)
            api->ProComRq(PROCOMRQ_FIN_STOP_LIVE);
        else
            api->checkUpdate(QStringLiteral("3.2.1"));
        // The beginning of the line that shows an answer being handled. It depends on the API that
        // was called.
        const QString answerLine = lifeCycle ? QStringLiteral("OnProRq_1 :") : QStringLiteral("data:");
        QTRY_VERIFY_WITH_TIMEOUT(log.count(answerLine) > 0, 10000);
        const QStringList lines = log.lines();
        // Both stay at -1 until a line is found and then keep the first match. A failure line that
        // never came is caught before the order is compared.
        int failed = -1, answered = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (failed < 0 && lines.at(i).contains(QLatin1String("request failed:")) && lines.at(i).contains(path))
                failed = i;
            if (answered < 0 && lines.at(i).startsWith(answerLine))
                answered = i;
        }
        QVERIFY2(failed >= 0 && lines.at(failed).contains(error), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(failed < answered);
        QCOMPARE(log.count(QStringLiteral("sent once more")), 0);
        const QJsonArray requests = svc.requests(path);
        // The client marks its own repeats with this header, so no request of this test may carry
        // it. A repeat made by the HTTP layer does not show here.
        for (int i = before; i < requests.size(); ++i)
            QVERIFY(header(requests.at(i).toObject(), "connection") != QLatin1String("close"));
        if (httpLogError.isEmpty())
            return;
        QJsonObject entry;
        // The HTTP log holds one JSON object per line, and a line that does not parse gives an
        // empty object that matches nothing. The last match stays, which is the exchange made by
        // this row.
        for (const QByteArray &line : KyTest::readFile(KyLog::instance()->getHttpPath()).split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value("request_url").toString().endsWith(path))
                entry = o;
        }
        QVERIFY2(entry.value("error_info").toString().contains(httpLogError),
                 qPrintable(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
    }

    // The 5000 ms watchdog of the start and recover calls.
    void startWatchdog()
    {
        if (!slowRun)
            QSKIP("slow run only");
        // The unanswered calls below end by the request time-out only after this test.
        api->setRequestTimeoutMs(90000);
        // Type 2 unanswered arms nothing; type 1 unanswered times out once.
        svc.script("POST /classApi/startRecord", QJsonObject{{"noAnswer", true}});
        svc.script("POST /classApi/preStartLive", QJsonObject{{"noAnswer", true}});
        api->ProComRq(PROCOMRQ_START_RECORD);
        api->ProComRq(PROCOMRQ_PRE_START_LIVE);
        // The 5000 ms are framed from both sides: nothing may have come after 4500 ms, and the
        // signal has to be there by about 6000.
        QTest::qWait(4500);
        QVERIFY(timeouts.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(timeouts.size(), 1, 1500);
        QCOMPARE(timeouts.first(), 1);
        // Long enough to catch a repeated signal or one for the type 2 call, which was sent at
        // nearly the same time.
        QTest::qWait(500);
        QCOMPARE(timeouts.size(), 1);

        // Type 10 answered after 3000 ms with any result: silent.
        timeouts.clear();
        svc.script("POST /classApi/preRecoverLive",
                   QJsonObject{{"delayMs", 3000}, {"json", classAnswer("FAIL").value("json")}});
        api->ProComRq(PROCOMRQ_PRE_RECOVER_LIVE);
        QTRY_COMPARE_WITH_TIMEOUT(proRs.size(), 1, 5000);
        QCOMPARE(proRs.first(), qMakePair(10, 1));
        // With the 3000 ms before the answer this adds up to 5500, past the point where the
        // watchdog would have fired.
        QTest::qWait(2500);
        QVERIFY(timeouts.isEmpty());

        // Type 11 answered without "body": a failed answer now, the timeout later.
        proRs.clear();
        svc.script("POST /classApi/finRecoverLive",
                   QJsonObject{{"json", QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}}}}});
        api->ProComRq(PROCOMRQ_FIN_RECOVER_LIVE);
        QTRY_COMPARE(proRs.size(), 1);
        QCOMPARE(proRs.first(), qMakePair(11, 1));
        // The result was reported as failed, but an answer without a body does not stop the
        // watchdog. The type 10 answer before it was a failure too, yet it had a body and did stop
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(timeouts.size(), 1, 6000);
        QCOMPARE(timeouts.first(), 11);

        // Type 1 answered at once, type 10 sent 4000 ms later and answered after
        // 2000 ms: the first call's watchdog does not time out the second one.
        timeouts.clear();
        proRs.clear();
        api->ProComRq(PROCOMRQ_PRE_START_LIVE);
        QTRY_COMPARE(proRs.size(), 1);
        // The first call's watchdog would fire 5000 ms after its start, about 1000 ms into the
        // second call, which is answered only after 2000. A watchdog left running would therefore
        // show up in the timeouts.
        QTest::qWait(4000);
        svc.script("POST /classApi/preRecoverLive",
                   QJsonObject{{"delayMs", 2000}, {"json", classAnswer("SUCCESS").value("json")}});
        api->ProComRq(PROCOMRQ_PRE_RECOVER_LIVE);
        QTRY_COMPARE_WITH_TIMEOUT(proRs.size(), 2, 5000);
        QTest::qWait(500);
        QVERIFY(timeouts.isEmpty());
        api->setRequestTimeoutMs(KyNetworkRequest::defaultRequestTimeoutMs);
    }

    // The 10 s watchdog, a login mode that sends nothing, and a late answer. Runs
    // after the start watchdog, so the watchdog of the earlier login has expired.
    void loginWatchdog()
    {
        if (!slowRun)
            QSKIP("slow run only");
        QVERIFY(ensureToken());
        // The answer is held for 12 seconds, 2 longer than the watchdog, so the report of the
        // watchdog and the late answer can be told apart.
        svc.script("POST /Pomi/Login", QJsonObject{{"delayMs", 12000},
                                                   {"json", mainAnswer(QJsonObject{{"LoginResult", true}}).value("json")}});
        const int before = count(QString());
        api->login(QStringLiteral("acc"), QString::fromLatin1(kPassword), 7, 1);   // unknown mode
        QTest::qWait(200);
        // The unknown mode sends nothing, but its watchdog has started, as the two reports below
        // show.
        QCOMPARE(count(QString()), before);
        api->login(QStringLiteral("acc"), QString::fromLatin1(kPassword), 2, 1);
        // Brings the time to 9200 ms after the first login and 9000 after the second, just short
        // of both watchdogs.
        QTest::qWait(9000);
        QCOMPARE(logins.size(), 0);
        // The watchdogs end about 200 ms apart, the first for the login that sent nothing and the
        // second for the one still waiting. Both report type 0 and an empty message, whatever mode
        // was asked for.
        QTRY_COMPARE_WITH_TIMEOUT(logins.size(), 2, 3000);
        for (const Login &l : logins) {
            QVERIFY(!l.result);
            QCOMPARE(l.loginType, 0);
            QVERIFY(l.message.isEmpty());
        }
        // The answer at 12 seconds is still taken after the watchdog has reported, and it arrives
        // as a third result with the real mode.
        QTRY_COMPARE_WITH_TIMEOUT(logins.size(), 3, 5000);
        QVERIFY(logins.last().result);
        QCOMPARE(logins.last().loginType, 2);

        // A login never answered: the request time-out gives it up without a word, the
        // watchdog reports it, once.
        logins.clear();
        svc.script("POST /Pomi/Login", kNoAnswer);
        api->setRequestTimeoutMs(1500);
        api->login(QStringLiteral("acc"), QString::fromLatin1(kPassword), 2, 1);
        // Restored straight after the call. The login is still meant to run into the short
        // time-out, so the value has to be taken when the request is sent.
        api->setRequestTimeoutMs(KyNetworkRequest::defaultRequestTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(logins.size(), 1, 12000);
        QVERIFY(!logins.first().result);
        QCOMPARE(logins.first().loginType, 0);
        QVERIFY(logins.first().message.isEmpty());
    }

    void cloudRecording_data()
    {
        QTest::addColumn<bool>("agora");
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("roomType");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QString>("fileName");
        const QJsonObject ok = classAnswer("SUCCESS", QJsonObject{{"fileName", "880001_1.mp4"}});
        // A recording start reports "requestReturn" for each answer, good or bad, and adds
        // "startRecord" with the file name only on success. The rows below take away the success
        // code, the body and the JSON in turn.
        QTest::addRow("agora start") << true << true << 2 << ok
                                     << QStringList{"requestReturn", "startRecord"} << "880001_1.mp4";
        QTest::addRow("agora start refused")
            << true << true << 1 << classAnswer("FAIL", QJsonObject{{"fileName", "x.mp4"}})
            << QStringList{"requestReturn"} << "";
        QTest::addRow("agora start without body")
            << true << true << 0 << QJsonObject{{"json", QJsonObject{{"head", QJsonObject{{"resCode", "SUCCESS"}}}}}}
            << QStringList{"requestReturn"} << "";
        QTest::addRow("agora start not json") << true << true << -1 << QJsonObject{{"body", "x"}}
                                              << QStringList{"requestReturn"} << "";
        QTest::addRow("agora stop") << true << false << 2 << ok << QStringList{"stopRecord"} << "";
        // A stop is reported even when the service failed, so what waits for the end of the
        // recording is not held up by the error.
        QTest::addRow("agora stop, failed") << true << false << 1 << QJsonObject{{"status", 500}, {"body", ""}}
                                                     << QStringList{"stopRecord"} << "";
        // The calls of talServerRecord() say less: a start gives just "requestReturn" without a
        // file name, and a stop gives nothing at all.
        QTest::addRow("tal start") << false << true << 2 << ok << QStringList{"requestReturn"} << "";
        QTest::addRow("tal stop") << false << false << 1 << ok << QStringList{} << "";
    }
    void cloudRecording()
    {
        if (slowRun)
            QSKIP("fast run only");
        QFETCH(bool, agora);
        QFETCH(bool, start);
        QFETCH(int, roomType);
        QFETCH(QJsonObject, answer);
        QFETCH(QStringList, emitted);
        QFETCH(QString, fileName);
        KyUserInfo::instance()->courseInfo.roomId = 880001;
        KyUserInfo::instance()->courseInfo.roomType = roomType;
        // The four addresses differ in the verb and in the ending added below for
        // talServerRecord().
        QString path = QStringLiteral("/teko/agora-adapter/") + (start ? "createchannel" : "leavechannel");
        if (!agora)
            path += QStringLiteral("4HWL");
        QStringList got;
        QString startedFile;
        QList<QMetaObject::Connection> cs{
            connect(api, &KyNetworkRequest::sigServerRecordRequestReturn, this, [&] { got << "requestReturn"; }),
            connect(api, &KyNetworkRequest::signalStartRecord, this,
                    [&](const QString &f, const QString &v) {
                        got << "startRecord";
                        startedFile = f;
                        // A failing QCOMPARE in here returns from the lambda only, but Qt Test
                        // still records the failure for the row.
                        QCOMPARE(v, QStringLiteral("AGORA"));
                    }),
            connect(api, &KyNetworkRequest::signalStopRecord, this, [&] { got << "stopRecord"; }),
        };
        const int before = count(path);
        svc.script("POST " + path, answer);
        agora ? api->agoraServerRecord(start) : api->talServerRecord(start);
        QVERIFY(svc.waitForRequests(path, before + 1));
        // The order and the number of the signals count, and one row expects none, so the test
        // waits a fixed time instead of for a certain signal.
        QTest::qWait(300);
        for (const auto &c : cs)
            disconnect(c);
        QCOMPARE(got, emitted);
        QCOMPARE(startedFile, fileName);
        const QJsonObject r = last(path);
        QCOMPARE(header(r, "content-type"), QStringLiteral("application/json"));
        QVERIFY(header(r, "authorization").isEmpty());
        // The body's "type" is 1 for room type 2 and 2 for every other value in the rows, among
        // them 0 and -1.
        QCOMPARE(body(r), (QJsonObject{{"body", QJsonObject{{"channelName", "880001"},
                                                            {"type", roomType == 2 ? 1 : 2}}}}));
        // Indented output of QJsonDocument ends with a line break and compact output does not, so
        // this one character shows which form was sent.
        QVERIFY(r.value("body").toString().endsWith(QLatin1Char('\n')));
    }

    // The exchange lines of the HTTP log carry no password.
    void httpLogHoldsNoPassword()
    {
        if (slowRun)
            QSKIP("fast run only");
        const QString file = KyLog::instance()->getHttpPath();
        QVERIFY2(!file.isEmpty() && QFile::exists(file), qPrintable(file));
        const QList<QByteArray> lines = KyTest::readFile(file).split('\n');
        int loginLines = 0;
        // A line that is no JSON object has no address and is skipped. The search text also
        // matches the one-stop login, whose path begins in the same way.
        for (const QByteArray &line : lines) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.value("request_url").toString().contains(QLatin1String("/Pomi/Login")))
                continue;
            ++loginLines;
            QVERIFY(!o.value("request_args").toString().contains(QLatin1String("PassWord")));
            QCOMPARE(o.value("request_type").toString(), QStringLiteral("POST"));
        }
        // Without this the test would pass on a log that holds no login at all. It needs the login
        // tests above to have run in the same process, so it cannot succeed on its own.
        QVERIFY(loginLines > 0);
    }
};

// Expands to main(), which passes the test object to guardedMain(). The functions above therefore
// run in a child process, and the scan for secrets follows when that child has ended.
API_TEST_MAIN(TstNetworkRequest)

#include "tst_networkrequest.moc"
