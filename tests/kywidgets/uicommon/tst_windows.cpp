/*
 * Checks the frameless windows, message boxes and title bar as a user meets them: where they open,
 * how large they are, which part of them can be dragged, and what their buttons emit. Drags are
 * made of synthetic mouse events built by drag() and sendGlobal(), and buttons are mostly found by
 * text or object name. Many expected sizes include a 10 px margin on each side of the size asked
 * for. Boxes that delete themselves on closing are held in a QPointer, so their end can be
 * observed without touching freed memory.
 */
#include "uicommon/framelessdialog.h"
#include "uicommon/kybasemessbox.h"
#include "uicommon/kybasewindow.h"
#include "uicommon/kymacwindow.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/kytitlebar.h"

#include <QAction>
#include <QGraphicsEffect>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Sends a mouse event at a global position (the drag code works in global terms).
void sendGlobal(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint global)
{
    // For a window without decoration the frame's corner is also the widget's own origin, so this
    // difference is the local position. It is worked out afresh for each event because the window
    // may have moved since the last one.
    const QPoint local = global - w->frameGeometry().topLeft();
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses at pressAt (relative to the frame's top-left), moves by delta, releases.
void drag(QWidget *w, QPoint pressAt, QPoint delta, Qt::MouseButton button = Qt::LeftButton)
{
    // Fixed before the press, so the move and the release use global points that do not shift when
    // the window follows the drag.
    const QPoint start = w->frameGeometry().topLeft() + pressAt;
    // The press lists its button as held, the move has no button of its own, and the release holds
    // none. This is how Qt reports a real drag, and handlers that test buttons() rely on it.
    sendGlobal(w, QEvent::MouseButtonPress, button, button, start);
    sendGlobal(w, QEvent::MouseMove, Qt::NoButton, button, start + delta);
    sendGlobal(w, QEvent::MouseButtonRelease, button, Qt::NoButton, start + delta);
}

// Exact match on the text; the first hit wins and nullptr means there is none. Most callers
// dereference the result at once, so they must set the text beforehand.
QPushButton *pushButtonWithText(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    // Targets are positions for the top-left corner of a 400 by 300 dialog. On a screen area
    // starting at 0, x = 50 - 400 = -350 leaves 50 px showing and is accepted, while -351 leaves
    // 49 and is refused.
    void framelessDialogDragLimits_data()
    {
        QTest::addColumn<int>("targetX");
        QTest::addColumn<int>("targetY");
        QTest::addColumn<bool>("moves");
        // QRect::right() is left + width - 1. For a 1920 px wide area starting at 0 it is 1919, so
        // the row at 1869 moves and the one at 1870 does not. bottom() works the same way.
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::addRow("inside") << a.left() + 300 << a.top() + 200 << true;
        QTest::addRow("50 px left inside") << a.left() + 50 - 400 << a.top() + 100 << true;
        QTest::addRow("49 px left inside") << a.left() + 49 - 400 << a.top() + 100 << false;
        QTest::addRow("50 px right inside") << a.right() - 50 << a.top() + 100 << true;
        QTest::addRow("49 px right inside") << a.right() - 49 << a.top() + 100 << false;
        QTest::addRow("50 px top inside") << a.left() + 100 << a.top() + 50 - 300 << true;
        QTest::addRow("below the bottom limit") << a.left() + 100 << a.bottom() - 49 << false;
    }
    void framelessDialogDragLimits()
    {
        QFETCH(int, targetX);
        QFETCH(int, targetY);
        QFETCH(bool, moves);
        FramelessDialog dialog;
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        // The rows subtract 400 and 300, so the size has to stay in step with them.
        dialog.setFixedSize(400, 300);
        dialog.move(150, 120);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint before = dialog.pos();
        const QPoint grip(20, 15);
        // The distance is measured from the real position, so the grip point cancels out and an
        // accepted drag lands exactly on the target.
        drag(&dialog, grip, QPoint(targetX, targetY) - before);
        // A refused move leaves the dialog where it was; it is not pushed back to the nearest
        // allowed position.
        QCOMPARE(dialog.pos(), moves ? QPoint(targetX, targetY) : before);
    }

    void framelessDialogIgnoresRightDrag()
    {
        FramelessDialog dialog;
        dialog.setFixedSize(400, 300);
        dialog.move(150, 120);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Would lead to (210, 160), an ordinary place on the screen, so it is the button and not a
        // limit that keeps the dialog still.
        drag(&dialog, QPoint(20, 15), QPoint(60, 40), Qt::RightButton);
        QCOMPARE(dialog.pos(), QPoint(150, 120));
    }

    void framelessDialogMinimiseUsesFramedFlags()
    {
        FramelessDialog dialog;
        dialog.show();
        // Minimising trades the frameless flag for a framed window with a minimise button, and the
        // dialog keeps those flags afterwards.
        dialog.showMinimized();
        QVERIFY(!(dialog.windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
        dialog.show(); // a show by the program itself changes nothing
        QVERIFY(!(dialog.windowFlags() & Qt::FramelessWindowHint));
    }

    // The content is 400 by 238 in both rows. Frameless adds 10 px on each side for the shadow,
    // giving 420 by 258; with the system title there is neither margin nor shadow.
    void baseWindowGeometry_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<bool>("shadow");
        QTest::addRow("frameless") << false << QSize(420, 258) << true;
        QTest::addRow("system title") << true << QSize(400, 238) << false;
    }
    void baseWindowGeometry()
    {
        QFETCH(bool, native);
        QFETCH(QSize, outer);
        QFETCH(bool, shadow);
        KyBaseWindow window(400, 238, nullptr, native);
        QCOMPARE(window.size(), outer);
        QCOMPARE(window.windowModality(), Qt::ApplicationModal);
        // Expected in both rows, even when the fourth constructor argument asks for the system
        // title.
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        auto *main = window.findChild<QWidget *>(QStringLiteral("MainWidget"));
        QCOMPARE(main->geometry(), QRect(native ? 0 : 10, native ? 0 : 10, 400, 238));
        QCOMPARE(main->graphicsEffect() != nullptr, shadow);
        // The centre starts below a 50 px title strip and takes the rest of the height: 238 - 50 =
        // 188.
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("WidgetCentre"))->geometry(), QRect(0, 50, 400, 188));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Half of the requested 400 by 238 is subtracted, not half of the outer size. An available
        // area of 1920 by 1080 gives (760, 421) in both rows.
        QCOMPARE(window.pos(), QPoint(available.width() / 2 - 200, available.height() / 2 - 119));
    }

    void boxesCentreOnTheirParent()
    {
        // Declared before the window that takes it as parent, so it is destroyed after it. In the
        // other order the parent would delete an object living on the stack.
        QWidget parent;
        parent.setGeometry(100, 100, 800, 600);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
        // The shadow margin is not taken into account.
        KyBaseWindow window(400, 238, &parent);
        QCOMPARE(window.pos(), origin + QPoint(400 - 200, 300 - 119));
        auto *box = new KYBaseMessBox(400, 238, &parent);
        QCOMPARE(box->pos(), origin + QPoint(400 - 200, 300 - 119));
        delete box;
    }

    void baseWindowChangeSizeMovesButtons()
    {
        KyBaseWindow window(400, 238);
        QList<QPushButton *> buttons = window.findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        // findChildren() does not sort by position, so the button further to the right is taken as
        // the close button.
        QPushButton *close = buttons.at(0)->x() > buttons.at(1)->x() ? buttons.at(0) : buttons.at(1);
        QCOMPARE(close->geometry(), QRect(370, 15, 20, 20));
        // Asking for the present size again must not add the margin a second time.
        window.changeSize(400, 238);
        QCOMPARE(window.size(), QSize(420, 258));
        window.changeSize(900, 566);
        QCOMPARE(window.size(), QSize(920, 586));
        // The button keeps its distance from the right edge: x is the width minus 30, so 400 gives
        // 370 and 900 gives 870.
        QCOMPARE(close->geometry(), QRect(870, 15, 20, 20));
        window.setTitle(QStringLiteral("Device check"));
        QVERIFY(pushButtonWithText(&window, QString()));
    }

    // pressY counts from the window's outer top edge, shadow margin included. In the base window
    // the centre begins at 10 + 50 = 60, so a press there no longer drags, while one at 45 does.
    void titleAreaDrags_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pressY");
        QTest::addColumn<bool>("moves");
        QTest::addRow("base window, 45 px") << "base" << 45 << true;
        QTest::addRow("base window, 60 px") << "base" << 60 << false;
        QTest::addRow("question box, 30 px") << "select" << 30 << true;
        QTest::addRow("question box, 42 px") << "select" << 42 << false;
        QTest::addRow("message box base, 39 px") << "messbox" << 39 << true;
        QTest::addRow("message box base, 40 px") << "messbox" << 40 << false;
    }
    void titleAreaDrags()
    {
        QFETCH(QString, kind);
        QFETCH(int, pressY);
        QFETCH(bool, moves);
        QPointer<QWidget> window;
        if (kind == QLatin1String("base"))
            window = new KyBaseWindow(400, 238);
        else if (kind == QLatin1String("select"))
            window = new KYSelectMsgBox;
        else
            window = new KYBaseMessBox(400, 238);
        // Leaves the delete at the end as the one place where the window is destroyed, whatever
        // the class sets for itself.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->move(100, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint before = window->pos();
        // x = 150 lies well left of the close button, so only the height of the press decides.
        drag(window, QPoint(150, pressY), QPoint(70, 30));
        QCOMPARE(window->pos(), moves ? before + QPoint(70, 30) : before);
        delete window;
    }

    // The two 78 px buttons stand 20 px apart: 92 + 78 = 170, then 190. The tips make the box 30
    // px taller and move both buttons down by the same 30.
    void selectBoxGeometry_data()
    {
        QTest::addColumn<bool>("withTips");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("left");
        QTest::addColumn<QRect>("right");
        QTest::addColumn<QColor>("leftColour");
        const QColor green(0x03, 0xC3, 0x86);
        // The box with tips asks whether to end the lesson for good: its left choice
        // is the warning.
        QTest::addRow("question box") << false << QSize(380, 180) << QRect(92, 88, 78, 30) << QRect(190, 88, 78, 30)
                                      << green;
        QTest::addRow("with tips") << true << QSize(380, 210) << QRect(92, 118, 78, 30) << QRect(190, 118, 78, 30)
                                   << QColor(0xD7, 0x12, 0x28);
    }
    void selectBoxGeometry()
    {
        QFETCH(bool, withTips);
        QFETCH(QSize, size);
        QFETCH(QRect, left);
        QFETCH(QRect, right);
        KYSelectMsgBox *box = withTips ? new KYSelectMsgBox_2 : new KYSelectMsgBox;
        // The texts are also the handles by which the buttons are found below, so they have to be
        // set first.
        box->setLeftBtText(QStringLiteral("end the course"));
        box->setRightBtText(QStringLiteral("Quit temporarily"));
        QCOMPARE(box->size(), size);
        QCOMPARE(pushButtonWithText(box, QStringLiteral("end the course"))->geometry(), left);
        QCOMPARE(pushButtonWithText(box, QStringLiteral("Quit temporarily"))->geometry(), right);
        QFETCH(QColor, leftColour);
        const auto colourOf = [box](const char *text) {
            // grab() renders the button although the box is never shown. The pixel lies near the
            // top left corner, away from the middle where the text is drawn.
            return pushButtonWithText(box, QLatin1String(text))->grab().toImage().pixelColor(8, 4);
        };
        QCOMPARE(colourOf("end the course"), leftColour);
        QCOMPARE(colourOf("Quit temporarily"), QColor(0x03, 0xC3, 0x86));
        // The remaining button moves to the middle and keeps its height: 141 + 78 + 141 = 360,
        // which is the 380 px box without its two 10 px margins.
        box->showLeftBtOnly();
        QCOMPARE(pushButtonWithText(box, QStringLiteral("end the course"))->geometry(),
                 QRect(141, left.y(), 78, 30));
        // isHidden() is true only for a widget hidden explicitly. As the box was never shown,
        // !isVisible() would hold for every button and prove nothing.
        QVERIFY(pushButtonWithText(box, QStringLiteral("Quit temporarily"))->isHidden());
        delete box;
    }

    void selectBoxMessageAlignment()
    {
        KYSelectMsgBox box;
        box.setMessage(QStringLiteral("Short"));
        QLabel *message = nullptr;
        // The label is recognised by the text just set. The pointer is kept because the second
        // setMessage() changes that text.
        for (QLabel *l : box.findChildren<QLabel *>()) {
            if (l->text() == QLatin1String("Short"))
                message = l;
        }
        QVERIFY(message);
        QCOMPARE(message->geometry(), QRect(40, 27, 280, 59));
        QCOMPARE(message->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        box.setMessage(QString(80, QLatin1Char('m')));
        // Eighty wide letters do not fit on one line of the 280 px label, and such a message is
        // aligned left instead of centred.
        QCOMPARE(message->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }

    void selectBoxClosesThenEmits()
    {
        QPointer<KYSelectMsgBox> box = new KYSelectMsgBox;
        box->setLeftBtText(QStringLiteral("OK"));
        box->setRightBtText(QStringLiteral("Download official website"));
        bool closedBeforeSignal = false;
        int queuedRuns = 0;
        // A direct connection, so it runs inside the emit and sees whether the box was already
        // closed at that moment.
        connect(box, &KYSelectMsgBox::sigRightBtClicked, this, [&] { closedBeforeSignal = !box->isVisible(); });
        // Queued to the test object and not to the box, so the call stays deliverable after the
        // box has deleted itself.
        connect(box, &KYSelectMsgBox::sigRightBtClicked, this, [&] { ++queuedRuns; }, Qt::QueuedConnection);
        QSignalSpy left(box.data(), &KYSelectMsgBox::sigLeftBtClicked);
        // exec() blocks, so the click is scheduled beforehand and fires inside the box's own event
        // loop.
        QTimer::singleShot(0, [] {
            auto *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            QTest::mouseClick(pushButtonWithText(modal, QStringLiteral("Download official website")),
                              Qt::LeftButton);
        });
        box->exec();
        // The box deletes itself; it is not touched after the run.
        QVERIFY(closedBeforeSignal);
        QCOMPARE(left.count(), 0);
        // The QPointer turns null when the box is destroyed. The retry keeps events running, which
        // a deferred deletion needs.
        QTRY_VERIFY(box.isNull());
        // queuedRuns is captured by reference, so the queued call must have been delivered before
        // this function returns.
        QTRY_COMPARE(queuedRuns, 1);
    }

    void messBoxGeometryAndClose()
    {
        QPointer<KYBaseMessBox> box = new KYBaseMessBox(400, 238);
        QCOMPARE(box->size(), QSize(420, 258));
        // Blocks only its own window chain, unlike KyBaseWindow, which is application modal.
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        auto *close = box->findChild<QPushButton *>();
        QCOMPARE(close->geometry(), QRect(372, 11, 18, 18));
        box->ChangeSize(400, 238);
        QCOMPARE(box->size(), QSize(420, 258));
        box->ChangeSize(500, 300);
        QCOMPARE(box->size(), QSize(520, 320));
        // The 18 px button keeps 10 px to the right edge: 500 - 18 - 10 = 472, as 400 gave 372.
        QCOMPARE(close->geometry(), QRect(472, 11, 18, 18));
        box->show();
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(box.isNull());
    }

    // "button" holds an object name, or for the last two rows the text of a menu action. SIGNAL()
    // puts a code character before the signature, and the text form of QSignalSpy requires it.
    void titleBarSignals_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("signal");
        QTest::addRow("help") << "btnHelp" << QByteArray(SIGNAL(help()));
        QTest::addRow("setting") << "pushButtonSysSetting" << QByteArray(SIGNAL(settingBtnClicked()));
        QTest::addRow("detect") << "pushButtonSysDetect" << QByteArray(SIGNAL(detectBtnClicked()));
        QTest::addRow("minimise") << "pushButtonSysMinimize" << QByteArray(SIGNAL(minimizeBtnClicked()));
        QTest::addRow("close") << "pushButtonSysClose" << QByteArray(SIGNAL(closeBtnClicked()));
        QTest::addRow("menu action Check") << "Check" << QByteArray(SIGNAL(detectBtnClicked()));
        QTest::addRow("menu action Set") << "Set" << QByteArray(SIGNAL(settingBtnClicked()));
    }
    void titleBarSignals()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);
        KyTitleBar bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QSignalSpy spy(&bar, signal.constData());
        // Watched in every row: none of the buttons, not even close, may emit closeWidget().
        QSignalSpy closeWidget(&bar, SIGNAL(closeWidget()));
        // "Check" and "Set" match no button's object name, so those rows fall through to the menu.
        if (auto *b = bar.findChild<QPushButton *>(button)) {
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            QAction *action = nullptr;
            for (QAction *a : bar.findChild<QMenu *>()->actions()) {
                if (a->text() == button)
                    action = a;
            }
            QVERIFY(action);
            // Emits the action's signal without opening the menu, whose popup would wait for
            // input.
            action->trigger();
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(closeWidget.count(), 0);
    }

    void titleBarVisibility()
    {
        KyTitleBar bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.objectName(), QStringLiteral("KyTitleBar"));
        QCOMPARE(bar.height(), 40);
        QVERIFY(bar.getRefreshButton()->isHidden());
        QVERIFY(bar.closeBtnVisible() && bar.minimizeBtnVisible() && bar.detectBtnVisible()
                && bar.settingBtnVisible() && bar.helpBtnVisible() && bar.menuBtnVisible()
                && bar.titleIconVisible());
        // Goes through the declared property. An undeclared name would merely create a dynamic
        // property and leave the getter at true, so the next check also proves the declaration.
        bar.setProperty("detectBtnVisible", false);
        QVERIFY(!bar.detectBtnVisible());
        bar.setProperty("title", QStringLiteral("Course list"));
        QCOMPARE(bar.title(), QStringLiteral("Course list"));
    }

    void macWindowLayer()
    {
        QWidget widget;
        widget.show();
        macFramelessWindowHint(&widget);
        QVERIFY(widget.windowFlags() & Qt::FramelessWindowHint);
        // Changing the flags of a visible widget through Qt hides it, so the function has to leave
        // it shown again.
        QVERIFY(widget.isVisible());
        QCOMPARE(changeWidgetToMacNativeWidget(nullptr, 0, 0), nullptr);
        macShowMinimized(nullptr); // harmless
    }
};

// The tests show real windows and measure against the primary screen, so they need a GUI platform
// with a screen to run on.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
