#pragma once

// Hooks of libPoMi_ShowModule for tests: what the core was told and what its
// sources, encoders and outputs received. Descriptions are JSON texts.

#include <string>
#include <vector>

#include "obs.h"

namespace showmodule {
namespace sim {

// How often obs_startup ran, and whether it was ever running twice at once.
POMI_SHOWMODULE_EXPORT int startupCount();
POMI_SHOWMODULE_EXPORT bool overlappingStartup();
// Each module folder and data folder given; each data path; each module file loaded.
POMI_SHOWMODULE_EXPORT std::vector<std::string> modulePaths();
POMI_SHOWMODULE_EXPORT std::vector<std::string> dataPaths();
POMI_SHOWMODULE_EXPORT std::vector<std::string> loadedModules();
// The graphics module file loaded by the last successful obs_reset_video.
POMI_SHOWMODULE_EXPORT std::string graphicsModule();
POMI_SHOWMODULE_EXPORT bool audioInfo(obs_audio_info *info);
// obs_load_all_modules takes at least this long (default 0).
POMI_SHOWMODULE_EXPORT void setModuleLoadDelayMs(int delayMs);
// Device ids the audio capture kind "audio_input_capture" lists.
POMI_SHOWMODULE_EXPORT void setAudioDevices(const std::vector<std::string> &ids);
POMI_SHOWMODULE_EXPORT std::vector<std::string> audioDevices();

// {"id", "name", "removed", "muted", "settings", ...what the kind received}; empty
// when no live source has the name.
POMI_SHOWMODULE_EXPORT std::string describeSource(const std::string &name);
// Names of the sources core lists, and the source on a channel ("" for none).
POMI_SHOWMODULE_EXPORT std::vector<std::string> sourceNames();
POMI_SHOWMODULE_EXPORT std::string channelSource(uint32_t channel);
// Items of a scene: [{"source", "visible", "selected", "pos", "bounds", "boundsType", "alignment"}] bottom first.
POMI_SHOWMODULE_EXPORT std::string describeScene(const std::string &sceneName);
// Settings of a live encoder by name ("" when none).
POMI_SHOWMODULE_EXPORT std::string encoderSettings(const std::string &name);
// Live objects of the core (sources, encoders, outputs, services).
POMI_SHOWMODULE_EXPORT int liveObjects();

} // namespace sim
} // namespace showmodule
