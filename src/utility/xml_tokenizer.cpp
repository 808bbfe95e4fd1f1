/*
 * Splits a wide text into tokens, one per call. scanToken() classifies the character at the offset
 * and hands markup to markup(). markup() picks the kind from at most four leading characters and
 * lets startTag(), doctype() or upTo() find the end. Nothing is kept between calls: the caller
 * passes the next offset and an optional error string, which only the first failure fills.
 */
#include "utility/xml_tokenizer.h"

#include <cstdint>

namespace utility::xml {
namespace {

constexpr size_t npos = std::wstring_view::npos;

bool startsName(wchar_t c) {
  // These are the start-tag characters listed in the header's table; anything else after "<" that
  // is not "/", "?" or "!" is an error.
  return (c >= L'A' && c <= L'Z') || static_cast<std::uint32_t>(c) > 96 || c == L'_' || c == L':';
}

void setError(std::wstring* error, const std::wstring& text) {
  // A null pointer drops the text; otherwise only the first error is kept.
  if (error && error->empty()) *error = text;
}

Token incorrect(const wchar_t* what, size_t offset, size_t length, std::wstring* error) {
  setError(error, L"Incorrect " + std::wstring(what) + L" at offset " + std::to_wstring(offset));
  // The token covers only the characters examined, so scanning resumes right after them.
  return {TokenKind::Error, offset, length};
}

Token unterminated(std::wstring_view text, const wchar_t* what, size_t offset, std::wstring* error) {
  setError(error, std::wstring(what) + L" at offset " + std::to_wstring(offset) + L" unterminated");
  // Covering the rest of the text makes the next scanToken() call return End.
  return {TokenKind::Error, offset, text.size() - offset};
}

// A token that ends with `terminator`, searched for from `from`.
Token upTo(std::wstring_view text, size_t offset, size_t from, std::wstring_view terminator,
           TokenKind kind, const wchar_t* what, std::wstring* error) {
  // from can equal text.size() when the prefix ends the text. Example: "</a>" at 0 searches for
  // ">" from 2, finds it at 3, and gives length 4.
  size_t at = from <= text.size() ? text.find(terminator, from) : npos;
  if (at == npos) return unterminated(text, what, offset, error);
  return {kind, offset, at + terminator.size() - offset};
}

// A start tag: ends at the first ">" outside a quoted attribute value. The
// slash of a closing "/>" makes it empty unless it belongs to an unquoted
// value (<a href=x/> is not empty).
Token startTag(std::wstring_view text, size_t offset, std::wstring* error) {
  enum class State { Tag, AfterEquals, Unquoted, Quoted };
  State state = State::Tag;
  wchar_t quote = 0;
  // The name is skipped first, so its characters never change the state.
  for (size_t at = nameEnd(text, offset + 1); at < text.size(); ++at) {
    wchar_t c = text[at];
    switch (state) {
      case State::Quoted:
        if (c == quote) state = State::Tag;
        continue;
      case State::AfterEquals:
        if (isXmlSpace(c)) continue;
        if (c == L'"' || c == L'\'') {
          quote = c;
          state = State::Quoted;
          continue;
        }
        if (c != L'>') {
          state = State::Unquoted;
          continue;
        }
        break;
      case State::Unquoted:
        // White space ends an unquoted value; a ">" ends both the value and the tag.
        if (isXmlSpace(c)) state = State::Tag;
        if (c != L'>') continue;
        break;
      case State::Tag:
        if (c == L'=') state = State::AfterEquals;
        if (c == L'"' || c == L'\'') {  // a value without its name still hides its ">"
          quote = c;
          state = State::Quoted;
        }
        if (c != L'>') continue;
        break;
    }
    // Reaching this line means a ">" ended the tag, because break leaves only the switch. Example:
    // "<a/>" ends at 3 with "/" before it, an EmptyTag of length 4. In "<a href=x/>" the state at
    // ">" is Unquoted, so it is a StartTag of length 11.
    bool empty = state != State::Unquoted && text[at - 1] == L'/';
    return {empty ? TokenKind::EmptyTag : TokenKind::StartTag, offset, at + 1 - offset};
  }
  return unterminated(text, L"Element tag", offset, error);
}

// A document type declaration: ends at the first ">" outside quotes and
// outside its internal subset in brackets.
Token doctype(std::wstring_view text, size_t offset, std::wstring* error) {
  wchar_t quote = 0;
  bool inSubset = false;
  // The scan starts after "<!D". Quotes are tracked inside and outside the brackets. In "<!DOCTYPE
  // a [<!ENTITY x 'y'>]>" the first ">" is inside the brackets, so only the last one ends the
  // token.
  for (size_t at = offset + 3; at < text.size(); ++at) {
    wchar_t c = text[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == L'"' || c == L'\'') {
      quote = c;
    } else if (c == L'[') {
      inSubset = true;
    } else if (c == L']') {
      inSubset = false;
    } else if (c == L'>' && !inSubset) {
      return {TokenKind::Doctype, offset, at + 1 - offset};
    }
  }
  return unterminated(text, L"Doctype", offset, error);
}

Token markup(std::wstring_view text, size_t offset, std::wstring* error) {
  size_t n = text.size();
  // Each look-ahead is checked against the length before it is read.
  if (offset + 1 >= n) return unterminated(text, L"tag", offset, error);
  wchar_t c = text[offset + 1];
  if (startsName(c)) return startTag(text, offset, error);
  if (c == L'/') return upTo(text, offset, offset + 2, L">", TokenKind::EndTag, L"Element end tag", error);
  if (c == L'?') {
    return upTo(text, offset, offset + 2, L"?>", TokenKind::ProcessingInstruction,
                L"Processing instruction", error);
  }
  // Example: "<1" yields an error token of length 1, and "1" is then scanned as text.
  if (c != L'!') return incorrect(L"tag name character", offset, 1, error);

  if (offset + 2 >= n) return unterminated(text, L"tag", offset, error);
  wchar_t d = text[offset + 2];
  if (d == L'-') {
    if (offset + 3 >= n) return unterminated(text, L"Comment", offset, error);
    if (text[offset + 3] != L'-') return incorrect(L"comment tag", offset, 3, error);
    return upTo(text, offset, offset + 4, L"-->", TokenKind::Comment, L"Comment", error);
  }
  if (d == L'[') {
    if (offset + 3 >= n) return unterminated(text, L"tag", offset, error);
    // Only the fourth character is checked; the search for the terminator starts right after it.
    if (text[offset + 3] != L'C') return incorrect(L"tag", offset, 3, error);
    return upTo(text, offset, offset + 4, L"]]>", TokenKind::Cdata, L"CDATA Section", error);
  }
  if (d == L'D') return doctype(text, offset, error);
  if (d == L'E' || d == L'A' || d == L'N') {
    return upTo(text, offset, offset + 3, L">", TokenKind::Declaration, L"tag", error);
  }
  // Example: "<!x" gives an error of length 2, leaving "x" to be read next.
  return incorrect(L"! tag", offset, 2, error);
}

}  // namespace

bool isXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

size_t nameEnd(std::wstring_view text, size_t nameStart) {
  size_t at = nameStart;
  while (at < text.size()) {
    wchar_t c = text[at];
    if (isXmlSpace(c) || c == L'/' || c == L'>') break;
    ++at;
  }
  return at;
}

Token scanToken(std::wstring_view text, size_t offset, std::wstring* error) {
  // End sits at the end of the text with length 0, and callers stop on it.
  if (offset >= text.size()) return {TokenKind::End, text.size(), 0};
  if (text[offset] == L'<') return markup(text, offset, error);
  size_t end = text.find(L'<', offset);
  if (end == npos) end = text.size();
  bool blank = true;
  // The loop stops at the first non-space character: "  x<" is Text of length 3, while "  <" is
  // WhiteSpace of length 2.
  for (size_t at = offset; at < end && blank; ++at) blank = isXmlSpace(text[at]);
  return {blank ? TokenKind::WhiteSpace : TokenKind::Text, offset, end - offset};
}

}  // namespace utility::xml
