/*
 * Drives the OBS core: video set-up, one current scene, media files, PCM and camera feeds, local
 * recording and streaming. OBS callbacks do not change the handle directly; they emit through the
 * PmObsSignal hub or queue a call, and the handle's slots take over from there. PCM and camera
 * data find their source by name on each call, so a source that has gone is simply skipped. Much
 * of the code is reference counting: lookups by name or channel return a reference that must be
 * released, and scene items, output channels and creation each hold their own.
 */
#include "pmobshandle.h"

#include "pmobsplatform.h"
#include "pmobssignal.h"
#include "pomioutput.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Channel 0 carries the scene, so the search for a free PCM channel starts well above it.
constexpr int kFirstPcmChannel = 11;
constexpr int kStopStreamTimeoutMs = 15000;
constexpr int kMaxCameraWidth = 1920;
constexpr int kMaxCameraHeight = 1080;
const char kLocalCameraName[] = "camera_yuv_source_local";
const char kRemoteCameraName[] = "camera_yuv_source_remote";

// Allocated with bmalloc, so it has to be freed with bfree. Zeroing leaves the plane pointers null
// until a picture is supplied.
obs_source_frame *newCameraFrame()
{
    auto *frame = static_cast<obs_source_frame *>(bmalloc(sizeof(obs_source_frame)));
    memset(frame, 0, sizeof(obs_source_frame));
    frame->format = VIDEO_FORMAT_I420;
    return frame;
}

// The left and top alignment makes x and y the item's top-left corner. The content is fitted into
// a box of width by height according to boundsType and centred in it.
void setItemTransform(obs_sceneitem_t *item, float x, float y, obs_bounds_type boundsType, float width,
                      float height)
{
    obs_transform_info info{};
    info.pos.x = x;
    info.pos.y = y;
    info.rot = 0.0f;
    info.scale.x = 1.0f;
    info.scale.y = 1.0f;
    info.alignment = OBS_ALIGN_LEFT | OBS_ALIGN_TOP;
    info.bounds_type = boundsType;
    info.bounds_alignment = OBS_ALIGN_CENTER;
    info.bounds.x = width;
    info.bounds.y = height;
    obs_sceneitem_set_info(item, &info);
}

obs_video_info currentVideoInfo()
{
    obs_video_info ovi{};
    obs_get_video_info(&ovi);
    return ovi;
}

// Frees the planes as well as the record, so the planes must come from bmalloc. Planes never
// filled are null and cost nothing.
void freeAudioFrame(obs_source_audio *frame)
{
    if (!frame)
        return;
    for (int i = 0; i < MAX_AV_PLANES; ++i)
        bfree(const_cast<uint8_t *>(frame->data[i]));
    bfree(frame);
}
} // namespace

CameraYUVSource::~CameraYUVSource()
{
    // Only the frame records are freed: the pixel planes belong to the caller of
    // setCameraYuvSourceData, which clears the pointers after each picture.
    bfree(localFrame);
    bfree(remoteFrame);
}

// ---------------------------------------------------------------------------------

bool centerAlignSelectedItems(obs_scene_t *scene, obs_sceneitem_t *item, void *param)
{
    (void)scene;
    // The selection serves as the filter: addVideo selects its new item, runs the enumeration and
    // deselects it again. param points to the bounds type to apply.
    if (obs_sceneitem_selected(item)) {
        const obs_video_info ovi = currentVideoInfo();
        const auto boundsType = *static_cast<obs_bounds_type *>(param);
        setItemTransform(item, 0.0f, 0.0f, boundsType, float(ovi.base_width), float(ovi.base_height));
    }
    return true;
}

void play_process_callback(int pos, int duration, char *input)
{
    // The name travels as a copy: the source may be gone when the queued call runs.
    emit PmObsSignal::instance()->signalPlayCallback(pos, duration, QByteArray(input ? input : ""));
}

void audio_frame_process_callback(int sampleRate, int channels, int nb_samples, int format, int size, void *data,
                                  const obs_source_audio *audio, char *input)
{
    (void)audio;
    (void)input;
    // The samples are copied because the buffer belongs to the caller. Missing data or a size of
    // zero or less gives an empty array, and the signal is still emitted.
    const QByteArray frame = data && size > 0 ? QByteArray(static_cast<const char *>(data), size) : QByteArray();
    emit PmObsSignal::instance()->audioFrameCallback(sampleRate, channels, nb_samples, format, frame);
}

// ---------------------------------------------------------------------------------

PmOBSHandle::PmOBSHandle(const QColor &background, const PmVideoInfo &video, OBSMode mode, QObject *parent)
    : QObject(parent)
    , m_videoInfo(video)
    , m_mode(mode)
    , m_background(background)
{
    // Installed before init() so that messages from the video set-up are caught as well.
    base_set_log_handler(&PmOBSHandle::obsLog, this);
    init();
    m_output = new PomiOutput;

    PmObsSignal *hub = PmObsSignal::instance();
    connect(hub, &PmObsSignal::signalPlayCallback, this, &PmOBSHandle::onPlayCallBack);
    connect(hub, &PmObsSignal::audioFrameCallback, this, &PmOBSHandle::audioFrameCallback);
    connect(hub, &PmObsSignal::recorderResult, this, &PmOBSHandle::onRecorderResult);
    connect(hub, &PmObsSignal::Signal_RtmpStreamResult, this, &PmOBSHandle::onRtmpStreamResult);

    // Fallback for a stream stop whose result never arrives: stopServerRecord starts it, and the
    // stop result ends it.
    m_stopStreamTimer.setInterval(kStopStreamTimeoutMs);
    m_stopStreamTimer.setSingleShot(true);
    connect(&m_stopStreamTimer, &QTimer::timeout, this, &PmOBSHandle::onStopStreamTimeout);
}

PmOBSHandle::~PmOBSHandle()
{
    // The log handler holds this handle: replace it before anything else goes.
    base_set_log_handler(nullptr, nullptr);

    // obs_get_output_source adds a reference, which is released here; setting the channel to null
    // then drops the channel's own.
    for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel) {
        obs_source_t *source = obs_get_output_source(channel);
        if (source) {
            obs_source_remove(source);
            obs_source_release(source);
        }
        obs_set_output_source(channel, nullptr);
    }
    removeScene();

    // The sources are collected with a reference each and removed only afterwards, so the list is
    // not changed while OBS walks through it.
    std::vector<obs_source_t *> left;
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            obs_source_addref(source);
            static_cast<std::vector<obs_source_t *> *>(param)->push_back(source);
            return true;
        },
        &left);
    for (obs_source_t *source : left) {
        obs_source_remove(source);
        // Compared before the release, because the id string belongs to the source and that
        // release may destroy it.
        const bool dshow = qstrcmp(obs_source_get_id(source), "dshow_input") == 0;
        obs_source_release(source);
        if (dshow)
            obs_source_release(source);
    }

    // Undoes the switch-off made in init().
    EnableOSXVSync(true);

    delete m_output;
    m_output = nullptr;
    for (obs_source_audio *frame : qAsConst(m_pcmFrames))
        freeAudioFrame(frame);
    m_pcmFrames.clear();
    qDeleteAll(m_cameraSources);
    m_cameraSources.clear();
    obs_scene_release(m_currentScene);
    m_currentScene = nullptr;
}

void PmOBSHandle::init()
{
    EnableOSXVSync(false);

    std::vector<MonitorInfo> monitors;
    GetMonitors(monitors);

    obs_video_info ovi{};
    ovi.graphics_module = "libPoMi_OpenGL.so";
    ovi.fps_num = uint32_t(m_videoInfo.fps);
    ovi.fps_den = 1;
    // The canvas takes the size of the first monitor, or 1280 x 720 when none is reported; the
    // output size below is independent of it, and OBS scales between the two.
    ovi.base_width = uint32_t(monitors.empty() ? 1280 : monitors.front().cx);
    ovi.base_height = uint32_t(monitors.empty() ? 720 : monitors.front().cy);
    // A requested width of 848 is raised to an output of 1280 x 720; other sizes are used as
    // given.
    if (m_videoInfo.width == 848) {
        ovi.output_width = 1280;
        ovi.output_height = 720;
    } else {
        ovi.output_width = uint32_t(m_videoInfo.width);
        ovi.output_height = uint32_t(m_videoInfo.height);
    }
    ovi.output_format = VIDEO_FORMAT_NV12;
    ovi.adapter = 0;
    ovi.gpu_conversion = true;
    ovi.colorspace = VIDEO_CS_601;
    ovi.range = VIDEO_RANGE_PARTIAL;
    ovi.scale_type = OBS_SCALE_BICUBIC;
    // Packs the colour with red in the lowest byte and alpha in the highest. Opaque red (255, 0,
    // 0, 255) gives 255 + 255 * 16777216 = 4278190335, which is 0xFF0000FF.
    const uint32_t color = uint32_t(m_background.red()) + uint32_t(m_background.green()) * 256u
                           + uint32_t(m_background.blue()) * 65536u + uint32_t(m_background.alpha()) * 16777216u;
    ovi.background_color = color;
    qDebug() << "color value:" << color;
    obs_reset_video(&ovi);
    // Written back so that m_videoInfo holds the values handed to OBS: a request for 848 now reads
    // 1280 x 720.
    m_videoInfo.fps = int(ovi.fps_num / ovi.fps_den);
    m_videoInfo.width = int(ovi.output_width);
    m_videoInfo.height = int(ovi.output_height);

    createDefaultScene();
    // addScene returns a reference for its caller; it is not needed here, as m_currentScene holds
    // its own.
    obs_scene_release(addScene());
}

// Puts this handle's log handler back in place if other code has installed a different one since
// construction.
void PmOBSHandle::openOBSLog()
{
    base_set_log_handler(&PmOBSHandle::obsLog, this);
}

void PmOBSHandle::createDefaultScene()
{
    const char *id = nullptr;
    for (size_t idx = 0; obs_enum_transition_types(idx, &id); ++idx) {
        // Transitions with settings of their own are passed over; the others are created with
        // their defaults.
        if (obs_is_source_configurable(id))
            continue;
        const char *name = obs_source_get_display_name(id);
        obs_source_t *transition = obs_source_create_private(id, name, nullptr);
        if (!transition)
            continue;
        if (qstrcmp(id, "fade_transition") == 0)
            obs_set_output_source(0, transition);
        // Drops the creation reference, so a transition that was not put on channel 0 is destroyed
        // at once.
        obs_source_release(transition);
    }
}

QString PmOBSHandle::uniqueSourceName(const QString &pattern, int range) const
{
    // Random numbers, drawn again while a live source or a PCM table entry already
    // has the name (two sources of one name would receive each other's data).
    QString name;
    // A range of 100 allows up to 1000 draws and gives numbers from 0 to 99. If every draw hits a
    // taken name, the last one is returned as it is.
    for (int attempt = 0; attempt < 10 * range; ++attempt) {
        name = pattern.arg(QRandomGenerator::global()->bounded(range));
        obs_source_t *existing = obs_get_source_by_name(name.toUtf8().constData());
        // The lookup's reference is given back at once; after that the pointer only tells whether
        // a source was found and must not be followed.
        obs_source_release(existing);
        if (!existing && !m_pcmChannels.contains(name))
            return name;
    }
    return name;
}

// Makes a new scene current and shows it on channel 0. The creation reference goes to
// m_currentScene and a second one to the caller, who must release it. If the creation fails, the
// old scene stays current and the result is null.
obs_scene_t *PmOBSHandle::addScene()
{
    const QString name = uniqueSourceName(QStringLiteral("scene_%1"), 100);
    obs_scene_t *scene = obs_scene_create(name.toUtf8().constData());
    if (!scene)
        return nullptr;
    obs_set_output_source(0, obs_scene_get_source(scene));
    // Drops only the handle's reference to the former scene; its items are not taken apart as they
    // are in removeScene.
    obs_scene_release(m_currentScene);
    m_currentScene = scene;
    obs_scene_addref(scene);
    return scene;
}

// Takes the current scene apart: the camera record first, then the sources of its items, then the
// scene itself. Afterwards m_currentScene is null, and methods that need a scene return early
// until addScene is called again.
void PmOBSHandle::removeScene()
{
    if (!m_currentScene)
        return;
    qDebug() << "removeScene scene:" << m_currentScene;
    delete m_cameraSources.take(m_currentScene);

    // Gathered with a reference each, so that removing them does not disturb the enumeration and
    // they stay valid until the loop below is done with them.
    std::vector<obs_source_t *> sources;
    obs_scene_enum_items(
        m_currentScene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            obs_source_t *source = obs_sceneitem_get_source(item);
            obs_source_addref(source);
            static_cast<std::vector<obs_source_t *> *>(param)->push_back(source);
            return true;
        },
        &sources);
    for (obs_source_t *source : sources) {
        qDebug() << "remove source" << source;
        const char *name = obs_source_get_name(source);
        if (name && *name) {
            qDebug() << "remove name;" << name;
            obs_source_remove(source);
            obs_source_release(source); // the reference taken when the item was made
        }
        // Gives back the reference taken during the enumeration, for sources without a name too.
        obs_source_release(source);
    }
    obs_source_remove(obs_scene_get_source(m_currentScene));
    obs_scene_release(m_currentScene);
    m_currentScene = nullptr;
}

void PmOBSHandle::fitToScreen()
{
    // This bounds type keeps the aspect ratio and fits the whole picture inside the canvas. Only
    // selected items are changed.
    obs_bounds_type boundsType = OBS_BOUNDS_SCALE_INNER;
    obs_scene_enum_items(m_currentScene, centerAlignSelectedItems, &boundsType);
}

// Returns the first channel from 11 upwards without a source, or 0 when none is left. 0 can stand
// for "none" because the search never reaches it.
int PmOBSHandle::getSpaceChannel()
{
    for (uint32_t channel = kFirstPcmChannel; channel < MAX_CHANNELS; ++channel) {
        obs_source_t *source = obs_get_output_source(channel);
        // Releasing the reference does not alter the pointer, which is only tested for null below.
        obs_source_release(source);
        if (!source)
            return int(channel);
    }
    return 0;
}

// Adds a looping media file as the lowest item of the current scene, fitted to the canvas. The
// creation reference is kept on purpose: closeVideo or removeScene releases it later. Without a
// current scene nothing is added.
void PmOBSHandle::addVideo(const std::string &path)
{
    const QString name = uniqueSourceName(QStringLiteral("video%1"), 1000);
    if (!m_currentScene)
        return;
    const QByteArray utf8Name = name.toUtf8();
    obs_source_t *source = obs_source_create("ffmpeg_source", utf8Name.constData(), nullptr, nullptr);
    if (!source)
        return;
    obs_sceneitem_t *item = obs_scene_add(m_currentScene, source);
    obs_sceneitem_set_visible(item, true);
    // New media goes underneath, so camera pictures already in the scene stay visible above it.
    obs_sceneitem_set_order(item, OBS_ORDER_MOVE_BOTTOM);

    obs_data_t *settings = obs_data_create();
    obs_data_set_string(settings, "local_file", path.c_str());
    obs_data_set_bool(settings, "looping", true);
    obs_data_set_bool(settings, "hw_decode", true);
    obs_data_set_bool(settings, "restart_on_activate", false);
    obs_data_set_string(settings, "source_name", utf8Name.constData());
    obs_data_set_bool(settings, "loop_obs", false);
    // The name reported by this callback ends up in m_currentMediaName, by which
    // forEachMediaSource finds the source for seek, volume, mute, pause and close.
    obs_data_set_ffmpeg_play_callback(settings, play_process_callback);
    obs_data_set_ffmpeg_audio_frame_callback(settings, audio_frame_process_callback);
    obs_source_update(source, settings);
    obs_data_release(settings);

    // Selected just long enough for centerAlignSelectedItems to pick it up; leaving it selected
    // would make later fits change it again.
    obs_sceneitem_select(item, true);
    obs_bounds_type boundsType = OBS_BOUNDS_SCALE_INNER;
    obs_scene_enum_items(m_currentScene, centerAlignSelectedItems, &boundsType);
    obs_sceneitem_select(item, false);
}

// Calls f for the sources in the current scene that bear the name last reported by the play
// callback. Matches are collected first and f runs after the enumeration, with a reference held,
// so f may remove the source. Before the first play callback the name is empty and nothing
// happens.
template <typename F>
void PmOBSHandle::forEachMediaSource(F f)
{
    if (!m_currentScene || m_currentMediaName.isEmpty())
        return;
    struct Match
    {
        QByteArray name;
        std::vector<obs_source_t *> sources;
    } match{m_currentMediaName.toUtf8(), {}};
    obs_scene_enum_items(
        m_currentScene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *m = static_cast<Match *>(param);
            obs_source_t *source = obs_sceneitem_get_source(item);
            if (m->name == obs_source_get_name(source)) {
                obs_source_addref(source);
                m->sources.push_back(source);
            }
            return true;
        },
        &match);
    for (obs_source_t *source : match.sources) {
        f(source);
        obs_source_release(source);
    }
}

void PmOBSHandle::videoSeekChanged(int pos)
{
    // Stored even when no source matches, as are the volume, mute and pause values in the methods
    // below.
    m_seekPosition = pos;
    forEachMediaSource([pos](obs_source_t *source) { obs_source_seek(source, pos); });
}

void PmOBSHandle::setVideoVolume(int volume)
{
    m_mediaVolume = volume;
    forEachMediaSource([volume](obs_source_t *source) { obs_source_set_volume_vlc_ffmpeg(source, volume); });
}

void PmOBSHandle::setVideoMute(bool mute)
{
    m_mediaMute = mute;
    forEachMediaSource([mute](obs_source_t *source) { obs_source_set_muted(source, mute); });
}

void PmOBSHandle::pauseVideo(bool pause)
{
    m_mediaPause = pause;
    forEachMediaSource([pause](obs_source_t *source) { obs_source_pause(source, pause); });
}

// Two references are released for each source: the one addVideo kept, inside the lambda, and the
// one forEachMediaSource took, after it returns. The source therefore stays valid for the whole
// lambda.
void PmOBSHandle::closeVideo()
{
    forEachMediaSource([](obs_source_t *source) {
        obs_source_remove(source);
        obs_source_release(source); // the reference taken when the item was made
    });
}

// Creates a PCM source on a free channel and returns its name. The name comes back even if no
// source could be made; it then has no table entry, and setAudioData and destroyAudioSource ignore
// it.
QString PmOBSHandle::addAudioSource()
{
    const int channel = getSpaceChannel();
    const QString name = uniqueSourceName(QStringLiteral("pcm_source_%1"), 100);
    if (channel == 0) {
        // Every PCM channel is taken; channel 0 holds the scene and stays as it is.
        qDebug() << "no free audio channel for" << name;
        return name;
    }
    obs_source_t *source = obs_source_create("pcm_source", name.toUtf8().constData(), nullptr, nullptr);
    if (source) {
        obs_set_output_source(uint32_t(channel), source);
        obs_source_release(source); // the channel holds it
        m_pcmChannels.insert(name, channel);
        qDebug() << "add audio channels" << channel << name;
        // A zeroed record has frames == 0, which is how setAudioData recognises the first packet.
        // The channel, frame and capacity tables are filled and emptied together.
        auto *frame = static_cast<obs_source_audio *>(bmalloc(sizeof(obs_source_audio)));
        memset(frame, 0, sizeof(obs_source_audio));
        m_pcmFrames.insert(name, frame);
        m_pcmCapacity.insert(name, 0);
    }
    return name;
}

// Removes the source and its entries in the three PCM tables. The entries go even when the source
// no longer exists, so the name becomes free again.
void PmOBSHandle::destroyAudioSource(const QString &name)
{
    if (!m_pcmChannels.contains(name))
        return;
    obs_source_t *source = obs_get_source_by_name(name.toUtf8().constData());
    if (source) {
        obs_source_remove(source);
        obs_source_release(source);
        const int channel = m_pcmChannels.value(name);
        obs_source_t *onChannel = obs_get_output_source(uint32_t(channel));
        // The channel is cleared only if it still carries this source; another one may have been
        // placed there meanwhile.
        if (onChannel == source)
            obs_set_output_source(uint32_t(channel), nullptr);
        obs_source_release(onChannel);
    }
    m_pcmChannels.remove(name);
    freeAudioFrame(m_pcmFrames.take(name));
    m_pcmCapacity.remove(name);
}

void PmOBSHandle::addRecordAudioSource()
{
    // A name that is already set is left alone, so repeated calls do not create a second pair of
    // sources.
    if (m_localPcmName.isEmpty())
        m_localPcmName = addAudioSource();
    if (m_remotePcmName.isEmpty())
        m_remotePcmName = addAudioSource();
}

void PmOBSHandle::deleteRecordAudioSource()
{
    // The sources are destroyed before the names are cleared, since the names are the keys to
    // them.
    if (!m_localPcmName.isEmpty())
        destroyAudioSource(m_localPcmName);
    if (!m_remotePcmName.isEmpty())
        destroyAudioSource(m_remotePcmName);
    m_localPcmName.clear();
    m_remotePcmName.clear();
}

// Feeds one packet to the local or remote PCM source. With passThrough set, the caller's own
// record goes out unchanged; otherwise the samples are copied into the source's reusable record,
// which is stamped with the time since the first packet.
void PmOBSHandle::setAudioData(bool local, const QByteArray &pcm, int sampleRate, int channels, int passThrough,
                               obs_source_audio audio)
{
    const QString name = local ? m_localPcmName : m_remotePcmName;
    if (name.isEmpty() || !m_pcmChannels.contains(name))
        return;
    obs_source_t *source = obs_get_source_by_name(name.toUtf8().constData());
    if (!source)
        return;
    if (passThrough != 0) {
        obs_source_output_audio(source, &audio);
        obs_source_release(source);
        return;
    }
    obs_source_audio *frame = m_pcmFrames.value(name);
    // Rejects formats that would give a meaningless buffer size; the lookup's reference still has
    // to be released on the way out.
    if (!frame || sampleRate <= 0 || channels <= 0 || channels > MAX_AV_PLANES) {
        obs_source_release(source);
        return;
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 &firstPacketTime = local ? m_localFirstPacketTime : m_remoteFirstPacketTime;
    // Samples per channel in 10 ms: 48000 Hz gives 480, so a stereo packet of 16-bit samples needs
    // at least 480 * 2 * 2 = 1920 bytes.
    const uint32_t frames = uint32_t(sampleRate / 100);
    // The plane holds the packet and at least the 10 ms the record announces, so the
    // mixer never reads past it; a larger later packet grows it.
    const int needed = qMax(pcm.size(), int(frames) * channels * 2);
    int &capacity = m_pcmCapacity[name];
    // The first packet starts the clock: its timestamp is 0, and later ones are measured from this
    // moment.
    if (frame->frames == 0 || !frame->data[0]) {
        frame->timestamp = 0;
        firstPacketTime = now;
    } else {
        // Elapsed time rounded down to whole 10 ms steps, in nanoseconds: 1234 ms gives 123 *
        // 10000000 = 1230000000.
        frame->timestamp = uint64_t((now - firstPacketTime) / 10) * 10000000ull;
    }
    // The plane only grows, so packets of equal or smaller size reuse the memory.
    if (!frame->data[0] || needed > capacity) {
        bfree(const_cast<uint8_t *>(frame->data[0]));
        frame->data[0] = static_cast<uint8_t *>(bmalloc(size_t(needed)));
        capacity = needed;
    }
    // This format is interleaved, so all channels share plane 0 and the other planes stay null.
    frame->format = AUDIO_FORMAT_16BIT;
    frame->frames = frames;
    frame->speakers = speaker_layout(channels);
    frame->samples_per_sec = uint32_t(sampleRate);
    auto *plane = const_cast<uint8_t *>(frame->data[0]);
    memcpy(plane, pcm.constData(), size_t(pcm.size()));
    // Fills the rest with silence; otherwise samples of an earlier, longer packet would be heard
    // again.
    if (capacity > pcm.size())
        memset(plane + pcm.size(), 0, size_t(capacity - pcm.size()));
    obs_source_output_audio(source, frame);
    obs_source_release(source);
}

bool PmOBSHandle::hasAudioDevices(const char *sourceKind)
{
    obs_properties_t *props = obs_get_source_properties(sourceKind);
    if (!props)
        return false;
    obs_property_t *devices = obs_properties_get(props, "device_id");
    // The device list is part of props, so it has to be counted before props is destroyed.
    const bool found = devices && obs_property_list_item_count(devices) > 0;
    obs_properties_destroy(props);
    return found;
}

// Puts the given device on a channel. If the channel already uses that device nothing is touched,
// so running audio is not interrupted; the id "disabled" only empties the channel.
void PmOBSHandle::resetAudioDevice(const char *sourceKind, const char *deviceId, const char *name, int channel)
{
    if (!deviceId || channel < 0 || channel >= MAX_CHANNELS)
        return;
    obs_source_t *current = obs_get_output_source(uint32_t(channel));
    if (current) {
        obs_data_t *settings = obs_source_get_settings(current);
        // Compared before the settings are released, as the returned string belongs to them.
        const bool same = qstrcmp(obs_data_get_string(settings, "device_id"), deviceId) == 0;
        obs_data_release(settings);
        obs_source_release(current);
        if (same)
            return;
    }
    obs_set_output_source(uint32_t(channel), nullptr);
    if (qstrcmp(deviceId, "disabled") == 0)
        return;
    obs_data_t *settings = obs_data_create();
    obs_data_set_string(settings, "device_id", deviceId);
    obs_source_t *source = obs_source_create(sourceKind, name, settings, nullptr);
    obs_data_release(settings);
    if (source) {
        obs_set_output_source(uint32_t(channel), source);
        // The channel now holds its own reference and keeps the source alive.
        obs_source_release(source);
    }
}

// Adds the local and remote camera pictures to the current scene, once per scene. Both creation
// references are kept until removeCameraYuvSource or removeScene releases them.
void PmOBSHandle::addCameraYuvSource()
{
    if (m_cameraSources.contains(m_currentScene))
        return;
    qDebug() << "********************addCameraYuvSource";
    if (!m_currentScene)
        return;
    auto *record = new CameraYUVSource;
    record->localName = QString::fromLatin1(kLocalCameraName);
    record->remoteName = QString::fromLatin1(kRemoteCameraName);
    m_cameraSources.insert(m_currentScene, record);

    const obs_video_info ovi = currentVideoInfo();
    // On a 1920 x 1080 canvas each picture gets a box of 960 x 1080, the local one at x = 0 and
    // the remote one at x = 960. The stretch bounds fill the box without keeping the aspect ratio.
    const float halfWidth = float(ovi.base_width / 2);
    for (const bool local : {true, false}) {
        obs_source_t *source =
            obs_source_create("rawdata_source", local ? kLocalCameraName : kRemoteCameraName, nullptr, nullptr);
        // The frame of this side then stays null, and setCameraYuvSourceData ignores pictures for
        // it.
        if (!source)
            continue;
        qDebug() << (local ? "****addCameraYuvSource sourceLocal" : "****addCameraYuvSource sourceRemote");
        (local ? record->localFrame : record->remoteFrame) = newCameraFrame();
        obs_sceneitem_t *item = obs_scene_add(m_currentScene, source);
        obs_sceneitem_set_visible(item, true);
        obs_sceneitem_select(item, true);
        obs_sceneitem_select(item, false);
        setItemTransform(item, local ? 0.0f : halfWidth, 0.0f, OBS_BOUNDS_STRETCH, halfWidth,
                         float(ovi.base_height));
    }
}

// Removes both camera sources and the scene's record. Without the record, setCameraYuvSourceData
// drops further pictures until addCameraYuvSource is called again.
void PmOBSHandle::removeCameraYuvSource()
{
    CameraYUVSource *record = m_cameraSources.value(m_currentScene);
    if (!record)
        return;
    for (const char *name : {kLocalCameraName, kRemoteCameraName}) {
        obs_source_t *source = obs_get_source_by_name(name);
        if (!source)
            continue;
        obs_source_remove(source);
        // Gives back the reference from the lookup by name.
        obs_source_release(source);
        obs_source_release(source); // the reference taken when the item was made
    }
    delete m_cameraSources.take(m_currentScene);
}

// Shows one I420 picture on the local or remote side. Pictures that are larger than 1920 x 1080,
// have no area or carry too few bytes are dropped silently.
void PmOBSHandle::setCameraYuvSourceData(bool local, const QByteArray &i420, int width, int height)
{
    CameraYUVSource *record = m_cameraSources.value(m_currentScene);
    if (!record || width <= 0 || height <= 0 || width > kMaxCameraWidth || height > kMaxCameraHeight)
        return;
    // The planes follow one another. For 640 x 480 the U plane starts at 307200 and the V plane at
    // 384000, and the packet must have at least 384000 + 320 * 240 = 460800 bytes.
    const qint64 uOffset = qint64(width) * height;
    const qint64 vOffset = qint64(width) * height * 5 / 4;
    // The core reads height / 2 rows of width / 2 bytes from each chroma plane.
    if (i420.size() < vOffset + qint64(width / 2) * (height / 2))
        return;
    obs_source_frame *frame = local ? record->localFrame : record->remoteFrame;
    if (!frame)
        return;
    const QString &name = local ? record->localName : record->remoteName;
    obs_source_t *source = obs_get_source_by_name(name.toUtf8().constData());
    if (!source)
        return;
    auto *base = reinterpret_cast<uint8_t *>(const_cast<char *>(i420.constData()));
    frame->data[0] = base;
    frame->data[1] = base + uOffset;
    frame->data[2] = base + vOffset;
    frame->linesize[0] = uint32_t(width);
    frame->linesize[1] = uint32_t(width / 2);
    frame->linesize[2] = uint32_t(width / 2);
    frame->width = uint32_t(width);
    frame->height = uint32_t(height);
    obs_source_yuv_frame(source, frame);
    // The packet is only borrowed for the call.
    frame->data[0] = frame->data[1] = frame->data[2] = nullptr;
    obs_source_release(source);
}

void PmOBSHandle::startLocalRecord(const QString &path, int quality)
{
    if (m_output->RecordingActive())
        return;
    qDebug() << "start recorde path:" << path;
    const bool started = m_output->StartRecording(path, quality, nullptr, QSize());
    qDebug() << (started ? "true" : "false");
}

// Ends with stopLocalRecordFinished on either path: for an active recording it comes from
// onRecorderResult once the output reports the stop, otherwise directly from here.
void PmOBSHandle::stopLocalRecord()
{
    if (m_output->RecordingActive()) {
        m_output->StopRecording();
        return;
    }
    // Also cancels a start still waiting to be tried again, or one not reported yet.
    m_output->StopRecording();
    emit stopLocalRecordFinished();
}

bool PmOBSHandle::isRecordingActive()
{
    return m_output->RecordingActive();
}

bool PmOBSHandle::isStreamingActive()
{
    return m_output->StreamingActive();
}

void PmOBSHandle::startServerRecord()
{
    if (!m_output->StreamingActive())
        m_output->StartStreaming();
}

void PmOBSHandle::stopServerRecord()
{
    if (m_output->StreamingActive()) {
        // Started before the stop call, so that a result arriving during that call can already
        // stop the timer.
        m_stopStreamTimer.start();
        m_output->StopStreaming();
        return;
    }
    // Nothing is streaming, so a timer left from an earlier stop must not report the end once
    // more.
    m_stopStreamTimer.stop();
    emit stopServerRecordFinished();
}

void PmOBSHandle::updateRtmpService(int bitrate, const QString &server, const QString &key, bool useAuth,
                                    const QString &username, const QString &password)
{
    m_output->updateRtmpService(bitrate, server, key, useAuth, username, password);
}

void PmOBSHandle::onPlayCallBack(int pos, int duration, QByteArray input)
{
    // Remembered so that the media controls know which source to act on.
    m_currentMediaName = QString::fromLocal8Bit(input);
    emit mediaPlayCallBack(pos, duration);
}

void PmOBSHandle::onRtmpStreamResult(int type, int code)
{
    qDebug() << "start stream result " << type << code;
    // Type 0 reports a start and type 1 a stop; other types are only logged.
    if (type == 0) {
        emit serverRecordStarted();
    } else if (type == 1) {
        m_stopStreamTimer.stop();
        emit stopServerRecordFinished();
    }
}

// Reached when no stop result came within 15 seconds; the end is reported anyway, so that callers
// waiting for it can go on.
void PmOBSHandle::onStopStreamTimeout()
{
    emit stopServerRecordFinished();
}

void PmOBSHandle::onRecorderResult(int type, int code)
{
    (void)code;
    if (type == 0) {
        emit localRecordStarted();
    } else if (type == 1) {
        // The camera sources go before the signal, so receivers already find the scene without
        // them.
        removeCameraYuvSource();
        emit stopLocalRecordFinished();
    }
}

// Formats an OBS message and passes it to the handle given as param. The buffer holds 4095
// characters and a terminator; longer messages are cut off by vsnprintf.
void PmOBSHandle::obsLog(int level, const char *format, va_list args, void *param)
{
    char buffer[4096];
    // Works on a copy, so the caller's argument list is left as it was.
    va_list copy;
    va_copy(copy, args);
    vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    const QString message = QString::fromUtf8(buffer);
    // These three messages are filtered out here and never reach the application's log.
    if (message.contains(QLatin1String("obs_source_remove: Null"))
        || message.contains(QLatin1String("audio retrieval failed"))
        || message.contains(QLatin1String("milliseconds of audio buffering")))
        return;
    // The call is queued, so outputObsLog runs on the handle's thread whichever thread OBS logged
    // from.
    if (param)
        QMetaObject::invokeMethod(static_cast<PmOBSHandle *>(param), "outputObsLog", Qt::QueuedConnection,
                                  Q_ARG(int, level), Q_ARG(QString, message));
}

void PmOBSHandle::outputObsLog(int level, QString msg)
{
    switch (level) {
    case LOG_ERROR: qCritical() << "OBS ERROR" << msg; break;
    case LOG_WARNING: qWarning() << "OBS WARNING" << msg; break;
    case LOG_INFO:
    case LOG_DEBUG: qDebug() << "OBS INFO DEBUG" << msg; break;
    // Levels other than these four are dropped.
    default: break;
    }
}
