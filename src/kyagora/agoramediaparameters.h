#pragma once

#include "kyagora_export.h"

namespace agora {
namespace rtc {
class IRtcEngine;
class IRtcEngineParameter;
}
}

// One parameter interface of the engine for a series of settings, released when the
// wrapper goes. Without an interface every call returns -7 and reaches nothing.
class KYAGORA_EXPORT AgoraMediaParameters
{
public:
    explicit AgoraMediaParameters(agora::rtc::IRtcEngine *engine);
    ~AgoraMediaParameters();

    agora::rtc::IRtcEngineParameter *get() const { return m_parameter; }

    // printf-style texts of at most 511 characters (a longer result is cut).
    int setParameters(const char *format, ...);
    int setObject(const char *key, const char *format, ...);
    int setBool(const char *key, bool value);
    int setInt(const char *key, int value);
    int setString(const char *key, const char *value);
    int getInt(const char *key, int &value);

private:
    AgoraMediaParameters(const AgoraMediaParameters &) = delete;
    AgoraMediaParameters &operator=(const AgoraMediaParameters &) = delete;

    agora::rtc::IRtcEngineParameter *m_parameter = nullptr;
};
