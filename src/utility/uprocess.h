// Child-process helpers (utility::process).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/processes.h"
#include "platform/win_constants.h"

namespace utility::process {

using ProcessHandle = std::unique_ptr<platform::Process>;  // empty: none

bool shell(const std::wstring& file, const std::wstring& parameters, bool runAs, bool show);
ProcessHandle create(const std::wstring& file, const std::wstring& parameters, bool show,
                     DWORD* processId = nullptr);
// Starts the program and waits for its end up to `timeoutMs` (INFINITE: no
// limit; 0: no wait). True when it ended with exit code 0. A program still
// running when the wait ends keeps running.
bool execute(const std::wstring& file, const std::wstring& parameters, bool show,
             DWORD timeoutMs);
// The same, and the wait also ends (false) as soon as `stopRequested`
// answers true; it is asked every 50 ms. For a worker thread that its owner
// may stop while the program runs.
bool execute(const std::wstring& file, const std::wstring& parameters, bool show,
             DWORD timeoutMs, const std::function<bool()>& stopRequested);
void getProcessRunningMac(std::map<std::wstring, DWORD>& processes);

}  // namespace utility::process
