// The room user list model and its sort proxy.
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <thread>

#include "kyuserinfo.h"
#include "userlistmodel.h"

namespace {

// Only these three fields are set here; a test that needs another one, such as platform in
// rolesAndDisplay, fills it in on the returned copy.
kyUser user(int role, const char *name, const char *id)
{
    kyUser u;
    u.userRole = role;
    u.username = name;
    u.userid = id;
    return u;
}

// Reads the ids through data() in row order, so the same helper shows arrival order for the model
// and sorted order for the proxy.
QStringList ids(const QAbstractItemModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, 0).data(KyUserListModel::UserIdRole).toString();
    return out;
}

} // namespace

// Every test builds its own model on the stack, so no rows carry over between tests. Rows go in
// and out mostly by emitting the model's own signals, and the results are read back with data()
// and signal spies.
class TestUserListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstReportWins();
    void teachersFirstThroughProxy();
    void rolesAndDisplay();
    void invalidRowIsLogged();
    void removeRows_data();
    void removeRows();
    void clearAnnouncesOnce();
    void clearFromAnotherThread();
    void signalsFromAnotherThreadAreQueued();
    void removeUnknownChangesNothing();
    void copiesNamesToSharedState();
    void changeAndKeepCurrent();
};

// The id alone decides what a duplicate is: the second u1 is dropped although its name differs,
// the name stays Ann, and rowCountChanged is sent once rather than twice.
void TestUserListModel::firstReportWins()
{
    UserListModel m;
    QSignalSpy count(&m, &UserListModel::rowCountChanged);
    emit m.addUser(user(7, "Ann", "u1"));
    emit m.addUser(user(7, "Bob", "u1"));
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.index(0).data(KyUserListModel::UserNameRole).toString(), QStringLiteral("Ann"));
    QCOMPARE(count.count(), 1);
}

// Role 6 sorts before role 7, so t moves to the front of the proxy while the source keeps it at
// row 2. Students have equal roles and keep their arrival order.
void TestUserListModel::teachersFirstThroughProxy()
{
    UserListModel m;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&m);
    proxy.setSortRole(KyUserListModel::UserRoleRole);
    // The sort is asked for while the model is still empty; rows that arrive later find their
    // sorted place through the dynamic sort.
    proxy.setDynamicSortFilter(true);
    proxy.sort(0, Qt::AscendingOrder);
    emit m.addUser(user(7, "S1", "s1"));
    emit m.addUser(user(7, "S2", "s2"));
    emit m.addUser(user(6, "T", "t"));
    emit m.addUser(user(7, "S3", "s3"));
    QCOMPARE(ids(proxy), (QStringList{"t", "s1", "s2", "s3"}));
    QCOMPARE(ids(m), (QStringList{"s1", "s2", "t", "s3"}));
}

// The display text is a space, the title for the role, a colon and the name. The second column
// shows the same flag as MyselfRole.
void TestUserListModel::rolesAndDisplay()
{
    UserListModel m;
    QCOMPARE(m.roleNames().value(KyUserListModel::MyselfRole), QByteArray("myself"));
    QCOMPARE(m.columnCount(), 2);
    kyUser t = user(6, "Ann", "t1");
    t.platform = "mac";
    emit m.addUser(t);
    emit m.addUser(user(7, "Bo", "s1"));
    // An empty id still makes a row, and role 9 has no title, so the text shrinks to " : Cy".
    emit m.addUser(user(9, "Cy", ""));
    QCOMPARE(m.index(0).data().toString(), QStringLiteral(" Teacher: Ann"));
    QCOMPARE(m.index(1).data().toString(), QStringLiteral(" Student: Bo"));
    QCOMPARE(m.index(2).data().toString(), QStringLiteral(" : Cy"));
    QCOMPARE(m.index(0).data(KyUserListModel::PlatformRole).toString(), QStringLiteral("mac"));
    QCOMPARE(m.index(0).data(KyUserListModel::UserRoleRole).toInt(), 6);
    // Before any join answer nobody with an id is "myself".
    QCOMPARE(m.index(0).data(KyUserListModel::MyselfRole).toBool(), false);
    QCOMPARE(m.index(1).data(KyUserListModel::MyselfRole).toBool(), false);
    // The id is set after the rows were added and still changes their answer: s1 turns into
    // "myself" and t1 does not.
    m.setCurrentUserId("s1");
    QCOMPARE(m.currentUserId(), std::string("s1"));
    QCOMPARE(m.index(0).data(KyUserListModel::MyselfRole).toBool(), false);
    QCOMPARE(m.index(1).data(KyUserListModel::MyselfRole).toBool(), true);
    QCOMPARE(m.index(1, 1).data().toBool(), true);
    QVERIFY(!m.index(0).data(Qt::DecorationRole).isValid());
    // Column 2 lies just past the two columns, so the answer is an invalid QVariant.
    QVERIFY(!m.dataForWidgets(t, 2).isValid());
}

void TestUserListModel::invalidRowIsLogged()
{
    UserListModel m;
    emit m.addUser(user(7, "Ann", "u1"));
    emit m.addUser(user(7, "Bob", "u2"));
    const QModelIndex stale = m.index(1); // a plain index keeps its row after removals
    QVERIFY(m.removeRows(1, 1));
    // Must stand before the data() call that logs. The text has to match exactly, and the test
    // fails if the message never comes.
    QTest::ignoreMessage(QtCriticalMsg, "Oops, row(1) is not valid");
    QVERIFY(!m.data(stale, KyUserListModel::UserNameRole).isValid());
}

// Each case starts from the rows a, b, c. A range that does not fit is refused as a whole instead
// of being cut to size: row 2 with count 2 would end at 4, past the 3 rows, so nothing goes.
void TestUserListModel::removeRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QList<int>>("announced"); // first, last; empty when nothing was announced
    QTest::addRow("tail two") << 1 << 2 << true << QStringList{"a"} << QList<int>{1, 2};
    QTest::addRow("past the end") << 3 << 1 << false << QStringList{"a", "b", "c"} << QList<int>{};
    QTest::addRow("too many") << 2 << 2 << false << QStringList{"a", "b", "c"} << QList<int>{};
    QTest::addRow("negative row") << -1 << 1 << false << QStringList{"a", "b", "c"} << QList<int>{};
    QTest::addRow("negative count") << 0 << -1 << false << QStringList{"a", "b", "c"} << QList<int>{};
    // Removing nothing counts as success but must not be announced, because the last row would be
    // 1 + 0 - 1 = 0, before the first.
    QTest::addRow("none") << 1 << 0 << true << QStringList{"a", "b", "c"} << QList<int>{};
}

void TestUserListModel::removeRows()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, result);
    QFETCH(QStringList, left);
    QFETCH(QList<int>, announced);
    UserListModel m;
    for (const char *id : {"a", "b", "c"})
        emit m.addUser(user(7, id, id));
    // rowsAboutToBeRemoved carries parent, first and last, so the range is in arguments 1 and 2.
    // For row 1 and count 2 that is 1 and 1 + 2 - 1 = 2.
    QSignalSpy spy(&m, &QAbstractItemModel::rowsAboutToBeRemoved);
    QCOMPARE(m.removeRows(row, count), result);
    QCOMPARE(ids(m), left);
    if (announced.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toInt(), announced.at(0));
        QCOMPARE(spy.at(0).at(2).toInt(), announced.at(1));
    }
}

void TestUserListModel::clearAnnouncesOnce()
{
    UserListModel m;
    QSignalSpy removed(&m, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy count(&m, &UserListModel::rowCountChanged);
    // Clearing an empty model must stay silent, since there is no row range to announce.
    m.clear();
    QCOMPARE(removed.count(), 0);
    for (const char *id : {"a", "b", "c", "d"})
        emit m.addUser(user(7, id, id));
    // Drops the four reports of the adds, so that the zero at the end speaks for clear() alone: it
    // removes rows 0 to 3 in one step and sends no rowCountChanged.
    count.clear();
    m.clear();
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 3);
    QCOMPARE(count.count(), 0);
}

void TestUserListModel::clearFromAnotherThread()
{
    UserListModel m;
    emit m.addUser(user(7, "a", "a"));
    emit m.addUser(user(7, "b", "b"));
    QSignalSpy removed(&m, &QAbstractItemModel::rowsAboutToBeRemoved);
    // A clear followed by a removal on the network thread takes effect in that order.
    std::thread t([&] {
        // If clear() were queued out of step with the two signals, it could take c away as well.
        // The unknown id zz then shows that a removal after the clear leaves c alone.
        m.clear();
        emit m.addUser(user(6, "c", "c"));
        emit m.removeUser(user(0, "", "zz"));
    });
    t.join();
    QCOMPARE(m.rowCount(), 2); // nothing happened here yet
    QCOMPARE(removed.count(), 0);
    // QTRY_COMPARE runs the event loop, and only there do the queued calls reach the model. The
    // single removal covers the old rows 0 and 1.
    QTRY_COMPARE(ids(m), QStringList{"c"});
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
}

void TestUserListModel::signalsFromAnotherThreadAreQueued()
{
    UserListModel m;
    QSignalSpy count(&m, &UserListModel::rowCountChanged);
    std::thread t([&] {
        emit m.addUser(user(7, "a", "a"));
        emit m.addUser(user(7, "b", "b"));
        emit m.removeUser(user(0, "", "a"));
        m.setCurrentUserId("b");
    });
    t.join();
    QTRY_COMPARE(ids(m), QStringList{"b"});
    // Two adds and one removal, each reported once; setting the current id adds no report.
    QCOMPARE(count.count(), 3);
    QCOMPARE(m.index(0).data(KyUserListModel::MyselfRole).toBool(), true);
}

void TestUserListModel::removeUnknownChangesNothing()
{
    UserListModel m;
    emit m.addUser(user(7, "a", "a"));
    QSignalSpy count(&m, &UserListModel::rowCountChanged);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsAboutToBeRemoved);
    // Name and role match the existing row but the id does not, so the row stays.
    emit m.removeUser(user(7, "a", "x"));
    m.removeUserById("y");
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(count.count(), 0);
    QCOMPARE(removed.count(), 0);
    m.removeUserById("a");
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.getUserIndex(user(0, "", "a")), -1);
}

// Role 7 fills the student name and role 6 the teacher name. Zed comes last with role 9, so a copy
// that ignored the role would overwrite one of them.
void TestUserListModel::copiesNamesToSharedState()
{
    UserListModel m;
    emit m.addUser(user(7, "Ann", "s"));
    emit m.addUser(user(6, "Tom", "t"));
    emit m.addUser(user(9, "Zed", "z"));
    QCOMPARE(KyUserInfo::instance()->courseInfo.studentName, QStringLiteral("Ann"));
    QCOMPARE(KyUserInfo::instance()->courseInfo.teacherRealName, QStringLiteral("Tom"));
}

void TestUserListModel::changeAndKeepCurrent()
{
    UserListModel m;
    emit m.addUser(user(7, "a", "a"));
    emit m.addUser(user(7, "b", "b"));
    // The first argument is only used to find the row by id; the second replaces it in place, so
    // a2 keeps row 0 and b does not move.
    emit m.changeUser(user(0, "", "a"), user(6, "A2", "a2"));
    QCOMPARE(ids(m), (QStringList{"a2", "b"}));
    QCOMPARE(m.index(0).data(KyUserListModel::UserRoleRole).toInt(), 6);
    // Watches both calls below: the one without a current user must add nothing, the other exactly
    // one report.
    QSignalSpy count(&m, &UserListModel::rowCountChanged);
    emit m.removeAllExceptCurrentUser(); // no current user: nothing happens
    QCOMPARE(m.rowCount(), 2);
    m.setCurrentUserId("b");
    emit m.removeAllExceptCurrentUser();
    QCOMPARE(ids(m), QStringList{"b"});
    QCOMPARE(count.count(), 1);
    QCOMPARE(m.property("count").toInt(), 1);
}

// No window is needed, but the tests with a second thread do need the application object and its
// event loop.
QTEST_GUILESS_MAIN(TestUserListModel)
#include "tst_userlistmodel.moc"
