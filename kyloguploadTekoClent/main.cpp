/*
 * Checks the command line of the log upload tool and starts one upload. main sets up the
 * application and the log, leaves when the same program already runs, then checks the argument
 * count, type, address and names in that order. A refused argument is logged, explained through
 * printUsage and ends the run with -1. Only when these checks pass are Init and Put called, and
 * the event loop then runs until it is told to quit.
 */
#include "kyhttpuploadlog.h"
#include "kylogupload.h"
#include "kyprocesscheck.h"
#include "kyuploadlog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStringList>
#include <QUrl>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Longest room id, lesson id or role accepted on the command line.
const int kMaxPlainNameLength = 64;

// An empty value passes. "a..b" is refused although it has no slash, since ".." is looked for
// anywhere in the text.
bool isPlainName(const QString &value)
{
    if (value.size() > kMaxPlainNameLength || value.contains(QLatin1String("..")))
        return false;
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

// A refused value for the log: cut to the limit, control characters as "?".
QString shownValue(const QString &value)
{
    // Cutting comes first, so the loop and the log line stay short however long the argument is:
    // 70 characters give the first 64 and "...".
    QString shown = value.left(kMaxPlainNameLength);
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return value.size() > kMaxPlainNameLength ? shown + QStringLiteral("...") : shown;
}

// What the tool takes, for a person who runs it by hand; TekoClient starts it with
// these ten arguments itself.
void printUsage(const QString &why)
{
    const QString logs = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/logs");
    // The three values are filled in by one arg call, so a "%2" that came into the reason with a
    // refused argument stays as it is.
    const QString text = QStringLiteral(
        "KyLogUpLoad: %1\n"
        "usage: KyLogUpLoad TYPE ROOM LESSON ROLE CLIENTLOG SDKLOG SDKERRORLOG HTTPLOG URL VENDORLOG\n"
        "  TYPE         0 at classroom entry: earlier runs' logs and crash dumps are moved and sent\n"
        "               1 on the user's request: the five logs named below are copied and sent\n"
        "               2 at quit: as 0, with the TAL SDK logs, after 5 s\n"
        "  ROOM LESSON ROLE\n"
        "               room id, lesson id and user role; each at most %2 characters, without\n"
        "               control characters, \"/\", \"\\\" or \"..\"\n"
        "  CLIENTLOG SDKLOG SDKERRORLOG HTTPLOG\n"
        "               names (without folder) of this run's client, SDK, SDK error and HTTP\n"
        "               logs in the logs folder\n"
        "  URL          the address the zipped logs are uploaded to (not empty)\n"
        "  VENDORLOG    name of the vendor SDK log; may be empty (\"\")\n"
        "The logs folder is %3; the tool's own log is its uploadlogs/log_upload.log.\n")
        .arg(why, QString::number(kMaxPlainNameLength), QDir::cleanPath(logs));
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

// KyLogUpLoad TYPE ROOM LESSON ROLE CLIENTLOG SDKLOG SDKERRORLOG HTTPLOG URL VENDORLOG
int main(int argc, char *argv[])
{
    // Logs are private: every folder and file this tool creates is the user's alone.
    ::umask(077);
    // Has to exist before the log object, which takes its folder from applicationDirPath.
    QCoreApplication app(argc, argv);
    kyUploadLog::instance()->initLog();

    // The log is already installed here, so the message is recorded. A second start is no error
    // and returns 0.
    if (checkProcessRunning(QCoreApplication::applicationPid())) {
        qDebug().noquote() << QString::fromUtf8("进程已经存在！");
        return 0;
    }
    // argc counts the program name too, so ten arguments make 11. Past this check args.at(1) to
    // args.at(10) exist.
    if (argc != 11) {
        qWarning().noquote() << QStringLiteral("error: (argc!=11) arg = ") + QString::number(argc);
        printUsage(QStringLiteral("takes 10 arguments, %1 given").arg(argc - 1));
        return -1;
    }

    const QStringList args = app.arguments();
    bool typeIsNumber = false;
    int type = args.at(1).toInt(&typeIsNumber);
    // toInt gives 0 for a text such as "abc", which would pass as upload type 0; -1 is refused
    // below.
    if (!typeIsNumber)
        type = -1;
    if (type != LOG_UPLOAD_START && type != LOG_UPLOAD_RUN && type != LOG_UPLOAD_EXIT) {
        qWarning().noquote() << QStringLiteral("error(eType[0,2]) type:") + shownValue(args.at(1));
        printUsage(QStringLiteral("the upload type \"%1\" is none of 0, 1 and 2").arg(shownValue(args.at(1))));
        return -1;
    }

    // Declared after app, so it is destroyed before it.
    KyLogUpLoad upload(&app);
    QStringList names;
    // Argument 9 is the address and is left out of the names. For the exit type the list stays
    // empty.
    if (type != LOG_UPLOAD_EXIT)
        names << args.at(5) << args.at(6) << args.at(7) << args.at(8) << args.at(10);

    qDebug().noquote() << QStringLiteral("loadType:") + args.at(1);
    qDebug().noquote() << QStringLiteral("roomId:") + shownValue(args.at(2));
    qDebug().noquote() << QStringLiteral("lessonId:") + shownValue(args.at(3));
    qDebug().noquote() << QStringLiteral("userRole:") + shownValue(args.at(4));
    qDebug().noquote() << QStringLiteral("filename1:") + args.at(5);
    qDebug().noquote() << QStringLiteral("filename2:") + args.at(6);
    qDebug().noquote() << QStringLiteral("filename3:") + args.at(7);
    qDebug().noquote() << QStringLiteral("filename3:") + args.at(8);
    qDebug().noquote() << QStringLiteral("url:") + kyHttpUploadLog::loggableUrl(QUrl(args.at(9)));
    qDebug().noquote() << QStringLiteral("filename4:") + args.at(10);

    if (args.at(9).isEmpty()) {
        qWarning().noquote() << QString::fromUtf8(" error：url is empty!");
        printUsage(QStringLiteral("the upload address (argument 9) is empty"));
        return -1;
    }
    // Room, lesson and role name the staging folder, the zip and the remote folder,
    // and travel in HTTP headers: each must be a short plain name.
    const struct { const char *label; QString value; } plain[] = {
        {"roomId", args.at(2)}, {"lessonId", args.at(3)}, {"userRole", args.at(4)}};
    for (const auto &p : plain) {
        if (!isPlainName(p.value)) {
            qWarning().noquote() << QStringLiteral("error: %1 is not a plain name: ").arg(QLatin1String(p.label))
                                        + shownValue(p.value);
            printUsage(QStringLiteral("the %1 \"%2\" is not a plain name").arg(QLatin1String(p.label), shownValue(p.value)));
            return -1;
        }
    }

    // Init hands over the checked values before Put gets the chosen type. Both run before exec, so
    // whatever they queue on the event loop is handled there.
    upload.Init(args.at(2), args.at(3), args.at(4), names, args.at(9));
    upload.Put(LOG_UPLOAD_TYPE(type));
    return app.exec();
}
