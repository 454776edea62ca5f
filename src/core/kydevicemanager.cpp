/*
 * Remembers the volumes and mute flags passed to the base setters; reaching a real device is left
 * to subclasses. Volumes are kept as given, with no range applied.
 */
#include "kydevicemanager.h"

class KyDeviceManagerPrivate
{
public:
    int loudspeakerVolume = 0;
    int microphoneVolume = 0;
    bool loudspeakerMute = false;
    bool microphoneMute = false;
};

KyDeviceManager::KyDeviceManager(QObject *parent)
    : QObject(parent)
    , d(new KyDeviceManagerPrivate)
{
}

KyDeviceManager::~KyDeviceManager()
{
    delete d;
}

void KyDeviceManager::setLoudspeakerVolume(int volume) { d->loudspeakerVolume = volume; }
void KyDeviceManager::setMicrophoneVolume(int volume) { d->microphoneVolume = volume; }
void KyDeviceManager::setLoudspeakerMute(bool mute) { d->loudspeakerMute = mute; }

void KyDeviceManager::setMicrophoneMute(bool mute)
{
    d->microphoneMute = mute;
    // Sent after the flag is stored, so a directly connected slot already reads the new value. It
    // goes out on each call, even when the flag stays the same.
    emit sigMicrophoneMuteStatusChange(mute);
}

int KyDeviceManager::loudspeakerVolume() const { return d->loudspeakerVolume; }
int KyDeviceManager::microphoneVolume() const { return d->microphoneVolume; }
bool KyDeviceManager::loudspeakerMute() const { return d->loudspeakerMute; }
bool KyDeviceManager::microphoneMute() const { return d->microphoneMute; }
