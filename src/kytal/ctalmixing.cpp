/*
 * Plays an audio file through the capture object of TalMedia, which is looked up again in each
 * operation because it can be null. addOverlayFile obtains the handle that the later calls act on
 * and starts a one-second timer, whose slot reads the progress and passes it to the signal hub. A
 * list shared by all mixers decides whether the capture sends the microphone alone, so stopping
 * one mixer does not cut off another that still plays.
 */
#include "ctalmixing.h"

#include <QDebug>
#include <QList>
#include <QTimer>
#include <cstring>

#include <talrtc.h>

#include "kytalsignals.h"
#include "talmedia.h"

namespace {

// Not cached, because TalMedia fills the pointer in initSDK and clears it in uninitSDK. Callers
// must expect null before, after, and when the capture could not be created.
TalMediaSdk::IRtcCapture *captureObject()
{
    return TalMedia::instance()->capture;
}

} // namespace

namespace {
// The mixers that play into the own stream. The capture has one switch for
// "microphone only": it goes back on only when no mixer plays any more.
QList<const CTALMixing *> &playingMixers()
{
    // Never destroyed: mixers of the media singleton leave it during exit.
    static auto *mixers = new QList<const CTALMixing *>;
    return *mixers;
}

void setPlaying(TalMediaSdk::IRtcCapture *capture, const CTALMixing *mixer, bool playing)
{
    // Removing first keeps a mixer in the list at most once, so a restart is not counted twice.
    // With two mixers playing, stopping one leaves one entry and the switch stays off; stopping
    // the second empties the list and turns it on.
    playingMixers().removeAll(mixer);
    if (playing)
        playingMixers().append(mixer);
    if (capture)
        capture->SetMicrophoneOnly(playingMixers().isEmpty());
}
} // namespace

CTALMixing::CTALMixing() = default;

CTALMixing::~CTALMixing()
{
    // A pointer left behind would keep the list from ever becoming empty again. Only the list is
    // touched, since TalMedia may itself be in destruction here.
    playingMixers().removeAll(this);
    delete m_posTimer;
}

bool CTALMixing::addOverlayFile(const QString &file, int volume)
{
    TalMediaSdk::IRtcCapture *capture = captureObject();
    if (!capture)
        return false;
    // The limit counts UTF-8 bytes, not characters, and a path of exactly OVERLAY_PATH_LENGTH
    // bytes is already refused. This check comes before the old file is touched, so a refusal
    // leaves it playing.
    const QByteArray path = file.toUtf8();
    // The record holds the path with its terminating NUL; a cut path would name
    // another file.
    if (path.size() >= TalMediaSdk::OVERLAY_PATH_LENGTH) {
        qWarning() << "Tal addOverlayFile: path too long," << path.size() << "bytes";
        return false;
    }

    // The previous file is taken down completely before the new one is tried. If the SDK then
    // refuses the new file, the mixer is left stopped, without a timer or a place in the playing
    // list.
    delete m_posTimer;
    m_posTimer = nullptr;
    capture->RemoveOverlayFile(m_handle);
    setPlaying(capture, this, false);

    TalMediaSdk::OverlayFileInfo info;
    // The zeros also supply the path's terminating NUL, as memcpy copies only the path's own
    // bytes.
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.path, path.constData(), size_t(path.size()));
    info.layout[0] = 50.0f;
    info.layout[1] = 50.0f;
    info.layout[2] = 50.0f;
    info.layout[3] = 100.0f;
    // Percent to factor: 80 becomes 0.8. Dividing by 100.0 avoids an integer division, which would
    // give 0 for 80.
    info.volume = float(volume / 100.0);

    m_file = file;
    m_handle = capture->AddOverlayFile(&info);
    if (m_handle < 0) {
        // Nothing plays: no positions to report, the stream keeps the microphone alone.
        qWarning() << "Tal addOverlayFile failed:" << m_handle;
        return false;
    }

    // Created without a parent, so this class must delete it itself: on a restart, on a stop and
    // in the destructor.
    m_posTimer = new QTimer;
    m_posTimer->setTimerType(Qt::PreciseTimer);
    m_posTimer->setSingleShot(false);
    m_posTimer->setInterval(1000);
    connect(m_posTimer, &QTimer::timeout, this, &CTALMixing::onPosTimeout);
    m_posTimer->start();

    setPlaying(capture, this, true);
    return true;
}

// The handle and the file name are kept, so file() still names the last file after a stop.
void CTALMixing::stopOverlayFile()
{
    TalMediaSdk::IRtcCapture *capture = captureObject();
    if (!capture)
        return;
    delete m_posTimer;
    m_posTimer = nullptr;
    capture->RemoveOverlayFile(m_handle);
    setPlaying(capture, this, false);
}

void CTALMixing::seekOverlayFile(int seconds)
{
    if (TalMediaSdk::IRtcCapture *capture = captureObject())
        capture->SeekOverlayFile(m_handle, float(seconds));
}

void CTALMixing::pauseOverlayFile()
{
    TalMediaSdk::IRtcCapture *capture = captureObject();
    if (!capture)
        return;
    // Stopped but not deleted, so that resuming can start it again. The mixer stays in the playing
    // list while paused.
    if (m_posTimer)
        m_posTimer->stop();
    capture->PauseOverlayFile(m_handle);
}

void CTALMixing::resumeOverlayFile()
{
    TalMediaSdk::IRtcCapture *capture = captureObject();
    if (!capture)
        return;
    capture->ResumeOverlayFile(m_handle);
    // After a stop there is no timer, so resuming does not bring the reports back.
    if (m_posTimer)
        m_posTimer->start();
}

void CTALMixing::setOverlayFileVolume(int volume)
{
    TalMediaSdk::IRtcCapture *capture = captureObject();
    if (!capture)
        return;
    TalMediaSdk::OverlayFileInfo info;
    std::memset(&info, 0, sizeof info);
    // The current record is read first so that the path and layout are written back as they were
    // and only the volume changes.
    capture->GetOverlayFileInfo(m_handle, &info);
    info.volume = float(volume / 100.0);
    capture->SetOverlayFileInfo(m_handle, &info);
}

bool CTALMixing::reporting() const
{
    return m_posTimer && m_posTimer->isActive();
}

void CTALMixing::onPosTimeout()
{
    TalMediaSdk::IRtcCapture *capture = captureObject();
    if (!capture)
        return;
    TalMediaSdk::OverlayProgress progress;
    std::memset(&progress, 0, sizeof progress);
    capture->GetOverlayProgress(m_handle, &progress);
    // Fractions are cut off: a position of 12.9 seconds is reported as 12.
    emit KyTalSignals::instance()->sigOverlayFilePosChange(int(progress.positionSeconds),
                                                          int(progress.durationSeconds));
    // An ended file is taken back to its start. The capture object is looked up again because a
    // receiver called directly by the signal above may have shut the SDK down.
    if (progress.ended && captureObject())
        capture->SeekOverlayFile(m_handle, 0.0f);
}
