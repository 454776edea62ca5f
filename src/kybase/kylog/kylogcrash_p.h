#pragma once

// Shared between the crash capture and the message handler: once a crash is being
// handled, log writes wait for the log lock only briefly and drop the record when
// the stopped thread holds it.
namespace KyLogCrash {
void enterCrashHandling();
bool crashHandling();
} // namespace KyLogCrash
