/*
 * A container that answers to "VerticalLayout" and, on every new position, places its children in
 * a vertical line.
 */
#include "ui/toolkit/vertical_layout_ui.h"

namespace DuiLib {

void* CVerticalLayoutUI::getInterface(const std::wstring& name) {
  return name == L"VerticalLayout" ? this : CContainerUI::getInterface(name);
}

void CVerticalLayoutUI::setPos(RECT rc) {
  CControlUI::setPos(rc);
  placeInLine(LayoutAxis::Vertical);
}

}  // namespace DuiLib
