// The game page: downloading the game's package and installing it into the
// emulator on the window's game thread.
//
// Not built yet: the thread only records that it ran, and the window stays
// on the game page.
#include "ui/bx_downloader_main_frame.h"
#include "utility/log.h"

void BXDownloaderMainFrame::_threadDownloadApk() {
  VLOG(L"game package delivery for %ls is not available; the game page stays", gameName_.c_str());
}

bool BXDownloaderMainFrame::onDownloadProgress(const char*, std::uint32_t, std::int64_t, std::int64_t) {
  return !gameThread_.isStopping();
}
