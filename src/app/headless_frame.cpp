/*
 * Drives an installation without a window. start fills the model's notification slots with lambdas
 * that call back into this frame, then starts the environment check. Its result leads to
 * pressInstall, whose accepted path starts the download. A finished download starts the silent
 * installation and a one-second timer that logs a simulated percentage. The installer's finish is
 * turned into a CompletionPlan whose action is carried out. The refusal, download-failure,
 * second-missing-network and finish paths post a quit message through quit, while installError_
 * and finished_ record the outcome that the MainFrame overrides and the finish handler share.
 */
#include "app/headless_frame.h"

#include <cstdint>

#include "tasks/thread_check.h"
#include "model/bx_downloader_model.h"
#include "model/completion_plan.h"
#include "model/install_path_rules.h"
#include "platform/event_loop.h"
#include "report/event_reports.h"
#include "report/event_vocabulary.h"
#include "utility/log.h"

namespace {

constexpr UINT kProgressStepMs = 1000;
constexpr int kInstallStartPercent = 3;
// networkRetries_ is compared with this, so the first missing network repeats the check and the
// second ends the run.
constexpr int kOneNetworkRetry = 1;

// The int is read as unsigned 32-bit before dividing, so a size above 2 GiB that arrives negative
// still prints positive; 3145728 gives 3.0.
double mebibytes(int bytes) { return static_cast<std::uint32_t>(bytes) / 1048576.0; }

}  // namespace

HeadlessFrame::HeadlessFrame(BXDownloaderModel& model) : model_(model) {}

void HeadlessFrame::start() {
  UI_THREAD_CHECK();
  BXDownloaderModel::Notifications n;
  n.onDownloadProgress = [this](int p, int r, int t) { onDownloadProgress(p, r, t); };
  n.onDownloadSucceeded = [this] { onDownloadSucceeded(); };
  n.onDownloadFailed = [this] { onDownloadFailed(); };
  n.onInstallFinished = [this](bool success) { onInstallFinished(success); };
  n.onAppInfo = [this](const std::wstring& b, const std::wstring& i, const std::wstring& name) {
    onAppInfo(b, i, name);
  };
  n.onEnvironmentResult = [this](bool running) { onEnvironmentResult(running); };
  n.onNetworkUnavailable = [this] { onNetworkUnavailable(); };
  model_.setNotifications(std::move(n));
  VLOG(L"headless run: checking the environment");
  // Must come after setNotifications, since the check's outcome arrives through
  // onEnvironmentResult or onNetworkUnavailable.
  model_.startEnvironmentCheck();
}

void HeadlessFrame::show() { VLOG(L"headless run: show"); }

void HeadlessFrame::close(int result) {
  UI_THREAD_CHECK();
  VLOG(L"headless run: close %d", result);
  // Ends the loop whatever result is passed.
  quit();
}

void HeadlessFrame::markInstallError() {
  UI_THREAD_CHECK();
  installError_ = true;
  // Stops the simulated percentage, so no install steps are logged after the error.
  progressTimer_.kill();
  finished_ = true;
}

void HeadlessFrame::showTo32PlayerFrame() { VLOG(L"headless run: no 32-bit edition window"); }

void HeadlessFrame::showMessageBox(MessageBoxSpec box) {
  UI_THREAD_CHECK();
  VLOG(L"headless run: message box \"%ls\": %ls", box.title.c_str(), box.content.c_str());
}

void HeadlessFrame::onEnvironmentResult(bool running) {
  UI_THREAD_CHECK();
  if (running) {
    // What "继续安装" in the running-emulator box does.
    VLOG(L"headless run: the emulator is running, ending it");
    model_.killMainExe();
  } else {
    VLOG(L"headless run: no emulator running");
  }
  // Both outcomes go on to the install button.
  pressInstall();
}

void HeadlessFrame::onNetworkUnavailable() {
  UI_THREAD_CHECK();
  // First miss: 0 < 1, so the check is repeated; second miss: 1 < 1 fails and the run ends.
  if (networkRetries_ < kOneNetworkRetry) {
    ++networkRetries_;
    VLOG(L"headless run: no network, checking again");
    model_.restartEnvironmentCheck();
    return;
  }
  VLOG(L"headless run: still no network, giving up");
  quit();
}

// What starting the installation with the agreement accepted does.
void HeadlessFrame::pressInstall() {
  UI_THREAD_CHECK();
  report::reportEvent(report::key::kStartInstallPressed);
  path_rules::StartCheck check = path_rules::canStartInstall(model_, true);
  if (!check.accepted) {
    // The refusal's reason is the notice text when canStartInstall gave a notice, otherwise its
    // language message; either way the run ends.
    std::wstring why = check.notice ? check.notice->text : check.languageMessage;
    VLOG(L"headless run: install refused: %ls", why.c_str());
    quit();
    return;
  }
  VLOG(L"headless run: installing into %ls", model_.getInstallPath().c_str());
  model_.startDownloadPlayerEx();
}

void HeadlessFrame::onDownloadProgress(int percent, int received, int total) {
  UI_THREAD_CHECK();
  // -1 marks the address-resolution phase, before any bytes arrive.
  if (percent == -1) {
    VLOG(L"headless run: resolving the download address");
    return;
  }
  // Nothing is logged while either count is zero, so "0 of 0" never appears.
  if (received == 0 || total == 0) return;
  VLOG(L"headless run: downloaded %0.1fM of %0.1fM (%d%%)", mebibytes(received), mebibytes(total),
       percent);
}

void HeadlessFrame::onDownloadSucceeded() {
  UI_THREAD_CHECK();
  VLOG(L"headless run: the full installer is ready, installing");
  report::reportEvent(report::key::kDownloadSuccess, report::Flush::Yes);
  model_.startInstall();
  // Reset before the timer's first tick, so each installation's log starts from 3%.
  installPercent_ = kInstallStartPercent;
  progressTimer_.start(kProgressStepMs, new FunctionRunable([this] { stepInstallProgress(); }));
}

void HeadlessFrame::onDownloadFailed() {
  UI_THREAD_CHECK();
  report::reportFailure(report::key::kDownloadFail, report::reason::kNetworkError);
  VLOG(L"headless run: the download failed");
  quit();
}

// The simulated percentage while the full installer runs: 3, 8, ... 88, 93,
// 94, ... 99, then it stays.
void HeadlessFrame::stepInstallProgress() {
  UI_THREAD_CHECK();
  // Clamp before logging: once 99 is logged the addition makes 100, and the next tick brings it
  // back to 99.
  if (installPercent_ > 99) installPercent_ = 99;
  VLOG(L"headless run: installing %d%%", installPercent_);
  installPercent_ += installPercent_ < 90 ? 5 : 1;
}

void HeadlessFrame::onInstallFinished(bool success) {
  UI_THREAD_CHECK();
  // installError_ set by markInstallError is part of the facts the plan is made from.
  CompletionPlan plan = planInstallFinished(completionFactsOf(model_, installError_, success));
  // An ignored finish ends the run at once, before the timer is killed and before finished_ is
  // touched.
  if (plan.ignore) {
    VLOG(L"headless run: the full installer reported an error");
    quit();
    return;
  }
  progressTimer_.kill();
  VLOG(L"headless run: installation finished, started = %d", success ? 1 : 0);
  switch (plan.action) {
    case CompletionPlan::Action::RunGameWithShortcut:
      model_.runGame();
      model_.createApkShortCut();
      break;
    case CompletionPlan::Action::RunPlayer:
      VLOG(L"headless run: starting the emulator with the game");
      model_.runPlayer(plan.playerArguments);
      break;
    case CompletionPlan::Action::RunGame:
      model_.runGame();
      break;
    // Nothing is started for this action; only the log line records it.
    case CompletionPlan::Action::GamePage:
      // The game page downloads the package on the window's game thread.
      VLOG(L"headless run: %ls needs the game page, which only the window has",
           plan.gameItem.appName.c_str());
      break;
    case CompletionPlan::Action::FinishPage:
      VLOG(L"headless run: finish page");
      break;
    case CompletionPlan::Action::StayOnProgressPage:
      VLOG(L"headless run: the installation failed");
      break;
  }
  // Once markInstallError has set finished_, it stays true whatever the plan says.
  finished_ = finished_ || plan.finished;
  quit();
}

void HeadlessFrame::onAppInfo(const std::wstring& background, const std::wstring& icon,
                              const std::wstring& name) {
  UI_THREAD_CHECK();
  VLOG(L"headless run: branding background [%ls] icon [%ls] name [%ls]", background.c_str(),
       icon.c_str(), name.c_str());
}

void HeadlessFrame::quit() {
  VLOG(L"headless run: quit");
  // Only posts the quit message; nothing is closed here, and each call posts another.
  platform::postQuitMessage(0);
}
