#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>

#include "servicedouble.h"

// The service double with its socket.io server, as the signaling tests use it.
namespace SignalTest {

// Starts the double (with the given ping interval) and trusts its test CA.
bool startDouble(KyTest::ServiceDouble &svc, int pingIntervalMs = 25000, int pingTimeoutMs = 5000);

QString signalUrl(const KyTest::ServiceDouble &svc);

// What the server logged under /signal/<kind> ("handshake", "event", "packet", ...).
QJsonArray records(const KyTest::ServiceDouble &svc, const QString &kind);
// The "event" records of one namespace, optionally of one name.
QJsonArray events(const KyTest::ServiceDouble &svc, const QString &nsp, const QString &name = QString());

bool emitEvent(KyTest::ServiceDouble &svc, const QString &event, const QJsonArray &args,
               const QString &nsp = QStringLiteral("/teko"), const QString &to = QStringLiteral("all"));
bool emitRaw(KyTest::ServiceDouble &svc, const QString &raw, const QString &to = QStringLiteral("all"));
bool stopServer(KyTest::ServiceDouble &svc);
bool startServer(KyTest::ServiceDouble &svc, const QString &cert = QStringLiteral("good"));
bool setRelay(KyTest::ServiceDouble &svc, bool on);

// Every Qt message of the process, kept for the "nothing secret in the log" checks.
class LogCapture
{
public:
    static void install();
    static QStringList lines();
    static bool contains(const QString &needle);
    static void clear();
};

} // namespace SignalTest
