#pragma once

#include <QString>

// Outcome of a service call: result true on success; message holds the service's or
// the client's explanation (empty on success).
struct TekoResult
{
    bool result = false;
    QString message;
};
