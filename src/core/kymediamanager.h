#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <string>

#include "global.h"
#include "kycore_export.h"

class KyDeviceManager;

// A media vendor's audio and video: publishing, playing, device tests, mixing of an
// audio file and the network test. Windows connect its signals by signature text.
class KYCORE_EXPORT KyMediaManager : public QObject
{
    Q_OBJECT
public:
    explicit KyMediaManager(QObject *parent = nullptr);
    ~KyMediaManager() override;

    virtual void initMedia() = 0;
    virtual void releaseMedia() = 0;
    virtual void initOBS() = 0;
    virtual KyDeviceManager *getDeviceManager() = 0;
    virtual bool startLoudspeakerTest(const std::string &file, const std::string &device) = 0;
    virtual void stopLoudspeakerTest() = 0;
    virtual bool startMicrophoneTest(const std::string &device) = 0;
    virtual void stopMicrophoneTest() = 0;
    virtual bool startCameraTest(const std::string &device) = 0;
    virtual void stopCameraTest() = 0;
    virtual void startLocalPublish() = 0;
    virtual void stopPublish() = 0;
    virtual void stopPlay() = 0;
    virtual bool isPublishing() = 0;
    virtual bool isPlaying() = 0;
    virtual void cameraChanged(const std::string &device, bool enable) = 0;
    virtual void startRecord() = 0;
    virtual void stopRecord() = 0;
    virtual void playAv(const std::string &file, int volume, bool muteMicrophone) = 0;
    virtual void closeAv() = 0;
    virtual void pauseAv(bool pause) = 0;
    virtual void avSeekChanged(int position) = 0;
    virtual void setAvVolume(int volume) = 0;
    virtual void startNetworkTest() = 0;
    virtual void stopNetworkTest() = 0;

signals:
    void publishStart();
    void publishAlreadyStart();
    void playStart();
    void stopFinished();
    void publishImageChanged(const QImage &image);
    void playImageChanged(const QImage &image);
    void assistantPlayImageChanged(const QImage &image, Global::Role role);
    void errors(QString text, QString detail, int code);
    void mediaReconnect(const QString &id);
    void mediaDisconnect(const QString &id);
    void cameraStateChange(bool bLocal, bool bEnable);
    void mediaLocalPcm(const QByteArray &data, int channel, int sampleRate);
    void mediaRemotePcm(const QByteArray &data, int channel, int sampleRate);
    void localRecordAudioVolumeChanged(int volume);
    void localRecordAudioVolumeListChanged(const QList<int> &volumes, int maxVolume = 32768);
    void remotePlayAudioVolumeChanged(int volume);
    void cameraYUVData(bool bLocal, const QByteArray &data, int width, int height);
    void meidaNetworkState(Global::NetworkState state);
    void mediaBandwidth(long send_bandwidth, long recv_bandwidth);
    void testNetworkFinished(Global::NetworkState state);
    void playAvValueChanged(int pos, int duration);
    void signalStartRecord(const QString &file, const QString &vender);
    void signalStopRecord();
    // One participant's own speaking level (0 to 32767) as the line hears it; uid is
    // the participant's number in the media channel (on the Agora line the role: 1
    // teacher, 2 student, 4 assistant). A participant who leaves or stops sending
    // falls to 0.
    void userAudioVolumeChanged(int uid, int volume);
};
