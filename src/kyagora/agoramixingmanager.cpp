/*
 * Plays a sound file or a short effect into the call and keeps the playback volume, by sending
 * keyed parameters to the engine. Create() must come first, as it builds the parameter wrapper
 * that the other calls go through; after Close() they report failure or do nothing until the next
 * Create(). StartAudioMixing() also starts a timer that reads the position and length twice a
 * second and emits them in whole seconds. Pausing halts that timer, resuming restarts it and
 * stopping deletes it.
 */
#include "agoramixingmanager.h"

#include <QDebug>
#include <QTimer>

#include <agorartcengine.h>
#include <kyoption.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

namespace {
const int kNoInterface = -7;
const int kNoWrapper = 1;
const int kPathTooLong = -2;
const int kPositionIntervalMs = 500;
const int kDefaultPlaybackSignalVolume = 204;
const int kMaxPlaybackSignalVolume = 400;
const int kMaxParameterText = 511;
}

AgoraMixingManager::AgoraMixingManager(QObject *parent)
    : QObject(parent)
{
    bool ok = false;
    const int saved = KyOption::videoSettings()
                          ->getOption(QStringLiteral("device"), QStringLiteral("agorasoundvolume"))
                          .toInt(&ok);
    // A missing, unreadable or low saved volume falls back to the default: 20 becomes 204, 21 is
    // kept.
    if (ok && saved > 20)
        m_playbackSignalVolume = saved;
    else
        m_playbackSignalVolume = kDefaultPlaybackSignalVolume;
}

AgoraMixingManager::~AgoraMixingManager()
{
    deleteTimer();
    delete m_parameters;
}

void AgoraMixingManager::deleteTimer()
{
    // The timer has no parent, so it is deleted by hand. Clearing the pointer lets the next start
    // create a new one and keeps resume from touching the old one.
    delete m_positionTimer;
    m_positionTimer = nullptr;
}

bool AgoraMixingManager::Create(agora::rtc::IRtcEngine *engine)
{
    // The old timer and wrapper go first, since they serve the previous engine. The volume is
    // applied last because AdjustPlaybackSignalVolume() returns early without a wrapper.
    deleteTimer();
    delete m_parameters;
    m_engine = engine;
    m_parameters = new agora::rtc::RtcEngineParameters(engine);
    AdjustPlaybackSignalVolume(m_playbackSignalVolume);
    return true;
}

void AgoraMixingManager::Close()
{
    deleteTimer();
    delete m_parameters;
    // Cleared because the other methods take a null wrapper as closed, and a later Create() or the
    // destructor deletes it again.
    m_parameters = nullptr;
    m_engine = nullptr;
}

// The JSON writer escapes quotes and backslashes, so C:\a.mp3 is sent as C:\\a.mp3. The limit
// applies to the finished text: the fixed part takes 59 bytes, leaving 452 for the escaped UTF-8
// path. A longer one gives an empty result, which the caller treats as a refusal, instead of a
// JSON text cut in the middle.
QByteArray AgoraMixingManager::startText(const QString &file)
{
    const QByteArray path = file.toUtf8();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("filePath");
    writer.String(path.constData(), rapidjson::SizeType(path.size()));
    writer.Key("loopback");
    writer.Bool(false);
    writer.Key("replace");
    writer.Bool(false);
    writer.Key("cycle");
    writer.Int(-1);
    writer.EndObject();
    if (buffer.GetSize() > size_t(kMaxParameterText))
        return QByteArray();
    return QByteArray(buffer.GetString(), int(buffer.GetSize()));
}

bool AgoraMixingManager::StartAudioMixing(QString file)
{
    if (!m_parameters || !m_parameters->get())
        return false;
    const QByteArray text = startText(file);
    if (text.isEmpty()) {
        qWarning() << "***AgoraMixingManager::StartAudioMixing: file path too long," << file.toUtf8().size()
                   << "bytes";
        return false;
    }
    // The text goes as it is, never as a format.
    if (m_parameters->setObject("che.audio.start_file_as_playout", "%s", text.constData()) != 0)
        return false;
    // One timer serves successive files; start() on a running timer restarts its interval. It is
    // reached only after the engine took the file, so a refused start creates no timer.
    if (!m_positionTimer) {
        m_positionTimer = new QTimer;
        m_positionTimer->setTimerType(Qt::PreciseTimer);
        m_positionTimer->setInterval(kPositionIntervalMs);
        connect(m_positionTimer, &QTimer::timeout, this, &AgoraMixingManager::OnPosTimeout);
    }
    m_positionTimer->start();
    return true;
}

bool AgoraMixingManager::StopAudioMixing()
{
    // Comes before the checks, so position signals end even if the engine is gone or refuses the
    // stop.
    deleteTimer();
    if (!m_parameters || !m_parameters->get())
        return false;
    return m_parameters->setBool("che.audio.stop_file_as_playout", true) == 0;
}

bool AgoraMixingManager::PauseAudioMixing()
{
    // Halted before the engine is asked, whatever it answers. ResumeAudioMixing() does the reverse
    // and restarts the timer only after the engine agreed; after a stop there is no timer left to
    // restart.
    if (m_positionTimer)
        m_positionTimer->stop();
    if (!m_parameters)
        return false;
    return m_parameters->setBool("che.audio.pause_file_as_playout", true) == 0;
}

bool AgoraMixingManager::ResumeAudioMixing()
{
    if (!m_parameters || m_parameters->setBool("che.audio.pause_file_as_playout", false) != 0)
        return false;
    if (m_positionTimer)
        m_positionTimer->start();
    return true;
}

bool AgoraMixingManager::AdjustAudioMixingVolume(int volume)
{
    // The local playout volume decides the result. The published volume follows only if that was
    // accepted, and its own result is not reported.
    if (!m_parameters || m_parameters->setInt("che.audio.set_file_as_playout_volume", volume) != 0)
        return false;
    m_parameters->setInt("che.audio.set_file_as_playout_publish_volume", volume);
    return true;
}

bool AgoraMixingManager::SetAudioMixingPosition(int seconds)
{
    if (!m_parameters)
        return false;
    // Callers count in seconds, the engine in milliseconds: 90 is sent as 90000.
    return m_parameters->setInt("che.audio.mixing.file.position", seconds * 1000) == 0;
}

int AgoraMixingManager::readMs(const char *key)
{
    if (!m_parameters)
        return 0;
    int value = 0;
    const int r = m_parameters->getInt(key, value);
    // A failed read returns the engine's code in place of a time, so a result is not always a
    // duration. OnPosTimeout() divides by 1000, which turns a small code such as -7 into 0.
    return r == 0 ? value : r;
}

int AgoraMixingManager::GetAudioMixingDuration()
{
    return readMs("che.audio.get_mixing_file_length_ms");
}

int AgoraMixingManager::GetAudioMixingCurrentPosition()
{
    return readMs("che.audio.get_mixing_file_played_ms");
}

void AgoraMixingManager::AdjustPlaybackSignalVolume(int volume)
{
    if (!m_parameters)
        return;
    // The value is stored and saved as given, and only the engine's copy is limited to 0..400: 500
    // plays at 400 but is saved as 500. A saved value of 20 or less is replaced by the default
    // when the next manager is constructed.
    m_playbackSignalVolume = volume;
    if (m_parameters->get())
        m_parameters->setInt("che.audio.playout.signal.volume",
                             std::clamp(volume, 0, kMaxPlaybackSignalVolume));
    KyOption::videoSettings()->setOption(QStringLiteral("device"), QStringLiteral("agorasoundvolume"), volume);
}

int AgoraMixingManager::GetPlaybackSignalVolume()
{
    return m_playbackSignalVolume;
}

void AgoraMixingManager::SetMicrophoneMuteOnStreaming(bool mute)
{
    qInfo() << "***AgoraMixingManager::SetMicrophoneMuteOnStreaming:mute:" << (mute ? "true" : "false");
    if (m_parameters && m_parameters->get())
        m_parameters->setInt("che.audio.record.signal.volume", mute ? 0 : 100);
}

int AgoraMixingManager::PlayAudioEffect(QString file)
{
    // Returns 1 without a wrapper, -2 when the JSON text exceeds 511 bytes, and otherwise the
    // engine's own result.
    if (!m_parameters)
        return kNoWrapper;
    qInfo() << "******PlayAudioEffect:" << file;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    const QByteArray path = file.toUtf8();
    writer.StartObject();
    writer.Key("soundId");
    writer.Int(0);
    writer.Key("filePath");
    writer.String(path.constData(), rapidjson::SizeType(path.size()));
    writer.Key("loopCount");
    writer.Int(0);
    writer.Key("pitch");
    writer.Double(1.0);
    writer.Key("pan");
    writer.Double(0.0);
    writer.Key("gain");
    writer.Int(100);
    writer.Key("send2far");
    writer.Int(0);
    writer.EndObject();
    if (buffer.GetSize() > size_t(kMaxParameterText))
        return kPathTooLong;
    return m_parameters->setObject("che.audio.game_play_effect", "%s", buffer.GetString());
}

int AgoraMixingManager::StopAllAudioEffect()
{
    if (!m_parameters)
        return kNoWrapper;
    qInfo() << "******StopAllAudioEffect:";
    return m_parameters->setBool("che.audio.game_stop_all_effects", true);
}

void AgoraMixingManager::OnPosTimeout()
{
    if (!m_parameters)
        return;
    int position = 0;
    int duration = 0;
    // Without an interface the signal still goes out, with 0 for both values. Times are cut to
    // whole seconds, so 12999 ms is reported as 12.
    if (m_parameters->get()) {
        position = GetAudioMixingCurrentPosition() / 1000;
        duration = GetAudioMixingDuration() / 1000;
    }
    emit SigAudioPosChange(position, duration);
}
