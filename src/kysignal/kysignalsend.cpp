#include "kysignalhandle_p.h"

// Qt's emit macro would swallow the socket's member of that name in this file.
#undef emit

void KySignalHandlePrivate::send(const std::string &event, const sio::message::ptr &payload)
{
    m_client->socket(m_nsp)->emit(event, payload ? sio::message::list(payload) : sio::message::list());
}
