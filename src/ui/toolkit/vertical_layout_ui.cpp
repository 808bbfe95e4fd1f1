#include "ui/toolkit/vertical_layout_ui.h"

#include "ui/toolkit/linear_layout.h"

namespace DuiLib {

void* CVerticalLayoutUI::getInterface(const std::wstring& name) {
  return name == L"VerticalLayout" ? this : CContainerUI::getInterface(name);
}

void CVerticalLayoutUI::setPos(RECT rc) {
  CControlUI::setPos(rc);
  std::vector<CControlUI*> flow;
  for (CControlUI* child : items_) {
    if (!child->isOwnVisible()) continue;
    if (child->isFloat()) placeFloat(child);
    else flow.push_back(child);
  }
  layoutLine(LayoutAxis::Vertical, innerRect(), childPadding_, flow);
}

}  // namespace DuiLib
