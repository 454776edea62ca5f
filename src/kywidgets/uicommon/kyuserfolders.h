#pragma once

#include "kywidgets_export.h"

#include <QString>

// The user's own folders that the client proposes for what it saves and opens.
namespace KyUserFolders {

// The desktop folder (the platform's writable desktop location, or "Desktop" in the
// home folder when the platform names none), created when it does not exist yet, so
// that what is saved there never lands in the program's working folder.
KYWIDGETS_EXPORT QString desktop();

// The folder a file dialog opens in: the remembered folder when it still exists,
// else the user's documents folder when it exists, else the desktop folder.
KYWIDGETS_EXPORT QString openFolder(const QString &remembered);

// A name proposed for a file: the characters a file name cannot hold ("/", "\",
// control characters) become "_".
KYWIDGETS_EXPORT QString plainFileName(QString name);

} // namespace KyUserFolders
