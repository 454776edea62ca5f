#pragma once

#include "kywidgets_export.h"

#include <QString>

// Login modes of the login window, passed as int in signals and settings. 0 is not
// offered by the window; reads and writes with it use the one-stop student's keys.
enum LoginMode {
    OneStopStudent = 1,
    VipStudent = 2,
    Teacher = 3,
};

// A remembered login of one mode.
struct LoginInfo
{
    int mode = 0;
    QString account;
    QString password; // empty when not remembered
    bool remember = false;
};

// Remembered logins live in the user settings file, group "UserInfo" for business
// line 1 and "kaoyanUserInfo" for line 2, with the keys prefix + "Account", "Passwd"
// and "Remember" (prefix "stuCommon", "stuVip" or "tea" by mode). The password itself
// is kept in the secure credential store; the INI "Passwd" key stays empty. Values of
// the older encoded form found in "Passwd" are still read.

// Line 1. False for a mode outside 0..3 (info untouched); otherwise fills info and
// returns true when both account and password are non-empty.
KYWIDGETS_EXPORT bool getUserLoginInfo(LoginMode mode, LoginInfo &info);
// Line 2; only the modes 2 and 3 are accepted.
KYWIDGETS_EXPORT bool getUserLoginInfo_2(LoginMode mode, LoginInfo &info);
// The remembered line-1 login of the last line-1 mode ("UserInfo"/"LoginMode").
KYWIDGETS_EXPORT bool hasLoginInfo(LoginInfo &info);

namespace KyLoginStore {

// Settings group of a business line and key prefix of a mode (empty when invalid).
KYWIDGETS_EXPORT QString groupOfLine(int line);
KYWIDGETS_EXPORT QString prefixOfMode(int mode);

// Writes one entry: account, remember flag, the password into the secure store
// (or its removal when remember is off) and an empty INI "Passwd". Any password
// still held in the older form anywhere in the file is moved into the store and its
// INI value cleared. Returns false when the secure store refused a write.
KYWIDGETS_EXPORT bool saveEntry(int line, int mode, const LoginInfo &info);

// The password of the older form: Latin-1 bytes, Base64, hex twice, up to the first
// zero byte.
KYWIDGETS_EXPORT QString decodeOlderPassword(const QString &stored);

// The secure store (service "TekoClient", key "<group>/<prefix>Passwd"). Each call
// waits for the store while processing events. Reads give an empty text when there
// is no entry or no store.
KYWIDGETS_EXPORT QString readSecret(const QString &group, const QString &passwdKey, bool *ok = nullptr);
KYWIDGETS_EXPORT bool writeSecret(const QString &group, const QString &passwdKey, const QString &secret);
KYWIDGETS_EXPORT bool removeSecret(const QString &group, const QString &passwdKey);

} // namespace KyLoginStore
