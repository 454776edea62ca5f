#pragma once

// Hooks of the simulated SDK for tests: they script what a real network and a real
// server would do to this process's client.
//
// Loopback: clients on one machine meet through a relay on 127.0.0.1. The first
// client that finds none starts it on a thread of its own process and writes its
// port and a random cookie into "relay" in a private folder (PMSDK_SIM_DIR, else
// "pmsdk-sim" in XDG_RUNTIME_DIR, else /tmp/pmsdk-sim-<uid>); the relay serves only
// connections that present that cookie. When the hosting process ends, the others
// lose their connection and one of them starts a new relay.

#include <string>
#include <vector>

#include "pmmediasdk_export.h"

namespace pomi {
namespace sim {

// Delay between login() and the session being opened (default 100 ms).
PMMEDIASDK_EXPORT void setLoginDelayMs(int delayMs);
// While down, the connection is closed and every connection attempt fails; when
// it comes back the client connects, logs in and rejoins its room by itself.
PMMEDIASDK_EXPORT void setNetworkDown(bool down);
// While held, answers of that kind ("removeSnapshot", "leaveRoom") are lost.
PMMEDIASDK_EXPORT void setAnswersHeld(const std::string &kind, bool held);
// One signaling log line delivered to the log listeners.
PMMEDIASDK_EXPORT void raiseLog(const std::string &text);

// Media callbacks, delivered on the media SDK's callback thread.
PMMEDIASDK_EXPORT void raiseMediaAlarmLog(int level, int errorCode, const std::string &log);
PMMEDIASDK_EXPORT void raiseMediaSdkLog(int level, const std::string &message);
PMMEDIASDK_EXPORT void raiseMediaLog(int level, const std::string &file, int line,
                                     const std::string &function, const std::string &message);
// Every other media callback once, with sample values.
PMMEDIASDK_EXPORT void raiseOtherMediaCallbacks();

// Call log: while enabled, every call into the signaling SDK is recorded as one
// line "name|arg|arg..." (receipt listeners as "null" or "listener").
PMMEDIASDK_EXPORT void setCallLogEnabled(bool enabled);
PMMEDIASDK_EXPORT std::vector<std::string> takeCallLog();

// Port of the relay this client is connected to (0 when none).
PMMEDIASDK_EXPORT int relayPort();
// Whether this process hosts the relay.
PMMEDIASDK_EXPORT bool hostsRelay();

} // namespace sim
} // namespace pomi
