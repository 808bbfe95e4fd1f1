// A skin folder on disk laid over another file source: a file the folder
// holds wins, everything else comes from the source below (the package).
// Lets a skin author see an edited layout or text without rebuilding.
#pragma once

#include <filesystem>
#include <memory>

#include "ui/toolkit/resources.h"

namespace skin_preview {

class SkinFolderSource final : public DuiLib::FileSource {
 public:
  SkinFolderSource(std::filesystem::path folder, std::shared_ptr<const DuiLib::FileSource> below);

  std::optional<std::string> read(const std::wstring& name) const override;

 private:
  std::filesystem::path folder_;
  std::shared_ptr<const DuiLib::FileSource> below_;
};

}  // namespace skin_preview
