#pragma once

#include <kydevicemanager.h>
#include <kymediamanager.h>
#include <kyvendormanager.h>
#include <vendor.h>

// The current media line as the device windows reach it; every getter answers null
// while no line exists, so the windows simply do nothing then.
namespace KyMediaAccess {

inline Vendor *vendor()
{
    return KyVendorManager::instance()->curVendor;
}

inline KyMediaManager *media()
{
    Vendor *v = vendor();
    return v ? v->mediaManager() : nullptr;
}

inline KyDeviceManager *devices()
{
    KyMediaManager *m = media();
    return m ? m->getDeviceManager() : nullptr;
}

inline int vendorIndex()
{
    Vendor *v = vendor();
    return v ? v->vendorName() : 0;
}

} // namespace KyMediaAccess
