/*
 * Support for tests of the OBS code: it puts the plug-in modules in place, turns JSON text into Qt
 * values, sums up bytes for comparison and records the Qt log. A LogCapture holds the message
 * handler from its construction to its destruction. The handler finds the current object through
 * static pointers, so two captures must not exist at the same time. Lines may come from several
 * threads, which is why the list is read and changed under a lock.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <string>

#include <kytest.h>

namespace ObsTest {

// The plug-in modules beside the test program, as the bundle has them (the test
// runner copies only the files directly inside MacOS/).
inline bool stagePlugins()
{
    const QString from = KyTest::buildBundleDir() + QStringLiteral("/MacOS/PoMi_Plugins");
    const QString to = KyTest::macosDir() + QStringLiteral("/PoMi_Plugins");
    QDir().mkpath(to);
    const QStringList modules = QDir(from).entryList({QStringLiteral("*.so")}, QDir::Files);
    for (const QString &module : modules) {
        // QFile::copy does not overwrite, so a module left by an earlier run has to go first.
        QFile::remove(to + QLatin1Char('/') + module);
        if (!QFile::copy(from + QLatin1Char('/') + module, to + QLatin1Char('/') + module))
            return false;
    }
    return !modules.isEmpty();
}

inline QJsonObject object(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

inline QJsonArray array(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
}

inline quint32 checksum(const QByteArray &data)
{
    // The order of the bytes counts, unlike in a plain sum. The cast to quint8 keeps bytes above
    // 127 from being sign-extended.
    quint32 sum = 2166136261u;
    for (char c : data)
        sum = (sum ^ quint8(c)) * 16777619u;
    return sum;
}

// Every message of the Qt log while installed.
class LogCapture
{
public:
    LogCapture() { s_self = this; s_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(s_previous); s_self = nullptr; }
    QStringList lines() const
    {
        QMutexLocker lock(&m_lock);
        return m_lines;
    }
    bool contains(const QString &text) const
    {
        for (const QString &line : lines())
            if (line.contains(text))
                return true;
        return false;
    }
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_lines.clear();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_self) {
            QMutexLocker lock(&s_self->m_lock);
            s_self->m_lines << message;
        }
        // Debug lines are recorded but not passed on. QtInfoMsg has a higher value than
        // QtWarningMsg, so info lines do pass.
        if (s_previous && type >= QtWarningMsg)
            s_previous(type, context, message);
    }
    static inline LogCapture *s_self = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    mutable QMutex m_lock;
    QStringList m_lines;
};

} // namespace ObsTest
