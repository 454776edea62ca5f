#pragma once

#include <kydevicemanager.h>
#include <kymediamanager.h>
#include <kyoption.h>
#include <kyvendormanager.h>
#include <vendor.h>

#include <QString>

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

// The key of group "device" in the video settings under which the current line
// keeps the chosen camera.
inline QString cameraKey()
{
    return vendorIndex() == 4 ? QStringLiteral("cameraid_tal") : QStringLiteral("cameraid");
}

// Remembers a camera as the user's choice ("-1": no camera) and switches the line
// to it. A lesson sends video only for a remembered camera. An empty choice, or the
// one already stored, changes nothing; the answer says whether it was stored.
inline bool chooseCamera(const QString &id, const QString &name, bool inClass)
{
    const QString device = QStringLiteral("device");
    const QString key = cameraKey();
    KyOption *video = KyOption::videoSettings();
    if (id.isEmpty() || video->getOption(device, key).toString() == id)
        return false;
    video->setOption(device, key, id);
    video->setOption(device, QStringLiteral("cameraname"), name);
    if (id == QLatin1String("-1")) {
        video->setOption(device, QStringLiteral("cameraid_tal"), QStringLiteral("-1"));
        video->setOption(device, QStringLiteral("cameraid"), QStringLiteral("-1"));
    } else {
        // The other line's key is emptied: its ids name other devices.
        video->setOption(device, key == QLatin1String("cameraid") ? QStringLiteral("cameraid_tal")
                                                                  : QStringLiteral("cameraid"),
                         QString());
    }
    if (KyMediaManager *m = media())
        m->cameraChanged(id.toStdString(), inClass);
    return true;
}

} // namespace KyMediaAccess
