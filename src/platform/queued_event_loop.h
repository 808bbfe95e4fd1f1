// What both UI loops share: their windows and the messages posted to them.
// Posted messages wait in one FIFO queue and cost one wake-up per batch, so
// each posting thread's order is kept. The one mutex also guards the
// derived loop's own state (its timers and watches), so that a window and
// its timers go away in one step.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/event_loop.h"

namespace platform {

class QueuedEventLoop : public EventLoop {
 public:
  WindowId createWindow(WindowProcedure procedure) override;
  bool postMessage(WindowId window, UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Any thread: has the loop's thread look at the queue soon.
  virtual void wake() = 0;
  // True when a quit is due; a batch stops there.
  virtual bool quitPending() = 0;

  // The caller holds mutex_. False, with ERROR_INVALID_WINDOW_HANDLE as the
  // last error, for a window that does not exist (any more).
  bool hasWindowLocked(WindowId window) const;
  void removeWindowLocked(WindowId window);
  bool queueEmptyLocked() const { return queue_.empty(); }

  // Loop thread: calls the window's procedure; a message for a window
  // destroyed meanwhile is dropped.
  void deliver(WindowId window, UINT message, WPARAM wParam, LPARAM lParam);
  // Loop thread: one batch, what was queued when it began. Messages posted
  // meanwhile wait for the next batch, so timers and descriptors get their
  // turn; a quit stops the batch and keeps the rest queued for the next run.
  void deliverPosted();

  mutable std::mutex mutex_;

 private:
  struct Posted {
    WindowId window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  std::deque<Posted> queue_;
  bool wakePending_ = false;  // a wake-up is written and its batch not yet begun
  std::unordered_map<WindowId, std::shared_ptr<WindowProcedure>> windows_;
  WindowId lastWindow_ = 0;
};

}  // namespace platform
