#include "uploadserver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtEndian>

#include <cstdio>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
const int kDefaultIdleMs = 120000;
const quint32 kMaxCommandBytes = 64 * 1024;

QString envText(const char *name, bool *isSet = nullptr)
{
    const bool set = qEnvironmentVariableIsSet(name);
    if (isSet)
        *isSet = set;
    return set ? qEnvironmentVariable(name) : QString();
}

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

UploadServer::UploadServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &UploadServer::onNewConnection);
    m_idleTimer.setSingleShot(true);
    bool ok = false;
    const int idleMs = envText("PMRECORDEUPLOAD_IDLE_MS").toInt(&ok);
    m_idleTimer.setInterval(ok && idleMs > 0 ? idleMs : kDefaultIdleMs);
    connect(&m_idleTimer, &QTimer::timeout, this, [this]() {
        record(QJsonObject{{"event", "idle"}});
        QCoreApplication::quit();
    });
}

bool UploadServer::start()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    m_recordFile = appDir + QStringLiteral("/../Resources/logs/recordeupload.jsonl");
    QDir().mkpath(QFileInfo(m_recordFile).absolutePath());

    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(appDir.toUtf8(), QCryptographicHash::Md5).toHex());
    m_path = runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + name;

    QJsonArray args;
    for (const QString &a : QCoreApplication::arguments().mid(1))
        args.append(a);
    record(QJsonObject{{"event", "started"}, {"pid", QCoreApplication::applicationPid()}, {"args", args},
                       {"path", m_path}});
    if (m_path.isEmpty()) {
        record(QJsonObject{{"event", "error"}, {"error", "no private runtime folder"}});
        return false;
    }

    // Another copy already serves this folder: leave it alone.
    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (probe.waitForConnected(100)) {
        probe.abort();
        record(QJsonObject{{"event", "already running"}});
        return false;
    }

    m_idleTimer.start();
    if (envText("PMRECORDEUPLOAD_LISTEN") == QLatin1String("stdin")) {
        auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier]() {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            Q_UNUSED(n)
            notifier->setEnabled(false);
            if (!listen())
                QCoreApplication::exit(1);
        });
        say("waiting");
        return true;
    }
    return listen();
}

bool UploadServer::listen()
{
    QLocalServer::removeServer(m_path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_path)) {
        record(QJsonObject{{"event", "error"}, {"error", m_server.errorString()}});
        return false;
    }
    record(QJsonObject{{"event", "listening"}});
    say("listening");
    return true;
}

bool UploadServer::peerIsSameUser(QLocalSocket *socket, qint64 *peerUid)
{
    const int fd = int(socket->socketDescriptor());
    uid_t uid = uid_t(-1);
#if defined(Q_OS_LINUX)
    struct ucred cred = {};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    uid = cred.uid;
#else
    gid_t gid = gid_t(-1);
    if (::getpeereid(fd, &uid, &gid) != 0)
        return false;
#endif
    *peerUid = qint64(uid);
    return uid == ::geteuid();
}

void UploadServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        qint64 peerUid = -1;
        if (!peerIsSameUser(socket, &peerUid)) {
            record(QJsonObject{{"event", "refused"}, {"uid", peerUid}});
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket]() {
            m_pending.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void UploadServer::onReadyRead(QLocalSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    if (buffer.size() < 4)
        return;
    const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(buffer.constData()));
    if (length > kMaxCommandBytes) {
        record(QJsonObject{{"event", "error"}, {"error", "command too long"}, {"length", qint64(length)}});
        m_pending.remove(socket);
        socket->abort();
        return;
    }
    if (quint32(buffer.size()) < 4 + length)
        return;
    const QByteArray frame = buffer.left(int(4 + length));
    m_pending.remove(socket);
    handleCommand(socket, frame, QString::fromUtf8(frame.mid(4)));
}

void UploadServer::handleCommand(QLocalSocket *socket, const QByteArray &frame, const QString &command)
{
    m_idleTimer.start();
    bool answerSet = false;
    QString answer = envText("PMRECORDEUPLOAD_ANSWER", &answerSet);
    if (!answerSet)
        answer = QStringLiteral("ack");

    QJsonObject entry{{"event", "command"}, {"command", command}, {"frame", QString::fromLatin1(frame.toHex())},
                      {"answer", answer}};
    if (command == QLatin1String("start")) {
        // The recordings the upload would hand on: every group of the registry.
        QSettings registry(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/config/recorde.ini"),
                           QSettings::IniFormat);
        registry.setIniCodec("UTF-8");
        QJsonArray recordings;
        for (const QString &group : registry.childGroups())
            recordings.append(QJsonObject{{"group", group},
                                          {"file", registry.value(group + QStringLiteral("/file")).toString()}});
        entry.insert(QStringLiteral("recordings"), recordings);
    }
    record(entry);

    if (!answer.isEmpty()) {
        socket->write(answer.toUtf8());
        socket->flush();
    }
    if (command == QLatin1String("stop")) {
        socket->waitForBytesWritten(1000);
        socket->disconnectFromServer();
        m_server.close();
        record(QJsonObject{{"event", "stopped"}});
        QCoreApplication::quit();
    }
}

void UploadServer::record(const QJsonObject &entry)
{
    QJsonObject line = entry;
    line.insert(QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch());
    QFile file(m_recordFile);
    if (file.open(QIODevice::Append)) {
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        file.close();
    }
}
