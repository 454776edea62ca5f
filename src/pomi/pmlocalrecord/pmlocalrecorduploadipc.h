#pragma once

#include <QObject>
#include <QString>

#include "pomi_export.h"

class QLocalSocket;

// The channel to the recording upload program PmRecordeUpload: one text command per
// local-socket connection, framed as a 4-byte big-endian length and the UTF-8 text,
// answered by the three bytes "ack".
//
// The server name is derived from the application folder, so every copy of the
// client talks to the upload program beside it. The socket lives in the user's
// private runtime folder (mode 0700), which no other user can enter; the upload
// program also refuses peers of another user.
class POMI_EXPORT PmLocalRecordUploadIpc : public QObject
{
    Q_OBJECT
public:
    explicit PmLocalRecordUploadIpc(QObject *parent = nullptr);
    ~PmLocalRecordUploadIpc() override;

    // One exchange; true when the program answered "ack". Blocks for at most
    // timeout / 2 + 250 + timeout / 2 + 2 * timeout ms.
    bool sendMessage(const QString &message, int timeout);

    // The MD5 of the application folder path as 32 lower-case hex digits.
    QString serverName() const;
    // The full path of the socket: the private runtime folder and the server name
    // (empty when the platform gives no private runtime folder).
    QString serverPath() const;

    static const QString ack;

private:
    bool connectOnce(QLocalSocket &socket, int waitMs);

    QString m_serverName;
};
