#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalSocket;

// The upload program's side of the client's channel: listens on
// <runtime folder>/<md5 of the application folder>, reads one command per
// connection (4-byte big-endian length and UTF-8 text), answers "ack" and appends
// one JSON line per event to <application folder>/../Resources/logs/recordeupload.jsonl.
// "stop" ends the program after the answer.
//
// Environment (used by tests):
//   PMRECORDEUPLOAD_ANSWER   the answer text instead of "ack" ("" answers nothing)
//   PMRECORDEUPLOAD_LISTEN   "stdin": wait for one line on standard input before listening
//   PMRECORDEUPLOAD_IDLE_MS  quit after this long without a command (default 120000)
class UploadServer : public QObject
{
    Q_OBJECT
public:
    explicit UploadServer(QObject *parent = nullptr);

    // Starts listening (or waiting for the go-ahead); false when the program
    // should end at once.
    bool start();

private:
    bool listen();
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void handleCommand(QLocalSocket *socket, const QByteArray &frame, const QString &command);
    void record(const QJsonObject &entry);
    static bool peerIsSameUser(QLocalSocket *socket, qint64 *peerUid);

    QLocalServer m_server;
    QString m_path;
    QString m_recordFile;
    QTimer m_idleTimer;
    QHash<QLocalSocket *, QByteArray> m_pending;
};
