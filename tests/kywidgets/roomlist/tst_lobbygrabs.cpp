// Grabs of the lobby windows as users see them under the program's Chinese
// translation (login, course lists of both lines with their empty and problem pages,
// the waiting window, the update dialog), saved as PNG files for a look, each checked
// for what it must show: its size, Chinese texts only and no text clipped.
#include "login/kyloginwindow.h"
#include "roomlist/kycourselistwidget.h"
#include "roomlist/kyenterroomwaitwindow.h"

#include "lobbyfixture.h"
#include "grabcheck.h"
#include "update/kyupdatedialog.h"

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
#include <QScreen>
#include <QtTest>

using namespace LobbyTest;

// Every picture goes through save(), which shows the window, writes the file and then runs the
// checks. The slots share the service double, the output folder and the global user object, so
// each course list test sets the user and scripts its reply before asking for a page.
class TestLobbyGrabs : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble m_svc;
    QString m_dir;

    // The data of the service the windows show as it is.
    const QStringList m_data{QStringLiteral("Wang Xiaoming"), QStringLiteral("Li Hua"), QStringLiteral("student.wang"),
                             QStringLiteral("Anna"), QStringLiteral("VIP")};

    // A failed check returns from this helper only; the calling test is marked as failed but
    // carries on with its next statement. Texts listed in m_data are handed to the English text
    // check along with the widget.
    void save(QWidget *widget, const QString &name)
    {
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        // Exposure only means the window has reached the screen; this runs the event loop a little
        // longer so that pending layout, painting and animation steps can happen before the grab.
        QTest::qWait(300);
        const QPixmap shot = widget->grab();
        // A grab is measured in device pixels, so this holds only at a scale factor of 1.
        QCOMPARE(shot.size(), widget->size());
        // Leaves a 20 pixel margin on each side, so a 420 x 258 window gives a 460 x 298 picture.
        // The grey fill shows through wherever the grab is transparent.
        QImage canvas(shot.size() + QSize(40, 40), QImage::Format_RGB32);
        canvas.fill(QColor(0xE9, 0xEC, 0xEF));
        QPainter painter(&canvas);
        painter.drawPixmap(20, 20, shot);
        painter.end();
        const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
        // Saved before the content checks, so the picture is there to look at when one of them
        // fails.
        QVERIFY(canvas.save(path));
        const QImage check = shot.toImage();
        // Counts distinct colours on every third pixel of every third row, which is enough to tell
        // a drawn window from a blank or nearly plain one.
        QSet<QRgb> colours;
        for (int y = 0; y < check.height(); y += 3)
            for (int x = 0; x < check.width(); x += 3)
                colours.insert(check.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(path));
        // The whole window on the screen.
        QVERIFY2(widget->screen()->geometry().contains(widget->frameGeometry()), qPrintable(name));
        const QStringList english = KyGrab::englishTexts(widget, m_data);
        QVERIFY2(english.isEmpty(), qPrintable(name + QStringLiteral(": ") + english.join(QStringLiteral(" | "))));
        const QStringList clipped = KyGrab::clippedTexts(widget);
        QVERIFY2(clipped.isEmpty(), qPrintable(name + QStringLiteral(": ") + clipped.join(QStringLiteral(" | "))));
        qInfo("saved %s", qPrintable(path));
    }

private slots:
    void initTestCase()
    {
        // The screen size becomes the last folder, for example grabs/lobby/1920x1080, so runs on
        // different screens do not overwrite each other's pictures.
        const QSize screen = QGuiApplication::primaryScreen()->size();
        // A folder given in the environment takes the place of the one under the build directory.
        m_dir = qEnvironmentVariable("KY_GRAB_DIR");
        if (m_dir.isEmpty())
            m_dir = QStringLiteral(KY_BUILD_DIR "/grabs/lobby");
        m_dir += QStringLiteral("/%1x%2").arg(screen.width()).arg(screen.height());
        QVERIFY(QDir().mkpath(m_dir));
        // Without this font the application default stays in use. Text widths, and with them the
        // clipping check, depend on the font.
        if (QFontDatabase().families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        // A failure in initTestCase() keeps the test slots from running, so none of them meets a
        // service that is not set up or a missing translation.
        QVERIFY(stage(m_svc));
        QVERIFY(KyGrab::loadChinese(KyTest::resourcesDir()));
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
    // Reads each file twice over: QMovie tells whether it plays, and a separate QImageReader
    // decodes the frames one by one.
    void animations()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QMovie movie(file);
        QVERIFY(movie.isValid());
        // Every frame decodes at the size the windows place it at, and the picture moves.
        QImageReader reader(file);
        // imageCount() is 0 for formats without animation support, so the next check rejects those
        // as well as very short animations.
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
        // Compares frames far apart, such as 0 and 6 of 12, since neighbouring frames may differ
        // little or not at all.
        QVERIFY(frames.first() != frames.at(count / 2));
    }

    void login()
    {
        KyLoginWindow w;
        w.findChild<QLineEdit *>("accountEdit")->setText(QStringLiteral("student.wang"));
        w.findChild<QLineEdit *>("passwordEdit")->setText(QStringLiteral("secret"));
        save(&w, QStringLiteral("login"));
        // The same window is reused with its typed account and password, so the second picture
        // shows the error over a filled form.
        w.setCurrentMode(Teacher, 2);
        w.showErrorMess(QStringLiteral("账号或密码错误"));
        QTest::qWait(300);
        save(&w, QStringLiteral("login-line2-error"));
    }

    void courseList()
    {
        // The user is one object shared by the whole program, so it is set before the window is
        // built and keeps its values for later tests.
        KyUserInfo *user = KyUserInfo::instance();
        user->businessLine = 1;
        user->loginInfo.userRole = 1;
        // One reading of the clock serves all lessons and the page, so the offsets hold exactly:
        // the first lesson began 5 minutes ago, the others start in 20 minutes, 5 hours and one
        // day.
        const QDateTime now = QDateTime::currentDateTime();
        const QJsonArray body{lesson(1, "口语练习", now.addSecs(-300), now.addSecs(3000)),
                              lesson(2, "写作工作坊", now.addSecs(20 * 60), now.addSecs(80 * 60), 2),
                              lesson(3, "听力训练营第三期综合提高班", now.addSecs(5 * 3600), now.addSecs(6 * 3600)),
                              lesson(4, "阅读", now.addDays(1), now.addDays(1).addSecs(3600), 3)};
        // The reply must be scripted before getPageRoomList() sends its request.
        m_svc.script("POST /Pomi/GetLessonRoomPage", lessonPage(now, body));
        KyCourseListWidget w(true);
        w.setTitleVersion(QStringLiteral("3.2.0"));
        w.getPageRoomList(1);
        auto *pages = w.findChild<QStackedWidget *>("stackedWidget");
        // The reply arrives through the event loop, so this keeps polling until the page switches
        // or the time limit runs out.
        QTRY_COMPARE(pages->currentIndex(), 1);
        save(&w, QStringLiteral("courselist"));
        // These pages are selected by hand, so no further replies need scripting.
        for (int page : {2, 4, 0}) {
            pages->setCurrentIndex(page);
            save(&w, QStringLiteral("courselist-page%1").arg(page));
        }
    }

    void courseListLineTwo()
    {
        KyUserInfo *user = KyUserInfo::instance();
        user->businessLine = 2;
        user->loginInfo.userRole = 2;
        const QDateTime now = QDateTime::currentDateTime();
        // The reply built below holds no current time, so the server clock is set here to the same
        // moment the lesson times are counted from.
        KyServerTime::instance()->setServerTime(uint(now.toSecsSinceEpoch()));
        QJsonArray classes;
        for (int i = 0; i < 3; ++i) {
            // Starts are 2 hours apart and each class lasts 55 minutes: the first is already
            // running, the second begins in 6900 seconds and the third in 14100, so none overlap.
            const QDateTime start = now.addSecs(-300 + i * 7200);
            classes.append(QJsonObject{{"classId", 900 + i}, {"className", QStringLiteral("数学%1班").arg(i + 1)},
                                       {"startTime", stamp(start)}, {"endTime", stamp(start.addSecs(3300))},
                                       {"teacherTekoId", 7},
                                       {"classLinks", QJsonArray{QJsonObject{{"type", "STUDENT"},
                                                                             {"link", "https://x/e?token=t&lessonId=1"}}}},
                                       {"teachers", QJsonArray{QJsonObject{{"nameCn", "张老师"}}}}});
        }
        // The list sits three levels down, under json, data and data again, with the status code
        // beside the outer data.
        m_svc.script(QStringLiteral("POST ") + kStudentPath,
                     QJsonObject{{"json", QJsonObject{{"code", "SUCCESS"}, {"data", QJsonObject{{"data", classes}}}}}});
        KyCourseListWidget w(false);
        w.setTitleVersion(QStringLiteral("3.2.0"));
        w.getPageRoomList(1);
        auto *pages = w.findChild<QStackedWidget *>("stackedWidget");
        QTRY_COMPARE(pages->currentIndex(), 1);
        save(&w, QStringLiteral("courselist-line2"));
        // Puts the shared user back for the tests that run after this one.
        user->businessLine = 1;
    }

    void updateDialog()
    {
        KYUpdateDialog dialog;
        UpdateInfo info;
        info.currentVersion = QStringLiteral("3.2.0");
        info.latestVersion = QStringLiteral("3.3.1");
        // 50 x 1024 x 1024 bytes, so exactly 50 MB.
        info.packageSize = 52428800;
        info.updateContent = QStringLiteral("<p>1. 启动更快<br>2. 白板线条更清晰<br>3. 修复设备检测问题</p>");
        dialog.showUpdate(info);
        save(&dialog, QStringLiteral("update-offer"));
        // Only this flag changes, and the dialog is the one already open, so showUpdate() must
        // also cope with being called again.
        info.forcedToUpdate = true;
        dialog.showUpdate(info);
        save(&dialog, QStringLiteral("update-forced"));
    }

    void waitingWindow()
    {
        // One window gives both pictures. The animation is running in the first, so the frame it
        // shows can differ between runs.
        KyEnterRoomWaitWindow w;
        save(&w, QStringLiteral("enterroom-waiting"));
        w.showMess(QStringLiteral("教室还没有开放，请等待老师开课后再试，或联系班主任寻求帮助。"));
        save(&w, QStringLiteral("enterroom-failed"));
    }
};

QTEST_MAIN(TestLobbyGrabs)
#include "tst_lobbygrabs.moc"
