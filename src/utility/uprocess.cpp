#include "utility/uprocess.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/last_error.h"
#include "utility/log.h"

namespace utility::process {
namespace {

// The command line CreateProcessW receives: the file in double quotes, then
// one space and the parameters when there are any.
std::wstring commandLineFor(const std::wstring& file, const std::wstring& parameters) {
  std::wstring line = L"\"" + file + L"\"";
  if (!parameters.empty()) line += L" " + parameters;
  return line;
}

int lastErrorCode() { return static_cast<int>(platform::getLastError()); }

constexpr DWORD kStopCheckMs = 50;
// waitForEnd's answer when the stop check ended the wait.
constexpr DWORD kWaitStopped = 0xFFFFFFF0u;

// The process's wait, in slices when a stop check is given: WAIT_OBJECT_0,
// WAIT_TIMEOUT, WAIT_FAILED or kWaitStopped.
DWORD waitForEnd(platform::Process& process, DWORD timeoutMs,
                 const std::function<bool()>& stopRequested) {
  if (!stopRequested) return process.wait(timeoutMs);
  const std::uint32_t start = platform::tickCount();
  for (;;) {
    if (stopRequested()) return kWaitStopped;
    DWORD slice = kStopCheckMs;
    if (timeoutMs != INFINITE) {
      const std::uint32_t elapsed = platform::tickCount() - start;
      if (elapsed >= timeoutMs) return WAIT_TIMEOUT;
      if (timeoutMs - elapsed < slice) slice = timeoutMs - elapsed;
    }
    const DWORD result = process.wait(slice);
    if (result != WAIT_TIMEOUT) return result;
  }
}

}  // namespace

bool shell(const std::wstring& file, const std::wstring& parameters, bool runAs, bool show) {
  VLOG(L"shell filename = [%ls], param = [%ls], runas = %d, show = %d", file.c_str(),
       parameters.c_str(), runAs ? 1 : 0, show ? 1 : 0);
  // The "runas" verb asks for elevation through a consent prompt; this
  // system has no silent counterpart, so the program starts with the
  // installer's own rights either way.
  platform::StartOptions options;
  options.show = show;
  auto started = platform::Process::start(commandLineFor(file, parameters), options);
  VLOG(L"shellEx ret . lastError = %d", lastErrorCode());
  if (!started) {
    VLOG(L"shellEx failed!!! lastError = %d", lastErrorCode());
    return false;
  }
  return true;
}

ProcessHandle create(const std::wstring& file, const std::wstring& parameters, bool show,
                     DWORD* processId) {
  VLOG(L"createProcess filename = [%ls], param = [%ls], show = %d", file.c_str(),
       parameters.c_str(), show ? 1 : 0);
  platform::StartOptions options;
  options.show = show;
  ProcessHandle process = platform::Process::start(commandLineFor(file, parameters), options);
  if (!process) {
    VLOG(L"createProcess failed!!! lastError = %d", lastErrorCode());
    return nullptr;
  }
  if (processId) *processId = process->id();
  return process;
}

bool execute(const std::wstring& file, const std::wstring& parameters, bool show,
             DWORD timeoutMs) {
  return execute(file, parameters, show, timeoutMs, nullptr);
}

bool execute(const std::wstring& file, const std::wstring& parameters, bool show,
             DWORD timeoutMs, const std::function<bool()>& stopRequested) {
  ProcessHandle process = create(file, parameters, show);
  if (!process) {
    VLOG(L"execute failed!!! last error = %d", lastErrorCode());
    return false;
  }
  if (timeoutMs == 0) return true;
  const DWORD result = waitForEnd(*process, timeoutMs, stopRequested);
  if (result == WAIT_OBJECT_0) {
    int exitCode = static_cast<int>(process->exitCode());
    VLOG(L"execute exitcode = %d lastError = %d", exitCode, lastErrorCode());
    return exitCode == 0;
  }
  if (result == WAIT_TIMEOUT) {
    VLOG(L"execute timeout!!!");
  } else if (result == kWaitStopped) {
    VLOG(L"execute stopped: the program keeps running");
  } else {
    VLOG(L"execute failed!!! lastError = %d", lastErrorCode());
  }
  return false;  // the handle closes here; a process that timed out keeps running
}

void getProcessRunningMac(std::map<std::wstring, DWORD>& processes) {
  std::vector<platform::ProcessEntry> snapshot;
  if (!platform::snapshotProcesses(snapshot)) {
    VLOG(L"create tool help snapshot failed! err = %d", lastErrorCode());
    return;
  }
  if (snapshot.empty()) {
    platform::setLastError(ERROR_NO_MORE_FILES);
    VLOG(L"process32First failed! err = %d", lastErrorCode());
    return;
  }
  for (const auto& entry : snapshot) processes.emplace(entry.exeName, entry.pid);
}

}  // namespace utility::process
