// The drop shadow behind the main window: a translucent window, never
// activated and transparent to clicks, whose "contentLayout" frames the main
// window. The main window places it (moveShadow, by placeAround); it keeps its content 96
// pixels narrower and lower than itself. It exists only on a composited
// screen. UI thread only.
#pragma once

#include <functional>

#include "ui/toolkit/window_impl_base.h"

class ZKShadowBgFrame : public DuiLib::WindowImplBase {
 public:
  static constexpr const wchar_t* kClassName = L"zkshadowwindow_install";
  // What the content is smaller than the window, on each axis.
  static constexpr int kContentMargin = 96;
  // Where the shadow lies around the window it frames.
  static constexpr int kLeftOfFramed = 49;
  static constexpr int kAboveFramed = 41;
  static constexpr int kWiderThanFramed = 98;
  static constexpr int kTallerThanFramed = 100;

  // The shadow's rectangle around a framed window's rectangle.
  static RECT placeAround(const RECT& framed);

  // `onClosed` runs once, when the window is gone.
  explicit ZKShadowBgFrame(std::function<void()> onClosed);

  // Gives "contentLayout" the window's size less the margin.
  void fitContent();

 protected:
  std::wstring getSkinFile() const override { return L"xml_shadowframe.xml"; }
  std::wstring getWindowClassName() const override { return kClassName; }
  UINT getClassStyle() const override { return CS_VREDRAW | CS_HREDRAW; }
  LRESULT onSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void onFinalMessage(HWND hwnd) override;

 private:
  std::function<void()> onClosed_;
};
