// Every text of the interface has its Chinese text: the messages lupdate finds in the
// sources of the windows and panels, against the program's translation and the update
// dialog's own one. Texts that are already Chinese, that hold no words, or that are
// the design-time titles the windows replace at construction need none. What Qt
// shows by itself (its file dialog) speaks the client's language too, whatever the
// system's own one (the tests run with LANG=C.UTF-8).
#include "kyclientlanguage.h"
#include "kytest.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTreeView>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// context + '\n' + source -> translation
QHash<QString, QString> readTs(const QString &path)
{
    // A file that cannot be opened gives an empty hash, not an error. The caller notices by the
    // count for the scanned file, and by missing texts for the translations.
    QHash<QString, QString> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString context, source, translation;
    // The elements come in document order: a context's name first, then source and translation for
    // each message. The name is therefore kept over all messages of its context, and a pair is
    // stored when its translation is read. Messages with the same context and source share one
    // key, and the last one read wins.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // Plural messages hold their forms in child elements. Without this option the reader
            // would raise an error on the first child and the loop would end early; with it the
            // forms' texts are joined.
            translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            out.insert(context + QLatin1Char('\n') + source, translation);
        }
    }
    return out;
}

// The tests run from the exception to the rule: "Form" is dropped as a design title, a text with a
// single Chinese character counts as Chinese already, and of the rest only those with a Latin
// letter remain. So "OK" needs a translation, "12:30" does not.
bool needsTranslation(const QString &source)
{
    static const QSet<QString> designTitles{QStringLiteral("Form"), QStringLiteral("Dialog"),
                                            QStringLiteral("Elided Label"), QStringLiteral("name")};
    if (designTitles.contains(source))
        return false;
    if (source.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
        return false;
    return source.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void everyTextHasItsChineseText()
    {
        const QString root = QStringLiteral(KY_SOURCE_DIR);
        const QString scanned = KyTest::tempDir() + QStringLiteral("/scanned.ts");
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        // lupdate scans the source folders into a fresh file in the temporary folder, so the
        // translations kept in the source tree are only read, never rewritten.
        lupdate.start(QStringLiteral(KY_LUPDATE), {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"),
                                                   root + QStringLiteral("/src/kywidgets"),
                                                   root + QStringLiteral("/src/common"),
                                                   root + QStringLiteral("/examples/tekoclient"),
                                                   root + QStringLiteral("/src/core"),
                                                   root + QStringLiteral("/src/kysignal"),
                                                   root + QStringLiteral("/src/pomi"),
                                                   QStringLiteral("-ts"), scanned});
        // False also when lupdate could not be started, so the exit code below belongs to a run
        // that really ended.
        QVERIFY(lupdate.waitForFinished(120000));
        QCOMPARE(lupdate.exitCode(), 0);

        const QHash<QString, QString> found = readTs(scanned);
        // An empty or nearly empty scan would leave nothing to miss, and the test would pass
        // without having compared anything.
        QVERIFY(found.size() > 100);
        QHash<QString, QString> translated = readTs(root + QStringLiteral("/examples/tekoclient/translations/teko_zh_CN.ts"));
        const QHash<QString, QString> update = readTs(root + QStringLiteral("/src/kywidgets/update/resources/update.ts"));
        // The update dialog's catalogue is laid over the program's: on an equal key its text
        // replaces the other.
        for (auto it = update.cbegin(); it != update.cend(); ++it)
            translated.insert(it.key(), it.value());

        QStringList missing;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            // Takes everything after the first line break, so a source of several lines stays
            // whole: "Ctx\nOne\nTwo" gives "One\nTwo".
            const QString source = it.key().section(QLatin1Char('\n'), 1);
            // A key that is not there yields an empty string, so an absent message and one with an
            // empty translation are reported alike.
            if (needsTranslation(source) && translated.value(it.key()).isEmpty())
                missing << it.key().section(QLatin1Char('\n'), 0, 0) + QStringLiteral(": ") + source;
        }
        // A hash has no fixed order; sorting keeps the failure message the same from run to run.
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    // Qt's own texts (the file dialogs, the standard buttons) come from Qt's Chinese
    // catalogues, which the bundle carries beside ours.
    void qtTextsFromQtsCatalogue_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        // The ampersand marking the shortcut key belongs to the source text; without it the lookup
        // would find nothing.
        QTest::addRow("file dialog, open") << "QFileDialog" << "&Open";
        QTest::addRow("file dialog, file name") << "QFileDialog" << "File &name:";
        QTest::addRow("standard button") << "QPlatformTheme" << "Cancel";
    }
    void qtTextsFromQtsCatalogue()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        const QString folder = QStringLiteral(KY_BUILD_DIR) + QStringLiteral("/TekoClient.app/Contents/Resources/translations");
        // The catalogue is asked directly and never installed, so this test leaves the
        // application's language alone for the next one.
        QTranslator qt;
        QVERIFY2(qt.load(folder + QStringLiteral("/qtbase_zh_CN.qm")), qPrintable(folder));
        const QString text = qt.translate(context.toLatin1().constData(), source.toLatin1().constData());
        // An unknown text comes back as a null string, which holds no Chinese character and fails
        // here.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), qPrintable(text));
    }

    // The client's language as its start-up installs it: Qt's file dialog then lists
    // sizes and dates the Chinese way, though the system's locale is not Chinese.
    void fileDialogInTheClientsLanguage()
    {
        // On a Chinese system the checks below would hold without the client doing anything.
        // Nothing undoes the installation either, so a second run in the same process would stop
        // here.
        QVERIFY2(QLocale::system().language() != QLocale::Chinese, qPrintable(QLocale::system().name()));
        const QString folder = QStringLiteral(KY_BUILD_DIR) + QStringLiteral("/TekoClient.app/Contents/Resources/translations");
        QVERIFY(kyInstallClientLanguage(qApp, folder));
        // Qt keeps the system locale and the default locale apart; the installation has to change
        // both.
        QCOMPARE(QLocale::system().name(), QStringLiteral("zh_CN"));
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));

        const QString files = KyTest::tempDir() + QStringLiteral("/dialog");
        QVERIFY(QDir().mkpath(files));
        const QString path = files + QStringLiteral("/lesson.txt");
        // 1536 bytes are 1.5 times 1024, which the dialog has to show as "1.50 KiB".
        QVERIFY(KyTest::writeFile(path, QByteArray(1536, 'x')));
        QFile file(path);
        // Qt sets a file's time only through an open file.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // An afternoon hour tells the 12-hour Chinese form from a 24-hour one, and the one-digit
        // month and day show that no zeros are put in front.
        const QDateTime afternoon(QDate(2024, 6, 1), QTime(14, 5));
        QVERIFY(file.setFileTime(afternoon, QFileDevice::FileModificationTime));
        file.close();

        QFileDialog dialog(nullptr, QStringLiteral("Open"), files);
        // Only Qt's own dialog has the QFileSystemModel looked up below; a native one would have
        // none to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.resize(900, 430);
        dialog.show();
        auto *model = dialog.findChild<QFileSystemModel *>();
        QVERIFY(model);
        const QModelIndex name = model->index(path);
        // The model reads the folder in the background, so name and date are waited for. Column 1
        // is the size, column 3 the modification date.
        QTRY_COMPARE(model->data(name).toString(), QStringLiteral("lesson.txt"));
        QTRY_VERIFY(!model->data(name.siblingAtColumn(3)).toString().isEmpty());
        QCOMPARE(model->data(name.siblingAtColumn(1)).toString(), QStringLiteral("1.50 KiB"));
        // 2024/6/1 下午2:05
        QCOMPARE(model->data(name.siblingAtColumn(3)).toString(),
                 QString::fromUtf8("2024/6/1 \xe4\xb8\x8b\xe5\x8d\x88" "2:05"));
        const QString shot = QStringLiteral(KY_BUILD_DIR) + QStringLiteral("/grabs/file-dialog-zh.png");
        // Saving a picture does not create its folder.
        QVERIFY(QDir().mkpath(QFileInfo(shot).absolutePath()));
        QVERIFY(dialog.grab().save(shot));
        qInfo() << "file dialog:" << shot;
    }
};

// Gives the tests a QApplication, which both the file dialog and the language installation need.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
