// Builds a control tree from a layout file of the skin (README.md beside
// this file is the layout language). The <Window> element's attributes and
// fonts go to the paint manager; its one control element becomes the root.
//
// Broken layouts never crash or hang the builder: unknown elements are
// skipped with their children and unknown attributes ignored (both logged);
// an <Include> of a missing file, a cycle of includes or includes nested
// deeper than kMaxIncludeDepth insert nothing (logged); a layout with more
// than kMaxControls controls or kMaxIncludes includes stops growing there. A file that cannot be
// read or parsed, or holds no control, builds nothing (null).
#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "ui/toolkit/ui_interfaces.h"

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

class CDialogBuilder {
 public:
  static constexpr int kMaxIncludeDepth = 8;
  static constexpr int kMaxControls = 20000;
  static constexpr int kMaxIncludes = 500;

  // `callback` (may be null) is asked first for every element.
  CControlUI* create(const std::wstring& fileName, IDialogBuilderCallback* callback, CPaintManagerUI* manager);
  // The same from layout text in memory.
  CControlUI* createFromText(const std::string& xml, IDialogBuilderCallback* callback, CPaintManagerUI* manager);

 private:
  CControlUI* build(const pugi::xml_document& doc, const std::wstring& fileName);
  void applyWindow(const pugi::xml_node& window);
  void addFont(const pugi::xml_node& font);
  // Builds the control elements among `node`'s children into `parent`
  // (null: returns the first one built).
  CControlUI* parseChildren(const pugi::xml_node& node, CControlUI* parent);
  void include(const pugi::xml_node& element, CControlUI* parent, CControlUI*& first);
  CControlUI* makeControl(const std::wstring& elementName);

  IDialogBuilderCallback* callback_ = nullptr;
  CPaintManagerUI* manager_ = nullptr;
  std::vector<std::wstring> includeStack_;
  int controls_ = 0;
  int includes_ = 0;
};

}  // namespace DuiLib
