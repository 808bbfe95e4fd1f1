// Where the toolkit finds its files and texts. One set per process, used on
// the UI thread only (the windows and the skin set-up run there).
//
// - The file source: layouts, pictures and texts are read by skin-relative
//   name through one FileSource that start-up plugs in (the skin package
//   with loose files over it). Without one, nothing can be read.
// - The language code of the text table's column ("zh_CN").
// - The text table: identifier -> text. Layout texts starting with "@" are
//   looked up in it; the language texts of the installer live in it too.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace DuiLib {

class FileSource {
 public:
  virtual ~FileSource() = default;
  // The whole file under the skin-relative `name` (either separator), or
  // nothing when it does not exist or cannot be read in full.
  virtual std::optional<std::string> read(const std::wstring& name) const = 0;
};

// Replaces the process's file source (null: none).
void setFileSource(std::shared_ptr<const FileSource> source);
// Reads through the file source; nothing without one.
std::optional<std::string> readSkinFile(const std::wstring& name);

void setLanguageCode(const std::wstring& code);
const std::wstring& languageCode();

class TextTable {
 public:
  static TextTable& instance();

  // The text of `id`, or null when it is not in the table.
  const std::wstring* find(const std::wstring& id) const;
  // Stores or replaces the text of `id`.
  void set(const std::wstring& id, const std::wstring& text);
  // A layout's text attribute: "@id" becomes the table's text of id when
  // there is one; every other text (and a missing id) stays as written.
  std::wstring resolve(const std::wstring& attribute) const;
  // Empties the table (tests).
  void clear();

 private:
  std::map<std::wstring, std::wstring> texts_;
};

}  // namespace DuiLib
