/*
 * Builds an XmlNode tree from XmlParser's walk over the elements and frees it again without
 * recursion. parse keeps a stack of open nodes and matches each enterElement with a leaveElement.
 * Each node owns its children through unique_ptr, and the tree is published in root_ only when the
 * walk completes.
 */
#include "utility/xml_document.h"

#include "utility/xml_parser.h"

namespace utility {
XmlNode::~XmlNode() {
  // The children move into a worklist; each popped node hands its own children to the list before
  // it dies, so no destructor has anything left to free below it.
  std::vector<std::unique_ptr<XmlNode>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<XmlNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }  // each node is freed here with no children left
}

std::wstring XmlNode::getAttribute(const std::wstring& name) const {
  auto found = attributes_.find(name);
  // An absent attribute and an attribute with an empty value give the same result.
  return found == attributes_.end() ? std::wstring() : found->second;
}

const XmlNode* XmlNode::getChild(int index) const {
  if (index < 0 || index >= getChildCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

bool XmlDocument::parse(const std::wstring& text) {
  // The earlier tree is dropped first, so a failed parse leaves no root.
  root_.reset();
  XmlParser parser;
  bool wellFormed = parser.load(text);
  // The error is taken even on success, so it reflects this parse and not an earlier one.
  error_ = parser.lastError();
  // Text with no element at all yields no tree.
  if (!wellFormed || !parser.nextElement()) return false;

  std::unique_ptr<XmlNode> root = std::make_unique<XmlNode>();
  root->name_ = parser.elementName();
  for (auto& [name, value] : parser.attributes()) root->attributes_[name] = std::move(value);

  // Depth-first in document order, without recursion: `parents` holds the
  // node of every level the parser has entered.
  std::vector<XmlNode*> parents{root.get()};
  parser.enterElement();
  while (!parents.empty()) {
    // When the current level has no more elements, the parser leaves it and the node is popped;
    // popping the root ends the loop.
    if (!parser.nextElement()) {
      parser.leaveElement();
      parents.pop_back();
      continue;
    }
    auto node = std::make_unique<XmlNode>();
    node->name_ = parser.elementName();
    for (auto& [name, value] : parser.attributes()) node->attributes_[name] = std::move(value);
    node->text_ = parser.elementText();
    XmlNode* added = node.get();
    parents.back()->children_.push_back(std::move(node));
    parents.push_back(added);
    // The new node becomes the parent of whatever the parser finds inside it.
    parser.enterElement();
  }
  root_ = std::move(root);
  return true;
}

}  // namespace utility
