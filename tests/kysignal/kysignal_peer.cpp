// The other participant of a two-client test: a KySignalHandle in its own process.
//   kysignal_peer --user ID --nick NAME --role 1|2 --token ROOM_TOKEN
// Reads commands on standard input (one a line) and prints every facade signal it
// receives on standard output, rendered like SignalReceiver::lines, and the outcome
// of its own chat messages ("held TEXT", "sent TEXT", "failed TEXT").
//   join | exit | chat TEXT | paint DOC PAGE | start LINE TIME | stop | doc ID | broadcast CODE TEXT | members
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "signalreceiver.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value = [&](const char *name) {
        const int i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    KyUserInfo *info = KyUserInfo::instance();
    info->loginInfo.userId = value("--user");
    info->loginInfo.userName = value("--user");
    info->loginInfo.userNickName = value("--nick");
    info->loginInfo.userRole = value("--role").toInt();
    info->courseInfo.roomId = 123;
    info->courseInfo.lessonId = 45;
    info->courseInfo.roomName = QStringLiteral("Math");
    info->courseInfo.token2 = value("--token");

    KySignalHandle *h = KySignalHandle::instance();
    SignalReceiver rx(h);
    QObject::connect(h, &KySignalHandle::sigChatMessageHeld, &rx,
                     [&rx](const QString &text) { rx.lines << QStringLiteral("held ") + text; });
    QObject::connect(h, &KySignalHandle::sigChatMessageSent, &rx,
                     [&rx](const QString &text) { rx.lines << QStringLiteral("sent ") + text; });
    QObject::connect(h, &KySignalHandle::sigChatMessageFailed, &rx,
                     [&rx](const QString &text) { rx.lines << QStringLiteral("failed ") + text; });
    int printed = 0;
    QTimer printer;
    QObject::connect(&printer, &QTimer::timeout, [&] {
        for (; printed < rx.lines.size(); ++printed)
            std::printf("%s\n", rx.lines.at(printed).toUtf8().constData());
        std::fflush(stdout);
    });
    printer.start(10);

    const auto run = [h](const QString &line) {
        const QString cmd = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (cmd == QLatin1String("join"))
            h->joinGroup(QString());
        else if (cmd == QLatin1String("chat"))
            h->chat(rest);
        else if (cmd == QLatin1String("paint"))
            h->whiteboardPaint(QString(), rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1, 1).toInt(), 2, 0);
        else if (cmd == QLatin1String("start"))
            h->onStartLive(rest.section(QLatin1Char(' '), 0, 0).toInt(), rest.section(QLatin1Char(' '), 1, 1));
        else if (cmd == QLatin1String("stop"))
            h->onStopLive();
        else if (cmd == QLatin1String("doc"))
            h->whiteboardCreateDoc(rest, QString(), QStringLiteral("Sign in"), QStringLiteral("http://127.0.0.1:9/"),
                                   QStringLiteral("http://127.0.0.1:9/login.html"), 1, 2, {});
        else if (cmd == QLatin1String("broadcast"))
            h->sendBroadcastRpc(static_cast<KySignalEventType>(rest.section(QLatin1Char(' '), 0, 0).toInt()),
                                rest.section(QLatin1Char(' '), 1));
        else if (cmd == QLatin1String("members"))
            h->getGroupMembers();
        else if (cmd == QLatin1String("exit"))
            h->exiGroup(QString(), KyUserInfo::instance()->loginInfo.userId);
    };
    std::thread reader([&app, run] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString l = QString::fromStdString(line);
            QMetaObject::invokeMethod(&app, [run, l] { run(l); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    reader.detach();
    h->connectServer();
    const int rc = app.exec();
    h->quit();
    std::fflush(stdout);
    std::_Exit(rc); // the signaling client lives until the process ends
}
