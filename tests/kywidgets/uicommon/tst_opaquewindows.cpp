// Without a compositing window manager (as under this X server) windows with shadows
// and the first-use guide are drawn opaque: what the screen shows is readable, never
// a black frame or a black screen. The guide is also seen under a compositor that
// draws shadows (xcompmgr -c, started by the test), one that starts while the guide
// is up and one that stops.
//
// What the screen shows is read with QScreen::grabWindow of the root (a copy of the
// root with its inferiors), which matches the X server's frame buffer. `xwd -root`
// does not: it converts each window through that window's own colour map, and shows
// Qt's tool windows and boxes as black rectangles that the frame buffer draws right.
#include "room/kymainwindowframework.h"
#include "room/kytitlewidget.h"
#include "room/kyuserguide.h"
#include "uicommon/kybasemessbox.h"
#include "uicommon/kycompositing.h"
#include "uicommon/kymessagetip.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/pmmessagebox.h"

#include "grabcheck.h"
#include "kytest.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

namespace {

// What the X server shows of a rectangle of the screen.
QImage onScreen(const QRect &rect)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

double blackShare(const QImage &image)
{
    qint64 black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            black += qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8 ? 1 : 0;
        }
    }
    return double(black) / qMax(1, image.width() * image.height());
}

// How far two pictures of the same size are apart: the mean difference per channel.
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * a.width() * a.height());
}

// A picture as the guide's dimming shows it: black at alpha 100 over it.
QImage dimmed(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&out);
    painter.fillRect(out.rect(), QColor(0, 0, 0, 100));
    return out;
}

// A compositing manager that draws shadows under windows, for as long as it lives.
class Compositor
{
public:
    ~Compositor() { stop(); }
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("xcompmgr")); }
    bool start()
    {
        m_process.start(program(), {QStringLiteral("-c")});
        return m_process.waitForStarted() && QTest::qWaitFor([] { return KyCompositing::running(); }, 10000);
    }
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return !KyCompositing::running();
        m_process.terminate();
        m_process.waitForFinished(10000);
        return QTest::qWaitFor([] { return !KyCompositing::running(); }, 10000);
    }

private:
    QProcess m_process;
};

enum CompositorCase { NoCompositor, CompositorFromStart, CompositorStarts, CompositorStops };

} // namespace

class TestOpaqueWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!KyCompositing::running(), "this X server has no compositing manager");
    }

    // Boxes and tips with shadows or rounded corners: what the screen shows is what
    // each draws of itself (its own grab), text included, never a black rectangle.
    void boxesWithShadows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("message box") << 0;
        QTest::addRow("question box") << 1;
        QTest::addRow("base box") << 2;
        QTest::addRow("close box") << 3;
        QTest::addRow("reconnect tip") << 4;
    }
    void boxesWithShadows()
    {
        QFETCH(int, kind);
        QWidget anchor;
        anchor.setGeometry(50, 50, 800, 500);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        QScopedPointer<QWidget> box;
        if (kind == 0) {
            auto *b = new PmMessageBox(nullptr);
            b->setText(QStringLiteral("网络异常"));
            box.reset(b);
        } else if (kind == 1 || kind == 3) {
            auto *b = new KYSelectMsgBox(nullptr);
            b->setMessage(kind == 1 ? QStringLiteral("确定要结束本节课吗？")
                                    : QStringLiteral("离开教室前请告知对方。确定要退出教室吗？"));
            if (kind == 3) {
                b->setLeftBtText(QStringLiteral("退出"));
                b->setRightBtText(QStringLiteral("留在教室"));
            }
            box.reset(b);
        } else if (kind == 2) {
            box.reset(new KYBaseMessBox(360, 200, nullptr));
        }
        if (kind == 4) {
            auto *tip = new KyMessageTip(&anchor);
            tip->setAutoClose(false);
            tip->setYOffset(160);
            tip->showText(QStringLiteral("正在重新连接服务器..."), &anchor, false);
            box.reset(tip);
        } else {
            box->move(100, 100);
            box->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        const QImage own = box->grab().toImage();
        QTRY_VERIFY2(blackShare(onScreen(box->frameGeometry())) < 0.02,
                     qPrintable(QString::number(blackShare(onScreen(box->frameGeometry())))));
        QTRY_VERIFY2(meanDifference(onScreen(box->frameGeometry()), own) < 2,
                     qPrintable(QString::number(meanDifference(onScreen(box->frameGeometry()), own))));
    }

    // The guide over a red window: the window shows through dimmed, and undimmed in
    // the rectangle a step explains.
    void guideDimsTheWindowBeneath()
    {
        QWidget classroom;
        classroom.setAutoFillBackground(true);
        QPalette red = classroom.palette();
        red.setColor(QPalette::Window, QColor(220, 30, 30));
        classroom.setPalette(red);
        classroom.setGeometry(50, 50, 800, 500);
        classroom.show();
        QVERIFY(QTest::qWaitForWindowExposed(&classroom));
        KYUserGuide guide(true, &classroom);
        const QPoint hole = guide.mapFromGlobal(classroom.mapToGlobal(QPoint(300, 10)));
        guide.setBeginClassRect(hole, QSize(150, 46));
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        guide.onStepChanged(1);
        const QPoint dimmed = classroom.mapToGlobal(QPoint(600, 400));
        const QPoint open = classroom.mapToGlobal(QPoint(375, 33));
        QTRY_VERIFY2(qRed(onScreen(QRect(dimmed, QSize(1, 1))).pixel(0, 0)) > 60,
                     qPrintable(QColor(onScreen(QRect(dimmed, QSize(1, 1))).pixel(0, 0)).name()));
        const QRgb under = onScreen(QRect(dimmed, QSize(1, 1))).pixel(0, 0);
        QVERIFY(qRed(under) < 200 && qRed(under) > 2 * qBlue(under));
        QTRY_VERIFY(qRed(onScreen(QRect(open, QSize(1, 1))).pixel(0, 0)) > 200);
    }

    // What changes in the window beneath while the guide is up (a member who joins,
    // a page that loads, the lesson clock in the title bar, a native window of its
    // own during class) shows through the dimming.
    void guideFollowsTheWindowBeneath()
    {
        QWidget classroom;
        classroom.setAutoFillBackground(true);
        QPalette white = classroom.palette();
        white.setColor(QPalette::Window, Qt::white);
        white.setColor(QPalette::WindowText, Qt::black);
        classroom.setPalette(white);
        auto *members = new QLabel(QStringLiteral("老师: Demo Teacher"), &classroom);
        QFont big = members->font();
        big.setPixelSize(28);
        big.setBold(true);
        members->setFont(big);
        // Both left of the welcome card, which stands in the middle of the screen.
        members->setGeometry(10, 10, 380, 120);
        auto *page = new QWidget(&classroom);
        page->setAttribute(Qt::WA_NativeWindow);
        page->setAutoFillBackground(true);
        page->setGeometry(10, 300, 360, 150);
        classroom.setGeometry(30, 30, 800, 500);
        classroom.show();
        QVERIFY(QTest::qWaitForWindowExposed(&classroom));
        KYUserGuide guide(false, &classroom);
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        auto differs = [&classroom](const QWidget *part) {
            const QRect global(part->mapToGlobal(QPoint(0, 0)), part->size());
            const QImage own = classroom.grab().toImage().copy(QRect(part->mapTo(&classroom, QPoint(0, 0)), part->size()));
            return meanDifference(onScreen(global), dimmed(own));
        };
        QTRY_VERIFY2(differs(members) < 2, qPrintable(QString::number(differs(members))));
        QTRY_VERIFY2(differs(page) < 2, qPrintable(QString::number(differs(page))));

        members->setText(QStringLiteral("老师: Demo Teacher\n学生: Demo Student"));
        QPalette blue = page->palette();
        blue.setColor(QPalette::Window, QColor(30, 60, 220));
        page->setPalette(blue);
        QTRY_VERIFY2(differs(members) < 2, qPrintable(QString::number(differs(members))));
        QTRY_VERIFY2(differs(page) < 2, qPrintable(QString::number(differs(page))));
        const QRgb shown = onScreen(QRect(page->mapToGlobal(QPoint(180, 75)), QSize(1, 1))).pixel(0, 0);
        QVERIFY2(qBlue(shown) > 2 * qRed(shown), qPrintable(QColor(shown).name()));
    }

    // The classroom is shown at its first size and maximised a moment later by the
    // window manager, after the guide came up: the guide shows the window as it is
    // now, dimmed, and each step's cut-outs show the controls it names at full
    // brightness, with no compositor's shadow over them; also when a compositor starts
    // or stops while the guide is up.
    void guideOverTheMaximisedClassroom_data()
    {
        QTest::addColumn<int>("compositor");
        QTest::addRow("without a compositor") << int(NoCompositor);
        QTest::addRow("under a compositor") << int(CompositorFromStart);
        QTest::addRow("a compositor starts") << int(CompositorStarts);
        QTest::addRow("the compositor stops") << int(CompositorStops);
    }
    void guideOverTheMaximisedClassroom()
    {
        QFETCH(int, compositor);
        Compositor xcompmgr;
        if (compositor != NoCompositor) {
            if (Compositor::program().isEmpty())
                QSKIP("xcompmgr is not installed (scripts/install-deps.sh installs it)");
            if (compositor != CompositorStarts)
                QVERIFY(xcompmgr.start());
        }
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const bool small = screen.width() <= 1280;
        const QString tag = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        const QString dir = QStringLiteral(KY_BUILD_DIR "/grabs/uicommon");
        QVERIFY(QDir().mkpath(dir));
        KyGrab::loadChinese(KyTest::buildBundleDir() + QStringLiteral("/Resources"));
        if (QFontDatabase().families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));

        KyMainWindowFramework classroom;
        classroom.setWindowFlags(Qt::FramelessWindowHint);
        auto *title = new KyTitleWidget(small, QStringLiteral("物理 · 第三课"), &classroom);
        title->setVersion(QStringLiteral("3.2.0"));
        title->setStackedToStart();
        title->updateNetworkState(3);
        classroom.setTitleWidget(title);
        classroom.setGeometry(QRect(screen.topLeft(), QSize(1080, 720)));
        classroom.show();
        QVERIFY(QTest::qWaitForWindowExposed(&classroom));
        KYUserGuide guide(true, &classroom);
        guide.setModal(true);
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        classroom.setGeometry(screen);
        QTRY_COMPARE(classroom.geometry(), screen);
        if (compositor == CompositorStarts)
            QVERIFY(xcompmgr.start());
        else if (compositor == CompositorStops)
            QVERIFY(xcompmgr.stop());
        // The user starts the tour on the welcome card.
        QPushButton *start = nullptr;
        QTRY_VERIFY((start = guide.findChild<QPushButton *>(QStringLiteral("btnBegin"))) && start->isVisible());
        QSignalSpy begins(&guide, &KYUserGuide::begin);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(begins.count(), 1);

        auto rectOf = [&guide](const QWidget *widget, const QPoint &pos, const QSize &size) {
            return QRect(guide.inGuide(widget, pos), size);
        };
        const QRect begin = rectOf(title, title->getStackedWidgetPos(), title->getStackedWidgetSize());
        const QRect network = rectOf(title, title->getNetPos() - QPoint(10, 10), title->getNetSize() + QSize(20, 20));
        const QRect setting = rectOf(title, title->getSetPos() - QPoint(2, 2), title->getSetSize() + QSize(4, 4));
        guide.setBeginClassRect(begin.topLeft(), begin.size());
        guide.setNetworkRect(network.topLeft(), network.size());
        guide.setSettingRect(setting.topLeft(), setting.size());
        guide.setDocumentRect(guide.inGuide(classroom.centralWidget(), classroom.getLeftToolPos()),
                              classroom.getLeftToolSize());

        // What the screen shows of a rectangle of the guide next to the window's own
        // picture of it, undimmed in a cut-out and dimmed elsewhere.
        const QImage window = classroom.grab().toImage();
        auto differs = [&](const QRect &inGuide, bool open) {
            const QRect global(guide.mapToGlobal(inGuide.topLeft()), inGuide.size());
            const QImage own = window.copy(QRect(classroom.mapFromGlobal(global.topLeft()), inGuide.size()));
            return meanDifference(onScreen(global), open ? own : dimmed(own));
        };
        // The right end of the title bar, beyond the window's first width.
        const QRect farRight(guide.inGuide(title, QPoint(title->width() - 140, 8)), QSize(120, 40));
        const struct
        {
            int step;
            QList<QRect> open;
            QList<QRect> dim;
        } steps[] = {
            { 1, { begin }, { network, setting, farRight } },
            { 2, { network, setting }, { begin, farRight } },
        };
        for (const auto &s : steps) {
            guide.onStepChanged(s.step);
            for (const QRect &r : s.open)
                QTRY_VERIFY2(differs(r, true) < 4, qPrintable(QStringLiteral("step %1 cut-out %2,%3: %4").arg(s.step)
                    .arg(r.x()).arg(r.y()).arg(differs(r, true))));
            for (const QRect &r : s.dim)
                QTRY_VERIFY2(differs(r, false) < 4, qPrintable(QStringLiteral("step %1 dimmed %2,%3: %4").arg(s.step)
                    .arg(r.x()).arg(r.y()).arg(differs(r, false))));
            const QString path = dir + QStringLiteral("/guide_step%1_%2_%3.png").arg(s.step).arg(tag)
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
            QVERIFY(onScreen(guide.frameGeometry()).save(path));
            qInfo("saved %s", qPrintable(path));
        }
    }
};

QTEST_MAIN(TestOpaqueWindows)
#include "tst_opaquewindows.moc"
