// The model's control of the emulator's processes: the environment check at
// start (network, running emulator), ending the emulator when the user
// continues anyway, and starting it after the installation without the
// installer's elevated rights.
#include "model/process_control.h"

#include <map>

#include "tasks/thread_check.h"
#include "config/installer_contract.h"
#include "model/bx_downloader_model.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/os_facts.h"
#include "platform/processes.h"
#include "platform/timeouts.h"
#include "report/event_reports.h"
#include "report/event_vocabulary.h"
#include "report/zk_reporter.h"
#include "utility/log.h"
#include "utility/uprocess.h"

namespace {

// CreateProcessWithTokenW's buffer, terminator included.
constexpr size_t kShellCommandLineUnits = 1023;

// Log lines written from the lambdas of the check and the kill carry these names, so they read as
// the enclosing method's.
constexpr const char* kCheckFunction = "BXDownloaderModel::_threadCheckMainExe";
constexpr const char* kKillFunction = "BXDownloaderModel::killMainExe";

// The Windows 8 and later path: GetVersionExW reports 6.2 there, Vista and 7
// report 6.0 and 6.1.
bool reportsWindows8OrLater() {
  platform::WindowsVersion version = platform::reportedWindowsVersion();
  // The two parts are compared separately: 6.2 and 6.3 pass, while 6.0 and 6.1 do not.
  return version.major >= 6 && version.minor >= 2;
}

// The whole name is compared exactly, so case matters.
bool isEmulator(const wchar_t* exeName) { return std::wstring(exeName) == contract::kEmulatorExe; }

}  // namespace

int launchWithShellToken(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  // Example: a 1,000-unit program path becomes 1,002 units once quoted; a space and 20 units of
  // arguments bring it to 1,023, which is refused before any process is started.
  if (commandLine.size() >= kShellCommandLineUnits) {
    platform::setLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  platform::StartOptions options;
  options.asInvokingUser = true;
  std::unique_ptr<platform::Process> process = platform::Process::start(commandLine, options);
  // Closing the handle leaves the emulator running.
  return process ? 0 : -1;
}

void endProcessByName(const std::wstring& exeName) {
  utility::process::execute(L"taskkill", L"/F /IM " + exeName + L" /T", false,
                            platform::waitMs(platform::Timeout::taskkillWait));
}

bool findEmulatorProcesses(EmulatorProcesses which, bool end,
                           const std::function<void(const wchar_t* exeName)>& found) {
  // Only the keys of this one snapshot are used, so a table entry counts as running only when its
  // name matches exactly.
  std::map<std::wstring, DWORD> running;
  utility::process::getProcessRunningMac(running);
  bool any = false;
  for (const contract::EmulatorProcess& process : contract::kEmulatorProcesses) {
    // With All, every row of the table is examined; with Main, rows without the main flag are
    // skipped.
    if (which == EmulatorProcesses::Main && !process.main) continue;
    if (!running.count(process.exeName)) continue;
    any = true;
    // The callback runs before the process is ended. The result says whether any process ran, not
    // whether taskkill succeeded.
    if (found) found(process.exeName);
    if (end) endProcessByName(process.exeName);
  }
  return any;
}

void BXDownloaderModel::runPlayer(const std::wstring& arguments) {
  UI_THREAD_CHECK();
  BLOCKING_CALL_ON_UI_THREAD("starting the emulator waits until its process is created");
  std::wstring program = getInstallPath() + L"\\" + contract::kEmulatorExe;
  if (reportsWindows8OrLater()) {
    VLOG(L"%ls", arguments.c_str());
    // When the launch without elevated rights fails, its error is logged and the plain shell start
    // is used instead, the same start that earlier versions always use.
    if (launchWithShellToken(program, arguments) == -1) {
      VLOG(L"runPlayer no amdin error %d", static_cast<int>(platform::getLastError()));
      utility::process::shell(program, arguments, true, false);
    }
  } else {
    utility::process::shell(program, arguments, true, false);
  }
  // The call is reported whichever launch was used, and also when it did not start, because the
  // shell's result is not checked.
  report::reportEvent(report::key::kCallZud, report::Flush::Yes);
}

void BXDownloaderModel::startEnvironmentCheck() {
  UI_THREAD_CHECK();
  // The first check passes false, so an emulator it finds is only reported, never ended.
  checkThread_.start(new MemberFuncRunable1(this, &BXDownloaderModel::_threadCheckMainExe, false));
}

void BXDownloaderModel::restartEnvironmentCheck() {
  UI_THREAD_CHECK();
  {
    BLOCKING_CALL_ON_UI_THREAD("waits without limit for the previous environment check");
    // The previous check must have ended before checkThread_ is started again.
    checkThread_.stop(INFINITE);
  }
  startEnvironmentCheck();
}

void BXDownloaderModel::_threadCheckMainExe(bool endRunningEmulator) {
  int checks = ++environmentChecks_;
  if (!platform::isConnected()) {
    VLOG(L"no net!!");
    // Only the first offline check reports at once; later ones first pause for the noNetworkRetry
    // time, so repeated retries do not spin.
    if (checks > 1) checkThread_.waitWake(platform::waitMs(platform::Timeout::noNetworkRetry));
    if (checkThread_.isStopping()) return;
    postToUi([this] { notify.onNetworkUnavailable(); });
    return;
  }

  std::uint32_t start = platform::tickCount();
  const bool running =
      findEmulatorProcesses(EmulatorProcesses::Main, endRunningEmulator, [](const wchar_t* name) {
        if (isEmulator(name)) VLOG_AS(kCheckFunction, L"varedori.exe running");
      });
  // When asked to end the emulator, the thread ends it and posts no result.
  if (endRunningEmulator) return;

  // The set-up page shows its "preparing" line for at least a second.
  std::uint32_t minimumMs = platform::waitMs(platform::Timeout::environmentCheck);
  // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
  std::uint32_t elapsed = platform::tickCount() - start;
  // Example: with a 1,000 ms minimum, a 150 ms scan and no emulator running, the thread waits 850
  // ms more. A running emulator is posted without delay.
  if (!running && elapsed < minimumMs) checkThread_.waitWake(minimumMs - elapsed);
  // A stop during either wait means nothing is posted to the UI.
  if (checkThread_.isStopping()) return;
  postToUi([this, running] { notify.onEnvironmentResult(running); });
}

void BXDownloaderModel::killMainExe() {
  UI_THREAD_CHECK();
  BLOCKING_CALL_ON_UI_THREAD("taskkill waits up to 2 s for each emulator process");
  findEmulatorProcesses(EmulatorProcesses::Main, true, [](const wchar_t* name) {
    VLOG_AS(kKillFunction, L"%ls running", name);
  });
}
