/*
 * Builds a real installer window or message box offscreen and reads a control's position after a
 * forced layout pass. Both entry points first run the one-time skin setup, which creates the UI
 * dispatcher, prepares the embedded skin package and registers the installer's control factory, so
 * layouts can name the installer's own controls. Each call creates, measures and then drops its
 * own window.
 */
#include "support/layout/layout_geometry.h"

#include "platform/resources.h"
#include "tasks/ui_dispatcher.h"
#include "ui/bx_image_control.h"
#include "ui/duilib_init.h"
#include "ui/message_box.h"
#include "ui/message_box_window.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/control_factory.h"
#include "ui/toolkit/window_impl_base.h"

namespace vireo::testing {
namespace {

// A plain static flag makes every later call return at once; it takes no lock, in line with the
// header's main-thread-only rule.
void useRealSkin() {
  static bool done = false;
  if (done) return;
  done = true;
  UiDispatcher::create();
  skin_setup::prepare(L"", platform::findResource(L"ZIPRES", 129));
  DuiLib::CControlFactory::registerFactory(createInstallerControl);
}

class LayoutWindow : public DuiLib::WindowImplBase {
 public:
  explicit LayoutWindow(std::wstring layout) : layout_(std::move(layout)) {}

 protected:
  std::wstring getSkinFile() const override { return layout_; }
  std::wstring getWindowClassName() const override { return L"LayoutGeometry"; }

 private:
  std::wstring layout_;
};

}  // namespace

RECT controlRect(const std::wstring& layout, const std::wstring& control,
                 const std::function<void(DuiLib::WindowImplBase&)>& prepare) {
  useRealSkin();
  LayoutWindow window(layout);
  // A window that cannot be created gives the same all-zero rectangle as a missing control.
  if (!window.create(0, L"", WS_POPUP, 0)) return RECT{};
  if (prepare) prepare(window);
  // Layout is forced here so that getPos reflects whatever prepare changed.
  window.getManager().updateLayout(true);
  DuiLib::CControlUI* found = window.findControl(control);
  return found ? found->getPos() : RECT{};
}

RECT messageBoxButtonRect(const std::wstring& title, const std::wstring& content,
                          const std::vector<std::wstring>& buttons, int primary, int index) {
  useRealSkin();
  std::vector<msg::ButtonDesc> descs;
  // Only the button whose index equals primary is flagged, so a primary outside the range flags
  // none.
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) descs.push_back({buttons[i], nullptr, i == primary});
  auto* box = dynamic_cast<msg::MessageBoxWindow*>(msg::showMessageBox(0, msg::kIconNotice, title, content, descs));
  if (!box) return RECT{};
  box->getManager().updateLayout(true);
  RECT rect{};
  // Item 0 of the bar is a spacer, so button i is item i + 1: with three buttons, index 2 reads
  // item 3.
  auto* bar = box->findControl<DuiLib::CContainerUI>(L"bottombar");
  // The buttons sit between the bar's two spacers.
  if (bar && index + 1 < bar->getCount()) rect = bar->getItemAt(index + 1)->getPos();
  box->destroyWindow();
  return rect;
}

}  // namespace vireo::testing
