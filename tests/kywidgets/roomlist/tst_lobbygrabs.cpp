// Grabs of the lobby windows as users see them (login, course list with lessons and
// its empty and problem pages, the waiting window), saved as PNG files for a look.
#include "login/kyloginwindow.h"
#include "roomlist/kycourselistwidget.h"
#include "roomlist/kyenterroomwaitwindow.h"

#include "lobbyfixture.h"

#include <kyservertime.h>
#include <kyuserinfo.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImageReader>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>

using namespace LobbyTest;

namespace {
// The windows as users see them: with Chinese texts, as the application's translation
// file gives them (that file is not part of the code; these are stand-in wordings).
class ChineseTexts : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *source, const char *, int) const override
    {
        static const QHash<QString, QString> texts{
            {"Login window", "登录"}, {"Study abroadfor kaiyo", "留学"},
            {"Postgraduate entrance examination for Kaiyo", "考研"}, {"One-stop login for kaiyo", "一站式账号登录"},
            {"Kaiyo VIP login", "VIP账号登录"}, {"Please enter kaiyo VIP account", "请输入账号"},
            {"Please input a password", "请输入密码"}, {"Login", "登录"}, {"Keep passwords in mind", "记住密码"},
            {"Forget the password?", "忘记密码？"},
            {"Forget the password, please find the head teacher", "忘记密码请联系班主任"},
            {"Teacher login", "老师登录"}, {"Student login", "学生登录"}, {"Class Platform", "青禾上课平台"},
            {"Error connecting server, please try again", "连接服务器失败，请重试"},
            {"ongoing", "上课中"}, {"complete", "已结束"}, {"%1hour", "%1小时"}, {"%1minute", "%1分钟"},
            {"Less than a minute", "即将开始"}, {"%1 Later", "%1后开始"}, {"Trial Course", "试听课"},
            {"Debug Course", "调试课"}, {"Student", "学生"}, {"Teacher", "老师"}, {"Student class name", "学生班级"},
            {"Entering the classroom, please wait a moment", "正在进入教室，请稍候…"}, {"I Know", "我知道了"},
            {"Retry", "重试"}, {"Teko teaching platform", "青禾上课平台"}};
        return texts.value(QString::fromUtf8(source));
    }
};
} // namespace

class TestLobbyGrabs : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble m_svc;
    QString m_dir;

    void save(QWidget *widget, const QString &name)
    {
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QTest::qWait(300);
        const QPixmap shot = widget->grab();
        QImage canvas(shot.size() + QSize(40, 40), QImage::Format_RGB32);
        canvas.fill(QColor(0xE9, 0xEC, 0xEF));
        QPainter painter(&canvas);
        painter.drawPixmap(20, 20, shot);
        painter.end();
        const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
        QVERIFY(canvas.save(path));
        const QImage check = shot.toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < check.height(); y += 3)
            for (int x = 0; x < check.width(); x += 3)
                colours.insert(check.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(path));
        qInfo("saved %s", qPrintable(path));
    }

private slots:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("KY_GRAB_DIR");
        if (m_dir.isEmpty())
            m_dir = QStringLiteral(KY_BUILD_DIR "/grabs/lobby");
        QVERIFY(QDir().mkpath(m_dir));
        if (QFontDatabase().families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        QVERIFY(stage(m_svc));
        static ChineseTexts chinese;
        QCoreApplication::installTranslator(&chinese);
    }

    void animations_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addRow("login button") << ":image/loading_1.gif" << QSize(70, 61);
        QTest::addRow("login closing") << ":image/loading_2.gif" << QSize(70, 61);
        QTest::addRow("waiting window") << ":/widgetsimage/loading.gif" << QSize(80, 69);
        QTest::addRow("course list") << ":/gif/loading.gif" << QSize(82, 82);
    }
    void animations()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QMovie movie(file);
        QVERIFY(movie.isValid());
        // Every frame decodes at the size the windows place it at, and the picture moves.
        QImageReader reader(file);
        const int count = reader.imageCount();
        QVERIFY(count > 4);
        QCOMPARE(movie.frameCount(), count);
        QList<QImage> frames;
        for (int i = 0; i < count; ++i) {
            const QImage frame = reader.read();
            QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(frame.size(), size);
            frames << frame;
        }
        QVERIFY(frames.first() != frames.at(count / 2));
    }

    void login()
    {
        KyLoginWindow w;
        w.findChild<QLineEdit *>("accountEdit")->setText(QStringLiteral("student.wang"));
        w.findChild<QLineEdit *>("passwordEdit")->setText(QStringLiteral("secret"));
        save(&w, QStringLiteral("login"));
        w.setCurrentMode(Teacher, 2);
        w.showErrorMess(QStringLiteral("账号或密码错误"));
        QTest::qWait(300);
        save(&w, QStringLiteral("login-line2-error"));
    }

    void courseList()
    {
        KyUserInfo *user = KyUserInfo::instance();
        user->businessLine = 1;
        user->loginInfo.userRole = 1;
        const QDateTime now = QDateTime::currentDateTime();
        const QJsonArray body{lesson(1, "Speaking practice", now.addSecs(-300), now.addSecs(3000)),
                              lesson(2, "Writing workshop", now.addSecs(20 * 60), now.addSecs(80 * 60), 2),
                              lesson(3, "Listening", now.addSecs(5 * 3600), now.addSecs(6 * 3600)),
                              lesson(4, "Reading club", now.addDays(1), now.addDays(1).addSecs(3600), 3)};
        m_svc.script("POST /Pomi/GetLessonRoomPage", lessonPage(now, body));
        KyCourseListWidget w(true);
        w.setTitleVersion(QStringLiteral("3.2.0"));
        w.getPageRoomList(1);
        auto *pages = w.findChild<QStackedWidget *>("stackedWidget");
        QTRY_COMPARE(pages->currentIndex(), 1);
        save(&w, QStringLiteral("courselist"));
        for (int page : {2, 4, 0}) {
            pages->setCurrentIndex(page);
            save(&w, QStringLiteral("courselist-page%1").arg(page));
        }
    }

    void waitingWindow()
    {
        KyEnterRoomWaitWindow w;
        save(&w, QStringLiteral("enterroom-waiting"));
        w.showMess(QStringLiteral("教室还没有开放，请等待老师开课后再试，或联系班主任寻求帮助。"));
        save(&w, QStringLiteral("enterroom-failed"));
    }
};

QTEST_MAIN(TestLobbyGrabs)
#include "tst_lobbygrabs.moc"
