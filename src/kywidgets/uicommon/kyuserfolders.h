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

// The longest file name the file systems of the desktop take, in bytes of its UTF-8 form.
constexpr int kMaxFileNameBytes = 255;

// A name proposed for a file: `name` followed by `ending` (a suffix such as "_<time>.txt",
// kept whole). The characters a file name cannot hold ("/", "\\", control characters,
// line and paragraph separators) become "_"; the invisible ones that change how a name
// reads (direction marks and overrides, other format characters) are dropped. `name`
// is then cut, between whole characters, until the whole name fits in
// kMaxFileNameBytes bytes of UTF-8.
KYWIDGETS_EXPORT QString plainFileName(const QString &name, const QString &ending = QString());

} // namespace KyUserFolders
