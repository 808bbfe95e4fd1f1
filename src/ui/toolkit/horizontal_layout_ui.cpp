/*
 * Answers as "HorizontalLayout"; after taking its own rectangle it places its children in one
 * left-to-right line.
 */
#include "ui/toolkit/horizontal_layout_ui.h"

namespace DuiLib {

void* CHorizontalLayoutUI::getInterface(const std::wstring& name) {
  return name == L"HorizontalLayout" ? this : CContainerUI::getInterface(name);
}

void CHorizontalLayoutUI::setPos(RECT rc) {
  CControlUI::setPos(rc);
  placeInLine(LayoutAxis::Horizontal);
}

}  // namespace DuiLib
