/*
 * Gives both network interfaces their out-of-line constructors and destructors; subclasses do the
 * measuring.
 */
#include "kynetworkmanager.h"

KYNetworkManager::KYNetworkManager(QObject *parent)
    : QObject(parent)
{
}

KYNetworkManager::~KYNetworkManager() = default;

KYDetection::KYDetection(QObject *parent)
    : QObject(parent)
{
}

KYDetection::~KYDetection() = default;
