/*
 * Lets a message box pick out its buttons through the "Selection" interface query.
 */
#include "ui/selection_ui.h"

namespace msg {

void* CSelectionUI::getInterface(const std::wstring& name) {
  return name == L"Selection" ? this : CButtonUI::getInterface(name);
}

}  // namespace msg
