// The game page: the window's game thread downloads each game package,
// sets the emulator's screen resolution, installs the packages through the
// emulator's console program, makes the game's desktop shortcut and has the
// UI thread start the emulator on the last game. The page only shows the
// progress; everything the thread hands the window goes through tasks
// posted under gameTasks_, which teardown cancels.
#include <algorithm>
#include <vector>

#include "config/installer_contract.h"
#include "model/bx_downloader_model.h"
#include "model/game_file_names.h"
#include "net/zk_curl_downloader.h"
#include "platform/clock.h"
#include "platform/timeouts.h"
#include "tasks/thread_check.h"
#include "tasks/ui_dispatcher.h"
#include "ui/bx_downloader_main_frame.h"
#include "ui/game_progress_text.h"
#include "utility/log.h"
#include "utility/ufile.h"
#include "utility/uprocess.h"
#include "utility/ustring.h"

namespace {

constexpr const char* kThreadFunction = "BXDownloaderMainFrame::_threadDownloadApk";
constexpr const char* kProgressFunction = "BXDownloaderMainFrame::onDownloadProgress";
constexpr const wchar_t* kTemporarySuffix = L".tmp";
// A smaller download is no package (libcurl also stores error pages).
constexpr std::uint64_t kSmallestPackage = 1048576;
constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
constexpr std::uint32_t kProgressIntervalMs = 1000;
constexpr DWORD kBeforeInstallMs = 500;
constexpr UINT kInstallStageTickMs = 500;
constexpr int kSmallestCurlBarValue = 3;

std::wstring withSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace

// ---- the game thread -----------------------------------------------------------

void BXDownloaderMainFrame::_threadDownloadApk() {
  BXDownloaderModel& model = *gameModel_;
  const std::vector<GameItem> items = model.getGameOffer().items;
  const std::wstring installFolder = withSeparator(model.getInstallPath());
  const std::wstring console = installFolder + contract::kConsoleExe;
  gameCount_ = static_cast<int>(items.size());

  std::wstring resolution;
  std::vector<std::wstring> packages;
  for (const GameItem& item : items) {
    if (gameThread_.isStopping()) return;
    postGameTask([this] { ++gameIndex_; });
    const std::wstring package = gamePackagePath(installFolder, item);
    packages.push_back(package);
    if (!item.resolution.empty()) resolution = item.resolution;
    const std::wstring temporary = package + kTemporarySuffix;
    utility::ufile::removeFile(temporary);
    VLOG(L"apkPath:%ls", package.c_str());
    const bool downloaded = downloadGamePackage(item.apkUrl, temporary);
    if (gameThread_.isStopping()) return;
    placeGamePackage(temporary, package, downloaded);
  }

  if (!resolution.empty()) {
    VLOG(L"setup resolution %ls", resolution.c_str());
    runConsole(console, contract::kConsoleResolution + resolution);
  }
  if (gameThread_.isStopping()) return;
  postGameTask([this] { startGameInstallStage(); });
  gameThread_.waitWake(kBeforeInstallMs);

  std::wstring lastPackageName;
  for (size_t i = 0; i < items.size(); ++i) {
    if (gameThread_.isStopping()) return;
    runConsole(console, std::wstring(contract::kConsoleInstallApk) + contract::kConsoleFileName + L"\"" +
                            packages[i] + L"\"" + contract::kConsoleWaitHide);
    lastPackageName = items[i].packageName;
  }
  if (gameThread_.isStopping()) return;
  model.createApkShortCut();
  if (gameThread_.isStopping()) return;
  postGameTask([this, lastPackageName] { launchGame(lastPackageName); });
}

bool BXDownloaderMainFrame::downloadGamePackage(const std::wstring& url, const std::wstring& temporary) {
  gameProgressTick_ = 0;
  if (gameDownloader_.download2file(url, temporary, this, false)) return true;
  if (gameThread_.isStopping()) return false;
  VLOG_AS(kThreadFunction, L"download apk error. try");
  gameProgressTick_ = 0;
  if (gameDownloader_.download2file(url, temporary, this, false)) return true;
  if (gameThread_.isStopping()) return false;
  VLOG_AS(kThreadFunction, L"download apk by zkcurl");
  ZKCurlDownloader curl([this] { return gameThread_.isStopping(); });
  return curl.downloadFile(temporary, utility::ustring::wideToAnsi(url), [this](int percent, double, double) {
    postGameTask([this, percent] {
      setProgressValue(L"apkinstallprogressbar", std::max(percent, kSmallestCurlBarValue));
    });
  });
}

void BXDownloaderMainFrame::placeGamePackage(const std::wstring& temporary, const std::wstring& package,
                                             bool downloaded) {
  std::uint64_t size = 0;
  if (!utility::ufile::getFileSize(temporary, size)) size = 0;
  VLOG_AS(kThreadFunction, L"apk size:%ld", static_cast<long>(size));
  // A download that no stack finished is a cut package, however large the
  // part that arrived: it stays under its temporary name and is not
  // installed as if it were whole.
  if (!downloaded) {
    VLOG_AS(kThreadFunction, L"the package did not arrive whole; it is not installed");
    return;
  }
  if (size < kSmallestPackage) return;
  if (!utility::ufile::moveFile(temporary, package, kMoveFlags)) {
    VLOG_AS(kThreadFunction, L"the package cannot be put in place: %ls", package.c_str());
  }
}

void BXDownloaderMainFrame::runConsole(const std::wstring& consolePath, const std::wstring& command) {
  utility::process::execute(consolePath, command, false, platform::waitMs(platform::Timeout::consoleInstallWait),
                            [this] { return gameThread_.isStopping(); });
}

bool BXDownloaderMainFrame::onDownloadProgress(const char*, std::uint32_t, std::int64_t received,
                                               std::int64_t total) {
  // Only teardown ends a transfer here; progress itself never does.
  if (gameThread_.isStopping()) return false;
  const std::uint32_t now = platform::tickCount();
  // The last chunk is always shown. An answer without a length has an
  // assumed total that it may pass: past it, the throttle still holds.
  if (now - gameProgressTick_ < kProgressIntervalMs && received != total) return true;
  gameProgressTick_ = now;
  const int count = gameCount_;
  postGameTask([this, received, total, count] { showGameProgress(received, total, count); });
  return true;
}

void BXDownloaderMainFrame::postGameTask(std::function<void()> task) {
  UiDispatcher::post(gameTasks_.key(), new FunctionRunable(std::move(task)));
}

// ---- the page (UI thread) ---------------------------------------------------------

void BXDownloaderMainFrame::showGameProgress(std::int64_t received, std::int64_t total, int count) {
  UI_THREAD_CHECK();
  const int percent = game_progress_text::percentOf(received, total);
  setControlText(L"apkinstallprogresslabel", game_progress_text::downloadLabel(gameIndex_, count));
  setControlText(L"apkfilenamelabel", game_progress_text::downloadedText(received, total));
  VLOG_AS(kProgressFunction, L"download apk progress: %d", percent);
  setProgressValue(L"apkinstallprogressbar", game_progress_text::barValue(percent));
}

void BXDownloaderMainFrame::startGameInstallStage() {
  UI_THREAD_CHECK();
  setControlText(L"apkinstallprogresslabel", L"正在安装游戏 ...");
  setControlText(L"apkfilenamelabel", L"1%");
  // The bar follows the text (it still shows the last download's end).
  setProgressValue(L"apkinstallprogressbar", 1);
  gameTimerSet_ = setTimer(kGameTimerId, kInstallStageTickMs);
}

void BXDownloaderMainFrame::stepGameInstallStage() {
  UI_THREAD_CHECK();
  installStagePercent_ = game_progress_text::nextInstallStagePercent(installStagePercent_);
  if (installStagePercent_ == game_progress_text::kLastInstallStagePercent && gameTimerSet_) {
    killTimer(kGameTimerId);
    gameTimerSet_ = false;
  }
  setProgressValue(L"apkinstallprogressbar", installStagePercent_);
  setControlText(L"apkfilenamelabel", std::to_wstring(installStagePercent_) + L"%");
}

void BXDownloaderMainFrame::launchGame(const std::wstring& packageName) {
  UI_THREAD_CHECK();
  const std::wstring emulator = withSeparator(model().getInstallPath()) + contract::kEmulatorExe;
  utility::process::shell(emulator, contract::kArgPackage + packageName, true, false);
  hideAndQuit();
}

// ---- teardown -----------------------------------------------------------------------

bool BXDownloaderMainFrame::stopGameDelivery() {
  UI_THREAD_CHECK();
  if (gameTimerSet_) killTimer(kGameTimerId);
  gameTimerSet_ = false;
  gameTasks_.cancel();
  // The stop request comes first: a transfer that starts after the cancel
  // below sees it in its progress and ends.
  gameThread_.requestStop();
  BLOCKING_CALL_ON_UI_THREAD("waits for the game package's transfer and the game thread to end");
  gameDownloader_.cancel();
  if (gameThread_.stop(platform::waitMs(platform::Timeout::threadStop))) return true;
  VLOG(L"the game thread did not end in time; it is let go");
  return false;
}
