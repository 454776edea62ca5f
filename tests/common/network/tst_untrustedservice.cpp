// An HTTPS service whose certificate this process does not trust: every call fails
// through its error path, and no request reaches the service.
#include <QCoreApplication>
#include <QtTest>

#include <kynetworkrequest.h>
#include <kyuserinfo.h>
#include <kyvendormanager.h>

#include "apifixture.h"
#include "kytest.h"

using namespace ApiTest;

// Issues call after call on the shared KyNetworkRequest while svc is staged with an untrusted
// certificate, and collects the signals that the failures produce. initTestCase stages the service
// and fills the KyUserInfo singleton first. everyCallFails then connects its recorders, fires the
// calls and spins the event loop until the recorders hold the expected failures. The request log
// of svc, compared with zero at the end, shows that the failures came from the connection and not
// from replies.
class TstUntrustedService : public QObject
{
    Q_OBJECT

    KyTest::ServiceDouble svc;

private slots:
    void initTestCase()
    {
        // If this check fails, Qt Test skips the test functions, so no call is made against a
        // service that was not staged.
        QVERIFY(stage(svc, Scheme::HttpsUntrusted));
        KyUserInfo::instance()->loginInfo.userId = QStringLiteral("u-1");
        KyUserInfo::instance()->courseInfo.token2 = QString::fromLatin1(kToken2);
        KyUserInfo::instance()->courseInfo.roomId = 880001;
    }

    void everyCallFails()
    {
        KyNetworkRequest *api = KyNetworkRequest::instance();
        int tokenFailures = 0;
        QList<QPair<bool, int>> logins;
        QList<bool> roomLists;
        QList<bool> classInfo;
        QList<QPair<int, int>> proRs;
        QList<bool> appraise;
        QStringList record;
        // The recorders are connected before the first call, since a signal emitted earlier would
        // be lost. They write to the locals by reference while the QTRY macros below run the event
        // loop.
        connect(api, &KyNetworkRequest::getTokenFailed, this, [&] { ++tokenFailures; });
        connect(api, &KyNetworkRequest::loginFinished, this,
                [&](const TekoResult &r, const QVariantMap &, int t) { logins.append({r.result, t}); });
        connect(api, &KyNetworkRequest::roomlistReady, this,
                [&](const TekoResult &r, const QVariantMap &) { roomLists.append(r.result); });
        connect(api, &KyNetworkRequest::SigInitClassReturn, this, [&](bool b) { classInfo.append(b); });
        connect(api, &KyNetworkRequest::signalProRs, this, [&](int t, int r) { proRs.append({t, r}); });
        connect(api, &KyNetworkRequest::beforeClassAppraiseReady, this,
                [&](bool show, const QVariantMap &) { appraise.append(show); });
        connect(api, &KyNetworkRequest::sigServerRecordRequestReturn, this, [&] { record << "requestReturn"; });
        connect(api, &KyNetworkRequest::signalStartRecord, this,
                [&](const QString &, const QString &) { record << "startRecord"; });
        connect(api, &KyNetworkRequest::signalStopRecord, this, [&] { record << "stopRecord"; });
        // A recognisable entry: if the failing getAppConfig() replaced the vendor list, the alias
        // compared at the end would differ.
        VendorInfo marker;
        marker.index = 2;
        marker.alias = QStringLiteral("marker");
        marker.used = true;
        KyVendorManager::instance()->updateVendorInfoList({marker});

        api->getToken();                 // fails, is retried once, then reports
        QTRY_COMPARE(tokenFailures, 1);
        api->login(QStringLiteral("t"), QString::fromLatin1(kPassword), 3, 2);   // main API, no token wait
        api->login(QStringLiteral("s"), QString::fromLatin1(kPassword), 1, 2);   // user centre
        // businessLine is switched between the two getRoomList() calls, so both settings are
        // exercised and two false results are expected.
        KyUserInfo::instance()->businessLine = 1;
        api->getRoomList(1, 4);
        KyUserInfo::instance()->businessLine = 2;
        KyUserInfo::instance()->loginInfo.userRole = Global::Teacher;
        api->getRoomList(1, 4);
        api->InitClassInfo();
        api->ProComRq(PROCOMRQ_PRE_STOP_LIVE);
        api->getErpParameter();
        api->agoraServerRecord(true);
        api->agoraServerRecord(false);
        api->getAppConfig();

        QTRY_COMPARE(logins.size(), 2);
        for (const auto &l : logins)
            QVERIFY(!l.first);
        QTRY_COMPARE(roomLists, (QList<bool>{false, false}));
        QTRY_COMPARE(classInfo, QList<bool>{false});
        QTRY_COMPARE(proRs, (QList<QPair<int, int>>{{PROCOMRQ_PRE_STOP_LIVE, 1}}));
        QTRY_COMPARE(appraise, QList<bool>{false});
        // The order of the two entries is left open. With a size of 2 and both names present,
        // there is no room for "startRecord", so a failed start is not reported as a started
        // recording.
        QTRY_COMPARE(record.size(), 2);
        QVERIFY(record.contains("requestReturn") && record.contains("stopRecord"));
        // No recorder above watches for the outcome of getAppConfig(), so a fixed wait gives it
        // time before the vendor list is compared.
        QTest::qWait(300);
        QCOMPARE(KyVendorManager::instance()->getVendorInfoList().first().alias, QStringLiteral("marker"));
        // Nothing got past the handshake.
        QCOMPARE(svc.requests().size(), 0);
    }
};

API_TEST_MAIN(TstUntrustedService)

#include "tst_untrustedservice.moc"
