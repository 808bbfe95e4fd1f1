/*
 * Builds the exit confirmation and maps its three buttons to leaving or returning. initWindow
 * adjusts the texts to the state the box opened in. onFinalMessage deletes the box and then passes
 * its former address to the owner's callback.
 */
#include "ui/downloader_box.h"

#include "model/bx_downloader_model.h"
#include "platform/event_loop.h"
#include "report/event_reports.h"
#include "tasks/thread_check.h"
#include "ui/bx_downloader_main_frame.h"

DownloaderBox::DownloaderBox(BXDownloaderMainFrame* mainFrame, int state,
                             std::function<void(DownloaderBox*)> onClosed)
    : mainFrame_(mainFrame), state_(state), onClosed_(std::move(onClosed)) {
  addNotifyTable({
      {L"click", L"btnLeft", [this](DuiLib::TNotifyUI&) { leaveInstaller(); }},
      {L"click", L"btnRight", [this](DuiLib::TNotifyUI&) { backToInstaller(); }},
      {L"click", L"btnSure", [this](DuiLib::TNotifyUI&) { backToInstaller(); }},
  });
}

void DownloaderBox::initWindow() {
  // Any other state keeps the texts from the skin file.
  if (state_ == kStateIdle) {
    setControlText(L"btnLeft", L"确定");
    setControlText(L"btnRight", L"取消");
    setControlText(L"btnSure", L"确定");
  } else if (state_ == kStateDownloading) {
    setControlText(L"descriptlabel", L"退出后下载将会停止，确定退出吗？");
    setControlText(L"btnLeft", L"退出");
    setControlText(L"btnRight", L"继续下载");
  }
}

void DownloaderBox::leaveInstaller() {
  UI_THREAD_CHECK();
  // The box and the main window are hidden before the report and the quit, so nothing stays on
  // screen while those run.
  showWindow(false);
  if (mainFrame_) mainFrame_->hideWithShadow();
  // The exit, and while downloading the download's end, go out at once.
  report::reportExitConfirmed(state_);
  close(IDOK);
  platform::postQuitMessage(0);
}

void DownloaderBox::backToInstaller() {
  UI_THREAD_CHECK();
  if (mainFrame_) {
    mainFrame_->bringToTop();
    mainFrame_->showWindow(true, true);
  }
  close(IDOK);
}

void DownloaderBox::onFinalMessage(HWND) {
  // The callback is moved out first because delete this destroys onClosed_; moving it also leaves
  // the member empty, so it cannot run twice.
  std::function<void(DownloaderBox*)> onClosed = std::move(onClosed_);
  DownloaderBox* const self = this;
  delete this;
  if (onClosed) onClosed(self);
}
