/*
 * Gives the media interface its out-of-line constructor and destructor; subclasses do the work.
 */
#include "kymediamanager.h"

KyMediaManager::KyMediaManager(QObject *parent)
    : QObject(parent)
{
}

KyMediaManager::~KyMediaManager() = default;
