#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <global.h>

#include "kytal_export.h"

// The hub every report of the line's SDK threads travels through. It belongs to the
// GUI thread; receivers there get its signals queued.
class KYTAL_EXPORT KyTalSignals : public QObject
{
    Q_OBJECT
public:
    static KyTalSignals *instance();

signals:
    void sigPublishStart();
    void sigPlayStart();
    void sigStopFinished();
    void sigPlayImageChanged(const QImage &image);
    void sigPublishImageChanged(const QImage &image);
    void sigAssistantPlayImageChanged(const QImage &image, Global::Role role);
    void sigErrors(QString title, QString msg, int type);
    void sigMediaConnect(const QString &id);
    void sigMediaDisconnect(const QString &id);
    void sigCameraStateChange(bool bLocal, bool bEnable);
    void sigRecordAudioVolume(int volume);
    void sigPlaybackAudioVolume(int volume);
    void sigRecordAudioMaxValueList(const QList<int> &volumes);
    void sigNetworkQuality(Global::NetworkState state);
    void sigMediaBandwidth(long send, long receive);
    void sigOverlayFilePosChange(int pos, int duration);
    void sigRestoreAudioInVolume();
    void sigRestorePlayoutVolume();
    void sigDeviceStateChanged();
    void sigPlayButtonStop();
    void sigJoinChannelResult(bool success, int errorCode, QString mess);
    // One remote participant's own level (its player's report); 0 once its player stops.
    void sigUserAudioVolume(QString userId, int volume);

private:
    KyTalSignals();
};
