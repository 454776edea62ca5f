// A web engine whose page processes cannot start (here: every renderer is started
// through /bin/false, set for the whole test program in its environment): the view
// says so once in a box and the log, instead of reloading for ever.
#include <QSignalSpy>
#include <QtTest>

#include "boxanswerer.h"
#include "kytest.h"
#include "webview/kywebview.h"

namespace {

QStringList g_log;
void keepLog(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtCriticalMsg)
        g_log << text;
}

} // namespace

class TestWebEngineFailure : public QObject
{
    Q_OBJECT

private slots:
    void pageProcessThatCannotStartIsReported()
    {
        QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--renderer-cmd-prefix=/bin/false"));
        qInstallMessageHandler(keepLog);
        BoxAnswerer boxes;

        KyWebView view;
        view.resize(400, 300);
        view.show();
        QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
        view.setHtml(QStringLiteral("<p>page</p>"));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 30000);
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("The embedded browser cannot start its pages")),
                 qPrintable(boxes.texts.first()));
        QVERIFY(ended.size() >= 2); // it was tried once more before the box
        QVERIFY(!g_log.filter(QStringLiteral("web engine cannot start its page process")).isEmpty());

        // A second view of the same program says nothing more.
        KyWebView second;
        second.show();
        QSignalSpy secondEnded(second.page(), &QWebEnginePage::renderProcessTerminated);
        second.setHtml(QStringLiteral("<p>second</p>"));
        QTRY_VERIFY_WITH_TIMEOUT(secondEnded.size() >= 2, 30000);
        QCOMPARE(boxes.texts.size(), 1);
        qInstallMessageHandler(nullptr);
    }
};

QTEST_MAIN(TestWebEngineFailure)
#include "tst_webenginefailure.moc"
