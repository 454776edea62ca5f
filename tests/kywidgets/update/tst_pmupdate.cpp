// The self-contained update window: its settings file, the two answer readers, the
// ways out, and that updating only ever opens an http(s) download page.
#include "update/pmupdate.h"
#include "update/pmupdatebottom.h"

#include "kytest.h"
#include "servicedouble.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Takes the place of the desktop's URL opener and records what would have been opened.
// QDesktopServices calls the handler by method name, so open() must remain a slot taking a single
// QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Runs fn on the window once it runs modally, then returns the window's result.
template<typename Fn> int whileShown(PmUpdate &w, int (PmUpdate::*run)(), Fn fn)
{
    // Scheduled before the blocking call below, so it fires inside the window's modal loop. fn
    // must end that loop, by a click or a slot call, or the call never returns.
    QTimer::singleShot(0, &w, [&w, fn] {
        QTRY_VERIFY(w.isVisible());
        fn();
    });
    return (w.*run)();
}

// Skips hidden buttons, so nullptr also means "exists but is not offered", which the forced offer
// relies on.
QPushButton *button(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

// The service double and the URL catcher live for the whole run, while m_config changes with the
// test function. init() puts the shared state back before every test.
class TestPmUpdate : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble m_svc;
    UrlCatcher m_catcher;
    QString m_config;

    // Feeds the window an answer as if a query had returned it. The slot is called by name, so the
    // Q_ARG types must match its parameters exactly. The extra parentheses around the map keep its
    // commas from being read as macro arguments.
    void offer(PmUpdate &w, bool forced, const QString &address)
    {
        QVERIFY(QMetaObject::invokeMethod(&w, "onUpdateInfo", Q_ARG(bool, true), Q_ARG(QString, QString()),
                                          Q_ARG(QVariantMap, (QVariantMap{{"IsNeedUpdate", true}, {"IsForced", forced},
                                                                          {"Version", "3.3.0"}, {"DownUrl", address},
                                                                          {"VersionInfo", "新功能"}}))));
    }

private slots:
    // Runs once. Handlers apply to the whole process; "file" is caught as well, so an attempt to
    // open a local file shows up in the list instead of reaching the desktop.
    void initTestCase()
    {
        QVERIFY(m_svc.start());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
    }

    // Runs before each data row too. Rows of one function share the same folder name, so removing
    // it keeps one row's settings from reaching the next.
    void init()
    {
        m_catcher.opened.clear();
        m_config = KyTest::tempDir() + QStringLiteral("/cfg-") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(m_config).removeRecursively();
    }

    void windowAndTexts()
    {
        PmUpdate w;
        QCOMPARE(w.size(), QSize(628, 498));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w.isModal());
        QCOMPARE(w.windowTitle(), QStringLiteral("升级")); // the dialog's own translation
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("widgetUpdateBg")));
    }

    // Pairs are flattened to key, value, key, value. The map sorts by character code, capitals
    // first, so b, B, a come out as "B=1&a=x y&b=2".
    void getParams_data()
    {
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("sorted, case-sensitive") << QStringList{"b", "2", "B", "1", "a", "x y"} << QByteArray("B=1&a=x y&b=2");
        // Separators inside a value are passed through as they are, so the result cannot always be
        // split back into its pairs.
        QTest::addRow("nothing escaped, UTF-8") << QStringList{"名", "&=%"} << QByteArray("名=&=%");
        QTest::addRow("empty") << QStringList{} << QByteArray();
    }
    void getParams()
    {
        QFETCH(QStringList, pairs);
        QFETCH(QByteArray, expected);
        QMap<QString, QString> params;
        // Stops before a key that has no value.
        for (int i = 0; i + 1 < pairs.size(); i += 2)
            params.insert(pairs.at(i), pairs.at(i + 1));
        QCOMPARE(PmUpdate::getParams(params), expected);
    }

    // A forced offer is written as the number 2 and read back forced: Escape and the
    // window close are ignored, "Update now" opens the page and ends with 2.
    void forcedOfferStaysForced()
    {
        {
            // The inner scope destroys the writer before anything is read, so the offer can reach
            // the second window only through the file.
            PmUpdate writer;
            writer.setConfigDir(m_config);
            QSignalSpy finished(&writer, &PmUpdate::sigCheckUpdateFinished);
            offer(writer, true, QStringLiteral("https://downloads.example.invalid/TekoClient-3.3.0.pkg"));
            QCOMPARE(finished.count(), 1);
        }
        QSettings ini(m_config + QStringLiteral("/config/update.ini"), QSettings::IniFormat);
        // Without a codec Qt 5 reads INI text as Latin-1, which would garble the Chinese version
        // text compared below.
        ini.setIniCodec("UTF-8");
        QCOMPARE(ini.value(QStringLiteral("update/need")).toString(), QStringLiteral("2"));
        QCOMPARE(ini.value(QStringLiteral("update/versionContent")).toString(), QStringLiteral("新功能"));

        PmUpdate w;
        w.setConfigDir(m_config);
        // Loads the stored offer and returns whether there is one; need() then tells its kind: 0
        // none, 1 optional, 2 forced.
        QVERIFY(w.checkLocale());
        QCOMPARE(w.need(), 2);
        bool stayed = false;
        const int result = whileShown(w, &PmUpdate::showUpdate, [&] {
            QTest::keyClick(&w, Qt::Key_Escape);
            w.close();
            // Lets pending events run, so a delayed close would show before visibility is
            // recorded.
            QTest::qWait(50);
            stayed = w.isVisible();
            // A forced offer shows no way to decline.
            QVERIFY(!button(&w, QStringLiteral("暂不升级")));
            button(&w, QStringLiteral("立即升级"))->click();
        });
        QVERIFY(stayed);
        QCOMPARE(result, 2);
        // Compares the whole list, so a second opening or a changed address would fail too.
        QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://downloads.example.invalid/TekoClient-3.3.0.pkg"))});
    }

    // An older file holds "need" as true: an optional offer; "Do not update" ends
    // with -1 and opens nothing.
    void olderFileAndDecline()
    {
        // init() removed the folder, so it has to exist again before the file is written by hand.
        QDir().mkpath(m_config + QStringLiteral("/config"));
        QVERIFY(KyTest::writeFile(m_config + QStringLiteral("/config/update.ini"),
                                  "[update]\nneed=true\nversionName=3.3.0\ndownUrl=https://d.example.invalid/p\n"));
        PmUpdate w;
        w.setConfigDir(m_config);
        QVERIFY(w.checkLocale());
        // The word true reads as 1, optional, whereas the forced offer above was stored as 2.
        QCOMPARE(w.need(), 1);
        const int result = whileShown(w, &PmUpdate::showUpdate,
                                      [&] { button(&w, QStringLiteral("暂不升级"))->click(); });
        QCOMPARE(result, -1);
        QVERIFY(m_catcher.opened.isEmpty());
    }

    // The steps that would have started an installer (a finished download, a finished
    // check of the downloaded package) open the download page instead, an http(s) one
    // only, and end with 2; a failed download asks and ends with -1.
    void finishedStepsNeverStartAnything_data()
    {
        // "opened" is true only for an http(s) address. A file address or a bare file name opens
        // nothing, yet the window still ends with 2; only the failed download gives -1.
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("opened");
        QTest::addRow("downloaded, web page") << false << "https://d.example.invalid/p.pkg" << "" << 2 << true;
        QTest::addRow("downloaded, local file") << false << "file:///tmp/tekoclient3.3.0.exe" << "" << 2 << false;
        QTest::addRow("downloaded, relative") << false << "tekoclient3.3.0.exe" << "" << 2 << false;
        QTest::addRow("download failed") << false << "https://d.example.invalid/p.pkg" << "timed out" << -1 << false;
        QTest::addRow("checked, web page") << true << "https://d.example.invalid/p.pkg" << "" << 2 << true;
        QTest::addRow("checked, local file") << true << "file:///tmp/tekoclient3.3.0.exe" << "" << 2 << false;
    }
    void finishedStepsNeverStartAnything()
    {
        QFETCH(bool, checked);
        QFETCH(QString, address);
        QFETCH(QString, error);
        QFETCH(int, result);
        QFETCH(bool, opened);
        PmUpdate w;
        w.setConfigDir(m_config);
        offer(w, false, address);
        bool asked = false;
        const int got = whileShown(w, &PmUpdate::showUpdate, [&] {
            if (!error.isEmpty()) {
                // The slot called below shows a modal question and returns only once it is
                // answered. The timer is therefore set first and presses the button from within
                // the question's own loop.
                QTimer::singleShot(100, [&] {
                    QWidget *box = QApplication::activeModalWidget();
                    // The update window is modal as well, so it must not be mistaken for the
                    // question.
                    if (box && box != &w) {
                        asked = box->findChildren<QLabel *>().size() > 0;
                        if (QPushButton *ok = button(box, QStringLiteral("确定")))
                            ok->click();
                    }
                });
            }
            // Chooses which finished step is played: the check of the package or the download
            // itself. Both are called by name, with no real transfer.
            if (checked)
                QVERIFY(QMetaObject::invokeMethod(&w, "onCheckedFinished", Q_ARG(bool, true)));
            else
                QVERIFY(QMetaObject::invokeMethod(&w, "onDownFinished", Q_ARG(QByteArray, QByteArray()),
                                                  Q_ARG(QString, error)));
        });
        QCOMPARE(got, result);
        QCOMPARE(m_catcher.opened.size(), opened ? 1 : 0);
        QCOMPARE(asked, !error.isEmpty());
        // A second window on the same folder shows that a completed download also cleared the
        // stored offer. The failed and the checked rows make no such claim.
        if (error.isEmpty() && !checked) {
            PmUpdate again;
            again.setConfigDir(m_config);
            QVERIFY(!again.checkLocale()); // installed: no offer any more
            QCOMPARE(again.need(), 0);
        }
    }

    // The version query's answer, read from a real reply: need by the version codes.
    void versionQuery_data()
    {
        // The scripted answer has minimum code 6 and product code 9. So 5 is below the minimum and
        // forced (2), 8 lies between them and is optional (1), and 9 needs nothing (0). The -1 is
        // this table's mark for "nothing stored".
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("need");
        QTest::addRow("below the minimum") << 5 << "1" << 2;
        QTest::addRow("below the product") << 8 << "1" << 1;
        QTest::addRow("up to date") << 9 << "1" << 0;
        QTest::addRow("code 0 is no answer") << 5 << "0" << -1;
    }
    void versionQuery()
    {
        QFETCH(int, current);
        QFETCH(QString, code);
        QFETCH(int, need);
        PmUpdate w;
        w.setConfigDir(m_config);
        // Gives the window the current version code, which the answer is later measured against.
        w.checkUpdate(QString(), current, true, QString());
        // Has to be in place before the request goes out. The answer's code is a string here,
        // while the version codes are numbers.
        m_svc.script("GET /version", QJsonObject{{"json", QJsonObject{
            {"code", code}, {"message", ""},
            {"data", QJsonObject{{"product_version_name", "3.3.0"}, {"product_version_min_code", 6},
                                 {"product_version_code", 9}, {"product_version_download_url", "https://d.example.invalid/p"},
                                 {"product_version_title", "t"}, {"product_version_content", "c"}}}}}});
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(m_svc.httpUrl() + QStringLiteral("/version"))));
        // Tied to a real reply by name, since the slot takes no arguments. A missing slot makes
        // connect() fail, which is checked at once.
        QVERIFY(connect(reply, SIGNAL(finished()), &w, SLOT(onGetUpdate())));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        // Delivers whatever the slot may have posted before the results are read.
        QCoreApplication::processEvents();
        if (need < 0) {
            // A refused answer must not even create the settings file, and the checks below would
            // have nothing to read.
            QVERIFY(!QFileInfo::exists(w.settingsFile()));
            return;
        }
        QCOMPARE(w.need(), need);
        QSettings ini(w.settingsFile(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("update/need")).toInt(), need);
        QCOMPARE(ini.value(QStringLiteral("update/downUrl")).toString(), QStringLiteral("https://d.example.invalid/p"));
    }

    // No answer arrives here, so the window has to give up by itself: it still emits its finished
    // signal, within 15 seconds, and only then reports failure.
    void answerTimeOut()
    {
        PmUpdate w;
        QSignalSpy finished(&w, &PmUpdate::sigCheckUpdateFinished);
        w.checkUpdate(QString(), 1, true, QString());
        QVERIFY(!w.getIsFailed());
        QVERIFY(finished.wait(15000));
        QVERIFY(w.getIsFailed());
    }
};

// Provides the QApplication that the windows and their modal loops need, then runs initTestCase()
// first and init() before each test.
QTEST_MAIN(TestPmUpdate)
#include "tst_pmupdate.moc"
