// A test driver inside an unmodified client program. Qt loads it as a generic plugin
// (QT_QPA_GENERIC_PLUGINS=tekodriver, QT_PLUGIN_PATH naming the folder above
// "generic/"); it listens on the local socket named by TEKO_DRIVER_SOCKET and
// answers one JSON object per line:
//
//   {"id":1,"cmd":"windows"}                       top-level widgets
//   {"id":2,"cmd":"find","sel":{...}}              widgets matching a selector
//   {"id":3,"cmd":"click","sel":{...}}             left press and release at the centre
//   {"id":4,"cmd":"type","sel":{...},"text":"hi"} key presses into the widget
//   {"id":5,"cmd":"key","sel":{...},"key":"Return"}
//   {"id":6,"cmd":"grab","sel":{...},"file":"/x.png"}
//   {"id":7,"cmd":"model","sel":{...}}             rows of an item view's model
//   {"id":8,"cmd":"props","sel":{...},"names":["url"]}
//   {"id":9,"cmd":"js","sel":{...},"script":"..."} result of a web view's script
//   {"id":10,"cmd":"close","sel":{...}}            the window system's close request
//   {"id":11,"cmd":"invoke","sel":{...},"method":"OnSelectChange","int":4}
//                                                  a slot of the widget with one int, queued
//                                                  (what a control that this platform does
//                                                  not show would call)
//   {"id":12,"cmd":"drag","sel":{...},"points":[[x,y],...]}
//                                                  left button held along the points (the
//                                                  widget's coordinates); answers after the
//                                                  release
//
// A selector {"class":"QPushButton","name":"startBtn","top":"KyMainWindow",
// "under":"remoteWidget","text":"OK","visible":true,"index":0} matches widgets that
// inherit the class, have the object name, lie in a top-level widget inheriting "top"
// and below a widget named "under", show the text; every key is optional. The answer is {"id":..,"ok":true,...} or {"id":..,"ok":false,
// "error":"..."}. Actions answer at once and run from the event loop afterwards, so a
// modal box they open never blocks the channel.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include "mousedrag.h"

namespace {

QJsonArray rectJson(const QRect &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// The casts are tried in turn and the first match supplies the text. QTextEdit and QPlainTextEdit
// need a test each because neither inherits the other. Any other widget yields its window title,
// which is empty for most children. Both describe() and select() use this, so a text that "find"
// reports can be put back into a selector unchanged.
QString textOf(const QWidget *w)
{
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (const auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText();
    if (const auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return p->toPlainText();
    return w->windowTitle();
}

// The geometry is in screen coordinates, [x, y, width, height], while the points of "drag" are
// relative to the widget: a widget reported at [100, 50, 80, 20] has its own corner at [0, 0].
QJsonObject describe(const QWidget *w)
{
    QJsonObject o{{QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
                  {QStringLiteral("name"), w->objectName()},
                  {QStringLiteral("visible"), w->isVisible()},
                  {QStringLiteral("enabled"), w->isEnabled()},
                  {QStringLiteral("text"), textOf(w)},
                  {QStringLiteral("geometry"), rectJson(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))}};
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        o.insert(QStringLiteral("checked"), b->isChecked());
    // These keys exist only for windows, so a reader of the answer must expect them to be absent
    // on a child widget.
    if (w->isWindow()) {
        o.insert(QStringLiteral("active"), w->isActiveWindow());
        o.insert(QStringLiteral("modal"), w->isModal());
        o.insert(QStringLiteral("title"), w->windowTitle());
        o.insert(QStringLiteral("maximized"), w->isMaximized());
    }
    return o;
}

// Collects the widgets that pass every filter given; an empty selector matches all widgets. The
// order is that of the top-level list, each window before its descendants, and the selector's
// "index" counts in this order.
QList<QWidget *> select(const QJsonObject &sel)
{
    const QByteArray cls = sel.value(QStringLiteral("class")).toString().toLatin1();
    const QString name = sel.value(QStringLiteral("name")).toString();
    const QByteArray top = sel.value(QStringLiteral("top")).toString().toLatin1();
    const QString under = sel.value(QStringLiteral("under")).toString();
    // An empty class, name, top or under means no filter, but an empty text can be a real wish:
    // "text":"" finds widgets that show nothing. So the presence of the key decides here, not its
    // value.
    const bool hasText = sel.contains(QStringLiteral("text"));
    const QString text = sel.value(QStringLiteral("text")).toString();
    const bool onlyVisible = sel.value(QStringLiteral("visible")).toBool(false);
    QList<QWidget *> found;
    for (QWidget *t : QApplication::topLevelWidgets()) {
        if (!top.isEmpty() && !t->inherits(top.constData()))
            continue;
        // The window itself can match too. findChildren() searches recursively and also enters
        // dialogs whose parent lies in this window, so "top" naming the main window's class finds
        // widgets in such dialogs as well.
        QList<QWidget *> candidates{t};
        candidates += t->findChildren<QWidget *>();
        for (QWidget *w : qAsConst(candidates)) {
            if (!cls.isEmpty() && !w->inherits(cls.constData()))
                continue;
            if (!name.isEmpty() && w->objectName() != name)
                continue;
            if (hasText && textOf(w) != text)
                continue;
            if (onlyVisible && !w->isVisible())
                continue;
            // The climb starts at the parent, so a widget that itself bears the name is not below
            // itself. It ends with a null pointer when no ancestor has the name, and the widget is
            // then left out.
            if (!under.isEmpty()) {
                const QWidget *a = w->parentWidget();
                while (a && a->objectName() != under)
                    a = a->parentWidget();
                if (!a)
                    continue;
            }
            // A dialog with a parent turns up twice: among its parent's descendants and as a
            // top-level widget of its own. Without this test it would be listed twice and shift
            // the "index" of the matches after it.
            if (!found.contains(w))
                found << w;
        }
    }
    return found;
}

// The names are matched with their exact case; a name outside the table gives Key_unknown rather
// than an error answer.
Qt::Key keyOf(const QString &name)
{
    static const QHash<QString, Qt::Key> keys{{QStringLiteral("Return"), Qt::Key_Return},
                                              {QStringLiteral("Enter"), Qt::Key_Enter},
                                              {QStringLiteral("Escape"), Qt::Key_Escape},
                                              {QStringLiteral("Tab"), Qt::Key_Tab},
                                              {QStringLiteral("Space"), Qt::Key_Space},
                                              {QStringLiteral("Backspace"), Qt::Key_Backspace}};
    return keys.value(name, Qt::Key_unknown);
}

// Serves the socket from the thread it is created in. Each line read becomes one call of run(),
// which gets a reply function tied to that line's connection and id, so an answer can also be sent
// long after readFrom() has returned.
class Driver : public QObject
{
public:
    explicit Driver(const QString &socketName)
    {
        // The option limits the socket to the user who runs the client. It takes effect only when
        // set before listen().
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        // A client that was killed leaves its socket file behind, and listen() would then fail
        // because the address is in use. A failure to listen only warns: the client runs on
        // without a driver.
        QLocalServer::removeServer(socketName);
        if (!m_server.listen(socketName))
            qWarning("test driver: cannot listen on %s", qPrintable(socketName));
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QLocalSocket::readyRead, this, [this, s] { readFrom(s); });
                // The server owns its sockets as their parent, so without this each closed
                // connection would stay in memory until the server goes.
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    void readFrom(QLocalSocket *s)
    {
        // One readyRead can bring half a line or several. An unfinished line stays in the socket's
        // buffer until the rest arrives. Lines that arrive together are all run in this loop
        // before any posted action, so a "find" sent along with a "click" still sees the state
        // before the click.
        while (s->canReadLine()) {
            // A line that is not a JSON object becomes an empty one; it passes through run() to an
            // error answer, which carries no id.
            const QJsonObject cmd = QJsonDocument::fromJson(s->readLine()).object();
            // "drag" and "js" answer later, when the connection may already be deleted; the
            // guarded pointer turns such an answer into nothing.
            QPointer<QLocalSocket> to(s);
            const auto reply = [to, id = cmd.value(QStringLiteral("id"))](QJsonObject answer) {
                if (!to)
                    return;
                answer.insert(QStringLiteral("id"), id);
                // Success is the default, so only the error branches set "ok" themselves.
                if (!answer.contains(QStringLiteral("ok")))
                    answer.insert(QStringLiteral("ok"), true);
                to->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
                to->flush();
            };
            run(cmd, reply);
        }
    }

    // "windows" and "find" are answered first because they need no single target. Every other
    // command works on one selected widget, so even an unknown command gets "no such widget" when
    // nothing matches.
    template <typename Reply>
    void run(const QJsonObject &cmd, const Reply &reply)
    {
        const QString name = cmd.value(QStringLiteral("cmd")).toString();
        if (name == QLatin1String("windows")) {
            QJsonArray list;
            for (QWidget *t : QApplication::topLevelWidgets())
                list.append(describe(t));
            reply({{QStringLiteral("widgets"), list}});
            return;
        }
        const QJsonObject sel = cmd.value(QStringLiteral("sel")).toObject();
        const QList<QWidget *> found = select(sel);
        if (name == QLatin1String("find")) {
            QJsonArray list;
            for (QWidget *w : found)
                list.append(describe(w));
            reply({{QStringLiteral("widgets"), list}});
            return;
        }
        const int index = sel.value(QStringLiteral("index")).toInt(0);
        // The index counts from 0: with two matches, 0 and 1 are valid and 2 gives the error. An
        // empty result fails here even for the default 0.
        if (index >= found.size()) {
            reply({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no such widget")}});
            return;
        }
        QPointer<QWidget> w(found.at(index));
        // The description is taken before the action runs: the answer to a click on a check box
        // shows its state before the click.
        QJsonObject answer{{QStringLiteral("widget"), describe(w)}};
        if (name == QLatin1String("click") || name == QLatin1String("type") || name == QLatin1String("key")
            || name == QLatin1String("close")) {
            // A hidden widget is refused for all four commands, a disabled one for all but
            // "close".
            if (!w->isVisible() || (!w->isEnabled() && name != QLatin1String("close"))) {
                reply({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("widget not visible or disabled")},
                       {QStringLiteral("widget"), describe(w)}});
                return;
            }
            const QString text = cmd.value(QStringLiteral("text")).toString();
            const Qt::Key key = keyOf(cmd.value(QStringLiteral("key")).toString());
            // The values are captured by copy because cmd is gone when the timer fires. The widget
            // may be gone as well by then, which the guarded pointer shows.
            QTimer::singleShot(0, this, [w, name, text, key] {
                if (!w)
                    return;
                if (name == QLatin1String("click")) {
                    // The point is in the widget's own coordinates: a widget of 100 by 30 is
                    // clicked at (49, 14).
                    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
                } else if (name == QLatin1String("type")) {
                    w->setFocus(Qt::OtherFocusReason);
                    QTest::keyClicks(w, text);
                } else if (name == QLatin1String("key")) {
                    w->setFocus(Qt::OtherFocusReason);
                    QTest::keyClick(w, key);
                } else if (w->windowHandle()) {
                    // Closing the QWindow takes the path of a window manager's request, so the
                    // widget's closeEvent() can still refuse it. A widget without a window handle
                    // of its own is closed directly.
                    w->windowHandle()->close();
                } else {
                    w->close();
                }
            });
            reply(answer);
        } else if (name == QLatin1String("drag")) {
            if (!w->isVisible() || !w->isEnabled()) {
                reply({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("widget not visible or disabled")}});
                return;
            }
            QVector<QPoint> points;
            // Each point is an [x, y] pair; a missing or non-numeric coordinate counts as 0.
            for (const QJsonValue &p : cmd.value(QStringLiteral("points")).toArray())
                points << QPoint(p.toArray().at(0).toInt(), p.toArray().at(1).toInt());
            if (points.isEmpty()) {
                reply({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no points")}});
                return;
            }
            // The answer is handed over as the drag's completion callback instead of being sent
            // here.
            KyTest::drag(w, points, [reply, answer] { reply(answer); });
        } else if (name == QLatin1String("grab")) {
            const QString file = cmd.value(QStringLiteral("file")).toString();
            // The picture format follows from the file's suffix. A failed save shows only in
            // "saved"; "ok" stays true.
            answer.insert(QStringLiteral("saved"), w->grab().save(file));
            reply(answer);
        } else if (name == QLatin1String("model")) {
            const auto *view = qobject_cast<QAbstractItemView *>(w);
            const QAbstractItemModel *model = view ? view->model() : nullptr;
            if (!model) {
                reply({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no item view with a model")}});
                return;
            }
            const QHash<int, QByteArray> roles = model->roleNames();
            QJsonArray rows;
            // Only column 0 of the top-level rows is listed; the children of a tree model do not
            // appear.
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex i = model->index(r, 0);
                // "display" is set first so that a row has it even when the model names its roles
                // differently; a role of the same name then overwrites it.
                QJsonObject row{{QStringLiteral("display"), i.data(Qt::DisplayRole).toString()}};
                for (auto it = roles.cbegin(); it != roles.cend(); ++it)
                    row.insert(QString::fromLatin1(it.value()), QJsonValue::fromVariant(i.data(it.key())));
                rows.append(row);
            }
            answer.insert(QStringLiteral("rows"), rows);
            reply(answer);
        } else if (name == QLatin1String("props")) {
            QJsonObject values;
            for (const QJsonValue &n : cmd.value(QStringLiteral("names")).toArray()) {
                const QVariant v = w->property(n.toString().toLatin1().constData());
                // Whatever converts to a string is sent as one, so a test compares with "true" or
                // "5", not with true or 5.
                values.insert(n.toString(), v.canConvert<QString>() ? QJsonValue(v.toString()) : QJsonValue::fromVariant(v));
            }
            answer.insert(QStringLiteral("values"), values);
            reply(answer);
        } else if (name == QLatin1String("invoke")) {
            const QByteArray method = cmd.value(QStringLiteral("method")).toString().toLatin1();
            // The call is only queued, so "ok" means that a method of this name taking one int
            // exists, not that it has run. Visibility is not checked, so hidden and disabled
            // widgets can be reached.
            const bool ok = QMetaObject::invokeMethod(w, method.constData(), Qt::QueuedConnection,
                                                      Q_ARG(int, cmd.value(QStringLiteral("int")).toInt()));
            if (!ok)
                answer = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no such slot")}};
            reply(answer);
        } else if (name == QLatin1String("js")) {
            auto *view = qobject_cast<QWebEngineView *>(w);
            if (!view) {
                reply({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("not a web view")}});
                return;
            }
            // The page runs the script asynchronously, so answers to later commands can overtake
            // this one; the id tells them apart.
            view->page()->runJavaScript(cmd.value(QStringLiteral("script")).toString(), [reply, answer](const QVariant &v) mutable {
                answer.insert(QStringLiteral("result"), QJsonValue::fromVariant(v));
                reply(answer);
            });
        } else {
            reply({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("unknown command")}});
        }
    }

    QLocalServer m_server;
};

} // namespace

class TekoDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "tekodriver.json")
public:
    // A null result means no driver: for a foreign key, or when the environment names no socket,
    // in which case the client runs without a channel. Connections are served only once the
    // client's event loop runs.
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("tekodriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        const QString name = qEnvironmentVariable("TEKO_DRIVER_SOCKET");
        if (name.isEmpty())
            return nullptr;
        return new Driver(name);
    }
};

#include "tekodriver.moc"
