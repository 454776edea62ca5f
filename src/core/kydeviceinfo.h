/*
 * Describes a device as a copyable value whose fields sit behind a private pointer, so fields can
 * be added without changing the class layout that users of the library compile against.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <string>

#include "kycore_export.h"

class KyDeviceInfoPrivate;

// One audio or video device of a media vendor.
class KYCORE_EXPORT KyDeviceInfo
{
public:
    enum DeviceType {
        Microphone = 0,
        Loudspeaker = 1,
        Camera = 2,
        NoDevice = 3,
    };

    KyDeviceInfo();
    KyDeviceInfo(const KyDeviceInfo &other);
    KyDeviceInfo &operator=(const KyDeviceInfo &other);
    ~KyDeviceInfo();

    std::string deviceName() const;
    std::string deviceUuid() const;
    DeviceType deviceType() const;
    int deviceIndex() const;
    unsigned deviceId() const;

    // Names longer than 256 bytes keep their last 256 bytes.
    void setDeviceName(const std::string &name);
    void setDeviceUuid(const std::string &uuid);
    void setDeviceType(DeviceType type);
    void setDeviceIndex(int index);
    void setDeviceId(unsigned id);

private:
    // Owned by this object alone, which is why the copy constructor, assignment and destructor are
    // all written by hand.
    KyDeviceInfoPrivate *d;
};

Q_DECLARE_METATYPE(KyDeviceInfo)
