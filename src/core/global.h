#pragma once

#include <QtGlobal>

// Enumerations shared across the whole client.
namespace Global {

enum Role : int {
    Teacher = 1,
    Student = 2,
    Assistant = 4,
};

enum NetworkState : int {
    NetworkUnknown = 0,
    NetworkBad = 1,
    NetworkFine = 2,
    NetworkGreat = 3,
};

enum STOP_TYPE : quint16 {
    STOP_NONE = 0,
    STOP_FINISH = 1,
    STOP_CHANGE_VENDOR = 2,
};

} // namespace Global
