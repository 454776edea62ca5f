#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "kytest.h"
#include "servicedouble.h"
#include "x11windows.h"

// The real client program of the test's bundle, run as a child process against
// the service double. Its log records are echoed on standard error and collected.
class ClientProcess
{
public:
    ~ClientProcess() { stop(); }

    void start(const QStringList &args = {})
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setWorkingDirectory(KyTest::macosDir());
        m_process.start(KyTest::macosDir() + QStringLiteral("/TekoClient"), args);
    }
    bool waitForStarted() { return m_process.waitForStarted(10000); }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QByteArray output()
    {
        m_output += m_process.readAll();
        return m_output;
    }

    // Waits, processing events, until the output holds the text.
    bool waitFor(const QByteArray &text, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!output().contains(text)) {
            if (t.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return output().contains(text);
            QTest::qWait(50);
        }
        return true;
    }
    bool waitForExit(int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (m_process.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
            QTest::qWait(50);
        output();
        return m_process.state() == QProcess::NotRunning;
    }
    // Waits for a mapped top-level window of the process other than those given.
    X11Windows::Window waitForWindow(const QList<unsigned long> &except = {}, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && m_process.state() != QProcess::NotRunning) {
            for (const X11Windows::Window &w : X11Windows::mappedOf(pid()))
                if (!except.contains(w.id))
                    return w;
            QTest::qWait(100);
        }
        return X11Windows::Window();
    }

    // The values of "launch percentage" in the order they were logged.
    QList<int> progressValues()
    {
        QList<int> values;
        const QRegularExpression re(QStringLiteral("launch percentage\\s+(\\d+)"));
        auto it = re.globalMatch(QString::fromUtf8(output()));
        while (it.hasNext())
            values << it.next().captured(1).toInt();
        return values;
    }

    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};

namespace ClientSetup {

// Points every service address of the bundle's settings at the double.
inline bool pointSettingsAt(const KyTest::ServiceDouble &svc, const QByteArray &extra = QByteArray())
{
    const QString path = KyTest::resourcesDir() + QStringLiteral("/config/setting.ini");
    static QByteArray original;
    if (original.isEmpty())
        original = KyTest::readFile(path);
    QString text = QString::fromUtf8(original);
    text.replace(QRegularExpression(QStringLiteral("https://[a-z]+\\.teko\\.example\\.invalid")), svc.httpUrl());
    return KyTest::writeFile(path, text.toUtf8() + "\n" + extra);
}

// The double's requests in arrival order as "METHOD path".
inline QStringList requestOrder(const KyTest::ServiceDouble &svc)
{
    QStringList order;
    for (const QJsonValue &v : svc.requests()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("kind")).toString() == QLatin1String("http"))
            order << o.value(QStringLiteral("method")).toString() + QLatin1Char(' ') + o.value(QStringLiteral("path")).toString();
    }
    return order;
}

// The analytics events the collector received, decoded from their "data" item.
inline QList<QJsonObject> analyticsEvents(const KyTest::ServiceDouble &svc)
{
    QList<QJsonObject> events;
    for (const QJsonValue &v : svc.requests(QStringLiteral("/sa"))) {
        const QString data = v.toObject().value(QStringLiteral("query")).toObject().value(QStringLiteral("data")).toString();
        events << QJsonDocument::fromJson(QByteArray::fromBase64(data.toLatin1())).object();
    }
    return events;
}

// Where the tests keep the pictures they take, for a person to look at.
inline QString grabDir()
{
    const QString dir = QStringLiteral(KY_BUILD_DIR) + QStringLiteral("/tests/grabs/tekoclient");
    QDir().mkpath(dir);
    return dir;
}

// A launch link of the service's web pages for the given parameters.
inline QString launchUrl(const QString &params)
{
    QString b64 = QString::fromLatin1(params.toUtf8().toBase64());
    b64.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('='), QLatin1Char('.'));
    return QStringLiteral("tekoclient://?") + b64;
}

} // namespace ClientSetup
