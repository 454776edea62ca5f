// The signals and slots other libraries connect by their text resolve through the
// meta-object system, in their documented order.
#include <QtTest>

#include <kyhttpdownload.h>
#include <kynetworkrequest.h>
#include <kyservertime.h>

// The helper walks one list of signatures against a class's method table, and the test slots feed
// it signals and slots separately.
class TstCommonSignatures : public QObject
{
    Q_OBJECT

    static void checkInOrder(const QMetaObject &mo, const QList<QByteArray> &signatures, QMetaMethod::MethodType type)
    {
        // Starting at -1 lets a signature found at index 0 pass the strictly greater check in the
        // loop.
        int previous = -1;
        for (const QByteArray &s : signatures) {
            const QByteArray normalized = QMetaObject::normalizedSignature(s.constData());
            QCOMPARE(normalized, s);   // the texts below are already normalized
            const int index = mo.indexOfMethod(normalized.constData());
            // indexOfMethod gives -1 for an unknown text. A failed check returns from this helper
            // only, so the calling test still goes on to its next list.
            QVERIFY2(index >= 0, normalized.constData());
            // Signals and slots share one index range, so a slot turned into a signal would still
            // be found by its text; only the method type tells them apart.
            QCOMPARE(mo.method(index).methodType(), type);
            // Only the relative order counts: indices 5, 6, 9 pass, so unlisted methods may stand
            // between the listed ones, while a repeated or swapped signature fails.
            QVERIFY2(index > previous, normalized.constData());
            previous = index;
        }
    }

private slots:
    void networkRequest()
    {
        const QMetaObject &mo = KyNetworkRequest::staticMetaObject;
        checkInOrder(mo, {"loginFinished(TekoResult,QVariantMap,int)", "roomlistReady(TekoResult,QVariantMap)",
                          "updateInfo(bool,QString,QVariantMap)", "getTokenFailed()",
                          "beforeClassAppraiseReady(bool,QVariantMap)", "sigServerRecordRequestReturn()",
                          "SigInitClassReturn(bool)", "signalStartRecord(QString,QString)", "signalStopRecord()",
                          "signalProRs(int,int)", "signalStartClassTimeout(int)"},
                     QMetaMethod::Signal);
        checkInOrder(mo, {"checkUpdate(QString)", "getToken()", "login(QString,QString,int,int)",
                          "getRoomList(int,int)", "getRoomList()", "LoginTimeOut()", "StartClassTimeOut()",
                          "onGetToken()", "onSslErrors(QList<QSslError>)", "onLogin()", "onLogin_2()",
                          "onGetRoomList()", "onGetRoomList_2()", "onGetRoomList_teacher(QByteArray)",
                          "onGetRoomList_student(QByteArray)", "onReport()", "onUpdate()", "onGetIpInfo()",
                          "onGetLastLessonAndLessonAppraiseInfo()", "onGetErpParameter()", "onSetEnterRoomLog()",
                          "onGetLastLessonAndLessonAppraiseInfoReady(TekoResult,QVariantMap)",
                          "onGetErpParameterReady(TekoResult,QVariantMap)", "onAgoraServerRecord()",
                          "onTalServerRecord()", "onGetAppConfigFinished()", "OnInitClassInfo()", "OnProRq_1()"},
                     QMetaMethod::Slot);
        // The login default business line is 1: the three-argument form resolves too.
        QVERIFY(mo.indexOfMethod("login(QString,QString,int)") >= 0);
        // A text connect as the application shell makes it.
        QObject receiver;
        // A text connect is resolved at run time and yields a false connection when either side is
        // not found. deleteLater is a slot of QObject itself, so a plain receiver is enough, and
        // its destruction at the end of the test drops the connection.
        QVERIFY(QObject::connect(KyNetworkRequest::instance(), SIGNAL(getTokenFailed()), &receiver, SLOT(deleteLater())));
    }

    void downloadAndClock()
    {
        // Each call starts again from -1, so the order is checked within the signals and within
        // the slots, not between the two groups.
        checkInOrder(KyHTTPDownload::staticMetaObject,
                     {"downloadProgress(qint64,qint64)", "finished(QByteArray,QString)"}, QMetaMethod::Signal);
        checkInOrder(KyHTTPDownload::staticMetaObject, {"onFinished()", "httpReadyRead()"}, QMetaMethod::Slot);
        // indexOfSlot, unlike indexOfMethod, does not find a signal of the same text.
        QVERIFY(KyServerTime::staticMetaObject.indexOfSlot("onServerTimeout()") >= 0);
    }
};

QTEST_GUILESS_MAIN(TstCommonSignatures)

#include "tst_commonsignatures.moc"
