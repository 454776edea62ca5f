// The chat input, the emoticon index and pop-up, and the notes page, with an index
// of our own in the test's private resource folder.
#include "boxanswerer.h"
#include "kyoption.h"
#include "kytest.h"
#include "kyuserinfo.h"
#include "userchat/kychattextinput.h"
#include "userchat/kychatutil.h"
#include "userchat/kyfacelabel.h"
#include "userchat/kyfacestablewidget.h"
#include "userchat/kyfaceswidget.h"
#include "userchat/kynotewidget.h"
#include "uicommon/pmmessagebox.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Exercises the emoticon index, its pop-up, the chat input and the notes page as real widgets,
// with keys and clicks sent by Qt Test. initTestCase() writes the index and its pictures first,
// and the tests of faces reach them through the KyChatUtil singleton or through shortcuts. The
// notes tests open modal dialogs, which hold up the call that opened them, so a timer is armed
// beforehand and gives the answer from inside the dialog's event loop. They then compare the bytes
// of the saved file.
const int kFaces = 35;

// Answers the next file dialog with the given path (empty: cancels it).
void answerFileDialog(const QString &path, bool *seen)
{
    // Call this before the click that opens the dialog. While no file dialog is visible the
    // function arms itself again every 50 ms, so the flag behind "seen" has to live until an
    // answer was given.
    QTimer::singleShot(50, [path, seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            *seen = true;
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            }
            // Leaves before the timer is armed again: one call answers one dialog.
            return;
        }
        answerFileDialog(path, seen);
    });
}

} // namespace

class TestChatInput : public QObject
{
    Q_OBJECT

private:
    // Folder of the index and its pictures, also the start of each file name the index is expected
    // to return.
    QString m_faces;

private slots:
    void initTestCase()
    {
        // Group 1 is not offered; group 0 holds 35 readable faces and one without a picture.
        m_faces = KyOption::getDataPath() + QStringLiteral("/faces");
        // Group 1 is written before group 0, so a reader that simply takes the first group is
        // caught.
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faces>\n"
                                     "<Group GroupId=\"1\" key=\"x\"><Face id=\"1\" tip=\"One\" shortcut=\"[one]\"/></Group>\n"
                                     "<Group GroupId=\"0\" key=\"e\">\n");
        // This picture has to be in the data folder already. Its bytes are reused for the faces
        // below, as only a readable image is needed.
        const QByteArray gif = KyTest::readFile(m_faces + QStringLiteral("/0/f001.gif"));
        QVERIFY(!gif.isEmpty());
        for (int i = 1; i <= kFaces; ++i) {
            xml += QStringLiteral("<Face id=\"%1\" tip=\"Tip %1\" shortcut=\"[e%1]\"/>\n").arg(i);
            // The file name is the group's key and the id padded to three digits: face 12 is
            // e012.gif.
            QVERIFY(KyTest::writeFile(m_faces + QStringLiteral("/0/e%1.gif").arg(i, 3, 10, QLatin1Char('0')), gif));
        }
        // The id "x" is no number and becomes 000, and e000.gif is not written because the ids
        // above start at 1. That makes this the face without a picture.
        xml += QStringLiteral("<Face id=\"x\" tip=\"Broken\" shortcut=\"[broken]\"/>\n</Group>\n</Faces>\n");
        QVERIFY(KyTest::writeFile(m_faces + QStringLiteral("/emotion.xml"), xml.toUtf8()));
    }

    void indexOffersGroupZeroOnly()
    {
        const QList<KyFaceInfo> faces = KyChatUtil::instance()->getFacesList();
        // The face without a picture stays in the list, hence 35 + 1.
        QCOMPARE(faces.size(), kFaces + 1);
        // The list keeps the order of the index, so position 11 is id 12.
        const KyFaceInfo twelve = faces.at(11);
        QCOMPARE(twelve.value(QStringLiteral("fileName")), m_faces + QStringLiteral("/0/e012.gif"));
        QCOMPARE(twelve.value(QStringLiteral("tooltip")), QStringLiteral("Tip 12"));
        QCOMPARE(twelve.value(QStringLiteral("shortcut")), QStringLiteral("[e12]"));
        QCOMPARE(faces.last().value(QStringLiteral("fileName")), m_faces + QStringLiteral("/0/e000.gif"));
        const QHash<QString, QString> shortcuts = KyChatUtil::instance()->getShortcutHash();
        QVERIFY(!shortcuts.contains(QStringLiteral("[one]")));
        QCOMPARE(shortcuts.value(QStringLiteral("[e7]")), m_faces + QStringLiteral("/0/e007.gif"));
        // Ids are padded to three digits, what is not a number becomes 000, and longer numbers are
        // not cut.
        QCOMPARE(KyChatUtil::getNumsStr(QStringLiteral("7")), QStringLiteral("007"));
        QCOMPARE(KyChatUtil::getNumsStr(QStringLiteral("x7")), QStringLiteral("000"));
        QCOMPARE(KyChatUtil::getNumsStr(QStringLiteral("1234")), QStringLiteral("1234"));
    }

    void popupGridAndPick()
    {
        QWidget host;
        // The host owns the pop-up and deletes it at the end of the test.
        auto *popup = new KyFacesWidget(&host);
        QCOMPARE(popup->size(), QSize(282, 198));
        auto *table = popup->findChild<KyFacesTableWidget *>();
        QVERIFY(table);
        // 24-pixel faces in a 282-pixel table: (282 - 2) / 28 = 10 columns; 36 faces, 4 rows.
        QTRY_COMPARE(table->columnCount(), 10);
        QCOMPARE(table->rowCount(), 4);
        const QList<KyFaceLabel *> labels = table->findChildren<KyFaceLabel *>();
        QCOMPARE(labels.size(), kFaces + 1);
        QCOMPARE(labels.first()->size(), QSize(24, 24));
        // The face without a picture keeps its label and its cell but takes no space; it is the
        // last one because it ends the index.
        QCOMPARE(labels.last()->size(), QSize(0, 0)); // no picture
        // A column is the 24-pixel face plus 4, the same 28 the column count is worked out with.
        QCOMPARE(table->columnWidth(0), 28);

        QSignalSpy picked(popup, &KyFacesWidget::faceSelected);
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        // With 10 columns, row 1 and column 2 is position 1 * 10 + 2 = 12 counted from zero, the
        // thirteenth face, so [e13] is expected.
        auto *label = qobject_cast<KyFaceLabel *>(table->cellWidget(1, 2)->findChild<KyFaceLabel *>());
        QVERIFY(label);
        // Only the left button picks a face; the right one must leave the signal silent.
        QTest::mouseClick(label, Qt::RightButton);
        QCOMPARE(picked.count(), 0);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("[e13]"));
        QTRY_VERIFY(!popup->isVisible());
    }

    void messageForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("faces");
        QTest::addColumn<QString>("expected");
        QTest::addRow("text and two faces") << QStringLiteral("hello ") << QStringList{"[e1]", "[e2]"}
                                            << QStringLiteral("hello [e1][e2]");
        // In the message form a line break is written as <br/>.
        QTest::addRow("line break") << QStringLiteral("a\nb") << QStringList{} << QStringLiteral("a<br/>b");
        // Typed markup is not escaped and must come back character for character.
        QTest::addRow("markup stays text") << QStringLiteral("x<b>&amp; \"q\" <img src=\"y\" />")
                                           << QStringList{} << QStringLiteral("x<b>&amp; \"q\" <img src=\"y\" />");
        // A shortcut missing from the index and one whose picture cannot be loaded both add
        // nothing.
        QTest::addRow("unknown and broken faces") << QStringLiteral("z") << QStringList{"[nope]", "[broken]"}
                                                  << QStringLiteral("z");
    }
    void messageForm()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, faces);
        QFETCH(QString, expected);
        KyChatTextInput input;
        input.insertPlainText(typed);
        for (const QString &face : faces)
            input.addFace(face);
        // The order matters: getNoClearText() leaves the input as it is, while getText() returns
        // the same form and empties it.
        QCOMPARE(input.getNoClearText(), expected);
        QCOMPARE(input.getText(), expected);
        QVERIFY(input.toPlainText().isEmpty());
        QCOMPARE(input.getNoClearText(), QString());

        // Back into the input: shortcuts become pictures again, the text is kept.
        input.insertHtmlString(expected);
        QCOMPARE(input.getNoClearText(), expected);
    }

    void insertHtmlStringKeepsTheText()
    {
        KyChatTextInput input;
        // Covers what could be lost on the way in: a double space, a tag, an entity, a line break
        // between two faces, and [one], which belongs to the group that is not offered.
        const QString text = QStringLiteral("a  <b>&lt; [e3]<br/>[e4]z [one]");
        input.insertHtmlString(text);
        QCOMPARE(input.getNoClearText(), text);
        // The two pictures are [e3] and [e4]; [one] has to stay text.
        QCOMPARE(input.toHtml().count(QStringLiteral("<img")), 2);
    }

    void enterSendsAndNeverBreaksTheLine()
    {
        KyChatTextInput input;
        input.show();
        QSignalSpy enter(&input, &KyChatTextInput::keyEnter);
        // With blanks alone neither Enter key may send, and neither may add a line to the text.
        input.insertPlainText(QStringLiteral("   "));
        QTest::keyClick(&input, Qt::Key_Return);
        QTest::keyClick(&input, Qt::Key_Enter);
        QCOMPARE(enter.count(), 0);
        QCOMPARE(input.toPlainText(), QStringLiteral("   "));
        QTest::keyClicks(&input, QStringLiteral("hi"));
        QTest::keyClick(&input, Qt::Key_Return);
        QCOMPARE(enter.count(), 1);
        // Sending leaves the text in the input; emptying it is up to whoever receives keyEnter.
        QCOMPARE(input.toPlainText(), QStringLiteral("   hi"));
    }

    void namesCompleteAfterTheAtSign()
    {
        KyChatTextInput input;
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        // The names differ in case on purpose. The typed "ali" has to find Alice regardless of
        // case, but not alfred, which shares only "al".
        input.setModeInfo({QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("alfred")});
        input.setFocus();
        QSignalSpy enter(&input, &KyChatTextInput::keyEnter);
        QTest::keyClicks(&input, QStringLiteral("hi @ali"));
        auto *completer = input.findChild<QCompleter *>();
        QVERIFY(completer);
        QTRY_VERIFY(completer->popup()->isVisible());
        // The prefix is what follows the at sign, without the sign.
        QCOMPARE(completer->completionPrefix(), QStringLiteral("ali"));
        QCOMPARE(completer->completionCount(), 1);
        // Enter belongs to the pop-up while it shows.
        QTest::keyClick(&input, Qt::Key_Return);
        QCOMPARE(enter.count(), 0);
        // Emits the completer's signal directly, in place of a pick in the list.
        QMetaObject::invokeMethod(completer, "activated", Q_ARG(QString, QStringLiteral("Alice")));
        // The typed letters stay and only the rest of the name is added: "ali" plus "ce", hence
        // the small a.
        QCOMPARE(input.toPlainText(), QStringLiteral("hi @alice"));
        QTest::keyClick(&input, Qt::Key_Space);
        QTest::keyClick(&input, Qt::Key_Backspace);
        input.clear();
        QTRY_VERIFY(!completer->popup()->isVisible());
    }

    void pastingDropsBackgroundImages()
    {
        KyChatTextInput input;
        auto *withImage = new QMimeData;
        // The two spans write the property with and without a space after the colon, and each
        // carries a second style next to it.
        withImage->setHtml(QStringLiteral("<span style=\"background-image: url(file:///tmp/x.png); color:#ff0000\">red</span>"
                                         "<span style=\"background-image:url(y.png);font-weight:bold\">b</span>"));
        // The clipboard takes ownership of the data, so the test must not delete it.
        QApplication::clipboard()->setMimeData(withImage);
        input.paste();
        QCOMPARE(input.toPlainText(), QStringLiteral("redb"));
        const QString html = input.toHtml();
        // Only the image declaration goes: the colour written in the same style attribute has to
        // survive.
        QVERIFY(!html.contains(QStringLiteral("background-image")));
        QVERIFY(html.contains(QStringLiteral("color:#ff0000")));

        KyChatTextInput plain;
        QApplication::clipboard()->setText(QStringLiteral("just text"));
        plain.paste();
        QCOMPARE(plain.toPlainText(), QStringLiteral("just text"));
    }

    void notesKeepFiveThousandAndSave()
    {
        KyNoteWidget notes;
        notes.show();
        auto *edit = notes.findChild<QPlainTextEdit *>(QStringLiteral("textEdit"));
        auto *save = notes.findChild<QPushButton *>(QStringLiteral("pushButtonSave"));
        QVERIFY(edit && save);
        // An empty note has nothing to save.
        QVERIFY(!save->isEnabled());
        QVERIFY(!notes.findChild<QWidget *>(QStringLiteral("widgetHeader"))->isVisible());

        // Two different letters show which end is cut: the first 5000 characters stay and no b is
        // left.
        const QString text = QString(5000, QLatin1Char('a')) + QString(1000, QLatin1Char('b'));
        edit->insertPlainText(text);
        QCOMPARE(edit->toPlainText(), QString(5000, QLatin1Char('a')));
        QCOMPARE(edit->textCursor().position(), 5000);
        QVERIFY(save->isEnabled());

        // The first save asks for a place, the second writes there without asking.
        const QString path = KyTest::tempDir() + QStringLiteral("/notes/lesson.txt");
        // The folder has to exist before the dialog is asked to accept a path inside it.
        QVERIFY(QDir().mkpath(KyTest::tempDir() + QStringLiteral("/notes")));
        bool asked = false;
        answerFileDialog(path, &asked);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(asked);
        QCOMPARE(notes.savePath(), path);
        QCOMPARE(KyTest::readFile(path), QString(5000, QLatin1Char('a')).toUtf8());
        // The button is off after a successful save and comes back with the next change, so its
        // state tells whether the note has unsaved text.
        QVERIFY(!save->isEnabled());

        // Text outside ASCII shows that the file is written as UTF-8. It is also far shorter than
        // the first save, 8 bytes against 5000, so leftovers of the old content would be seen.
        edit->setPlainText(QString::fromUtf8("\xe7\xac\x94\xe8\xae\xb0 2"));
        asked = false;
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!asked);
        QCOMPARE(KyTest::readFile(path), QByteArray("\xe7\xac\x94\xe8\xae\xb0 2"));
        QCOMPARE(notes.savePath(), path);

        // A save that cannot be written says why, leaves the note savable and asks
        // again next time.
        QVERIFY(QDir(KyTest::tempDir() + QStringLiteral("/notes")).removeRecursively());
        // With a plain file where the folder was, the remembered path has a parent that is no
        // folder, and opening it fails with the reason expected below.
        QVERIFY(KyTest::writeFile(KyTest::tempDir() + QStringLiteral("/notes"), "a file, not a folder"));
        edit->appendPlainText(QStringLiteral("more"));
        {
            // Lives in a scope of its own, so it deals with the message box of this one save and
            // is gone before the file dialog that follows.
            BoxAnswerer boxes;
            QTest::mouseClick(save, Qt::LeftButton);
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.first().contains(QStringLiteral("The note could not be saved: "))
                         && boxes.texts.first().contains(QStringLiteral("Not a directory")),
                     qPrintable(boxes.texts.first()));
        }
        QVERIFY(save->isEnabled());
        const QString other = KyTest::tempDir() + QStringLiteral("/other.txt");
        // "asked" is still false from the save before the failed one, so it can turn true only
        // through a new file dialog.
        answerFileDialog(other, &asked);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(asked);
        // The text appended before the failed save is still in the note and reaches the new file.
        QCOMPARE(KyTest::readFile(other), QByteArray("\xe7\xac\x94\xe8\xae\xb0 2\nmore"));
        QVERIFY(!save->isEnabled());
    }

    // Without a desktop folder yet (a fresh home), the first save proposes one and
    // makes it, never the program's working folder. The room name, the service's text,
    // can neither leave it, nor make a name longer than a file name can be, nor bring
    // in characters that turn or break the name.
    void notesProposeTheDesktop_data()
    {
        QTest::addColumn<QString>("roomName");
        // Ends with the underscore that joins the room name to the time.
        QTest::addColumn<QString>("nameStart");
        const QString han = QString::fromUtf8("\xe8\xaf\xbe"); // 课, 3 bytes
        // The slashes and the backslash each become an underscore; the dots may stay, as they lead
        // nowhere without a separator.
        QTest::addRow("path characters") << QStringLiteral("Room 5/../6\\7") << QStringLiteral("Room 5_.._6_7_");
        // The ending takes 24 bytes, which leaves 255 - 24 = 231 for the room name: 77 characters
        // of 3 bytes.
        QTest::addRow("256 Chinese characters") << QString(256, han.at(0)) << QString(77, han.at(0)) + QLatin1Char('_');
        QTest::addRow("direction and separators")
            << QString::fromUtf8("txt.\xe2\x80\xae" "evil\xe2\x80\xa8" "line\xe2\x80\xa9\xe2\x81\xa6" "x\xe2\x80\x8f\t")
            << QStringLiteral("txt.evil_line_x__");
        // 231 bytes are left beside the ending: 76 three-byte characters take 228, so the
        // four-byte one after them goes whole, never as half of its pair.
        QTest::addRow("no half character")
            << QString(76, han.at(0)) + QString::fromUtf8("\xf0\x9f\x93\x9a") + QStringLiteral("tail")
            << QString(76, han.at(0)) + QLatin1Char('_');
        // 230 letters and the "e" would just fill the 231 bytes, but the accent needs 2 more. The
        // "e" is dropped with it, so no letter loses its mark.
        QTest::addRow("letter with its mark")
            << QString(230, QLatin1Char('a')) + QString::fromUtf8("e\xcc\x81") + QStringLiteral("tail")
            << QString(230, QLatin1Char('a')) + QLatin1Char('_');
    }
    void notesProposeTheDesktop()
    {
        QFETCH(QString, roomName);
        QFETCH(QString, nameStart);
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Deletes the whole folder the platform names as the desktop, so this test must run with a
        // home folder of its own.
        QDir(desktop).removeRecursively();
        QVERIFY(!QFileInfo::exists(desktop));
        // The user info is shared by the whole process; the name is cleared at the end so that
        // later tests do not inherit it.
        KyUserInfo::instance()->courseInfo.roomName = roomName;
        KyNoteWidget notes;
        notes.show();
        notes.findChild<QPlainTextEdit *>(QStringLiteral("textEdit"))->setPlainText(QStringLiteral("on the desktop"));
        QString folder, proposed;
        // Armed before the click, since the click returns only after the dialog is closed. The
        // captured locals outlive it for the same reason.
        QTimer::singleShot(50, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            folder = dialog->directory().absolutePath();
            proposed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            // Queued, so that it runs after this function has returned and before the zero timer
            // set next.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            // The dialog silently refuses a name longer than the folder takes: then it
            // is cancelled, after its refusal, and the test fails on the name.
            QTimer::singleShot(0, dialog, [dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
        });
        QTest::mouseClick(notes.findChild<QPushButton *>(QStringLiteral("pushButtonSave")), Qt::LeftButton);
        QTRY_VERIFY(!notes.savePath().isEmpty());
        QCOMPARE(folder, QDir(desktop).absolutePath());
        QVERIFY2(proposed.startsWith(nameStart), qPrintable(proposed));
        // The ending is a year of four digits and five groups of two digits, each after an
        // underscore, then the extension.
        QVERIFY2(QRegularExpression(QStringLiteral("_\\d{4}(_\\d\\d){5}\\.txt$")).match(proposed).hasMatch(),
                 qPrintable(proposed));
        // The joining underscore is in both nameStart and the 24 characters of the ending, so one
        // is taken off.
        QCOMPARE(proposed.size(), nameStart.size() - 1 + 24); // the ending: "_", the time, ".txt"
        // The limit counts bytes, not characters: the row of 256 Chinese characters gives a name
        // of 101 characters that takes 231 + 24 = 255 bytes.
        QVERIFY2(proposed.toUtf8().size() <= 255, qPrintable(QString::number(proposed.toUtf8().size())));
        // The desktop folder was removed above, so a file saved in it shows that the folder was
        // made again.
        QCOMPARE(QFileInfo(notes.savePath()).absolutePath(), QDir(desktop).absolutePath());
        QCOMPARE(KyTest::readFile(notes.savePath()), QByteArray("on the desktop"));
        KyUserInfo::instance()->courseInfo.roomName.clear();
    }

    void closingAsksToSave()
    {
        KyNoteWidget notes;
        notes.show();
        auto *edit = notes.findChild<QPlainTextEdit *>(QStringLiteral("textEdit"));
        edit->setPlainText(QStringLiteral("keep me"));
        const QString path = KyTest::tempDir() + QStringLiteral("/close.txt");
        bool asked = false;
        // Two dialogs follow each other here: the question whether to save, then the file dialog.
        // The timer has to be set before closeNote(), which waits for the first.
        QTimer::singleShot(100, [&] {
            auto *box = qobject_cast<PmMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The answer to the file dialog is armed before "Yes" is clicked, because that click
            // is what leads to it.
            answerFileDialog(path, &asked);
            for (QPushButton *b : box->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Yes"))
                    b->click();
        });
        notes.closeNote();
        QTRY_VERIFY(asked);
        QCOMPARE(KyTest::readFile(path), QByteArray("keep me"));
        // The note area is hidden once the text is saved.
        QVERIFY(!notes.findChild<QWidget *>(QStringLiteral("widgetNote"))->isVisible());
    }
};

QTEST_MAIN(TestChatInput)
#include "tst_chatinput.moc"
