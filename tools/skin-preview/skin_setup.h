// Prepares the toolkit for rendering the skin as the installer prepares it:
// the language "zh_CN", the skin package the program carries (resource
// "ZIPRES" 129), the multi-language table and the "cn" language bundle, so
// "@" texts resolve in Chinese. A skin folder, when given, lies over the
// package: its layouts, pictures and table win. UI thread only, once.
#pragma once

#include <filesystem>
#include <string>

namespace skin_preview {

struct SkinSetupResult {
  bool ok = false;
  std::string error;  // why the skin cannot be rendered
};

SkinSetupResult prepareSkin(const std::filesystem::path& skinFolder);

}  // namespace skin_preview
