/*
 * Holds process-wide resource state in function-local statics: the file source that readSkinFile
 * reads through, the language code (starting as "zh_CN"), and the single TextTable mapping
 * identifiers to texts.
 */
#include "ui/toolkit/resources.h"

namespace DuiLib {

namespace {

std::shared_ptr<const FileSource>& fileSource() {
  // This stays null until setFileSource is called, so readSkinFile returns nothing until then.
  static std::shared_ptr<const FileSource> source;
  return source;
}

std::wstring& language() {
  static std::wstring code = L"zh_CN";
  return code;
}

}  // namespace

void setFileSource(std::shared_ptr<const FileSource> source) { fileSource() = std::move(source); }

std::optional<std::string> readSkinFile(const std::wstring& name) {
  if (!fileSource()) return std::nullopt;
  return fileSource()->read(name);
}

void setLanguageCode(const std::wstring& code) { language() = code; }
const std::wstring& languageCode() { return language(); }

TextTable& TextTable::instance() {
  static TextTable table;
  return table;
}

const std::wstring* TextTable::find(const std::wstring& id) const {
  auto found = texts_.find(id);
  // The pointer refers into the map; clear() invalidates it.
  return found == texts_.end() ? nullptr : &found->second;
}

void TextTable::set(const std::wstring& id, const std::wstring& text) { texts_[id] = text; }

std::wstring TextTable::resolve(const std::wstring& attribute) const {
  // A lone "@" or any text not starting with '@' comes back unchanged; "@title" looks up "title"
  // and falls back to "@title" itself.
  if (attribute.size() < 2 || attribute[0] != L'@') return attribute;
  const std::wstring* text = find(attribute.substr(1));
  return text ? *text : attribute;
}

void TextTable::clear() { texts_.clear(); }

}  // namespace DuiLib
