#include "ui/multi_language_table.h"

#include <optional>

#include "platform/last_error.h"
#include "ui/language_text.h"
#include "ui/skin_package.h"
#include "ui/toolkit/resources.h"
#include "utility/log.h"
#include "utility/ufile.h"
#include "utility/ustring.h"

namespace multi_language {
namespace {

constexpr const wchar_t* kFileName = L"multi_language.tsv";
// A UTF-8 character takes at most 4 bytes (an invalid byte reads as one
// character), so a cell of more bytes than this cannot fit and is not
// converted at all.
constexpr size_t kMaxCellBytes = kMaxCellUnits * 4;

// The lines of the table, one at a time. A line ends at CR or LF; the
// CR and LF characters before a line (line ends, blank lines) are skipped.
// TABs at the start of a line are cells: a line whose category is empty
// starts with one, and skipping it would shift every cell of the line.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next() {
    while (at_ < text_.size() && (text_[at_] == '\r' || text_[at_] == '\n')) ++at_;
    if (at_ >= text_.size()) return std::nullopt;
    size_t end = text_.find_first_of("\r\n", at_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(at_, end - at_);
    at_ = end;
    return line;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

size_t cellCount(std::string_view line) {
  size_t count = 1;
  for (char c : line) count += c == '\t';
  return count;
}

// The raw bytes of cell `index`, or nothing when the line is too short.
std::optional<std::string_view> cellAt(std::string_view line, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) return std::nullopt;
    start = tab + 1;
  }
  size_t end = line.find('\t', start);
  if (end == std::string_view::npos) end = line.size();
  return line.substr(start, end - start);
}

// A cell as text; one that does not fit 512 units is an empty text.
std::wstring cellText(std::string_view cell) {
  if (cell.size() > kMaxCellBytes) return {};
  std::wstring text = utility::ustring::utf8ToWide(std::string(cell));
  if (text.size() > kMaxCellUnits) return {};
  return text;
}

// The column of `languageCode` on line 1, else the first language column.
// One pass over the line, however many cells it has.
size_t languageColumn(std::string_view codes, const std::wstring& languageCode) {
  constexpr size_t kFirstLanguageColumn = 2;
  size_t column = 0;
  for (size_t start = 0;; ++column) {
    size_t end = codes.find('\t', start);
    std::string_view cell = codes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (column >= kFirstLanguageColumn && cellText(cell) == languageCode) return column;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return kFirstLanguageColumn;
}

std::optional<std::string> looseTable(const std::wstring& path) {
  std::uint64_t size = 0;
  if (!utility::ufile::getFileSize(path, size)) return std::nullopt;
  if (size == 0 || size > kMaxLooseTableBytes) {
    VLOG(L"%ls ignored: its size is %llu bytes", path.c_str(), static_cast<unsigned long long>(size));
    return std::nullopt;
  }
  std::string bytes;
  if (!utility::ufile::readWholeFile(path, bytes, kMaxLooseTableBytes) || bytes.empty()) {
    VLOG(L"%ls cannot be read, lastError = %d", path.c_str(), static_cast<int>(platform::getLastError()));
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

int read(std::string_view table, const std::wstring& languageCode, const StoreText& store) {
  Lines lines(table);
  std::optional<std::string_view> codes = lines.next();
  std::optional<std::string_view> names = lines.next();
  if (!codes || !names || cellCount(*codes) < 2 || cellCount(*names) < 2 ||
      cellText(*cellAt(*names, 1)) != L"language_name") {
    return -1;
  }
  size_t column = languageColumn(*codes, languageCode);
  int stored = 0;
  while (std::optional<std::string_view> line = lines.next()) {
    std::optional<std::string_view> text = cellAt(*line, column);
    if (!text) continue;
    std::wstring id = cellText(*cellAt(*line, 1));
    if (id.empty()) continue;
    store(id, cellText(*text));
    ++stored;
  }
  return stored;
}

bool load(const std::wstring& moduleFolder, const SkinPackage* package) {
  std::wstring source = moduleFolder + kFileName;
  std::optional<std::string> bytes = looseTable(source);
  if (!bytes && package) {
    const std::string* packaged = package->find(kFileName);
    if (packaged && packaged->size() > kMinPackagedTableBytes) {
      bytes = *packaged;
      source = L"the skin package";
    }
  }
  if (!bytes) {
    VLOG(L"no multi language table");
    return false;
  }
  int stored = read(*bytes, DuiLib::languageCode(), setLanguageText);
  if (stored < 0) {
    VLOG(L"multi language table from %ls has wrong header cells; nothing loaded", source.c_str());
    return false;
  }
  VLOG(L"multi language table from %ls: %d texts of %ls", source.c_str(), stored,
       DuiLib::languageCode().c_str());
  return true;
}

}  // namespace multi_language
