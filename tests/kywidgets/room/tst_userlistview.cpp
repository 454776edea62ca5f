// The room user list view over the signaling client's real user list model: rows,
// and the microphone levels painted per row.
#include "room/kyuserlistdelegate.h"
#include "room/kyuserlistview.h"

#include <kysignalhandle.h>
#include <kyuserinfo.h>
#include <kyuserlistmodel.h>
#include <userlistmodel.h>

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

#include <thread>

namespace {
const QRgb kGreen = qRgb(0x02, 0xC3, 0x86);

kyUser user(int role, const char *name, const char *id)
{
    kyUser u;
    u.userRole = role;
    u.username = name;
    u.userid = id;
    return u;
}

// Rows of green pixels in the 20 x 20 microphone drawn in the cell; -1 when a row
// is partly green (the level bar is 5 pixels wide).
int greenRows(const QImage &shot, const QRect &cell)
{
    const int left = cell.left() + qMax(0, cell.width() - 20) / 2;
    const int top = cell.top() + qMax(0, cell.height() - 20) / 2;
    int rows = 0;
    for (int y = top; y < top + 20; ++y) {
        int green = 0;
        for (int x = left; x < left + 20; ++x)
            green += shot.pixel(x, y) == kGreen ? 1 : 0;
        if (green == 5)
            ++rows;
        else if (green != 0)
            return -1;
    }
    return rows;
}
// The regions the viewport was asked to paint.
class PaintLog : public QObject
{
public:
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// Row 0 is this computer's user, rows 1 and 2 are others.
void fillThreeUsers(QStandardItemModel &model)
{
    for (int row = 0; row < 3; ++row) {
        model.setData(model.index(row, 0), QStringLiteral("User %1").arg(row));
        model.setData(model.index(row, 1), row == 0);
    }
}
} // namespace

class TestUserListView : public QObject
{
    Q_OBJECT
private slots:
    void levelOfAmplitude_data();
    void levelOfAmplitude();
    void roomModelWithLevels();
    void whoSpeaks_data();
    void whoSpeaks();
    void levelRepaintsOnlyChangedCells();
    void levelsFallWhenNoneIsReported();
    void noLevelRepaintWhileMinimised();
    void levelsRepaintInTheListsOwnWindow();
    void otherModelsKeepDefaults();
    void narrowCellDrawsAtLeftEdge();
};

void TestUserListView::levelOfAmplitude_data()
{
    QTest::addColumn<int>("pcm");
    QTest::addColumn<int>("level");
    QTest::addRow("silence") << 0 << 0;
    QTest::addRow("just below one step") << 2730 << 0;
    QTest::addRow("one step") << 2731 << 1;
    QTest::addRow("half") << 16384 << 6;
    QTest::addRow("loudest") << 32767 << 11;
}

void TestUserListView::levelOfAmplitude()
{
    QFETCH(int, pcm);
    QFETCH(int, level);
    KyUserListView view;
    view.onLocalPCMChanged(pcm);
    view.onRemotePCMChanged(32767 - pcm);
    QCOMPARE(view.levelDelegate()->localLevel(), level);
    QCOMPARE(view.levelDelegate()->remoteLevel(), (32767 - pcm) * 12 / 32768);
}

void TestUserListView::roomModelWithLevels()
{
    KyUserInfo::instance()->loginInfo.userId = QStringLiteral("stu-1");
    QSortFilterProxyModel *rooms = KySignalHandle::instance()->userListModel();
    auto *users = qobject_cast<UserListModel *>(rooms->sourceModel());
    QVERIFY(users);
    users->setCurrentUserId("stu-1");
    // The signaling client reports members from its own thread.
    std::thread network([users] {
        emit users->addUser(user(7, "Stu", "stu-1"));
        emit users->addUser(user(6, "Tea", "tea-1"));
    });
    network.join();
    QTRY_COMPARE(rooms->rowCount(), 2);

    KyUserListView view;
    view.setModel(rooms);
    QVERIFY(view.horizontalHeader()->isHidden());
    QVERIFY(view.verticalHeader()->isHidden());
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    // The microphone column has a width of its own, whoever arrives.
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    QCOMPARE(view.horizontalHeader()->sectionSize(1), 30);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view.selectionMode(), QAbstractItemView::NoSelection);
    view.resize(240, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(rooms->index(0, 0).data().toString(), QStringLiteral(" Teacher: Tea"));
    QCOMPARE(rooms->index(1, 0).data().toString(), QStringLiteral(" Student: Stu"));

    view.onLocalPCMChanged(32767);  // this computer: the student's row
    view.onRemotePCMChanged(2731);
    QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(greenRows(shot, view.visualRect(rooms->index(0, 1))), 1);
    QCOMPARE(greenRows(shot, view.visualRect(rooms->index(1, 1))), 11);

    view.onLocalPCMChanged(0);
    shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(greenRows(shot, view.visualRect(rooms->index(1, 1))), 0);

    // Members who arrive while the list is shown, one with a name longer than the
    // row: every row shows its text and its whole microphone.
    emit users->addUser(user(7, "Stu with a name much longer than the list is wide", "stu-2"));
    emit users->addUser(user(7, "Cy", "stu-3"));
    QTRY_COMPARE(rooms->rowCount(), 4);
    view.resize(240, 200);
    view.onRemotePCMChanged(32767);
    QTRY_VERIFY(view.visualRect(rooms->index(3, 1)).isValid());
    QCOMPARE(view.horizontalHeader()->sectionSize(1), 30);
    shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < 4; ++row) {
        const QRect text = view.visualRect(rooms->index(row, 0));
        const QRect mic = view.visualRect(rooms->index(row, 1));
        QCOMPARE(mic.width(), 30);
        QVERIFY(mic.height() >= 20);
        QCOMPARE(text.right() + 1, mic.left());
        QVERIFY(mic.right() < view.viewport()->width());
        QCOMPARE(greenRows(shot, mic), rooms->index(row, 1).data().toBool() ? 0 : 11);
    }
    const QString dir = QStringLiteral(KY_BUILD_DIR "/grabs/room");
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(view.grab().save(dir + QStringLiteral("/userlist.png")));

    KySignalHandle::instance()->clearUserList();
    QTRY_COMPARE(rooms->rowCount(), 0);
}

// Who speaks, as each side sees it: every row shows its own participant's level (the
// media uid is the row's role number minus 5), whoever looks at the list.
void TestUserListView::whoSpeaks_data()
{
    QTest::addColumn<QString>("me");
    QTest::addColumn<int>("ownPcm");
    QTest::addColumn<QList<int>>("reports"); // uid, pcm, uid, pcm, ... in order
    QTest::addColumn<int>("teacherRow");     // green rows of the teacher's microphone
    QTest::addColumn<int>("studentRow");
    QTest::addRow("teacher speaks, student looks") << "stu-1" << 0 << QList<int>{1, 32767} << 11 << 0;
    QTest::addRow("student speaks, teacher looks") << "tea-1" << 0 << QList<int>{2, 32767} << 0 << 11;
    QTest::addRow("teacher speaks, teacher looks") << "tea-1" << 32767 << QList<int>{2, 0} << 11 << 0;
    QTest::addRow("both, assistant looks") << "ast-1" << 0 << QList<int>{1, 2731, 2, 32767} << 1 << 11;
    QTest::addRow("student stopped, assistant looks") << "ast-1" << 0 << QList<int>{1, 16384, 2, 32767, 2, 0} << 6 << 0;
}

void TestUserListView::whoSpeaks()
{
    QFETCH(QString, me);
    QFETCH(int, ownPcm);
    QFETCH(QList<int>, reports);
    QSortFilterProxyModel *rooms = KySignalHandle::instance()->userListModel();
    auto *users = qobject_cast<UserListModel *>(rooms->sourceModel());
    users->setCurrentUserId(me.toStdString());
    emit users->addUser(user(7, "Stu", "stu-1"));
    emit users->addUser(user(6, "Tea", "tea-1"));
    QTRY_COMPARE(rooms->rowCount(), 2);

    KyUserListView view;
    view.setModel(rooms);
    view.resize(240, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.onLocalPCMChanged(ownPcm);
    view.onRemotePCMChanged(32767); // what the line hears of all others together
    for (int i = 0; i + 1 < reports.size(); i += 2)
        view.onUserPCMChanged(reports.at(i), reports.at(i + 1));
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QFETCH(int, teacherRow);
    QFETCH(int, studentRow);
    QCOMPARE(greenRows(shot, view.visualRect(rooms->index(0, 1))), teacherRow);
    QCOMPARE(greenRows(shot, view.visualRect(rooms->index(1, 1))), studentRow);

    KySignalHandle::instance()->clearUserList();
    QTRY_COMPARE(rooms->rowCount(), 0);
}

void TestUserListView::levelRepaintsOnlyChangedCells()
{
    QStandardItemModel model(3, 2);
    fillThreeUsers(model);
    KyUserListView view;
    view.setModel(&model);
    view.resize(240, 160);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The first picture shows every row at level 0.
    QTRY_COMPARE(view.levelDelegate()->paintedLevel(2), 0);
    PaintLog log;
    view.viewport()->installEventFilter(&log);
    const QRect own = view.visualRect(model.index(0, 1));
    const QRect other1 = view.visualRect(model.index(1, 1));
    const QRect other2 = view.visualRect(model.index(2, 1));

    // Many reports between two pictures: one repaint, of the others' cells only.
    for (int pcm = 1000; pcm <= 32000; pcm += 1000)
        view.onRemotePCMChanged(pcm);
    QTRY_VERIFY(!log.regions.isEmpty());
    QCOMPARE(log.regions.size(), 1);
    QCOMPARE(log.regions.first(), QRegion(other1) + QRegion(other2));
    QCOMPARE(view.levelDelegate()->paintedLevel(1), 11);

    // A report that leaves the level as it is paints nothing; the next change of
    // this computer's level paints its cell alone.
    log.regions.clear();
    view.onRemotePCMChanged(31000);
    view.onLocalPCMChanged(16384);
    QTRY_VERIFY(!log.regions.isEmpty());
    QCOMPARE(log.regions, QList<QRegion>{QRegion(own)});
    QCOMPARE(view.levelDelegate()->paintedLevel(0), 6);
}

// A level stands while reports come (every 200 ms in class), and falls to 0 when
// they stop (a device test ended, publishing stopped before the lesson): the meter of
// each row shows it.
void TestUserListView::levelsFallWhenNoneIsReported()
{
    QStandardItemModel model(3, 2);
    fillThreeUsers(model);
    model.setData(model.index(1, 1), 6, KyUserListModel::UserRoleRole); // the teacher, media uid 1
    KyUserListView view;
    view.setModel(&model);
    view.resize(240, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    KyUserListDelegate *levels = view.levelDelegate();
    auto shown = [&](int row) {
        const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return greenRows(shot, view.visualRect(model.index(row, 1)));
    };

    int reports = 0;
    QTimer talking;
    talking.setInterval(200);
    connect(&talking, &QTimer::timeout, &view, [&] {
        ++reports;
        view.onLocalPCMChanged(20000);
        view.onRemotePCMChanged(9000);
        view.onUserPCMChanged(1, 30000);
    });
    talking.start();
    QTRY_VERIFY_WITH_TIMEOUT(reports >= 10, 10000);
    QCOMPARE(levels->localLevel(), 7);
    QCOMPARE(levels->remoteLevel(), 3);
    QTRY_COMPARE(shown(0), 7);
    QTRY_COMPARE(shown(1), 10);
    QTRY_COMPARE(shown(2), 3);
    talking.stop();

    QTRY_COMPARE_WITH_TIMEOUT(levels->localLevel(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(levels->remoteLevel(), 0, 5000);
    QCOMPARE(levels->levelOf(model.index(1, 1)), 0);
    QTRY_COMPARE(shown(0), 0);
    QTRY_COMPARE(shown(1), 0);
    QTRY_COMPARE(shown(2), 0);
}

void TestUserListView::noLevelRepaintWhileMinimised()
{
    QStandardItemModel model(3, 2);
    fillThreeUsers(model);
    KyUserListView view;
    view.setModel(&model);
    view.resize(240, 160);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.levelDelegate()->paintedLevel(0), 0);
    auto *timer = view.findChild<QTimer *>(QStringLiteral("levelRepaintTimer"));
    QVERIFY(timer);
    view.onLocalPCMChanged(32767);
    QVERIFY(timer->isActive());
    QTRY_COMPARE(view.levelDelegate()->paintedLevel(0), 11);

    view.showMinimized();
    QTRY_VERIFY(view.isMinimized());
    timer->stop();
    view.onLocalPCMChanged(0);
    view.onRemotePCMChanged(32767);
    QVERIFY(!timer->isActive());
    QCOMPARE(view.levelDelegate()->paintedLevel(0), 11);

    // Shown again, the cells show the levels of now.
    view.showNormal();
    QTRY_COMPARE(view.levelDelegate()->paintedLevel(0), 0);
    QTRY_COMPARE(view.levelDelegate()->paintedLevel(1), 11);
}

void TestUserListView::levelsRepaintInTheListsOwnWindow()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *beside = new QLabel(QStringLiteral("beside"), &window);
    layout->addWidget(beside);
    QStandardItemModel model(3, 2);
    fillThreeUsers(model);
    // The list inside a panel of the window, as in the classroom.
    auto *panel = new QWidget(&window);
    layout->addWidget(panel);
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(20, 20, 20, 20);
    auto *view = new KyUserListView(panel);
    inner->addWidget(view);
    view->setModel(&model);
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(view->levelDelegate()->paintedLevel(2), 0);
    // No window of its own until the levels come.
    QVERIFY(!view->testAttribute(Qt::WA_NativeWindow));
    view->onRemotePCMChanged(16384);
    QVERIFY(view->testAttribute(Qt::WA_NativeWindow));
    QVERIFY(view->windowHandle() && view->windowHandle() != window.windowHandle());
    // Its window sits where the list is in the window, before and after the layout
    // moves the list.
    QCOMPARE(view->windowHandle()->geometry(), QRect(view->mapTo(&window, QPoint(0, 0)), view->size()));
    beside->setMinimumHeight(120);
    QTRY_VERIFY(view->mapTo(&window, QPoint(0, 0)).y() >= 120);
    QTRY_COMPARE(view->windowHandle()->geometry(), QRect(view->mapTo(&window, QPoint(0, 0)), view->size()));
    QTRY_COMPARE(view->levelDelegate()->paintedLevel(1), 6);

    // From then on a level paints the list's cells, never the window beneath them or
    // the widgets beside them.
    PaintLog beneath;
    window.installEventFilter(&beneath);
    beside->installEventFilter(&beneath);
    PaintLog cells;
    view->viewport()->installEventFilter(&cells);
    view->onRemotePCMChanged(32767);
    QTRY_VERIFY(!cells.regions.isEmpty());
    QCOMPARE(view->levelDelegate()->paintedLevel(1), 11);
    QVERIFY(beneath.regions.isEmpty());
}

void TestUserListView::otherModelsKeepDefaults()
{
    QStandardItemModel three(2, 3);
    KyUserListView view;
    view.setModel(&three);
    QVERIFY(!view.horizontalHeader()->isHidden());
    QVERIFY(!view.verticalHeader()->isHidden());
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

void TestUserListView::narrowCellDrawsAtLeftEdge()
{
    KyUserListDelegate delegate;
    QStandardItemModel model(1, 2);
    model.setData(model.index(0, 1), true);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 12, 30);
    QImage painted(20, 30, QImage::Format_ARGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        delegate.paint(&painter, option, model.index(0, 1));
    }
    QImage expected(painted.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.drawPixmap(0, 5, QPixmap(QStringLiteral(":/image/icon_microphone.png")));
    }
    QCOMPARE(painted, expected);
    QCOMPARE(delegate.sizeHint(option, model.index(0, 1)), QSize(20, 20));
}

QTEST_MAIN(TestUserListView)
#include "tst_userlistview.moc"
