#pragma once

#include <QMetaType>

// Event code carried by KySignalHandle::sigSignalResponse.
enum KySignalEventType {
    SIGNAL_NSP_CONNECTED = 1,       // a namespace opened; text: the namespace
    SIGNAL_OPEN = 2,                // the connection opened
    SIGNAL_CLOSE = 3,               // the connection closed
    SIGNAL_FAIL = 4,                // the connection failed
    SIGNAL_RECONNECT = 5,           // a reconnection attempt is scheduled
    SIGNAL_ERROR = 6,               // the server reported an error on the namespace
    SIGNAL_JOIN_GROUP = 7,          // answer to the room join
    SIGNAL_STREAM_CHANNEL = 8,      // stream channel settings (payload: StreamChannelInfo)
    SIGNAL_START_LESSON = 9,        // the lesson started
    SIGNAL_STOP_LESSON = 12,        // the lesson stopped
    SIGNAL_WHITEBOARD_INIT = 15,    // whiteboard initial state (payload: WhiteboardInitInfo)
    SIGNAL_CHAT = 19,               // answer to an own chat message
    SIGNAL_GRANT_PERM = 20,         // a permission was granted
    SIGNAL_UPDATE_TRANSCODING = 21, // transcoding updated
    SIGNAL_ANNOUNCEMENT = 22,       // announcement
    SIGNAL_SET_ADMIN = 23,          // administrator set
    SIGNAL_SET_SPEAKER = 24,        // speaker set
    SIGNAL_ALL_FORBIDDEN_WORD = 26, // chat forbidden for everyone, or allowed again
    // Room broadcasts, sent with sendBroadcastRpc and received through "general_event".
    RPC_VENDOR_STUDENT_SWITCH = 28,
    RPC_VENDOR_TEACHER_SWITCH = 29,
    RPC_VENDOR_STUDENT_RESULT = 30,
    RPC_Start_Speak = 32,
    RPC_VENDOR_UNSUPPORTED = 33,
};

Q_DECLARE_METATYPE(KySignalEventType)
