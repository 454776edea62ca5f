/*
 * Checks that a fixed set of signal and slot signatures, written as text, can be found in the
 * meta-object data of five classes. The data function fills a table of class name, signature and
 * expected method kind, and Qt Test runs the check once for each row. No object of these classes
 * is created, since the lookup needs just their static meta objects. A renamed method or a changed
 * parameter type therefore fails a named row here, not a string-based connect at run time.
 */
#include "pmdocumenthandle.h"
#include "pmsdklog.h"
#include "pmsignalservice.h"
#include "pmuserchathandle.h"
#include "pmuserlistmodel.h"

#include <QMetaMethod>
#include <QtTest>

// The signals and slots callers connect by signature text resolve on the public
// classes.
class TestPmSignalSignatures : public QObject
{
    Q_OBJECT
private slots:
    void resolves_data();
    void resolves();
};

void TestPmSignalSignatures::resolves_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("kind");
    // The kinds are held as plain ints so that the column needs no metatype for the enum. The
    // check casts the kind it finds in the same way.
    const int sig = int(QMetaMethod::Signal);
    const int slot = int(QMetaMethod::Slot);
    const QByteArray service("PmSignalService");
    for (const char *s : { "loginSucceeded()", "loginFailed()", "loginConflict()", "sessionConnected()",
                           "sessionDisconnected()", "sendSnapshotSucceeded()", "sendSnapshotFailed()",
                           "rpcReceive(int,QString,QString)", "startClass(int,QString,int)",
                           "joinRoomResult(bool,QString)", "otherUserIn(QString)", "selfSignalConnect()",
                           "selfSignalDisconnect()", "leaveRoomResult(bool)", "logoutSucceeded()",
                           "removeSnapshotSucceeded()", "removeSnapshotFailed()", "userListModelChanged()" })
        QTest::addRow("%s", s) << service << QByteArray(s) << sig;
    const QByteArray list("PmUserListModel");
    for (const char *s : { "addUser(User)", "removeUser(User)", "changeUser(User,User)", "rowCountChanged()",
                           "removeAllExceptCurrentUser()" })
        QTest::addRow("list %s", s) << list << QByteArray(s) << sig;
    // clear() is called and not emitted, so it is expected as a slot while the loop above expects
    // signals.
    QTest::addRow("list clear") << list << QByteArray("clear()") << slot;
    QTest::addRow("chat") << QByteArray("PmUserChatHandle") << QByteArray("reciverMessage(KyChatInfo)") << sig;
    const QByteArray doc("PmDocumentHandle");
    for (const char *s : { "pptAction(QString,QString)", "pptActionLive(QString,QString)", "openDoc(QString)",
                           "jumpDoc(QString,int,int)" })
        QTest::addRow("doc %s", s) << doc << QByteArray(s) << sig;
    for (const char *s : { "sendPageChangedRpc(QVariantMap)", "sendOpenDocRpc(QVariantMap)",
                           "sendPenActionChanged(QString,QString)", "sendPenActionLiveChanged(QString,QString)" })
        QTest::addRow("doc %s", s) << doc << QByteArray(s) << slot;
    const QByteArray log("PmSdkLog");
    for (const char *s : { "sdkLog(int,int,QString)", "sdkErrorLog(int,QString)",
                           "sdkMediaLog(int,QString,int,QString,QString)" })
        QTest::addRow("log %s", s) << log << QByteArray(s) << sig;
}

void TestPmSignalSignatures::resolves()
{
    QFETCH(QByteArray, className);
    QFETCH(QByteArray, signature);
    QFETCH(int, kind);
    const QMetaObject *meta = nullptr;
    for (const QMetaObject *m : { &PmSignalService::staticMetaObject, &PmUserListModel::staticMetaObject,
                                  &PmUserChatHandle::staticMetaObject, &PmDocumentHandle::staticMetaObject,
                                  &PmSdkLog::staticMetaObject })
        if (className == m->className())
            meta = m;
    // A class name outside the list leaves the pointer null, and this stops the row before it is
    // used.
    QVERIFY(meta);
    // The text must match moc's record exactly, without spaces, const or references. Base classes
    // are searched too, so an inherited signal also counts as found.
    const int index = meta->indexOfMethod(signature.constData());
    QVERIFY2(index >= 0, signature.constData());
    QCOMPARE(int(meta->method(index).methodType()), kind);
}

QTEST_GUILESS_MAIN(TestPmSignalSignatures)
#include "tst_pmsignalsignatures.moc"
