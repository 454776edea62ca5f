/*
 * Keeps the debug output of the test process in a list and drives a second participant through its
 * standard input and output. The message handler stores each line under a mutex, since messages
 * may come from any thread. Peer encodes commands as the helper program expects them, decodes its
 * answers into m_events, and hands each event out at most once by noting its index in m_used.
 */
#include "signaltestutil.h"

#include "kytest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtTest>

namespace {
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines << message;
    }
    // Called after the lock is released, so a slow or logging previous handler cannot block on
    // g_mutex.
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

namespace MessageLog {
void install()
{
    // Call once per process: a second call would store handler as its own predecessor, and the
    // first message would then recurse without end.
    g_previous = qInstallMessageHandler(handler);
}
void clear()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}
QStringList lines()
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}
bool contains(const QString &line)
{
    return lines().contains(line);
}
} // namespace MessageLog

Peer::Peer(QObject *parent)
    : QObject(parent)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &Peer::readLines);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

Peer::~Peer()
{
    // Asks the process to quit and gives it 5 seconds before killing it.
    if (m_process.state() != QProcess::NotRunning) {
        send({ QStringLiteral("quit") });
        if (!m_process.waitForFinished(5000))
            kill();
    }
}

bool Peer::start()
{
    m_process.start(KyTest::testBinDir() + QStringLiteral("/pmsignalpeer"), QStringList());
    return m_process.waitForStarted(5000) && !waitFor({ QStringLiteral("ready") }).isEmpty();
}

void Peer::send(const QStringList &fields)
{
    QByteArrayList encoded;
    for (const QString &f : fields)
        encoded << f.toUtf8().toPercentEncoding();
    m_process.write(encoded.join(' ') + '\n');
}

// The prefix is compared field by field: { "joinRoomResult", "1" } matches the event
// "joinRoomResult", "1", "". The match is marked used, so the same call made again finds the next
// such event. Running the event loop between searches is what lets readLines() add events.
QStringList Peer::waitFor(const QStringList &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (int i = 0; i < m_events.size(); ++i) {
            if (!m_used.contains(i) && m_events.at(i).mid(0, prefix.size()) == prefix) {
                m_used.insert(i);
                return m_events.at(i);
            }
        }
        if (deadline.hasExpired())
            return QStringList();
        QTest::qWait(10);
    }
}

void Peer::forget()
{
    for (int i = 0; i < m_events.size(); ++i)
        m_used.insert(i);
}

void Peer::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

void Peer::readLines()
{
    m_buffer += m_process.readAllStandardOutput();
    int end = -1;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        QStringList fields;
        for (const QByteArray &part : m_buffer.left(end).split(' '))
            fields << QString::fromUtf8(QByteArray::fromPercentEncoding(part));
        m_buffer.remove(0, end + 1);
        m_events << fields;
    }
}
