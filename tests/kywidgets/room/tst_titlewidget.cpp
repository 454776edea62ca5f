// The classroom title bar: version text, the buttons and their signals, the lesson
// stack, the hint bubbles and the rectangles handed to the first-use guide.
#include "room/kytitlewidget.h"
#include "room/taskbar/kytaskbarwidget.h"
#include "uicommon/messagetip.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QtTest>

// Drives a real KyTitleWidget through its public calls and through synthetic clicks, enter, leave
// and hover events, then reads the result from child widgets found by object name. Each test
// builds its own bar, so no state passes between them. Tests that compare screen positions or
// pointer reactions first show the bar and wait until it is exposed, because layout has settled
// only then. The emitted signals are counted with spies, whose totals include what the bar emits
// by itself after construction.
class TestTitleWidget : public QObject
{
    Q_OBJECT
private:
    // T appears only in the return type, so it cannot be deduced: callers name it unless they want
    // a QPushButton. The search covers nested children and gives null when the name or the type
    // does not match, which makes the object names part of what these tests fix.
    template<typename T = QPushButton>
    static T *child(QWidget *bar, const char *name)
    {
        return bar->findChild<T *>(QString::fromLatin1(name));
    }
    // The bubble whose text is the given one.
    static MessageTip *bubble(QWidget *bar, const QString &text)
    {
        // The hint bubbles are told apart by their text alone. The whole label text must be equal,
        // so a changed wording gives null and the caller's QVERIFY reports it.
        for (MessageTip *tip : bar->findChildren<MessageTip *>()) {
            for (QLabel *label : tip->findChildren<QLabel *>())
                if (label->text() == text)
                    return tip;
        }
        return nullptr;
    }

private slots:
    void versionLabel_data();
    void versionLabel();
    void buttonsEmit_data();
    void buttonsEmit();
    void maximiseToggles();
    void settingsCarriesButtonCorner();
    void lessonStack();
    void refreshBubbleFollowsPointer();
    void helpHoverLookReturnsWithPointer();
    void guideHintBelowHelp();
    void guideRectangles();
    void networkIcon();
};

void TestTitleWidget::versionLabel_data()
{
    QTest::addColumn<bool>("layout1280");
    QTest::addColumn<QString>("nameSize");
    QTest::addColumn<QString>("versionSize");
    QTest::addRow("wide screen") << false << "font-size:16px" << "font-size:14px";
    QTest::addRow("1280 screen") << true << "font-size:14px" << "font-size:12px";
}

void TestTitleWidget::versionLabel()
{
    QFETCH(bool, layout1280);
    QFETCH(QString, nameSize);
    QFETCH(QString, versionSize);
    KyTitleWidget bar(layout1280, QStringLiteral("Physics 101"), nullptr);
    bar.setVersion(QStringLiteral("3.2.0"));
    const QString text = child<QLabel>(&bar, "versionLabel")->text();
    const int name = text.indexOf(QStringLiteral("青禾上课平台"));
    const int version = text.indexOf(QStringLiteral("V3.2.0"));
    QVERIFY(name > 0 && version > name);
    // Checks the size in force at the name: the last expected size before it must be at the same
    // place as the last font-size of any value. If a different size came in between, the two
    // positions would differ. The next line does the same for the version number, which has a
    // smaller size.
    QCOMPARE(text.lastIndexOf(nameSize, name), text.lastIndexOf(QStringLiteral("font-size"), name));
    QCOMPARE(text.lastIndexOf(versionSize, version), text.lastIndexOf(QStringLiteral("font-size"), version));
    // Rendering the markup to plain text checks what the user reads, whatever tags lie between the
    // words. simplified() evens out the white space first.
    QTextDocument doc;
    doc.setHtml(text);
    QCOMPARE(doc.toPlainText().simplified(), QStringLiteral("青禾上课平台 V3.2.0"));
    QCOMPARE(child<QLabel>(&bar, "labelClassName")->text(), QStringLiteral("Physics 101"));
    // The lesson's name is the service's text, shown as it is, never as markup.
    KyTitleWidget marked(layout1280, QStringLiteral("<b>Physics</b> &amp; 101"), nullptr);
    // text() returns the stored string in every format, so the next comparison would also hold for
    // a label that renders markup. The format check is what proves the tags are shown literally.
    QCOMPARE(child<QLabel>(&marked, "labelClassName")->textFormat(), Qt::PlainText);
    QCOMPARE(child<QLabel>(&marked, "labelClassName")->text(), QStringLiteral("<b>Physics</b> &amp; 101"));
}

void TestTitleWidget::buttonsEmit_data()
{
    QTest::addColumn<QString>("button");
    // The SIGNAL() text is kept as bytes so a row can carry it. It includes the leading code
    // character that the string constructor of QSignalSpy expects.
    QTest::addColumn<QByteArray>("signal");
    QTest::addRow("close") << "btnSysClose" << QByteArray(SIGNAL(sig_close()));
    QTest::addRow("minimise") << "btnSysMin" << QByteArray(SIGNAL(sig_showMin()));
    QTest::addRow("check") << "btnSysCheck" << QByteArray(SIGNAL(detectBtnClicked()));
    QTest::addRow("help") << "btnSysHelp" << QByteArray(SIGNAL(help()));
    QTest::addRow("refresh") << "btnRefresh" << QByteArray(SIGNAL(refresh()));
    QTest::addRow("start") << "pushButtonStart" << QByteArray(SIGNAL(startClicked()));
    QTest::addRow("stop") << "pushButtonStop" << QByteArray(SIGNAL(stopClicked()));
    QTest::addRow("recover") << "pushButtonRecover" << QByteArray(SIGNAL(RecoverClicked()));
    QTest::addRow("upload") << "UpLoadBtn" << QByteArray(SIGNAL(signaluploadlog()));
}

void TestTitleWidget::buttonsEmit()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    KyTitleWidget bar(false, QString(), nullptr);
    QSignalSpy spy(&bar, signal.constData());
    // A signal named by text is resolved at run time, so a wrong name still compiles. This
    // separates that case from a button that emits nothing.
    QVERIFY(spy.isValid());
    QPushButton *target = bar.findChild<QPushButton *>(button);
    QVERIFY(target);
    // click() works on a button that is not shown but does nothing on a disabled one, so each row
    // also requires the button to start enabled.
    target->click();
    QCOMPARE(spy.count(), 1);
}

void TestTitleWidget::maximiseToggles()
{
    KyTitleWidget bar(false, QString(), nullptr);
    QPushButton *max = child(&bar, "btnSysMax");
    // Checked stands for the maximised state, in which the button offers "Restore". A new bar
    // starts there.
    QVERIFY(max->isChecked());
    QCOMPARE(max->toolTip(), QStringLiteral("Restore"));
    QSignalSpy spy(&bar, &KyTitleWidget::sig_showMax);
    QString tipAtSignal;
    // Reads the tooltip while the signal is being delivered, which proves that the bar updates the
    // button before it emits. A receiver may therefore rely on the new state.
    connect(&bar, &KyTitleWidget::sig_showMax, this, [&] { tipAtSignal = max->toolTip(); });
    max->click();
    QVERIFY(!max->isChecked());
    QCOMPARE(tipAtSignal, QStringLiteral("Maximize"));
    max->click();
    QCOMPARE(max->toolTip(), QStringLiteral("Restore"));
    QCOMPARE(spy.count(), 2);
}

void TestTitleWidget::settingsCarriesButtonCorner()
{
    KyTitleWidget bar(false, QString(), nullptr);
    bar.resize(1075, 90);
    // Away from the screen origin, global and local coordinates differ, so a signal carrying local
    // ones would be noticed.
    bar.move(30, 40);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QPushButton *set = child(&bar, "btnSysSet");
    QSignalSpy spy(&bar, &KyTitleWidget::settingsButtonClicked);
    // The click lands at (30, 25) in a 36 by 36 button, well away from its corner. The signal must
    // still carry the top left corner in global coordinates, not the place of the click.
    QTest::mouseClick(set, Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toPoint(), set->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(set->size(), QSize(36, 36));

    bar.setSettingBtnEnable(false);
    QTest::mouseClick(set, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void TestTitleWidget::lessonStack()
{
    KyTitleWidget bar(false, QString(), nullptr);
    // isVisible() is true only when the ancestors are shown too, so the visibility checks below
    // need a shown bar.
    bar.show();
    auto *stack = child<QStackedWidget>(&bar, "beginStackedWidget");
    QCOMPARE(stack->currentWidget(), child<QWidget>(&bar, "pushButtonRecover"));
    QCOMPARE(stack->size(), QSize(150, 46));
    bar.setStackedToStart();
    QCOMPARE(stack->currentWidget(), child<QWidget>(&bar, "pushButtonStart"));
    bar.setStartEnabled(false);
    QVERIFY(!child(&bar, "pushButtonStart")->isEnabled());
    bar.setStackedToStop();
    bar.setStopText(QStringLiteral("Stop now"));
    QCOMPARE(stack->currentWidget(), child<QWidget>(&bar, "pushButtonStop"));
    QCOMPARE(child(&bar, "pushButtonStop")->text(), QStringLiteral("Stop now"));
    bar.hideStacked();
    QVERIFY(stack->isHidden());
    bar.setTimeText(QStringLiteral("00:12:30"));
    // The stack was hidden just before, so showTime() has two things to do: switch to the time
    // page and show the stack again.
    bar.showTime();
    QVERIFY(stack->isVisible());
    QCOMPARE(stack->currentWidget(), child<QWidget>(&bar, "timeLabel"));
    QCOMPARE(child<QLabel>(&bar, "timeLabel")->text(), QStringLiteral("00:12:30"));
    bar.hideTime();
    QVERIFY(stack->isHidden());
    bar.setStackedToRecover();
    QCOMPARE(stack->currentWidget(), child<QWidget>(&bar, "pushButtonRecover"));

    QVERIFY(bar.checkBtnVisible());
    bar.setCheckBtnVisible(false);
    QVERIFY(!bar.checkBtnVisible());
}

void TestTitleWidget::refreshBubbleFollowsPointer()
{
    KyTitleWidget bar(false, QString(), nullptr);
    bar.resize(1075, 90);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    MessageTip *tip = bubble(&bar, QStringLiteral("Please inform the other party before refreshing to avoid confusion"));
    QVERIFY(tip);
    QVERIFY(!tip->isVisible());
    QCOMPARE(tip->size(), QSize(290, 82));
    QPushButton *refresh = child(&bar, "btnRefresh");
    // Sent straight to the button, the event is handled before sendEvent() returns, so the bubble
    // can be checked at once and the real pointer plays no part.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(refresh, &enter);
    QVERIFY(tip->isVisible());
    const QPoint g = refresh->mapToGlobal(QPoint(0, 0));
    // The bubble is centred under the button and then moved 7 pixels left: 18 is half the button's
    // 36, 145 half the bubble's 290, and 5 the gap below. A button at (900, 20) puts it at (766,
    // 61).
    QCOMPARE(tip->pos(), QPoint(g.x() + 18 - 145 - 7, g.y() + 36 + 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(refresh, &leave);
    QVERIFY(!tip->isVisible());
}

void TestTitleWidget::helpHoverLookReturnsWithPointer()
{
    KyTitleWidget bar(false, QString(), nullptr);
    QPushButton *help = child(&bar, "btnSysHelp");
    QVERIFY(help->styleSheet().contains(QStringLiteral(":/res/btn_problem2.png")));
    QVERIFY(help->styleSheet().contains(QStringLiteral("#2a2a2a")));
    QSignalSpy spy(&bar, &KyTitleWidget::help);
    help->click();
    QCOMPARE(spy.count(), 1);
    // The click removes the button's own style sheet, and it stays empty until the pointer enters
    // again. The hover event below stands for that return.
    QVERIFY(help->styleSheet().isEmpty());
    QHoverEvent hover(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(help, &hover);
    QVERIFY(help->styleSheet().contains(QStringLiteral(":/res/btn_problem2.png")));
}

void TestTitleWidget::guideHintBelowHelp()
{
    KyTitleWidget bar(false, QString(), nullptr);
    bar.resize(1075, 90);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    MessageTip *tip = bubble(&bar, QStringLiteral("Novice guide here, you can watch it again"));
    QVERIFY(tip);
    QVERIFY(!tip->isVisible());
    bar.setUserGuideVisable(true);
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->size(), QSize(276, 70));
    const QPoint g = child(&bar, "btnSysHelp")->mapToGlobal(QPoint(0, 0));
    // The terms add up to 27 pixels left of the button's left edge and 5 below its bottom: a
    // button at (900, 20) gives (873, 61).
    QCOMPARE(tip->pos(), QPoint(g.x() + 18 - 145 + 100, g.y() + 36 + 5));
    bar.setUserGuideVisable(false);
    QVERIFY(!tip->isVisible());
}

void TestTitleWidget::guideRectangles()
{
    KyTitleWidget bar(false, QString(), nullptr);
    bar.resize(1075, 90);
    // Created without a parent. The bar places it inside TitleWidgetBg, as checked below, and that
    // parent then deletes it, so the test must not.
    auto *line = new QWidget;
    line->setFixedSize(130, 40);
    bar.addVendorSelectBt(line);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The controls sit in nested widgets, so their own pos() would be relative to the direct
    // parent. Mapping to the bar gives the coordinates the getters are expected to return.
    auto inBar = [&](const char *name) { return child<QWidget>(&bar, name)->mapTo(&bar, QPoint(0, 0)); };
    QCOMPARE(bar.getStackedWidgetPos(), inBar("beginStackedWidget"));
    QCOMPARE(bar.getStackedWidgetSize(), QSize(150, 46));
    QCOMPARE(bar.getSetPos(), inBar("btnSysSet"));
    QCOMPARE(bar.getSetSize(), QSize(36, 36));
    QCOMPARE(bar.getNetPos(), inBar("widgetNet"));
    QCOMPARE(bar.getNetSize(), QSize(47, 20));
    QCOMPARE(line->parentWidget(), child<QWidget>(&bar, "TitleWidgetBg"));
    QCOMPARE(bar.getVendorSelectBtPos(line), line->mapTo(&bar, QPoint(0, 0)));
    // Left to right: stack, line button, network icon, buttons.
    QVERIFY(bar.getStackedWidgetPos().x() + 150 <= bar.getVendorSelectBtPos(line).x());
    QVERIFY(bar.getVendorSelectBtPos(line).x() + 130 <= bar.getNetPos().x());
    QVERIFY(bar.getNetPos().x() + 47 <= bar.getSetPos().x());
}

void TestTitleWidget::networkIcon()
{
    KyTitleWidget bar(false, QString(), nullptr);
    QSignalSpy spy(&bar, &KyTitleWidget::networkStatusAction);
    // The signal comes from the event loop after the constructor has returned, which is why a spy
    // created here still catches it. Waiting for it also fixes the starting count at 1 for the
    // totals below.
    QVERIFY(spy.wait(1000));  // once right after construction, with false
    QCOMPARE(spy.first().at(1).toBool(), false);
    auto *icon = child<KyTaskBarWidget>(&bar, "widgetNet");
    QPushButton *state = icon->findChild<QPushButton *>(QStringLiteral("btnNetState"));
    QCOMPARE(state->styleSheet(), QStringLiteral("border-image: url(:/res/img_interS.png) 60 0 0 0"));
    bar.updateNetworkState(1);
    // The four numbers cut from the top, right, bottom and left of one shared image. Top and
    // bottom add up to 60 in each state, so strips of equal height are picked at offsets 60, 0 and
    // 20. States 1 and 0 share the strip at 0.
    QCOMPARE(state->styleSheet(), QStringLiteral("border-image:url(:/res/img_interS.png) 0 0 60 0"));
    bar.updateNetworkState(0);
    QCOMPARE(state->styleSheet(), QStringLiteral("border-image:url(:/res/img_interS.png) 0 0 60 0"));
    bar.updateNetworkState(2);
    QCOMPARE(state->styleSheet(), QStringLiteral("border-image:url(:/res/img_interS.png) 20 0 40 0"));

    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(state, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(state, &leave);
    // One signal from construction, one from entering and one from leaving.
    QCOMPARE(spy.count(), 3);
    // The anchor is the middle of the icon's bottom edge in global coordinates. An icon of 47 by
    // 20 at (600, 30) gives (623, 50), as the half width is rounded down.
    const QPoint anchor(icon->mapToGlobal(QPoint(0, 0)).x() + icon->width() / 2,
                        icon->mapToGlobal(QPoint(0, 0)).y() + icon->height());
    QCOMPARE(spy.at(1).at(0).toPoint(), anchor);
    QCOMPARE(spy.at(1).at(1).toBool(), true);
    QCOMPARE(spy.at(2).at(1).toBool(), false);
}

QTEST_MAIN(TestTitleWidget)
#include "tst_titlewidget.moc"
