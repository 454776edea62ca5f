// A second client for the loopback test: joins the lesson's channel with the given
// role and room, reports on standard output what it sees of the others, and obeys
// the commands "join", "leave", "count", "mic LEVEL" (what its microphone hears,
// 0..255) and "quit" on standard input.

#include <QCoreApplication>
#include <QImage>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

#include <agorasimulation.h>
#include <kymediamanager.h>
#include <kyoption.h>
#include <kyuserinfo.h>
#include <vendoragora.h>

#include "agoramedia.h"
#include "agoramediaeventhandler.h"

namespace {

// Callbacks of different threads say things: each line goes out in one write, so
// two lines never run into each other.
void say(const QByteArray &line)
{
    const QByteArray whole = line + '\n';
    std::fwrite(whole.constData(), 1, size_t(whole.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        say("usage: agorapeer role room");
        return 2;
    }
    KyUserInfo *user = KyUserInfo::instance();
    user->loginInfo.userRole = QByteArray(argv[1]).toInt();
    user->courseInfo.roomId = QByteArray(argv[2]).toInt();
    user->courseInfo.roomType = 1;

    VendorAgora vendor;
    KyMediaManager *media = vendor.mediaManager();
    int pictures = 0;
    QObject::connect(media, &KyMediaManager::publishStart, [] { say("published"); });
    QObject::connect(media, &KyMediaManager::cameraStateChange, [](bool local, bool enabled) {
        if (!local)
            say(enabled ? "remote-video 1" : "remote-video 0");
    });
    QObject::connect(media, &KyMediaManager::playImageChanged, [&pictures](const QImage &image) {
        if (++pictures == 3)
            say("pictures " + QByteArray::number(image.width()) + "x" + QByteArray::number(image.height()));
    });
    QObject::connect(AgoraMedia::instance()->eventHandler, &AgoraMediaEventHandler::userOffline,
                     [](uint uid) { say("offline " + QByteArray::number(uid)); });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        int end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "join") {
                vendor.start();
            } else if (command == "leave") {
                media->stopPublish();
                say("left");
            } else if (command.startsWith("mic ")) {
                agora::sim::setMicrophoneLevel(command.mid(4).toInt());
                say("mic set");
            } else if (command == "count") {
                say("count " + QByteArray::number(pictures));
            } else if (command == "quit") {
                app.quit();
            }
        }
    });

    vendor.start();
    return app.exec();
}
