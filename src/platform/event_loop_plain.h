// The plain UI loop: one mutex-guarded queue of posted messages with one
// eventfd wake-up per batch, timers on the monotonic clock, and poll() over
// the wake-up, the termination signals and the watched descriptors. It sleeps
// in poll whenever nothing is due.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/queued_event_loop.h"

namespace platform {

class PlainEventLoop final : public QueuedEventLoop {
 public:
  // `ownedByThisThread`: the creating thread is the loop's thread from the
  // start; otherwise the loop has no thread until makeThisTheLoopThread or
  // run names one.
  PlainEventLoop(bool handleTerminationSignals, bool ownedByThisThread);
  ~PlainEventLoop() override;

  void makeThisTheLoopThread();

  void destroyWindow(WindowId window) override;
  bool setTimer(WindowId window, TimerId id, UINT intervalMs) override;
  bool killTimer(WindowId window, TimerId id) override;
  WatchId watchReadable(int fd, std::function<void()> onReadable) override;
  void unwatch(WatchId watch) override;
  void quit(int code) override;
  int run() override;
  bool isLoopThread() const override;

 private:
  struct Timer {
    WindowId window;
    TimerId id;
    std::uint64_t intervalNs;
    std::uint64_t dueNs;
    std::uint64_t serial;  // changes when the timer is set again
  };
  struct Watch {
    int fd;
    std::shared_ptr<std::function<void()>> callback;
  };

  void wake() override;
  void drainWake();
  bool quitPending() override;
  void fireDueTimers();
  void waitForWork();
  void pollFailed(int error);
  int pollTimeoutMs();

  std::vector<Timer> timers_;
  std::uint64_t lastTimerSerial_ = 0;
  std::map<WatchId, Watch> watches_;
  WatchId lastWatch_ = 0;
  bool quitRequested_ = false;
  int quitCode_ = 0;

  int wakeFd_ = -1;
  int signalFd_ = -1;
  int lastPollError_ = 0;  // loop thread only
  std::atomic<bool> running_{false};
  std::atomic<std::uint32_t> loopThread_;
};

}  // namespace platform
