#include "pmobssignal.h"

#include <QCoreApplication>

PmObsSignal *PmObsSignal::instance()
{
    // Created on first use, lives until exit (callbacks of the core's threads may
    // still arrive while the process ends).
    static PmObsSignal *signal = new PmObsSignal;
    return signal;
}

PmObsSignal::PmObsSignal()
    : QObject(nullptr)
{
}

void PmObsSignal::setAudioCallback(AudioCallback callback, void *data)
{
    m_audioCallback = callback;
    m_audioCallbackData = data;
}

void PmObsSignal::setAudioData(int sampleRate, int channels, int samples, int format, int size, void *data,
                               obs_source_audio audio)
{
    if (m_audioCallback)
        m_audioCallback(sampleRate, channels, samples, format, size, data, audio, m_audioCallbackData);
}
