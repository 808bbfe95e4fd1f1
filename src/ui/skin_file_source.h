// Where the toolkit's files come from: loose files in the resource folder
// first, then the skin package.
//
// - A name whose second character is ":" is an absolute path and is read
//   from there alone.
// - Otherwise the file below the resource folder (the executable's folder +
//   "skin\" when that folder exists) is taken when it can be read in full
//   and is not empty; else the package's entry of that name.
//
// Nothing found: no bytes, and the last error is ERROR_FILE_NOT_FOUND (or
// the error of the absolute path's read).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/skin_package.h"
#include "ui/toolkit/resources.h"

class SkinFileSource final : public DuiLib::FileSource {
 public:
  // Most that is read from one loose file.
  static constexpr std::uint64_t kMaxLooseFileBytes = 256u << 20;

  // `resourceFolder` ends with "\" (empty: no loose files); `package` may
  // be null.
  SkinFileSource(std::wstring resourceFolder, std::shared_ptr<const SkinPackage> package);

  std::optional<std::string> read(const std::wstring& name) const override;

  const std::wstring& resourceFolder() const { return resourceFolder_; }
  const SkinPackage* package() const { return package_.get(); }

 private:
  std::wstring resourceFolder_;
  std::shared_ptr<const SkinPackage> package_;
};
