/*
 * Registers the model pointer type by name at load time, before services are constructed.
 */
#include "kysignalservice.h"

namespace {
const int kModelPointerType = qRegisterMetaType<QAbstractItemModel *>("QAbstractItemModel*");
}

KySignalService::KySignalService(QObject *parent)
    : QObject(parent)
{
    Q_UNUSED(kModelPointerType)
}

KySignalService::~KySignalService() = default;
