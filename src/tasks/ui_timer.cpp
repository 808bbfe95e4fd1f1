/*
 * Keeps at most one dispatcher timer per handle; the old timer is killed before each new start and
 * on kill().
 */
#include "tasks/ui_timer.h"

#include "tasks/thread_check.h"

bool UiTimer::start(UINT intervalMs, Runable* task) {
  UI_THREAD_CHECK();
  if (!task) return false;
  if (intervalMs == 0) {
    task->release();
    return false;
  }
  kill();
  timerId_ = UiDispatcher::setTimer(intervalMs, task);
  return timerId_ != 0;
}

void UiTimer::kill() {
  if (timerId_ == 0) return;
  UI_THREAD_CHECK();
  UiDispatcher::killTimer(timerId_);
  timerId_ = 0;
}
