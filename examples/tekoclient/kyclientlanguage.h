#pragma once

#include <QLocale>
#include <QString>

class QObject;

// The client speaks Chinese, whatever the system's own language. Installs the
// translations of the given folder ("qtbase_zh_CN.qm", "qtmultimedia_zh_CN.qm",
// "teko.qm", each when it loads, owned by `owner`); with the client's own one loaded,
// the client's locale becomes Chinese too, so that what Qt formats by itself (the
// sizes and dates in its file dialog, numbers) reads as the rest of the client does.
// Returns whether the client's own translation was installed.
bool kyInstallClientLanguage(QObject *owner, const QString &folder);

// The locale the client uses once its language is installed.
QLocale kyClientLocale();
