#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

// Helpers for tests that drive a real page in the web engine.
namespace WebTest {

// Runs a script on the page and waits for its value (invalid after the time limit).
inline QVariant eval(QWebEngineView *view, const QString &script, int timeoutMs = 10000)
{
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return result;
}

// Waits until a script's value is true. The default leaves room for a first page whose
// load the view had to start once more (after its answer time, 10 s) on a loaded machine.
inline bool waitFor(QWebEngineView *view, const QString &condition, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // Each look has a limit of its own, so that one reply lost while the page changes
        // does not use up the whole wait.
        const int look = int(qMin<qint64>(5000, qMax<qint64>(1, timeoutMs - t.elapsed())));
        if (eval(view, QStringLiteral("!!(%1)").arg(condition), look).toBool())
            return true;
        QTest::qWait(20);
    }
    return false;
}

// The page functions the page recorded, as "name(arg,arg)"; take empties the record.
inline QStringList calls(QWebEngineView *view, bool take = false)
{
    const QVariant v = eval(view, take ? QStringLiteral("JSON.stringify(window.calls.splice(0))")
                                       : QStringLiteral("JSON.stringify(window.calls)"));
    QStringList out;
    const QJsonArray calls = QJsonDocument::fromJson(v.toString().toUtf8()).array();
    for (const QJsonValue &call : calls) {
        const QJsonArray parts = call.toArray();
        QStringList args;
        for (int i = 1; i < parts.size(); ++i)
            args << parts.at(i).toVariant().toString();
        out << parts.at(0).toString() + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return out;
}

inline QStringList takeCalls(QWebEngineView *view)
{
    return calls(view, true);
}

// A program main that shares GL contexts before the application exists, as the
// web engine wants.
#define KY_WEBTEST_MAIN(TestClass)                                      \
    int main(int argc, char **argv)                                     \
    {                                                                   \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);     \
        QApplication app(argc, argv);                                   \
        TestClass test;                                                 \
        return QTest::qExec(&test, argc, argv);                         \
    }

} // namespace WebTest
