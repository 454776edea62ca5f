// A flood of shared documents against real pages of the service double: the area
// keeps a bounded number of pages loaded (their renderer processes counted), the
// least recently shown beyond it is unloaded and loads again, at its page, when it is
// shown; a share of a document already open opens nothing new.
#include "../webview/webtest.h"
#include "kyserveraddress.h"
#include "room/document/kydocumentadaptwidget.h"
#include "room/document/kydocumentwidget.h"
#include "servicedouble.h"
#include "webview/kywebview.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QtTest>

namespace {

QString parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = stat.readAll();
    // pid (name) state ppid ...: the name may hold blanks, so read after its ")".
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ').value(1));
}

// The web engine's renderer processes: the children of its zygote, a child of ours.
int renderers()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList children;
    for (const QString &pid : all) {
        if (parentOf(pid) == self)
            children << pid;
    }
    int count = 0;
    for (const QString &pid : all) {
        if (children.contains(parentOf(pid)))
            ++count;
    }
    return count;
}

KyWebView *viewOf(QWidget *host)
{
    auto *adapt = qobject_cast<KyDocumentAdaptWidget *>(host);
    return adapt ? qobject_cast<KyWebView *>(adapt->getWidget()) : nullptr;
}

} // namespace

class TestDocumentBound : public QObject
{
    Q_OBJECT
private:
    KyTest::ServiceDouble svc;
    QString docUrl(int n) const { return svc.httpUrl() + QStringLiteral("/docs/d%1/index.html").arg(n); }
    static bool ready(KyWebView *view) { return WebTest::waitFor(view, QStringLiteral("window.pomi"), 20000); }

private slots:
    void initTestCase()
    {
        QVERIFY(svc.start());
        KyServerAddress::instance()->TransferUrl = svc.httpUrl() + QStringLiteral("/convert");
    }

    void loadedPagesAreBounded()
    {
        const int limit = KyDocumentWidget::loadedPagesLimit;
        const int before = renderers();
        KyDocumentWidget area;
        area.setUserId(QStringLiteral("s-1"));
        area.resize(800, 600);
        area.show();
        QStackedWidget *stack = area.getStackedWidget();
        const int total = limit + 3;
        for (int n = 1; n <= total; ++n) {
            area.onStudentOpenDoc(QStringLiteral("d%1").arg(n), QString(), QString(), docUrl(n), 2, 1);
            KyWebView *view = viewOf(stack->currentWidget());
            QVERIFY(ready(view));
            if (n == 1) {
                // The teacher has the first document at its second page.
                area.OnPaintEvent(2, QStringLiteral("d1"), 2, QString());
                QVERIFY(WebTest::waitFor(view, QStringLiteral("window.slide === 2")));
            }
        }
        QCOMPARE(stack->count(), total);
        int unloaded = 0;
        for (int i = 0; i < stack->count(); ++i)
            unloaded += viewOf(stack->widget(i))->isUnloaded();
        QCOMPARE(unloaded, total - limit);
        QVERIFY(viewOf(stack->widget(0))->isUnloaded());
        // The renderers of the unloaded pages have ended.
        QTRY_VERIFY_WITH_TIMEOUT(renderers() - before <= limit + 1, 20000);

        // Shares of a document already open, loaded or not, open nothing new: the
        // first document is shown and loads again, back at the teacher's page.
        for (int i = 0; i < 20; ++i)
            area.onStudentOpenDoc(QStringLiteral("d1"), QString(), QString(), docUrl(1), 2, 1);
        QCOMPARE(stack->count(), total);
        KyWebView *first = viewOf(stack->currentWidget());
        QCOMPARE(first, viewOf(stack->widget(0)));
        QVERIFY(!first->isUnloaded());
        QVERIFY(ready(first));
        QVERIFY(WebTest::waitFor(first, QStringLiteral("window.slide === 2")));
        QCOMPARE(svc.requests(QStringLiteral("/docs/d1/index.html")).size(), 2);
        // The page the teacher jumps to while it is unloaded waits for it as well.
        QVERIFY(viewOf(stack->widget(3))->isUnloaded());
        area.OnPaintEvent(2, QStringLiteral("d4"), 2, QString());
        area.onStudentOpenDoc(QStringLiteral("d4"), QString(), QString(), docUrl(4), 2, 1);
        KyWebView *fourth = viewOf(stack->currentWidget());
        QVERIFY(ready(fourth));
        QVERIFY(WebTest::waitFor(fourth, QStringLiteral("window.slide === 2")));
        QTRY_VERIFY_WITH_TIMEOUT(renderers() - before <= limit + 1, 20000);
    }

    // The teacher's pages too: the first document, turned to its second page, is
    // unloaded beyond the limit and comes back at that page when shown again.
    void teacherPageComesBackAtItsPage()
    {
        const int limit = KyDocumentWidget::loadedPagesLimit;
        KyDocumentWidget area;
        area.setIsTeacher(true);
        area.resize(800, 600);
        area.show();
        QStackedWidget *stack = area.getStackedWidget();
        area.addDoc(QStringLiteral("t1"), {}, 2, QStringLiteral("One"), docUrl(101), true, false);
        KyWebView *first = viewOf(stack->currentWidget());
        QVERIFY(ready(first));
        WebTest::eval(first, QStringLiteral("turnTo(2)"));
        QTRY_COMPARE(first->getCurrentPage(), 2);
        for (int n = 2; n <= limit + 1; ++n) {
            area.addDoc(QStringLiteral("t%1").arg(n), {}, 2, QString(), docUrl(100 + n), true, false);
            QVERIFY(ready(viewOf(stack->currentWidget())));
        }
        QVERIFY(first->isUnloaded());
        area.changeDoc(QStringLiteral("t1"));
        QCOMPARE(viewOf(stack->currentWidget()), first);
        QVERIFY(ready(first));
        QVERIFY(WebTest::waitFor(first, QStringLiteral("window.slide === 2")));
        QCOMPARE(svc.requests(QStringLiteral("/docs/d101/index.html")).size(), 2);
        QVERIFY(viewOf(stack->widget(1))->isUnloaded());
    }
};

KY_WEBTEST_MAIN(TestDocumentBound)
#include "tst_documentbound.moc"
