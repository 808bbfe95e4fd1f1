// Waits until the process's reporter has uploaded everything queued, for
// tests that read what reached the analytics service. The reporter keeps its
// thread for the whole program, so the wait reads that thread's log lines.
//
//   const size_t uploads = vireo::testing::drainReporter(log_);
//   backend_->waitForRecordLines(uploads);
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "report/zk_reporter.h"
#include "support/log_capture.h"

namespace vireo::testing {

// Flushes the reporter and waits (up to 15 s) until its uploads have been
// answered; returns how many uploads `log` has seen it make.
inline std::size_t drainReporter(const LogCapture& log) {
  constexpr const char* kReporterThread = "ZKReporter::_threadReport";
  ZKReporter* reporter = ZKReporter::getInstance();
  auto count = [&log](const std::wstring& prefix) {
    std::size_t n = 0;
    for (const auto& m : log.messages(kReporterThread)) n += m.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  };
  // Drained: nothing pending, and the thread is back waiting after a pass
  // that began after this flush (so the pass that took the last events has
  // finished its upload).
  const std::size_t waitsBefore = count(L"waitfor event");
  reporter->flush();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (reporter->pendingCount() != 0) reporter->flush();
    const std::size_t waits = count(L"waitfor event");
    const bool waiting = waits == count(L"event comming") + 1;
    if (reporter->pendingCount() == 0 && waits > waitsBefore && waiting) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return count(L"post report quest");
}

}  // namespace vireo::testing
