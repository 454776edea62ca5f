#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The log upload tool's own log: Resources/logs/uploadlogs/log_upload.log, emptied
// at start when it has grown beyond 1 MiB. Every message of the tool goes to
// standard error and to that file through kyMessageOutput.
class kyUploadLog : public QObject
{
    Q_OBJECT
public:
    static kyUploadLog *instance();
    ~kyUploadLog() override;

    // Installs kyMessageOutput as the process's message handler.
    void initLog();

    // Writes one finished record to the log file (when it is open).
    void write(const QByteArray &record);

    // One record without its line end: level, time, source file and line, function,
    // message.
    static QString formatRecord(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // The function text of a record: "void KyLogUpLoad::upLoad()" gives
    // "KyLogUpLoad::upLoad"; a text without a blank before its first "::" stays whole.
    static QString functionText(const char *function);

    static constexpr qint64 maxLogSize = 1048576;

private:
    kyUploadLog();

    QString m_fileName = QStringLiteral("log_upload.log");
    QFile m_file;
};

void kyMessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message);
