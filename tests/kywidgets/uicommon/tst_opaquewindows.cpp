// Without a compositing window manager (as under this X server) windows with shadows
// and the first-use guide are drawn opaque: what the screen shows is readable, never
// a black frame or a black screen.
#include "room/kyuserguide.h"
#include "uicommon/kybasemessbox.h"
#include "uicommon/kycompositing.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/pmmessagebox.h"

#include <QGuiApplication>
#include <QScreen>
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

} // namespace

class TestOpaqueWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!KyCompositing::running(), "this X server has no compositing manager");
    }

    void boxesWithShadows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("message box") << 0;
        QTest::addRow("question box") << 1;
        QTest::addRow("base box") << 2;
    }
    void boxesWithShadows()
    {
        QFETCH(int, kind);
        QScopedPointer<QWidget> box;
        if (kind == 0) {
            auto *b = new PmMessageBox(nullptr);
            b->setText(QStringLiteral("网络异常"));
            box.reset(b);
        } else if (kind == 1) {
            auto *b = new KYSelectMsgBox(nullptr);
            b->setMessage(QStringLiteral("确定要结束本节课吗？"));
            box.reset(b);
        } else {
            box.reset(new KYBaseMessBox(360, 200, nullptr));
        }
        box->move(100, 100);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        QTRY_VERIFY2(blackShare(onScreen(box->frameGeometry())) < 0.02,
                     qPrintable(QString::number(blackShare(onScreen(box->frameGeometry())))));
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
};

QTEST_MAIN(TestOpaqueWindows)
#include "tst_opaquewindows.moc"
