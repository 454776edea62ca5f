/*
 * Wraps an engine's parameter interface: a constructor fetches it with queryInterface or takes
 * over one passed in, and the destructor gives it back through release(). The setters and the
 * getter forward to it and return -ERR_NOT_INITIALIZED when there is none, whether the query
 * failed or release() already ran. The printf-style calls first build their text in a fixed
 * buffer.
 */
#include <cstdio>

#include "agorartcengine.h"

namespace agora {
namespace rtc {

namespace {

// Includes the terminating zero, so vsnprintf cuts formatted text after 511 characters.
const int kTextSize = 512;

IRtcEngineParameter *query(IRtcEngine *engine)
{
    void *parameter = nullptr;
    if (!engine || engine->queryInterface(AGORA_IID_RTC_ENGINE_PARAMETER, &parameter) != 0)
        return nullptr;
    return static_cast<IRtcEngineParameter *>(parameter);
}

} // namespace

RtcEngineParameters::RtcEngineParameters(IRtcEngine &engine)
    : m_parameter(query(&engine))
{
}

RtcEngineParameters::RtcEngineParameters(IRtcEngine *engine)
    : m_parameter(query(engine))
{
}

// Takes ownership: the destructor releases the interface passed in.
RtcEngineParameters::RtcEngineParameters(IRtcEngineParameter *parameter)
    : m_parameter(parameter)
{
}

RtcEngineParameters::~RtcEngineParameters()
{
    release();
}

// Clears the pointer, so a second call or the destructor does not release the interface twice.
void RtcEngineParameters::release()
{
    if (m_parameter) {
        m_parameter->release();
        m_parameter = nullptr;
    }
}

int RtcEngineParameters::setParameters(const char *format, ...)
{
    if (!m_parameter)
        return -ERR_NOT_INITIALIZED;
    char text[kTextSize] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return m_parameter->setParameters(text);
}

int RtcEngineParameters::setObject(const char *key, const char *format, ...)
{
    if (!m_parameter)
        return -ERR_NOT_INITIALIZED;
    char text[kTextSize] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return m_parameter->setObject(key, text);
}

int RtcEngineParameters::setBool(const char *key, bool value)
{
    return m_parameter ? m_parameter->setBool(key, value) : -ERR_NOT_INITIALIZED;
}

int RtcEngineParameters::setInt(const char *key, int value)
{
    return m_parameter ? m_parameter->setInt(key, value) : -ERR_NOT_INITIALIZED;
}

int RtcEngineParameters::setString(const char *key, const char *value)
{
    return m_parameter ? m_parameter->setString(key, value) : -ERR_NOT_INITIALIZED;
}

int RtcEngineParameters::getInt(const char *key, int &value)
{
    return m_parameter ? m_parameter->getInt(key, value) : -ERR_NOT_INITIALIZED;
}

} // namespace rtc
} // namespace agora
