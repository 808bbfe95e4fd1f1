// The edition table: every name, folder, registry key, shortcut name,
// installer path and download-resolution entry that depends on the edition.
// The launch reader turns the file name's type text into the edition
// (launch/edition_types.h).
#pragma once

#include "launch/edition_types.h"

namespace config {

struct EditionRow {
  const wchar_t* productName;
  const wchar_t* installSubDir;   // ends with "\"
  const wchar_t* installerPath;   // on the resource CDN
  const wchar_t* registryKey;     // under HKEY_CURRENT_USER
  const wchar_t* shortcutName;    // desktop shortcut file name; empty for row 0
  // The member of the download-resolution answer that names its full
  // installer. "zud5" is also read for every edition, for a later switch to
  // Vireo5 (BXDownloaderModel::recalcInstallPath).
  const char* resolutionEntry;
};

constexpr int kEditionCount = 6;

// The row of an edition; a value outside 1 to 5 takes row 0.
const EditionRow& editionRow(Edition edition);

}  // namespace config
