// Thread affinity, checked where a member runs rather than stated in a
// comment. A member that belongs to the UI thread (the thread that created the
// UiDispatcher) says so in its first line:
//
//   void BXDownloaderModel::startInstall() {
//     UI_THREAD_CHECK();
//     ...
//
// A call from another thread is a programming error. In Debug and sanitizer
// builds it aborts the process with the function's name, so that any test
// that makes such a call fails; in Release it is logged once per place and
// the call goes on (a user is never left with a vanished installer for it).
// Before the dispatcher exists there is no UI thread yet, and the check
// passes: that is start-up, which runs on the main thread.
//
// Calls that block the UI thread on purpose (a signature check, ending a
// process, waiting for a thread) are marked where they happen, so that a
// reader sees them and the log tells when one held the loop up:
//
//   BLOCKING_CALL_ON_UI_THREAD("taskkill waits up to 2 s per process");
//
// Both work in every layer above tasks (the model, the windows, the toolkit).
#pragma once

#include <atomic>
#include <cstdint>

namespace tasks {

// What a call on the wrong thread does.
enum class ThreadCheckPolicy {
  Abort,    // Debug and sanitizer builds: the process aborts, naming the function
  LogOnce,  // Release: one log line per place, the call goes on
};

// The policy in force; the build decides it. Tests may switch it (before
// the threads that they check run).
ThreadCheckPolicy threadCheckPolicy();
void setThreadCheckPolicy(ThreadCheckPolicy policy);

// True on the UI thread, and on any thread before the UI thread exists.
bool onUiThreadOrBeforeIt();

// Reports a call of `prettyFunction` off the UI thread under the policy;
// `reported` remembers that this place was logged already.
void reportOffUiThread(const char* prettyFunction, std::atomic<bool>& reported);

// Marks a stretch in which the UI thread blocks on purpose; logs under the
// enclosing function when it took longer than kNoticeableBlockMs.
class BlockingCallOnUiThread {
 public:
  static constexpr std::uint32_t kNoticeableBlockMs = 200;

  BlockingCallOnUiThread(const char* prettyFunction, const char* what);
  ~BlockingCallOnUiThread();
  BlockingCallOnUiThread(const BlockingCallOnUiThread&) = delete;
  BlockingCallOnUiThread& operator=(const BlockingCallOnUiThread&) = delete;

 private:
  const char* prettyFunction_;
  const char* what_;
  std::uint32_t startTick_;
};

}  // namespace tasks

#define UI_THREAD_CHECK()                                                      \
  do {                                                                         \
    if (!::tasks::onUiThreadOrBeforeIt()) {                                    \
      static std::atomic<bool> vireo_off_ui_thread_reported_{false};           \
      ::tasks::reportOffUiThread(__PRETTY_FUNCTION__,                          \
                                 vireo_off_ui_thread_reported_);               \
    }                                                                          \
  } while (0)

#define VIREO_BLOCKING_CONCAT_(a, b) a##b
#define VIREO_BLOCKING_NAME_(line) VIREO_BLOCKING_CONCAT_(vireo_blocking_call_, line)
#define BLOCKING_CALL_ON_UI_THREAD(what) \
  ::tasks::BlockingCallOnUiThread VIREO_BLOCKING_NAME_(__LINE__)(__PRETTY_FUNCTION__, what)
