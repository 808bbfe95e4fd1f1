#include "platform/event_loop.h"

#include <atomic>
#include <mutex>

#include "platform/event_loop_plain.h"

namespace platform {
namespace {

std::mutex installMutex;
std::atomic<EventLoop*> processLoop{nullptr};
PlainEventLoop* plainProcessLoop = nullptr;  // when the process's loop is the plain one

// Under installMutex.
EventLoop& processLoopLocked() {
  if (!processLoop.load()) {
    // Deliberately never deleted (see the header). Whichever thread gets
    // here first, it is not the loop's thread by that: createUiLoop or run
    // names the thread.
    plainProcessLoop = new PlainEventLoop(/*handleTerminationSignals=*/true,
                                          /*ownedByThisThread=*/false);
    processLoop.store(plainProcessLoop, std::memory_order_release);
  }
  return *processLoop.load();
}

}  // namespace

EventLoop& uiLoop() {
  if (EventLoop* loop = processLoop.load(std::memory_order_acquire)) return *loop;
  std::lock_guard<std::mutex> lock(installMutex);
  return processLoopLocked();
}

EventLoop& createUiLoop() {
  std::lock_guard<std::mutex> lock(installMutex);
  EventLoop& loop = processLoopLocked();
  if (plainProcessLoop) plainProcessLoop->makeThisTheLoopThread();
  return loop;
}

bool installUiLoop(std::unique_ptr<EventLoop> loop) {
  std::lock_guard<std::mutex> lock(installMutex);
  if (processLoop.load() || !loop) return false;
  processLoop.store(loop.release(), std::memory_order_release);
  return true;
}

std::unique_ptr<EventLoop> makePlainEventLoop(bool handleTerminationSignals) {
  return std::make_unique<PlainEventLoop>(handleTerminationSignals, /*ownedByThisThread=*/true);
}

}  // namespace platform
