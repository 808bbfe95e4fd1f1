/*
 * Keeps the window table and the posted-message queue under mutex_, and delivers queued messages
 * on the loop thread in batches. postMessage appends a message and asks for a wake-up only when
 * none is pending. deliverPosted takes the whole queue, clears that flag and calls each procedure
 * outside the lock.
 */
#include "platform/queued_event_loop.h"

#include "platform/last_error.h"

namespace platform {

WindowId QueuedEventLoop::createWindow(WindowProcedure procedure) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ids start at 1 and are never reused.
  WindowId id = ++lastWindow_;
  // Shared ownership lets deliver call a procedure after releasing the lock, even if the window is
  // removed meanwhile.
  windows_.emplace(id, std::make_shared<WindowProcedure>(std::move(procedure)));
  return id;
}

bool QueuedEventLoop::postMessage(WindowId window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool needWake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasWindowLocked(window)) return false;
    queue_.push_back({window, message, wParam, lParam});
    // Only the first post since the last batch began triggers a wake.
    needWake = !wakePending_;
    wakePending_ = true;
  }
  if (needWake) wake();
  return true;
}

bool QueuedEventLoop::hasWindowLocked(WindowId window) const {
  if (windows_.count(window)) return true;
  setLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

void QueuedEventLoop::removeWindowLocked(WindowId window) { windows_.erase(window); }

void QueuedEventLoop::deliver(WindowId window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowProcedure> procedure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;  // destroyed meanwhile: dropped
    procedure = it->second;
  }
  (*procedure)(message, wParam, lParam);
}

void QueuedEventLoop::deliverPosted() {
  if (quitPending()) return;
  std::deque<Posted> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(queue_);
    wakePending_ = false;
  }
  while (!batch.empty()) {
    Posted p = batch.front();
    batch.pop_front();
    deliver(p.window, p.message, p.wParam, p.lParam);
    if (!batch.empty() && quitPending()) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Undelivered messages go back in front of any posted during the batch, so their order is
      // kept.
      queue_.insert(queue_.begin(), batch.begin(), batch.end());
      // No wake-up is written for these: the next run looks at the queue
      // before it sleeps.
      wakePending_ = true;
      return;
    }
  }
}

}  // namespace platform
