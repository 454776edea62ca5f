/*
 * Formats Qt messages as records and puts them on standard error and in a log file. initLog routes
 * the messages to kyMessageOutput, which drops some known noise, builds the record and hands it to
 * the single log object under one shared lock. That object opens its file when it is first asked
 * for, and needs an existing QCoreApplication for the path.
 */
#include "kyuploadlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

QMutex &handlerLock()
{
    static QMutex lock;
    return lock;
}

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "[Debug]";
    case QtWarningMsg: return "[Warning]";
    case QtCriticalMsg: return "[Critical]";
    case QtFatalMsg: return "[Fatal]";
    case QtInfoMsg: return "[Info]";
    }
    return "[Debug]";
}

} // namespace

kyUploadLog *kyUploadLog::instance()
{
    static kyUploadLog log;
    return &log;
}

kyUploadLog::kyUploadLog()
{
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                           + QStringLiteral("/../Resources/logs/uploadlogs"));
    QDir().mkpath(folder);
    // Also when an earlier version left them readable by others.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_file.setFileName(folder + QLatin1Char('/') + m_fileName);
    // The size is checked just here, so the file may pass the limit during a run. A file of
    // exactly 1048576 bytes is kept, one of 1048577 is emptied.
    if (m_file.open(QIODevice::ReadWrite | QIODevice::Append) && m_file.size() > maxLogSize)
        m_file.resize(0);
    m_file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

kyUploadLog::~kyUploadLog()
{
    // Qt's default handler comes back first, so that a later message does not reach the closed
    // file.
    qInstallMessageHandler(nullptr);
    m_file.close();
}

void kyUploadLog::initLog()
{
    qInstallMessageHandler(kyMessageOutput);
}

void kyUploadLog::write(const QByteArray &record)
{
    if (!m_file.isOpen())
        return;
    m_file.write(record);
    m_file.write("\r\n");
    // Qt aborts after a fatal message, and a record still in the buffer would be lost.
    m_file.flush();
}

QString kyUploadLog::functionText(const char *function)
{
    const QString text = QString::fromUtf8(function ? function : "");
    const int scope = text.indexOf(QLatin1String("::"));
    if (scope < 0)
        return text;
    const int blank = text.lastIndexOf(QLatin1Char(' '), scope);
    const int paren = text.indexOf(QLatin1Char('('), scope);
    if (blank < 0 || paren < 0)
        return text;
    // For "void A::b(int)" the blank is at 4 and the parenthesis at 9, so 4 characters from 5 give
    // "A::b".
    return text.mid(blank + 1, paren - blank - 1);
}

QString kyUploadLog::formatRecord(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QString file = QString::fromUtf8(context.file ? context.file : "");
    file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const QString where = QStringLiteral("[%1][%2]").arg(file).arg(context.line);
    // All five texts go in with one arg call, so a "%1" inside the message is not replaced.
    return QStringLiteral("%1[%2]%3[%4] %5\r\n")
        .arg(QLatin1String(levelWord(type)),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss-z")),
             where, functionText(context.function), message);
}

void kyMessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("QPainter::setRenderHint")))
        return;
    QMutexLocker locker(&handlerLock());
    if (type == QtWarningMsg
        && (message.contains(QLatin1String("libpng")) || message.contains(QLatin1String("QBackingStore::endPaint()"))))
        return;
    const QString record = kyUploadLog::formatRecord(type, context, message);
    const QByteArray local = record.toLocal8Bit();
    std::fprintf(stderr, "%s\n", local.constData());
    std::fflush(stderr);
    kyUploadLog::instance()->write(record.toLocal8Bit());
}
