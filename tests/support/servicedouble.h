#pragma once

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QUrl>

// The local service double (tests/service/server.js) as a child process of the
// test. Start it, script its answers, read what it received.
//
//   KyTest::ServiceDouble svc;
//   QVERIFY(svc.start());
//   svc.script("POST /token", QJsonObject{{"status", 200}, {"json", ...}});
//   ... exercise the client against svc.httpUrl() / svc.httpsUrl() ...
//   const QJsonArray got = svc.requests("/token");
namespace KyTest {

class ServiceDouble
{
public:
    ServiceDouble();
    ~ServiceDouble();

    // Starts the double; extra arguments go to server.js. False when it did not
    // come up within the time limit.
    bool start(const QStringList &extraArgs = {}, int timeoutMs = 20000);
    void stop();
    bool isRunning() const;

    QString httpUrl() const;   // http://127.0.0.1:P
    QString httpsUrl() const;  // https://localhost:Q
    QString caFile() const;    // PEM of the test CA that signed the HTTPS certificate
    QString dir() const;       // the double's working folder
    QJsonObject info() const;  // the whole start line

    // Queues answers for "METHOD /path" (see server.js). Returns false on failure.
    bool script(const QString &route, const QJsonArray &answers);
    bool script(const QString &route, const QJsonObject &answer) { return script(route, QJsonArray{answer}); }
    bool reset();
    // Sends a control request (POST /__control/<name>) with a JSON body; the answer.
    QJsonObject control(const QString &name, const QJsonObject &body = {});
    // A room token of the signaling server naming that member (user type 6 teacher,
    // 7 student, 9 assistant) of that room: without one no client gets in. Empty on
    // failure.
    QString roomToken(const QString &ppId, int type, const QString &classId) const;

    // Every logged entry, or those whose "path" equals the given path.
    QJsonArray requests(const QString &path = QString()) const;
    // Waits, processing events, until at least count entries for the path exist.
    bool waitForRequests(const QString &path, int count = 1, int timeoutMs = 10000) const;

    // Makes the HTTPS certificate trusted for this process the proper way: the test
    // CA is added to Qt's default TLS configuration (and SSL_CERT_FILE for OpenSSL).
    void trustCa() const;
    // Makes it trusted by the embedded browser the way Chromium on Linux trusts a CA:
    // an NSS database in the given home (certutil). Before the first page loads.
    bool trustCaInBrowser(const QString &home = QDir::homePath()) const;

private:
    QByteArray post(const QString &path, const QByteArray &body) const;

    QProcess m_process;
    QJsonObject m_info;
};

} // namespace KyTest
