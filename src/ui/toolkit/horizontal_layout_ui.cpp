#include "ui/toolkit/horizontal_layout_ui.h"

#include "ui/toolkit/linear_layout.h"

namespace DuiLib {

void* CHorizontalLayoutUI::getInterface(const std::wstring& name) {
  return name == L"HorizontalLayout" ? this : CContainerUI::getInterface(name);
}

void CHorizontalLayoutUI::setPos(RECT rc) {
  CControlUI::setPos(rc);
  std::vector<CControlUI*> flow;
  for (CControlUI* child : items_) {
    if (!child->isOwnVisible()) continue;
    if (child->isFloat()) placeFloat(child);
    else flow.push_back(child);
  }
  layoutLine(LayoutAxis::Horizontal, innerRect(), childPadding_, flow);
}

}  // namespace DuiLib
