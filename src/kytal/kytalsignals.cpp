#include "kytalsignals.h"

#include <QCoreApplication>
#include <QThread>

KyTalSignals::KyTalSignals()
{
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<Global::Role>("Global::Role");
    qRegisterMetaType<Global::NetworkState>("Global::NetworkState");
    // First used on an SDK thread, the hub still belongs to the GUI thread.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (thread() != app->thread())
            moveToThread(app->thread());
    }
}

KyTalSignals *KyTalSignals::instance()
{
    static KyTalSignals hub;
    return &hub;
}
