/*
 * Brings up the OBS core on a worker thread while the calling thread spins a local event loop, so
 * the call looks synchronous yet events are still handled. The screens are read first on the
 * calling thread and handed to the worker, which loads modules, then sets up audio, then video.
 * Its verdict stays in m_result until the caller copies it to bOBSInitialized, which turns later
 * calls into no-ops.
 */
#include "pmobsinit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>

#include <obs.h>

bool PmOBSInit::bOBSInitialized = false;

namespace {
// The start-up running at the moment; a call made while its caller waits (from a
// timer or queued event of the same thread) waits for it instead of starting the
// core a second time.
PmObsInitThread *g_running = nullptr;

// Canvas size when the system reports no screen.
constexpr int kFallbackWidth = 1280;
constexpr int kFallbackHeight = 720;
} // namespace

void PmOBSInit::initOBSModules()
{
    if (bOBSInitialized)
        return;

    if (g_running) {
        QEventLoop loop;
        QObject::connect(g_running, &QThread::finished, &loop, &QEventLoop::quit);
        // Once the thread has finished, its signal will not come again, and entering the loop
        // would block forever.
        if (g_running->isRunning())
            loop.exec();
        bOBSInitialized = g_running->result() && !g_running->isRunning();
        return;
    }

    std::vector<MonitorInfo> monitors;
    GetMonitors(monitors);
    PmObsInitThread thread(monitors);
    QEventLoop loop;
    // The signal is emitted on the worker thread, so the quit is queued to this one and cannot be
    // lost, even if the worker ends before exec() begins.
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    g_running = &thread;
    thread.start(QThread::InheritPriority);
    loop.exec();
    // finished is emitted shortly before the thread really ends; the join keeps the stack object
    // alive until then.
    thread.wait();
    g_running = nullptr;
    bOBSInitialized = thread.result();
}

PmObsInitThread::PmObsInitThread(const std::vector<MonitorInfo> &monitors, QObject *parent)
    : QThread(parent)
    , m_monitors(monitors)
{
}

void PmObsInitThread::run()
{
    const QByteArray appDir = QCoreApplication::applicationDirPath().toUtf8();

    obs_startup(nullptr, nullptr, nullptr);
    obs_add_module_path(QByteArray(appDir + "/PoMi_Plugins").constData(),
                        QByteArray(appDir + "/PoMi_Data/PoMi_Plugins/%module%").constData());
    obs_add_data_path(QByteArray(appDir + "/PoMi_Data/PoMi_ShowModule/").constData());
    obs_load_all_modules();

    obs_audio_info audio{};
    audio.samples_per_sec = 44100;
    audio.speakers = SPEAKERS_STEREO;
    if (!obs_reset_audio(&audio)) {
        qDebug() << "Failed to initialize audio";
        m_result = false;
        return;
    }

    obs_video_info video{};
    video.graphics_module = "libPoMi_OpenGL.so";
    video.fps_num = 30;
    video.fps_den = 1;
    // The first screen sets the canvas, and the output is scaled from it: 1920x1080 shrinks by 2/3
    // to 1280x720.
    video.base_width = uint32_t(m_monitors.empty() ? kFallbackWidth : m_monitors.front().cx);
    video.base_height = uint32_t(m_monitors.empty() ? kFallbackHeight : m_monitors.front().cy);
    video.output_width = 1280;
    video.output_height = 720;
    video.output_format = VIDEO_FORMAT_NV12;
    video.adapter = 0;
    video.gpu_conversion = true;
    video.colorspace = VIDEO_CS_601;
    video.range = VIDEO_RANGE_PARTIAL;
    video.scale_type = OBS_SCALE_BICUBIC;
    video.background_color = 0x00FFFFFF;
    m_result = obs_reset_video(&video) == OBS_VIDEO_SUCCESS;
}
