// Grabs of the classroom frame with its title bar, video area and user list, and of
// the pop-ups around it, under the program's Chinese translation and style sheet,
// saved as PNG files for a look; each is checked for what it must show: its size,
// Chinese texts only (apart from the names the test gives) and no text clipped.
#include "room/breakwidget/kybreakwidget.h"
#include "room/kyaudioitemwidget.h"
#include "room/kyaudiomanagewidget.h"
#include "room/kymainwindowframework.h"
#include "room/kynetworkstatuswindow.h"
#include "room/kytitlewidget.h"
#include "room/kyuserguide.h"
#include "room/kyuserguidetip.h"
#include "room/kyuserlistview.h"
#include "room/kyvideoareawidget.h"
#include "room/taskbar/kyaudioplayerbar.h"
#include "room/vendorselectbutton.h"
#include "room/vendorswitchmessagebox.h"

#include <kyoption.h>
#include <kyuserinfo.h>

#include "grabcheck.h"
#include "kytest.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

// initTestCase prepares translation, font, style sheet and output directory once for the
// application. The tests then build real widgets with sample data, let them settle and pass a grab
// to save(), which checks it and writes it.
class TestRoomGrabs : public QObject
{
    Q_OBJECT
private:
    // Set in initTestCase before any picture is written; save() and the toggle crop in classroom
    // build their paths from it.
    QString m_dir;
    // Names and files the test hands the panels: shown as they are.
    const QStringList m_names{QStringLiteral("tst_roomgrabs"), QStringLiteral("Wang"), QStringLiteral("Li"), QStringLiteral("Hua"),
                              QStringLiteral("Xiaoming"), QStringLiteral("tst_roomgrab")};

    // Makes a sample camera picture in the 4:3 shape, a gradient with a head and shoulders. The
    // lower shape runs from y 180 to 260 and is cut at the image's edge, 240.
    static QImage picture(const QColor &from, const QColor &to)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 320, 240);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(image.rect(), gradient);
        painter.setBrush(QColor(255, 224, 189));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(160, 110), 55, 65);
        painter.drawRoundedRect(QRect(80, 180, 160, 80), 40, 40);
        return image;
    }
    // The program's style sheet as it applies it: the small-screen rules follow on
    // screens at most 1280 pixels wide.
    static QString appStyleSheet(bool small)
    {
        QString text;
        // The order matters: at equal weight a later rule wins, so the small-screen rules have to
        // follow the general ones.
        for (const char *name : {"kyclient.qss", "kyclient_1280.qss"}) {
            QFile file(QStringLiteral(KY_SOURCE_DIR "/examples/tekoclient/qss/") + QLatin1String(name));
            // A sheet that cannot be opened adds nothing and raises no error, which is why
            // initTestCase checks that the text is not empty.
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
            if (!small)
                break;
        }
        return text;
    }
    // A picture drawn over the video: light glyph strokes on a darker plate, not one
    // flat square.
    static void verifyDrawnButton(const QImage &shot, const QRect &rect, const char *what)
    {
        int light = 0;
        int dark = 0;
        QSet<QRgb> colours;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                colours.insert(c.rgb());
                // Pixels with a lightness from 150 to 225 count as neither light nor dark, so soft
                // edges do not help a flat picture pass.
                light += c.lightness() > 225 ? 1 : 0;
                dark += c.lightness() < 150 ? 1 : 0;
            }
        }
        const int area = rect.width() * rect.height();
        QVERIFY2(colours.size() >= 8, what);
        QVERIFY2(light >= area / 20, what);
        // The limits grow with the area. A button of 39 by 33 has 1287 pixels and needs at least
        // 64 light and 429 dark ones.
        QVERIFY2(dark >= area / 3, what);
    }
    // A failed check returns from this helper only: the test is marked as failed, but its caller
    // carries on with the next picture.
    void save(QWidget *widget, const QPixmap &shot, const QString &name)
    {
        // The pixmap counts device pixels and the widget logical ones, so the two agree only at a
        // scale factor of 1.
        QCOMPARE(shot.size(), widget->size());
        const QStringList english = KyGrab::englishTexts(widget, m_names);
        QVERIFY2(english.isEmpty(), qPrintable(name + QStringLiteral(": ") + english.join(QStringLiteral(" | "))));
        const QStringList clipped = KyGrab::clippedTexts(widget);
        QVERIFY2(clipped.isEmpty(), qPrintable(name + QStringLiteral(": ") + clipped.join(QStringLiteral(" | "))));
        // Leaves a margin of 20 pixels on each side: a shot of 270 by 120 becomes a picture of 310
        // by 160.
        QImage canvas(shot.size() + QSize(40, 40), QImage::Format_RGB32);
        // The fill also shows through wherever the shot is translucent, as the guide's dimming is.
        canvas.fill(QColor(0xE9, 0xEC, 0xEF));
        QPainter painter(&canvas);
        painter.drawPixmap(20, 20, shot);
        // The painter must let go of the image before it is saved.
        painter.end();
        const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
        QVERIFY(canvas.save(path));
        QSet<QRgb> colours;
        const QImage check = shot.toImage();
        // Every third pixel in both directions is enough to tell a drawn window from a blank one,
        // and a 1920 by 1080 grab needs 230400 reads instead of two million.
        for (int y = 0; y < check.height(); y += 3)
            for (int x = 0; x < check.width(); x += 3)
                colours.insert(check.pixel(x, y));
        // Checked after saving, so a picture that fails here is still on disk to look at.
        QVERIFY2(colours.size() > 20, qPrintable(path));
        qInfo("saved %s", qPrintable(path));
    }

private slots:
    void initTestCase()
    {
        // When a check fails in initTestCase, Qt Test skips the test functions, so none of them
        // runs without the translation.
        QVERIFY(KyGrab::loadChinese(KyTest::buildBundleDir() + QStringLiteral("/Resources")));
        // The environment variable redirects the pictures; without it they go below the build
        // directory.
        m_dir = qEnvironmentVariable("KY_GRAB_DIR");
        if (m_dir.isEmpty())
            m_dir = QStringLiteral(KY_BUILD_DIR "/grabs/room");
        QVERIFY(QDir().mkpath(m_dir));
        // Sets a font with Chinese glyphs where it is installed. Elsewhere the default font stays,
        // and text widths may differ.
        if (QFontDatabase().families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        QVERIFY(!appStyleSheet(false).isEmpty());
        qApp->setStyleSheet(appStyleSheet(false));
        KyUserInfo::instance()->courseInfo.roomType = 1;
    }

    void classroom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1920x1080") << QSize(1920, 1080);
        // This row lies exactly on the limit and still takes the small-screen rules.
        QTest::addRow("1280x720") << QSize(1280, 720);
        QTest::addRow("1080x720") << QSize(1080, 720);
    }
    void classroom()
    {
        QFETCH(QSize, size);
        // One flag drives both the style sheet and the title bar, so the two cannot disagree about
        // the screen size.
        const bool small = size.width() <= 1280;
        qApp->setStyleSheet(appStyleSheet(small));
        // The row's name goes into the file name, as in classroom_1280x720.png, so the sizes do
        // not overwrite each other.
        const QString suffix = QLatin1Char('_') + QString::fromLatin1(QTest::currentDataTag());
        KyMainWindowFramework frame;
        auto *title = new KyTitleWidget(small, QStringLiteral("物理 · 第三课 力与运动"), &frame);
        title->setVersion(QStringLiteral("3.2.0"));
        title->setStackedToStart();
        auto *line = new VendorSelectButton(true, 2, title);
        title->addVendorSelectBt(line);
        title->updateNetworkState(3);
        frame.setTitleWidget(title);

        auto *video = new KyVideoAreaWidget;
        frame.setVideoWidget(video);
        video->setUserRole(1);
        video->startPublishCamera();
        video->onPlayStreamStart();
        video->onPublishImageChanged(picture(QColor(0x7a, 0xb8, 0xe6), QColor(0x2c, 0x5f, 0x8a)));
        video->onPlayImageChanged(picture(QColor(0xf3, 0xd6, 0x8c), QColor(0xc0, 0x7a, 0x3a)));
        video->show();

        QStandardItemModel users(2, 2);
        users.setData(users.index(0, 0), QStringLiteral(" Teacher: 王老师"));
        users.setData(users.index(0, 1), true);
        users.setData(users.index(1, 0), QStringLiteral(" Student: 李同学"));
        users.setData(users.index(1, 1), false);
        auto *list = new KyUserListView;
        list->setModel(&users);
        frame.setUserListWidget(list);
        list->show();
        list->onLocalPCMChanged(20000);
        list->onRemotePCMChanged(9000);

        frame.resize(size);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Exposure only means that the window is on screen; the wait lets layout and delayed
        // updates settle before the grab.
        QTest::qWait(300);
        save(&frame, frame.grab(), QStringLiteral("classroom") + suffix);
        // The product name beside the logo keeps its room, also in a window as narrow
        // as the classroom's restored size.
        auto *product = title->findChild<QLabel *>(QStringLiteral("versionLabel"));
        // A label narrower than its size hint would cut the name, so the other title bar items
        // must not squeeze it.
        QVERIFY2(product->width() >= product->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(product->width()).arg(product->sizeHint().width())));

        // The enlarge toggle over the video shows its picture, off and on.
        auto *toggle = video->findChild<QPushButton *>(QStringLiteral("BtnVideoChange"));
        QVERIFY(toggle && toggle->isVisible());
        // The grab covers the whole frame, so the button's corner is translated into frame
        // coordinates before its pixels are read.
        const QRect offRect(toggle->mapTo(&frame, QPoint()), toggle->size());
        verifyDrawnButton(frame.grab().toImage(), offRect, "toggle off");
        toggle->click();
        QCOMPARE(toggle->size(), QSize(39, 33));
        // Mapped afresh, because the click may have moved or resized the button and the earlier
        // rectangle would be stale.
        const QRect onRect(toggle->mapTo(&frame, QPoint()), toggle->size());
        const QImage on = frame.grab().toImage();
        verifyDrawnButton(on, onRect, "toggle on");
        // Keeps some surroundings in the crop: 39 by 33 grows by 10 left and top, 60 right and 40
        // below, to 109 by 83.
        on.copy(onRect.adjusted(-10, -10, 60, 40)).save(m_dir + QStringLiteral("/videotoggle_on") + suffix + QStringLiteral(".png"));
        toggle->click();

        auto *status = new KyNetworkStatusWindow(&frame);
        status->updateNetworkStatus(Global::NetworkGreat);
        status->onUpdateRate(48, 215);
        status->show();
        QVERIFY(QTest::qWaitForWindowExposed(status));
        QTest::qWait(100);
        // This name has no size suffix, so each row overwrites the picture of the one before.
        save(status, status->grab(), QStringLiteral("networkstatus_great"));
        // The same window goes from great to bad, so text left over from the first state would
        // show in the second picture.
        status->updateNetworkStatus(Global::NetworkBad);
        QTest::qWait(50);
        save(status, status->grab(), QStringLiteral("networkstatus_bad"));
        delete status;
    }

    void popups()
    {
        KyAudioPlayerBar bar;
        // The test's own source serves as the file: it exists wherever the test was built, and its
        // base name is among the names allowed in Latin letters.
        bar.playAudio(QStringLiteral(SRCDIR "/tst_roomgrabs.cpp"));
        bar.onValueChanged(65, 245);
        bar.setMuteVisible(true);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTest::qWait(100);
        save(&bar, bar.grab(), QStringLiteral("playerbar"));

        bool created = false;
        VendorSwitchMessageBox *box = GetSwitchMessBox(created, SwitchSucceeded, 4, nullptr);
        QTest::qWait(100);
        save(box, box->grab(), QStringLiteral("lineswitch_success"));
        // Reuses the box that showed the success, so the picture also covers the change from one
        // result to the other.
        box->SetSwitchState(SwitchFailed, 4);
        QTest::qWait(50);
        save(box, box->grab(), QStringLiteral("lineswitch_failed"));
        box->SetSwitchState(NoSwitchBox, 4);

        KyBreakWidget overlay(900, 600, 600, nullptr);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QTest::qWait(100);
        save(&overlay, overlay.grab(), QStringLiteral("break"));
    }

    // A list of several files: each row's play and delete buttons sit one above the
    // other, centred on the row's name, clear of the lines between the rows.
    void audioList()
    {
        // The last classroom row leaves the small-screen rules on the application, so the general
        // sheet is set again here.
        qApp->setStyleSheet(appStyleSheet(false));
        const QString music = KyTest::tempDir() + QStringLiteral("/music");
        QVERIFY(QDir().mkpath(music));
        QStringList paths;
        for (const QString &name : {QStringLiteral("春天在哪里.mp3"), QStringLiteral("小星星伴奏.wav"),
                                    QStringLiteral("欢乐颂 钢琴伴奏 慢速版 适合初学者跟唱练习 第二遍.ogg"),
                                    QStringLiteral("Xiaoming.aac")}) {
            const QString path = music + QLatin1Char('/') + name;
            // The four letters are only filler to make the files exist; the list is shown, nothing
            // is played.
            QVERIFY(KyTest::writeFile(path, "RIFF"));
            paths << path;
        }
        KyUserInfo::instance()->courseInfo.roomId = 880001;
        // The group name ends in the room number set just above. Both must match and be in place
        // before the dialog is built, or its list would not hold these files.
        KyOption::settings()->setOption(QStringLiteral("FileList880001"), QStringLiteral("AudioFileList"), paths);
        KyAudioManageWidget dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
        QCOMPARE(list->count(), paths.size());
        for (int i = 0; i < list->count(); ++i) {
            QWidget *row = list->itemWidget(list->item(i));
            const QRect play = row->findChild<QPushButton *>(QStringLiteral("pushButtonOpen"))->geometry();
            const QRect remove = row->findChild<QPushButton *>(QStringLiteral("pushButtonDelete"))->geometry();
            const QRect name = row->findChild<QWidget *>(QStringLiteral("labelFileName"))->geometry();
            QCOMPARE(play.center().x(), remove.center().x());
            // QRect::bottom() is the last row inside, so a difference of 1 means touching. Up to 8
            // allows at most 7 free pixels between the buttons.
            QVERIFY2(play.bottom() < remove.top() && remove.top() - play.bottom() <= 8, qPrintable(QString::number(i)));
            // Compares the middle of the pair with the middle of the name, with one pixel of
            // tolerance for halves: 12 and 55 give 33, so 32 to 34 pass.
            QVERIFY(qAbs((play.top() + remove.bottom()) / 2 - name.center().y()) <= 1);
            QVERIFY(play.top() >= 12 && remove.bottom() <= row->height() - 12);
        }
        save(&dialog, dialog.grab(), QStringLiteral("audiolist"));
    }

    void guide()
    {
        KYUserGuide guide(true, nullptr);
        guide.setBeginClassRect(QPoint(400, 20), QSize(150, 46));
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        QTest::qWait(300);
        // The dimming is translucent: render it over the desk colour as a compositor would.
        QImage shot(guide.size(), QImage::Format_ARGB32_Premultiplied);
        // A new image holds undefined pixels, so it has to be cleared before translucent drawing.
        shot.fill(Qt::transparent);
        // Passing DrawChildren alone leaves out the window background, which would otherwise be
        // painted under the dimming and hide its transparency.
        guide.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        save(&guide, QPixmap::fromImage(shot), QStringLiteral("guide_welcome"));
        guide.onStepChanged(1);
        QTest::qWait(100);
        // The tip is grabbed on its own, so save() compares the shot with the tip's size, not the
        // guide's.
        save(guide.tip(), guide.tip()->grab(), QStringLiteral("guide_tip"));
    }
};

QTEST_MAIN(TestRoomGrabs)
#include "tst_roomgrabs.moc"
