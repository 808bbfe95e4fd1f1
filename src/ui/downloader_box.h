// The exit confirmation the main window opens on its close button before the
// installation runs. Its texts follow the workflow's state when it opened
// (before the download, or while downloading). "btnLeft" leaves the
// installer: everything hides, the exit is reported (with the download's
// cancellation while downloading) and sent at once, and the message loop
// ends. "btnRight" and "btnSure" go back to the main window.
// UI thread only.
#pragma once

#include <functional>

#include "ui/toolkit/window_impl_base.h"

class BXDownloaderMainFrame;

class DownloaderBox : public DuiLib::WindowImplBase {
 public:
  static constexpr const wchar_t* kClassName = L"DownloaderBox";

  // `onClosed` runs once, when the box is gone, however it closed; it is
  // given the (deleted) box's address to tell it from a newer one.
  DownloaderBox(BXDownloaderMainFrame* mainFrame, int state, std::function<void(DownloaderBox*)> onClosed);

  // The workflow's state when the box opened.
  int state() const { return state_; }

 protected:
  std::wstring getSkinFile() const override { return L"downloaderbox.xml"; }
  std::wstring getWindowClassName() const override { return kClassName; }
  UINT getClassStyle() const override { return CS_VREDRAW | CS_HREDRAW; }
  void initWindow() override;
  void onFinalMessage(HWND hwnd) override;

 private:
  void leaveInstaller();
  void backToInstaller();

  BXDownloaderMainFrame* mainFrame_;
  int state_;
  std::function<void(DownloaderBox*)> onClosed_;
};
