// Under a real X server: the screenshot tool captures what the screen shows, and a
// picture of the tool with a chosen rectangle, the bar and a few annotations is
// written to the build folder (tests/screenshot-tool.png) for a look.
#include "inktest.h"

#include "room/screenshot/core/ink_graphics_scene.h"
#include "room/screenshot/core/ink_graphics_text_item.h"
#include "room/screenshot/scrawlbar.h"
#include "room/screenshot/scrawlview.h"
#include "room/screenshot/screenjudge.h"
#include "room/screenshot/screenshot.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QtTest>

namespace {

// A window of four coloured quarters with a white cross.
class Pattern : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int w = width() / 2, h = height() / 2;
        p.fillRect(0, 0, w, h, QColor(200, 40, 40));
        p.fillRect(w, 0, width() - w, h, QColor(40, 160, 60));
        p.fillRect(0, h, w, height() - h, QColor(40, 80, 200));
        p.fillRect(w, h, width() - w, height() - h, QColor(230, 200, 40));
        p.fillRect(w - 2, 0, 4, height(), Qt::white);
        p.fillRect(0, h - 2, width(), 4, Qt::white);
    }
};

void send(QWidget &w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

class TestScreenShotGrab : public QObject
{
    Q_OBJECT

private slots:
    void capturesTheScreen();
};

void TestScreenShotGrab::capturesTheScreen()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server");
    Pattern pattern;
    pattern.setWindowFlags(Qt::FramelessWindowHint);
    pattern.setGeometry(300, 200, 600, 400);
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    QTest::qWait(300);
    const QPoint origin = pattern.mapToGlobal(QPoint(0, 0));

    ScreenShot shot;
    const QImage full = shot.fullPixmap().toImage();
    QCOMPARE(full.size(), QGuiApplication::primaryScreen()->virtualGeometry().size());
    QCOMPARE(full.pixelColor(origin + QPoint(100, 100)), QColor(200, 40, 40));
    QCOMPARE(full.pixelColor(origin + QPoint(500, 100)), QColor(40, 160, 60));
    QCOMPARE(full.pixelColor(origin + QPoint(100, 300)), QColor(40, 80, 200));
    QCOMPARE(full.pixelColor(origin + QPoint(500, 300)), QColor(230, 200, 40));
    QCOMPARE(shot.dimImage().pixelColor(origin + QPoint(100, 100)), QColor(120, 24, 24));

    shot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shot));
    const QPoint from = origin + QPoint(150, 80);
    const QPoint to = origin + QPoint(560, 360);
    send(shot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(shot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(shot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    shot.repaint();
    // The pixels the drag went over: from `from` up to, not including, `to`'s column and row.
    const QRect chosen(from, QSize(to.x() - from.x(), to.y() - from.y()));
    QCOMPARE(shot.getCapturePix().toImage().convertToFormat(QImage::Format_RGB32),
             full.copy(chosen).convertToFormat(QImage::Format_RGB32));

    // A few annotations: a rectangle, an ellipse, an arrow and a text.
    ScrawlBar *bar = shot.scrawlBar();
    ScrawlView *view = shot.scrawlView();
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnRect")), Qt::LeftButton);
    ink_graphics_scene &scene = *view->scene();
    InkTest::drag(scene, QPointF(20, 30), {QPointF(90, 70), QPointF(160, 120)});
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnRound")), Qt::LeftButton);
    InkTest::drag(scene, QPointF(230, 150), {QPointF(380, 250)});
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnArrow")), Qt::LeftButton);
    InkTest::drag(scene, QPointF(200, 40), {QPointF(260, 80), QPointF(300, 140)});
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnText")), Qt::LeftButton);
    InkTest::press(scene, QPointF(30, 200));
    InkTest::release(scene, QPointF(30, 200));
    auto *text = qgraphicsitem_cast<ink_graphics_text_item *>(scene.focusItem());
    QVERIFY(text);
    text->textCursor().insertText(QStringLiteral("Look here"));
    text->setPlainText(QStringLiteral("Look here"));
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("btnMove")), Qt::LeftButton);
    QCOMPARE(scene.items().size(), 4);
    QTest::qWait(100);

    const QImage annotated = shot.getCapturePix().toImage();
    // The drawings lie a pixel in from the rectangle's border; the picture keeps its size.
    QCOMPARE(annotated.size(), chosen.size());
    QCOMPARE(annotated.pixelColor(1 + 20, 1 + 30 + 20), QColor(QStringLiteral("#CD3131")));  // the rectangle's left side

    const QString out = QStringLiteral(KY_BUILD_DIR "/tests/screenshot-tool.png");
    QVERIFY(shot.grab().save(out));
    QVERIFY(annotated.save(QStringLiteral(KY_BUILD_DIR "/tests/screenshot-capture.png")));
    qInfo() << "screenshot tool picture:" << out;
}

QTEST_MAIN(TestScreenShotGrab)
#include "tst_screenshotgrab.moc"
