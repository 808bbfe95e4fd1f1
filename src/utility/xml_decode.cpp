/*
 * Turns XML-escaped text into plain text in a single pass over the input. The scan copies text up
 * to each ampersand, then tries a numeric reference, then the named ones. If neither matches, it
 * copies the ampersand itself. The output is never longer than the input, because each reference
 * of four or more units becomes one character.
 */
#include "utility/xml_decode.h"

#include <cstdint>

namespace utility::xml {
namespace {

constexpr size_t kMaxReferenceDigits = 7;  // after "&#", the "x" of hexadecimal included

struct NamedReference {
  std::wstring_view name;  // with "&" and ";"
  wchar_t character;
};

constexpr NamedReference kNamed[] = {
    {L"&lt;", L'<'}, {L"&amp;", L'&'}, {L"&gt;", L'>'}, {L"&apos;", L'\''}, {L"&quot;", L'"'},
};

int digitValue(wchar_t c, int base) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (base == 16 && c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (base == 16 && c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// A Unicode scalar value: a code that a wide character may hold as text.
bool isCharacter(std::uint32_t code) {
  // Zero, codes above 0x10FFFF and surrogate codes 0xD800 to 0xDFFF are rejected.
  return code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The numeric reference at `at` ("&#..."): its character and length, or
// false when it is not one that decodes.
bool numericReference(std::wstring_view raw, size_t at, wchar_t& character, size_t& length) {
  size_t digits = at + 2;
  int base = 10;
  // Only a lowercase x marks hexadecimal; in "&#X41;" the 'X' fails digitValue in base 10, so the
  // ampersand stays literal.
  if (digits < raw.size() && raw[digits] == L'x') {
    base = 16;
    ++digits;
  }
  std::uint32_t code = 0;
  size_t end = digits;
  // The loop stops once more than 7 units follow "&#", so code stays within 32 bits (at most 8
  // decimal or 7 hexadecimal digits).
  while (end < raw.size() && end - (at + 2) <= kMaxReferenceDigits && raw[end] != L';') {
    int value = digitValue(raw[end], base);
    if (value < 0) return false;
    code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(value);
    ++end;
  }
  // A reference with no digits, such as "&#;" or "&#x;", or one with no closing ";" is rejected.
  if (end == digits || end >= raw.size() || raw[end] != L';') return false;
  if (end - (at + 2) > kMaxReferenceDigits || !isCharacter(code)) return false;
  character = static_cast<wchar_t>(code);
  // The length runs from "&" through ";", so "&#65;" has length 5.
  length = end + 1 - at;
  return true;
}

}  // namespace

std::wstring decodeXml(std::wstring_view raw) {
  std::wstring out;
  out.reserve(raw.size());
  size_t at = 0;
  while (at < raw.size()) {
    size_t amp = raw.find(L'&', at);
    if (amp == std::wstring_view::npos) {
      out.append(raw.substr(at));
      break;
    }
    out.append(raw.substr(at, amp - at));
    at = amp;
    wchar_t character = 0;
    size_t length = 0;
    // substr clamps at the end of the text, so an ampersand in the last position compares safely.
    if (raw.substr(at, 2) == L"&#" && numericReference(raw, at, character, length)) {
      out += character;
      at += length;
      continue;
    }
    bool named = false;
    for (const auto& ref : kNamed) {
      if (raw.substr(at, ref.name.size()) == ref.name) {
        out += ref.character;
        at += ref.name.size();
        named = true;
        break;
      }
    }
    // An unmatched ampersand is copied and the scan resumes after it, so "&&lt;" gives "&<".
    if (!named) out += raw[at++];
  }
  return out;
}

}  // namespace utility::xml
