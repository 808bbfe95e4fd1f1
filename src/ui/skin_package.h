// The skin package: a 7z archive of the skin's layouts, pictures and texts,
// read once, whole, into memory. Files are named by their path from the
// package root; "\" and "/" both separate ("common9\btn_sure_normal.png" is
// "common9/btn_sure_normal.png").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

class SkinPackage {
 public:
  // Most that is read from a package, per file and in all; a package that
  // unpacks to more is cut there (logged), never let to fill the memory.
  static constexpr size_t kMaxUnpackedBytes = 256u << 20;

  // Reads every file of the archive. False when there is no archive (empty
  // or not one) or it is damaged; the files read in full before the damage
  // are kept, and what could not be read is logged.
  bool open(std::string_view archive);

  // The file's bytes, or null when the package has no such file.
  const std::string* find(const std::wstring& name) const;
  size_t fileCount() const { return files_.size(); }

 private:
  // Keyed by the UTF-8 path with "/" separators.
  std::unordered_map<std::string, std::string> files_;
};
