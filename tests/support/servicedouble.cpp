/*
 * Runs server.js under node as a child process and exchanges data with it in three ways. The first
 * line of its standard output is a JSON object with its addresses and file paths, control calls
 * are HTTP posts below /__control/, and the requests it received are read from its log file. start
 * has to succeed first, because the other calls take their address or path from that line. The
 * control calls share post, whose empty result on failure turns into false or an empty value in
 * its callers.
 */
#include "servicedouble.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include "kytest.h"

namespace KyTest {

ServiceDouble::ServiceDouble() = default;

// Ends the child with the object, so a test that returns early on a failed check does not leave it
// running.
ServiceDouble::~ServiceDouble() { stop(); }

bool ServiceDouble::start(const QStringList &extraArgs, int timeoutMs)
{
    const QString script = sourceDir() + QStringLiteral("/tests/service/server.js");
    // A second double of the same test gives a folder of its own (and so its own CA).
    QStringList args{script};
    if (!extraArgs.contains(QStringLiteral("--dir")))
        args << QStringLiteral("--dir") << tempDir() + QStringLiteral("/service");
    // Tests check what the client sends, secrets included; the log lies in the test's
    // own folder.
    args << QStringLiteral("--log-secrets");
    args << extraArgs;
    // Kept separate so that error output cannot mix with the JSON line; it is printed when the
    // start fails.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start(QStringLiteral("node"), args);
    if (!m_process.waitForStarted(10000))
        return false;
    QElapsedTimer t;
    t.start();
    // Waits for a whole line, since half of one would not parse. The short waits let the loop
    // notice an ended process or the time limit soon.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || t.elapsed() > timeoutMs) {
            qWarning("service double did not start: %s", m_process.readAllStandardError().constData());
            return false;
        }
        m_process.waitForReadyRead(100);
    }
    m_info = QJsonDocument::fromJson(m_process.readLine()).object();
    // A line that is not a JSON object leaves m_info empty and counts as a failed start.
    return !m_info.isEmpty();
}

void ServiceDouble::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Three steps, each given 3 seconds: end of input, terminate, kill. m_info is kept, so
    // requests can still read the log afterwards.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool ServiceDouble::isRunning() const { return m_process.state() == QProcess::Running; }
QString ServiceDouble::httpUrl() const { return m_info.value(QStringLiteral("http")).toString(); }
QString ServiceDouble::httpsUrl() const { return m_info.value(QStringLiteral("https")).toString(); }
QString ServiceDouble::caFile() const { return m_info.value(QStringLiteral("ca")).toString(); }
QString ServiceDouble::dir() const { return m_info.value(QStringLiteral("dir")).toString(); }
QJsonObject ServiceDouble::info() const { return m_info; }

QByteArray ServiceDouble::post(const QString &path, const QByteArray &body) const
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(httpUrl() + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = nam.post(req, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Blocks the caller but keeps delivering events of this thread, so timers and signals of the
    // client under test may run during a control call.
    loop.exec();
    // If the 10 second timer ended the loop, the reply is unfinished and the answer stays empty.
    const QByteArray answer = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return answer;
}

bool ServiceDouble::script(const QString &route, const QJsonArray &answers)
{
    QJsonObject o;
    o.insert(route, answers);
    // An answer without "ok", or none at all, reads as false.
    return QJsonDocument::fromJson(post(QStringLiteral("/__control/script"),
                                        QJsonDocument(o).toJson(QJsonDocument::Compact)))
        .object().value(QStringLiteral("ok")).toBool();
}

bool ServiceDouble::reset()
{
    return QJsonDocument::fromJson(post(QStringLiteral("/__control/reset"), "{}"))
        .object().value(QStringLiteral("ok")).toBool();
}

QJsonObject ServiceDouble::control(const QString &name, const QJsonObject &body)
{
    // An empty object can mean a failed call as well as an empty answer; the caller cannot tell
    // them apart.
    return QJsonDocument::fromJson(post(QStringLiteral("/__control/") + name,
                                        QJsonDocument(body).toJson(QJsonDocument::Compact))).object();
}

QString ServiceDouble::roomToken(const QString &ppId, int type, const QString &classId) const
{
    const QJsonObject who{{QStringLiteral("ppId"), ppId}, {QStringLiteral("type"), type},
                          {QStringLiteral("classId"), classId}};
    return QJsonDocument::fromJson(post(QStringLiteral("/__control/signal/token"),
                                        QJsonDocument(who).toJson(QJsonDocument::Compact)))
        .object().value(QStringLiteral("token")).toString();
}

QJsonArray ServiceDouble::requests(const QString &path) const
{
    QJsonArray out;
    // The log is read anew on each call. Its closing newline leaves an empty last piece, which the
    // loop skips.
    const QList<QByteArray> lines = readFile(m_info.value(QStringLiteral("log")).toString()).split('\n');
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (path.isEmpty() || o.value(QStringLiteral("path")).toString() == path)
            out.append(o);
    }
    return out;
}

bool ServiceDouble::waitForRequests(const QString &path, int count, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    // Counts from the start of the log, not from this call: with 2 entries already there, waiting
    // for one more needs a count of 3.
    while (requests(path).size() < count) {
        if (t.elapsed() > timeoutMs)
            return false;
        // The client runs in this same process, so it can only send its requests if events are
        // handled here.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void ServiceDouble::trustCa() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The CA is added to the present list, so the authorities already accepted stay. Connections
    // already set up keep their old configuration, so this belongs before the first one.
    QList<QSslCertificate> cas = conf.caCertificates();
    cas << QSslCertificate::fromPath(caFile());
    conf.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(conf);
    qputenv("SSL_CERT_FILE", caFile().toLocal8Bit());
}

bool ServiceDouble::trustCaInBrowser(const QString &home) const
{
    const QString db = home + QStringLiteral("/.pki/nssdb");
    if (!QDir().mkpath(db))
        return false;
    const QString sqlDb = QStringLiteral("sql:") + db;
    // The database is created only once, so a second call with the same home goes straight to
    // adding the certificate.
    if (!QFile::exists(db + QStringLiteral("/cert9.db"))
        && run(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("-d"), sqlDb, QStringLiteral("--empty-password")}) != 0)
        return false;
    // "C,,": the CA is trusted to issue TLS server certificates, while the mail and code signing
    // fields stay empty. If certutil cannot be started, run gives -1 and the result is false.
    return run(QStringLiteral("certutil"), {QStringLiteral("-A"), QStringLiteral("-d"), sqlDb, QStringLiteral("-n"),
                                            QStringLiteral("TekoClient test CA"), QStringLiteral("-t"), QStringLiteral("C,,"),
                                            QStringLiteral("-i"), caFile()})
           == 0;
}

} // namespace KyTest
