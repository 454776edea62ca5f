/*
 * Wraps the engine's parameter interface for the lifetime of one object: the constructor asks for
 * it, the setters forward to it and the destructor gives it back. Formatted texts are built in a
 * fixed local buffer first.
 */
#include "agoramediaparameters.h"

#include <cstdarg>
#include <cstdio>

#include <agorartcengine.h>

namespace {
const int kNoInterface = -7;
const int kTextSize = 512;
}

AgoraMediaParameters::AgoraMediaParameters(agora::rtc::IRtcEngine *engine)
{
    void *parameter = nullptr;
    // With a null engine or a failed query m_parameter stays null, which the other methods test.
    if (engine && engine->queryInterface(agora::rtc::AGORA_IID_RTC_ENGINE_PARAMETER, &parameter) == 0)
        m_parameter = static_cast<agora::rtc::IRtcEngineParameter *>(parameter);
}

AgoraMediaParameters::~AgoraMediaParameters()
{
    if (m_parameter)
        m_parameter->release();
}

int AgoraMediaParameters::setParameters(const char *format, ...)
{
    if (!m_parameter)
        return kNoInterface;
    char text[kTextSize] = {};
    va_list args;
    va_start(args, format);
    // Bounded by the buffer and always terminated. The text is a format, so a literal percent sign
    // must be doubled and outside text passed through "%s".
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return m_parameter->setParameters(text);
}

int AgoraMediaParameters::setObject(const char *key, const char *format, ...)
{
    if (!m_parameter)
        return kNoInterface;
    char text[kTextSize] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return m_parameter->setObject(key, text);
}

int AgoraMediaParameters::setBool(const char *key, bool value)
{
    return m_parameter ? m_parameter->setBool(key, value) : kNoInterface;
}

int AgoraMediaParameters::setInt(const char *key, int value)
{
    return m_parameter ? m_parameter->setInt(key, value) : kNoInterface;
}

int AgoraMediaParameters::setString(const char *key, const char *value)
{
    return m_parameter ? m_parameter->setString(key, value) : kNoInterface;
}

int AgoraMediaParameters::getInt(const char *key, int &value)
{
    // Without an interface value is left untouched, so callers should initialise it.
    return m_parameter ? m_parameter->getInt(key, value) : kNoInterface;
}
