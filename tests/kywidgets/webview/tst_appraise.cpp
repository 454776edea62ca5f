// The evaluation mask with a real page in the web engine: the due rule by the server
// clock, the place of the form on the screen, closing from the page only, a load
// without an answer started once more, and the box that offers Reload or Skip when the
// page does not load.
#include "kyservertime.h"
#include "room/appraise/kyappraiseview.h"
#include "room/appraise/kyappraisewithmask.h"
#include "uicommon/pmmessagebox.h"
#include "kytest.h"
#include "servicedouble.h"
#include "webtest.h"
#include "webview/kywebview.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMutex>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

QStringList g_messages;
QMutex g_messagesLock;
QtMessageHandler g_previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_messagesLock);
        g_messages << text;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

QStringList messagesWith(const QString &needle)
{
    QMutexLocker lock(&g_messagesLock);
    return g_messages.filter(needle);
}

// The form is served by the service double, as the service serves its pages.
QString g_base;
QString formAddress(const QString &query)
{
    return g_base + QStringLiteral("/appraise.html?") + query;
}

// Clicks the button with the given text on the next error box; counts the boxes.
void answerBox(const QString &button, int *boxes)
{
    QTimer::singleShot(50, [button, boxes] {
        auto *box = qobject_cast<PmMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            answerBox(button, boxes);
            return;
        }
        ++*boxes;
        for (QPushButton *b : box->findChildren<QPushButton *>()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
    });
}

} // namespace

class TestAppraise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        g_previousHandler = qInstallMessageHandler(keepMessage);
        QVERIFY(m_svc.start());
        g_base = m_svc.httpUrl();
        QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QVERIFY(channel.open(QIODevice::ReadOnly));
        QByteArray page = KyTest::readFile(QStringLiteral(SRCDIR "/data/appraise.html"));
        page.replace("qrc:///qtwebchannel/qwebchannel.js", "/qwebchannel.js");
        QVERIFY(m_svc.script("GET /appraise.html",
                             QJsonObject{{"body", QString::fromUtf8(page)}, {"sticky", true},
                                         {"headers", QJsonObject{{"Content-Type", "text/html; charset=utf-8"}}}}));
        QVERIFY(m_svc.script("GET /qwebchannel.js",
                             QJsonObject{{"body", QString::fromUtf8(channel.readAll())}, {"sticky", true},
                                         {"headers", QJsonObject{{"Content-Type", "application/javascript"}}}}));
    }

private:
    KyTest::ServiceDouble m_svc;

private slots:

    void dueRule_data()
    {
        QTest::addColumn<QDateTime>("server");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("due");
        const QDateTime end(QDate(2026, 3, 10), QTime(10, 0));
        QTest::addRow("899 s before the end") << end.addSecs(-899) << end << true;
        QTest::addRow("900 s before the end") << end.addSecs(-900) << end << false;
        QTest::addRow("after the end, same day") << QDateTime(end.date(), QTime(23, 59, 59)) << end << true;
        QTest::addRow("end yesterday") << QDateTime(end.date(), QTime(9, 59)) << end.addDays(-1) << false;
        QTest::addRow("server a day after the end") << end.addDays(1).addSecs(-60) << end << false;
    }
    void dueRule()
    {
        QFETCH(QDateTime, server);
        QFETCH(QDateTime, end);
        QFETCH(bool, due);
        KyServerTime::instance()->setServerTime(uint(server.toSecsSinceEpoch()));
        QCOMPARE(KYAppraiseView::canShow(end), due);
        KYAppraiseWithMask mask;
        QCOMPARE(mask.canShow(end), due);
    }

    void formIsCentredAndClosesOnlyFromThePage()
    {
        KYAppraiseWithMask mask;
        QSignalSpy closes(&mask, &KYAppraiseWithMask::closeAppraise);
        mask.addAppraiseView(true, formAddress(QStringLiteral("token=SECRET-77&lesson=7")));
        auto *view = mask.findChild<KYAppraiseView *>();
        QVERIFY(view);
        KyWebView *web = view->webView();
        mask.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mask));

        const QRect available = mask.screen()->availableGeometry();
        QCOMPARE(mask.geometry(), available);
        const QPoint expected(int(available.width() / 2 - 533 * 0.5), int(available.height() / 2 - 491 * 0.5));
        QCOMPARE(view->pos(), expected);
        QCOMPARE(view->size(), QSize(533, 491));
        QVERIFY(view->isVisible());

        QVERIFY(WebTest::waitFor(web, QStringLiteral("window.bridgeReady")));
        QCOMPARE(WebTest::eval(web, QStringLiteral("location.search")).toString(),
                 QStringLiteral("?token=SECRET-77&lesson=7&ActiveWritten=true"));
        // The address and the page's console reach the log without the query.
        QTRY_VERIFY(!messagesWith(QStringLiteral("evaluation page ready")).isEmpty());
        QVERIFY(!messagesWith(QStringLiteral("About to show appraise via url")).isEmpty());
        QCOMPARE(messagesWith(QStringLiteral("SECRET-77")), QStringList{});
        QTest::qWait(200);
        const QString dir = QStringLiteral(KY_BUILD_DIR "/grabs/appraise");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(mask.grab().save(dir + QStringLiteral("/mask.png")));

        // The window system cannot close it.
        mask.close();
        QTest::qWait(100);
        QVERIFY(mask.isVisible());
        QCOMPARE(closes.count(), 0);

        WebTest::eval(web, QStringLiteral("submitAndClose()"));
        QTRY_COMPARE(closes.count(), 1);
        QVERIFY(!mask.isVisible());

        // The same mask and view serve the next evaluation.
        mask.addAppraiseView(false, formAddress(QStringLiteral("lesson=8")));
        QCOMPARE(mask.findChildren<KYAppraiseView *>().size(), 1);
        QTRY_COMPARE(WebTest::eval(web, QStringLiteral("location.search")).toString(),
                     QStringLiteral("?lesson=8&ActiveWritten=false"));
    }

    // Escape ends the evaluation like the page's close; an address that is no web page
    // is never loaded and the evaluation is skipped.
    void escapeAndForeignAddressesEndTheEvaluation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loaded");
        QTest::addRow("escape") << QString() << true;
        QTest::addRow("file address") << QStringLiteral("file:///etc/passwd?x=1") << false;
        QTest::addRow("javascript") << QStringLiteral("javascript:alert(1)//?x=1") << false;
    }
    void escapeAndForeignAddressesEndTheEvaluation()
    {
        QFETCH(QString, address);
        QFETCH(bool, loaded);
        KYAppraiseWithMask mask;
        QSignalSpy closes(&mask, &KYAppraiseWithMask::closeAppraise);
        mask.addAppraiseView(true, address.isEmpty() ? formAddress(QStringLiteral("lesson=5")) : address);
        QCOMPARE(mask.findChild<KYAppraiseView *>() != nullptr, loaded);
        mask.show();
        if (loaded) {
            QVERIFY(QTest::qWaitForWindowExposed(&mask));
            QTest::keyClick(&mask, Qt::Key_Escape);
        }
        QTRY_COMPARE(closes.count(), 1);
        QTRY_VERIFY(!mask.isVisible());
        QTest::qWait(100);
        QCOMPARE(closes.count(), 1);
    }

    // The engine can lose the form's navigation for good (no request ever sent, the page
    // on its way forever): a load that gets no answer in its time is started once more.
    // Here the double keeps the first request unanswered, as if lost, and answers the next.
    void unansweredLoadIsStartedOnceMore()
    {
        QByteArray page = KyTest::readFile(QStringLiteral(SRCDIR "/data/appraise.html"));
        page.replace("qrc:///qtwebchannel/qwebchannel.js", "/qwebchannel.js");
        QVERIFY(m_svc.script("GET /silent.html", QJsonObject{{"noAnswer", true}}));
        QVERIFY(m_svc.script("GET /silent.html",
                             QJsonObject{{"body", QString::fromUtf8(page)}, {"sticky", true},
                                         {"headers", QJsonObject{{"Content-Type", "text/html; charset=utf-8"}}}}));
        KYAppraiseWithMask mask;
        mask.addAppraiseView(true, g_base + QStringLiteral("/silent.html?lesson=3"));
        auto *view = mask.findChild<KYAppraiseView *>();
        QVERIFY(view);
        QSignalSpy errors(view->webView(), &KyWebView::loadError);
        mask.show();
        QVERIFY(WebTest::waitFor(view->webView(), QStringLiteral("window.bridgeReady"), 60000));
        QCOMPARE(m_svc.requests(QStringLiteral("/silent.html")).size(), 2);
        QCOMPARE(errors.count(), 0);
        QVERIFY(mask.isVisible());
    }

    void failedLoadOffersReloadAndSkip()
    {
        KYAppraiseWithMask mask;
        QSignalSpy closes(&mask, &KYAppraiseWithMask::closeAppraise);
        int boxes = 0;
        answerBox(QStringLiteral("Reload"), &boxes);
        // Nothing listens on port 1 of this machine.
        mask.addAppraiseView(true, QStringLiteral("http://127.0.0.1:1/appraise?lesson=9"));
        mask.show();
        QTRY_COMPARE_WITH_TIMEOUT(boxes, 1, 20000);
        QVERIFY(mask.isVisible());
        QCOMPARE(closes.count(), 0);
        // The reload fails again and asks again; this time the user skips.
        answerBox(QStringLiteral("Skip evaluation"), &boxes);
        QTRY_COMPARE_WITH_TIMEOUT(boxes, 2, 20000);
        QTRY_COMPARE(closes.count(), 1);
        QTRY_VERIFY(!mask.isVisible());
    }
};

KY_WEBTEST_MAIN(TestAppraise)
#include "tst_appraise.moc"
