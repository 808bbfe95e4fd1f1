#include "platform/event_loop_plain.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/code_pages.h"
#include "platform/diagnostics.h"
#include "platform/event_loop_signals.h"

namespace platform {
namespace {

constexpr UINT kTimerMinimumMs = 10;  // USER_TIMER_MINIMUM
constexpr UINT kTimerMaximumMs = 0x7FFFFFFF;
// After a failed poll, and as the longest sleep of a loop that has no
// wake-up descriptor: the loop looks again this often instead of spinning
// or sleeping through a post.
constexpr int kRecheckMs = 10;

std::uint64_t monotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::wstring errnoText(int error) { return utf8ToWide(std::strerror(error)); }

}  // namespace

PlainEventLoop::PlainEventLoop(bool handleTerminationSignals, bool ownedByThisThread)
    : loopThread_(ownedByThisThread ? currentThreadId() : 0) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    reportProblem("platform::PlainEventLoop::PlainEventLoop",
                  L"no wake-up descriptor (" + errnoText(errno) + L"); the loop looks for work every " +
                      std::to_wstring(kRecheckMs) + L" ms");
  }
  if (handleTerminationSignals) signalFd_ = detail::terminationSignalFd();
}

void PlainEventLoop::makeThisTheLoopThread() { loopThread_.store(currentThreadId()); }

PlainEventLoop::~PlainEventLoop() {
  if (wakeFd_ >= 0) close(wakeFd_);
}

void PlainEventLoop::destroyWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  removeWindowLocked(window);
  std::erase_if(timers_, [window](const Timer& t) { return t.window == window; });
}

bool PlainEventLoop::setTimer(WindowId window, TimerId id, UINT intervalMs) {
  intervalMs = std::clamp(intervalMs, kTimerMinimumMs, kTimerMaximumMs);
  std::uint64_t intervalNs = static_cast<std::uint64_t>(intervalMs) * 1000000u;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasWindowLocked(window)) return false;
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
    timers_.push_back({window, id, intervalNs, monotonicNs() + intervalNs, ++lastTimerSerial_});
  }
  // A loop asleep in poll computed its time-out without this timer.
  if (!isLoopThread()) wake();
  return true;
}

bool PlainEventLoop::killTimer(WindowId window, TimerId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto removed = std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
  return removed > 0;
}

WatchId PlainEventLoop::watchReadable(int fd, std::function<void()> onReadable) {
  WatchId id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = ++lastWatch_;
    watches_.emplace(id, Watch{fd, std::make_shared<std::function<void()>>(std::move(onReadable))});
  }
  if (!isLoopThread()) wake();
  return id;
}

void PlainEventLoop::unwatch(WatchId watch) {
  std::lock_guard<std::mutex> lock(mutex_);
  watches_.erase(watch);
}

void PlainEventLoop::quit(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitRequested_ = true;
    quitCode_ = code;
  }
  wake();
}

bool PlainEventLoop::isLoopThread() const { return loopThread_.load() == currentThreadId(); }

void PlainEventLoop::wake() {
  if (wakeFd_ < 0) return;  // the loop looks again within kRecheckMs
  const std::uint64_t one = 1;
  for (;;) {
    if (write(wakeFd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) return;
    if (errno == EINTR) continue;
    // A full counter is readable already: the loop wakes anyway.
    if (errno == EAGAIN) return;
    reportProblem("platform::PlainEventLoop::wake",
                  L"the wake-up was not written (" + errnoText(errno) + L")");
    return;
  }
}

void PlainEventLoop::drainWake() {
  std::uint64_t count;
  while (read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

bool PlainEventLoop::quitPending() {
  if (signalFd_ >= 0 && detail::takeTerminationRequest()) {
    std::lock_guard<std::mutex> lock(mutex_);
    quitRequested_ = true;
    quitCode_ = 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return quitRequested_;
}

void PlainEventLoop::fireDueTimers() {
  std::vector<Timer> due;
  std::uint64_t now = monotonicNs();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& t : timers_) {
      if (t.dueNs <= now) due.push_back(t);
    }
  }
  std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.dueNs < b.dueNs; });
  for (const auto& d : due) {
    if (quitPending()) return;
    {
      // An earlier tick may have killed or set this timer again.
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find_if(timers_.begin(), timers_.end(),
                             [&](const Timer& t) { return t.serial == d.serial; });
      if (it == timers_.end()) continue;
      // A late tick is not made up for: the next one is an interval away.
      it->dueNs = monotonicNs() + it->intervalNs;
    }
    deliver(d.window, WM_TIMER, d.id, 0);
  }
}

int PlainEventLoop::pollTimeoutMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!queueEmptyLocked() || quitRequested_) return 0;
  if (timers_.empty()) return wakeFd_ < 0 ? kRecheckMs : -1;
  std::uint64_t nearest = UINT64_MAX;
  for (const auto& t : timers_) nearest = std::min(nearest, t.dueNs);
  std::uint64_t now = monotonicNs();
  if (nearest <= now) return 0;
  // Rounded up: waking a little early would only spin until the tick is due.
  std::uint64_t ms = (nearest - now + 999999) / 1000000;
  if (wakeFd_ < 0) ms = std::min<std::uint64_t>(ms, kRecheckMs);
  return static_cast<int>(std::min<std::uint64_t>(ms, INT_MAX));
}

void PlainEventLoop::waitForWork() {
  std::vector<pollfd> fds;
  std::vector<WatchId> watchIds;
  // A negative descriptor is skipped by poll.
  fds.push_back({wakeFd_, POLLIN, 0});
  const size_t signalAt = fds.size();
  if (signalFd_ >= 0) fds.push_back({signalFd_, POLLIN, 0});
  size_t firstWatch = fds.size();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, w] : watches_) {
      fds.push_back({w.fd, POLLIN, 0});
      watchIds.push_back(id);
    }
  }
  int ready = poll(fds.data(), fds.size(), pollTimeoutMs());
  if (ready < 0) {
    if (errno != EINTR) pollFailed(errno);
    return;  // the caller looks again
  }
  lastPollError_ = 0;
  if (ready == 0) return;  // time-out
  if (fds[0].revents) drainWake();
  if (signalFd_ >= 0 && fds[signalAt].revents) detail::drainTerminationSignalFd();
  for (size_t i = firstWatch; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    if (quitPending()) return;
    if (fds[i].revents & POLLNVAL) {
      // Closed without unwatch: calling back would only spin.
      reportProblem("platform::PlainEventLoop::waitForWork",
                    L"descriptor " + std::to_wstring(fds[i].fd) +
                        L" was closed while watched; it is no longer watched");
      unwatch(watchIds[i - firstWatch]);
      continue;
    }
    std::shared_ptr<std::function<void()>> callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = watches_.find(watchIds[i - firstWatch]);
      if (it == watches_.end()) continue;
      callback = it->second.callback;
    }
    (*callback)();
  }
}

// A poll that fails for another reason than a signal (no memory, too many
// descriptors) is reported once per reason, and the loop pauses before it
// looks again, so that it never spins.
void PlainEventLoop::pollFailed(int error) {
  if (error != lastPollError_) {
    reportProblem("platform::PlainEventLoop::waitForWork",
                  L"poll failed (" + errnoText(error) + L"); looking again every " +
                      std::to_wstring(kRecheckMs) + L" ms");
    lastPollError_ = error;
  }
  poll(nullptr, 0, kRecheckMs);
}

int PlainEventLoop::run() {
  if (running_.exchange(true)) return -1;
  loopThread_.store(currentThreadId());
  while (!quitPending()) {
    deliverPosted();
    if (quitPending()) break;
    fireDueTimers();
    if (quitPending()) break;
    waitForWork();
  }
  int code;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    code = quitCode_;
    quitRequested_ = false;
    quitCode_ = 0;
  }
  running_.store(false);
  return code;
}

}  // namespace platform
