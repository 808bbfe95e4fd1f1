/*
 * Issues owner keys from an atomic counter starting above the default key; a TaskOwner cancels its
 * key when destroyed.
 */
#include "tasks/task_owner.h"

#include <atomic>

#include "tasks/ui_dispatcher.h"

OwnerKey newOwnerKey() {
  static std::atomic<OwnerKey> last{kDefaultOwnerKey};
  return ++last;
}

TaskOwner::~TaskOwner() { cancel(); }

void TaskOwner::cancel() const { UiDispatcher::cancel(key_); }
