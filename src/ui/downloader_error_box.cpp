#include "ui/downloader_error_box.h"

#include "platform/event_loop.h"
#include "report/event_reports.h"
#include "tasks/thread_check.h"
#include "utility/log.h"
#include "utility/usystem.h"

DownloaderErrorBox::DownloaderErrorBox(std::wstring browserAddress, std::function<void(bool retry)> onClosed)
    : browserAddress_(std::move(browserAddress)), onClosed_(std::move(onClosed)) {
  addNotifyTable({
      {L"click", L"tryBtn", [this](DuiLib::TNotifyUI&) { retry(); }},
      {L"click", L"browserBtn", [this](DuiLib::TNotifyUI&) { openInBrowser(); }},
      {L"click", L"btnCancel", [this](DuiLib::TNotifyUI&) { endInstaller(); }},
  });
}

void DownloaderErrorBox::retry() {
  UI_THREAD_CHECK();
  retry_ = true;
  close(IDOK);
}

void DownloaderErrorBox::openInBrowser() {
  UI_THREAD_CHECK();
  VLOG(L"open %ls", browserAddress_.c_str());
  utility::usystem::openUrl(browserAddress_);
  report::reportJump(browserAddress_);
}

void DownloaderErrorBox::endInstaller() {
  UI_THREAD_CHECK();
  close(IDCANCEL);
  platform::postQuitMessage(0);
}

// The box has no "closebtn": the window manager's close ends the installer
// as its close button does, rather than leaving a failed download without a
// way on.
void DownloaderErrorBox::onCloseRequest() { endInstaller(); }

void DownloaderErrorBox::onFinalMessage(HWND) {
  std::function<void(bool)> onClosed = std::move(onClosed_);
  const bool retry = retry_;
  delete this;
  if (onClosed) onClosed(retry);
}
