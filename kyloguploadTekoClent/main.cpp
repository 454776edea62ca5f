#include "kyhttpuploadlog.h"
#include "kylogupload.h"
#include "kyprocesscheck.h"
#include "kyuploadlog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QUrl>

// KyLogUpLoad TYPE ROOM LESSON ROLE CLIENTLOG SDKLOG SDKERRORLOG HTTPLOG URL VENDORLOG
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    kyUploadLog::instance()->initLog();

    if (checkProcessRunning(QCoreApplication::applicationPid())) {
        qDebug().noquote() << QString::fromUtf8("进程已经存在！");
        return 0;
    }
    if (argc != 11) {
        qWarning().noquote() << QStringLiteral("error: (argc!=11) arg = ") + QString::number(argc);
        return -1;
    }

    const QStringList args = app.arguments();
    bool typeIsNumber = false;
    int type = args.at(1).toInt(&typeIsNumber);
    if (!typeIsNumber)
        type = -1;

    KyLogUpLoad upload(&app);
    QStringList names;
    if (type != LOG_UPLOAD_EXIT)
        names << args.at(5) << args.at(6) << args.at(7) << args.at(8) << args.at(10);

    qDebug().noquote() << QStringLiteral("loadType:") + args.at(1);
    qDebug().noquote() << QStringLiteral("roomId:") + args.at(2);
    qDebug().noquote() << QStringLiteral("lessonId:") + args.at(3);
    qDebug().noquote() << QStringLiteral("userRole:") + args.at(4);
    qDebug().noquote() << QStringLiteral("filename1:") + args.at(5);
    qDebug().noquote() << QStringLiteral("filename2:") + args.at(6);
    qDebug().noquote() << QStringLiteral("filename3:") + args.at(7);
    qDebug().noquote() << QStringLiteral("filename3:") + args.at(8);
    qDebug().noquote() << QStringLiteral("url:") + kyHttpUploadLog::loggableUrl(QUrl(args.at(9)));
    qDebug().noquote() << QStringLiteral("filename4:") + args.at(10);

    if (args.at(9).isEmpty()) {
        qWarning().noquote() << QString::fromUtf8(" error：url is empty!");
        return -1;
    }
    // The role names the staging folder and the zip in the logs folder.
    const QString role = args.at(4);
    if (role.contains(QLatin1Char('/')) || role.contains(QLatin1Char('\\')) || role == QLatin1String("..")) {
        qWarning().noquote() << QStringLiteral("error: userRole is not a plain name: ") + role;
        return -1;
    }

    upload.Init(args.at(2), args.at(3), role, names, args.at(9));
    upload.Put(LOG_UPLOAD_TYPE(type));
    return app.exec();
}
