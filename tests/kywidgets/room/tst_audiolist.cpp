// The accompaniment list: per-room storage in the settings file, adding through the
// file dialog with the duplicate warning, deleting, picking, and files that vanished.
#include "room/kyaudioitemwidget.h"
#include "room/kyaudiomanagewidget.h"
#include "uicommon/elidedlabel.h"
#include "uicommon/pmmessagebox.h"

#include <kyoption.h>
#include <kyuserinfo.h>

#include "grabcheck.h"
#include "kytest.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

// Tests the dialog that manages a room's audio files. The room id in the shared KyUserInfo object
// selects the stored list, and the tests use different ids, so they need no clean-up between them.
class TestAudioList : public QObject
{
    Q_OBJECT
private:
    // Set once in initTestCase(); file() depends on it.
    QString m_dir;

    // Returns the path and creates a tiny file there if none exists. The content is not real
    // audio, which is enough because the list depends on the file being present and not on its
    // sound.
    QString file(const QString &name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path))
            KyTest::writeFile(path, "RIFF");
        return path;
    }
    // Must be called before a dialog is created, since the dialog loads the list of the current
    // room in its constructor.
    static void setRoom(int roomId) { KyUserInfo::instance()->courseInfo.roomId = roomId; }
    static QStringList stored(int roomId)
    {
        // Read from disk, as the next run would.
        QSettings ini(KyOption::getSettingFile(), QSettings::IniFormat);
        // Room 1234, for example, reads "FileList1234/AudioFileList". A room without an entry
        // gives an empty list.
        return ini.value(QStringLiteral("FileList%1/AudioFileList").arg(roomId)).toStringList();
    }
    // Writes through the program's own settings object, so a dialog created afterwards finds the
    // list as if an earlier dialog had saved it.
    static void store(int roomId, const QStringList &paths)
    {
        KyOption::settings()->setOption(QStringLiteral("FileList%1").arg(roomId), QStringLiteral("AudioFileList"),
                                        paths);
    }
    // Returns the names in display order, read from the row widgets because the list items
    // themselves are only their holders.
    static QStringList shownNames(KyAudioManageWidget *dialog)
    {
        QStringList names;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listWidget"));
        for (int i = 0; i < list->count(); ++i) {
            auto *row = qobject_cast<KyAudioItemWidget *>(list->itemWidget(list->item(i)));
            names << row->findChild<ElidedLabel *>(QStringLiteral("labelFileName"))->text();
        }
        return names;
    }
    static KyAudioItemWidget *row(KyAudioManageWidget *dialog, int index)
    {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listWidget"));
        return qobject_cast<KyAudioItemWidget *>(list->itemWidget(list->item(index)));
    }

    // Answers the file dialog with the given files; closes and counts warning boxes.
    struct Chooser
    {
        // The input: the paths to select. The fields below are filled in while the dialogs are
        // open, with one entry in warnings for each message box.
        QStringList files;
        QStringList filters;
        QString directory;
        QStringList warnings;
    };
    // The click on the add button returns only after the file dialog and any warning box have
    // closed. The timer therefore has to be started before it; it fires inside the event loop of
    // the modal dialog and answers from there.
    void addThroughDialog(KyAudioManageWidget *dialog, Chooser *chooser)
    {
        QTimer boxes;
        connect(&boxes, &QTimer::timeout, this, [chooser] {
            // May be null or some other window between two dialogs. Neither cast matches then, and
            // the next tick tries again.
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                chooser->filters = files->nameFilters();
                chooser->directory = files->directory().absolutePath();
                QStringList quoted;
                // Qt's file dialog takes several names in one field when each is in quotes and
                // they are separated by spaces.
                for (const QString &f : chooser->files)
                    quoted << QLatin1Char('"') + f + QLatin1Char('"');
                files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object system.
                QMetaObject::invokeMethod(files, "accept");
            } else if (auto *box = qobject_cast<PmMessageBox *>(modal)) {
                QStringList texts;
                for (QLabel *label : box->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        texts << label->text();
                chooser->warnings << texts.join(QLatin1Char('|'));
                // Closes the warning; while it stays open, the click that started all this cannot
                // return.
                box->reject();
            }
        });
        boxes.start(20);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonAdd"))->click();
    }

private slots:
    void initTestCase()
    {
        m_dir = KyTest::tempDir() + QStringLiteral("/music");
        QVERIFY(QDir().mkpath(m_dir));
        // The file dialog starts in the desktop folder, which may not exist for a test user, and
        // one test compares that directory.
        QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
        // addThroughDialog() types into the fileNameEdit child of Qt's own dialog, which a native
        // dialog would not have. It is set before the first dialog opens.
        qputenv("QT_FILE_DIALOG_NO_NATIVE", "1");
    }
    void addKeepsPerRoomList();
    void duplicatesWarnOthersAdded();
    void deleteAndPick();
    void vanishedFilesDropped();
    void chineseFilterNamesTheFiles();  // last: leaves the translation installed
};

void TestAudioList::addKeepsPerRoomList()
{
    setRoom(1234);
    KyAudioManageWidget dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("添加伴音"));
    QCOMPARE(dialog.size(), QSize(600, 590));
    dialog.show();
    Chooser chooser;
    chooser.files = QStringList{ file(QStringLiteral("a.b.mp3")), file(QStringLiteral("song.wav")) };
    addThroughDialog(&dialog, &chooser);
    QCOMPARE(chooser.filters, QStringList{ QStringLiteral("Files (*.mp3 *.aac *.ogg *.wav )") });
    QCOMPARE(chooser.directory,
             QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absolutePath());
    QCOMPARE(chooser.warnings, QStringList());
    // The shown name ends at the first dot, so "a.b.mp3" appears as "a" and not as "a.b".
    QCOMPARE(shownNames(&dialog), (QStringList{ "a", "song" }));
    // The settings keep full paths in the order of selection, while the rows show only the short
    // names.
    QCOMPARE(stored(1234), chooser.files);

    // The first dialog is still open here. A new one for room 99 must start empty and must not
    // store anything for that room.
    setRoom(99);
    KyAudioManageWidget other;
    QCOMPARE(shownNames(&other), QStringList());
    QCOMPARE(stored(99), QStringList());

    setRoom(1234);
    // A third dialog has nothing in memory to rely on, so its rows come from the list stored for
    // room 1234.
    KyAudioManageWidget again;
    QCOMPARE(shownNames(&again), (QStringList{ "a", "song" }));
}

void TestAudioList::duplicatesWarnOthersAdded()
{
    setRoom(555);
    const QString listed = file(QStringLiteral("listed.mp3"));
    store(555, { listed });
    KyAudioManageWidget dialog;
    dialog.show();
    Chooser chooser;
    // The duplicate is in the middle, so the test also shows that the file after it is still
    // added.
    chooser.files = QStringList{ file(QStringLiteral("one.ogg")), listed, file(QStringLiteral("two.aac")) };
    addThroughDialog(&dialog, &chooser);
    QCOMPARE(chooser.warnings.size(), 1);
    QVERIFY2(chooser.warnings.first().contains(QStringLiteral("Selected files have been addedlisted")),
             qPrintable(chooser.warnings.first()));
    QCOMPARE(shownNames(&dialog), (QStringList{ "listed", "one", "two" }));
    // The old entry stays first and the new files follow in the order of selection; index 1 is the
    // duplicate and is not stored again.
    QCOMPARE(stored(555), (QStringList{ listed, chooser.files.at(0), chooser.files.at(2) }));
}

void TestAudioList::deleteAndPick()
{
    setRoom(777);
    const QStringList paths{ file(QStringLiteral("first.mp3")), file(QStringLiteral("second.mp3")),
                             file(QStringLiteral("third.mp3")) };
    store(777, paths);
    KyAudioManageWidget dialog;
    dialog.show();
    // The dialog must really be on screen, or the later check that it is no longer visible would
    // prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Rows count from 0, so this deletes "second". The stored list changes at once, not only when
    // the dialog closes.
    row(&dialog, 1)->findChild<QPushButton *>(QStringLiteral("pushButtonDelete"))->click();
    QCOMPARE(shownNames(&dialog), (QStringList{ "first", "third" }));
    QCOMPARE(stored(777), (QStringList{ paths.at(0), paths.at(2) }));

    QSignalSpy plays(&dialog, &KyAudioManageWidget::playAudio);
    // After the deletion row 1 is "third", so the signal must carry paths.at(2). A row that kept
    // its old index would send the wrong file.
    row(&dialog, 1)->findChild<QPushButton *>(QStringLiteral("pushButtonOpen"))->click();
    QCOMPARE(plays.count(), 1);
    QCOMPARE(plays.first().at(0).toString(), paths.at(2));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stored(777), (QStringList{ paths.at(0), paths.at(2) }));  // closing keeps the list
}

void TestAudioList::vanishedFilesDropped()
{
    setRoom(888);
    const QString kept = file(QStringLiteral("kept.mp3"));
    const QString gone = m_dir + QStringLiteral("/gone.mp3");
    // The first path was never created. Loading the list drops it from the rows and also writes
    // the shortened list back to the settings.
    store(888, { gone, kept });
    KyAudioManageWidget dialog;
    QCOMPARE(shownNames(&dialog), QStringList{ "kept" });
    QCOMPARE(stored(888), QStringList{ kept });

    // A file that vanishes while the dialog is open stays and may still be picked.
    QVERIFY(QFile::remove(kept));
    QSignalSpy plays(&dialog, &KyAudioManageWidget::playAudio);
    row(&dialog, 0)->findChild<QPushButton *>(QStringLiteral("pushButtonOpen"))->click();
    // Picking sends the path as it was loaded; whether the file exists is checked when the list is
    // read, not here.
    QCOMPARE(plays.first().at(0).toString(), kept);
}

// Under the program's translation the file dialog names what it offers in Chinese and
// still offers only the four kinds of audio file.
void TestAudioList::chineseFilterNamesTheFiles()
{
    QVERIFY(KyGrab::loadChinese(KyTest::buildBundleDir() + QStringLiteral("/Resources")));
    setRoom(4321);
    KyAudioManageWidget dialog;
    dialog.show();
    Chooser chooser;
    chooser.files = QStringList{ file(QStringLiteral("tune.ogg")) };
    addThroughDialog(&dialog, &chooser);
    // Only the words in front are translated. The patterns in brackets do the filtering and must
    // stay the same as in the English text.
    QCOMPARE(chooser.filters, QStringList{ QStringLiteral("音频文件 (*.mp3 *.aac *.ogg *.wav )") });
    QCOMPARE(shownNames(&dialog), QStringList{ "tune" });
}

QTEST_MAIN(TestAudioList)
#include "tst_audiolist.moc"
