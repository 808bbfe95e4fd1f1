/*
 * Holds the thread-check policy, set at build time to abort or log once and changeable at run
 * time. Reports calls made off the UI thread under that policy. Times blocking calls and logs
 * those that held the UI thread longer than the noticeable limit.
 */
#include "tasks/thread_check.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "tasks/ui_dispatcher.h"
#include "utility/log.h"

namespace tasks {
namespace {

#ifdef VIREO_THREAD_CHECKS_ABORT
constexpr ThreadCheckPolicy kBuildPolicy = ThreadCheckPolicy::Abort;
#else
constexpr ThreadCheckPolicy kBuildPolicy = ThreadCheckPolicy::LogOnce;
#endif

std::atomic<ThreadCheckPolicy> policy{kBuildPolicy};

}  // namespace

ThreadCheckPolicy threadCheckPolicy() { return policy.load(); }

void setThreadCheckPolicy(ThreadCheckPolicy newPolicy) { policy.store(newPolicy); }

// True before create(): until then there is no UI thread to be off, so calls made during start-up
// pass.
bool onUiThreadOrBeforeIt() { return !UiDispatcher::exists() || UiDispatcher::isUiThread(); }

void reportOffUiThread(const char* prettyFunction, std::atomic<bool>& reported) {
  const char* function = common::qualifiedFunctionName(prettyFunction);
  if (policy.load() == ThreadCheckPolicy::Abort) {
    VLOG_AS(function, L"called off the UI thread");
    common::flushLog();
    // Said on standard error too: a test that dies here shows why.
    std::fprintf(stderr, "%s: called off the UI thread\n", function);
    std::abort();
  }
  // Under the log policy the caller's flag makes each call site log only once; exchange keeps two
  // racing threads from both logging.
  if (!reported.exchange(true)) VLOG_AS(function, L"called off the UI thread");
}

BlockingCallOnUiThread::BlockingCallOnUiThread(const char* prettyFunction, const char* what)
    : prettyFunction_(prettyFunction), what_(what), startTick_(platform::tickCount()) {}

BlockingCallOnUiThread::~BlockingCallOnUiThread() {
  const std::uint32_t heldMs = platform::tickCount() - startTick_;
  if (heldMs <= kNoticeableBlockMs || !UiDispatcher::isUiThread()) return;
  VLOG_AS(common::qualifiedFunctionName(prettyFunction_), L"the UI thread was blocked %u ms: %s",
          heldMs, what_);
}

}  // namespace tasks
