// The flow controller in-process with the real lobby windows and the real API
// client against the service double.
#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include "kymaincontrol.h"
#include "kymainwindow.h"
#include "kynetworkrequest.h"
#include "kyoption.h"
#include "kyuserinfo.h"
#include "kyvendormanager.h"
#include "boxanswerer.h"
#include "kytest.h"
#include "servicedouble.h"
#include "login/kyloginwindow.h"
#include "room/devicesetting/kydetectionwindow.h"
#include "roomlist/kycourselistwidget.h"
#include "roomlist/kyenterroomwaitwindow.h"
#include "uicommon/kyselectmsgbox.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestMainControl : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;
    KYMainControl *control = nullptr;

    QStringList analyticsEventNames(int from)
    {
        QStringList names;
        const QJsonArray all = svc.requests(QStringLiteral("/sa"));
        for (int i = from; i < all.size(); ++i) {
            const QString data = all.at(i).toObject().value(QStringLiteral("query")).toObject().value(QStringLiteral("data")).toString();
            names << QJsonDocument::fromJson(QByteArray::fromBase64(data.toLatin1())).object().value(QStringLiteral("event")).toString();
        }
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(svc.start());
        QString ini = QString::fromUtf8(KyTest::readFile(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini")));
        ini.replace(QRegularExpression(QStringLiteral("https://[a-z]+\\.teko\\.example\\.invalid")), svc.httpUrl());
        QVERIFY(KyTest::writeFile(KyTest::resourcesDir() + QStringLiteral("/config/setting.ini"), ini.toUtf8()));
        KyUserInfo::instance()->clientVersion = QStringLiteral("3.2.0");
    }

    // The ten arguments of the log upload tool, also before any login or vendor.
    void logUploadArguments_data()
    {
        QTest::addColumn<int>("type");
        QTest::addRow("classroom entry") << 0;
        QTest::addRow("upload button") << 1;
        QTest::addRow("quit") << 2;
    }
    void logUploadArguments()
    {
        QFETCH(int, type);
        QVERIFY(!KyVendorManager::instance()->curVendor);
        const QStringList args = KYMainControl::logUploadArguments(ReportLogType(type));
        QCOMPARE(args.size(), 10);
        QCOMPARE(args.at(0), QString::number(type));
        QCOMPARE(args.mid(1, 3), (QStringList{QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("2")}));
        QCOMPARE(args.at(8), svc.httpUrl() + QStringLiteral("/classLog/upload/log"));
        QCOMPARE(args.at(9), QString());
    }

    // Login of a teacher on the first run: the shared state is filled, the login
    // event goes out, the full detection opens first and the hidden course list
    // follows when it closes.
    void loginRoadFirstRun()
    {
        const int before = svc.requests(QStringLiteral("/sa")).size();
        control = new KYMainControl(nullptr);
        control->initialize();
        QVERIFY(KyVendorManager::instance()->curVendor);
        QCOMPARE(KyVendorManager::instance()->curVendor->vendorName(), 2);
        KyNetworkRequest::instance()->getToken();
        QVERIFY(svc.waitForRequests(QStringLiteral("/token")));
        QTest::qWait(300);
        control->execute(QString());
        QVERIFY(control->loginWindow());
        QTRY_VERIFY(control->loginWindow()->isVisible());
        QMetaObject::invokeMethod(control->loginWindow(), "sigRequestLogin", Q_ARG(QString, QStringLiteral("teacher.wu")),
                                  Q_ARG(QString, QStringLiteral("pw-never-logged")), Q_ARG(int, 3), Q_ARG(int, 1));
        QTRY_VERIFY_WITH_TIMEOUT(control->detectionWindow(), 15000);
        const KyLoginIfo &login = KyUserInfo::instance()->loginInfo;
        QCOMPARE(login.userId, QStringLiteral("10001"));
        QCOMPARE(login.userName, QStringLiteral("teacher.wu"));
        QCOMPARE(login.userNickName, QStringLiteral("Demo Teacher"));
        QCOMPARE(login.userRole, 1);
        QCOMPARE(control->detectionWindow()->detectionType(), DetectionFirstRun);
        QVERIFY(control->courseList());
        QVERIFY(!control->courseList()->isVisible());
        QTRY_VERIFY(!control->loginWindow());
        QVERIFY(svc.waitForRequests(QStringLiteral("/sa"), before + 2));
        QCOMPARE(analyticsEventNames(before), (QStringList{QStringLiteral("tekoclient_app_start"), QStringLiteral("tekoclient_user_login")}));
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TekoClient"), QStringLiteral("KaiYo"));
        QCOMPARE(store.value(QStringLiteral("system/test")).toBool(), true);

        emit control->detectionWindow()->sigCloseWindows(false);
        QTRY_VERIFY(!control->detectionWindow());
        QVERIFY(control->courseList()->isVisible());
    }

    // No class information within 3 s: a second request and the waiting window;
    // a failed answer shows the failure; giving up returns to the course list.
    void classInformation()
    {
        QVERIFY(control);
        const int before = svc.requests(QStringLiteral("/classApi/initClassInfo")).size();
        QVERIFY(svc.script(QStringLiteral("POST /classApi/initClassInfo"),
                           QJsonArray{QJsonObject{{QStringLiteral("noAnswer"), true}},
                                      QJsonObject{{QStringLiteral("json"), QJsonObject{{QStringLiteral("head"), QJsonObject{
                                                      {QStringLiteral("resCode"), QStringLiteral("FAILED")},
                                                      {QStringLiteral("resMessage"), QStringLiteral("no")}}}}}}}));
        control->start();
        QVERIFY(svc.waitForRequests(QStringLiteral("/classApi/initClassInfo"), before + 1));
        QTest::qWait(2000);
        QVERIFY(!control->waitWindow());
        QVERIFY(svc.waitForRequests(QStringLiteral("/classApi/initClassInfo"), before + 2, 3000));
        QVERIFY(control->waitWindow());
        QTRY_VERIFY(control->waitWindow()->isVisible());
        QTest::qWait(1500);
        QCOMPARE(svc.requests(QStringLiteral("/classApi/initClassInfo")).size(), before + 2);

        KyCourseListWidget *oldList = control->courseList();
        QPointer<KyCourseListWidget> watch(oldList);
        emit control->waitWindow()->sigRoomVerifyFailed();
        QTRY_VERIFY(!control->waitWindow());
        QTRY_VERIFY(watch.isNull());
        QVERIFY(control->courseList());
        QVERIFY(control->courseList()->isVisible());
    }

    // A class-information request that is never answered ends after the request
    // time-out, in the failure box with its way out; a late answer of the entry given
    // up changes nothing.
    void classInformationWithoutAnswer()
    {
        QVERIFY(control);
        QVERIFY(control->courseList());
        QVERIFY(svc.script(QStringLiteral("POST /classApi/initClassInfo"),
                           QJsonArray{QJsonObject{{QStringLiteral("noAnswer"), true}},
                                      QJsonObject{{QStringLiteral("noAnswer"), true}}}));
        const int before = svc.requests(QStringLiteral("/classApi/initClassInfo")).size();
        QSignalSpy answers(KyNetworkRequest::instance(), &KyNetworkRequest::SigInitClassReturn);
        KyNetworkRequest::instance()->setRequestTimeoutMs(4000);
        control->start();
        QVERIFY(svc.waitForRequests(QStringLiteral("/classApi/initClassInfo"), before + 2, 6000));
        KyNetworkRequest::instance()->setRequestTimeoutMs(KyNetworkRequest::defaultRequestTimeoutMs);
        QVERIFY(control->waitWindow());
        auto *iknow = control->waitWindow()->findChild<QPushButton *>(QStringLiteral("enterRoomIknowButton"));
        auto *retry = control->waitWindow()->findChild<QPushButton *>(QStringLiteral("enterRoomRetryButton"));
        auto *text = control->waitWindow()->findChild<QLabel *>(QStringLiteral("enterRoomFailureText"));
        QVERIFY(iknow && retry && text);
        QTRY_VERIFY_WITH_TIMEOUT(iknow->isVisible() && retry->isVisible(), 15000);
        QVERIFY(text->text().contains(QStringLiteral("There is something unexpected about connecting to the server")));
        QVERIFY(control->waitWindow()->isVisible());
        QPointer<KyCourseListWidget> oldList(control->courseList());
        QTest::mouseClick(iknow, Qt::LeftButton);
        QTRY_VERIFY(!control->waitWindow());
        QTRY_VERIFY(oldList.isNull());
        QVERIFY(control->courseList());
        QVERIFY(control->courseList()->isVisible());
        // The second request's failure comes after the user gave up: no box again.
        QTRY_VERIFY_WITH_TIMEOUT(answers.size() >= 2, 15000);
        QVERIFY(!answers.contains(QVariantList{true}));
        QCoreApplication::processEvents();
        QVERIFY(!control->waitWindow());
        QVERIFY(!control->mainWindow());
    }

    // The same account elsewhere while the course list is open: one box, and its
    // button leads back to the login window; with the login window open the
    // conflict changes nothing.
    void loginConflict()
    {
        QVERIFY(control);
        QVERIFY(control->courseList());
        QVERIFY(!control->loginWindow());
        QPointer<KyCourseListWidget> list(control->courseList());
        QString message;
        QTimer::singleShot(500, this, [&]() {
            const QList<KYSelectMsgBox *> boxes = list->findChildren<KYSelectMsgBox *>();
            QVERIFY(boxes.size() == 1);
            for (QLabel *l : boxes.first()->findChildren<QLabel *>())
                message += l->text();
            for (QPushButton *b : boxes.first()->findChildren<QPushButton *>())
                if (b->isVisible() && b->text() == QLatin1String("OK"))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        control->onLoginConflict();
        QVERIFY(message.contains(QStringLiteral("Your account is being used")));
        QTRY_VERIFY(list.isNull());
        QVERIFY(control->loginWindow());
        QTRY_VERIFY(control->loginWindow()->isVisible());
        control->onLoginConflict();
        QVERIFY(control->loginWindow());
    }

    // A successful login answer without exactly one known role, or with a user id
    // longer than any id (never cut): the login window stops its spinner and says so;
    // nothing goes on to the course list.
    void loginWithoutUsableRole_data()
    {
        QTest::addColumn<QJsonValue>("role");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("error");
        const QString noRole = QStringLiteral("no usable role");
        QTest::addRow("missing") << QJsonValue(QJsonValue::Undefined) << "10009" << noRole;
        QTest::addRow("empty list") << QJsonValue(QJsonArray()) << "10009" << noRole;
        QTest::addRow("two roles") << QJsonValue(QJsonArray{1, 2}) << "10009" << noRole;
        QTest::addRow("unknown role") << QJsonValue(9) << "10009" << noRole;
        QTest::addRow("not a number") << QJsonValue(QJsonArray{QStringLiteral("x")}) << "10009" << noRole;
        QTest::addRow("user id of 257") << QJsonValue(1) << QString(257, QLatin1Char('9')) << "Parameter error";
        QTest::addRow("user id of 2000000") << QJsonValue(1) << QString(2000000, QLatin1Char('9')) << "Parameter error";
    }
    void loginWithoutUsableRole()
    {
        QFETCH(QJsonValue, role);
        QFETCH(QString, userId);
        QFETCH(QString, error);
        QVERIFY(control);
        KyLoginWindow *window = control->loginWindow();
        QVERIFY(window);
        window->show();
        window->setCurrentMode(Teacher, 1);
        KyUserInfo::instance()->loginInfo.userId = QStringLiteral("before");
        QJsonObject data{{QStringLiteral("LoginResult"), true}, {QStringLiteral("LoginId"), userId},
                         {QStringLiteral("LoginName"), QStringLiteral("teacher.role")}};
        if (!role.isUndefined())
            data.insert(QStringLiteral("LoginRole"), role);
        QVERIFY(svc.script(QStringLiteral("POST /Pomi/Login"),
                           QJsonObject{{QStringLiteral("json"), QJsonObject{{QStringLiteral("Code"), 0}, {QStringLiteral("Data"), data}}}}));
        auto *account = window->findChild<QLineEdit *>(QStringLiteral("accountEdit"));
        auto *password = window->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        auto *button = window->findChild<QPushButton *>(QStringLiteral("loginButton"));
        auto *errorLabel = window->findChild<QLabel *>(QStringLiteral("loginErrorLabel"));
        auto *loading = window->findChild<QWidget *>(QStringLiteral("loadingPane"));
        QVERIFY(account && password && button && errorLabel && loading);
        account->setText(QStringLiteral("teacher.role"));
        password->setText(QStringLiteral("pw-never-logged"));
        const int logins = svc.requests(QStringLiteral("/Pomi/Login")).size();
        QTRY_VERIFY(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(loading->isVisible());
        QVERIFY(svc.waitForRequests(QStringLiteral("/Pomi/Login"), logins + 1));
        QTRY_VERIFY_WITH_TIMEOUT(errorLabel->isVisible(), 10000);
        QVERIFY2(errorLabel->text().contains(error), qPrintable(errorLabel->text()));
        if (userId.size() > 256)
            QCOMPARE(KyUserInfo::instance()->loginInfo.userId, QStringLiteral("before"));
        QVERIFY(!loading->isVisible());
        QVERIFY(button->isVisible());
        QCOMPARE(control->loginWindow(), window);
        QVERIFY(!control->courseList());
    }

    // A teacher leaving the classroom on a normal start: after the pause the login
    // window, then the user-quit and classroom-quit events.
    void teacherLeaves()
    {
        QVERIFY(control);
        KyUserInfo::instance()->loginInfo.userRole = 1;
        if (control->loginWindow())
            control->loginWindow()->hide();
        const int before = svc.requests(QStringLiteral("/sa")).size();
        control->leavingMainWindow();
        QTest::qWait(700);
        QCOMPARE(svc.requests(QStringLiteral("/sa")).size(), before);
        QVERIFY(svc.waitForRequests(QStringLiteral("/sa"), before + 2, 5000));
        QStringList names = analyticsEventNames(before);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("tekoclient_classroom_quit"), QStringLiteral("tekoclient_user_quit")}));
        QVERIFY(control->loginWindow());
        QVERIFY(control->loginWindow()->isVisible());
    }

    // A student before class: an evaluation submitted earlier for this room counts;
    // without an answer on the last lesson within 8 s the class information is
    // asked for anyway and the late answer changes nothing; its success enters
    // the classroom road (the classroom-enter event); leaving it runs the way out once.
    void studentBeforeClass()
    {
        if (!control) {
            control = new KYMainControl(nullptr);
            control->initialize();
        }
        KyUserInfo *user = KyUserInfo::instance();
        user->loginInfo.userRole = 2;
        user->courseInfo.roomId = 4242;
        user->courseInfo.isStudentHasAppraise = false;
        KyOption::settings()->setOption(QStringLiteral("StudentAppraise"), QStringLiteral("isSubmit"), true);
        KyOption::settings()->setOption(QStringLiteral("StudentAppraise"), QStringLiteral("roomId"), 4242);
        QVERIFY(svc.script(QStringLiteral("GET /PoMi/GetErpParameter"), QJsonObject{{QStringLiteral("delayMs"), 9500},
            {QStringLiteral("json"), QJsonObject{{QStringLiteral("Code"), 0}, {QStringLiteral("Message"), QString()},
                                                 {QStringLiteral("Data"), QJsonObject{{QStringLiteral("Id"), 1}}}}}}));
        const int classInfo = svc.requests(QStringLiteral("/classApi/initClassInfo")).size();
        const int events = svc.requests(QStringLiteral("/sa")).size();
        // Signaling is not connected in this test: the classroom says so and offers
        // only leaving, which the user takes.
        QString boxText;
        QTimer exitClicker;
        exitClicker.setInterval(100);
        connect(&exitClicker, &QTimer::timeout, this, [&]() {
            if (!control->mainWindow())
                return;
            for (KYSelectMsgBox *box : control->mainWindow()->findChildren<KYSelectMsgBox *>()) {
                if (!box->isVisible())
                    continue;
                for (QLabel *l : box->findChildren<QLabel *>())
                    boxText += l->text();
                for (QPushButton *b : box->findChildren<QPushButton *>())
                    if (b->isVisible() && b->text() == QLatin1String("Exit course"))
                        QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        exitClicker.start();
        control->callBeforeClassAppraiseOrStart();
        QVERIFY(user->courseInfo.isStudentHasAppraise);
        QTest::qWait(7000);
        QCOMPARE(svc.requests(QStringLiteral("/classApi/initClassInfo")).size(), classInfo);
        QVERIFY(svc.waitForRequests(QStringLiteral("/classApi/initClassInfo"), classInfo + 1, 3000));
        QVERIFY(svc.waitForRequests(QStringLiteral("/sa"), events + 1, 10000));
        QVERIFY(analyticsEventNames(events).contains(QStringLiteral("tekoclient_classroom_enter")));
        QTRY_VERIFY_WITH_TIMEOUT(!control->mainWindow(), 15000);
        QVERIFY(boxText.contains(QStringLiteral("There is something unexpected about connecting to the server")));
        QCOMPARE(svc.requests(QStringLiteral("/classApi/initClassInfo")).size(), classInfo + 1);
        // The way out ran once: one classroom-quit event.
        QVERIFY(svc.waitForRequests(QStringLiteral("/sa"), events + 3, 10000));
        QCOMPARE(analyticsEventNames(events).count(QStringLiteral("tekoclient_classroom_quit")), 1);
        QVERIFY(!control->waitWindow() || !control->waitWindow()->isVisible());
    }

    // Run as root without the embedded browser's sandbox switch, the browser would end
    // the program at the classroom's first page: the classroom is not built, a box
    // says why, and the program quits in order.
    void classroomWithoutWebEngineSaysSo()
    {
        if (::getuid() != 0)
            QSKIP("the embedded browser refuses only root with its sandbox");
        KYMainControl own;
        own.initialize();
        const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        BoxAnswerer boxes;
        QSignalSpy quit(&own, &KYMainControl::quit);
        const int events = svc.requests(QStringLiteral("/sa")).size();
        own.enterClassroom();
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")), qPrintable(boxes.texts.first()));
        QVERIFY(!own.mainWindow());
        QCOMPARE(quit.size(), 1);
        // The quit is reported like any other (and has arrived before the next test counts).
        QVERIFY(svc.waitForRequests(QStringLiteral("/sa"), events + 1));
        QCOMPARE(analyticsEventNames(events), QStringList{QStringLiteral("tekoclient_app_quit")});
    }

    void quitting()
    {
        if (!control) {
            control = new KYMainControl(nullptr);
            control->initialize();
        }
        const int before = svc.requests(QStringLiteral("/sa")).size();
        QSignalSpy quit(control, &KYMainControl::quit);
        control->onQuitApp();
        QCOMPARE(quit.size(), 1);
        QVERIFY(svc.waitForRequests(QStringLiteral("/sa"), before + 1));
        QCOMPARE(analyticsEventNames(before), QStringList{QStringLiteral("tekoclient_app_quit")});
        // The tool of the bundle was started; it answers the upload service itself.
        QVERIFY(svc.waitForRequests(QStringLiteral("/classLog/upload/log"), 1, 20000)
                || KyTest::readFile(KyTest::resourcesDir() + QStringLiteral("/logs/uploadlogs/log_upload.log")).size() > 0);
        delete control;
        control = nullptr;
    }
};

QTEST_MAIN(TestMainControl)
#include "tst_maincontrol.moc"
