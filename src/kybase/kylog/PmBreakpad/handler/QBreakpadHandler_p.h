/*
 * Holds the state behind QBreakpadHandler: the configured paths and upload address, and the
 * installed exception handler.
 */
#pragma once

#include <QString>
#include <QUrl>

namespace google_breakpad {
class ExceptionHandler;
}

class QBreakpadHandlerPrivate
{
public:
    google_breakpad::ExceptionHandler *exceptionHandler = nullptr;
    QString dumpPath;
    QUrl uploadUrl;
    QString uploadPath;
    QString launchPath;
    QString dumpRecordPath;
};
