// File names that come from a game's configuration or the launch parameters
// (the game's display name, its shortcut name): they name files in the
// install folder and on the desktop, so a name that could leave its folder
// is never used as it stands.
#pragma once

#include <string>

#include "model/game_item.h"

// A name that stays in its folder and that Windows accepts: not empty, not
// "." or "..", no separator, drive colon, wildcard, quote, pipe or control
// character.
bool isPlainFileName(const std::wstring& name);

// Where the game's package is kept: the install folder, then the display
// name with ".xapk" for an ".xapk" bundle and ".apk" otherwise. A display
// name that is not a plain file name is replaced by "app" (an empty one
// stays empty: the extension alone is still a file in the folder).
std::wstring gamePackagePath(const std::wstring& installFolder, const GameItem& item);
