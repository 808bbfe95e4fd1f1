/*
 * Builds an element index in one left-to-right pass over the tokens, then serves a cursor over it.
 * load() resets all state, and indexText() passes each token from xml::scanToken to openElement()
 * or closeByEndTag(). Those two keep a stack of open elements and link each new record to its
 * parent and previous sibling; close() fills in the length once the end is known. The cursor is
 * the pair parent_/current_, moved by nextElement(), enterElement() and leaveElement(). The
 * accessors read names, attributes and text straight from text_ through record offsets, so text_
 * must stay as loaded while the index is used.
 */
#include "utility/xml_parser.h"

#include <limits>

#include "utility/xml_decode.h"
#include "utility/xml_tokenizer.h"

namespace utility {

using xml::ElementRecord;
using xml::Token;
using xml::TokenKind;

namespace {

// Both openings count as a CDATA start, because the tokenizer accepts any "<![C"; cdataContent
// strips whichever one the section begins with.
constexpr std::wstring_view kCdataOpening = L"<![CDATA[";
constexpr std::wstring_view kCdataShortOpening = L"<![C";
constexpr std::wstring_view kCdataClosing = L"]]>";

std::wstring at(size_t offset) { return L" at offset " + std::to_wstring(offset); }

std::wstring quoted(std::wstring_view name) { return L"'" + std::wstring(name) + L"'"; }

// The characters between a CDATA section's markers.
std::wstring_view cdataContent(std::wstring_view section) {
  // Example: "<![CDATA[ab]]>" has 14 characters and its opening has 9, so substr(9, 14 - 9 - 3)
  // yields "ab".
  size_t opening = section.starts_with(kCdataOpening) ? kCdataOpening.size() : kCdataShortOpening.size();
  return section.substr(opening, section.size() - opening - kCdataClosing.size());
}

}  // namespace

bool XmlParser::load(const std::wstring& text) {
  // The text is copied because every record and every returned view points into text_.
  text_ = text;
  error_.clear();
  parent_ = 0;
  current_ = 0;
  wellFormed_ = false;
  index_.reset(text_.size());
  // Record 0 is appended even when the text is empty or too long, so index_[0] and the cursor at
  // level 0 are valid after any load().
  index_.append();  // the document
  if (text_.empty()) {
    error_ = L"Empty document";
    return false;
  }
  // Offsets, and record 0's length (the whole text), are 32-bit, so the text must be shorter than
  // 2^32 − 1 characters.
  if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    // Offsets are 32-bit; a longer text cannot be indexed.
    error_ = L"Document too long";
    return false;
  }
  indexText();
  // checkRoot() sets only the message, not kIllFormed, so the root conditions are tested again
  // below.
  checkRoot();
  std::uint32_t root = index_[0].firstChild;
  // Example: "<a/><b/>" gives the root a nextSibling, so load() returns false although no token
  // was malformed.
  wellFormed_ = !(index_[0].flags & ElementRecord::kIllFormed) && root != 0 &&
                index_[root].nextSibling == 0;
  return wellFormed_;
}

void XmlParser::indexText() {
  index_[0].length = static_cast<std::uint32_t>(text_.size());
  // open holds the elements not yet ended, innermost last. Its bottom entry is the document and is
  // never popped, so open.size() is the level a new element gets (1 for the root).
  std::vector<OpenElement> open;
  open.reserve(64);
  open.push_back({0, 0});
  size_t offset = 0;
  for (;;) {
    // Every token before End starts at the offset asked for and has a nonzero length, error tokens
    // included, so offset advances on each pass.
    Token token = xml::scanToken(text_, offset, &error_);
    if (token.kind == TokenKind::End) break;
    offset = token.start + token.length;
    switch (token.kind) {
      case TokenKind::StartTag:
      case TokenKind::EmptyTag:
        openElement(open, token.start, token.length, token.kind == TokenKind::EmptyTag);
        break;
      case TokenKind::EndTag:
        closeByEndTag(open, token.start, token.length);
        break;
      case TokenKind::Error:
        index_[0].flags |= ElementRecord::kIllFormed;  // the scanner wrote the error text
        break;
      default:
        break;  // content of the parent that the index does not record
    }
  }
  // Elements still open are closed implicitly at the text end, innermost first, so every record
  // ends up with its final length.
  while (open.size() > 1) {
    std::uint32_t record = open.back().record;
    flagIllFormed(L"Element " + quoted(nameOf(record)) + at(index_[record].start) + L" not ended");
    close(record, text_.size(), 0, true);
    open.pop_back();
  }
}

void XmlParser::openElement(std::vector<OpenElement>& open, size_t start, size_t length, bool empty) {
  // A record has room for neither a longer start tag nor a deeper level.
  if (length > ElementRecord::kMaxStartTagLength) {
    // A refused tag gets no record and is not pushed, so its content is indexed under the
    // enclosing element.
    flagIllFormed(L"Element tag" + at(start) + L" too long");
    return;
  }
  if (open.size() > ElementRecord::kMaxLevel) {
    flagIllFormed(L"Element" + at(start) + L" nested too deeply");
    return;
  }
  // append() never moves existing records and does not touch open, so parent stays valid; it is
  // last used before push_back can reallocate open.
  std::uint32_t record = index_.append();
  OpenElement& parent = open.back();
  ElementRecord& r = index_[record];
  r.start = static_cast<std::uint32_t>(start);
  r.length = static_cast<std::uint32_t>(length);
  // Until close() runs, length and tagLengths both hold the start tag's length; for an
  // empty-element tag they stay equal, which is what isEmptyElement() tests.
  r.tagLengths = static_cast<std::uint32_t>(length);
  r.flags = static_cast<std::uint32_t>(open.size());
  r.parent = parent.record;
  // lastChild is the tail of the parent's child list, so adding a sibling takes constant time.
  r.previousSibling = parent.lastChild;
  if (parent.lastChild) {
    index_[parent.lastChild].nextSibling = record;
  } else {
    index_[parent.record].firstChild = record;
  }
  parent.lastChild = record;
  if (!empty) open.push_back({record, 0});
}

void XmlParser::closeByEndTag(std::vector<OpenElement>& open, size_t start, size_t length) {
  size_t nameStart = start + 2;
  std::wstring_view name(text_.data() + nameStart, xml::nameEnd(text_, nameStart) - nameStart);
  // The search runs from the innermost open element outwards and stops before open[0], whose name
  // is empty.
  size_t match = open.size() - 1;
  while (match > 0 && nameOf(open[match].record) != name) --match;
  // With no match, e.g. a stray "</x>", the end tag is ignored and nothing is closed.
  if (match == 0) {
    flagIllFormed(L"No start tag for end tag " + quoted(name) + at(start));
    return;
  }
  // Example: in "<a><b></a>", open is [document, a, b] and match is 1. b is closed implicitly at
  // offset 6, giving it length 3; a is then closed with length 10 and end-tag length 4.
  if (match != open.size() - 1) {
    std::uint32_t innermost = open.back().record;
    flagIllFormed(L"End tag " + quoted(name) + at(start) + L" does not match start tag " +
                  quoted(nameOf(innermost)) + at(index_[innermost].start));
    while (open.size() - 1 > match) {
      close(open.back().record, start, 0, true);
      open.pop_back();
    }
  }
  // An end tag too long for 10 bits closes the element at the tag's "<", as if implicitly.
  if (length > ElementRecord::kMaxEndTagLength) {
    flagIllFormed(L"Element end tag" + at(start) + L" too long");
    close(open.back().record, start, 0, true);
  } else {
    close(open.back().record, start + length, length, false);
  }
  open.pop_back();
}

void XmlParser::close(std::uint32_t record, size_t end, size_t endTagLength, bool implicitly) {
  ElementRecord& r = index_[record];
  r.length = static_cast<std::uint32_t>(end - r.start);
  // The high bits are zero from append(), and callers pass at most kMaxEndTagLength, so the OR
  // leaves the start-tag length intact.
  r.tagLengths |= static_cast<std::uint32_t>(endTagLength) << 22;
  if (implicitly) r.flags |= ElementRecord::kClosedImplicitly;
}

void XmlParser::flagIllFormed(const std::wstring& error) {
  index_[0].flags |= ElementRecord::kIllFormed;
  if (error_.empty()) error_ = error;
}

void XmlParser::checkRoot() {
  std::uint32_t root = index_[0].firstChild;
  if (root == 0) {
    error_ = L"No root element";
  } else if (index_[root].nextSibling != 0) {
    error_ = L"Root element has sibling";
  }
}

bool XmlParser::nextElement(const std::wstring& name) {
  // size() is 0 only before the first load().
  if (index_.size() == 0) return false;
  // When current_ is 0 the search starts at parent_'s first child; otherwise it continues after
  // the current element.
  std::uint32_t candidate = current_ ? index_[current_].nextSibling : index_[parent_].firstChild;
  for (; candidate; candidate = index_[candidate].nextSibling) {
    if (name.empty() || nameOf(candidate) == name) {
      current_ = candidate;
      return true;
    }
  }
  // current_ is left unchanged, so a later call with another name searches from the same place.
  return false;
}

bool XmlParser::enterElement() {
  if (current_ == 0) return false;
  parent_ = current_;
  current_ = 0;
  return true;
}

bool XmlParser::leaveElement() {
  if (parent_ == 0) return false;
  // Making the left element current lets nextElement() continue with its following siblings.
  current_ = parent_;
  parent_ = index_[parent_].parent;
  return true;
}

std::wstring_view XmlParser::nameOf(std::uint32_t record) const {
  if (record == 0) return {};
  // The name starts after "<" and ends at the first space, tab, CR, LF, "/" or ">".
  size_t nameStart = index_[record].start + 1;
  return std::wstring_view(text_.data() + nameStart, xml::nameEnd(text_, nameStart) - nameStart);
}

std::wstring_view XmlParser::contentOf(const ElementRecord& r) const {
  // Example: for "<a>x</a>" the start is 0, the length 8, the start tag 3 and the end tag 4, so
  // the content is [3, 4), "x". An implicit close has end-tag length 0, so the content runs to
  // where the element was closed.
  size_t begin = r.start + r.startTagLength();
  size_t end = r.start + r.length - r.endTagLength();
  return std::wstring_view(text_.data() + begin, end - begin);
}

template <typename Visit>
void XmlParser::forEachAttribute(std::uint32_t record, Visit visit) const {
  const ElementRecord& r = index_[record];
  // A self-closing "/" stays in tag; the loop below skips it as a separator.
  std::wstring_view tag(text_.data() + r.start, r.startTagLength() - 1);  // without ">"
  size_t at = xml::nameEnd(tag, 1);
  auto endsName = [](wchar_t c) {
    return c == L'=' || xml::isXmlSpace(c) || c == L'>' || c == L'/' || c == L'?';
  };
  auto skipSpace = [&] {
    while (at < tag.size() && xml::isXmlSpace(tag[at])) ++at;
  };
  while (at < tag.size()) {
    while (at < tag.size() && (xml::isXmlSpace(tag[at]) || tag[at] == L'/' || tag[at] == L'?')) ++at;
    if (at >= tag.size()) break;
    size_t nameStart = at;
    while (at < tag.size() && !endsName(tag[at])) ++at;
    std::wstring_view name = tag.substr(nameStart, at - nameStart);
    skipSpace();
    std::wstring_view value;
    // An attribute without "=" is reported with an empty value.
    if (at < tag.size() && tag[at] == L'=') {
      ++at;
      skipSpace();
      if (at < tag.size() && (tag[at] == L'"' || tag[at] == L'\'')) {
        // Without a closing quote the value runs to the end of the tag, and at then passes
        // tag.size(), which ends the loop.
        size_t close = tag.find(tag[at], at + 1);
        if (close == std::wstring_view::npos) close = tag.size();
        value = tag.substr(at + 1, close - at - 1);
        at = close + 1;
      } else {
        size_t valueStart = at;
        while (at < tag.size() && !xml::isXmlSpace(tag[at]) && tag[at] != L'>') ++at;
        value = tag.substr(valueStart, at - valueStart);
      }
    } else if (name.empty()) {
      // Stepping one character ensures progress.
      ++at;  // a stray character where a name should be
      continue;
    }
    // A value with no name is not reported.
    if (!name.empty() && !visit(name, value)) return;
  }
}

std::wstring XmlParser::elementName() const { return std::wstring(nameOf(current_)); }

std::wstring XmlParser::attributeNameAt(int n) const {
  if (current_ == 0 || n < 0) return {};
  std::wstring found;
  int seen = 0;
  forEachAttribute(current_, [&](std::wstring_view name, std::wstring_view) {
    // Only reported attributes are counted and n is zero-based: for a="1" b="2", n = 1 yields "b".
    if (seen++ < n) return true;
    found = name;
    return false;
  });
  return found;
}

std::wstring XmlParser::attributeValue(const std::wstring& name) const {
  if (current_ == 0) return {};
  std::wstring found;
  forEachAttribute(current_, [&](std::wstring_view attribute, std::wstring_view value) {
    // The first exact match wins. A missing attribute and an empty value both give an empty
    // result.
    if (attribute != name) return true;
    found = xml::decodeXml(value);
    return false;
  });
  return found;
}

std::vector<std::pair<std::wstring, std::wstring>> XmlParser::attributes() const {
  std::vector<std::pair<std::wstring, std::wstring>> all;
  if (current_ == 0) return all;
  forEachAttribute(current_, [&](std::wstring_view name, std::wstring_view value) {
    all.emplace_back(std::wstring(name), xml::decodeXml(value));
    return true;
  });
  return all;
}

std::wstring XmlParser::elementText() const {
  if (current_ == 0) return {};
  const ElementRecord& r = index_[current_];
  // firstChild is set for a parent, and an empty-element tag has length equal to its start tag.
  if (r.firstChild != 0 || r.isEmptyElement()) return {};
  std::wstring_view content = contentOf(r);
  // Content without "<" is a single text run and is decoded whole.
  if (content.find(L'<') == std::wstring_view::npos) return xml::decodeXml(content);
  std::wstring text;
  for (size_t offset = 0;;) {
    // These token offsets are relative to content, and no error text is collected; only Text and
    // Cdata tokens are kept.
    Token token = xml::scanToken(content, offset, nullptr);
    if (token.kind == TokenKind::End) break;
    offset = token.start + token.length;
    std::wstring_view piece = content.substr(token.start, token.length);
    if (token.kind == TokenKind::Text) text += xml::decodeXml(piece);
    if (token.kind == TokenKind::Cdata) text += cdataContent(piece);
  }
  return text;
}

}  // namespace utility
