// A web engine whose page processes cannot start (here: every renderer is started
// through /bin/false, set for the whole test program in its environment): the view
// says so once in a box and the log, instead of reloading for ever.
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "kytest.h"
#include "uicommon/pmmessagebox.h"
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
        QStringList boxTexts;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&boxTexts] {
            auto *box = qobject_cast<PmMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QStringList labels;
            for (QLabel *l : box->findChildren<QLabel *>())
                labels << l->text();
            boxTexts << labels.join(QLatin1Char('|'));
            box->reject();
        });
        answer.start(30);

        KyWebView view;
        view.resize(400, 300);
        view.show();
        QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
        view.setHtml(QStringLiteral("<p>page</p>"));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts.size(), 1, 30000);
        QVERIFY2(boxTexts.first().contains(QStringLiteral("The embedded browser cannot start its pages")),
                 qPrintable(boxTexts.first()));
        QCOMPARE(ended.size(), 2); // tried once more, then no more reloads
        QVERIFY(!g_log.filter(QStringLiteral("web engine cannot start its page process")).isEmpty());

        // A second view of the same program says nothing more.
        KyWebView second;
        second.show();
        QSignalSpy secondEnded(second.page(), &QWebEnginePage::renderProcessTerminated);
        second.setHtml(QStringLiteral("<p>second</p>"));
        QTRY_COMPARE_WITH_TIMEOUT(secondEnded.size(), 2, 30000);
        QCOMPARE(boxTexts.size(), 1);
        qInstallMessageHandler(nullptr);
    }
};

QTEST_MAIN(TestWebEngineFailure)
#include "tst_webenginefailure.moc"
