// The download-failure box: "重试" closes it asking for another attempt,
// "browserBtn" (over the words "点击前往") opens the full package's address in
// the browser and leaves the box open, and both buttons named "btnCancel"
// (title bar and button row) end the installer, as does the window
// manager's close. The closing callback gets the retry flag once, however
// the box closed. UI thread only.
#pragma once

#include <functional>

#include "ui/toolkit/window_impl_base.h"

class DownloaderErrorBox : public DuiLib::WindowImplBase {
 public:
  static constexpr const wchar_t* kClassName = L"DownloaderErrorBox";

  // `browserAddress` is what "browserBtn" opens.
  DownloaderErrorBox(std::wstring browserAddress, std::function<void(bool retry)> onClosed);

 protected:
  std::wstring getSkinFile() const override { return L"downloaderErrorBox.xml"; }
  std::wstring getWindowClassName() const override { return kClassName; }
  UINT getClassStyle() const override { return CS_VREDRAW | CS_HREDRAW; }
  void onCloseRequest() override;
  void onFinalMessage(HWND hwnd) override;

 private:
  void retry();
  void openInBrowser();
  void endInstaller();

  std::wstring browserAddress_;
  bool retry_ = false;
  std::function<void(bool)> onClosed_;
};
