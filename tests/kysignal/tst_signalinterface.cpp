// The facade's signals and slots that other libraries connect by signature text.
#include <QSortFilterProxyModel>
#include <QtTest>

#include <future>

#include "kysignalhandle.h"
#include "userlistmodel.h"

// Looks members up in the meta object of KySignalHandle by the same text a string-based connect
// searches for, so a renamed or retyped signal or slot fails here and not at run time in a caller.
// Further cases compare the handle fetched on two threads, ask the type registry for argument
// types by name, and inspect the proxy and source model behind the user list. The cases share the
// one process-wide handle, and none of them connects it to a server.
class TestSignalInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signatures_data();
    void signatures();
    void oneInstanceForEveryThread();
    void userListIsSortedProxy();
};

void TestSignalInterface::signatures_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("isSignal");
    // A meta object lists a method with default arguments once for each usable argument count, so
    // the four lengths of sigSignalResponse are separate entries and need a row each.
    for (const char *s : {"sigSyncTime()", "sigSignalResponse(KySignalEventType,QString,int,void*)",
                          "sigSignalResponse(KySignalEventType,QString,int)", "sigSignalResponse(KySignalEventType,QString)",
                          "sigSignalResponse(KySignalEventType)", "sigReceivedChatMessage(KyChatInfo)",
                          "sigReceivedHistoryMessage()", "sigUserJoinGroup(KyUserInfo,QString)", "sigUserExitGroup(KyUserInfo)",
                          "sigUpdateLessonStatus(int,QString,int,qlonglong)", "sigPaintEvent(int,QString,int,QString)",
                          "sigDocCreate(QString,QString,QString,QString,int,int)", "sigDocDelete(QString)",
                          "sigGroupMembers(void*)", "sigUserNameChanged(int,QString,QString)", "sigSendGoodsEvent(int,QString)",
                          "sigRemindStudentBreak(QString,qlonglong)", "otherUserIn(QString)", "loginConflict()"})
        QTest::addRow("%s", s) << QByteArray(s) << true;
    for (const char *s : {"chat(QString)", "onStartLive(int,QString)", "onPauseLive(QString)", "onRecoverLive(QString)",
                          "onStopLive()", "onStartRecord()", "onStopRecord()", "onGrantPermissions(QString,bool,QString)",
                          "onUpdateTranscoding(QString)", "onSetAdmin(QString)", "onRequestGetSpeaker(QString)",
                          "onChangeName(QString,QString)", "onLiveNotice(QString)", "onSyncTime()", "onSyncTimeout()"})
        QTest::addRow("%s", s) << QByteArray(s) << false;
}

void TestSignalInterface::signatures()
{
    QFETCH(QByteArray, signature);
    QFETCH(bool, isSignal);
    const QMetaObject *mo = KySignalHandle::instance()->metaObject();
    // The index lookups compare the text as it stands, so a row must already be normalized: a
    // parameter "const QString &" has to be written "QString". This check tells a badly written
    // row from a missing member.
    QCOMPARE(QMetaObject::normalizedSignature(signature.constData()), signature);
    if (isSignal)
        QVERIFY(mo->indexOfSignal(signature.constData()) >= 0);
    else
        QVERIFY(mo->indexOfSlot(signature.constData()) >= 0);
}

void TestSignalInterface::oneInstanceForEveryThread()
{
    KySignalHandle *here = KySignalHandle::instance();
    // The async policy forces a second thread; the default policy may run the lambda lazily on
    // this one, which would prove nothing.
    KySignalHandle *there = std::async(std::launch::async, [] { return KySignalHandle::instance(); }).get();
    QCOMPARE(there, here);
    // type() looks the name up at run time, and queued connections need such a registration to
    // copy the argument.
    QVERIFY(QMetaType::type("KySignalEventType") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("KyChatInfo") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("KyUserInfo") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("kyUser") != QMetaType::UnknownType);
    // The sends that do nothing send nothing even unconnected (and do not crash).
    here->kickOut(QStringLiteral("x"));
    here->DeleteMsg(QStringLiteral("x"));
    here->forbiddenWord(QStringLiteral("x"), 1);
    here->whiteboardPage(QStringLiteral("d"), QStringLiteral("x"), 1);
    QVERIFY(!here->isLogin());
}

void TestSignalInterface::userListIsSortedProxy()
{
    QSortFilterProxyModel *proxy = KySignalHandle::instance()->userListModel();
    QVERIFY(proxy);
    QCOMPARE(proxy->sortRole(), int(KyUserListModel::UserRoleRole));
    // sortColumn() stays -1 until sort() has been called, so 0 shows that sorting is switched on
    // and not merely configured.
    QCOMPARE(proxy->sortColumn(), 0);
    QCOMPARE(proxy->sortOrder(), Qt::AscendingOrder);
    QVERIFY(qobject_cast<UserListModel *>(proxy->sourceModel()));
    const QMetaObject *mo = &UserListModel::staticMetaObject;
    for (const char *s : {"addUser(kyUser)", "removeUser(kyUser)", "changeUser(kyUser,kyUser)", "rowCountChanged()",
                          "removeAllExceptCurrentUser()"})
        QVERIFY2(mo->indexOfSignal(s) >= 0, s);
    QVERIFY(mo->indexOfProperty("count") >= 0);
}

QTEST_GUILESS_MAIN(TestSignalInterface)
#include "tst_signalinterface.moc"
