/*
 * Delivers a short command to the upload program over a local socket and waits for its answer,
 * blocking the calling thread. sendMessage runs its steps in a fixed order: check that a socket
 * path exists, connect with one retry, write the frame, read the answer. A failing step logs,
 * gives up and returns false; the socket is local to the call, so nothing carries over to the next
 * command.
 */
#include "pmlocalrecorduploadipc.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
const int kRetryDelayMs = 250;
}

const QString PmLocalRecordUploadIpc::ack = QStringLiteral("ack");

PmLocalRecordUploadIpc::PmLocalRecordUploadIpc(QObject *parent)
    : QObject(parent)
    , m_serverName(QString::fromLatin1(
          QCryptographicHash::hash(QCoreApplication::applicationDirPath().toUtf8(), QCryptographicHash::Md5).toHex()))
{
}

PmLocalRecordUploadIpc::~PmLocalRecordUploadIpc() = default;

QString PmLocalRecordUploadIpc::serverName() const
{
    return m_serverName;
}

QString PmLocalRecordUploadIpc::serverPath() const
{
    // Qt makes sure this folder belongs to the user and has mode 0700.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + m_serverName;
}

bool PmLocalRecordUploadIpc::connectOnce(QLocalSocket &socket, int waitMs)
{
    socket.connectToServer(serverPath(), QIODevice::ReadWrite);
    if (socket.state() == QLocalSocket::ConnectedState || socket.waitForConnected(waitMs))
        return true;
    qWarning() << "PmRecordeUpload channel connect failed:" << socket.errorString();
    // Returns the socket to the unconnected state so that sendMessage can use it for the second
    // attempt.
    socket.abort();
    return false;
}

bool PmLocalRecordUploadIpc::sendMessage(const QString &message, int timeout)
{
    if (serverPath().isEmpty()) {
        qWarning() << "PmRecordeUpload channel has no private runtime folder, command lost:" << message;
        return false;
    }

    QLocalSocket socket;
    // With a timeout of 200 each attempt may wait 100 ms, with a pause of 250 ms between them.
    if (!connectOnce(socket, timeout / 2)) {
        qWarning() << "PmRecordeUpload channel retries in" << kRetryDelayMs << "ms";
        QThread::msleep(kRetryDelayMs);
        if (!connectOnce(socket, timeout / 2)) {
            qWarning() << "PmRecordeUpload channel not reachable, command lost:" << message;
            socket.close();
            return false;
        }
    }

    QByteArray frame;
    {
        QDataStream stream(&frame, QIODevice::WriteOnly);
        stream.setByteOrder(QDataStream::BigEndian);
        const QByteArray text = message.toUtf8();
        // writeBytes puts a 32-bit length before the text: "stop" becomes 00 00 00 04 73 74 6f 70.
        stream.writeBytes(text.constData(), uint(text.size()));
    }
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeout)) {
        qWarning() << "PmRecordeUpload channel write failed:" << message << socket.errorString();
        socket.abort();
        return false;
    }

    const int ackSize = ack.toUtf8().size();
    if (!socket.waitForReadyRead(timeout)) {
        qWarning() << "PmRecordeUpload channel no answer to:" << message << socket.errorString();
        socket.abort();
        return false;
    }
    // The answer may arrive in pieces; wait for the rest as long as it keeps coming.
    while (socket.bytesAvailable() < ackSize && socket.waitForReadyRead(timeout)) {
    }
    // Takes at most three bytes; if the peer closed early or the wait ran out, the answer is
    // shorter and fails the comparison below.
    const QByteArray answer = socket.read(ackSize);
    socket.disconnectFromServer();
    socket.close();

    if (answer != ack.toUtf8()) {
        qWarning() << "PmRecordeUpload channel unexpected answer to" << message << ":" << answer;
        return false;
    }
    return true;
}
