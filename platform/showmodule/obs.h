/*
 * Declares a plain C interface to scenes, sources, encoders, outputs and services that are handled
 * only through opaque pointers. Settings travel in obs_data objects, and the source, encoder,
 * output or service kind is picked by a string id. Pictures and sound reach a source as
 * obs_source_frame and obs_source_audio records, which carry borrowed pointers and sizes. An
 * output gets its encoders, and for streaming its service, before it is started. Its progress is
 * then reported through the "start" and "stop" signals, which the two outputs of the plug-in raise
 * from their own threads.
 */
#pragma once

// The composition and output core of libPoMi_ShowModule: scenes, sources, output
// channels, encoders, outputs and services, started once per process. Plug-in
// modules loaded from the module folders supply the source, encoder, output and
// service kinds; the graphics module is loaded from the application folder.

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "pomi_showmodule_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Size of the plane arrays in the audio and frame records. PcmSource skips the data of a record
// whose channel count is larger, since a planar layout needs one pointer per channel.
#define MAX_AV_PLANES 8
#define MAX_CHANNELS 64

// A smaller number is a graver message, so a threshold test keeps everything up to a level: with a
// limit of 300, errors, warnings and infos pass and LOG_DEBUG does not.
enum {
    LOG_ERROR = 100,
    LOG_WARNING = 200,
    LOG_INFO = 300,
    LOG_DEBUG = 400
};

// I420 has three planes (Y, U, V) with the chroma halved in both directions; NV12 has two, with U
// and V interleaved in the second. RawDataSource reads pixels only for I420 and records just the
// sizes of other formats.
enum video_format {
    VIDEO_FORMAT_NONE = 0,
    VIDEO_FORMAT_I420 = 1,
    VIDEO_FORMAT_NV12 = 2
};

enum video_colorspace {
    VIDEO_CS_DEFAULT = 0,
    VIDEO_CS_601 = 1,
    VIDEO_CS_709 = 2
};

// For 8-bit video, partial range puts luma in 16 to 235, while full range uses 0 to 255. Mixing
// the two up gives washed-out or crushed pictures rather than an error.
enum video_range_type {
    VIDEO_RANGE_DEFAULT = 0,
    VIDEO_RANGE_PARTIAL = 1,
    VIDEO_RANGE_FULL = 2
};

enum obs_scale_type {
    OBS_SCALE_DISABLE = 0,
    OBS_SCALE_POINT = 1,
    OBS_SCALE_BICUBIC = 2,
    OBS_SCALE_BILINEAR = 3
};

// The values equal the channel counts, and the plug-ins depend on it: MediaSource casts a channel
// count to this type and PcmSource casts it back. A new layout must keep that match.
enum speaker_layout {
    SPEAKERS_UNKNOWN = 0,
    SPEAKERS_MONO = 1,
    SPEAKERS_STEREO = 2
};

// The order matters: the planar formats come last, and planar() in the source plug-in tests for
// values from AUDIO_FORMAT_U8BIT_PLANAR upwards. An interleaved format added after that value
// would be read as planar.
enum audio_format {
    AUDIO_FORMAT_UNKNOWN = 0,
    AUDIO_FORMAT_U8BIT = 1,
    AUDIO_FORMAT_16BIT = 2,
    AUDIO_FORMAT_32BIT = 3,
    AUDIO_FORMAT_FLOAT = 4,
    AUDIO_FORMAT_U8BIT_PLANAR = 5,
    AUDIO_FORMAT_16BIT_PLANAR = 6,
    AUDIO_FORMAT_32BIT_PLANAR = 7,
    AUDIO_FORMAT_FLOAT_PLANAR = 8
};

enum obs_bounds_type {
    OBS_BOUNDS_NONE = 0,
    OBS_BOUNDS_STRETCH = 1,
    OBS_BOUNDS_SCALE_INNER = 2
};

enum obs_order_movement {
    OBS_ORDER_MOVE_UP = 0,
    OBS_ORDER_MOVE_DOWN = 1,
    OBS_ORDER_MOVE_TOP = 2,
    OBS_ORDER_MOVE_BOTTOM = 3
};

// Bit flags joined with |, one horizontal and one vertical: left and top give 1 | 4 = 5. Centre is
// the absence of bits on an axis, so it cannot be tested with &.
#define OBS_ALIGN_CENTER 0
#define OBS_ALIGN_LEFT 1
#define OBS_ALIGN_RIGHT 2
#define OBS_ALIGN_TOP 4
#define OBS_ALIGN_BOTTOM 8

#define OBS_OUTPUT_DELAY_PRESERVE 1

// Results of obs_reset_video.
#define OBS_VIDEO_SUCCESS 0
// All failures are negative and success is 0. The numbers are not consecutive (-2 is unused here),
// so compare with the names instead of counting.
#define OBS_VIDEO_FAIL -1
#define OBS_VIDEO_INVALID_PARAM -3
#define OBS_VIDEO_CURRENTLY_ACTIVE -4
#define OBS_VIDEO_MODULE_NOT_FOUND -5

// Codes of an output's "stop" signal.
#define OBS_OUTPUT_SUCCESS 0
// In the plug-in, the file output reports OBS_OUTPUT_BAD_PATH when a write falls short. The stream
// output reports OBS_OUTPUT_CONNECT_FAILED until its greeting has been sent and
// OBS_OUTPUT_DISCONNECTED after that. A requested stop ends with OBS_OUTPUT_SUCCESS.
#define OBS_OUTPUT_BAD_PATH -1
#define OBS_OUTPUT_CONNECT_FAILED -2
#define OBS_OUTPUT_INVALID_STREAM -3
#define OBS_OUTPUT_DISCONNECTED -5

// These types stay incomplete for users of the header, so they can hold and pass pointers but
// cannot copy, measure or look into an object. The layouts can therefore change without
// recompiling callers.
typedef struct obs_data obs_data_t;
typedef struct obs_source obs_source_t;
typedef struct obs_scene obs_scene_t;
typedef struct obs_scene_item obs_sceneitem_t;
typedef struct obs_encoder obs_encoder_t;
typedef struct obs_output obs_output_t;
typedef struct obs_service obs_service_t;
typedef struct obs_properties obs_properties_t;
typedef struct obs_property obs_property_t;
typedef struct obs_module_data_store profiler_name_store_t;
typedef struct signal_handler signal_handler_t;
typedef struct calldata calldata_t;
typedef struct video_output video_t;
typedef struct audio_output audio_t;

struct vec2 {
    float x;
    float y;
};

// Zero-initialise this before a query, as the plug-ins do, so that fields left unfilled read as 0
// or null instead of stack garbage.
struct obs_video_info {
    const char *graphics_module;
    // The frame rate is the fraction fps_num / fps_den, so broadcast rates stay exact: 30000 /
    // 1001 is about 29.97. An fps_num of 0 cannot be used as a divisor, and the outputs test for
    // it.
    uint32_t fps_num;
    uint32_t fps_den;
    uint32_t base_width;
    uint32_t base_height;
    uint32_t output_width;
    uint32_t output_height;
    enum video_format output_format;
    uint32_t adapter;
    bool gpu_conversion;
    enum video_colorspace colorspace;
    enum video_range_type range;
    enum obs_scale_type scale_type;
    // Canvas colour behind every item: red in the lowest byte, then green, blue, alpha.
    uint32_t background_color;
};

struct obs_audio_info {
    uint32_t samples_per_sec;
    enum speaker_layout speakers;
};

// Describes sound that the caller still owns. MediaSource points data at a block that is freed
// after its callbacks return, so a receiver that needs the samples later must copy them.
struct obs_source_audio {
    // Interleaved formats use data[0] alone, holding frames * sample size * channels bytes. Planar
    // formats use one pointer per channel, each with frames * sample size bytes. 480 stereo frames
    // need 480 * 2 * 2 = 1920 bytes as interleaved 16-bit, or two planes of 480 * 4 = 1920 bytes
    // as planar float.
    const uint8_t *data[MAX_AV_PLANES];
    // Counts samples per channel, not samples in total, so it does not change with the number of
    // channels.
    uint32_t frames;
    enum speaker_layout speakers;
    enum audio_format format;
    uint32_t samples_per_sec;
    uint64_t timestamp;
};

// Describes one picture in memory of the caller. For I420 of 1280 x 720, data[0] has 720 rows of
// 1280 bytes, while data[1] and data[2] have 360 rows of 640 bytes each.
struct obs_source_frame {
    uint8_t *data[MAX_AV_PLANES];
    // Distance in bytes from one row to the next, per plane. It may exceed the visible width when
    // rows are padded, so row y starts at data[p] + y * linesize[p], not at y * width.
    uint32_t linesize[MAX_AV_PLANES];
    uint32_t width;
    uint32_t height;
    uint64_t timestamp;
    enum video_format format;
    bool full_range;
};

struct obs_transform_info {
    struct vec2 pos;
    float rot;
    struct vec2 scale;
    // Takes a combination of the OBS_ALIGN flags, as does bounds_alignment.
    uint32_t alignment;
    enum obs_bounds_type bounds_type;
    uint32_t bounds_alignment;
    struct vec2 bounds;
};

// Reading args uses it up, so a handler that formats twice, for instance to measure first, needs
// va_copy. Messages also come from worker threads: the stream output logs from its own.
typedef void (*log_handler_t)(int level, const char *format, va_list args, void *param);
typedef void (*signal_callback_t)(void *data, calldata_t *cd);
// Media-file playback progress: position and duration in milliseconds, the source's name.
typedef void (*ffmpeg_play_callback_t)(int pos, int duration, char *input);
// One decoded block of a media file's audio, with the source's name.
typedef void (*ffmpeg_audio_frame_callback_t)(int sample_rate, int channels, int nb_samples, int format,
                                              int size, void *data, const struct obs_source_audio *audio,
                                              char *input);

// Memory
POMI_SHOWMODULE_EXPORT void *bmalloc(size_t size);
POMI_SHOWMODULE_EXPORT void bfree(void *ptr);

// Log
POMI_SHOWMODULE_EXPORT void base_set_log_handler(log_handler_t handler, void *param);
// The format follows printf rules. Pass paths and other outside text as a %s argument, since a
// percent sign in the format itself would be taken as a conversion.
POMI_SHOWMODULE_EXPORT void blog(int level, const char *format, ...);

// Start-up, modules, video and audio
POMI_SHOWMODULE_EXPORT bool obs_startup(const char *locale, const char *module_config_path,
                                        profiler_name_store_t *store);
POMI_SHOWMODULE_EXPORT void obs_add_module_path(const char *bin, const char *data);
POMI_SHOWMODULE_EXPORT void obs_add_data_path(const char *path);
POMI_SHOWMODULE_EXPORT void obs_load_all_modules(void);
POMI_SHOWMODULE_EXPORT bool obs_reset_audio(const struct obs_audio_info *oai);
// Returns one of the OBS_VIDEO codes, unlike obs_reset_audio, which returns a bool. Success is 0,
// so a bare if on the result is true on failure.
POMI_SHOWMODULE_EXPORT int obs_reset_video(struct obs_video_info *ovi);
// Check the result before using the numbers: the outputs fall back to a fixed frame interval when
// it is false.
POMI_SHOWMODULE_EXPORT bool obs_get_video_info(struct obs_video_info *ovi);
POMI_SHOWMODULE_EXPORT video_t *obs_get_video(void);
POMI_SHOWMODULE_EXPORT audio_t *obs_get_audio(void);

// Settings objects
POMI_SHOWMODULE_EXPORT obs_data_t *obs_data_create(void);
POMI_SHOWMODULE_EXPORT void obs_data_addref(obs_data_t *data);
// Drops one reference. The plug-ins release a settings object once, after copying out the strings
// they need.
POMI_SHOWMODULE_EXPORT void obs_data_release(obs_data_t *data);
POMI_SHOWMODULE_EXPORT void obs_data_set_string(obs_data_t *data, const char *name, const char *val);
POMI_SHOWMODULE_EXPORT void obs_data_set_int(obs_data_t *data, const char *name, long long val);
POMI_SHOWMODULE_EXPORT void obs_data_set_bool(obs_data_t *data, const char *name, bool val);
// The plug-ins build a std::string straight from the result, so it must not be null; a missing
// value has to arrive as an empty string, which is what their empty() checks look for. Copy the
// text before releasing the object.
POMI_SHOWMODULE_EXPORT const char *obs_data_get_string(obs_data_t *data, const char *name);
POMI_SHOWMODULE_EXPORT long long obs_data_get_int(obs_data_t *data, const char *name);
POMI_SHOWMODULE_EXPORT bool obs_data_get_bool(obs_data_t *data, const char *name);
// Storing the callback in the settings is not enough to change a running player: MediaSource picks
// it up when its update() runs, which also happens once at creation.
POMI_SHOWMODULE_EXPORT void obs_data_set_ffmpeg_play_callback(obs_data_t *data, ffmpeg_play_callback_t callback);
POMI_SHOWMODULE_EXPORT void obs_data_set_ffmpeg_audio_frame_callback(obs_data_t *data,
                                                                     ffmpeg_audio_frame_callback_t callback);

// Properties
POMI_SHOWMODULE_EXPORT obs_properties_t *obs_get_source_properties(const char *id);
POMI_SHOWMODULE_EXPORT obs_property_t *obs_properties_get(obs_properties_t *props, const char *name);
POMI_SHOWMODULE_EXPORT size_t obs_property_list_item_count(obs_property_t *p);
POMI_SHOWMODULE_EXPORT void obs_properties_destroy(obs_properties_t *props);

// Sources
POMI_SHOWMODULE_EXPORT obs_source_t *obs_source_create(const char *id, const char *name, obs_data_t *settings,
                                                       obs_data_t *hotkey_data);
POMI_SHOWMODULE_EXPORT obs_source_t *obs_source_create_private(const char *id, const char *name,
                                                               obs_data_t *settings);
POMI_SHOWMODULE_EXPORT void obs_source_addref(obs_source_t *source);
POMI_SHOWMODULE_EXPORT void obs_source_release(obs_source_t *source);
POMI_SHOWMODULE_EXPORT void obs_source_remove(obs_source_t *source);
POMI_SHOWMODULE_EXPORT const char *obs_source_get_name(const obs_source_t *source);
POMI_SHOWMODULE_EXPORT const char *obs_source_get_id(const obs_source_t *source);
// For "ffmpeg_source" an unchanged path refreshes looping and the callbacks without interrupting
// playback, while a new path stops the old thread and starts from the beginning.
POMI_SHOWMODULE_EXPORT void obs_source_update(obs_source_t *source, obs_data_t *settings);
POMI_SHOWMODULE_EXPORT obs_data_t *obs_source_get_settings(const obs_source_t *source);
POMI_SHOWMODULE_EXPORT obs_source_t *obs_get_source_by_name(const char *name);
POMI_SHOWMODULE_EXPORT void obs_enum_sources(bool (*enum_proc)(void *, obs_source_t *), void *param);
POMI_SHOWMODULE_EXPORT bool obs_enum_transition_types(size_t idx, const char **id);
POMI_SHOWMODULE_EXPORT bool obs_is_source_configurable(const char *id);
POMI_SHOWMODULE_EXPORT const char *obs_source_get_display_name(const char *id);
POMI_SHOWMODULE_EXPORT void obs_source_output_audio(obs_source_t *source, const struct obs_source_audio *audio);
POMI_SHOWMODULE_EXPORT void obs_source_set_muted(obs_source_t *source, bool muted);
POMI_SHOWMODULE_EXPORT bool obs_source_muted(const obs_source_t *source);
// Added calls of this build: raw picture of a "rawdata_source", and playback control
// of a "ffmpeg_source" (position in milliseconds, volume 0 to 100).
POMI_SHOWMODULE_EXPORT void obs_source_yuv_frame(obs_source_t *source, const struct obs_source_frame *frame);
// MediaSource turns a negative position into 0. A position past the end is noticed at the next
// block, where playback either wraps to the start or ends, depending on the "looping" setting.
POMI_SHOWMODULE_EXPORT void obs_source_seek(obs_source_t *source, int pos);
POMI_SHOWMODULE_EXPORT void obs_source_pause(obs_source_t *source, bool pause);
POMI_SHOWMODULE_EXPORT void obs_source_set_volume_vlc_ffmpeg(obs_source_t *source, int volume);

// Output channels
POMI_SHOWMODULE_EXPORT void obs_set_output_source(uint32_t channel, obs_source_t *source);
POMI_SHOWMODULE_EXPORT obs_source_t *obs_get_output_source(uint32_t channel);

// Scenes and items
POMI_SHOWMODULE_EXPORT obs_scene_t *obs_scene_create(const char *name);
POMI_SHOWMODULE_EXPORT void obs_scene_addref(obs_scene_t *scene);
POMI_SHOWMODULE_EXPORT void obs_scene_release(obs_scene_t *scene);
POMI_SHOWMODULE_EXPORT obs_source_t *obs_scene_get_source(const obs_scene_t *scene);
POMI_SHOWMODULE_EXPORT obs_sceneitem_t *obs_scene_add(obs_scene_t *scene, obs_source_t *source);
POMI_SHOWMODULE_EXPORT void obs_scene_enum_items(obs_scene_t *scene,
                                                 bool (*callback)(obs_scene_t *, obs_sceneitem_t *, void *),
                                                 void *param);
POMI_SHOWMODULE_EXPORT void obs_sceneitem_remove(obs_sceneitem_t *item);
POMI_SHOWMODULE_EXPORT obs_source_t *obs_sceneitem_get_source(const obs_sceneitem_t *item);
POMI_SHOWMODULE_EXPORT void obs_sceneitem_set_visible(obs_sceneitem_t *item, bool visible);
POMI_SHOWMODULE_EXPORT bool obs_sceneitem_visible(const obs_sceneitem_t *item);
POMI_SHOWMODULE_EXPORT void obs_sceneitem_set_order(obs_sceneitem_t *item, enum obs_order_movement movement);
POMI_SHOWMODULE_EXPORT void obs_sceneitem_select(obs_sceneitem_t *item, bool select);
POMI_SHOWMODULE_EXPORT bool obs_sceneitem_selected(const obs_sceneitem_t *item);
POMI_SHOWMODULE_EXPORT void obs_sceneitem_set_info(obs_sceneitem_t *item, const struct obs_transform_info *info);
POMI_SHOWMODULE_EXPORT void obs_sceneitem_get_info(const obs_sceneitem_t *item, struct obs_transform_info *info);

// Encoders
POMI_SHOWMODULE_EXPORT obs_encoder_t *obs_video_encoder_create(const char *id, const char *name,
                                                               obs_data_t *settings, obs_data_t *hotkey_data);
POMI_SHOWMODULE_EXPORT obs_encoder_t *obs_audio_encoder_create(const char *id, const char *name,
                                                               obs_data_t *settings, size_t mixer_idx,
                                                               obs_data_t *hotkey_data);
POMI_SHOWMODULE_EXPORT void obs_encoder_release(obs_encoder_t *encoder);
POMI_SHOWMODULE_EXPORT void obs_encoder_update(obs_encoder_t *encoder, obs_data_t *settings);
POMI_SHOWMODULE_EXPORT obs_data_t *obs_encoder_get_settings(const obs_encoder_t *encoder);
POMI_SHOWMODULE_EXPORT void obs_encoder_set_video(obs_encoder_t *encoder, video_t *video);
POMI_SHOWMODULE_EXPORT void obs_encoder_set_audio(obs_encoder_t *encoder, audio_t *audio);

// Outputs
POMI_SHOWMODULE_EXPORT obs_output_t *obs_output_create(const char *id, const char *name, obs_data_t *settings,
                                                       obs_data_t *hotkey_data);
POMI_SHOWMODULE_EXPORT void obs_output_release(obs_output_t *output);
POMI_SHOWMODULE_EXPORT signal_handler_t *obs_output_get_signal_handler(const obs_output_t *output);
POMI_SHOWMODULE_EXPORT void obs_output_set_video_encoder(obs_output_t *output, obs_encoder_t *encoder);
POMI_SHOWMODULE_EXPORT void obs_output_set_audio_encoder(obs_output_t *output, obs_encoder_t *encoder,
                                                         size_t idx);
// Needed before the start of an "rtmp_output", which refuses to start without service settings or
// with an empty "server".
POMI_SHOWMODULE_EXPORT void obs_output_set_service(obs_output_t *output, obs_service_t *service);
POMI_SHOWMODULE_EXPORT void obs_output_set_delay(obs_output_t *output, uint32_t delay_sec, uint32_t flags);
POMI_SHOWMODULE_EXPORT void obs_output_set_reconnect_settings(obs_output_t *output, int retry_count,
                                                              int retry_sec);
POMI_SHOWMODULE_EXPORT void obs_output_update(obs_output_t *output, obs_data_t *settings);
// For both outputs of the plug-in, a successful start means that a thread was launched, not that
// data flows. A failed connection shows up later as a "stop" signal with a code, so connect the
// signal handlers first.
POMI_SHOWMODULE_EXPORT bool obs_output_start(obs_output_t *output);
POMI_SHOWMODULE_EXPORT void obs_output_force_stop(obs_output_t *output);
POMI_SHOWMODULE_EXPORT bool obs_output_active(const obs_output_t *output);

// Services
POMI_SHOWMODULE_EXPORT obs_service_t *obs_service_create(const char *id, const char *name, obs_data_t *settings,
                                                         obs_data_t *hotkey_data);
POMI_SHOWMODULE_EXPORT void obs_service_release(obs_service_t *service);
POMI_SHOWMODULE_EXPORT void obs_service_update(obs_service_t *service, obs_data_t *settings);
POMI_SHOWMODULE_EXPORT void obs_service_apply_encoder_settings(obs_service_t *service,
                                                               obs_data_t *video_encoder_settings,
                                                               obs_data_t *audio_encoder_settings);

// Signals
POMI_SHOWMODULE_EXPORT void signal_handler_connect(signal_handler_t *handler, const char *signal,
                                                   signal_callback_t callback, void *data);
POMI_SHOWMODULE_EXPORT void signal_handler_connect_ref(signal_handler_t *handler, const char *signal,
                                                       signal_callback_t callback, void *data);
// After it returns, the callback is not running and will not be called again.
POMI_SHOWMODULE_EXPORT void signal_handler_disconnect(signal_handler_t *handler, const char *signal,
                                                      signal_callback_t callback, void *data);
POMI_SHOWMODULE_EXPORT bool calldata_get_data(const calldata_t *data, const char *name, void *out, size_t size);

#ifdef __cplusplus
}
#endif
