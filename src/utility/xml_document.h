// A tree of an XML document's elements, built from XmlParser's index:
//
//   utility::XmlDocument doc;
//   if (doc.parse(text))
//     for (int i = 0; const utility::XmlNode* child = doc.getRoot()->getChild(i); ++i) ...
//
// A text that is not well formed yields no tree.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace utility {

class XmlNode {
 public:
  XmlNode() = default;
  // Frees the subtree without recursing, so that a deep document cannot
  // exhaust the stack.
  ~XmlNode();
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  const std::wstring& getName() const { return name_; }
  // The decoded text content (empty for the root and for an element with
  // child elements).
  const std::wstring& getText() const { return text_; }
  // The decoded value, or empty text when the attribute is absent. A name
  // written twice keeps its last value.
  std::wstring getAttribute(const std::wstring& name) const;
  int getChildCount() const { return static_cast<int>(children_.size()); }
  // Null when the index is negative or not below the count.
  const XmlNode* getChild(int index) const;

 private:
  friend class XmlDocument;

  std::wstring name_;
  std::wstring text_;
  std::map<std::wstring, std::wstring> attributes_;
  std::vector<std::unique_ptr<XmlNode>> children_;
};

class XmlDocument {
 public:
  // Frees any earlier tree, then parses. False (and no tree) when the text
  // is not well formed; lastError() tells why.
  bool parse(const std::wstring& text);
  const XmlNode* getRoot() const { return root_.get(); }
  const std::wstring& lastError() const { return error_; }

 private:
  std::unique_ptr<XmlNode> root_;
  std::wstring error_;
};

}  // namespace utility
