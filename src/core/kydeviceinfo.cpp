/*
 * Stores a device description in a heap record that each KyDeviceInfo owns alone. Copying
 * duplicates the record, so a change to one object does not show in another.
 */
#include "kydeviceinfo.h"

class KyDeviceInfoPrivate
{
public:
    std::string deviceName;
    KyDeviceInfo::DeviceType deviceType = KyDeviceInfo::NoDevice;
    int deviceIndex = -1;
    std::string deviceUuid;
    unsigned deviceId = 0;
};

namespace {
constexpr std::size_t kMaxNameBytes = 256;
}

KyDeviceInfo::KyDeviceInfo()
    : d(new KyDeviceInfoPrivate)
{
}

KyDeviceInfo::KyDeviceInfo(const KyDeviceInfo &other)
    : d(new KyDeviceInfoPrivate(*other.d))
{
}

// Copies the fields into the record this object already has, so d keeps its address and nothing
// has to be freed.
KyDeviceInfo &KyDeviceInfo::operator=(const KyDeviceInfo &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

KyDeviceInfo::~KyDeviceInfo()
{
    delete d;
}

std::string KyDeviceInfo::deviceName() const { return d->deviceName; }
std::string KyDeviceInfo::deviceUuid() const { return d->deviceUuid; }
KyDeviceInfo::DeviceType KyDeviceInfo::deviceType() const { return d->deviceType; }
int KyDeviceInfo::deviceIndex() const { return d->deviceIndex; }
unsigned KyDeviceInfo::deviceId() const { return d->deviceId; }

void KyDeviceInfo::setDeviceName(const std::string &name)
{
    // With 300 bytes, substr starts at 300 - 256 = 44 and keeps bytes 44 to 299. A name of exactly
    // 256 bytes is stored whole.
    if (name.size() > kMaxNameBytes)
        d->deviceName = name.substr(name.size() - kMaxNameBytes);
    else
        d->deviceName = name;
}

void KyDeviceInfo::setDeviceUuid(const std::string &uuid) { d->deviceUuid = uuid; }
void KyDeviceInfo::setDeviceType(DeviceType type) { d->deviceType = type; }
void KyDeviceInfo::setDeviceIndex(int index) { d->deviceIndex = index; }
void KyDeviceInfo::setDeviceId(unsigned id) { d->deviceId = id; }
