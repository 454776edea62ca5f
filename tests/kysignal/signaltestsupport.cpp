/*
 * Drives the service double through its control calls and reads back what it recorded, so tests
 * can push packets, stop and restart the signaling server, and then check what arrived. Each
 * control helper turns one field of the JSON reply into a bool; a reply without that field reads
 * as 0 or false and so counts as failure. The log part hooks the process-wide Qt message handler
 * and keeps the texts in one list, guarded by a mutex because messages can come from several
 * threads.
 */
#include "signaltestsupport.h"

#include <QJsonDocument>

namespace SignalTest {

bool startDouble(KyTest::ServiceDouble &svc, int pingIntervalMs, int pingTimeoutMs)
{
    if (!svc.start({QStringLiteral("--signal-ping-interval"), QString::number(pingIntervalMs),
                    QStringLiteral("--signal-ping-timeout"), QString::number(pingTimeoutMs)}))
        return false;
    svc.trustCa();
    // A double that reports no "signal" address counts as not started.
    return !signalUrl(svc).isEmpty();
}

QString signalUrl(const KyTest::ServiceDouble &svc)
{
    return svc.info().value(QStringLiteral("signal")).toString();
}

QJsonArray records(const KyTest::ServiceDouble &svc, const QString &kind)
{
    return svc.requests(QStringLiteral("/signal/") + kind);
}

QJsonArray events(const KyTest::ServiceDouble &svc, const QString &nsp, const QString &name)
{
    QJsonArray out;
    for (const QJsonValue &v : records(svc, QStringLiteral("event"))) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("nsp")).toString() != nsp)
            continue;
        // An empty name matches every event of the namespace.
        if (!name.isEmpty() && o.value(QStringLiteral("event")).toString() != name)
            continue;
        out.append(o);
    }
    return out;
}

bool emitEvent(KyTest::ServiceDouble &svc, const QString &event, const QJsonArray &args, const QString &nsp,
               const QString &to)
{
    const QJsonObject r = svc.control(QStringLiteral("signal/emit"),
                                      {{QStringLiteral("nsp"), nsp}, {QStringLiteral("event"), event},
                                       {QStringLiteral("args"), args}, {QStringLiteral("to"), to}});
    // A push that reached no client is a failure, so emit only after the client has joined the
    // namespace.
    return r.value(QStringLiteral("sent")).toInt() > 0;
}

bool emitRaw(KyTest::ServiceDouble &svc, const QString &raw, const QString &to)
{
    const QJsonObject r = svc.control(QStringLiteral("signal/emit"),
                                      {{QStringLiteral("raw"), raw}, {QStringLiteral("to"), to}});
    return r.value(QStringLiteral("sent")).toInt() > 0;
}

bool stopServer(KyTest::ServiceDouble &svc)
{
    return svc.control(QStringLiteral("signal/stop")).value(QStringLiteral("ok")).toBool();
}

bool startServer(KyTest::ServiceDouble &svc, const QString &cert)
{
    return svc.control(QStringLiteral("signal/start"), {{QStringLiteral("cert"), cert}})
        .value(QStringLiteral("ok")).toBool();
}

bool setRelay(KyTest::ServiceDouble &svc, bool on)
{
    return svc.control(QStringLiteral("signal/config"), {{QStringLiteral("relay"), on}})
        .value(QStringLiteral("ok")).toBool();
}

namespace {
QMutex g_logMutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_lines << text;
    }
    // Debug texts are kept in the list above in any case, but passed on only when KY_TEST_VERBOSE
    // is set.
    if (g_previous && (type != QtDebugMsg || qEnvironmentVariableIsSet("KY_TEST_VERBOSE")))
        g_previous(type, context, text);
}
} // namespace

void LogCapture::install()
{
    // Call this once per process: a second call would return capture itself as the previous
    // handler, and forwarding would then recurse without end.
    g_previous = qInstallMessageHandler(capture);
}

QStringList LogCapture::lines()
{
    QMutexLocker lock(&g_logMutex);
    return g_lines;
}

bool LogCapture::contains(const QString &needle)
{
    QMutexLocker lock(&g_logMutex);
    for (const QString &l : qAsConst(g_lines))
        if (l.contains(needle))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&g_logMutex);
    g_lines.clear();
}

} // namespace SignalTest
