#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "kylog_export.h"
#include "singleton.h"

class QBreakpadHandlerPrivate;

// The process's crash capture: writes a minidump into the dump folder, marks the
// crash in the settings file and starts the client again.
class KYLOG_EXPORT QBreakpadHandler : public QObject
{
    Q_OBJECT

public:
    QBreakpadHandler();
    ~QBreakpadHandler() override;

    static QString version();

    void setDumpPath(const QString &path);
    QString dumpPath() const;

    void setUploadPath(const QString &path);
    QString uploadPath() const;

    void setLaunchPath(const QString &path);
    QString launchPath() const;

    void setDumpRecordPath(const QString &path);
    QString dumpRecordPath() const;

    void setUploadUrl(const QUrl &url);
    QString uploadUrl() const;

    QStringList dumpFileList() const;

    // The crash mark "IsDump" of group "DumpRecord".
    void setDumpRecord(bool isDump);
    bool dumpRecord() const;

    void launchClient();

private:
    Q_DISABLE_COPY(QBreakpadHandler)
    QBreakpadHandlerPrivate *d;
};

extern template class KYLOG_EXPORT Singleton<QBreakpadHandler>;

// The minidump callback of the exception handler.
KYLOG_EXPORT bool DumpCallback(const char *dump_dir, const char *minidump_id, void *context,
                               bool succeeded);
