/*
 * Reads skin files from a folder first and falls back to the source below it.
 */
#include "skin_folder_source.h"

#include <fstream>
#include <sstream>

#include "ui/toolkit/image_cache.h"

namespace skin_preview {

SkinFolderSource::SkinFolderSource(std::filesystem::path folder, std::shared_ptr<const DuiLib::FileSource> below)
    : folder_(std::move(folder)), below_(std::move(below)) {}

std::optional<std::string> SkinFolderSource::read(const std::wstring& name) const {
  // Skin names use either separator; on disk they are forward slashes.
  std::filesystem::path path = folder_ / std::filesystem::path(DuiLib::normalizeSkinName(name));
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.good() || in.eof()) {
      std::string content = bytes.str();
      // An empty or unreadable file counts as absent and falls through to the source below; with
      // no source below, the name is not found.
      if (!content.empty()) return content;
    }
  }
  return below_ ? below_->read(name) : std::nullopt;
}

}  // namespace skin_preview
