#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPoint>
#include <QProcessEnvironment>
#include <QVector>
#include <QTest>

// The test's end of the driver plugin (driver/tekodriver.cpp) inside a real client
// process: one JSON command a line, one answer a line.
//
//   DriverClient d;
//   env = DriverClient::environment(env, socketPath);   // before the client starts
//   QVERIFY(d.connectTo(socketPath));
//   QVERIFY(d.waitForWidget({{"class", "KyMainWindow"}, {"visible", true}}));
//   d.click({{"name", "startButton"}, {"top", "KyMainWindow"}});
class DriverClient
{
public:
    using Sel = QJsonObject;

    // The environment that makes the client load the driver listening on socketPath.
    static QProcessEnvironment environment(QProcessEnvironment env, const QString &socketPath)
    {
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), qEnvironmentVariable("KY_TEST_BIN_DIR") + QStringLiteral("/plugins"));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tekodriver"));
        env.insert(QStringLiteral("TEKO_DRIVER_SOCKET"), socketPath);
        return env;
    }

    // Connects, retrying while the client starts.
    bool connectTo(const QString &socketPath, int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            m_socket.connectToServer(socketPath);
            if (m_socket.waitForConnected(1000))
                return true;
            m_socket.abort();
            QTest::qWait(100);
        }
        return false;
    }
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

    // One command and its answer ({"ok":false,"error":"timeout"} when none came).
    QJsonObject call(QJsonObject command, int timeoutMs = 15000)
    {
        const int id = ++m_lastId;
        command.insert(QStringLiteral("id"), id);
        if (!isConnected())
            return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("not connected")}};
        m_socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && isConnected()) {
            while (m_socket.canReadLine()) {
                const QJsonObject answer = QJsonDocument::fromJson(m_socket.readLine()).object();
                if (answer.value(QStringLiteral("id")).toInt() == id)
                    return answer;
            }
            if (!m_socket.waitForReadyRead(50))
                QCoreApplication::processEvents();
        }
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("timeout")}};
    }

    QJsonArray windows() { return call({{QStringLiteral("cmd"), QStringLiteral("windows")}}).value(QStringLiteral("widgets")).toArray(); }
    QJsonArray find(const Sel &sel)
    {
        return call({{QStringLiteral("cmd"), QStringLiteral("find")}, {QStringLiteral("sel"), sel}}).value(QStringLiteral("widgets")).toArray();
    }
    // The first match, empty when there is none.
    QJsonObject widget(const Sel &sel) { return find(sel).at(0).toObject(); }
    QString text(const Sel &sel) { return widget(sel).value(QStringLiteral("text")).toString(); }

    bool click(const Sel &sel) { return action(QStringLiteral("click"), sel); }
    bool type(const Sel &sel, const QString &text) { return action(QStringLiteral("type"), sel, {{QStringLiteral("text"), text}}); }
    bool key(const Sel &sel, const QString &key) { return action(QStringLiteral("key"), sel, {{QStringLiteral("key"), key}}); }
    bool close(const Sel &sel) { return action(QStringLiteral("close"), sel); }
    // Left button held along the points (the widget's coordinates); true once released.
    bool drag(const Sel &sel, const QVector<QPoint> &points)
    {
        QJsonArray list;
        for (const QPoint &p : points)
            list.append(QJsonArray{p.x(), p.y()});
        return call({{QStringLiteral("cmd"), QStringLiteral("drag")}, {QStringLiteral("sel"), sel}, {QStringLiteral("points"), list}})
            .value(QStringLiteral("ok")).toBool();
    }
    bool grab(const Sel &sel, const QString &file)
    {
        return call({{QStringLiteral("cmd"), QStringLiteral("grab")}, {QStringLiteral("sel"), sel}, {QStringLiteral("file"), file}})
            .value(QStringLiteral("saved")).toBool();
    }
    QJsonArray modelRows(const Sel &sel)
    {
        return call({{QStringLiteral("cmd"), QStringLiteral("model")}, {QStringLiteral("sel"), sel}}).value(QStringLiteral("rows")).toArray();
    }
    QJsonObject props(const Sel &sel, const QStringList &names)
    {
        return call({{QStringLiteral("cmd"), QStringLiteral("props")}, {QStringLiteral("sel"), sel},
                     {QStringLiteral("names"), QJsonArray::fromStringList(names)}})
            .value(QStringLiteral("values")).toObject();
    }
    // Calls a slot taking one int on the widget, from its event loop.
    bool invoke(const Sel &sel, const QString &method, int value)
    {
        return call({{QStringLiteral("cmd"), QStringLiteral("invoke")}, {QStringLiteral("sel"), sel},
                     {QStringLiteral("method"), method}, {QStringLiteral("int"), value}})
            .value(QStringLiteral("ok")).toBool();
    }
    QJsonValue js(const Sel &sel, const QString &script)
    {
        return call({{QStringLiteral("cmd"), QStringLiteral("js")}, {QStringLiteral("sel"), sel}, {QStringLiteral("script"), script}})
            .value(QStringLiteral("result"));
    }

    // Waits until a widget matches (visible ones when the selector says so) and,
    // when given, the predicate holds for its description.
    template <typename Pred>
    bool waitFor(const Sel &sel, Pred pred, int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        do {
            for (const QJsonValue &w : find(sel))
                if (pred(w.toObject()))
                    return true;
            QTest::qWait(100);
        } while (t.elapsed() < timeoutMs && isConnected());
        return false;
    }
    bool waitForWidget(const Sel &sel, int timeoutMs = 30000)
    {
        return waitFor(sel, [](const QJsonObject &) { return true; }, timeoutMs);
    }

    // Past the pre-class device check, which runs by itself (its "direct access"
    // button, while it is there, skips the rest), until the classroom window shows.
    // Gives up when the client ends (running says so) or after the time.
    template <typename Running>
    bool enterClassroom(Running running, int timeoutMs = 90000)
    {
        const QJsonObject direct{{"name", "btEnterClass"}, {"top", "KyDetectionWindow"}, {"visible", true}};
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && running()) {
            if (!find({{"class", "KyMainWindow"}, {"visible", true}}).isEmpty())
                return true;
            const QJsonArray button = find(direct);
            if (!button.isEmpty() && button.at(0).toObject().value(QStringLiteral("enabled")).toBool())
                click(direct);
            QTest::qWait(300);
        }
        return false;
    }

private:
    bool action(const QString &cmd, const Sel &sel, QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("cmd"), cmd);
        extra.insert(QStringLiteral("sel"), sel);
        const QJsonObject answer = call(extra);
        if (!answer.value(QStringLiteral("ok")).toBool())
            qWarning().noquote() << cmd << QJsonDocument(sel).toJson(QJsonDocument::Compact) << "->"
                                 << QJsonDocument(answer).toJson(QJsonDocument::Compact);
        return answer.value(QStringLiteral("ok")).toBool();
    }

    QLocalSocket m_socket;
    int m_lastId = 0;
};
