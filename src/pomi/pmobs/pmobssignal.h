#pragma once

#include <QByteArray>
#include <QObject>

#include <obs.h>

#include "pomi_export.h"

// Process-wide carrier of the composition core's callbacks: they are emitted on the
// core's own threads (media decoding, outputs) and reach receivers on the GUI
// thread queued, so every argument travels as a copy.
class POMI_EXPORT PmObsSignal : public QObject
{
    Q_OBJECT
public:
    typedef void (*AudioCallback)(int sampleRate, int channels, int samples, int format, int size, void *data,
                                  obs_source_audio audio, void *user);

    static PmObsSignal *instance();

    void setAudioCallback(AudioCallback callback, void *data);
    void setAudioData(int sampleRate, int channels, int samples, int format, int size, void *data,
                      obs_source_audio audio);

signals:
    // input: the name of the media source that reports its playback position.
    void signalPlayCallback(int pos, int duration, QByteArray input);
    void audioFrameCallback(int sampleRate, int channel, int nb_sample, int format, QByteArray frame);
    void sliderPosChanged(const char *input, int x, int y, int width, int height);
    void recorderResult(int, int);
    void openCameraFailed();
    void Signal_RtmpStreamResult(int type, int code);

private:
    PmObsSignal();

    AudioCallback m_audioCallback = nullptr;
    void *m_audioCallbackData = nullptr;
};
