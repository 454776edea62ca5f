// The course list: lessons of both business lines fetched through the API client from
// the service double, the row states against the server clock, entering a lesson,
// the load failures, the confirmed close, the first-use tip and the more-courses link.
#include "roomlist/kycourseitemwidget.h"
#include "roomlist/kycourselistwidget.h"
#include "uicommon/kytitlebar.h"

#include "lobbyfixture.h"

#include <aestools.h>
#include <kyservertime.h>
#include <kyuserinfo.h>

#include <QApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

using namespace LobbyTest;

namespace {
// The clock of the service in these tests: a Monday morning.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-02 10:00:00"), QStringLiteral("yyyy-MM-dd hh:mm:ss"));

// Returns the text as displayed, so a name too long for its label comes back shortened. The label
// must exist, as the lookup is not checked for null.
QString text(QWidget *row, const char *name)
{
    return row->findChild<QLabel *>(QLatin1String(name))->text();
}
bool enterEnabled(QWidget *row)
{
    return row->findChild<QPushButton *>(QStringLiteral("pushButton"))->isEnabled();
}
} // namespace

class TestCourseList : public QObject
{
    Q_OBJECT
public slots:
    // Takes the place of the browser: initTestCase registers it by name as the handler for http
    // addresses. It is a public slot because Qt Test runs private slots as tests.
    void openUrl(const QUrl &url) { m_opened << url; }

private:
    KyTest::ServiceDouble m_svc;
    QList<QUrl> m_opened;

    static QStackedWidget *pages(KyCourseListWidget &w) { return w.findChild<QStackedWidget *>("stackedWidget"); }
    static QListWidget *list(KyCourseListWidget &w) { return w.findChild<QListWidget *>("listWidget"); }
    // Collects the row widgets in display order. An item without a course widget would give a null
    // entry, which the tests would then dereference.
    static QList<KyCourseItemWidget *> rows(KyCourseListWidget &w)
    {
        QList<KyCourseItemWidget *> out;
        QListWidget *l = list(w);
        for (int i = 0; i < l->count(); ++i)
            out << qobject_cast<KyCourseItemWidget *>(l->itemWidget(l->item(i)));
        return out;
    }
    // Fills the shared user info that the list reads. The login type follows the role (3 for role
    // 1, otherwise 2) and returns in the student's more-courses JSON. The nickname is a marker, so
    // that a test can see it replaced when a lesson is entered.
    static void setUser(int line, int role)
    {
        KyUserInfo *user = KyUserInfo::instance();
        user->businessLine = line;
        user->loginInfo.userRole = role;
        user->loginInfo.userId = QStringLiteral("u-1001");
        user->loginInfo.userName = QStringLiteral("li.hua");
        user->loginInfo.password = QStringLiteral("Pw-more-courses");
        user->loginInfo.loginType = role == 1 ? 3 : 2;
        user->loginInfo.userNickName = QStringLiteral("nick");
    }
    // Requests page 1 and waits for the list's answer page.
    bool load(KyCourseListWidget &w, int expectedPage)
    {
        // The tests know page 0 as waiting, 1 as the list, 2 as the load problem and 4 as no
        // lessons. The wait looks at the page before it runs the event loop, so it proves that an
        // answer came only if another page was showing before.
        w.getPageRoomList(1);
        return QTest::qWaitFor([&] { return pages(w)->currentIndex() == expectedPage; }, 10000);
    }
    // Has two groups and two teachers so that the choice of name is visible. A teacher's row is
    // expected to show "Group B", the last group. A student's row shows "Anna", the first teacher,
    // whose Chinese name is empty.
    static QJsonObject lineTwoClass(int id, const QString &name, const QDateTime &start, const QDateTime &end,
                                    const QJsonArray &links)
    {
        return QJsonObject{{"classId", id}, {"className", name}, {"startTime", stamp(start)},
                           {"endTime", stamp(end)}, {"teacherTekoId", 777}, {"classLinks", links},
                           {"groupNames", QJsonArray{"Group A", "Group B"}},
                           {"teachers", QJsonArray{QJsonObject{{"nameCn", ""}, {"nameEn", "Anna"}},
                                                   QJsonObject{{"nameCn", "张老师"}}}}};
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, which could do nothing without
        // the double.
        QVERIFY(stage(m_svc));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }

    void init()
    {
        m_opened.clear();
        setUser(1, 2);
        KyOption::userInfo()->setOption(QStringLiteral("UserInfo"), QStringLiteral("HasShowRefresh"), true);
    }

    void rowStates_data()
    {
        QTest::addColumn<int>("startMin");
        QTest::addColumn<int>("startSec");
        QTest::addColumn<int>("lengthMin");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("enabled");
        // The rows pin the enter button as disabled at 45 minutes and enabled at exactly 30. Hours
        // and minutes are split even when no minutes remain, so 120 minutes reads "2hour0minute
        // Later", while 50 seconds, less than one whole minute, has a text of its own.
        QTest::addRow("in 45 minutes") << 45 << 0 << 55 << "45minute Later" << false;
        QTest::addRow("in exactly two hours") << 120 << 0 << 55 << "2hour0minute Later" << false;
        QTest::addRow("in 30 minutes") << 30 << 0 << 55 << "30minute Later" << true;
        QTest::addRow("in 50 seconds") << 0 << 50 << 55 << "Less than a minute" << true;
        QTest::addRow("running") << -5 << 0 << 55 << "ongoing" << true;
    }
    void rowStates()
    {
        QFETCH(int, startMin);
        QFETCH(int, startSec);
        QFETCH(int, lengthMin);
        QFETCH(QString, state);
        QFETCH(bool, enabled);
        // For the "running" row this is 10:00 minus 300 seconds, so 09:55. With its 55 minutes the
        // lesson ends at 10:50 and is still going on at kNow.
        const QDateTime start = kNow.addSecs(startMin * 60 + startSec);
        // The second lesson ended one minute before the server time in the same answer. It must be
        // dropped, which leaves one row.
        const QJsonArray body{lesson(1, "Speaking practice with a long long name", start, start.addSecs(lengthMin * 60)),
                              lesson(2, "Yesterday's", kNow.addDays(-1), kNow.addSecs(-60))};
        // The answer has to be scripted before the widget asks. Its server time also sets the
        // clock against which the row states are worked out.
        m_svc.script("POST /Pomi/GetLessonRoomPage", lessonPage(kNow, body));
        KyCourseListWidget w(false);
        QVERIFY(load(w, 1));
        const QList<KyCourseItemWidget *> r = rows(w);
        QCOMPARE(r.size(), 1); // the lesson that has ended is not listed
        QCOMPARE(text(r.first(), "labelTimeMin"), state);
        QCOMPARE(enterEnabled(r.first()), enabled);
        QCOMPARE(text(r.first(), "LabDate"), start.toString("yyyy-MM-dd"));
        QCOMPARE(text(r.first(), "labelTime"),
                 start.toString("hh:mm") + " ~ " + start.addSecs(lengthMin * 60).toString("hh:mm"));
        QCOMPARE(text(r.first(), "labelTeacher"), QStringLiteral("Li Hua"));
        // The character is the ellipsis that ends a shortened name. It shows that the long name
        // was really cut, which the tooltip check after it depends on.
        QVERIFY(text(r.first(), "labelCourseName").endsWith(QChar(0x2026)));
        // The cut name shows whole as its tooltip; an uncut one needs none.
        QCOMPARE(r.first()->findChild<QLabel *>("labelCourseName")->toolTip(),
                 QStringLiteral("Speaking practice with a long long name"));
        QCOMPARE(r.first()->findChild<QLabel *>("labelTeacher")->toolTip(), QString());
        QCOMPARE(r.first()->size(), QSize(782, 102));
        QCOMPARE(w.findChild<QLabel *>("labelRoleString")->text(), QStringLiteral("Teacher"));
        // The double records the request body as text inside its own JSON record, so the body is
        // parsed separately to reach the page fields.
        const QJsonObject asked = QJsonDocument::fromJson(
            m_svc.requests("/Pomi/GetLessonRoomPage").last().toObject().value("body").toString().toUtf8()).object();
        QCOMPARE(asked.value("PageIndex").toInt(), 1);
        QCOMPARE(asked.value("PageSize").toInt(), 4);
    }

    // The row timer's view of the passing time, and a lesson that began yesterday.
    void rowsFollowTheClock()
    {
        setUser(1, 1);
        const QDateTime soon = kNow.addSecs(45 * 60);
        // One day back plus 13 hours gives 23:00 on the evening before. With an end at 10:30 on
        // kNow's day, the lesson spans midnight and is running at 10:00.
        const QDateTime yesterday = kNow.addDays(-1).addSecs(13 * 3600);
        const QJsonArray body{lesson(1, "Soon", soon, soon.addSecs(3300)),
                              lesson(2, "Running", kNow.addSecs(-600), kNow.addSecs(600)),
                              lesson(3, "Overnight", yesterday, kNow.addSecs(1800), 2)};
        m_svc.script("POST /Pomi/GetLessonRoomPage", lessonPage(kNow, body));
        KyCourseListWidget w(true);
        QVERIFY(load(w, 1));
        const QList<KyCourseItemWidget *> r = rows(w);
        QCOMPARE(r.size(), 3);
        QCOMPARE(text(r[0], "labelTeacher"), QStringLiteral("Wang Xiaoming"));
        QCOMPARE(text(r[2], "LabDate"), yesterday.toString("yyyy-MM-dd"));
        // A lesson carried over from the day before shows its time from midnight, "00:00 ~ 10:30",
        // although it began at 23:00.
        QCOMPARE(text(r[2], "labelTime"), "00:00 ~ " + kNow.addSecs(1800).toString("hh:mm"));
        QCOMPARE(text(r[2], "labelTimeMin"), QStringLiteral("ongoing"));
        QCOMPARE(r[2]->findChild<QPushButton *>("pushButton")->text(), QStringLiteral("Trial Course"));
        QVERIFY(!r[2]->findChild<QLabel *>("labelTypeLogo")->isHidden());

        // Moves the client's server clock to 10:15:01. The first lesson is then 29 minutes 59
        // seconds away and reads 29, because only whole minutes count. The second ended at 10:10,
        // and the third runs until 10:30.
        KyServerTime::instance()->setServerTime(uint(kNow.addSecs(15 * 60 + 1).toSecsSinceEpoch()));
        // Calls the rows' timer slot directly, so the test doesn't have to wait for their timers
        // to fire. A false result would mean that the slot no longer exists under this name.
        for (KyCourseItemWidget *row : r)
            QVERIFY(QMetaObject::invokeMethod(row, "onSetTime"));
        QCOMPARE(text(r[0], "labelTimeMin"), QStringLiteral("29minute Later"));
        QVERIFY(enterEnabled(r[0]));
        QCOMPARE(text(r[1], "labelTimeMin"), QStringLiteral("complete"));
        QVERIFY(!enterEnabled(r[1]));
        QCOMPARE(text(r[2], "LabDate"), kNow.toString("yyyy-MM-dd"));

        // Entering hands on the lesson as the service described it.
        QSignalSpy clicked(&w, &KyCourseListWidget::courseClicked);
        QSignalSpy accepted(&w, &QDialog::accepted);
        // Takes the mark set by init out of the file, so that finding it again at the end proves
        // that entering a lesson writes it.
        QSettings(KyOption::getUserInfoFile(), QSettings::IniFormat).remove("UserInfo/HasShowRefresh");
        QTest::mouseClick(r[2]->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const KyCourseInfo &c = KyUserInfo::instance()->courseInfo;
        QCOMPARE(c.roomId, 3);
        QCOMPARE(c.lessonId, 5503);
        // The course info keeps the real start, 23:00 the evening before. The midnight start and
        // the new date in the row are for display only.
        QCOMPARE(c.startTime, yesterday);
        // The user is a teacher here, so the lesson's teacher name replaces the login's "nick".
        QCOMPARE(KyUserInfo::instance()->loginInfo.userNickName, QStringLiteral("Li Hua"));
        QVERIFY(KyOption::userInfo()->isExistKey("UserInfo", "HasShowRefresh"));
    }

    void loadProblems()
    {
        // A failed answer, then an answer after the time-out: the load-problem page.
        m_svc.script("POST /Pomi/GetLessonRoomPage", QJsonObject{{"status", 500}, {"body", "busy"}});
        KyCourseListWidget w(false);
        // A new list stands on the waiting page before anything has been requested, so the later
        // change to page 2 comes from the failed answer.
        QCOMPARE(pages(w)->currentIndex(), 0);
        QVERIFY(load(w, 2));
        // The object name is compared letter by letter, so the spelling here has to match the one
        // the widget carries.
        QCOMPARE(pages(w)->currentWidget()->objectName(), QStringLiteral("nerworkProblemWidget"));

        m_svc.script("POST /Pomi/GetLessonRoomPage",
                     lessonPage(kNow, QJsonArray{lesson(1, "Late", kNow.addSecs(60), kNow.addSecs(3600))}));
        // The count is taken before the new request, so the wait below cannot be satisfied by the
        // request that failed earlier.
        const int asked = m_svc.requests("/Pomi/GetLessonRoomPage").size();
        w.getPageRoomList(1);
        // The time-out is raised by hand right after the request, before the test waits for the
        // answer.
        QVERIFY(QMetaObject::invokeMethod(&w, "onTimeout"));
        QVERIFY(m_svc.waitForRequests("/Pomi/GetLessonRoomPage", asked + 1));
        // Gives the late answer time to arrive. Once the time-out has been reported, that answer
        // must neither fill the list nor leave the load-problem page.
        QTest::qWait(300);
        QCOMPARE(pages(w)->currentIndex(), 2);
        QCOMPARE(list(w)->count(), 0);

        // Refresh: the waiting page, then the list.
        m_svc.script("POST /Pomi/GetLessonRoomPage",
                     lessonPage(kNow, QJsonArray{lesson(1, "Now", kNow.addSecs(60), kNow.addSecs(3600))}));
        QTest::mouseClick(w.findChild<QPushButton *>("refreshButton_2"), Qt::LeftButton);
        // Checked straight after the click, before the retrying check below runs the event loop
        // and lets the answer in.
        QCOMPARE(pages(w)->currentIndex(), 0);
        QTRY_COMPARE(pages(w)->currentIndex(), 1);
        QCOMPARE(list(w)->count(), 1);

        m_svc.script("POST /Pomi/GetLessonRoomPage", lessonPage(kNow, QJsonArray{}));
        QVERIFY(load(w, 4));
    }

    void lineTwo_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("party");
        QTest::addRow("teacher") << 1 << "Student class name" << "Group B";
        QTest::addRow("student") << 2 << "Teacher" << "Anna";
    }
    void lineTwo()
    {
        QFETCH(int, role);
        QFETCH(QString, header);
        QFETCH(QString, party);
        setUser(2, role);
        // The teaching centre's answers carry no server time, unlike the main API's lesson page,
        // so the clock has to be set by hand. A value left by an earlier test could otherwise
        // change the states.
        KyServerTime::instance()->setServerTime(uint(kNow.toSecsSinceEpoch()));
        const QString own = role == 1 ? "TEACHER" : "STUDENT";
        const QString other = role == 1 ? "STUDENT" : "TEACHER";
        // The link of the other role comes first and carries a different token, so taking the
        // first link instead of matching the type would show up below. The parameter without a
        // value checks that it doesn't disturb the reading of the others.
        const QJsonArray links{QJsonObject{{"type", other}, {"link", "https://x/enter?token=wrong&lessonId=1"}},
                               QJsonObject{{"type", own}, {"link", "https://x/enter?token=tk-9&lessonId=42&noValue"}}};
        // A link of the right type but without token or lesson id makes the second class
        // unreadable.
        const QJsonArray broken{QJsonObject{{"type", own}, {"link", "https://x/enter"}}};
        const QJsonArray classes{lineTwoClass(901, "Math A", kNow.addSecs(600), kNow.addSecs(4200), links),
                                 lineTwoClass(902, "Math B", kNow.addSecs(700), kNow.addSecs(4300), broken),
                                 lineTwoClass(903, "Math C", kNow.addSecs(800), kNow.addSecs(4400), links)};
        const QString path = role == 1 ? kTeacherPath : kStudentPath;
        // The two roles get different shapes: the teacher's classes lie directly under "data", the
        // student's one level deeper under "data" within "data".
        const QJsonObject answer = role == 1
            ? QJsonObject{{"code", "SUCCESS"}, {"msg", ""}, {"data", classes}}
            : QJsonObject{{"code", "SUCCESS"}, {"data", QJsonObject{{"data", classes}}}};
        m_svc.script("POST " + path, QJsonObject{{"json", answer}});
        KyCourseListWidget w(role == 1);
        QCOMPARE(w.findChild<QLabel *>("labelRoleString")->text(), header);
        // The widget has not been shown yet, so isVisible would be false for every child. isHidden
        // tells whether the button itself was hidden.
        QVERIFY(w.findChild<QPushButton *>("btnMoreCourse")->isHidden());
        QVERIFY(load(w, 1));
        // The class whose own link cannot be read is left out; the others are listed.
        const QList<KyCourseItemWidget *> r = rows(w);
        QCOMPARE(r.size(), 2);
        QCOMPARE(text(r[0], "labelCourseName"), QStringLiteral("Math A"));
        QCOMPARE(text(r[1], "labelCourseName"), QStringLiteral("Math C"));
        QCOMPARE(text(r[0], "labelTeacher"), party);
        QCOMPARE(text(r[0], "labelTimeMin"), QStringLiteral("10minute Later"));
        // The second row is Math C, class 903, because Math B was left out. Clicking it checks
        // that a row keeps its own class and is not matched by its position in the answer.
        QTest::mouseClick(r[1]->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        const KyCourseInfo &c = KyUserInfo::instance()->courseInfo;
        QCOMPARE(c.roomId, 903);
        QCOMPARE(c.roomAlias, QStringLiteral("Math C"));
        QCOMPARE(c.token2, QStringLiteral("tk-9"));
        QCOMPARE(c.lessonId, 42);
        QCOMPARE(c.teacherId, 777);
        QCOMPARE(c.courseType, 1);
        QCOMPARE(c.roomType, 1);
        // The class runs from 800 to 4400 seconds after kNow, which is 3600 seconds or 60 minutes.
        QCOMPARE(c.durationMinutes, qint64(60));

        // Only unreadable links, or no classes: the no-lesson page.
        for (const QJsonArray &list : {QJsonArray{classes.at(1)}, QJsonArray{}}) {
            // Here the name list means the loop's array and hides the helper function. The first
            // pass holds only the class with the unreadable link, the second nothing at all. Each
            // uses a new widget, so page 4 cannot be left over from the pass before.
            const QJsonObject a = role == 1 ? QJsonObject{{"code", "SUCCESS"}, {"data", list}}
                                            : QJsonObject{{"code", "SUCCESS"}, {"data", QJsonObject{{"data", list}}}};
            m_svc.script("POST " + path, QJsonObject{{"json", a}});
            KyCourseListWidget again(role == 1);
            QVERIFY(load(again, 4));
        }
    }

    // An answer whose every lesson is dropped (all ended, or without readable times)
    // shows the no-lesson page, not an empty list.
    void allRowsDropped_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("role");
        QTest::addRow("line 1") << 1 << 2;
        QTest::addRow("line 2 teacher") << 2 << 1;
        QTest::addRow("line 2 student") << 2 << 2;
    }
    void allRowsDropped()
    {
        QFETCH(int, line);
        QFETCH(int, role);
        setUser(line, role);
        KyServerTime::instance()->setServerTime(uint(kNow.toSecsSinceEpoch()));
        if (line == 1) {
            m_svc.script("POST /Pomi/GetLessonRoomPage",
                         lessonPage(kNow, QJsonArray{lesson(1, "Ended", kNow.addSecs(-7200), kNow.addSecs(-3600))}));
        } else {
            // The link matches the role and can be read, so the first class is dropped for its end
            // time alone.
            const QJsonArray links{QJsonObject{{"type", role == 1 ? "TEACHER" : "STUDENT"},
                                               {"link", "https://x/enter?token=t&lessonId=1"}}};
            const QJsonArray classes{lineTwoClass(901, "Ended", kNow.addSecs(-7200), kNow.addSecs(-3600), links),
                                     // main-API field names: no time the teaching centre's reader knows
                                     lesson(2, "Other form", kNow.addSecs(600), kNow.addSecs(4200))};
            const QJsonObject answer = role == 1
                ? QJsonObject{{"code", "SUCCESS"}, {"data", classes}}
                : QJsonObject{{"code", "SUCCESS"}, {"data", QJsonObject{{"data", classes}}}};
            m_svc.script(QStringLiteral("POST ") + (role == 1 ? kTeacherPath : kStudentPath),
                         QJsonObject{{"json", answer}});
        }
        KyCourseListWidget w(role == 1);
        QVERIFY(load(w, 4));
        // Page 4 alone would not show whether rows had been built behind it, so the list is
        // counted too.
        QCOMPARE(list(w)->count(), 0);
    }

    // The double's own answers, as the demo run shows them: three lessons in either line.
    void doubleDefaults_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("party");
        QTest::addRow("line 1 student") << 1 << 2 << "Demo Teacher";
        QTest::addRow("line 2 teacher") << 2 << 1 << "Demo class 1";
        QTest::addRow("line 2 student") << 2 << 2 << "Demo Teacher";
    }
    void doubleDefaults()
    {
        QFETCH(int, line);
        QFETCH(int, role);
        QFETCH(QString, party);
        setUser(line, role);
        // Nothing is scripted in this test. The double's own lessons lie around the present, so
        // the client's clock is set to the real time instead of kNow, which would give other
        // states.
        KyServerTime::instance()->setServerTime(uint(QDateTime::currentSecsSinceEpoch()));
        KyCourseListWidget w(role == 1);
        QVERIFY(load(w, 1));
        const QList<KyCourseItemWidget *> r = rows(w);
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.first()->findChild<QLabel *>("labelCourseName")->toolTip(), QStringLiteral("Speaking practice 1"));
        QCOMPARE(text(r.first(), "labelTeacher"), party);
        QCOMPARE(text(r.first(), "labelTimeMin"), QStringLiteral("ongoing"));
        QVERIFY(enterEnabled(r.first()));
        QTest::mouseClick(r.first()->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QCOMPARE(KyUserInfo::instance()->courseInfo.roomId, 880001);
        if (line == 2)
            QCOMPARE(KyUserInfo::instance()->courseInfo.lessonId, 5500);
        // The lesson's token is the room token the double hands out for this user.
        QCOMPARE(KyUserInfo::instance()->courseInfo.token2,
                 m_svc.roomToken(QStringLiteral("u-1001"), role + 5, QStringLiteral("880001")));
    }

    // Thousands of lessons in one answer: the window keeps answering while the rows
    // are built, and the list shows the hundred it asks the teaching centre for.
    void thousandsOfLessonsKeepTheWindowResponsive()
    {
        setUser(2, 1);
        KyServerTime::instance()->setServerTime(uint(kNow.toSecsSinceEpoch()));
        const int total = 5000;
        const QJsonArray links{QJsonObject{{"type", "TEACHER"}, {"link", "https://x/enter?token=t&lessonId=7"}}};
        QJsonArray classes;
        // The lessons start a minute apart from 10:10 on, so all of them are in the future and
        // none is dropped for having ended. The count of 100 is therefore due to the limit alone.
        for (int i = 0; i < total; ++i)
            classes.append(lineTwoClass(10000 + i, QStringLiteral("Lesson %1").arg(i), kNow.addSecs(600 + i * 60),
                                        kNow.addSecs(4200 + i * 60), links));
        m_svc.script(QStringLiteral("POST ") + kTeacherPath,
                     QJsonObject{{"json", QJsonObject{{"code", "SUCCESS"}, {"data", classes}}}});
        KyCourseListWidget w(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // A 10 ms ticker: the longest gap between its ticks is the longest time the
        // event loop was held.
        QElapsedTimer sinceTick;
        qint64 longestGapMs = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, [&] {
            // restart returns the time since the last tick and begins the next measurement in one
            // step. While the event loop is held no tick can come, so the whole delay appears in
            // the next gap.
            longestGapMs = qMax(longestGapMs, sinceTick.restart());
        });
        // The clock has to run before the first tick, because restart on a timer that was never
        // started gives no usable value.
        sinceTick.start();
        ticker.start();
        w.getPageRoomList(1);
        QVERIFY(QTest::qWaitFor([&] { return list(w)->count() == 100; }, 60000));
        // Leaves time for rows beyond the hundredth to appear, which the second count would catch,
        // and for a last long gap to be measured.
        QTest::qWait(200);
        ticker.stop();
        QCOMPARE(list(w)->count(), 100);
        QCOMPARE(pages(w)->currentIndex(), 1);
        QVERIFY2(longestGapMs <= 200, qPrintable(QStringLiteral("event loop held for %1 ms").arg(longestGapMs)));
        // The last row is number 99 counted from 0, so the list holds the first hundred lessons in
        // the order of the answer.
        QCOMPARE(text(rows(w).last(), "labelCourseName"), QStringLiteral("Lesson 99"));
    }

    // The version reads as at login and in the classroom: a capital V before it.
    void titleShowsVersion()
    {
        KyCourseListWidget w(false);
        auto *bar = w.findChild<KyTitleBar *>();
        QVERIFY(bar);
        const QString title = bar->title();
        // The title is taken before the version is set, so the last check shows that the version
        // is added behind the text and doesn't replace it.
        QVERIFY(!title.isEmpty());
        w.setTitleVersion(QStringLiteral("3.2.0"));
        QCOMPARE(bar->title(), title + QStringLiteral(" V3.2.0"));
    }

    // The column headers stand over the columns of the rows: name, date and time
    // where their columns start, the other party and the state over their centres.
    void headersStandOverTheirColumns()
    {
        const QJsonArray body{lesson(1, "Speaking", kNow.addSecs(600), kNow.addSecs(3600))};
        m_svc.script("POST /Pomi/GetLessonRoomPage", lessonPage(kNow, body));
        KyCourseListWidget w(false);
        // The positions mean something only after the window has been laid out, so it is shown
        // before the lesson is loaded.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(load(w, 1));
        QWidget *row = rows(w).first();
        // Headers and row labels have different parents. Mapping them all to the window makes
        // their positions comparable.
        const auto rect = [&w](QWidget *c) { return QRect(c->mapTo(&w, QPoint()), c->size()); };
        const auto column = [&](const char *name) { return rect(row->findChild<QWidget *>(QLatin1String(name))); };
        const auto header = [&](const char *name) { return rect(w.findChild<QWidget *>(QLatin1String(name))); };
        // Retries because the layout may still be settling after the rows came in. Once this
        // column fits, the others are compared directly.
        QTRY_COMPARE(header("labelHeaderCourse").left(), column("labelCourseName").left());
        QCOMPARE(header("label_4").left(), column("LabDate").left());
        QCOMPARE(header("label").left(), column("labelTime").left());
        // QRect rounds the centre down, so two widths of different parity can differ by a pixel
        // although they are centred alike: from the same left edge, width 100 gives 49 and width
        // 101 gives 50.
        QVERIFY(qAbs(header("labelRoleString").center().x() - column("labelTeacher").center().x()) <= 1);
        QVERIFY(qAbs(header("widget_2").center().x() - column("pushButton").center().x()) <= 1);
        // Above the list, never over it.
        QVERIFY(header("label_4").bottom() < rect(list(w)).top());
    }

    void closing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("rejected");
        QTest::addRow("OK") << "OK" << true;
        QTest::addRow("Cancel") << "Cancel" << false;
    }
    void closing()
    {
        QFETCH(QString, button);
        QFETCH(bool, rejected);
        // Removed so that the key shows the outcome at the end: only a confirmed close may write
        // it again.
        QSettings(KyOption::getUserInfoFile(), QSettings::IniFormat).remove("UserInfo/HasShowRefresh");
        KyCourseListWidget w(false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy rejects(&w, &QDialog::rejected);
        bool asked = false;
        // The timer must be set before close is called, because the question is a modal box that
        // holds close until it is answered. The timer fires inside the box's own event loop and
        // presses the button there.
        QTimer::singleShot(200, [&] {
            QWidget *box = QApplication::activeModalWidget();
            // Without a box nothing is pressed, and asked stays false for the check below.
            if (!box)
                return;
            for (QPushButton *b : box->findChildren<QPushButton *>())
                if (b->text() == button) {
                    asked = true;
                    b->click();
                }
        });
        // close returns false for both buttons. On OK the dialog ends through its rejected signal,
        // which the spy counts, not through the close event.
        QVERIFY(!w.close()); // the close request itself is refused
        QVERIFY(asked);
        QTRY_COMPARE(rejects.size(), rejected ? 1 : 0);
        // With Cancel the check above passes at once at zero. The pause gives an unwanted
        // rejection, or a second one after OK, time to show itself.
        QTest::qWait(100);
        QCOMPARE(rejects.size(), rejected ? 1 : 0);
        QCOMPARE(w.isVisible(), !rejected);
        QCOMPARE(KyOption::userInfo()->isExistKey("UserInfo", "HasShowRefresh"), rejected);
    }

    void firstUseTip()
    {
        // Has to come before the widget is built, since init has marked the tip as seen.
        QSettings(KyOption::getUserInfoFile(), QSettings::IniFormat).remove("UserInfo/HasShowRefresh");
        KyCourseListWidget w(false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *tip = w.findChild<QLabel *>("refreshTipLabel");
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->size(), QSize(182, 33));
        QPushButton *refresh = w.findChild<KyTitleBar *>("titleBar")->getRefreshButton();
        // 91 is half the tip's width of 182. With the refresh button at (600, 5), for example, the
        // tip would stand at (527, 35).
        QCOMPARE(tip->pos(), QPoint(refresh->x() - 91 + 18, refresh->y() + 30));
        // Only the press is sent at first, which shows that the tip goes away without waiting for
        // a full click. The release at the end completes the click.
        QTest::mousePress(refresh, Qt::LeftButton);
        QVERIFY(!tip->isVisible());
        QVERIFY(KyOption::userInfo()->isExistKey("UserInfo", "HasShowRefresh"));
        QTest::mouseRelease(refresh, Qt::LeftButton);
    }

    void moreCourses_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("json");
        // The decrypted text is compared byte by byte, so the order of the keys, the four-space
        // indent and the final line break all count. The teacher's JSON has no login type.
        QTest::addRow("teacher") << true << "/base/login.html"
                                 << QByteArray("{\n    \"Password\": \"Pw-more-courses\",\n    \"UserName\": \"li.hua\"\n}\n");
        QTest::addRow("student") << false << "/student/auto_login.html"
                                 << QByteArray("{\n    \"LoginType\": 2,\n    \"Password\": \"Pw-more-courses\",\n"
                                               "    \"UserName\": \"li.hua\"\n}\n");
    }
    void moreCourses()
    {
        QFETCH(bool, teacher);
        QFETCH(QString, path);
        QFETCH(QByteArray, json);
        setUser(1, teacher ? 1 : 2);
        KyCourseListWidget w(teacher);
        QTest::mouseClick(w.findChild<QPushButton *>("btnMoreCourse"), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        const QUrl url = m_opened.first();
        QCOMPARE(url.toString(QUrl::RemoveQuery), m_svc.httpUrl() + path);
        // The fully encoded form keeps the percent escapes, which the next check has to see.
        const QString encoded = url.query(QUrl::FullyEncoded);
        QVERIFY(encoded.startsWith("secret="));
        // These three characters occur in base64 but have a meaning of their own in a query; a
        // plus sign, for instance, is often read as a space. The first 7 characters, "secret=",
        // are skipped because they contain an equals sign themselves.
        for (const char raw : {'+', '/', '='})
            QVERIFY(!encoded.mid(7).contains(QLatin1Char(raw)));
        const QByteArray secret = QByteArray::fromPercentEncoding(encoded.mid(7).toLatin1());
        // Decrypted by OpenSSL with the deployment's key: the indented JSON.
        QByteArray plain;
        // The secret is written as a single line, since -A tells openssl to read the base64
        // without line breaks inside it.
        KyTest::writeFile(KyTest::tempDir() + "/secret.b64", secret + "\n");
        // openssl takes key and initialisation vector as hex digits. Both go through
        // AESTools::normalize first. The exit code 0 is checked apart from the text, so a failed
        // decryption is told from a wrong content.
        QCOMPARE(KyTest::run("openssl", {"enc", "-d", "-aes-128-cbc", "-base64", "-A", "-K",
                                         QString::fromLatin1(AESTools::normalize(kAesKey).toHex()), "-iv",
                                         QString::fromLatin1(AESTools::normalize(kAesIv).toHex()), "-in",
                                         KyTest::tempDir() + "/secret.b64"},
                             &plain, 10000),
                 0);
        QCOMPARE(plain, json);
    }
};

QTEST_MAIN(TestCourseList)
#include "tst_courselist.moc"
