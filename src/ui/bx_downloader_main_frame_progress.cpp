// What the window makes of the model's notifications: the environment check
// at start, the download's progress, the simulated percentage while the full
// installer runs, what follows the end of the installation, and the game's
// branding.
#include "model/bx_downloader_model.h"
#include "model/completion_plan.h"
#include "platform/event_loop.h"
#include "report/event_reports.h"
#include "report/event_vocabulary.h"
#include "tasks/thread_check.h"
#include "ui/bx_downloader_main_frame.h"
#include "ui/bx_image_control.h"
#include "ui/download_progress_text.h"
#include "ui/language_text.h"
#include "ui/message_box.h"
#include "ui/toolkit/image_cache.h"
#include "utility/log.h"

namespace {

// The simulated percentage advances once a second while the full installer runs.
constexpr UINT kInstallStepMs = 1000;
constexpr int kInstallStartPercent = 3;
// The simulated percentage is held here, below 100, so only onInstallFinished fills the bar.
constexpr int kInstallLastPercent = 99;

}  // namespace

// ---- the download -----------------------------------------------------------

void BXDownloaderMainFrame::onDownloadProgress(int percent, int received, int total) {
  UI_THREAD_CHECK();
  // A percent of -1 carries no numbers: the labels show the information step, and the bar keeps
  // its value.
  if (percent == -1) {
    setControlText(L"installprogresslabel", L"正在获取模拟器信息");
    setControlText(L"filenamelabel", L"");
    return;
  }
  showDownloadProgress(percent, received, total);
}

void BXDownloaderMainFrame::showDownloadProgress(int percent, int received, int total) {
  UI_THREAD_CHECK();
  const std::wstring text = progress_text::downloadedText(received, total);
  // When no text can be made from the counts, the labels and the bar all keep their last values.
  if (text.empty()) return;
  VLOG(L"download progress %d: %ls", percent, text.c_str());
  setControlText(L"filenamelabel", text);
  setControlText(L"installprogresslabel", L"正在下载模拟器 ...");
  setProgressValue(L"installprogressbar", progress_text::downloadBarValue(percent));
}

void BXDownloaderMainFrame::onDownloadSucceeded() {
  UI_THREAD_CHECK();
  setControlText(L"installprogresslabel", L"正在安装模拟器 ...");
  report::reportEvent(report::key::kDownloadSuccess, report::Flush::Yes);
  // The 3% is shown at once only when the installer was actually launched, but the timer starts
  // either way; installPercent_ is set after the timer starts, which works because the first tick
  // comes a second later on this same thread.
  model().startInstall();
  if (model().getInstallLaunched()) {
    setProgressValue(L"installprogressbar", kInstallStartPercent);
    setControlText(L"filenamelabel", progress_text::percentText(kInstallStartPercent));
  }
  progressTimer_.start(kInstallStepMs, new FunctionRunable([this] { stepInstallProgress(); }));
  installPercent_ = kInstallStartPercent;
}

// 3%, 8%, ... 88%, 93%, 94%, ... 99%, then 99% until the installation ends.
void BXDownloaderMainFrame::stepInstallProgress() {
  UI_THREAD_CHECK();
  // nextInstallPercent may step past 99 (99 then becomes 100 or more); the clamp keeps every later
  // tick at 99 until the timer is killed.
  if (installPercent_ > kInstallLastPercent) installPercent_ = kInstallLastPercent;
  VLOG(L"install progress %d%%", installPercent_);
  setProgressValue(L"installprogressbar", installPercent_);
  setControlText(L"filenamelabel", progress_text::percentText(installPercent_));
  installPercent_ = progress_text::nextInstallPercent(installPercent_);
}

void BXDownloaderMainFrame::onDownloadFailed() {
  UI_THREAD_CHECK();
  VLOG(L"download failed");
  report::reportFailure(report::key::kDownloadFail, report::reason::kNetworkError);
  showErrorBox();
}

// ---- the end of the installation --------------------------------------------

void BXDownloaderMainFrame::onInstallFinished(bool success) {
  UI_THREAD_CHECK();
  // The plan is built from the model's state, installError_ and success; it is ignored only after
  // markInstallError, so a late end cannot overwrite the error box's outcome.
  const CompletionPlan plan = planInstallFinished(completionFactsOf(model(), installError_, success));
  if (plan.ignore) {
    VLOG(L"install finished after the full installer's error: nothing changes");
    return;
  }
  // The timer is killed first, so a pending tick cannot redraw 99% over the filled bar or a new
  // page.
  progressTimer_.kill();
  if (plan.fillProgressBar) setProgressValue(L"installprogressbar", 100);
  VLOG(L"install finished, started = %d", success ? 1 : 0);
  switch (plan.action) {
    case CompletionPlan::Action::RunGameWithShortcut:
      model().runGame();
      // The window is hidden before the shortcut is made, so nothing visible lingers during that
      // work; the loop is then ended directly because the window and shadow are already hidden.
      hideWithShadow();
      model().createApkShortCut();
      platform::postQuitMessage(0);
      break;
    case CompletionPlan::Action::RunPlayer:
      model().runPlayer(plan.playerArguments);
      hideAndQuit();
      break;
    case CompletionPlan::Action::RunGame:
      model().runGame();
      hideAndQuit();
      break;
    case CompletionPlan::Action::GamePage:
      startGamePage(plan.gameItem.appName);
      break;
    case CompletionPlan::Action::FinishPage:
      VLOG(L"the finish page");
      selectPage(kFinishPage);
      break;
    case CompletionPlan::Action::StayOnProgressPage:
      VLOG(L"the installation did not start: the progress page stays");
      break;
  }
  // finished_ is set only when the plan says so; for example, StayOnProgressPage leaves it as it
  // was.
  if (plan.finished) finished_ = true;
}

void BXDownloaderMainFrame::startGamePage(const std::wstring& gameName) {
  selectPage(kGamePage);
  setControlText(L"apkinstallprogresslabel", L"正在下载游戏 ...");
  gameName_ = gameName;
  // The index starts at 0 because the thread posts ++gameIndex_ before each package; the first
  // package therefore shows as 1.
  gameIndex_ = 0;
  // The thread reads the model only through this pointer, so it must be set before the thread
  // starts.
  gameModel_ = &model();
  // The page is reached once a run; a thread still held would be a second.
  if (!gameThread_.start(new MemberFuncRunable(this, &BXDownloaderMainFrame::_threadDownloadApk))) {
    VLOG(L"the game thread could not be started");
  }
}

// ---- the environment check --------------------------------------------------

void BXDownloaderMainFrame::onEnvironmentResult(bool running) {
  UI_THREAD_CHECK();
  VLOG(L"environment checked, emulator running = %d", running ? 1 : 0);
  // Both "cancel" and closing the box close the window with 1; only "continue" stops the running
  // emulator.
  if (running) {
    msg::showMessageBox(getHWND(), msg::kIconNotice, getLanguageText("prompt"),
                        getLanguageText("install_mainframe_running_notice"),
                        {{L"取消安装", [this] { close(1); }, false}, {L"继续安装", [this] { closeRunningEmulator(); }, true}},
                        [this] { close(1); });
  }
  // The set-up page is made ready here in every case, whether or not a box was shown.
  showReadyToInstall();
}

void BXDownloaderMainFrame::closeRunningEmulator() {
  UI_THREAD_CHECK();
  // The install button stays hidden while killMainExe runs; showReadyToInstall brings it back
  // afterwards.
  showControl(L"installnowbtn", false);
  setControlText(L"preReadyLabel", getLanguageText("exist_wait"));
  showControl(L"preReadyLabel", true);
  model().killMainExe();
  showReadyToInstall();
}

void BXDownloaderMainFrame::showReadyToInstall() {
  showControl(L"protocoleLayout", true);
  showControl(L"preReadyLabel", false);
  showControl(L"installnowbtn", true);
}

void BXDownloaderMainFrame::onNetworkUnavailable() {
  UI_THREAD_CHECK();
  VLOG(L"no network");
  // Closing the box counts as "exit" and ends the message loop; "retry" runs the environment check
  // again, which reports back through onEnvironmentResult or onNetworkUnavailable.
  msg::showMessageBox(getHWND(), msg::kIconNotice, getLanguageText("prompt"), L"网络连接失败，请检查网络后重试",
                      {{L"退出", [] { platform::postQuitMessage(0); }, false},
                       {L"重试", [this] { model().restartEnvironmentCheck(); }, true}},
                      [] { platform::postQuitMessage(0); });
}

// ---- the game's branding ----------------------------------------------------

void BXDownloaderMainFrame::onAppInfo(const std::wstring& background, const std::wstring& icon,
                                      const std::wstring& name) {
  UI_THREAD_CHECK();
  VLOG(L"app info: background [%ls] icon [%ls] name [%ls]", background.c_str(), icon.c_str(), name.c_str());
  if (!background.empty()) {
    // A picture that does not show (cut short, not a picture) would leave
    // the window blank: the installer's own branding stays then.
    DuiLib::ImageCache::instance().forget(background);
    if (!DuiLib::ImageCache::instance().get(background)) {
      VLOG(L"the background %ls cannot be shown; the branding stays", background.c_str());
      return;
    }
    setControlAttribute(L"backgroundImage", L"bkimage", background);
    // A background takes the place of the icon and name, and they are hidden even if they were
    // given.
    showControl(L"maskLayerControl", true);
    showControl(L"iconControl", false);
    showControl(L"nameLabel", false);
    return;
  }
  // Icon branding needs both the icon and the name; with either one empty the window keeps its own
  // branding.
  if (icon.empty() || name.empty()) return;
  if (auto* iconControl = findControl<BXImageControl>(L"iconControl")) {
    iconControl->setOwnPicture(true);
    iconControl->_setBkImage(icon);
  }
  setControlText(L"nameLabel", name);
}
