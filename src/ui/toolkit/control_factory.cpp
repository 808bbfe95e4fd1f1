/*
 * Creates a new control for a layout element name. Registered creators are tried in the order they
 * were registered, and the first non-null result wins, so a creator can take over a built-in name.
 * The built-in names are matched only when every creator declines.
 */
#include "ui/toolkit/control_factory.h"

#include <vector>

#include "ui/toolkit/button_ui.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/edit_ui.h"
#include "ui/toolkit/horizontal_layout_ui.h"
#include "ui/toolkit/label_ui.h"
#include "ui/toolkit/option_ui.h"
#include "ui/toolkit/progress_ui.h"
#include "ui/toolkit/tab_layout_ui.h"
#include "ui/toolkit/vertical_layout_ui.h"

namespace DuiLib {
namespace {

std::vector<CControlFactory::Creator>& factories() {
  // A function-local static, so the list is built on first use, before any registration.
  static std::vector<CControlFactory::Creator> list;
  return list;
}

}  // namespace

void CControlFactory::registerFactory(Creator creator) {
  // Empty creators are never stored, so create never calls an empty function.
  if (creator) factories().push_back(std::move(creator));
}

void CControlFactory::clearFactories() { factories().clear(); }

CControlUI* CControlFactory::create(const std::wstring& elementName) {
  for (const Creator& creator : factories()) {
    if (CControlUI* control = creator(elementName)) return control;
  }
  return createBuiltin(elementName);
}

CControlUI* CControlFactory::createBuiltin(const std::wstring& name) {
  if (name == L"Control") return new CControlUI;
  if (name == L"Container") return new CContainerUI;
  if (name == L"VerticalLayout") return new CVerticalLayoutUI;
  if (name == L"HorizontalLayout") return new CHorizontalLayoutUI;
  if (name == L"TabLayout") return new CTabLayoutUI;
  if (name == L"Label") return new CLabelUI;
  if (name == L"Button") return new CButtonUI;
  if (name == L"Option") return new COptionUI;
  if (name == L"Edit") return new CEditUI;
  if (name == L"Progress") return new CProgressUI;
  // An unknown name gives null; names are matched case-sensitively.
  return nullptr;
}

}  // namespace DuiLib
