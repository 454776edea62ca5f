#pragma once

// What a plug-in module of libPoMi_ShowModule registers. A module is a shared
// library in a module folder exporting `extern "C" bool obs_module_load(void)`,
// which registers its kinds through the functions below.

#include <functional>
#include <string>
#include <vector>

#include "obs.h"

namespace showmodule {

// Instance of a source kind; called with the source's lock free.
class SourceImpl
{
public:
    virtual ~SourceImpl() = default;
    virtual void update(obs_data_t *settings) { (void)settings; }
    virtual void audio(const obs_source_audio *audio) { (void)audio; }
    virtual void frame(const obs_source_frame *frame) { (void)frame; }
    virtual void seek(int pos) { (void)pos; }
    virtual void pause(bool pause) { (void)pause; }
    virtual void setVolume(int volume) { (void)volume; }
    // What the instance received so far, as the members of a JSON object.
    virtual std::string describe() { return std::string(); }
};

struct SourceKind
{
    enum Type { Input, Transition };
    std::string id;
    std::string displayName;
    Type type = Input;
    bool configurable = false;
    std::function<SourceImpl *(obs_source_t *, obs_data_t *)> create;
    // Entries of the "device_id" list property; none when the kind has no such list.
    std::function<std::vector<std::string>()> deviceIds;
};

// Instance of an output kind.
class OutputImpl
{
public:
    virtual ~OutputImpl() = default;
    // Starts on the output's own thread; false when the start fails at once.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

struct OutputKind
{
    std::string id;
    std::function<OutputImpl *(obs_output_t *)> create;
};

POMI_SHOWMODULE_EXPORT void registerSourceKind(const SourceKind &kind);
POMI_SHOWMODULE_EXPORT void registerOutputKind(const OutputKind &kind);
// Encoder and service kinds only keep their settings.
POMI_SHOWMODULE_EXPORT void registerEncoderKind(const std::string &id, bool video);
POMI_SHOWMODULE_EXPORT void registerServiceKind(const std::string &id);

// What an output instance reads of its output.
POMI_SHOWMODULE_EXPORT obs_data_t *outputSettings(obs_output_t *output);        // new reference
POMI_SHOWMODULE_EXPORT obs_data_t *outputServiceSettings(obs_output_t *output); // new reference or null
POMI_SHOWMODULE_EXPORT obs_data_t *outputEncoderSettings(obs_output_t *output, bool video); // ditto
POMI_SHOWMODULE_EXPORT void outputRetrySettings(obs_output_t *output, int *retries, int *retrySec);
// Emits the output's signal ("start", "stop") with an optional "code".
POMI_SHOWMODULE_EXPORT void outputSignal(obs_output_t *output, const char *signal, bool hasCode, long long code);

// The media-file callbacks set on a settings object.
POMI_SHOWMODULE_EXPORT ffmpeg_play_callback_t dataPlayCallback(obs_data_t *data);
POMI_SHOWMODULE_EXPORT ffmpeg_audio_frame_callback_t dataAudioFrameCallback(obs_data_t *data);

// Settings as JSON text (for descriptions).
POMI_SHOWMODULE_EXPORT std::string dataToJson(obs_data_t *data);
POMI_SHOWMODULE_EXPORT std::string jsonString(const std::string &text);

} // namespace showmodule
