// A small non-validating XML reader over a wide text held in memory.
//
// load() scans the text once and indexes where every element starts and
// ends (see xml_element_index.h); names, attribute values and texts are
// decoded only when asked for. A cursor walks the elements:
//
//   utility::XmlParser parser;
//   if (!parser.load(text)) VLOG(L"%ls", parser.lastError().c_str());
//   parser.nextElement(L"StringBundle");   // the root
//   parser.enterElement();
//   while (parser.nextElement(L"String")) use(parser.attributeValue(L"id"), parser.elementText());
//
// Errors are texts ("End tag 'a' at offset 9 does not match start tag 'b'
// at offset 3"); the first one found is kept. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utility/xml_element_index.h"

namespace utility {

class XmlParser {
 public:
  // Copies and indexes the text. True when it is well formed: no error, a
  // root element, and no other element after it at the top level. Text
  // outside the root (a byte-order mark, white space) is allowed.
  bool load(const std::wstring& text);

  // Moves to the next element at the current level whose name is `name`
  // (case-sensitive; empty: any). After load() or enterElement() the first
  // one is the next. False, with the cursor unchanged, when there is none.
  bool nextElement(const std::wstring& name = {});
  // The current element becomes the level walked by nextElement().
  bool enterElement();
  // Back up one level; the element that was entered becomes current again.
  bool leaveElement();

  // Of the current element (empty texts when there is none):
  std::wstring elementName() const;
  std::wstring attributeNameAt(int n) const;                 // empty past the last
  std::wstring attributeValue(const std::wstring& name) const;  // the first of that name
  // Every attribute in order, names and decoded values.
  std::vector<std::pair<std::wstring, std::wstring>> attributes() const;
  // Empty for an empty element or one with child elements. Otherwise the
  // decoded text content; when the content holds markup, its text runs and
  // the raw contents of its CDATA sections, in order, without white-space
  // runs, comments and processing instructions.
  std::wstring elementText() const;

  const std::wstring& lastError() const { return error_; }
  // Records in the index, the document's own included (figures, tests).
  std::uint32_t recordCount() const { return index_.size(); }
  size_t indexCapacity() const { return index_.capacity(); }

 private:
  struct OpenElement {
    std::uint32_t record;
    std::uint32_t lastChild;
  };

  void indexText();
  void openElement(std::vector<OpenElement>& open, size_t start, size_t length, bool empty);
  void closeByEndTag(std::vector<OpenElement>& open, size_t start, size_t length);
  void close(std::uint32_t record, size_t end, size_t endTagLength, bool implicitly);
  void flagIllFormed(const std::wstring& error);
  void checkRoot();

  std::wstring_view nameOf(std::uint32_t record) const;
  std::wstring_view contentOf(const xml::ElementRecord& record) const;
  // Calls `visit(name, rawValue)` for each attribute of the record's start
  // tag until it returns false.
  template <typename Visit>
  void forEachAttribute(std::uint32_t record, Visit visit) const;

  std::wstring text_;
  std::wstring error_;
  xml::ElementIndex index_;
  bool wellFormed_ = false;
  std::uint32_t parent_ = 0;   // the level walked by nextElement (0: the document)
  std::uint32_t current_ = 0;  // 0: before the level's first element
};

}  // namespace utility
