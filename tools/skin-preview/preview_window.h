// A window that shows one layout of the skin as the installer's window of
// that layout would: its class name, the fonts its class registers, and the
// installer's image control (drawn as a plain control showing its
// "bkimage", which is how it starts). Rendered through the offscreen host.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/offscreen_window_host.h"
#include "ui/toolkit/window_impl_base.h"

namespace skin_preview {

// Fonts a window class registers in code: "微软雅黑" at `defaultSize` as the
// default, and fonts 0, 1, ... at the given sizes.
struct WindowFonts {
  int defaultSize = 0;  // 0: the class registers none (the layout's fonts stay)
  std::vector<int> sizes;
};

class PreviewWindow : public DuiLib::WindowImplBase {
 public:
  PreviewWindow(std::wstring layout, std::wstring className, WindowFonts fonts);

  // Creates the window (no owner) and shows it; false when the layout does
  // not build.
  bool open();
  DuiLib::OffscreenWindowHost* host() const;

  using WindowImplBase::paintManager_;

 protected:
  std::wstring getSkinFile() const override { return layout_; }
  std::wstring getWindowClassName() const override { return className_; }
  void initWindow() override;
  DuiLib::CControlUI* createControl(const std::wstring& className) override;

 private:
  std::wstring layout_;
  std::wstring className_;
  WindowFonts fonts_;
};

}  // namespace skin_preview
