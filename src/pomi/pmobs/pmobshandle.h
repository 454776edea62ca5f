#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

#include <obs.h>

#include "pomi_export.h"

class PomiOutput;

struct PmVideoInfo
{
    int fps = 0;
    int width = 0;
    int height = 0;
};

// Camera pictures of one scene: the local camera on the left half of the canvas,
// the remote camera on the right half. Owns its two frame records.
struct CameraYUVSource
{
    CameraYUVSource() = default;
    ~CameraYUVSource();
    CameraYUVSource(const CameraYUVSource &) = delete;
    CameraYUVSource &operator=(const CameraYUVSource &) = delete;

    QString localName;
    obs_source_frame *localFrame = nullptr;
    QString remoteName;
    obs_source_frame *remoteFrame = nullptr;
};

// One composition: a scene on output channel 0 with media-file items and the two
// camera items, PCM audio sources on channels 11 to 63, audio-device sources, media
// playback control, and the local (file) and server (stream) recordings through its
// PomiOutput. Lives on the GUI thread; the core must have been started before
// (PmOBSInit::initOBSModules).
class POMI_EXPORT PmOBSHandle : public QObject
{
    Q_OBJECT
public:
    enum OBSMode {
        OBSModeRecord = 0,
        OBSModeLive = 1
    };
    Q_ENUM(OBSMode)

    PmOBSHandle(const QColor &background, const PmVideoInfo &video, OBSMode mode, QObject *parent = nullptr);
    ~PmOBSHandle() override;

    void init();
    void openOBSLog();
    void createDefaultScene();
    obs_scene_t *addScene();
    void removeScene();
    void fitToScreen();
    int getSpaceChannel();

    void addVideo(const std::string &path);
    void videoSeekChanged(int pos);
    void setVideoVolume(int volume);
    void setVideoMute(bool mute);
    void pauseVideo(bool pause);
    void closeVideo();

    QString addAudioSource();
    void destroyAudioSource(const QString &name);
    void addRecordAudioSource();
    void deleteRecordAudioSource();
    void setAudioData(bool local, const QByteArray &pcm, int sampleRate, int channels, int passThrough,
                      obs_source_audio audio);
    bool hasAudioDevices(const char *sourceKind);
    void resetAudioDevice(const char *sourceKind, const char *deviceId, const char *name, int channel);

    void addCameraYuvSource();
    void removeCameraYuvSource();
    void setCameraYuvSourceData(bool local, const QByteArray &i420, int width, int height);

    void startLocalRecord(const QString &path, int quality);
    void stopLocalRecord();
    bool isRecordingActive();
    bool isStreamingActive();
    void startServerRecord();
    void stopServerRecord();
    void updateRtmpService(int bitrate, const QString &server, const QString &key, bool useAuth,
                           const QString &username, const QString &password);

    PmVideoInfo videoInfo() const { return m_videoInfo; }
    obs_scene_t *currentScene() const { return m_currentScene; }
    QString localPcmName() const { return m_localPcmName; }
    QString remotePcmName() const { return m_remotePcmName; }
    QString currentMediaName() const { return m_currentMediaName; }

    Q_INVOKABLE void outputObsLog(int level, QString msg);

    static void obsLog(int level, const char *format, va_list args, void *param);

signals:
    void mediaPlayCallBack(int pos, int duration);
    void audioFrameCallback(int samplerate, int channel, int nb_sample, int format, QByteArray frame);
    void localRecordStarted();
    void serverRecordStarted();
    void stopLocalRecordFinished();
    void stopServerRecordFinished();

public slots:
    void onPlayCallBack(int pos, int duration, QByteArray input);
    void onRtmpStreamResult(int type, int code);
    void onStopStreamTimeout();
    void onRecorderResult(int type, int code);

private:
    template <typename F>
    void forEachMediaSource(F f);
    QString uniqueSourceName(const QString &pattern, int range) const;

    int m_mediaVolume = 0;
    int m_seekPosition = 0;
    bool m_mediaMute = false;
    bool m_mediaPause = false;
    QString m_currentMediaName;
    PmVideoInfo m_videoInfo;
    OBSMode m_mode = OBSModeRecord;
    QColor m_background;
    PomiOutput *m_output = nullptr;
    obs_scene_t *m_currentScene = nullptr;
    QTimer m_stopStreamTimer;
    QHash<QString, obs_source_audio *> m_pcmFrames;
    QHash<obs_scene_t *, CameraYUVSource *> m_cameraSources;
    QHash<QString, int> m_pcmChannels;
    QHash<QString, int> m_pcmCapacity; // bytes of each PCM frame record's data plane
    QString m_localPcmName;
    QString m_remotePcmName;
    qint64 m_localFirstPacketTime = 0;
    qint64 m_remoteFirstPacketTime = 0;
};

// Handed to the core.
bool centerAlignSelectedItems(obs_scene_t *scene, obs_sceneitem_t *item, void *param);
void play_process_callback(int pos, int duration, char *input);
void audio_frame_process_callback(int sampleRate, int channels, int nb_samples, int format, int size, void *data,
                                  const obs_source_audio *audio, char *input);
