// The multi-language table ("multi_language.tsv"): UTF-8, lines ending in
// CR LF, cells separated by one TAB.
//
//   Code      language_code  en_US    zh_TW  zh_CN  ...
//   Language  language_name  English  ...    简体中文 ...
//   Button    cancel         Cancel   取消   取消   ...
//
// Every line after the two header lines is a category (not used, may be
// empty), the text identifier, then the text in each language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class SkinPackage;

namespace multi_language {

// Longest cell in characters; a longer one reads as an empty text.
constexpr size_t kMaxCellUnits = 512;
// The table next to the executable is used when its size is 1 byte to 4 MiB.
constexpr std::uint64_t kMaxLooseTableBytes = 4194304;
// The package's table is used only when it is longer than this.
constexpr size_t kMinPackagedTableBytes = 10;

using StoreText = std::function<void(const std::wstring& id, const std::wstring& text)>;

// Reads the table and stores identifier -> text of the column whose line-1
// code is `languageCode` (the first language column when none is). Blank
// lines are skipped; a line too short for the column is skipped. Returns
// the number of texts stored, or -1 when the header lines are not those of
// a table (then nothing is stored).
int read(std::string_view table, const std::wstring& languageCode, const StoreText& store);

// Loads the table into the toolkit's text table: "multi_language.tsv" in
// `moduleFolder` (ends with "\") when its size is 1 byte to 4 MiB, else the
// package's entry when it is longer than 10 bytes. False when neither gave
// a table.
bool load(const std::wstring& moduleFolder, const SkinPackage* package);

}  // namespace multi_language
