#include "platform/registry_text.h"

#include <cstdint>

#include "platform/case_folding.h"
#include "platform/code_pages.h"

namespace platform::registry {
namespace {

bool needsCodeEscape(std::uint32_t c) {
  // Also escapes DEL and the C1 controls, surrogates, values above 0x10FFFF, the line and
  // paragraph separators and U+FEFF.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ||
         c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// Writes lowercase hex with no leading zeros: 0x2028 gives "2028" and 0x7F gives "7f"; the
// do-while makes 0 give "0".
void appendHex(std::string& out, std::uint32_t c) {
  static const char digits[] = "0123456789abcdef";
  char buffer[8];
  int n = 0;
  do {
    buffer[n++] = digits[c & 0xF];
    c >>= 4;
  } while (c != 0);
  while (n > 0) out += buffer[--n];
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string starting at text[pos] == '"'. On success moves pos
// past the closing quote.
bool readQuoted(std::string_view text, size_t& pos, std::wstring& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  ++pos;
  // Raw bytes are collected and decoded in runs, so multibyte UTF-8 sequences stay whole; each
  // escape flushes the run first to keep the order.
  std::string plain;  // UTF-8 run not yet decoded
  out.clear();
  auto flush = [&] {
    out += utf8ToWide(plain);
    plain.clear();
  };
  while (pos < text.size()) {
    char c = text[pos++];
    if (c == '"') {
      flush();
      return true;
    }
    if (c != '\\') {
      plain += c;
      continue;
    }
    if (pos >= text.size()) return false;
    char e = text[pos++];
    wchar_t decoded;
    switch (e) {
      case '\\': decoded = L'\\'; break;
      case '"': decoded = L'"'; break;
      case 'n': decoded = L'\n'; break;
      case 'r': decoded = L'\r'; break;
      case 't': decoded = L'\t'; break;
      case '0': decoded = L'\0'; break;
      case 'u': {
        if (pos >= text.size() || text[pos] != '{') return false;
        ++pos;
        std::uint64_t value = 0;
        int digits = 0;
        // At most eight digits are read; a ninth leaves pos on a digit, so the "}" check fails.
        while (pos < text.size() && hexValue(text[pos]) >= 0 && digits < 8) {
          value = value * 16 + static_cast<std::uint64_t>(hexValue(text[pos++]));
          ++digits;
        }
        if (digits == 0 || pos >= text.size() || text[pos] != '}') return false;
        ++pos;
        decoded = static_cast<wchar_t>(static_cast<std::uint32_t>(value));
        break;
      }
      default: return false;
    }
    flush();
    out += decoded;
  }
  return false;
}

bool onlyBlanksFrom(std::string_view text, size_t pos) {
  for (; pos < text.size(); ++pos) {
    if (text[pos] != ' ' && text[pos] != '\t') return false;
  }
  return true;
}

bool parseValueLine(std::string_view line, StoredValue& value) {
  size_t pos = 0;
  // A leading "@" stands for the value with the empty name.
  if (!line.empty() && line[0] == '@') {
    value.name.clear();
    pos = 1;
  } else if (!readQuoted(line, pos, value.name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  if (!readQuoted(line, pos, value.data)) return false;
  // Only spaces and tabs may follow the data.
  return onlyBlanksFrom(line, pos);
}

// "path" NUL "name", both folded: names of values are unique per key.
std::wstring valueSlot(std::wstring_view foldedPath, std::wstring_view name) {
  std::wstring slot(foldedPath);
  slot += L'\0';
  slot += upperCased(name);
  return slot;
}

}  // namespace

std::string quoteStoreString(std::wstring_view text) {
  std::string out = "\"";
  char bytes[4];
  for (wchar_t w : text) {
    auto c = static_cast<std::uint32_t>(w);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (needsCodeEscape(c)) {
      out += "\\u{";
      appendHex(out, c);
      out += '}';
      continue;
    }
    std::wstring_view one(&w, 1);
    // Any other character is encoded to UTF-8 one at a time.
    out.append(bytes, wideToUtf8Into(one, bytes, sizeof bytes));
  }
  out += '"';
  return out;
}

// Builds a full index and keeps only its root; the lookup maps are discarded.
StoredRoot parseStoreText(std::string_view text) { return StoreIndex(text).takeRoot(); }

StoreIndex::StoreIndex(std::string_view text) {
  constexpr size_t kNoKey = static_cast<size_t>(-1);
  size_t current = kNoKey;
  std::wstring currentFolded;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Blank lines and lines starting with ";" or "#" are skipped. The blank test comes first, so
    // line[0] is read only on a non-empty line.
    if (onlyBlanksFrom(line, 0) || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // The last "]" closes the header, so a "]" inside the path is kept.
      size_t close = line.rfind(']');
      if (close == std::string_view::npos || !onlyBlanksFrom(line, close + 1)) {
        ++root_.damagedLines;
        // Clearing current makes the value lines under a bad header count as damaged instead of
        // joining the previous key.
        current = kNoKey;
        continue;
      }
      std::wstring path = utf8ToWide(line.substr(1, close - 1));
      currentFolded = upperCased(path);
      // A header repeated in any case reuses the first key and keeps its spelling, and its values
      // merge into that key.
      auto [slot, added] = keys_.try_emplace(currentFolded, root_.keys.size());
      if (added) root_.keys.push_back({std::move(path), {}});
      current = slot->second;
      continue;
    }
    StoredValue value;
    if (current == kNoKey || !parseValueLine(line, value)) {
      ++root_.damagedLines;
      continue;
    }
    StoredKey& key = root_.keys[current];
    auto [slot, added] =
        values_.try_emplace(valueSlot(currentFolded, value.name), key.values.size());
    if (added) {
      key.values.push_back(std::move(value));
    } else {
      // A repeated value keeps its first position and the spelling of its first name.
      key.values[slot->second].data = std::move(value.data);  // the last line wins
    }
  }
  // Every prefix ending before a backslash is implied: "A\B\C" adds "A", "A\B" and "A\B\C".
  for (const auto& [folded, index] : keys_) {
    for (size_t i = 0; i < folded.size(); ++i) {
      if (folded[i] == L'\\') implied_.insert(folded.substr(0, i));
    }
    implied_.insert(folded);
  }
}

const StoredKey* StoreIndex::findKey(std::wstring_view path) const {
  auto found = keys_.find(upperCased(path));
  // The lookup folds case, so "software" finds a key stored as "Software".
  return found == keys_.end() ? nullptr : &root_.keys[found->second];
}

const StoredValue* StoreIndex::findValue(std::wstring_view path, std::wstring_view name) const {
  const std::wstring folded = upperCased(path);
  auto key = keys_.find(folded);
  if (key == keys_.end()) return nullptr;
  auto value = values_.find(valueSlot(folded, name));
  return value == values_.end() ? nullptr : &root_.keys[key->second].values[value->second];
}

bool StoreIndex::keyImplied(std::wstring_view path) const {
  // The empty path, which is the root itself, always exists.
  return path.empty() || implied_.count(upperCased(path)) > 0;
}

std::string formatStoreText(const StoredRoot& root, std::wstring_view rootName) {
  std::string out = "; Vireo registry store: " + wideToUtf8(rootName) +
                    "\n; Written by the installer's platform layer; edit with care.\n";
  for (const auto& key : root.keys) {
    out += "\n[" + wideToUtf8(key.path) + "]\n";
    for (const auto& v : key.values) {
      out += v.name.empty() ? std::string("@") : quoteStoreString(v.name);
      out += '=';
      out += quoteStoreString(v.data);
      out += '\n';
    }
  }
  return out;
}

}  // namespace platform::registry
