// The window shown while the installer switches to the edition that runs on
// 32-bit Windows: a loading animation of twelve pictures, one every 60 ms.
// It closes by itself once two seconds have passed and the full installer's
// address is known, or after eight seconds at the latest; the close button
// closes it too. However it closes, the closing callback switches the
// edition. UI thread only.
#pragma once

#include <functional>

#include "tasks/ui_timer.h"
#include "ui/toolkit/window_impl_base.h"

class ZKTo32PlayerFrame : public DuiLib::WindowImplBase {
 public:
  static constexpr const wchar_t* kClassName = L"ZKTo32PlayerFrame";
  static constexpr UINT kFrameMs = 60;
  static constexpr int kFrames = 12;
  // Closed after this much once the address is known, and at the latest.
  static constexpr int kMinimumMs = 2000;
  static constexpr int kLatestMs = 8001;

  // `addressKnown` tells whether the full installer's address is there;
  // `onClosed` runs once, when the window is gone.
  ZKTo32PlayerFrame(std::function<bool()> addressKnown, std::function<void()> onClosed);

  int frame() const { return frame_; }
  int elapsedMs() const { return elapsed_; }
  // One step of the animation (the 60 ms timer's task): the next picture,
  // then the closing rules.
  void tick();

 protected:
  std::wstring getSkinFile() const override { return L"xml_to32player.xml"; }
  std::wstring getWindowClassName() const override { return kClassName; }
  UINT getClassStyle() const override { return CS_VREDRAW | CS_HREDRAW; }
  void initWindow() override;
  LRESULT onDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void onFinalMessage(HWND hwnd) override;

 private:
  int frame_ = 1;
  int elapsed_ = 0;
  UiTimer animation_;
  std::function<bool()> addressKnown_;
  std::function<void()> onClosed_;
};
