#pragma once

#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QStringList>

// Debug output of the process, kept for tests (and passed on to the previous handler).
namespace MessageLog {
void install();
void clear();
QStringList lines();
bool contains(const QString &line);
}

// A participant in a process of its own (pmsignalpeer), driven line by line.
class Peer : public QObject
{
    Q_OBJECT
public:
    explicit Peer(QObject *parent = nullptr);
    ~Peer() override;

    bool start();
    void send(const QStringList &fields);
    // Waits for an event line whose first fields equal the given ones; returns all
    // its fields (empty on timeout). Events seen before are searched first.
    QStringList waitFor(const QStringList &prefix, int timeoutMs = 10000);
    QList<QStringList> events() const { return m_events; }
    // Marks every event seen so far as used.
    void forget();
    void kill();

private:
    void readLines();

    QProcess m_process;
    QByteArray m_buffer;
    QList<QStringList> m_events;
    QSet<int> m_used;
};
