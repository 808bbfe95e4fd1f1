/*
 * Moves tasks from any thread to the UI thread as window messages, and keeps the owner table that
 * decides on delivery whether a task runs. post() counts a task as pending before posting it and
 * takes the count back if posting fails. cancel() overwrites the count with kCancelled for good,
 * so deliverTask() releases that owner's later tasks unrun. Timers live in a table touched only on
 * the UI thread, and tick() records the running timer so that a task may kill its own timer.
 */
#include "tasks/ui_dispatcher.h"

#include <atomic>

#include "tasks/thread_check.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "utility/log.h"

namespace {
std::atomic<bool> created{false};
}  // namespace

UiDispatcher& UiDispatcher::instance() {
  // Deliberately never destroyed: worker threads may still post while the
  // process ends.
  static UiDispatcher* dispatcher = new UiDispatcher();
  return *dispatcher;
}

void UiDispatcher::create() {
  UiDispatcher& d = instance();
  std::lock_guard<std::mutex> lock(d.lock_);
  // Checked under the lock, so a second or racing call leaves the first UI thread and window in
  // place.
  if (created.load()) return;
  d.uiThreadId_ = platform::currentThreadId();
  d.window_ = platform::createUiLoop().createWindow(
      [&d](UINT message, WPARAM wParam, LPARAM lParam) { return d.procedure(message, wParam, lParam); });
  // The release store pairs with the acquire loads in exists(), isUiThread() and post(): a thread
  // that sees true also sees uiThreadId_ and window_.
  created.store(true, std::memory_order_release);
}

bool UiDispatcher::exists() { return created.load(std::memory_order_acquire); }

bool UiDispatcher::isUiThread() {
  return created.load(std::memory_order_acquire) &&
         instance().uiThreadId_ == platform::currentThreadId();
}

bool UiDispatcher::post(OwnerKey owner, Runable* task) {
  if (!task) return false;
  UiDispatcher& d = instance();
  {
    std::lock_guard<std::mutex> lock(d.lock_);
    std::int32_t& pending = d.owners_.try_emplace(owner, 0).first->second;
    // A cancelled owner keeps kCancelled; its task is still posted, and deliverTask() releases it
    // unrun.
    if (pending != kCancelled) ++pending;
  }
  if (created.load(std::memory_order_acquire) &&
      platform::uiLoop().postMessage(d.window_, kTaskMessage, owner, reinterpret_cast<LPARAM>(task))) {
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(d.lock_);
    std::int32_t& pending = d.owners_[owner];
    // Takes back the count added above; a cancelled owner's kCancelled is left as it is.
    if (pending > 0) --pending;
  }
  VLOG(L"post refused, lastError = %d", static_cast<int>(platform::getLastError()));
  task->release();
  return false;
}

bool UiDispatcher::postDefault(Runable* task) { return post(kDefaultOwnerKey, task); }

void UiDispatcher::cancel(OwnerKey owner) {
  if (owner == kDefaultOwnerKey) return;
  UiDispatcher& d = instance();
  std::lock_guard<std::mutex> lock(d.lock_);
  d.owners_[owner] = kCancelled;
}

UiDispatcher::TimerId UiDispatcher::setTimer(UINT intervalMs, Runable* task) {
  if (!task) return 0;
  UI_THREAD_CHECK();
  UiDispatcher& d = instance();
  // The timer table belongs to the UI thread: a call from elsewhere (or
  // before the UI thread exists) is refused.
  if (!isUiThread()) {
    task->release();
    return 0;
  }
  // Identifiers start at 1, so 0 stays free to mean failure.
  TimerId id = ++d.lastTimerId_;
  if (!platform::uiLoop().setTimer(d.window_, id, intervalMs)) {
    task->release();
    return 0;
  }
  d.timers_[id] = task;
  return id;
}

bool UiDispatcher::killTimer(TimerId timerId) {
  UI_THREAD_CHECK();
  UiDispatcher& d = instance();
  if (!isUiThread()) return false;
  auto it = d.timers_.find(timerId);
  if (it == d.timers_.end()) return false;
  Runable* task = it->second;
  d.timers_.erase(it);
  platform::uiLoop().killTimer(d.window_, timerId);
  // The timer was killed by its own task: releasing the task now would destroy it while its run()
  // is still on the stack.
  if (timerId == d.runningTimer_) {
    d.runningTimerKilled_ = true;  // tick() releases it once run() returns
  } else {
    task->release();
  }
  return true;
}

LRESULT UiDispatcher::procedure(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTaskMessage) {
    deliverTask(static_cast<OwnerKey>(wParam), reinterpret_cast<Runable*>(lParam));
  } else if (message == WM_TIMER) {
    tick(static_cast<TimerId>(wParam));
  }
  return 0;
}

void UiDispatcher::deliverTask(OwnerKey owner, Runable* task) {
  bool active = false;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = owners_.find(owner);
    if (it != owners_.end() && it->second != kCancelled) {
      --it->second;
      active = true;
    }
  }
  if (active) task->run();  // outside the lock: it may post again
  task->release();
}

void UiDispatcher::tick(TimerId timerId) {
  auto it = timers_.find(timerId);
  if (it == timers_.end()) return;
  Runable* task = it->second;
  // Saves the outer running timer, so a nested tick during run() restores it afterwards and a kill
  // inside the nested run is not taken for the outer one.
  TimerId outer = runningTimer_;
  bool outerKilled = runningTimerKilled_;
  runningTimer_ = timerId;
  runningTimerKilled_ = false;
  task->run();
  bool killed = runningTimerKilled_;
  runningTimer_ = outer;
  runningTimerKilled_ = outerKilled;
  if (killed) task->release();
}
