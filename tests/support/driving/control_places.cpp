/*
 * Finds where a named control of the installer's real layouts sits. It builds the layout in an
 * offscreen popup window with the embedded skin, lets a preparation callback change the window's
 * state, forces a layout pass, and reads the control's position and the window's size. The
 * preparations are closures built here, and controlPlace runs them on the window before layout.
 * Message-box buttons take a separate path: the real message box is opened, laid out, measured and
 * destroyed. Both paths call useRealSkin first.
 */
#include "support/driving/control_places.h"

#include "platform/resources.h"
#include "tasks/ui_dispatcher.h"
#include "ui/bx_image_control.h"
#include "ui/duilib_init.h"
#include "ui/message_box.h"
#include "ui/message_box_window.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/control_factory.h"
#include "ui/toolkit/tab_layout_ui.h"
#include "ui/toolkit/window_impl_base.h"

namespace vireo::testing {
namespace {

// Runs its body once per process; the flag is set before the calls, so a failing step is not
// retried. Both measuring functions call it before building any window, so the dispatcher, the
// skin package and the factory for the installer's own control types are registered when a layout
// is parsed.
void useRealSkin() {
  static bool done = false;
  if (done) return;
  done = true;
  UiDispatcher::create();
  skin_setup::prepare(L"", platform::findResource(L"ZIPRES", 129));
  DuiLib::CControlFactory::registerFactory(createInstallerControl);
}

// A bare window whose skin file is the given layout name; controlPlace creates it as a popup with
// no parent.
class LayoutWindow : public DuiLib::WindowImplBase {
 public:
  explicit LayoutWindow(std::wstring layout) : layout_(std::move(layout)) {}

 protected:
  std::wstring getSkinFile() const override { return layout_; }
  std::wstring getWindowClassName() const override { return L"ControlPlaces"; }

 private:
  std::wstring layout_;
};

// Depth-first walk in child order, so out lists matches in tree order; a layout that repeats a
// name yields several entries, and controlPlace takes the first or the last. Only containers are
// descended into, and a null child is skipped.
void collectNamed(DuiLib::CControlUI* control, const std::wstring& name, std::vector<DuiLib::CControlUI*>& out) {
  if (!control) return;
  if (control->getName() == name) out.push_back(control);
  if (auto* container = dynamic_cast<DuiLib::CContainerUI*>(control)) {
    for (int i = 0; i < container->getCount(); ++i) collectNamed(container->getItemAt(i), name, out);
  }
}

// Width and height of a rectangle; for example {10, 20, 650, 420} gives 640 x 400.
SIZE sizeOf(const RECT& rc) { return SIZE{rc.right - rc.left, rc.bottom - rc.top}; }

// The main window's height with its custom-install panel open.
constexpr int kExpandedMainHeight = 444;

}  // namespace

LayoutPreparation showControl(const std::wstring& name) {
  return [name](DuiLib::WindowImplBase& window) { window.showControl(name, true); };
}

LayoutPreparation selectPage(const std::wstring& tab, int page) {
  return [tab, page](DuiLib::WindowImplBase& window) { window.selectTab(tab, page); };
}

// Shows the custom panel and its back layout and hides two other controls, then resizes the window
// to the expanded height while keeping its left, top and width. The measured window size then
// equals the size the driver waits for before clicking.
LayoutPreparation openCustomPanel() {
  return [](DuiLib::WindowImplBase& window) {
    window.showControl(L"userdefinitionsui", true);
    window.showControl(L"backLayout", true);
    window.showControl(L"userdefinitionLayout", false);
    window.showControl(L"spaceDefineControl", false);
    const RECT rc = window.getWindowRect();
    window.setWindowPos(0, rc.left, rc.top, rc.right - rc.left, kExpandedMainHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  };
}

// Returns an empty place, with found() false, when the window cannot be created or no control has
// the name. updateLayout must run after prepare, so that the positions reflect shown and hidden
// controls and any new window size.
ControlPlace controlPlace(const std::wstring& layout, const std::wstring& control, const LayoutPreparation& prepare,
                          bool last) {
  useRealSkin();
  LayoutWindow window(layout);
  if (!window.create(0, L"", WS_POPUP, 0)) return {};
  if (prepare) prepare(window);
  window.getManager().updateLayout(true);
  std::vector<DuiLib::CControlUI*> named;
  collectNamed(window.getManager().getRoot(), control, named);
  if (named.empty()) return {};
  return ControlPlace{(last ? named.back() : named.front())->getPos(), sizeOf(window.getWindowRect())};
}

ControlPlace messageBoxButtonPlace(const std::wstring& title, const std::wstring& content,
                                   const std::vector<std::wstring>& buttons, int primary, int index) {
  useRealSkin();
  std::vector<msg::ButtonDesc> descs;
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) descs.push_back({buttons[i], nullptr, i == primary});
  // showMessageBox returns a base pointer; a result that is not a MessageBoxWindow yields an empty
  // place.
  auto* box = dynamic_cast<msg::MessageBoxWindow*>(msg::showMessageBox(0, msg::kIconNotice, title, content, descs));
  if (!box) return {};
  box->getManager().updateLayout(true);
  ControlPlace place;
  // The buttons sit between the bar's two spacers.
  auto* bar = box->findControl<DuiLib::CContainerUI>(L"bottombar");
  // Item 0 is the leading spacer, so button index i is item i + 1. An index past the last item
  // leaves rect empty while the window size is still filled, so found() is false.
  if (bar && index + 1 < bar->getCount()) place.rect = bar->getItemAt(index + 1)->getPos();
  place.window = sizeOf(box->getWindowRect());
  // Both the rectangle and the size are copied out before the box is destroyed.
  box->destroyWindow();
  return place;
}

}  // namespace vireo::testing
