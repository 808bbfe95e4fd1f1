/*
 * Parses layout attribute strings into integers, rectangles, sizes, colours, booleans and
 * key/value maps. Every number goes through parseInt, which trims whitespace, rejects text that is
 * partial or out of range and clamps the result to plus or minus 1000000. The list forms split on
 * commas and fail on the first bad part.
 */
#include "ui/toolkit/attribute_text.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace DuiLib {
namespace {

std::wstring trimmed(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Reads at most `maxCount` comma-separated integers and ignores any text after that. For example,
// "1,2,3,4,5" with a limit of 4 gives 1,2,3,4. An empty or bad part fails the whole list, so
// "1,,2" and "1," both fail.
bool parseIntList(const std::wstring& text, std::vector<int>& out, size_t maxCount) {
  out.clear();
  size_t at = 0;
  while (at <= text.size() && out.size() < maxCount) {
    size_t comma = text.find(L',', at);
    std::wstring part = trimmed(text.substr(at, comma == std::wstring::npos ? std::wstring::npos : comma - at));
    int v;
    if (!parseInt(part, v)) return false;
    out.push_back(v);
    if (comma == std::wstring::npos) break;
    at = comma + 1;
  }
  return !out.empty();
}

}  // namespace

bool parseInt(const std::wstring& text, int& value) {
  std::wstring t = trimmed(text);
  if (t.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  long long v = std::wcstoll(t.c_str(), &end, 10);
  // Fails when no digits were read, when characters remain (as in "12px") or when the value
  // overflows long long.
  if (end == t.c_str() || *end != L'\0' || errno == ERANGE) return false;
  // Layout numbers are pixels: keep them in a range where sums cannot overflow.
  if (v > 1000000) v = 1000000;
  if (v < -1000000) v = -1000000;
  value = static_cast<int>(v);
  return true;
}

bool parseBool(const std::wstring& text) {
  std::wstring t = trimmed(text);
  for (auto& c : t) c = static_cast<wchar_t>(std::towlower(c));
  return t == L"true" || t == L"1";
}

bool parseRect(const std::wstring& text, RECT& rect) {
  std::vector<int> v;
  if (!parseIntList(text, v, 4)) return false;
  // Fewer than four numbers are padded with zeros: "5,6" gives {5,6,0,0}.
  v.resize(4, 0);
  rect = RECT{v[0], v[1], v[2], v[3]};
  return true;
}

bool parseSize(const std::wstring& text, SIZE& size) {
  std::vector<int> v;
  if (!parseIntList(text, v, 2)) return false;
  v.resize(2, 0);
  size = SIZE{v[0], v[1]};
  return true;
}

bool parseColor(const std::wstring& text, UiColor& color) {
  std::wstring t = trimmed(text);
  if (!t.empty() && t[0] == L'#') t.erase(0, 1);
  else if (t.size() > 2 && t[0] == L'0' && (t[1] == L'x' || t[1] == L'X')) t.erase(0, 2);
  if (t.size() != 6 && t.size() != 8) return false;
  for (wchar_t c : t) {
    if (!std::iswxdigit(c)) return false;
  }
  // Every digit was checked, so the whole string converts, and eight hex digits fit in 32 bits.
  auto v = static_cast<UiColor>(std::wcstoul(t.c_str(), nullptr, 16));
  // Six digits get full alpha: "#FF0000" becomes 0xFFFF0000.
  color = t.size() == 6 ? (0xFF000000u | v) : v;
  return true;
}

std::map<std::wstring, std::wstring> parseKeyValueList(const std::wstring& text) {
  std::map<std::wstring, std::wstring> out;
  // A text with no "=" is taken whole: " a.png " gives {file: "a.png"}.
  if (text.find(L'=') == std::wstring::npos) {
    std::wstring t = trimmed(text);
    if (!t.empty()) out[L"file"] = t;
    return out;
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t eq = text.find(L'=', at);
    if (eq == std::wstring::npos) break;
    std::wstring key = trimmed(text.substr(at, eq - at));
    size_t open = text.find_first_not_of(L" \t", eq + 1);
    // An "=" followed by nothing ends the parse; the pairs read so far are kept.
    if (open == std::wstring::npos) break;
    std::wstring value;
    // A quoted value runs to the matching quote, or to the end when the quote is never closed, and
    // may contain spaces. An unquoted value ends at the next space or tab.
    if (text[open] == L'\'' || text[open] == L'"') {
      size_t close = text.find(text[open], open + 1);
      if (close == std::wstring::npos) close = text.size();
      value = text.substr(open + 1, close - open - 1);
      at = close + 1;
    } else {
      size_t space = text.find_first_of(L" \t", open);
      if (space == std::wstring::npos) space = text.size();
      value = text.substr(open, space - open);
      at = space;
    }
    // An empty key is dropped, and a repeated key keeps its last value.
    if (!key.empty()) out[key] = value;
  }
  return out;
}

}  // namespace DuiLib
