// The document tool bar and its pop-up panels: buttons per role, the signal of each
// tool, the panels' values and how the bar takes them over.
#include "room/document/kydocumentpopuptool.h"
#include "room/document/kydocumenttoolbar.h"
#include "uicommon/pmiconbutton.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Drives the tool bar and its panels by clicking their buttons, found by object name or by the
// value in their "kyproperty" property, and watches the resulting signals with spies. A click in a
// panel changes a stored value that the bar sends on, and a later click on the tool sends the
// stored values again; several tests follow that path from panel to bar. Each test builds its own
// bar, so they start from the defaults and do not depend on each other's order. Only the placement
// test shows the bar in a window.
class TestDocumentToolBar : public QObject
{
    Q_OBJECT
private:
    static PmIconButton *button(KyDocumentToolBar &bar, const char *name)
    {
        return bar.findChild<PmIconButton *>(QString::fromLatin1(name));
    }
    // Returns the colour text of the checked button in the panel's "colorRow", or an empty string
    // when none is checked. The row must exist, as its pointer is used directly.
    static QString checkedColour(KyDocumentPopupTool *panel)
    {
        for (QPushButton *b : panel->findChild<QWidget *>(QStringLiteral("colorRow"))->findChildren<QPushButton *>())
            if (b->isChecked())
                return b->property("kyproperty").toString();
        return QString();
    }
    // Finds the button of a row by its number, or returns nullptr. The isValid() test matters for
    // value 0: a button without the property would also convert to 0 and be taken for a match.
    static QPushButton *valueButton(KyDocumentPopupTool *panel, const char *row, int value)
    {
        for (QPushButton *b : panel->findChild<QWidget *>(QString::fromLatin1(row))->findChildren<QPushButton *>())
            if (b->property("kyproperty").isValid() && b->property("kyproperty").toInt() == value)
                return b;
        return nullptr;
    }

private slots:
    void buttonsPerRole_data();
    void buttonsPerRole();
    void toolSignals_data();
    void toolSignals();
    void shapePanelChangesIconAndKind();
    void textPanelWeightAndStyle();
    void penPanelValuesAreResent();
    void panelPlacedLeftOfButtonAndHidesOnDeactivate();
};

void TestDocumentToolBar::buttonsPerRole_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("colour");
    // The order counts too: the lists are compared element by element with the order in which
    // findChildren() returns the buttons.
    const QStringList all = {"btnMove", "btnPage", "btnPaint", "btnFluorescent",
                             "btnFont", "btnShape", "btnEraser", "btnClear"};
    QTest::addRow("teacher") << true << all << "#ff0000";
    QTest::addRow("student") << false << QStringList{"btnMove", "btnPaint", "btnFluorescent", "btnFont"}
                             << "#37d9f0";
}

void TestDocumentToolBar::buttonsPerRole()
{
    QFETCH(bool, teacher);
    QFETCH(QStringList, shown);
    QFETCH(QString, colour);
    KyDocumentToolBar bar(false, teacher);
    QStringList visible;
    // The bar is never shown here, so isVisible() would be false for all buttons. isHidden() is
    // true only for those hidden themselves.
    for (PmIconButton *b : bar.findChildren<PmIconButton *>())
        if (!b->isHidden())
            visible << b->objectName();
    QCOMPARE(visible, shown);
    QVERIFY(button(bar, "btnPaint")->isChecked());
    QVERIFY(!button(bar, "btnClear")->isCheckable());
    QCOMPARE(bar.width(), 60);
    // Passing the text through QColor::name() gives lower-case "#rrggbb", so a button holding
    // "#37D9F0" matches the expected "#37d9f0".
    for (KyDocumentPopupTool *panel : {bar.penPanel(), bar.textPanel(), bar.shapePanel()})
        QCOMPARE(QColor(checkedColour(panel)).name(), colour);
}

void TestDocumentToolBar::toolSignals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("args");
    const QColor red(Qt::red);
    QFont font;
    font.setPointSize(24);
    // SIGNAL() puts the code "2" before the signature, which is why toolSignals() skips the first
    // character before normalizing.
    QTest::addRow("select") << "btnMove" << QByteArray(SIGNAL(penEdit())) << QVariantList{};
    QTest::addRow("page") << "btnPage" << QByteArray(SIGNAL(sceneNormal())) << QVariantList{};
    QTest::addRow("pen") << "btnPaint" << QByteArray(SIGNAL(penChanged(int, int, QColor)))
                         << QVariantList{1, 3, red};
    QTest::addRow("highlighter") << "btnFluorescent" << QByteArray(SIGNAL(penChanged(int, int, QColor)))
                                 << QVariantList{2, 3, red};
    QTest::addRow("text") << "btnFont" << QByteArray(SIGNAL(fontChanged(QFont, QColor)))
                          << QVariantList{font, red};
    QTest::addRow("shape") << "btnShape" << QByteArray(SIGNAL(shapeChanged(int, int, QColor)))
                           << QVariantList{0, 3, red};
    QTest::addRow("eraser wipes") << "btnEraser" << QByteArray(SIGNAL(penWipe())) << QVariantList{};
    QTest::addRow("clear") << "btnClear" << QByteArray(SIGNAL(penDelete())) << QVariantList{};
}

void TestDocumentToolBar::toolSignals()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, args);
    KyDocumentToolBar bar(false, true);
    QList<QSignalSpy *> spies;
    const QMetaObject *mo = bar.metaObject();
    // Starting at methodOffset() leaves out what the bar inherits, such as QWidget's
    // windowTitleChanged. The "2" is the prefix QSignalSpy expects from SIGNAL().
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        if (mo->method(i).methodType() == QMetaMethod::Signal)
            spies << new QSignalSpy(&bar, QByteArray("2" + mo->method(i).methodSignature()).constData());
    bar.findChild<PmIconButton *>(name)->click();
    int emitted = 0;
    for (QSignalSpy *spy : spies) {
        emitted += spy->count();
        if ('2' + QMetaObject::normalizedSignature(signal.constData() + 1) == spy->signal()) {
            QCOMPARE(spy->count(), 1);
            QCOMPARE(spy->first(), args);
        }
    }
    // The total over all spies must be 1, so a tool that also fires a second signal fails. In the
    // pen row the button is already checked in a new bar, so the signal has to come from the click
    // and not from a change of the checked state.
    QCOMPARE(emitted, 1);
    qDeleteAll(spies);
}

void TestDocumentToolBar::shapePanelChangesIconAndKind()
{
    KyDocumentToolBar bar(false, true);
    QSignalSpy shape(&bar, &KyDocumentToolBar::shapeChanged);
    // click() works on a panel that was never opened. Choosing kind 1 keeps the default width 3
    // and red; the width click below then changes only the second value, giving 1, 5, red.
    valueButton(bar.shapePanel(), "shapeRow", 1)->click();
    QCOMPARE(button(bar, "btnShape")->buttonIcon(), QStringLiteral(":/tool/rect.svg"));
    QCOMPARE(shape.count(), 1);
    QCOMPARE(shape.at(0), (QVariantList{1, 3, QColor(Qt::red)}));
    valueButton(bar.shapePanel(), "thicknessRow", 5)->click();
    QCOMPARE(shape.at(1), (QVariantList{1, 5, QColor(Qt::red)}));
    // Clicking the tool again re-sends the stored shape.
    button(bar, "btnShape")->click();
    QCOMPARE(shape.at(2), (QVariantList{1, 5, QColor(Qt::red)}));
    bar.shapePanel()->hide();
}

void TestDocumentToolBar::textPanelWeightAndStyle()
{
    KyDocumentToolBar bar(false, false);
    QSignalSpy panel(bar.textPanel(), &KyDocumentPopupTool::sigTextChanged);
    QSignalSpy font(&bar, &KyDocumentToolBar::fontChanged);
    auto *bold = bar.textPanel()->findChild<QPushButton *>(QStringLiteral("btBold"));
    // Bold toggles: the first click gives weight 75, the second returns to 50. The bar must emit
    // one fontChanged for each sigTextChanged, so both spies count two.
    bold->click();
    bold->click();
    QCOMPARE(panel.count(), 2);
    QCOMPARE(panel.at(0).at(0).value<QFont>().weight(), 75);
    QCOMPARE(panel.at(1).at(0).value<QFont>().weight(), 50);
    QCOMPARE(font.count(), 2);
    QCOMPARE(font.at(0).at(0).value<QFont>().weight(), 75);
    QCOMPARE(font.at(1).at(0).value<QFont>().weight(), 50);
    QCOMPARE(font.at(1).at(1).value<QColor>(), QColor(QStringLiteral("#37D9F0")));

    bar.textPanel()->findChild<QPushButton *>(QStringLiteral("btItalic"))->click();
    bar.textPanel()->findChild<QPushButton *>(QStringLiteral("btUnderline"))->click();
    valueButton(bar.textPanel(), "textRow", 30)->click();
    // The three clicks build on one stored font, so the last signal carries italic, underline and
    // size 30 together.
    const QFont last = font.last().at(0).value<QFont>();
    QVERIFY(last.italic());
    QVERIFY(last.underline());
    QCOMPARE(last.pointSize(), 30);
}

void TestDocumentToolBar::penPanelValuesAreResent()
{
    KyDocumentToolBar bar(false, true);
    QSignalSpy pen(&bar, &KyDocumentToolBar::penChanged);
    QPushButton *orange = nullptr;
    // valueButton() compares integers and a colour text converts to 0, so the colour is searched
    // as text, in the exact case in which the property holds it.
    for (QPushButton *b : bar.penPanel()->findChild<QWidget *>(QStringLiteral("colorRow"))->findChildren<QPushButton *>())
        if (b->property("kyproperty").toString() == QLatin1String("#FF7800"))
            orange = b;
    orange->click();
    valueButton(bar.penPanel(), "thicknessRow", 1)->click();
    QCOMPARE(pen.count(), 2);
    QCOMPARE(pen.at(1), (QVariantList{1, 1, QColor(QStringLiteral("#FF7800"))}));
    // The highlighter takes the pen's values.
    button(bar, "btnFluorescent")->click();
    // Only the first value tells the two tools apart: the pen sent 1, 1, orange and the
    // highlighter sends 2, 1, orange.
    QCOMPARE(pen.last(), (QVariantList{2, 1, QColor(QStringLiteral("#FF7800"))}));
}

void TestDocumentToolBar::panelPlacedLeftOfButtonAndHidesOnDeactivate()
{
    QWidget window;
    auto *bar = new KyDocumentToolBar(false, true, &window);
    window.resize(400, 700);
    bar->move(340, 0);
    window.show();
    // The global positions compared below are read only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PmIconButton *paint = button(*bar, "btnPaint");
    paint->click();
    KyDocumentPopupTool *panel = bar->penPanel();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->size(), QSize(320, 73));
    // The panel is 320 wide, so an offset of -320 puts its right edge at the button's left edge;
    // its top lies 16 above the button's.
    QCOMPARE(panel->pos(), paint->mapToGlobal(QPoint(-320, -16)));
    // Only the low 16 bits are compared; flags above them may differ.
    QCOMPARE(panel->windowFlags() & 0xffff, Qt::WindowFlags(2061));
    // Pictures are saved on request only. grab() renders a widget without showing it, so the text
    // and shape panels need not be opened.
    if (qEnvironmentVariableIsSet("KY_GRAB_DIR")) {
        const QDir dir(qEnvironmentVariable("KY_GRAB_DIR"));
        panel->grab().save(dir.filePath("pen-panel.png"));
        bar->textPanel()->grab().save(dir.filePath("text-panel.png"));
        bar->shapePanel()->grab().save(dir.filePath("shape-panel.png"));
    }

    valueButton(panel, "thicknessRow", 5)->click();
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent() delivers at once, so the panel can be checked on the next line without waiting
    // for the window system.
    QApplication::sendEvent(panel, &deactivate);
    QVERIFY(panel->isHidden());
    // Created after the width click, so its first entry comes from the tool button. It still has
    // width 5: hiding the panel does not reset its values.
    QSignalSpy pen(bar, &KyDocumentToolBar::penChanged);
    paint->click();
    QCOMPARE(pen.at(0), (QVariantList{1, 5, QColor(Qt::red)}));
    panel->hide();
}

QTEST_MAIN(TestDocumentToolBar)
#include "tst_documenttoolbar.moc"
