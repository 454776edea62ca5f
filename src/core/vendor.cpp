/*
 * Starts a vendor with no stop type; subclasses supply the behaviour.
 */
#include "vendor.h"

Vendor::Vendor(QObject *parent)
    : QObject(parent)
    , stopType(Global::STOP_NONE)
{
}

Vendor::~Vendor() = default;
