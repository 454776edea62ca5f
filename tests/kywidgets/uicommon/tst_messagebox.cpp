/*
 * Drives message boxes and their base dialog the way a user would and checks the codes, buttons
 * and looks that come out. A modal run blocks its caller, so a test first queues an action with
 * whenModal, then starts the run and compares the code it returns. The action finds the open box
 * through QApplication, which is how boxes created inside static calls are reached. Boxes opened
 * with show() do not block and are clicked directly. The remaining tests build a box in place and
 * read its children or its rendered pixels.
 */
#include "uicommon/basedialog.h"
#include "uicommon/mtoolbutton.h"
#include "uicommon/pmmessagebox.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

using Action = std::function<void(QDialog *)>;

// Runs the action on the modal box as soon as its run has started.
void whenModal(const Action &action)
{
    // The zero timer fires when an event loop next runs, which is the nested loop of the modal
    // box. Hence whenModal must come before the blocking call; after it, the action would be
    // queued too late. The action is captured by value because it outlives this function.
    QTimer::singleShot(0, [action] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // QVERIFY returns from the lambda alone, so a failure here is recorded while the test
        // function carries on.
        QVERIFY(box);
        action(box);
    });
}

// Gives the first button whose text matches exactly, case included, or null, which clickText
// checks before clicking.
QPushButton *buttonWithText(QDialog *box, const QString &text)
{
    for (QPushButton *b : box->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

Action clickText(const QString &text)
{
    return [text](QDialog *box) {
        QPushButton *button = buttonWithText(box, text);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

Action key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [k, modifiers](QDialog *box) { QTest::keyClick(box, Qt::Key(k), modifiers); };
}

} // namespace

// Lets QVariant hold the std::function, which addColumn<Action> and QFETCH need. It has to stand
// outside the unnamed namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(Action)

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with resultCodes by the _data suffix and runs that slot once per row; the
    // column names must match the QFETCH names there.
    void resultCodes_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("result");
        QTest::addRow("OK clicked") << false << clickText(QStringLiteral("OK")) << 1024;
        QTest::addRow("Cancel clicked") << false << clickText(QStringLiteral("Cancel")) << 4194304;
        QTest::addRow("Escape") << false << key(Qt::Key_Escape) << 512;
        QTest::addRow("Control and .") << false << key(Qt::Key_Period, Qt::ControlModifier) << 512;
        QTest::addRow("window closed") << false << Action([](QDialog *b) { b->close(); }) << 512;
        // The close button in the title gives -1, whereas closing the window through close() gives
        // 512 like Escape, so callers can tell the two apart.
        QTest::addRow("title close button") << false << Action([](QDialog *b) {
            QTest::mouseClick(b->findChild<MToolButton *>(), Qt::LeftButton);
        }) << -1;
        // Expects the same code as the Cancel row, because resultCodes passes Cancel as the
        // default button.
        QTest::addRow("Return takes the default") << false << key(Qt::Key_Return) << 4194304;
        QTest::addRow("custom first") << true << clickText(QStringLiteral("Retry")) << 0;
        // Custom buttons answer with their index, not a standard code: "Cancel" is the second text
        // here, so it gives 1 rather than 4194304.
        QTest::addRow("custom second") << true << clickText(QStringLiteral("Cancel")) << 1;
        QTest::addRow("custom Escape") << true << key(Qt::Key_Escape) << 512;
    }
    void resultCodes()
    {
        QFETCH(bool, custom);
        QFETCH(Action, action);
        QFETCH(int, result);
        QWidget parent;
        whenModal(action);
        const int code = custom
            ? PmMessageBox::critical(&parent, QStringLiteral("error"), QStringLiteral("Upload failed"),
                                     QStringLiteral("Retry"), QStringLiteral("Cancel"), 1)
            : PmMessageBox::information(&parent, QStringLiteral("info"), QStringLiteral("Leave the room?"),
                                        PmMessageBox::Ok | PmMessageBox::Cancel, PmMessageBox::Cancel);
        QCOMPARE(code, result);
        // The box of a static run is gone after its run.
        QVERIFY(parent.findChildren<PmMessageBox *>().isEmpty());
    }

    void buttonOrderAndNames_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("names");
        // The flags are joined in the reverse of the expected order to show that the box fixes the
        // order itself. Object names follow position, not meaning: the first button is messageOk
        // even when it says Yes or Save.
        QTest::addRow("OK and Cancel") << int(PmMessageBox::Cancel | PmMessageBox::Ok)
                                       << QStringList{"OK", "Cancel"} << QStringList{"messageOk", "messageCancel"};
        QTest::addRow("Yes and No") << int(PmMessageBox::No | PmMessageBox::Yes) << QStringList{"Yes", "No"}
                                    << QStringList{"messageOk", "messageCancel"};
        // A flag without a text still produces a button, unlike an empty custom text, which adds
        // none.
        QTest::addRow("Retry has no text") << int(PmMessageBox::Retry) << QStringList{""} << QStringList{"messageOk"};
        QTest::addRow("Save, Discard") << int(PmMessageBox::Discard | PmMessageBox::Save)
                                       << QStringList{"Save", "Discard"} << QStringList{"messageOk", "messageCancel"};
        QTest::addRow("no button") << int(PmMessageBox::NoButton) << QStringList{} << QStringList{};
    }
    void buttonOrderAndNames()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, names);
        PmMessageBox box;
        box.addStandardButton(PmMessageBox::PmStandardButtons(buttons));
        box.buttonEnd();
        QStringList shownTexts, shownNames;
        for (QPushButton *b : box.getButtons()) {
            shownTexts << b->text();
            shownNames << b->objectName();
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(shownTexts, texts);
        QCOMPARE(shownNames, names);
    }

    void defaultsAndCustomButtons()
    {
        PmMessageBox box;
        box.addStandardButton(PmMessageBox::Ok | PmMessageBox::Cancel);
        box.setDefaultButton(PmMessageBox::Cancel);
        box.setDefaultButton(PmMessageBox::Yes); // no such button: nothing
        QCOMPARE(box.getButtons().at(1)->isDefault(), true);
        QCOMPARE(box.getButtons().at(0)->isDefault(), false);

        PmMessageBox custom(PmMessageBox::Critical, QStringLiteral("error"), QStringLiteral("text"));
        // The empty text takes up no index, so "Got it" becomes button 0 and gets the first
        // button's name.
        custom.addCustomButton(QString());
        custom.addCustomButton(QStringLiteral("Got it"));
        // Index 3 is out of range with one button, and the call must leave that button not
        // default.
        custom.setDefaultButton(3);
        QCOMPARE(custom.getButtons().size(), 1);
        QCOMPARE(custom.getButtons().at(0)->objectName(), QStringLiteral("messageOk"));
        QVERIFY(!custom.getButtons().at(0)->isDefault());
        custom.setDefaultButton(0);
        QVERIFY(custom.getButtons().at(0)->isDefault());
        QCOMPARE(custom.windowTitle(), QStringLiteral("error"));
        QCOMPARE(custom.size(), QSize(400, 200));

        // The one custom button of an empty first text has the index 0.
        whenModal(clickText(QStringLiteral("Only")));
        QCOMPARE(PmMessageBox::warning(nullptr, QStringLiteral("t"), QStringLiteral("m"), QString(),
                                       QStringLiteral("Only"), 0),
                 0);
    }

    void persistentBoxIsShownAgain()
    {
        PmMessageBox box(nullptr);
        box.setModal(true);
        box.addCustomButton(QStringLiteral("Got it"));
        box.setDefaultButton(0);
        box.buttonEnd();
        // The second round shows that a click hides the box without using it up: the same object
        // takes a new text and can be shown and clicked again.
        for (const QString &text : {QStringLiteral("first"), QStringLiteral("second")}) {
            box.setText(text);
            box.show();
            QTest::mouseClick(box.getButtons().at(0), Qt::LeftButton);
            QCOMPARE(box.result(), 0);
            QVERIFY(box.isHidden());
        }
    }

    void messageWrapsAbove280Pixels()
    {
        const QFontMetrics metrics{QFont(QStringLiteral("STXihei"))};
        QString narrow;
        QString wide = QStringLiteral("a");
        // Stops at the first string wider than 280 pixels, with narrow one letter shorter. If 30
        // letters measured 278 and 31 measured 287, narrow would have 30 and wide 31, so the pair
        // straddles the limit whatever the font's widths.
        while (metrics.boundingRect(wide).width() <= 280) {
            narrow = wide;
            wide += QLatin1Char('a');
        }
        PmMessageBox box;
        auto *label = box.findChild<QLabel *>(QStringLiteral("messageboxLabel"));
        box.setText(wide);
        QVERIFY(label->wordWrap());
        // Setting the narrow text after the wide one also proves that wrapping is switched off
        // again.
        box.setText(narrow);
        QVERIFY(!label->wordWrap());
    }

    void iconPictureIsLoadedHidden()
    {
        PmMessageBox box(PmMessageBox::Critical, QStringLiteral("error"), QStringLiteral("x"));
        // Children of a hidden window are never visible, so without this call the last check would
        // pass for any icon.
        box.show();
        QLabel *icon = nullptr;
        for (QLabel *l : box.findChildren<QLabel *>()) {
            if (!l->pixmap(Qt::ReturnByValue).isNull())
                icon = l;
        }
        QVERIFY(icon);
        QCOMPARE(icon->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/uicommon/resources/img/icon_error.png")).toImage());
        QVERIFY(!icon->isVisible());
    }

    void baseDialogPaintsTitleColourOnlyWhenSet()
    {
        BaseDialog dialog;
        dialog.setCenterWidget(new QLabel(QStringLiteral("centre")));
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint inMargin(8, 12); // inside the title rectangle, outside the child widgets
        const QRgb plain = dialog.grab().toImage().pixel(inMargin);
        QVERIFY(plain != qRgb(0, 0, 0));
        dialog.setTitleColor(Qt::red);
        dialog.update();
        // The match is exact, alpha included, since qRgb yields a fully opaque colour.
        QCOMPARE(dialog.grab().toImage().pixel(inMargin), qRgb(255, 0, 0));
    }

    void baseDialogIdButtons()
    {
        BaseDialog dialog;
        auto *centre = new QLabel(QStringLiteral("centre"));
        dialog.setCenterWidget(centre);
        auto *second = new QLabel(QStringLiteral("second"));
        dialog.setCenterWidget(second); // only the first call counts
        // The refused widget gets no parent, so it still belongs to the test, which deletes it.
        QVERIFY(second->parent() == nullptr);
        delete second;
        dialog.addButtonText(QStringLiteral("zero"));
        dialog.addButtonText(QStringLiteral("one"));
        dialog.buttonEnd();
        QCOMPARE(dialog.getButtons().size(), 2);
        QCOMPARE(dialog.getButtons().at(1)->objectName(), QStringLiteral("baseButton"));
        // The spy must exist before exec(), as it records just the signals sent after its
        // creation.
        QSignalSpy clicked(&dialog, &BaseDialog::buttonClicked);
        whenModal(clickText(QStringLiteral("one")));
        // The id is the position in which the button was added: "zero" is 0 and "one" is 1. The
        // signal carries the same number that exec() returns.
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 1);
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("ShadowDialog")));
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("PmBaseDialogBg")));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("titleTextLabel")));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    }
};

// Supplies a main() with a QApplication, which widgets require. The moc file is included below
// because the Q_OBJECT class is defined in this source rather than in a header.
QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
