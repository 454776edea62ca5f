// Grabs of the common controls as users see them under the program's Chinese
// translation, saved as PNG files for a look; each is checked for what it must show:
// its size, Chinese texts only and no text clipped.
#include "uicommon/ciconbutton.h"
#include "uicommon/kyanimationbutton.h"
#include "uicommon/kybasewindow.h"
#include "uicommon/kycombobox.h"
#include "uicommon/kysplashscreen.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/kytitlebar.h"
#include "uicommon/messagetipbar.h"
#include "uicommon/pagenatorwidget.h"
#include "uicommon/pmiconbutton.h"
#include "uicommon/pmmessagebox.h"
#include "uicommon/slider.h"

#include "grabcheck.h"
#include "kytest.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

// Each test builds one control or a small host window with typical content and hands it to save(),
// which shows, checks and stores it. initTestCase() has to run first, as Qt Test ensures: it loads
// the translation, the font and the style sheet that the controls pick up when they are built.
class TestUiCommonGrabs : public QObject
{
    Q_OBJECT
private:
    // Target folder without a trailing slash, set once in initTestCase() and read by save().
    QString m_dir;

    // Saves the widget over a light desk colour (translucent windows show their shadow).
    void save(QWidget *widget, const QString &name)
    {
        widget->show();
        // A failed check returns from save() only: the test is marked as failed, but the calling
        // test still continues with its next picture.
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QTest::qWait(100);
        const QPixmap shot = widget->grab();
        // A grabbed pixmap counts device pixels while the widget's size is in logical ones, so
        // this holds only on a screen with a scale factor of 1.
        QCOMPARE(shot.size(), widget->size());
        // The texts are checked before the file is written, so a picture with an English or
        // clipped text is not saved, and the failure message lists the texts found.
        const QStringList english = KyGrab::englishTexts(widget);
        QVERIFY2(english.isEmpty(), qPrintable(name + QStringLiteral(": ") + english.join(QStringLiteral(" | "))));
        const QStringList clipped = KyGrab::clippedTexts(widget);
        QVERIFY2(clipped.isEmpty(), qPrintable(name + QStringLiteral(": ") + clipped.join(QStringLiteral(" | "))));
        // The extra 40 pixels are a margin of 20 on each side, matching the offset used for
        // drawing. The format has no alpha, so translucent parts are blended with the desk colour.
        QImage canvas(shot.size() + QSize(40, 40), QImage::Format_RGB32);
        canvas.fill(QColor(0xE9, 0xEC, 0xEF));
        QPainter painter(&canvas);
        painter.drawPixmap(20, 20, shot);
        // Painting has to be finished before the image is saved and before the painter goes out of
        // scope.
        painter.end();
        const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
        QVERIFY(canvas.save(path));
        // Something was drawn: the picture is not one flat colour.
        const QImage check = shot.toImage();
        // Looks at every third pixel in both directions, which is enough to tell a drawn control
        // from an empty one. The grab is used and not the canvas, so the desk colour does not
        // count.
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
        // Must come before any control is created: texts translated in a constructor would
        // otherwise stay English, and save() would reject them.
        QVERIFY(KyGrab::loadChinese(KyTest::buildBundleDir() + QStringLiteral("/Resources")));
        // The environment variable sends the pictures elsewhere; when it is unset or empty they go
        // to a folder in the build tree.
        m_dir = qEnvironmentVariable("KY_GRAB_DIR");
        if (m_dir.isEmpty())
            m_dir = QStringLiteral(KY_BUILD_DIR "/grabs/uicommon");
        QVERIFY(QDir().mkpath(m_dir));
        // Used only where it is installed; otherwise the default font stays, and widths, and with
        // them the clipping check, depend on that font.
        if (QFontDatabase().families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        QFile style(QStringLiteral(SRCDIR "/data/appstyle.qss"));
        QVERIFY(style.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    }

    void pager()
    {
        QWidget host;
        // Without a selector the rule also reaches the child widgets, so both bars get this
        // background. The tests further down use #host to keep it to the host alone.
        host.setStyleSheet(QStringLiteral("background:#F3F5F7;"));
        auto *layout = new QVBoxLayout(&host);
        auto *bar = new PagenatorWidget(&host);
        bar->setZoomVisible(true);
        // Page 25 of 50 shows the bar at its fullest: both gaps, with pages 22 to 28 between them,
        // and previous and next as well.
        bar->setPagenator(50, 25, false);
        layout->addWidget(bar);
        auto *small = new PagenatorWidget(&host);
        // The opposite case: 5 pages fit without a gap, and on page 1 there is no previous button.
        small->setPagenator(5, 1, false);
        layout->addWidget(small);
        host.resize(980, 90);
        save(&host, QStringLiteral("pager"));
    }

    void splash()
    {
        KySplashScreen splash;
        splash.setProgressValue(60);
        save(&splash, QStringLiteral("splash"));
    }

    void messageBox()
    {
        PmMessageBox box(PmMessageBox::Critical, QStringLiteral("错误"),
                         QStringLiteral("加入教室失败，请重试。"));
        box.addStandardButton(PmMessageBox::Ok | PmMessageBox::Cancel);
        box.setDefaultButton(PmMessageBox::Ok);
        // Called once after the last button has been added, for standard and custom buttons alike;
        // a button to be added belongs before it.
        box.buttonEnd();
        save(&box, QStringLiteral("messagebox"));

        // The evaluation page's error box, its texts as the translation gives them.
        PmMessageBox evaluation;
        // translate() returns its source text when there is no translation, so a missing entry
        // would appear in English and fail in save().
        evaluation.setTitleText(QCoreApplication::translate("KYAppraiseWithMask", "error"));
        evaluation.setIcon(PmMessageBox::Critical);
        evaluation.setText(QCoreApplication::translate("KYAppraiseWithMask", "Evaluation Page Loading Failure"));
        evaluation.addCustomButton(QCoreApplication::translate("KYAppraiseWithMask", "Skip evaluation"));
        evaluation.addCustomButton(QCoreApplication::translate("KYAppraiseWithMask", "Reload"));
        evaluation.buttonEnd();
        save(&evaluation, QStringLiteral("messagebox_evaluation"));
    }

    void selectionBox()
    {
        // Created with new and ended with close(); the pointer must not be used after that.
        auto *box = new KYSelectMsgBox_2;
        // As users see it with the Chinese translation loaded.
        box->setMessage(QStringLiteral("是否结束课程！"));
        box->SetTips(QStringLiteral("结束课程后，您将无法再次进入本节课的直播教室！"));
        box->setLeftBtText(QStringLiteral("结束课程"));
        box->setRightBtText(QStringLiteral("暂时退出"));
        save(box, QStringLiteral("selectionbox"));
        box->close();

        auto *single = new KYSelectMsgBox;
        single->setMessage(QStringLiteral("您的账号正在其他设备上使用"));
        single->setLeftBtText(QStringLiteral("确定"));
        // The single-button form: only the left button needs a text, and the right one is taken
        // away before the grab.
        single->showLeftBtOnly();
        save(single, QStringLiteral("selectionbox_single"));
        single->close();
    }

    void baseWindow()
    {
        KyBaseWindow window(400, 238);
        window.setTitle(QStringLiteral("正在进入教室"));
        auto *centre = window.findChild<QWidget *>(QStringLiteral("WidgetCentre"));
        // If no child had this object name, the label would get a null parent and become a
        // separate window, missing from the grab.
        auto *text = new QLabel(QStringLiteral("正在进入教室，请稍候…"), centre);
        text->setStyleSheet(QStringLiteral("font-size:16px;color:#424242;background:transparent;"));
        text->setAlignment(Qt::AlignCenter);
        // The label fills the full width of 400 and 188 of the window's 238 pixels in height. It
        // is placed by hand, as no layout is used for it here.
        text->setGeometry(0, 0, 400, 188);
        save(&window, QStringLiteral("basewindow"));
    }

    void smallControls()
    {
        QWidget host;
        host.setObjectName(QStringLiteral("host"));
        host.setStyleSheet(QStringLiteral("#host{background:#FFFFFF;}"));
        auto *column = new QVBoxLayout(&host);
        // Has no parent yet; addLayout() below gives it to the column, which from then on owns it
        // and places its widgets on the host.
        auto *row = new QHBoxLayout;
        auto *login = new KyAnimationButton(&host, false);
        login->resize(120, 36);
        login->setFixedSize(120, 36);
        login->setText(QStringLiteral("登录"));
        auto *teacher = new KyAnimationButton(&host, true);
        teacher->setFixedSize(150, 36);
        teacher->setText(QStringLiteral("老师登录"));
        auto *combo = new KyComboBox(&host);
        combo->addItems({QStringLiteral("扬声器 (Built-in Output)"), QStringLiteral("Headset")});
        combo->setFixedSize(240, 32);
        row->addWidget(login);
        row->addWidget(teacher);
        row->addWidget(combo);
        column->addLayout(row);
        auto *slider = new Slider(&host);
        slider->setRange(0, 100);
        slider->setValue(35);
        column->addWidget(slider);
        auto *tools = new QWidget(&host);
        tools->setObjectName(QStringLiteral("tools"));
        // The selector keeps the dark colour to the strip itself, so the buttons on it keep their
        // own background.
        tools->setStyleSheet(QStringLiteral("#tools{background:#2C343A;}"));
        auto *toolRow = new QHBoxLayout(tools);
        auto *pen = new PmIconButton(tools);
        pen->setButtonIcon(QStringLiteral(":/res/set_5.1.png"));
        pen->setButtonText(QStringLiteral("设置"));
        pen->setCheckable(true);
        // One button is checked and the other is not, so the picture shows both states side by
        // side.
        pen->setChecked(true);
        auto *help = new PmIconButton(tools);
        help->setButtonIcon(QStringLiteral(":/res/set_9.1.png"));
        help->setButtonText(QStringLiteral("帮助"));
        toolRow->addWidget(pen);
        toolRow->addWidget(help);
        toolRow->addStretch();
        column->addWidget(tools);
        host.resize(600, 200);
        QTest::qWait(150);
        save(&host, QStringLiteral("controls"));
    }

    void titleBarAndTipBar()
    {
        QWidget host;
        host.setObjectName(QStringLiteral("host"));
        host.setStyleSheet(QStringLiteral("#host{background:#3A4046;} #KyTitleBar{background:#03C386;}"));
        auto *layout = new QVBoxLayout(&host);
        auto *bar = new KyTitleBar(&host);
        layout->addWidget(bar);
        layout->addSpacing(30);
        auto *tips = new QWidget(&host);
        tips->setFixedHeight(170);
        layout->addWidget(tips);
        host.resize(700, 260);
        // Shown here and not left to save(), as a tip's fade starts with showTip() and the host
        // should be on screen by then.
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QPoint centre = host.mapToGlobal(QPoint(350, 0));
        // Two child tip bars, grabbed once faded in (opacity 0.8, before the fade-out).
        auto *warning = new MessageTipBar(tips);
        // Turns the bar from a window of its own into a plain child. grab() draws child widgets
        // but not separate windows, so without this the bar would be missing from the picture.
        warning->setWindowFlags(Qt::Widget);
        warning->setFixedHeight(60);
        warning->showTip(QStringLiteral("网络较差，请检查网络"), MessageTipBar::Warning,
                         QPoint(350, 10));
        auto *done = new MessageTipBar(tips);
        done->setWindowFlags(Qt::Widget);
        done->setFixedHeight(60);
        // Each bar is 60 high: the first takes 10 to 70 and this one 90 to 150, so both fit into
        // the 170 of their parent without touching.
        done->showTip(QStringLiteral("截图已保存到桌面"), MessageTipBar::Complete, QPoint(350, 90));
        // The two bars fade at the same time. This wait and the 100 ms in save() together stay far
        // below the default run of 5.8 s.
        QTest::qWait(500);
        Q_UNUSED(centre)
        save(&host, QStringLiteral("titlebar_tipbar"));
    }
};

QTEST_MAIN(TestUiCommonGrabs)
#include "tst_uicommongrabs.moc"
