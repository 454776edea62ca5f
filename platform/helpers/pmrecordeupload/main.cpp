#include "uploadserver.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    UploadServer server;
    if (!server.start())
        return 0;
    return app.exec();
}
