#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>

#include <obs.h>

#include "pmprocesspipe.h"
#include "pomi_export.h"

class QTimer;

// Encoders and outputs of the composition: an H.264 and an AAC encoder shared by a
// file output (local recording as FLV) and an RTMP stream output with a custom
// service (server recording). A recording given a window goes instead to the
// recorder program PoMi_Recorder of the application folder, fed with audio packets
// through a pipe to its standard input.
class POMI_EXPORT PomiOutput : public QObject
{
    Q_OBJECT
public:
    PomiOutput();
    ~PomiOutput() override;

    void init();
    void initEncoder();
    void SetupOutput();

    bool StartRecording(const QString &path, int quality, void *window, const QSize &size);
    void StopRecording();
    bool RecordingActive();

    bool StartStreaming();
    void StopStreaming();
    void ForceStopStreaming();
    bool StreamingActive();
    void updateRtmpService(int bitrate, const QString &server, const QString &key, bool useAuth,
                           const QString &username, const QString &password);

    // One packet to the recorder program (while its pipe is open): frames not 0
    // sends pcm as channels consecutive planes; frames 0 sends the planes of audio.
    void setAudioData(const QString &name, const QByteArray &pcm, int sampleRate, int channels, int frames,
                      quint64 timestamp, obs_source_audio audio);
    void stopPipe();

    void updateStreamEncoder();
    void destroyedEncoder();

    // Shell command line that starts the recorder program.
    static QString recorderCommand(const QString &appDir, int width, int height, const QString &path, int quality);

signals:
    void recordeFailed();

private slots:
    void onRecorderResult(int type, int code);
    void onFinished(int exitCode);
    void onReadyReadStandardError();
    void onReadyRead();
    void onErrorOccurred(QProcess::ProcessError error);
    void onCheckRecordeFile();
    void onStarted();

private:
    static void OBSStartRecording(void *data, calldata_t *params);
    static void OBSStopRecording(void *data, calldata_t *params);
    static void OBSStartStreaming(void *data, calldata_t *params);
    static void OBSStopStreaming(void *data, calldata_t *params);

    bool writePipe(const void *data, size_t size);

    std::atomic<bool> m_recordingActive{false};
    std::atomic<bool> m_streamingActive{false};
    obs_output_t *m_streamOutput = nullptr;
    obs_encoder_t *m_aacRecording = nullptr;
    obs_encoder_t *m_h264Recording = nullptr;
    obs_output_t *m_fileOutput = nullptr;
    bool m_fileSignalsConnected = false;
    QStringList m_encoderNames;
    QString m_recordingPath;
    QProcess *m_recordeProcess = nullptr;
    bool m_streamSignalsConnected = false;
    obs_service_t *m_service = nullptr;
    QString m_key;
    QString m_server;
    bool m_useAuth = false;
    QString m_username;
    QString m_password;
    int m_streamBitrate = 0;
    bool m_serviceConfigured = false;
    pm_process_pipe *m_pipe = nullptr;
    bool m_pipeActive = false;
    int m_quality = 0;
    QTimer *m_checkFileTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
};
