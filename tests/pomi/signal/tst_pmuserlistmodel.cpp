/*
 * Changes a user list model through its own signals and slots and reads the result back through
 * the ordinary item model interface. A test emits addUser, changeUser or
 * removeAllExceptCurrentUser on the model, and the model itself carries the change out, also when
 * the emission comes from another thread. Each test function gets a fresh model from init(),
 * watched by QAbstractItemModelTester, so wrong row announcements fail the test as well. Adding a
 * user can also write a name into the shared KyUserInfo object, which init() clears.
 */
#include "pmuserlistmodel.h"

#include "kyuserinfo.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a user whose login id equals the user id. The fixed system text is what cells() expects
// back from PlatformRole.
pomi::User user(const std::string &id, int role, const std::string &nick)
{
    pomi::User u;
    u.setUserId(id);
    u.setLoginId(id);
    u.setRole(role);
    u.setUserNickName(nick);
    u.setOs("mac14.1");
    return u;
}

} // namespace

class TestPmUserListModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void addingTwiceKeepsOneRow();
    void rolesAndSharedNames_data();
    void rolesAndSharedNames();
    void cells();
    void invalidRowLogsCritical();
    void removeRowsBounds_data();
    void removeRowsBounds();
    void removeAndChange();
    void keepOnlySelf();
    void clearAnnouncesRows();
    void queuedFromAnotherThread();

private:
    PmUserListModel *m_model = nullptr;
    QAbstractItemModelTester *m_tester = nullptr;
};

void TestPmUserListModel::init()
{
    // Runs before each test function and each data row. The tester goes before the model it
    // watches, and on the first run both pointers are null, which delete accepts.
    delete m_tester;
    delete m_model;
    m_model = new PmUserListModel(this);
    m_tester = new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, this);
    // The shared object outlives the model, so a name set by one row would otherwise still be
    // there for the next.
    KyUserInfo::instance()->courseInfo.teacherRealName.clear();
    KyUserInfo::instance()->courseInfo.studentName.clear();
}

void TestPmUserListModel::addingTwiceKeepsOneRow()
{
    QSignalSpy counts(m_model, &PmUserListModel::rowCountChanged);
    emit m_model->addUser(user("u1", 2, "Ann"));
    // The same id with another role and name is ignored as a whole: the first name stays, and no
    // second count signal is sent.
    emit m_model->addUser(user("u1", 1, "Other"));
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(m_model->property("count").toInt(), 1);
    QCOMPARE(m_model->index(0).data(KyUserListModel::UserNameRole).toString(), QStringLiteral("Ann"));
}

void TestPmUserListModel::rolesAndSharedNames_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<QString>("student");
    // Role 1 fills the shared teacher name and role 2 the shared student name.
    QTest::addRow("teacher") << 1 << " Teacher: Nia" << "Nia" << "";
    QTest::addRow("student") << 2 << " Student: Nia" << "" << "Nia";
    // Role 4 has no label, so only the separator stands before the name, and neither shared name
    // is touched.
    QTest::addRow("assistant") << 4 << " : Nia" << "" << "";
}

void TestPmUserListModel::rolesAndSharedNames()
{
    QFETCH(int, role);
    QFETCH(QString, display);
    QFETCH(QString, teacher);
    QFETCH(QString, student);
    emit m_model->addUser(user("n1", role, "Nia"));
    QCOMPARE(m_model->index(0).data().toString(), display);
    QCOMPARE(m_model->index(0).data(KyUserListModel::UserRoleRole).toInt(), role);
    QCOMPARE(KyUserInfo::instance()->courseInfo.teacherRealName, teacher);
    QCOMPARE(KyUserInfo::instance()->courseInfo.studentName, student);
}

void TestPmUserListModel::cells()
{
    m_model->setCurrentUserId("me");
    emit m_model->addUser(user("other", 2, "Stu"));
    emit m_model->addUser(user("me", 1, "Tea"));
    QCOMPARE(m_model->columnCount(), 2);
    // Column 1 tells whether the row is the current user. Rows keep the order in which they were
    // added, so "me" sits in row 1 although it is the teacher.
    QCOMPARE(m_model->index(0, 1).data().toBool(), false);
    QCOMPARE(m_model->index(1, 1).data().toBool(), true);
    QCOMPARE(m_model->index(1).data(KyUserListModel::MyselfRole).toBool(), true);
    QCOMPARE(m_model->index(0).data(KyUserListModel::MyselfRole).toBool(), false);
    QCOMPARE(m_model->index(1).data(KyUserListModel::UserIdRole).toString(), QStringLiteral("me"));
    QCOMPARE(m_model->index(1).data(KyUserListModel::PlatformRole).toString(), QStringLiteral("mac14.1"));
    QVERIFY(!m_model->index(1).data(Qt::DecorationRole).isValid());
    // The lookup goes by id alone: the role and name given here differ from those stored.
    QCOMPARE(m_model->getUserIndex(user("me", 0, "")), 1);
    QCOMPARE(m_model->getUserIndex(user("nobody", 0, "")), -1);
    // 260 is Qt::UserRole (256) plus 4. Writing the number out makes the test fail if the role
    // values shift.
    QCOMPARE(m_model->roleNames().value(260), QByteArray("userRole"));
}

void TestPmUserListModel::invalidRowLogsCritical()
{
    emit m_model->addUser(user("a", 1, "A"));
    // An index one past the end, made by a second model of two rows.
    PmUserListModel other;
    emit other.addUser(user("a", 1, "A"));
    emit other.addUser(user("b", 2, "B"));
    // The model under test has one row, so its own index(1) would be invalid and would not carry
    // row 1 into data().
    const QModelIndex past = other.index(1);
    // Has to come before the call. It also makes the test fail if the message is never logged.
    QTest::ignoreMessage(QtCriticalMsg, "Oops, row(1) is not valid");
    QVERIFY(!m_model->data(past, KyUserListModel::UserNameRole).isValid());
}

void TestPmUserListModel::removeRowsBounds_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("left");
    QTest::addRow("negative row") << -1 << 1 << false << 3;
    QTest::addRow("negative count") << 0 << -1 << false << 3;
    // A row equal to the row count is refused even when nothing is to be removed, whereas the same
    // zero count at row 1 succeeds.
    QTest::addRow("row at end") << 3 << 0 << false << 3;
    QTest::addRow("past the end") << 2 << 2 << false << 3;
    // 1 + 2147483647 does not fit into an int, so the refusal must not hang on that sum.
    QTest::addRow("overflowing count") << 1 << 2147483647 << false << 3;
    QTest::addRow("nothing") << 1 << 0 << true << 3;
    // The largest range that still fits: 1 + 2 equals the three rows, and only row 0 is left.
    QTest::addRow("two") << 1 << 2 << true << 1;
}

void TestPmUserListModel::removeRowsBounds()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, result);
    QFETCH(int, left);
    emit m_model->addUser(user("a", 1, "A"));
    emit m_model->addUser(user("b", 2, "B"));
    emit m_model->addUser(user("c", 2, "C"));
    QCOMPARE(m_model->removeRows(row, count), result);
    QCOMPARE(m_model->rowCount(), left);
}

void TestPmUserListModel::removeAndChange()
{
    emit m_model->addUser(user("a", 1, "A"));
    emit m_model->addUser(user("b", 2, "B"));
    QSignalSpy counts(m_model, &PmUserListModel::rowCountChanged);
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);

    emit m_model->changeUser(user("absent", 0, ""), user("x", 2, "X"));
    QCOMPARE(changed.count(), 0);
    // The first argument finds the row by its id and the second replaces the contents. The number
    // of rows stays the same, so only dataChanged is expected.
    emit m_model->changeUser(user("b", 0, ""), user("b", 2, "Bea"));
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(m_model->index(1).data(KyUserListModel::UserNameRole).toString(), QStringLiteral("Bea"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(counts.count(), 0);

    m_model->removeUserById("absent");
    QCOMPARE(counts.count(), 0);
    m_model->removeUserById("a");
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(m_model->index(0).data(KyUserListModel::UserIdRole).toString(), QStringLiteral("b"));
}

void TestPmUserListModel::keepOnlySelf()
{
    emit m_model->addUser(user("a", 1, "A"));
    emit m_model->addUser(user("b", 2, "B"));
    emit m_model->addUser(user("c", 2, "C"));
    QSignalSpy resets(m_model, &QAbstractItemModel::modelReset);

    // If the current user is not in the list, nothing is removed and no reset is sent.
    m_model->setCurrentUserId("nobody");
    emit m_model->removeAllExceptCurrentUser();
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(resets.count(), 0);

    m_model->setCurrentUserId("b");
    // Going from three rows to one is announced as a single reset.
    emit m_model->removeAllExceptCurrentUser();
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(m_model->index(0).data(KyUserListModel::UserIdRole).toString(), QStringLiteral("b"));
}

void TestPmUserListModel::clearAnnouncesRows()
{
    QSignalSpy removing(m_model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy counts(m_model, &PmUserListModel::rowCountChanged);
    m_model->clear();
    QCOMPARE(removing.count(), 0);
    QCOMPARE(counts.count(), 0);

    emit m_model->addUser(user("a", 1, "A"));
    emit m_model->addUser(user("b", 2, "B"));
    emit m_model->addUser(user("c", 2, "C"));
    // Drops the three signals from the adds, so that the final count belongs to clear() alone.
    counts.clear();
    m_model->clear();
    QCOMPARE(removing.count(), 1);
    // Arguments 1 and 2 are the first and last row, both inclusive: three rows go as one range
    // from 0 to 2.
    QCOMPARE(removing.at(0).at(1).toInt(), 0);
    QCOMPARE(removing.at(0).at(2).toInt(), 2);
    QCOMPARE(m_model->rowCount(), 0);
    // The count property changed, so its notification comes.
    QCOMPARE(counts.count(), 1);
}

void TestPmUserListModel::queuedFromAnotherThread()
{
    // Emitted on another thread, the change is carried out on the model's thread.
    QThread *thread = QThread::create([this] {
        // The ids run from "t0" to "t49", all different, so none is dropped as a duplicate.
        for (int i = 0; i < 50; ++i)
            emit m_model->addUser(user("t" + std::to_string(i), 2, "T"));
    });
    thread->start();
    // Blocks the model's thread, so the queued adds are still waiting when this returns. They are
    // carried out once the polling below runs the event loop.
    QVERIFY(thread->wait(5000));
    delete thread;
    QTRY_COMPARE(m_model->rowCount(), 50);
}

QTEST_GUILESS_MAIN(TestPmUserListModel)
#include "tst_pmuserlistmodel.moc"
