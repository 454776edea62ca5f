/*
 * Sets the contract between the client and a vendor's device handling. Listing, choosing and
 * restoring are pure virtual, while volumes and mute flags have a base implementation that records
 * the value for the getters.
 */
#pragma once

#include <QList>
#include <QObject>
#include <string>

#include "kycore_export.h"
#include "kydeviceinfo.h"

class KyDeviceManagerPrivate;

// A media vendor's devices: lists, choice, volumes and mute flags.
class KYCORE_EXPORT KyDeviceManager : public QObject
{
    Q_OBJECT
public:
    explicit KyDeviceManager(QObject *parent = nullptr);
    ~KyDeviceManager() override;

    virtual QList<KyDeviceInfo> getCameraList() = 0;
    virtual QList<KyDeviceInfo> getMicrophoneList() = 0;
    virtual QList<KyDeviceInfo> getLoudspeakerList() = 0;
    virtual std::string getLoudspeaker() = 0;
    virtual std::string getMicrophone() = 0;
    virtual std::string getCamera() = 0;
    virtual void setLoudspeaker(const std::string &id) = 0;
    virtual void setMicrophone(const std::string &id) = 0;
    virtual void setCamera(const std::string &id) = 0;
    virtual void restoreLoudspeakerVolume() = 0;
    virtual void restoreMicrophoneVolume() = 0;
    // An override of this or the next three setters has to call the base version, or the matching
    // getter keeps returning the old value: the getters are not virtual and read only the base
    // record.
    virtual void setLoudspeakerVolume(int volume);
    virtual void setMicrophoneVolume(int volume);
    virtual void setLoudspeakerMute(bool mute);
    virtual void setMicrophoneMute(bool mute);

    int loudspeakerVolume() const;
    int microphoneVolume() const;
    bool loudspeakerMute() const;
    bool microphoneMute() const;

signals:
    void sigMicrophoneMuteStatusChange(bool mute);

private:
    Q_DISABLE_COPY(KyDeviceManager)
    KyDeviceManagerPrivate *d;
};
